/*
 * Tests the root context from start to stop: registering objects and finding them by identifier,
 * collecting those that nothing holds, sharing textures, recording and replaying frames, declaring
 * functions and classes, and the reset between runs. Many tests register objects, keep or drop a
 * hold on them, run a collection and then look at the registry or at the log the objects write to.
 * The root works with globals such as g_renderView and g_simTime, so the fixture clears those two
 * after each test. Two tests add a second thread to check the rules around the scene mutex.
 */
#include "script/root_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "script/array.h"
#include "script/class_def.h"
#include "script/error.h"
#include "script/factory.h"
#include "script/global_mutexes.h"
#include "script/simulation_time.h"
#include "script/state_record.h"
#include "tests/support/error_text.h"
#include "tests/script/probe_object.h"
#include "tests/support/fake_run_services.h"

namespace {

// A heap object that tells when it is destroyed, may hold another object, may stand for a placed
// object, and records and replays a state record with a number.
class CTrackedObject : public CProbeObject {
public:
  CTrackedObject(std::vector<std::wstring>& log, std::wstring name) : log_(log), name_(std::move(name)) {}
  // Writes to a log it only refers to, so that log must still exist whenever the object is
  // deleted.
  ~CTrackedObject() override { log_.push_back(L"destroy " + name_); }
  // Only tells whether the object counts as placed. No CGraphicObject stands behind the pointer,
  // so it must not be used as one.
  CGraphicObject* AsGraphicObject() override { return placed ? reinterpret_cast<CGraphicObject*>(this) : nullptr; }
  void RecordChanges(RecordedFrame& frame) override {
    // The record carries the object's id, so a replay can find the object again or notice that it
    // has gone.
    frame.records.push_back(std::make_unique<CStateRecord>(frame.time, id));
  }
  void ApplyRecord(const CStateRecord& record) override { applied.push_back(record.time); }

  // Keeps another object alive as long as this one lives, which gives the collection chains to
  // follow.
  value held;
  bool placed = false;
  std::vector<double> applied;

private:
  std::vector<std::wstring>& log_;
  std::wstring name_;
};

class RootContextTest : public ::testing::Test {
protected:
  void TearDown() override {
    // Tests point this at a view on their own stack, which is already gone here. TearDown runs
    // before the members are destroyed, so the root does not stop with a dangling view.
    g_renderView = nullptr;
    g_simTime = 0.0;
  }
  // A new tracked object registered with the root, held by nothing.
  CTrackedObject* Track(const std::wstring& name) {
    auto* object = new CTrackedObject(log(), name);
    root_.AdoptNewObject(object);
    return object;
  }
  std::vector<std::wstring>& log() { return started_.services.log; }
  void Collect() {
    // Asks for a collection by hand, as clearing a scope would; without the flag the next call
    // does nothing.
    root_.SetCollectFlag();
    root_.CollectGarbage();
  }

  CStartedRoot started_;
  CRootContext& root_ = started_.root;
};

TEST_F(RootContextTest, StartRegistersTheBuiltInObjectsFirst) {
  EXPECT_EQ(g_rootContext, &root_);
  // Identifiers count up from 1, so the three built-in objects take 1 to 3 and the first object a
  // test registers gets 4.
  EXPECT_EQ(root_.GetFactory()->id, 1);
  EXPECT_EQ(root_.GetScene()->id, 2);
  EXPECT_EQ(root_.GetSimulator()->id, 3);
  EXPECT_EQ(root_.GetScene()->GetRefCount(), 1);
  CTrackedObject* object = Track(L"a");
  EXPECT_EQ(object->id, 4);
  EXPECT_EQ(root_.FindObject(4), object);
  Collect();
}

TEST_F(RootContextTest, UnheldObjectsGoAtTheNextCollectionNotAtOnce) {
  CTrackedObject* kept = Track(L"kept");
  root_.DeclareVariable(L"k", value(kept), false);
  CTrackedObject* outer = Track(L"outer");
  CTrackedObject* inner = Track(L"inner");
  outer->held.SetObject(inner);  // inner goes once outer has gone
  const std::int32_t innerId = inner->id;
  root_.CollectGarbage();        // no scope was cleared: nothing happens
  EXPECT_NE(root_.FindObject(innerId), nullptr);
  // One call removes both: deleting outer releases inner, whose count falls to 0 only then, so the
  // collection cannot stop after a single look at the counts.
  Collect();
  EXPECT_EQ(root_.FindObject(innerId), nullptr);
  EXPECT_EQ(root_.FindObject(kept->id), kept);
  // Compares just the last two entries, as the log may hold earlier ones.
  EXPECT_EQ((std::vector<std::wstring>{log().end() - 2, log().end()}),
            (std::vector<std::wstring>{L"destroy outer", L"destroy inner"}));
  EXPECT_FALSE(root_.GetCollectFlag());
}

TEST_F(RootContextTest, PlacedObjectsLeaveTheRenderViewBeforeTheyAreDestroyed) {
  CFakeRenderView view(log());
  g_renderView = &view;
  CTrackedObject* placed = Track(L"placed");
  placed->placed = true;
  CTrackedObject* held = Track(L"held by placed");
  placed->held.SetObject(held);
  log().clear();
  Collect();
  // The view has to let go before the destructor runs, or it would keep a pointer to a deleted
  // object. The held object is not placed itself, so one removal is expected.
  EXPECT_EQ(log(), (std::vector<std::wstring>{L"view remove", L"destroy placed", L"destroy held by placed"}));
}

// The second thread keeps the mutex until done is set, and done is set only after Collect returns.
// A collection that waited without limit would therefore hang here.
TEST_F(RootContextTest, CollectionWaitsOnlyBrieflyForTheSceneMutex) {
  CTrackedObject* object = Track(L"busy");
  const std::int32_t objectId = object->id;
  std::atomic<bool> holding{false}, done{false};
  std::thread script([&] {
    CMutexLock lock(g_sceneMutex);
    holding = true;
    while (!done) std::this_thread::yield();
  });
  while (!holding) std::this_thread::yield();
  Collect();
  EXPECT_EQ(root_.FindObject(objectId), object);  // skipped this tick
  EXPECT_TRUE(root_.GetCollectFlag());            // and asked again next time
  done = true;
  // Joined first, so the mutex is surely free for the next attempt.
  script.join();
  // The flag is not set again: the one left over from the skipped attempt is enough.
  root_.CollectGarbage();
  EXPECT_EQ(root_.FindObject(objectId), nullptr);
}

TEST_F(RootContextTest, TexturesAreSharedByFileAndDroppedWhenOnlyTheCacheHoldsThem) {
  started_.services.existingFiles = {L"wood.png"};
  CScriptObject* first = root_.GetTexture(L"wood.png", false);
  CScriptObject* second = root_.GetTexture(L"wood.png", false);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->GetRefCount(), 1);  // the cache's hold
  value user(first);
  Collect();
  EXPECT_EQ(root_.FindObject(first->id), first);
  // Leaves the cache's hold alone. That count of 1 does not save a texture, whereas other objects
  // are collected at 0.
  user.Reset();
  const std::int32_t textureId = first->id;
  Collect();
  EXPECT_EQ(root_.FindObject(textureId), nullptr);

  // The second argument decides what a missing file leads to: true gives nullptr, false throws.
  EXPECT_EQ(root_.GetTexture(L"missing.png", true), nullptr);
  EXPECT_EQ(ErrorText([&] { root_.GetTexture(L"missing.png", false); }), L"E201: Failed to open file 'missing.png'");
}

TEST_F(RootContextTest, FramesWithoutASimulationAreATenthApart) {
  CTrackedObject* object = Track(L"recorded");
  root_.DeclareVariable(L"o", value(object), false);
  // The simulation time is still 0, so the root spaces these frames itself: 0, one step, two
  // steps. The later frame takes 2.5 from g_simTime as it is.
  for (int i = 0; i < 3; ++i) root_.RecordFrame();
  g_simTime = 2.5;
  root_.RecordFrame();
  const auto& frames = root_.GetFrames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].time, 0.0);
  // This is 0.1 as a float widened to double; an exact comparison with the double 0.1 would fail.
  EXPECT_EQ(frames[1].time, 0.10000000149011612);
  EXPECT_EQ(frames[2].time, 2 * 0.10000000149011612);
  EXPECT_EQ(frames[3].time, 2.5);
  EXPECT_EQ(frames[3].records.size(), 1u);
  EXPECT_EQ(frames[3].records[0]->objectId, object->id);
}

TEST_F(RootContextTest, RecordingStopsQuietlyAtTheLimit) {
  // Runs from 0 up to and including kMaxFrames, one call more than there is room for; the extra
  // call must neither throw nor store a frame.
  for (std::size_t i = 0; i <= CRootContext::kMaxFrames; ++i) root_.RecordFrame();
  EXPECT_EQ(root_.GetFrames().size(), CRootContext::kMaxFrames);
  root_.ClearFrames();
  EXPECT_TRUE(root_.GetFrames().empty());
}

TEST_F(RootContextTest, ReplayStepsPlaysToATimeOrToTheEnd) {
  CTrackedObject* object = Track(L"replayed");
  root_.DeclareVariable(L"o", value(object), false);
  for (double t : {0.0, 1.0, 2.0, 3.0, 4.0}) {
    g_simTime = t;
    root_.RecordFrame();
  }
  // Frame times: 0 is replaced by the tenth spacing only after the first frame; here 0, 1, 2, 3, 4.
  int index = -1;
  // index names the last frame applied, with -1 for none. A count of 2 applies frames 0 and 1, and
  // true says that more remain.
  EXPECT_TRUE(root_.ReplayFrames(index, 2, 0.0));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(object->applied, (std::vector<double>{0.0, 1.0}));

  // Count 0 with time 2.5 applies up to and including the first frame later than 2.5.
  EXPECT_TRUE(root_.ReplayFrames(index, 0, 2.5));
  // Frame 2 at time 2 is not later than 2.5, so frame 3 at time 3 is applied as well and ends the
  // step.
  EXPECT_EQ(index, 3);
  // Replaying also moves the simulation time to that of the last applied frame.
  EXPECT_EQ(g_simTime.load(), 3.0);

  // A negative count plays to the end and always ends with false.
  EXPECT_FALSE(root_.ReplayFrames(index, -1, 0.0));
  EXPECT_EQ(object->applied.back(), 4.0);
  EXPECT_FALSE(root_.ReplayFrames(index, 1, 0.0));

  // Records of objects that are gone are skipped.
  root_.variables.erase(L"o");
  Collect();
  index = -1;
  EXPECT_FALSE(root_.ReplayFrames(index, -1, 0.0));
}

TEST_F(RootContextTest, ResetRunsItsStepsInOrder) {
  CFakeRenderView view(log());
  g_renderView = &view;
  CFakeBuiltIn* graph = new CFakeBuiltIn(L"Graph", &log());
  graph->isGraph = true;
  root_.AdoptObject(graph);
  root_.DeclareVariable(L"g", value(graph), false);
  const std::int32_t graphId = graph->id;
  log().clear();
  root_.Clear();
  // Registry order is identifier order: scene, simulator, then the graph.
  EXPECT_EQ(log(), (std::vector<std::wstring>{
                       L"view delete pending", L"reset Scene", L"view set scene", L"reset Simulator",
                       L"reset Scene", L"reset Simulator", L"reset Graph", L"reset Scene", L"clear COM type cache",
                       L"release vertex buffers", L"reset drawing scale"}));
  EXPECT_EQ(view.sceneSet, root_.GetScene());
  EXPECT_TRUE(root_.variables.empty());
  EXPECT_EQ(root_.FindObject(graphId), nullptr);  // the variable was its only holder
}

TEST_F(RootContextTest, ResetEmptiesGraphsThatSurvive) {
  CFakeBuiltIn* graph = new CFakeBuiltIn(L"Graph", &log());
  graph->isGraph = true;
  root_.AdoptObject(graph);
  value holder(graph);  // held from outside the scopes, so the reset keeps it
  log().clear();
  root_.Clear();
  // This entry does not occur in the log of the previous test, where a variable was the graph's
  // only holder. It is written for a graph that is still there once the scopes have been emptied.
  EXPECT_NE(std::find(log().begin(), log().end(), L"reset graph Graph"), log().end());
  holder.Reset();
  Collect();
}

TEST_F(RootContextTest, FunctionsAreRootVariablesAndSurviveTheResetWhileHeld) {
  root_.DeclareFunction(L"f", {L"a", L"b"}, SyntaxTree());
  value f;
  ASSERT_TRUE(root_.Lookup(L"f", f, CScriptObject::kRead, true));
  EXPECT_EQ(f.ToString(), L"(User defined function)");
  EXPECT_EQ(f.GetMemberRef().paramCount, 2);
  EXPECT_EQ(ErrorText([&] { root_.DeclareFunction(L"f", {}, SyntaxTree()); }), L"E122: Name 'f' already defined");
  root_.DeclareVariable(L"v", value(1), false);
  // Functions and variables share one set of names, so a variable blocks a function just as
  // another function does.
  EXPECT_EQ(ErrorText([&] { root_.DeclareFunction(L"v", {}, SyntaxTree()); }), L"E122: Name 'v' already defined");

  root_.Clear();
  value after;
  // The value f still holds the function, but the name is gone: the reset empties the root's
  // variables and leaves values held elsewhere alone.
  EXPECT_FALSE(root_.Lookup(L"f", after, CScriptObject::kRead, true));
}

TEST_F(RootContextTest, AHeldFunctionValueOutlivesTheReset) {
  root_.DeclareFunction(L"g", {L"x"}, SyntaxTree());
  value held;
  root_.Lookup(L"g", held, CScriptObject::kRead, true);
  root_.Clear();
  ASSERT_NE(held.GetMemberRef().callable, nullptr);
  // Calls into the function after the reset, which needs its definition to be still alive and not
  // just the pointer to be non-null.
  EXPECT_EQ(held.GetMemberRef().callable->GetParameterCount(), 1);
}

TEST_F(RootContextTest, ClassesAreFoundByExactName) {
  root_.DeclareClass(L"Wheel", {L"r"}, SyntaxTree());
  ASSERT_NE(root_.FindClass(L"Wheel"), nullptr);
  EXPECT_EQ(root_.FindClass(L"Wheel")->parameterNames.size(), 1u);
  EXPECT_EQ(root_.FindClass(L"wheel"), nullptr);
  root_.Clear();
  EXPECT_EQ(root_.FindClass(L"Wheel"), nullptr);
}

TEST_F(RootContextTest, TheRootCannotBePopped) {
  EXPECT_EQ(ErrorText([&] { root_.Pop(); }), L"E9003: Cannot pop root context");
}

TEST_F(RootContextTest, NewArraysAreRegisteredAndUnheld) {
  CMutexLock lock(g_sceneMutex);
  CScriptObject* array = NewArrayObject();
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->AsTypeName(), L"{ }");
  EXPECT_EQ(root_.FindObject(array->id), array);
  // Nothing holds the new array, so a caller has to store it in a value before the next
  // collection.
  EXPECT_EQ(array->GetRefCount(), 0);
}

// Arrays are entered in the registry in batches, not one by one under the scene mutex; found,
// counted, collected and kept in identifier order all the same, across batches (three times the
// room) and with other objects registered between them.
TEST_F(RootContextTest, ArraysAreFoundCountedAndCollectedBeforeAndAfterTheyAreEntered) {
  const std::size_t baseline = root_.GetRegisteredCount();
  std::vector<CScriptObject*> arrays;
  std::vector<CTrackedObject*> others;
  CScriptObject* kept = nullptr;
  // More than three times the room forces batches to be entered while the loop runs, and the 5
  // extra keep the number of arrays off a multiple of the room.
  const std::size_t count = 3 * CPendingRegistrations::kRoom + 5;
  for (std::size_t i = 0; i < count; ++i) {
    auto* array = new CArray;
    root_.AdoptObject(array);
    if (!arrays.empty()) {
      // An array has its identifier as soon as it is adopted, even while it waits to be entered.
      // Identifiers rise but may skip, since the tracked objects take some too.
      EXPECT_GT(array->id, arrays.back()->id);
    }
    arrays.push_back(array);
    if (i % 500 == 0) others.push_back(Track(L"other"));
    if (i == count / 2) {
      kept = array;
      root_.DeclareVariable(L"kept", value(kept), false);
    }
  }
  EXPECT_EQ(root_.GetRegisteredCount(), baseline + count + others.size());
  for (CScriptObject* array : arrays) {
    ASSERT_EQ(root_.FindObject(array->id), array);
  }
  for (CTrackedObject* other : others) {
    ASSERT_EQ(root_.FindObject(other->id), other);
  }
  const std::int32_t lastId = arrays.back()->id;
  Collect();
  // Only kept is left; the other arrays and the tracked objects had no holder.
  EXPECT_EQ(root_.GetRegisteredCount(), baseline + 1);
  EXPECT_EQ(root_.FindObject(kept->id), kept);
  EXPECT_EQ(root_.FindObject(lastId), nullptr);
  CTrackedObject* after = Track(L"after");
  EXPECT_EQ(root_.FindObject(after->id), after);
  Collect();
}

// The thread that makes arrays registers them without the scene mutex while another thread,
// holding it, enters them into the registry (as a collection does first): no array is lost or
// entered twice. The arrays stay held meanwhile: this is about entering them, not collecting.
TEST_F(RootContextTest, ArraysRegisteredWhileAnotherThreadEntersThemAreAllEntered) {
  const std::size_t baseline = root_.GetRegisteredCount();
  std::vector<value> held;
  std::atomic<bool> done{false};
  std::thread collector([&] {
    while (!done.load()) {
      root_.SetCollectFlag();
      root_.CollectGarbage();
    }
  });
  const std::size_t count = 20 * CPendingRegistrations::kRoom;
  for (std::size_t i = 0; i < count; ++i) {
    auto* array = new CArray;
    // The hold comes before the registration, because the other thread could delete a registered
    // array with a count of 0 at once.
    held.emplace_back(static_cast<CScriptObject*>(array));
    root_.RegisterObject(array);
  }
  done = true;
  // Joined before counting, so that no collection runs beside the checks.
  collector.join();
  EXPECT_EQ(root_.GetRegisteredCount(), baseline + count);
  for (const value& array : held) {
    ASSERT_EQ(root_.FindObject(array.ToObject()->id), array.ToObject());
  }
  // Keeps the first 10 arrays and releases all the others, which must then go in a single
  // collection.
  held.erase(held.begin() + 10, held.end());
  Collect();
  EXPECT_EQ(root_.GetRegisteredCount(), baseline + 10);
  for (const value& array : held) {
    ASSERT_EQ(root_.FindObject(array.ToObject()->id), array.ToObject());
  }
  held.clear();
  Collect();
  EXPECT_EQ(root_.GetRegisteredCount(), baseline);
}

TEST(RootContextLifetime, StopReleasesEverythingAndNoArraysWithoutARoot) {
  {
    // Lives in an inner scope so that the root is gone before NewArrayObject is called below; with
    // no root to register with, that call gives nullptr.
    CStartedRoot started;
    EXPECT_EQ(started.root.GetRegisteredCount(), 3u);
    started.root.Stop();
    EXPECT_EQ(g_rootContext, nullptr);
    EXPECT_EQ(started.root.GetRegisteredCount(), 0u);
    started.root.Start();  // the fixture stops it again
  }
  EXPECT_EQ(NewArrayObject(), nullptr);
}

// An object whose bindings are not supported in one of the two passes.
class CBindingProbe : public CProbeObject {
public:
  explicit CBindingProbe(bool failEvaluate) : failEvaluate_(failEvaluate) {}
  void EvaluateBindings(CContext*) override {
    // Counted before the throw, so an attempt that fails is counted too.
    ++evaluated;
    if (failEvaluate_) throw CNeglectableError(3068, L"Probe", L"force");
  }
  void ApplyBindings(CContext*) override { ++applied; }
  int evaluated = 0, applied = 0;

private:
  bool failEvaluate_;
};

TEST_F(RootContextTest, BindingReevaluationSkipsUnsupportedBindings) {
  CBindingProbe failing(true), working(false);
  CBindingList list;
  // The failing probe stands first, so the counts of the working one show that the loop went on
  // after the error.
  list.groups.push_back(CBindingGroup{&root_, {&failing, &working}});
  CStateSet states;
  root_.ReevaluateBindings(list, states);
  EXPECT_EQ(working.evaluated, 1);
  EXPECT_EQ(working.applied, 1);
  // The failed evaluation does not take the object out of the second pass: both passes go over the
  // whole list.
  EXPECT_EQ(failing.applied, 1);
}

}  // namespace

namespace {

TEST(RootContextReset, ANewRunStartsInRadians) {
  CStartedRoot started;
  value ignored;
  // The setting lives in the global g_useDegrees, so it would carry over into the next run if
  // Clear did not put it back.
  started.root.GetFactory()->SetUseDegrees(ignored, value(1), false);
  ASSERT_TRUE(g_useDegrees);
  started.root.Clear();
  EXPECT_FALSE(g_useDegrees);
}

}  // namespace
