/*
 * Checks the base behaviour of script objects through two small probe types: reference counts, the
 * errors of unsupported members, geometry defaults, members found at run time, property handles
 * and bindings. The fixture installs a fake main frame and sets a source position before each
 * test, so the position prefix is part of each expected error text. MessageOf catches an error by
 * its type and returns its text, which lets a test check the class of an error and its wording in
 * one comparison.
 */
#include "script/script_object.h"

#include <gtest/gtest.h>

#include <thread>

#include "script/error.h"
#include "script/source_position.h"
#include "tests/script/probe_object.h"
#include "tests/support/fake_main_frame.h"

namespace {

class ScriptObjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    // SetSourcePosition below takes the file by index, so this registration has to yield 10; with
    // another numbering the messages would not start with demo.orx.
    frame_.GetFileIndex(L"demo.orx");  // index 10
    SetSourcePosition(10, 3, 4);
  }
  // The source position lives outside the fixture, so it is put back to -1 here; otherwise a later
  // test would inherit demo.orx (3, 4).
  void TearDown() override { SetSourcePosition(-1, -1, -1); }

  // The message of the error that f throws; fails the test for anything else.
  template <class Error, class F>
  std::wstring MessageOf(F&& f) {
    try {
      f();
    } catch (const Error& e) {
      return e.GetMessage();
    }
    // Reached when f returns normally. An exception of another type leaves the helper and is
    // reported by the test framework.
    ADD_FAILURE() << "no error of the expected type";
    return L"";
  }

  FakeMainFrame frame_;
  // Must stay below frame_: members are destroyed in reverse order, so the installation ends while
  // the frame still exists.
  ScopedMainFrame installed_{frame_};
  CProbeObject probe_;
  CDynamicProbe dynamic_;
  value result_;
};

TEST_F(ScriptObjectTest, StartsUnregisteredAndUncounted) {
  EXPECT_EQ(probe_.id, 0);
  EXPECT_EQ(probe_.GetRefCount(), 0);
  EXPECT_EQ(probe_.ownerScopeId, 0);
  EXPECT_EQ(probe_.changeBits, 0);
  EXPECT_TRUE(probe_.bindings.empty());
}

TEST_F(ScriptObjectTest, ReleaseNeverDeletesAndRefusesAZeroCount) {
  // The count goes from 0 to 1 and back to 0, and a further Release throws instead of going to -1.
  // probe_ is a fixture member, so a Release that deleted at zero would free memory that did not
  // come from new.
  probe_.AddRef();
  EXPECT_EQ(probe_.Release(), 0);
  EXPECT_EQ(probe_.AsTypeName(), L"Probe");  // still usable until collected
  EXPECT_EQ(MessageOf<CError>([&] { probe_.Release(); }),
            L"demo.orx (3, 4): E9004: Attempt to deref unreferenced object 'Probe'");
  EXPECT_EQ(probe_.GetRefCount(), 0);
}

TEST_F(ScriptObjectTest, UnsupportedMembersAreNeglectableErrors) {
  const ValueList none;
  // Asking for CNeglectableError is stricter than asking for CError: a plain script error with the
  // same text would not be caught here.
  EXPECT_EQ(MessageOf<CNeglectableError>([&] { probe_.count(result_, nullptr, none); }),
            L"demo.orx (3, 4): E133: This object of type 'Probe' does not support the method 'count'");
  EXPECT_EQ(MessageOf<CNeglectableError>([&] { probe_.rotateAround(result_, nullptr, none); }),
            L"demo.orx (3, 4): E133: This object of type 'Probe' does not support the method 'rotateAround'");
  EXPECT_EQ(MessageOf<CNeglectableError>([&] { probe_.resetTime(result_, nullptr, none); }),
            L"demo.orx (3, 4): E133: This object of type 'Probe' does not support the method 'resetTime'");
  // Reading and assigning an unsupported property report the same E134, never E135.
  const std::wstring noMass = L"demo.orx (3, 4): E134: This object of type 'Dynamic' does not support the property 'size'";
  EXPECT_EQ(MessageOf<CNeglectableError>([&] { dynamic_.GetSize(result_); }), noMass);
  EXPECT_EQ(MessageOf<CNeglectableError>([&] { dynamic_.SetSize(result_, value(1), false); }), noMass);
  EXPECT_EQ(MessageOf<CNeglectableError>([&] { probe_.GetFeDamperConstant(result_); }),
            L"demo.orx (3, 4): E134: This object of type 'Probe' does not support the property 'feDamperConstant'");
  // A handler for plain script errors catches them too, with the whole message.
  EXPECT_EQ(MessageOf<CError>([&] { probe_.GetStatic(result_); }),
            L"demo.orx (3, 4): E134: This object of type 'Probe' does not support the property 'static'");
}

TEST_F(ScriptObjectTest, ObjectsWithoutMethodsOrIndexRaiseErrors) {
  EXPECT_EQ(MessageOf<CError>([&] { probe_.CallFunction(result_, nullptr, nullptr, {}); }),
            L"demo.orx (3, 4): E123: This object of type 'Probe' does not have methods");
  EXPECT_EQ(MessageOf<CError>([&] { probe_.CallMember(result_, nullptr, 1, {}, false); }),
            L"demo.orx (3, 4): E123: This object of type 'Probe' does not have methods");
  EXPECT_EQ(MessageOf<CError>([&] { probe_.Index(result_, value(0), 0); }),
            L"demo.orx (3, 4): E131: This object of type 'Probe' does not have a index operator");
}

TEST_F(ScriptObjectTest, BaseGeometryDefaults) {
  // Starts with non-zero components, so the zeros read below prove that the getter wrote all
  // three.
  Vector3 v{5, 5, 5};
  probe_.GetPositionVector(v);
  EXPECT_EQ(v.x, 0.0);
  EXPECT_EQ(v.y, 0.0);
  EXPECT_EQ(v.z, 0.0);
  // v holds zeros by now, so the 1 in z must come from this call.
  probe_.GetDirectionVector(v);
  EXPECT_EQ(v.z, 1.0);
  EXPECT_EQ(v.x, 0.0);
  EXPECT_EQ(probe_.ComputeVolume(), 0.0);
  EXPECT_FALSE(probe_.Translate(Vector3{1, 0, 0}, true));
  EXPECT_EQ(probe_.GetWorldMatrix(), nullptr);
  EXPECT_EQ(probe_.GetArrayValues(), nullptr);
}

TEST_F(ScriptObjectTest, RunTimeMembersAnswerTheDefaults) {
  // A method found at run time is called through the member default.
  dynamic_.update(result_, nullptr, ValueList{value(1), value(2)});
  EXPECT_EQ(dynamic_.updateHandler.calls, 1);
  EXPECT_EQ(result_.ToInt(), 2);

  // Reading and assigning a property found at run time; the assignment yields the object itself.
  dynamic_.SetVisible(result_, value(7), false);
  EXPECT_EQ(dynamic_.visible.ToInt(), 7);
  EXPECT_EQ(result_.ToObject(), &dynamic_);
  // Returning the object itself makes result_ a holder of it, which raises the count from 0 to 1;
  // the Reset at the end gives that hold back.
  EXPECT_EQ(dynamic_.GetRefCount(), 1);
  value read;
  dynamic_.GetVisible(read);
  EXPECT_EQ(read.ToInt(), 7);
  result_.Reset();
}

TEST_F(ScriptObjectTest, PropertyHandlesReachTheDerivedOperations) {
  // The handles name base class members, but a call through them dispatches virtually to the
  // probe. Its setter doubles what it is given, so 2 comes back as 4, which shows that the derived
  // pair ran.
  PropertyGetter getter = &CScriptObject::GetMass;
  PropertySetter setter = &CScriptObject::SetMass;
  CScriptObject* base = &probe_;
  (base->*setter)(result_, value(2.0), false);
  value read;
  (base->*getter)(read);
  EXPECT_EQ(read.ToDouble(), 4.0);
}

TEST_F(ScriptObjectTest, CountsStayBalancedAcrossThreads) {
  // The script thread and the collection on the user-interface thread both touch counts.
  constexpr int kRounds = 100000;
  // Each round is neutral, so a lost update in either thread would show as a final count other
  // than 1 or as the zero-count error.
  auto churn = [&] {
    for (int i = 0; i < kRounds; ++i) {
      probe_.AddRef();
      probe_.Release();
    }
  };
  // This hold keeps the count between 1 and 3 while the threads run, so no Release in them can
  // meet zero.
  probe_.AddRef();
  std::thread a(churn), b(churn);
  a.join();
  b.join();
  EXPECT_EQ(probe_.GetRefCount(), 1);
  probe_.Release();
}

TEST_F(ScriptObjectTest, BindingsAreEmptiedByReset) {
  // The binding is put in directly, without a property assignment, so that Reset is tested alone.
  probe_.bindings.push_back(CPropertyBinding{&CScriptObject::SetMass, value(1), CMemberRef()});
  probe_.Reset();
  EXPECT_TRUE(probe_.bindings.empty());
}

}  // namespace
