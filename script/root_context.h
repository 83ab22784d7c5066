// The root program context: the outermost scope of every run and the owner of what a run
// creates: the object registry, the script's classes and functions, the built-in objects, the
// texture cache, the graphs and the recorded frames. It also collects the garbage.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script/context.h"
#include "script/object_registry.h"
#include "script/pending_registrations.h"

class CClassDef;
class CUserFunction;
class CStateRecord;
class IRunServices;
class IScriptWalker;

// One recorded frame: the simulation time and the state records of the objects that changed.
struct RecordedFrame {
  RecordedFrame();
  RecordedFrame(RecordedFrame&&) noexcept;
  RecordedFrame& operator=(RecordedFrame&&) noexcept;
  ~RecordedFrame();

  double time = 0.0;  // s
  std::vector<std::unique_ptr<CStateRecord>> records;
};

class CRootContext : public CContext {
public:
  // At most this many frames are recorded in one run.
  static constexpr std::size_t kMaxFrames = 10000;

  // An empty root (nothing started); sets g_nextObjectId to 1. The services outlive the root.
  explicit CRootContext(IRunServices& services);
  ~CRootContext() override;

  // --- Lifetime ---
  // Becomes the current root: creates the walker, the root factory, `scene` and `simulator`.
  void Start();
  // Releases the built-in objects, clears everything and stops being the current root.
  void Stop();
  // The reset at the start of every run.
  void Clear() override;
  // The root cannot be popped (E9003).
  CContext* Pop() override;

  // --- Classes and functions ---
  void DeclareClass(const std::wstring& name, const NameList& parameters, const SyntaxTree& body) override;
  // A root variable of that name holding the function; E122 when the root defines the name.
  void DeclareFunction(const std::wstring& name, const NameList& parameters, const SyntaxTree& body) override;
  CClassDef* FindClass(const std::wstring& name) const;
  // Whether the script has declared any class (most have none, and every name lookup asks).
  bool HasClasses() const { return !classes_.empty(); }
  // The same, shared: for class values that may outlive the reset that drops the class.
  std::shared_ptr<CClassDef> FindClassShared(const std::wstring& name) const;

  // --- Objects ---
  // Gives the object the next identifier, enters it in the registry, the render view and the
  // graph set. The registry does not count.
  void RegisterObject(CScriptObject* object);
  // The same with an identifier taken from the counter before (a factory made after its scope's
  // identifiers were reserved).
  void RegisterObjectWithId(CScriptObject* object, std::int32_t objectId);
  CScriptObject* FindObject(std::int32_t objectId) const;
  // Deletes registered objects whose count is 0 (and textures only the cache holds), repeating
  // until nothing more goes. A value on the script thread's stack may hold an object without the
  // registry knowing, so this runs only on the script thread (reset, safe points) or while no
  // script code runs; the user-interface timer asks for it through the collect flag.
  void CollectGarbage();
  // Asks for a collection (a scope was cleared or destroyed).
  void SetCollectFlag() { collectFlag_.store(true, std::memory_order_relaxed); }
  bool GetCollectFlag() const { return collectFlag_; }
  // Whether a run made so many objects since the last collection that it should not wait for the
  // timer: at least kRegistrationsBeforeCollection, and at least as many as that collection left.
  // A loop that makes an object every pass then holds memory in proportion to what it keeps, not
  // to what it made in the last second, and each collection's walk of the registry costs a
  // constant amount per object made. The smaller the batch, the sooner its memory serves the next
  // objects: a batch of 4096 small arrays took some 200 fresh pages before the first collection
  // gave any back, each a page fault, and was cold in the cache by the time it was destroyed.
  bool IsCollectionDueByCount() const {
    const std::size_t made = registeredSinceCollection_.load(std::memory_order_relaxed);
    return made >= kRegistrationsBeforeCollection && made >= keptByCollection_.load(std::memory_order_relaxed);
  }
  static constexpr std::size_t kRegistrationsBeforeCollection = 1024;
  // The texture of a file, shared by all users; null for a missing optional file, else E201.
  CScriptObject* GetTexture(const std::wstring& fileName, bool optional);

  // --- Recording and replay ---
  // Appends a frame of what the root scope's objects changed (at most kMaxFrames per run).
  void RecordFrame();
  void ClearFrames();
  // Applies recorded frames after frameIndex (the last applied, -1 before the first): count > 0
  // steps that many, 0 plays up to and including the first frame later than time, < 0 to the end.
  // False when the end was reached.
  bool ReplayFrames(int& frameIndex, int count, double time);
  const std::vector<RecordedFrame>& GetFrames() const { return frames_; }

  // --- Binding re-evaluation during a simulation run ---
  void ReevaluateBindings(CBindingList& list, CStateSet& states);

  // --- Accessors ---
  IScriptWalker* GetWalker() const { return walker_.get(); }
  CScriptObject* GetScene() const { return scene_; }
  CScriptObject* GetSimulator() const { return simulator_; }
  // The graphs by identifier.
  const std::map<std::int32_t, CScriptObject*>& GetGraphs() const { return graphs_; }
  // Every graph, in identifier order, samples its series of the mode (0x1000 from the simulation
  // run, 0x2000 from WaitFrame) in this context.
  void SampleGraphs(int modeMask);
  std::size_t GetRegisteredCount() const { return registry_.Size() + pending_.Size(); }
  IRunServices& GetServices() const { return services_; }

  // Bodies in contact, by the identifiers of the first and second body, ordered like the
  // registry so that handlers run in the same order every run; owned by the run loop.
  struct ContactEntry {
    double startTime = 0.0;  // s: when the contact began
    bool fired = false;      // the onCollision handlers ran for this contact
  };
  std::map<std::pair<std::int32_t, std::int32_t>, ContactEntry> contacts;
  // Classes whose construction is in progress (guards against recursive construction).
  std::set<const CClassDef*> classesUnderConstruction;

private:
  // Gives the object its identifier and enters it in the registry and the graph set; the caller
  // holds g_sceneMutex.
  void EnterObject(CScriptObject* object, std::int32_t objectId);
  // Enters the arrays waiting in pending_; the caller holds g_sceneMutex. Everything that reads or
  // changes the registry under the mutex does this first.
  void EnterPendingObjects();
  // Counts one more object made since the last collection (only the interpreter's holder does).
  void CountRegistration() {
    registeredSinceCollection_.store(registeredSinceCollection_.load(std::memory_order_relaxed) + 1,
                                     std::memory_order_relaxed);
  }
  // Hands a placed object to the render view (under g_renderViewMutex).
  void ShowIfPlaced(CScriptObject* object);
  // Removes and destroys the registered objects whose count fell below 1, pass after pass.
  void CollectUnheldObjects();
  // At the reset: empties every array of the earlier run, so that arrays that hold themselves or
  // each other are no longer held.
  void ReleaseArraysOfEarlierRun(const std::vector<CScriptObject*>& earlier);
  // Releases the cached textures that only the cache holds.
  void DropUnusedTextures();
  // Registers a built-in object, holding a counted reference, owner scope 0.
  CScriptObject* HoldBuiltIn(CScriptObject* object);
  // Releases a held built-in object and forgets it.
  void ReleaseBuiltIn(CScriptObject*& object);

  IRunServices& services_;
  std::unordered_map<std::wstring, CScriptObject*> textureCache_;  // counted
  std::unordered_map<std::wstring, std::shared_ptr<CClassDef>> classes_;
  std::unique_ptr<IScriptWalker> walker_;
  CObjectRegistry registry_;  // not counted
  CPendingRegistrations pending_;  // arrays not yet in registry_; not counted
  // Every function the run declared, kept until Clear: calls of them take no hold (IsKeptByRoot).
  std::vector<std::shared_ptr<CUserFunction>> functions_;
  std::atomic<bool> collectFlag_{false};  // set by the script thread, read by the timer
  // Counted by the interpreter's holder as it registers, emptied by the collection under
  // g_sceneMutex, read by the script thread's safe points without it.
  std::atomic<std::size_t> registeredSinceCollection_{0};
  std::atomic<std::size_t> keptByCollection_{0};
  CScriptObject* scene_ = nullptr;      // counted
  CScriptObject* simulator_ = nullptr;  // counted
  std::map<std::int32_t, CScriptObject*> graphs_;  // not counted
  std::vector<RecordedFrame> frames_;
};

// The started root context, or null.
[[gnu::visibility("hidden")]] extern CRootContext* g_rootContext;

// A new empty array registered with the root (count 0), or null when no root is started. The
// caller holds g_sceneMutex until a value holds the array.
CScriptObject* NewArrayObject();
