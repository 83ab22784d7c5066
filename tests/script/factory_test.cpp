/*
 * Checks how a factory records property assignments and method calls under fixed integer keys and
 * later replays them on a new object through Apply. The fixture drives the factory through member
 * pointers, the same kind that the records store. Replay goes in key order, passes over members
 * the target does not support and stops at other errors; CReplayTarget logs what arrives so that
 * order and arguments can be compared. The factory also holds the angle unit, which its setter
 * writes through to the global g_useDegrees. Several tests count references, because a record
 * keeps the object in it alive until the record is dropped.
 */
#include "script/factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/context.h"
#include "script/error.h"
#include "tests/script/probe_object.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"

namespace {

// A new object that supports a few of the recordable members and logs what it receives, in
// order. springConstant rejects negative values as the real setters do.
class CReplayTarget : public CScriptObject {
public:
  std::wstring AsTypeName() override { return L"Target"; }

  value& move(value& result, CContext* scope, const ValueList& args) override { return Call(L"move", scope, args, result); }
  value& rotate(value& result, CContext* scope, const ValueList& args) override {
    return Call(L"rotate", scope, args, result);
  }
  value& setType(value& result, CContext* scope, const ValueList& args) override {
    return Call(L"setType", scope, args, result);
  }
  value& SetSize(value& result, const value& v, bool binding) override { return Put(L"size", v, binding, result); }
  value& SetMass(value& result, const value& v, bool binding) override { return Put(L"mass", v, binding, result); }
  value& SetForce(value& result, const value& v, bool binding) override { return Put(L"force", v, binding, result); }
  value& SetSpringConstant(value& result, const value& v, bool binding) override {
    // Throws before Put runs, so a rejected value leaves no log entry. The type is plain CError,
    // not CNeglectableError, and that is what makes a replay stop here instead of skipping the
    // member.
    if (v.ToDouble() < 0) throw CError(3032, L"springConstant");
    return Put(L"springConstant", v, binding, result);
  }

  std::vector<std::wstring> log;
  std::vector<CContext*> scopes;
  std::vector<bool> bindingFlags;

private:
  // Joins the name and the arguments into one entry, so move with 1, 2 and 3 is logged as "move 1
  // 2 3". The scope is kept as well, to show which context the replay handed on.
  value& Call(const std::wstring& name, CContext* scope, const ValueList& args, value& result) {
    std::wstring entry = name;
    for (const value& arg : args) entry += L" " + arg.ToString();
    log.push_back(entry);
    scopes.push_back(scope);
    return result;
  }
  // Writes to the same log as Call, so one list shows the order across methods and properties.
  // Setters get no scope; their binding flag is kept instead.
  value& Put(const std::wstring& name, const value& v, bool binding, value& result) {
    log.push_back(name + L" " + v.ToString());
    bindingFlags.push_back(binding);
    return result;
  }
};

class FactoryTest : public ::testing::Test {
protected:
  // SetUseDegrees changes a global, so without this save and the restore in TearDown one test
  // would set the angle unit for the next.
  void SetUp() override { savedUseDegrees_ = g_useDegrees; }
  void TearDown() override { g_useDegrees = savedUseDegrees_; }

  // Assigns a property of the factory as a script would.
  value Put(PropertySetter setter, const value& v) {
    // Handed back so that a test can check the value the assignment itself yields. The false
    // passed to the setter marks a plain assignment, not a binding.
    value result;
    (factory_.*setter)(result, v, false);
    return result;
  }
  // Calls a method of the factory as a script would.
  value Call(MethodHandle method, const ValueList& args) {
    value result;
    (factory_.*method)(result, &started_.root, args);
    return result;
  }
  // Returns a copy, because the reference the getter gives back may refer to the local result,
  // which ends with this call.
  value Get(PropertyGetter getter) {
    value result;
    return (factory_.*getter)(result);
  }

  // Declared before factory_, so the root context is destroyed after the factory and the values
  // recorded in it.
  CStartedRoot started_;
  CFactory factory_;
  bool savedUseDegrees_ = false;
};

// --- Recording ------------------------------------------------------------------------------------

TEST_F(FactoryTest, EachRecordablePropertyHasItsFixedKeyAndReadsBackUnconverted) {
  // The key decides when a member is replayed, so changing one changes the order in which new
  // objects are set up. Properties take 6 to 33, after the methods, which take 0 to 5.
  const struct {
    PropertySetter setter;
    PropertyGetter getter;
    int key;
  } cases[] = {
      {&CScriptObject::SetSize, &CScriptObject::GetSize, 6},
      {&CScriptObject::SetAttenuation, &CScriptObject::GetAttenuation, 7},
      {&CScriptObject::SetDensity, &CScriptObject::GetDensity, 8},
      {&CScriptObject::SetMass, &CScriptObject::GetMass, 9},
      {&CScriptObject::SetCalcMechanics, &CScriptObject::GetCalcMechanics, 10},
      {&CScriptObject::SetMaterial, &CScriptObject::GetMaterial, 11},
      {&CScriptObject::SetAmbient, &CScriptObject::GetAmbient, 12},
      {&CScriptObject::SetDiffuse, &CScriptObject::GetDiffuse, 13},
      {&CScriptObject::SetSpecular, &CScriptObject::GetSpecular, 14},
      {&CScriptObject::SetEmissive, &CScriptObject::GetEmissive, 15},
      {&CScriptObject::SetStatic, &CScriptObject::GetStatic, 16},
      {&CScriptObject::SetDefaultLength, &CScriptObject::GetDefaultLength, 17},
      {&CScriptObject::SetStrength, &CScriptObject::GetStrength, 18},
      {&CScriptObject::SetSharpness, &CScriptObject::GetSharpness, 19},
      {&CScriptObject::SetSpringConstant, &CScriptObject::GetSpringConstant, 20},
      {&CScriptObject::SetDamperConstant, &CScriptObject::GetDamperConstant, 21},
      {&CScriptObject::SetForce, &CScriptObject::GetForce, 22},
      {&CScriptObject::SetDetectCollision, &CScriptObject::GetDetectCollision, 23},
      {&CScriptObject::SetPosition, &CScriptObject::GetPosition, 24},
      {&CScriptObject::SetOrientation, &CScriptObject::GetOrientation, 25},
      {&CScriptObject::SetRotMass, &CScriptObject::GetRotMass, 26},
      {&CScriptObject::SetTorque, &CScriptObject::GetTorque, 27},
      {&CScriptObject::SetVelocity, &CScriptObject::GetVelocity, 28},
      {&CScriptObject::SetRotVelocity, &CScriptObject::GetRotVelocity, 29},
      {&CScriptObject::SetShadow, &CScriptObject::GetShadow, 30},
      {&CScriptObject::SetVisible, &CScriptObject::GetVisible, 31},
      {&CScriptObject::SetOnCollision, &CScriptObject::GetOnCollision, 32},
      {&CScriptObject::SetOnTouch, &CScriptObject::GetOnTouch, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Each row must begin without records, or the size check and the look at begin() would meet
    // the entry of the row before.
    factory_.Reset();
    // A property that was never recorded reads as the integer 0, not as an empty value.
    const value unset = Get(c.getter);
    EXPECT_EQ(unset.GetType(), value::kInt);
    EXPECT_EQ(unset.ToInt(), 0);

    const value assigned = Put(c.setter, value(L"text"));  // recorded as given, never converted
    EXPECT_EQ(assigned.ToString(), L"text");
    ASSERT_EQ(factory_.records.size(), 1u);
    const auto& [key, record] = *factory_.records.begin();
    EXPECT_EQ(key, c.key);
    // A record carries either a setter or a method, and the null pointer tells the two kinds
    // apart.
    EXPECT_TRUE(record.setter == c.setter);
    EXPECT_TRUE(record.method == nullptr);
    EXPECT_EQ(Get(c.getter).ToString(), L"text");

    Put(c.setter, value(2.5));  // a second assignment replaces the first
    EXPECT_EQ(factory_.records.size(), 1u);
    EXPECT_EQ(Get(c.getter).ToDouble(), 2.5);
  }
}

TEST_F(FactoryTest, MethodsRecordTheirCallAndACallWithoutArgumentsForgetsIt) {
  const struct {
    MethodHandle method;
    int key;
  } cases[] = {
      {&CScriptObject::move, 0},  {&CScriptObject::mirror, 1},  {&CScriptObject::rotate, 2},
      {&CScriptObject::rotateAround, 3}, {&CScriptObject::setType, 4}, {&CScriptObject::useTexture, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Call(c.method, {value(1), value(L"b")}).GetType(), value::kEmpty);
    ASSERT_EQ(factory_.records.size(), 1u);
    const auto& [key, record] = *factory_.records.begin();
    EXPECT_EQ(key, c.key);
    EXPECT_TRUE(record.method == c.method);
    EXPECT_TRUE(record.setter == nullptr);
    ASSERT_EQ(record.arguments.size(), 2u);
    EXPECT_EQ(record.arguments[1].ToString(), L"b");

    // An empty argument list erases the record instead of storing a call without arguments. This
    // also leaves the factory empty for the next row, so the loop needs no Reset.
    EXPECT_EQ(Call(c.method, {}).GetType(), value::kEmpty);
    EXPECT_TRUE(factory_.records.empty());
  }
}

TEST_F(FactoryTest, RecordsCopyTheValueNotTheVariableItCameFrom) {
  value variable(1.5);
  // Both records are given a reference to the variable, one through a setter and one as a method
  // argument. They have to take the 1.5 out of it now, or the later change to 9.0 would alter what
  // new objects receive.
  Put(&CScriptObject::SetMass, value::MakeReference(&variable));
  Call(&CScriptObject::move, {value::MakeReference(&variable)});
  variable.SetDouble(9.0);
  EXPECT_EQ(Get(&CScriptObject::GetMass).ToDouble(), 1.5);
  // Looks into the record itself: reading the number alone would not show whether a reference is
  // still stored.
  const value& recorded = factory_.records.at(CFactory::kKeyMove).arguments[0];
  EXPECT_FALSE(recorded.IsReference());
  EXPECT_EQ(recorded.ToDouble(), 1.5);
}

TEST_F(FactoryTest, OtherMembersAreUnsupported) {
  value result;
  EXPECT_EQ(ErrorText([&] { factory_.count(result, nullptr, {}); }),
            L"E133: This object of type 'Factory' does not support the method 'count'");
  EXPECT_EQ(ErrorText([&] { factory_.GetBackColor(result); }),
            L"E134: This object of type 'Factory' does not support the property 'backColor'");
  EXPECT_THROW(factory_.SetVolume(result, value(1), false), CNeglectableError);
  EXPECT_THROW(factory_.SetMaxSteiner(result, value(1), false), CNeglectableError);
  // A refused member must leave nothing behind, or a later replay would carry it to new objects.
  EXPECT_TRUE(factory_.records.empty());
}

// --- The angle unit and Reset ---------------------------------------------------------------------

TEST_F(FactoryTest, UseDegreesIsAnIntegerTruthAndSetsTheRunningUnit) {
  value result;
  // 2.5 becomes the integer 1, whereas recorded properties keep the value as given. One call sets
  // both the factory's own flag and the global unit.
  factory_.SetUseDegrees(result, value(2.5), false);
  EXPECT_EQ(result.GetType(), value::kInt);
  EXPECT_EQ(result.ToInt(), 1);
  EXPECT_TRUE(factory_.useDegrees);
  EXPECT_TRUE(g_useDegrees);
  EXPECT_EQ(Get(&CScriptObject::GetUseDegrees).ToInt(), 1);

  factory_.SetUseDegrees(result, value(0), false);
  EXPECT_EQ(result.ToInt(), 0);
  EXPECT_FALSE(g_useDegrees);
  const value read = Get(&CScriptObject::GetUseDegrees);
  EXPECT_EQ(read.GetType(), value::kInt);
  EXPECT_EQ(read.ToInt(), 0);
}

TEST_F(FactoryTest, ResetDropsRecordsAndDegreesButNotBindings) {
  CProbeObject material;
  Put(&CScriptObject::SetMaterial, value(&material));
  Call(&CScriptObject::move, {value(1)});
  // Set on the field, not through SetUseDegrees, so the global unit stays as it was.
  factory_.useDegrees = true;
  factory_.bindings.push_back(CPropertyBinding{&CScriptObject::SetMass, value(), CMemberRef()});
  ASSERT_EQ(material.GetRefCount(), 1);

  factory_.Reset();
  EXPECT_TRUE(factory_.records.empty());
  EXPECT_FALSE(factory_.useDegrees);
  EXPECT_EQ(factory_.bindings.size(), 1u);
  EXPECT_EQ(material.GetRefCount(), 0);  // the recorded object was released
}

// --- Copies ---------------------------------------------------------------------------------------

TEST_F(FactoryTest, ACopySharesRecordedObjectsAndIsANewObject) {
  CProbeObject material;
  Put(&CScriptObject::SetMaterial, value(&material));
  Call(&CScriptObject::move, {value(&material), value(2)});
  factory_.useDegrees = true;
  // This id, the owner scope and the extra reference give the original nonzero state, so the zeros
  // read from the copy show that identity is not copied along with the records.
  factory_.id = 7;
  factory_.ownerScopeId = 3;
  factory_.AddRef();
  factory_.bindings.push_back(CPropertyBinding{&CScriptObject::SetMass, value(), CMemberRef()});
  ASSERT_EQ(material.GetRefCount(), 2);
  {
    CFactory child(factory_);
    // The original holds the object twice, as the material property and as the first argument of
    // move. The copy takes two references of its own: 2 + 2 = 4.
    EXPECT_EQ(material.GetRefCount(), 4);
    EXPECT_TRUE(child.useDegrees);
    EXPECT_EQ(child.id, 0);
    EXPECT_EQ(child.GetRefCount(), 0);
    EXPECT_EQ(child.ownerScopeId, 0);
    EXPECT_TRUE(child.bindings.empty());
    value read;
    EXPECT_EQ(child.GetMaterial(read).ToObject(), &material);

    // The copy's changes stay its own.
    value ignored;
    // Without arguments this forgets move in the copy, and the next line adds mass there. The
    // original must still have move and gain no mass, so the two record maps are separate.
    child.move(ignored, nullptr, {});
    child.SetMass(ignored, value(3), false);
    EXPECT_EQ(factory_.records.count(CFactory::kKeyMove), 1u);
    EXPECT_EQ(factory_.records.count(CFactory::kKeyMass), 0u);
  }
  EXPECT_EQ(material.GetRefCount(), 2);  // destruction released the copy's records
  factory_.Release();
  // factory_ outlives the local material, so its records have to let go of the object before the
  // test returns.
  factory_.Reset();
}

// --- Replay ---------------------------------------------------------------------------------------

TEST_F(FactoryTest, ReplayPlaysMethodsThenPropertiesInKeyOrderWhateverTheScriptOrder) {
  // Recorded with keys 9, 6, 4, 0 and 2; withdrawing rotate removes 2, so the replay runs 0, 4, 6,
  // 9, which is move, setType, size, mass.
  Put(&CScriptObject::SetMass, value(3));
  Put(&CScriptObject::SetSize, value(2));
  Call(&CScriptObject::setType, {value(L"x")});
  Call(&CScriptObject::move, {value(1), value(2), value(3)});
  Call(&CScriptObject::rotate, {value(4)});
  Call(&CScriptObject::rotate, {});  // forgotten again

  CReplayTarget target;
  factory_.Apply(&started_.root, &target);
  EXPECT_EQ(target.log, (std::vector<std::wstring>{L"move 1 2 3", L"setType x", L"size 2", L"mass 3"}));
  // There are two entries because just move and setType take a scope, and both get the one passed
  // to Apply.
  EXPECT_EQ(target.scopes, (std::vector<CContext*>{&started_.root, &started_.root}));
  EXPECT_EQ(target.bindingFlags, (std::vector<bool>{false, false}));  // replay assigns like a script

  CReplayTarget second;  // the records stay for every later object
  factory_.Apply(&started_.root, &second);
  EXPECT_EQ(second.log, target.log);
}

TEST_F(FactoryTest, ReplaySkipsMembersTheObjectDoesNotSupport) {
  // CReplayTarget does not override mirror, attenuation or onTouch. Their keys 1, 7 and 33 lie on
  // both sides of mass at 9, so the replay has to carry on after a refusal to reach mass, and a
  // refusal at the end must not escape either.
  Call(&CScriptObject::mirror, {value(1)});
  Put(&CScriptObject::SetAttenuation, value(0.5));  // a Light's property
  Put(&CScriptObject::SetMass, value(3));
  Put(&CScriptObject::SetOnTouch, value(1));

  CReplayTarget target;
  EXPECT_NO_THROW(factory_.Apply(&started_.root, &target));
  EXPECT_EQ(target.log, (std::vector<std::wstring>{L"mass 3"}));
}

TEST_F(FactoryTest, AnyOtherErrorStopsTheReplayAndReachesTheCreator) {
  Put(&CScriptObject::SetMass, value(3));            // key 9: before
  Put(&CScriptObject::SetSpringConstant, value(-1));  // key 20: rejected
  Put(&CScriptObject::SetForce, value(4));            // key 22: never reached

  CReplayTarget target;
  EXPECT_EQ(ErrorText([&] { factory_.Apply(&started_.root, &target); }), L"E117: springConstant should be positive");
  // Mass stays applied: a replay that fails halfway does not undo the earlier steps, so the
  // creator is left with a partly set object.
  EXPECT_EQ(target.log, (std::vector<std::wstring>{L"mass 3"}));
}

// A new object whose `move` empties the factory that is replaying on it, as script code run by a
// replayed method could.
class CFactoryResettingTarget : public CReplayTarget {
public:
  explicit CFactoryResettingTarget(CFactory& factory) : factory_(factory) {}
  value& move(value& result, CContext* scope, const ValueList& args) override {
    // The record being played is gone after this line, yet args is read below. Apply must
    // therefore pass arguments that do not live inside that record.
    factory_.Reset();
    return CReplayTarget::move(result, scope, args);
  }

private:
  CFactory& factory_;
};

TEST_F(FactoryTest, ReplaySurvivesRecordsChangingUnderIt) {
  Call(&CScriptObject::move, {value(1)});
  Put(&CScriptObject::SetMass, value(3));
  CFactoryResettingTarget target(factory_);
  factory_.Apply(&started_.root, &target);
  // Mass was removed before its turn and is not played, so the replay follows the records as they
  // are now, not a snapshot from its start.
  EXPECT_EQ(target.log, (std::vector<std::wstring>{L"move 1"}));
}

}  // namespace
