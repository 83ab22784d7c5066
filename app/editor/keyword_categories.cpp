/*
 * Fills the global table that maps the words of the script language to their syntax categories.
 * FillKeywordCategories is the entry point and calls one helper per group of words, each of which
 * goes through AddKeys. The table is empty until that call, so it has to come before any lookup.
 * Comments and strings get entries in the same table under keys of their own.
 */
#include "app/editor/keyword_categories.h"

#include <initializer_list>

#include "app/editor/syntax_categories.h"
#include "app/editor/syntax_scanner.h"

KeywordCategories g_keywordCategories;

namespace {

// No word stands in two of the lists below, so the order of the calls does not affect the result.
// A new word should go into one list only, since it can have just one category.
void AddKeys(int category, std::initializer_list<const wchar_t*> keys) {
  for (const wchar_t* key : keys) g_keywordCategories.emplace(key, category);
}

void AddLanguageWords() {
  // The sign is part of the entry "#include", so the bare word "include" has no entry here.
  AddKeys(kKeywordCategory, {L"break", L"case", L"class", L"default", L"else", L"for", L"function", L"if",
                             L"ivar", L"return", L"self", L"switch", L"var", L"while", L"#include"});
  // Case matters in these lists: "Force" and "Material" are classes, while "force" and "material"
  // are properties. A few class entries, such as "array" and "scene", are lower case.
  AddKeys(kClassCategory,
          {L"AbsForce", L"array", L"Arrow", L"Box", L"Canvas", L"Cylinder", L"Damper", L"EnvTexture",
           L"FixedAxisJoint", L"Force", L"FreeAxisJoint", L"Graph", L"HollowCylinder", L"Light", L"Material",
           L"Mesh", L"PointJoint", L"RelForce", L"Sphere", L"Spring", L"State", L"Trace", L"Texture",
           L"VideoTexture", L"FEElement", L"FEConnector", L"scene", L"factory", L"simulator"});
}

void AddFunctionWords() {
  // Here "int" is a function, listed beside "ddt", and not a type keyword as in C++.
  AddKeys(kFunctionCategory,
          {L"addSeries", L"append", L"attach", L"copy", L"clear", L"count", L"createObject", L"defaultLights",
           L"delay", L"getObject", L"insertAt", L"LtoS", L"LtoSRot", L"mirror", L"move", L"play", L"prepend",
           L"print", L"record", L"removeAt", L"RGB", L"rotate", L"rotateAround", L"setFriction", L"setType",
           L"StoL", L"StoLRot", L"syncExtLock", L"update", L"useTexture", L"WaitFrame", L"run", L"resetTime",
           L"int", L"ddt", L"abs", L"acos", L"asin", L"atan", L"ceil", L"cos", L"cross", L"dot", L"eval",
           L"exp", L"floor", L"length", L"ln", L"max", L"min", L"norm", L"pow", L"sin", L"tan", L"log",
           L"rand", L"sgn", L"solve", L"sqr", L"sqrt", L"srand", L"pitchYawRollToQuaternion",
           L"rotAxisToQuaternion", L"quaternionAngle", L"quaternionAxis", L"quaternionInv",
           L"quaternionInvRot", L"quaternionRot"});
}

void AddPropertyWords() {
  // "static" is likewise a property in this language and is therefore missing from the keywords.
  AddKeys(kPropertyCategory,
          {L"ambient", L"attenuation", L"axisAngleVelocity", L"backColor", L"calcMechanics", L"camera",
           L"centerOfMass", L"color", L"damperConstant", L"defaultLength", L"detectCollision", L"diffuse",
           L"emissive", L"feDamperConstant", L"feSpringConstant", L"filePath", L"gravity", L"lookAt", L"mass",
           L"material", L"orientation", L"direction", L"position", L"rotMass", L"rotVelocity", L"sharpness",
           L"scale", L"density", L"maxTetrahedronVol", L"maxSteiner", L"size", L"specular", L"springConstant",
           L"static", L"strength", L"torque", L"useDegrees", L"velocity", L"visible", L"volume", L"force",
           L"appliedForce", L"time", L"type", L"method", L"stepsize", L"minStepsize", L"absError",
           L"relError", L"shadow", L"onCollision", L"onTouch", L"value", L"prevValue", L"windowSize",
           L"windowPos", L"windowRect", L"elements", L"connectors"});
}

void AddConstantWords() {
  // "true", "false", "newline" and "version" share the category of the upper-case constants, so
  // they are not treated as keywords.
  AddKeys(kConstantCategory,
          {L"version", L"true", L"false", L"newline", L"FACE_TOP", L"FACE_BOTTOM", L"FACE_LEFT",
           L"FACE_RIGHT", L"FACE_FRONT", L"FACE_BACK", L"FACE_SIDE", L"FACE_INNER_SIDE", L"FLIP_HORZ",
           L"FLIP_VERT", L"WRAP_MIRRORED", L"LIGHT_POINT", L"LIGHT_SPOT", L"LIGHT_DIRECTIONAL",
           L"GRAPH_MIN_Y", L"GRAPH_MAX_Y", L"GRAPH_ON_SIM", L"GRAPH_ON_WAITFRAME", L"GRAPH_ON_UPDATE",
           L"VT_STOP", L"VT_PLAY", L"VT_PAUSE", L"VT_NEXT", L"VT_PREV", L"VT_REWIND", L"VT_LOOP", L"SIM_RK1",
           L"SIM_RK2", L"SIM_RK2A", L"SIM_RK4", L"SIM_RK4A", L"SOLVE_MIN", L"SOLVE_MAX", L"SOLVE_EQ",
           L"DETECT_COLLISION_ALL", L"SYNC_NONE", L"SYNC_ONCE", L"SYNC_ALWAYS"});
}

}  // namespace

void FillKeywordCategories() {
  // A table with entries counts as filled, which makes repeated calls harmless. It also means that
  // an entry added before the first call would keep all the words below out.
  if (!g_keywordCategories.empty()) return;
  g_keywordCategories.emplace(kCommentKey, kCommentCategory);
  g_keywordCategories.emplace(kStringKey, kStringCategory);
  AddLanguageWords();
  AddFunctionWords();
  AddPropertyWords();
  AddConstantWords();
}
