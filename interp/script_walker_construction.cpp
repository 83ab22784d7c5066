// Construction of built-in script objects: the table of the classes that a construction keyword
// makes, and the steps every construction goes through. A class joins by adding its row; a
// keyword without a row raises E118 with its name.
#include <string_view>

#include "interp/script_walker.h"
#include "mechanics/abs_force.h"
#include "mechanics/damper.h"
#include "mechanics/fixed_axis_joint.h"
#include "mechanics/force.h"
#include "mechanics/free_axis_joint.h"
#include "mechanics/box.h"
#include "mechanics/cylinder.h"
#include "mechanics/fe_element.h"
#include "mechanics/hollow_cylinder.h"
#include "mechanics/material.h"
#include "mechanics/mesh.h"
#include "mechanics/point_joint.h"
#include "mechanics/sphere.h"
#include "mechanics/spring.h"
#include "mechanics/state.h"
#include "scene/arrow.h"
#include "scene/env_texture.h"
#include "scene/graph.h"
#include "scene/light.h"
#include "scene/trace.h"
#include "scene/video_texture.h"
#include "script/canvas.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/run_services.h"

namespace {

// A video texture of the file the argument names, found as script files are; without an
// argument it has no file and never plays.
CScriptObject* NewVideoTexture(const ValueList& args) {
  if (args.empty()) return new CVideoTexture(L"", L"");
  const std::wstring name = args[0].Deref().ToString();
  const std::wstring path = g_rootContext ? g_rootContext->GetServices().ResolveScriptPath(name) : std::wstring();
  if (path.empty()) throw CError(kMsgFailedToOpenFile, name);
  return new CVideoTexture(path, name);
}

// One constructible class: its keyword, its constructor over the argument list, and the step
// after adoption (none for most).
struct ConstructionRow {
  std::wstring_view keyword;
  CScriptObject* (*create)(const ValueList& args);
  void (*afterAdoption)(CScriptObject& object, const ValueList& args);
};

constexpr ConstructionRow kConstructions[] = {
    {L"Light", [](const ValueList& args) -> CScriptObject* { return new CLight(args); }, nullptr},
    {L"Arrow", [](const ValueList& args) -> CScriptObject* { return new CArrow(args); }, nullptr},
    {L"Trace", [](const ValueList& args) -> CScriptObject* { return new CTrace(args); }, nullptr},
    // An optional radius, then an optional position.
    {L"Sphere", [](const ValueList& args) -> CScriptObject* { return new CSphere(args); }, nullptr},
    // The arguments are evaluated and not used.
    {L"EnvTexture", [](const ValueList&) -> CScriptObject* { return new CEnvTexture; }, nullptr},
    {L"VideoTexture", NewVideoTexture, nullptr},
    // The material's own friction is kept under its identifier, which adoption gives.
    {L"Material", [](const ValueList&) -> CScriptObject* { return new CMaterial; },
     [](CScriptObject& object, const ValueList& args) { object.AsMaterial()->SetArguments(args); }},
    // Force elements between bodies, and forces on one body in world or body axes.
    {L"Force", [](const ValueList& args) -> CScriptObject* { return new CForce(args); }, nullptr},
    {L"Spring", [](const ValueList& args) -> CScriptObject* { return new CSpring(args); }, nullptr},
    {L"Damper", [](const ValueList& args) -> CScriptObject* { return new CDamper(args); }, nullptr},
    {L"AbsForce", [](const ValueList& args) -> CScriptObject* { return new CAbsForce(args, false); }, nullptr},
    {L"RelForce", [](const ValueList& args) -> CScriptObject* { return new CAbsForce(args, true); }, nullptr},
    // Joints: the visual-body arguments; `attach` ties them to their bodies.
    {L"PointJoint", [](const ValueList& args) -> CScriptObject* { return new CPointJoint(args); }, nullptr},
    {L"FixedAxisJoint", [](const ValueList& args) -> CScriptObject* { return new CFixedAxisJoint(args); }, nullptr},
    {L"FreeAxisJoint", [](const ValueList& args) -> CScriptObject* { return new CFreeAxisJoint(args); }, nullptr},
    // Solid shapes: an optional size vector, then an optional position.
    {L"Box", [](const ValueList& args) -> CScriptObject* { return new CBox(args); }, nullptr},
    {L"Cylinder", [](const ValueList& args) -> CScriptObject* { return new CCylinder(args); }, nullptr},
    // An outer and an inner size vector, no position.
    {L"HollowCylinder", [](const ValueList& args) -> CScriptObject* { return new CHollowCylinder(args); }, nullptr},
    // Asks the main frame for its pane with the title.
    {L"Graph", [](const ValueList& args) -> CScriptObject* { return new CGraph(args); }, nullptr},
    // Asks the main frame for its pane with the title; controls cannot be placed on it here.
    {L"Canvas", [](const ValueList& args) -> CScriptObject* { return new CCanvas(args); }, nullptr},
    // A mesh file and an optional object name; the colours of the scope's defaults, which reach
    // the nodes through the mesh, leave the imported materials in place.
    {L"Mesh", [](const ValueList& args) -> CScriptObject* { return new CMesh(args); },
     [](CScriptObject& object, const ValueList&) { object.OnCreated(); }},
    // A node of a material's lattice cell: an optional position, then an optional mass.
    {L"FEElement", [](const ValueList& args) -> CScriptObject* { return new CFEElement(args); }, nullptr},
};

const ConstructionRow* FindConstruction(std::wstring_view keyword) {
  for (const ConstructionRow& row : kConstructions)
    if (row.keyword == keyword) return &row;
  return nullptr;
}

}  // namespace

value CScriptWalker::ConstructObject(const antlr::RefAST& keyword) {
  const std::wstring name = TextOf(keyword);
  if (name == L"Texture") return ConstructTexture(keyword);
  if (name == L"State") return ConstructState(keyword);
  const ConstructionRow* row = FindConstruction(name);
  if (!row) RaiseNotYetAvailable(keyword);
  // Every argument before anything is made: an error in one leaves no object behind. A
  // constructor that throws frees its object and registers nothing.
  const ValueList args = ConstructionArguments(keyword);
  CScriptObject* object = row->create(args);
  // The value holds the object before it is registered, so no collection can take it.
  value result(object);
  m_scope->AdoptNewObject(object);
  if (row->afterAdoption) row->afterAdoption(*object, args);
  return result;
}

value CScriptWalker::ConstructTexture(const antlr::RefAST& keyword) {
  const ValueList args = ConstructionArguments(keyword);
  if (args.size() != 1) throw CError(kMsgOneArgumentExpected, L"Texture");
  // The cache lookup, a new texture's registration and the factory's defaults in one stretch,
  // and until the value holds the texture; the root takes g_sceneMutex again inside.
  CMutexLock lock(g_sceneMutex);
  return value(m_scope->GetTexture(args[0].Deref().GetTextPointer()));
}

value CScriptWalker::ConstructState(const antlr::RefAST& keyword) {
  // Further children are ignored; without one the State has no equation and stays 0.
  const antlr::RefAST equation = FirstChildOf(keyword);
  auto* state = new CState(m_scope, IsMissing(equation) ? SyntaxTree() : equation);
  value result(state);
  m_scope->AdoptObject(state);
  return result;
}

ValueList CScriptWalker::ConstructionArguments(const antlr::RefAST& keyword) {
  ValueList args;
  for (antlr::RefAST argument = FirstChildOf(keyword); !IsMissing(argument); argument = NextSiblingOf(argument))
    args.push_back(evaluateExpression(argument, 0));
  return args;
}

value CScriptWalker::BuiltInObject(const antlr::RefAST& keyword, CScriptObject* object) {
  if (!object) RaiseNotYetAvailable(keyword);
  return value(object);
}
