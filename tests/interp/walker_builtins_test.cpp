// Built-in methods, properties and functions through the executing walker: dispatch by keyword,
// member references for assignments, the order of the object check and the arguments, the
// mathematical, colour, random, frame and vector functions, and their errors with positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/script_parsing.h"
#include "script/root_context.h"
#include "script/vector_builtins.h"
#include "interp/run_error_text.h"
#include "tests/interp/script_run_fixture.h"

namespace {

// A script and what it prints.
struct PrintCase {
  const wchar_t* script;
  const wchar_t* output;
};

// A script and the error line that ends it.
struct ErrorCase {
  const wchar_t* script;
  const wchar_t* error;
};

// An object with one property and one method of its own that counts how they are used. The getter
// of `position` builds a new array each time, as vector properties do.
class CProbe : public CScriptObject {
public:
  std::wstring AsTypeName() override { return L"Probe"; }
  value& GetMass(value& result) override {
    ++gets;
    result = value(mass);
    return result;
  }
  // Answers ten times what it stored, so that the value of an assignment shows where it came from.
  value& SetMass(value& result, const value& newValue, bool binding) override {
    ++sets;
    lastBinding = binding;
    mass = newValue.ToDouble();
    result = value(mass * 10);
    return result;
  }
  value& GetPosition(value& result) override { return SetVectorArray(result, position); }
  value& SetPosition(value& result, const value& newValue, bool /*binding*/) override {
    ValuesToVec3(ValueList{newValue}, position);
    return SetVectorArray(result, position);
  }
  // Keeps what it was given: each argument's text and whether it came as a place.
  value& move(value& result, CContext* /*callingScope*/, const ValueList& args) override {
    ++calls;
    for (const value& arg : args) moveArgs.push_back(arg.ToString() + (arg.IsReference() ? L"&" : L""));
    result = value(static_cast<std::int32_t>(args.size()));
    return result;
  }

  double mass = 1.0;
  Vector3 position;
  int gets = 0;
  int sets = 0;
  int calls = 0;
  bool lastBinding = true;
  std::vector<std::wstring> moveArgs;
};

class WalkerBuiltinsTest : public ScriptRunTest {
protected:
  ~WalkerBuiltinsTest() override {
    // The variables let go of the probe before it goes.
    StartRun();
  }

  void ExpectOutputs(const std::vector<PrintCase>& cases) {
    for (const PrintCase& c : cases) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(c.script)));
      EXPECT_EQ(Output(c.script), c.output);
    }
  }
  void ExpectErrors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(c.script)));
      EXPECT_EQ(Error(c.script), c.error);
    }
  }
  // Runs the text as a new run in which the variable `probe` holds the probe.
  RunOutcome RunWithProbe(const std::wstring& text) {
    StartRun();
    root_.DeclareVariable(L"probe", value(static_cast<CScriptObject*>(&probe_)), true);
    const std::size_t before = frame_.PaneText(kOutputPane).size();
    RunOutcome outcome;
    try {
      Walker().Program(ParseText(text, fileIndex_));
    } catch (...) {
      outcome.error = CurrentExceptionText();
    }
    outcome.output = frame_.PaneText(kOutputPane).substr(before);
    return outcome;
  }

  CProbe probe_;
};

// --- Methods ---------------------------------------------------------------------------------

TEST_F(WalkerBuiltinsTest, MethodsReachTheObjectsOperations) {
  ExpectOutputs({
      {L"var a = {3}; print(a.append(4), \" \", a.insertAt(0, 9), \" \", a, \" \", a.removeAt(1), \" \", "
       L"a.count());",
       L"2 3 {9, 3, 4} 2 2"},
      // An operation without a result gives the empty value; a variable holding a reference works.
      {L"var a = {1, 2}; var b = a; print(b.clear(), \" \", a.count(), \" \", a.prepend(7), \" \", a);",
       L"? 0 1 {7}"},
      // Calls chain on the values that methods give.
      {L"var a = {1, 2}; var c = a.copy(); c.append(3); print(a, \" \", c, \" \", a.copy().count());",
       L"{1, 2} {1, 2, 3} 2"},
  });
}

TEST_F(WalkerBuiltinsTest, MethodArgumentsAreValuesExceptPlaces) {
  const RunOutcome run = RunWithProbe(L"var x = 1; print(probe.move(x, x = 5, \"t\"), \" \", probe.move());");
  EXPECT_EQ(run.error, L"");
  EXPECT_EQ(run.output, L"3 0");
  EXPECT_EQ(probe_.calls, 2);
  // The first argument was copied before the second changed x; the second is the place itself.
  EXPECT_EQ(probe_.moveArgs, (std::vector<std::wstring>{L"1", L"5&", L"t"}));
}

TEST_F(WalkerBuiltinsTest, TheObjectIsCheckedBeforeAnyArgument) {
  EXPECT_EQ(Error(L"var n = 5; var x = 1;\nn.append(x = 5);"),
            L"test.orx (2, 3): E134: Value does not evaluate to an object for referring to member ''");
  EXPECT_EQ(RootVariable(L"x").ToInt(), 1);
  // An unsupported method fails after its arguments, at the last node they entered.
  EXPECT_EQ(Error(L"var a = {1}; var x = 1; a.move(x = 5);"),
            L"test.orx (1, 32): E133: This object of type '{1}' does not support the method 'move'");
  EXPECT_EQ(RootVariable(L"x").ToInt(), 5);
  ExpectErrors({
      {L"var a = {1}; a.move(5);", L"test.orx (1, 21): E133: This object of type '{1}' does not support the method 'move'"},
      {L"var a = {1}; a.run();", L"test.orx (1, 16): E133: This object of type '{1}' does not support the method 'run'"},
      {L"var a = {1}; a.count(1);", L"test.orx (1, 22): E105: count: no arguments expected"},
      {L"var s = \"text\"; s.count();",
       L"test.orx (1, 19): E134: Value does not evaluate to an object for referring to member ''"},
  });
}

TEST_F(WalkerBuiltinsTest, EveryMethodKeywordReachesTheOperationOfItsName) {
  // An array answers none of these: the base operation names the operation that was called.
  for (const wchar_t* keyword :
       {L"LtoS", L"StoL", L"LtoSRot", L"StoLRot", L"move", L"rotate", L"rotateAround", L"mirror", L"setType",
        L"attach", L"defaultLights", L"useTexture", L"addSeries", L"play", L"update", L"run", L"resetTime",
        L"setFriction", L"delay", L"record", L"connect", L"createObject"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(keyword)));
    EXPECT_EQ(Error(std::wstring(L"var a = {1}; a.") + keyword + L"();"),
              std::wstring(L"test.orx (1, 16): E133: This object of type '{1}' does not support the method '") +
                  keyword + L"'");
  }
}

TEST_F(WalkerBuiltinsTest, EveryPropertyKeywordReachesTheOperationsOfItsName) {
  for (const wchar_t* keyword :
       {L"size", L"static", L"diffuse", L"specular", L"ambient", L"sharpness", L"emissive", L"position",
        L"orientation", L"direction", L"velocity", L"rotVelocity", L"torque", L"springConstant", L"damperConstant",
        L"feSpringConstant", L"feDamperConstant", L"force", L"appliedForce", L"volume", L"mass", L"rotMass",
        L"centerOfMass", L"density", L"material", L"filePath", L"calcMechanics", L"detectCollision", L"backColor",
        L"useDegrees", L"attenuation", L"lookAt", L"camera", L"visible", L"axisAngle", L"axisAngleVelocity",
        L"gravity", L"defaultLength", L"length", L"strength", L"scale", L"method", L"stepsize", L"minStepsize",
        L"relError", L"absError", L"time", L"prevTime", L"shadow", L"onTouch", L"onCollision", L"value",
        L"prevValue", L"type", L"windowSize", L"windowPos", L"windowRect", L"elements", L"maxTetrahedronVol",
        L"maxSteiner"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(keyword)));
    const std::wstring expected =
        std::wstring(L"E134: This object of type '{1}' does not support the property '") + keyword + L"'";
    // Read through the getter, assigned through the setter.
    EXPECT_EQ(Error(std::wstring(L"var a = {1}; a.") + keyword + L";"), L"test.orx (1, 16): " + expected);
    EXPECT_EQ(Error(std::wstring(L"var a = {1}; a.") + keyword + L" = 1;"), L"test.orx (1, 16): " + expected);
  }
}

// --- Properties ------------------------------------------------------------------------------

TEST_F(WalkerBuiltinsTest, AssignmentsGoThroughTheSetterAndYieldItsResult) {
  const RunOutcome run = RunWithProbe(L"print(probe.mass = 2, \" \", probe.mass);");
  EXPECT_EQ(run.error, L"");
  EXPECT_EQ(run.output, L"20 2");
  EXPECT_EQ(probe_.sets, 1);
  EXPECT_EQ(probe_.gets, 1);
  EXPECT_FALSE(probe_.lastBinding);
}

TEST_F(WalkerBuiltinsTest, PostIncrementOfAPropertyYieldsTheValueBeforeTheChange) {
  const RunOutcome run = RunWithProbe(L"var before = probe.mass++; print(before, \" \", probe.mass);");
  EXPECT_EQ(run.error, L"");
  EXPECT_EQ(run.output, L"1 2");
  EXPECT_EQ(probe_.sets, 1);
}

TEST_F(WalkerBuiltinsTest, CompoundAssignmentsGetOnceAndSetOnce) {
  for (const wchar_t* script : {L"probe.mass += 1;", L"probe.mass = probe.mass + 1;", L"probe.mass *= 2;"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(script)));
    probe_.gets = probe_.sets = 0;
    EXPECT_EQ(RunWithProbe(script).error, L"");
    EXPECT_EQ(probe_.gets, 1);
    EXPECT_EQ(probe_.sets, 1);
  }
  EXPECT_DOUBLE_EQ(probe_.mass, 6.0);
}

TEST_F(WalkerBuiltinsTest, AnElementOfAPropertyIsWrittenBackThroughTheSetter) {
  const RunOutcome run = RunWithProbe(
      L"probe.position = {1, 2, 3}; var p = probe.position; p[0] = 9; print(probe.position, \" \");\n"
      L"probe.position[1] = 5; print(probe.position);");
  EXPECT_EQ(run.error, L"");
  EXPECT_EQ(run.output, L"{1, 2, 3} {1, 5, 3}");
  EXPECT_DOUBLE_EQ(probe_.position.y, 5.0);
}

TEST_F(WalkerBuiltinsTest, ColorIsDiffuse) {
  ExpectOutputs({
      {L"factory.color = 7; print(factory.diffuse, \" \"); factory.diffuse = 8; print(factory.color);", L"7 8"},
      {L"factory.useDegrees = 1; print(factory.useDegrees, \" \", sin(90));", L"1 1"},
  });
}

TEST_F(WalkerBuiltinsTest, UnsupportedPropertiesFailWhereTheyAreUsed) {
  ExpectErrors({
      {L"var a = {1}; print(a.color);", L"test.orx (1, 22): E134: This object of type '{1}' does not support the property 'diffuse'"},
      // Assigning: the right-hand side first, then the keyword's position for the setter's error.
      {L"var a = {1}; a.mass = 1 + 2;", L"test.orx (1, 16): E134: This object of type '{1}' does not support the property 'mass'"},
      {L"var a = {1};\na.useDegrees += 1;", L"test.orx (2, 3): E134: This object of type '{1}' does not support the property 'useDegrees'"},
      {L"factory.volume = 1;", L"test.orx (1, 9): E134: This object of type 'Factory' does not support the property 'volume'"},
      {L"var n = 5; print(n.position);", L"test.orx (1, 20): E134: Value does not evaluate to an object for referring to member ''"},
  });
}

// --- Functions -------------------------------------------------------------------------------

TEST_F(WalkerBuiltinsTest, NumberFunctions) {
  ExpectOutputs({
      {L"print(sqrt(16), \" \", sqr(-3), \" \", exp(0), \" \", ln(1), \" \", log(100), \" \", pow(2, 10));",
       L"4 9 1 0 2 1.02e+03"},
      // Results are doubles, also from floor and ceil; what is no number counts as 0.0.
      {L"print(floor(2.7) / 4, \" \", ceil(2.1), \" \", floor(-2.5), \" \", sqrt(\"x\"), \" \", sqr({2}));",
       L"0.5 3 -3 0 0"},
      {L"print(sin(0), \" \", cos(0), \" \", atan(1) * 4, \" \", asin(2) == asin(2));", L"0 1 3.14 0"},
      {L"factory.useDegrees = 1; print(sin(90), \" \", cos(180), \" \", asin(1), \" \", atan(1), \" \", tan(45));",
       L"1 -1 90 45 1"},
  });
}

TEST_F(WalkerBuiltinsTest, ComparingFunctionsKeepTypes) {
  ExpectOutputs({
      {L"print(abs(-3) / 2, \" \", abs(-2.5), \" \", abs(4), \" \", abs(0));", L"1 2.5 4 0"},
      {L"print(sgn(-7), sgn(0.0), sgn(\"\"), sgn(3.5), \" \", sgn(\"\") / 2);", L"-1001 0"},
      // The first argument on equality: the integer 2 stays an integer.
      {L"print(max(2, 2.0) / 4, \" \", min(2.0, 2) / 4, \" \", max(1, 2.5), \" \", min(\"b\", \"a\"));",
       L"0 0.5 2.5 a"},
  });
  ExpectErrors({
      {L"print(abs(\"x\"));", L"test.orx (1, 11): E102: This is not a valid type for operator '>'"},
      {L"print(max(factory, 1));", L"test.orx (1, 20): E102: This is not a valid type for operator '<'"},
      {L"print(min(factory, 1));", L"test.orx (1, 20): E102: This is not a valid type for operator '>'"},
  });
}

TEST_F(WalkerBuiltinsTest, ColoursAreSignedIntegers) {
  ExpectOutputs({
      {L"print(RGB(255, 0, 0), \" \", RGB(255, 0, 0, 128), \" \", RGB(256, 0, 0) == RGB(0, 0, 0));",
       L"-65536 -2130771968 1"},
      // Each channel rounds with floor(x + 0.5) and keeps its low 8 bits.
      {L"print(RGB(1.5, 0, 0) == RGB(2, 0, 0), \" \", RGB(-1, 0, 0), \" \", RGB(0, 1, 2, 0), \" \", RGB(\"x\", 0, 0));",
       L"1 -65536 258 -16777216"},
  });
  ExpectErrors({
      {L"print(RGB(1, 2));", L"test.orx (1, 14): E110: RGB: 3 or 4 arguments expected"},
      {L"RGB();", L"test.orx (1, 1): E110: RGB: 3 or 4 arguments expected"},
      {L"RGB(1, 2, 3, 4, 5);", L"test.orx (1, 17): E110: RGB: 3 or 4 arguments expected"},
  });
}

TEST_F(WalkerBuiltinsTest, RandomNumbersRepeatAfterTheSameSeed) {
  ExpectOutputs({
      {L"print(srand(1), \" \"); var a = rand(); var b = rand(); srand(1); print(a == rand(), b == rand(), a != b);",
       L"? 111"},
      {L"var ok = 1; for (var i = 0; i < 1000; i++) { var r = rand(); if (r < 0 || r > 1) ok = 0; }; print(ok);", L"1"},
  });
}

TEST_F(WalkerBuiltinsTest, WaitFrameRecordsUnlessItsOnlyArgumentIsFalse) {
  EXPECT_EQ(Output(L"print(WaitFrame(0), WaitFrame(), WaitFrame(1, 0), WaitFrame(false), WaitFrame(\"\"));"),
            L"00000");
  EXPECT_EQ(root_.GetFrames().size(), 2u);
}

TEST_F(WalkerBuiltinsTest, IntegrateAndDifferentiateNeedAStateEquation) {
  ExpectErrors({
      {L"print(int(5));", L"test.orx (1, 7): E157: Integrate/differentiate only possible in state variable scope"},
      // The expression itself is not evaluated.
      {L"var y = ddt(1 / 0);", L"test.orx (1, 9): E157: Integrate/differentiate only possible in state variable scope"},
  });
}

TEST_F(WalkerBuiltinsTest, VectorAndQuaternionFunctions) {
  ExpectOutputs({
      {L"print(norm({3, 4}), \" \", cross({1, 0, 0}, {0, 1, 0}), \" \", dot({1, 2, 3}, {4, 5, 6}), \" \", norm({}));",
       L"5 {0, 0, 1} 32 0"},
      {L"var q = rotAxisToQuaternion(2, {0, 0, 1}); print(quaternionAngle(q), \" \", quaternionAxis(q), \" \", "
       L"quaternionRot(q, {1, 0, 0}) == quaternionInvRot(quaternionInv(q), {1, 0, 0}));",
       L"2 {0, 0, 1} 1"},
      {L"factory.useDegrees = 1; print(quaternionAngle(pitchYawRollToQuaternion(0, 0, 90)), \" \", "
       L"quaternionAngle(rotAxisToQuaternion(\"x\", {1, 0, 0})));",
       L"90 0"},
  });
  ExpectErrors({
      {L"print(norm(5));", L"test.orx (1, 12): E113: length: argument 1 should be a vector"},
      // The vector literals have no position: the last node entered is the last number.
      {L"print(cross({1, 2}, {1, 2, 3}));", L"test.orx (1, 28): E112: cross: argument 1 should be an 3 element vector"},
  });
}

TEST_F(WalkerBuiltinsTest, NamedConstantsAndTexts) {
  ExpectOutputs({
      {L"print(FACE_SIDE == FACE_RIGHT, FACE_INNER_SIDE == FACE_LEFT, FLIP_HORZ == GRAPH_ON_SIM, \" \", SIM_RK1, "
       L"SIM_RK4A, \" \", SOLVE_EQ, \" \", LIGHT_DIRECTIONAL, \" \", VT_REWIND, \" \", WRAP_MIRRORED, \" \", "
       L"GRAPH_ON_WAITFRAME, \" \", version, newline == \"\\n\");",
       L"111 15 4 2 5 16384 8192 1,5,0,31"},
  });
}

}  // namespace
