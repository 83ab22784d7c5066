#include "script/root_context.h"

#include "platform/image/image_decoder.h"
#include "platform/text/utf8.h"
#include "script/array.h"
#include "script/class_def.h"
#include "script/error.h"
#include "script/factory.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/run_services.h"
#include "script/simulation_time.h"
#include "script/state_record.h"
#include "script/user_function.h"

CRootContext* g_rootContext = nullptr;
IRenderView* g_renderView = nullptr;
std::atomic<double> g_simTime{0.0};
std::atomic<double> g_simPrevTime{0.0};
std::atomic<double> g_simStep{0.001};
std::atomic<int> g_nextLightIndex{4};

namespace {

// Without a simulation, recorded frames are a tenth of a second apart (a single-precision tenth).
constexpr double kFrameSpacing = static_cast<double>(0.1f);

// True for a file the image reader would refuse after reading it: beyond the size limit, not a
// regular file, or without the signature of a picture format it reads.
bool IsRefusedTextureFile(const std::wstring& path) {
  const platform::ImageFileCheck check = platform::CheckImageFile(platform::WideToUtf8(path));
  return check != platform::ImageFileCheck::Ok && check != platform::ImageFileCheck::Missing;
}

}  // namespace

RecordedFrame::RecordedFrame() = default;
RecordedFrame::RecordedFrame(RecordedFrame&&) noexcept = default;
RecordedFrame& RecordedFrame::operator=(RecordedFrame&&) noexcept = default;
RecordedFrame::~RecordedFrame() = default;

CRootContext::CRootContext(IRunServices& services) : CContext(RootTag{}), services_(services) {
  g_nextObjectId = 1;
  BumpBindingEpoch();  // identifiers start again, so a scope's address and identifier may recur
}

CRootContext::~CRootContext() {
  if (g_rootContext == this) Stop();
}

// --- Lifetime ------------------------------------------------------------------------------------

void CRootContext::Start() {
  walker_.reset(services_.CreateWalker(this));
  g_rootContext = this;
  auto* factory = static_cast<CFactory*>(HoldBuiltIn(new CFactory));
  SetFactory(factory);
  factory->Release();  // the scope's own hold is the one that counts
  scene_ = HoldBuiltIn(services_.CreateScene());
  simulator_ = HoldBuiltIn(services_.CreateSimulator());
}

CScriptObject* CRootContext::HoldBuiltIn(CScriptObject* object) {
  if (!object) return nullptr;
  CMutexLock lock(g_sceneMutex);  // collectable until held
  object->AddRef();
  RegisterObject(object);
  object->ownerScopeId = 0;
  return object;
}

void CRootContext::ReleaseBuiltIn(CScriptObject*& object) {
  if (object) object->Release();
  object = nullptr;
}

void CRootContext::Stop() {
  {
    CMutexLock lock(g_renderViewMutex);
    if (g_renderView) g_renderView->SetScene(nullptr);
  }
  SetFactory(nullptr);
  ReleaseBuiltIn(scene_);
  ReleaseBuiltIn(simulator_);
  Clear();
  g_rootContext = nullptr;
  walker_.reset();
}

// The reset of a run. Objects survive the previous run for inspection, replay and export until
// this point; everything the previous run created that no value holds goes now.
void CRootContext::Clear() {
  // The render view first forgets what it still had to delete and takes the reset scene again.
  {
    CMutexLock lock(g_renderViewMutex);
    if (g_renderView) {
      g_renderView->DeletePendingObjects();
      if (scene_) scene_->Reset();
      g_renderView->SetScene(scene_);
    }
  }
  // The rest of the reset is one stretch under g_sceneMutex: no collection or registration from
  // another thread can see a half-reset root.
  CMutexLock lock(g_sceneMutex);
  ClearFrames();
  contacts.clear();
  if (simulator_) simulator_->Reset();
  if (GetFactory()) GetFactory()->Reset();
  EnterPendingObjects();
  std::vector<CScriptObject*> registered;
  registry_.ForEach([&registered](CScriptObject* object) { registered.push_back(object); });
  // Instances clear their members at their reset, which breaks their cycles; arrays are emptied.
  for (CScriptObject* object : registered) object->Reset();
  ReleaseArraysOfEarlierRun(registered);
  SetCollectFlag();
  CContext::Clear();
  CollectGarbage();
  g_callDepth = 0;
  classesUnderConstruction.clear();
  classes_.clear();
  BumpBindingEpoch();
  // A function may outlive the root's hold (a value elsewhere keeps it): its calls hold it then.
  for (const auto& function : functions_) function->SetKeptByRoot(false);
  functions_.clear();
  // Objects held only by the dropped classes and functions go now.
  SetCollectFlag();
  CollectGarbage();
  if (scene_) scene_->Reset();
  services_.ClearComTypeCache();
  g_simTime = 0.0;
  g_simPrevTime = 0.0;
  for (auto& entry : graphs_) services_.ResetGraph(entry.second);
  services_.ReleaseUnusedVertexBuffers();
  services_.ResetDrawingScale();
  if (walker_) walker_->SetCurrentScope(this);
  // The angle unit follows the current scope: a new run starts in radians.
  LoadAngleUnit(this);
}

CContext* CRootContext::Pop() { throw CError(kMsgCannotPopRoot); }

// --- Classes and functions -----------------------------------------------------------------------

void CRootContext::DeclareClass(const std::wstring& name, const NameList& parameterNames, const SyntaxTree& body) {
  classes_[name] = std::make_shared<CClassDef>(name, parameterNames, body);
  BumpBindingEpoch();  // a class hides variables of its name
}

void CRootContext::DeclareFunction(const std::wstring& name, const NameList& parameterNames,
                                   const SyntaxTree& body) {
  if (IsNameDefined(name, false)) throw CError(kMsgNameAlreadyDefined, name);
  auto function = std::make_shared<CUserFunction>(parameterNames, body);
  functions_.push_back(function);
  function->SetKeptByRoot(true);
  variables[name] = value(CMemberRef(std::shared_ptr<CCallable>(function), nullptr));
}

CClassDef* CRootContext::FindClass(const std::wstring& name) const {
  // Every declaration asks, and most scripts declare no class: no hash of the name then.
  if (classes_.empty()) return nullptr;
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second.get();
}

std::shared_ptr<CClassDef> CRootContext::FindClassShared(const std::wstring& name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second;
}

// --- Objects -------------------------------------------------------------------------------------

void CRootContext::RegisterObject(CScriptObject* object) {
  if (!object) return;
  // An array only waits to be entered, without the mutex (pending_registrations.h). The waiting
  // ones go in before anything else is entered: their identifiers are older, so the registry keeps
  // appending instead of inserting.
  if (object->IsArray()) {
    object->id = TakeObjectIds(1);
    CountRegistration();
    if (pending_.TryPush(object)) return;
    CMutexLock lock(g_sceneMutex);
    EnterPendingObjects();
    registry_.Put(object->id, object);
    return;
  }
  // One stretch under g_sceneMutex: the identifier is taken and entered together (the render
  // view's mutex comes inside it, as everywhere).
  CMutexLock lock(g_sceneMutex);
  EnterPendingObjects();
  EnterObject(object, TakeObjectIds(1));
  ShowIfPlaced(object);
}

void CRootContext::RegisterObjectWithId(CScriptObject* object, std::int32_t objectId) {
  if (!object) return;
  {
    CMutexLock lock(g_sceneMutex);
    EnterPendingObjects();
    EnterObject(object, objectId);
  }
  ShowIfPlaced(object);
}

void CRootContext::EnterObject(CScriptObject* object, std::int32_t objectId) {
  object->id = objectId;
  registry_.Put(object->id, object);
  CountRegistration();
  if (object->AsGraph()) graphs_[object->id] = object;
}

void CRootContext::EnterPendingObjects() {
  pending_.Drain([this](CScriptObject* object) { registry_.Put(object->id, object); });
}

void CRootContext::ShowIfPlaced(CScriptObject* object) {
  if (CGraphicObject* placed = object->AsGraphicObject()) {
    CMutexLock lock(g_renderViewMutex);
    if (g_renderView) g_renderView->AddObject(placed);
  }
}

void CRootContext::SampleGraphs(int modeMask) {
  // Each graph is held while the sources run: a source may drop the script's last hold on a graph
  // and the user-interface thread's collection must not take it meanwhile.
  std::vector<value> held;
  {
    CMutexLock lock(g_sceneMutex);
    for (const auto& entry : graphs_) held.emplace_back(entry.second);
  }
  for (const value& graph : held) services_.SampleGraph(graph.ToObject(), this, modeMask);
}

CScriptObject* CRootContext::FindObject(std::int32_t objectId) const {
  if (CScriptObject* waiting = pending_.Find(objectId)) return waiting;
  return registry_.Find(objectId);
}

void CRootContext::CollectGarbage() {
  if (!collectFlag_) return;
  // The user-interface thread must not stall on a busy script: it tries again next time.
  CMutexLock lock(g_sceneMutex, 100);
  if (!lock.IsHeld()) return;
  EnterPendingObjects();
  DropUnusedTextures();
  CollectUnheldObjects();
  registeredSinceCollection_.store(0, std::memory_order_relaxed);
  keptByCollection_.store(registry_.Size(), std::memory_order_relaxed);
  collectFlag_ = false;
}

void CRootContext::ReleaseArraysOfEarlierRun(const std::vector<CScriptObject*>& earlier) {
  // Nothing of the earlier run is used any more, but objects in a cycle keep each other's counts
  // above zero and would stay registered for good. Releasing only drops counts: the objects stay
  // registered until the collection that follows.
  for (CScriptObject* object : earlier) {
    if (object == GetFactory() || object == scene_ || object == simulator_) continue;
    if (object->IsArray()) static_cast<CArray*>(object)->DropElements();
  }
}

void CRootContext::DropUnusedTextures() {
  for (auto it = textureCache_.begin(); it != textureCache_.end();) {
    if (it->second->GetRefCount() == 1) {
      it->second->Release();
      it = textureCache_.erase(it);
    } else {
      ++it;
    }
  }
}

// Destroying an object releases what it holds, so each pass may free more; placed objects leave
// the render view before they are destroyed, and what they held is found by the next round.
void CRootContext::CollectUnheldObjects() {
  for (bool removed = true; removed;) {
    removed = false;
    std::vector<CScriptObject*> placed;
    for (bool pass = true; pass;) {
      pass = false;
      // Newest first, with the counts read as they fall: newer objects usually hold older ones
      // (a = {a} in a loop), so one pass frees a whole chain instead of one link per pass.
      for (std::size_t i = registry_.End(); i-- > 0;) {
        CScriptObject* object = registry_.At(i);
        if (!object || object->GetRefCount() >= 1) continue;
        registry_.RemoveAt(i);
        graphs_.erase(object->id);
        pass = true;
        if (object->AsGraphicObject())
          placed.push_back(object);
        else
          object->Destroy();
      }
      removed = removed || pass;
    }
    if (placed.empty()) continue;
    {
      // g_renderViewMutex is taken inside g_sceneMutex, as everywhere.
      CMutexLock viewLock(g_renderViewMutex);
      if (g_renderView)
        for (CScriptObject* object : placed) g_renderView->RemoveObject(object->AsGraphicObject());
    }
    for (CScriptObject* object : placed) object->Destroy();
  }
  registry_.Compact();
}

CScriptObject* CRootContext::GetTexture(const std::wstring& fileName, bool optional) {
  const std::wstring path = services_.ResolveScriptPath(fileName);
  if (path.empty()) {
    if (optional) return nullptr;
    throw CError(kMsgFailedToOpenFile, fileName);
  }
  // A file that is there but too large or not a picture is refused now, before the render thread
  // would read it whole for nothing. One that vanished after it was found is left to the render
  // thread, which then shows no texture.
  if (IsRefusedTextureFile(path)) {
    if (optional) return nullptr;
    throw CError(kMsgFailedToOpenFile, fileName);
  }
  CMutexLock lock(g_sceneMutex);
  auto it = textureCache_.find(path);
  if (it != textureCache_.end()) return it->second;
  CScriptObject* texture = services_.CreateTexture(path, fileName);
  texture->AddRef();  // the cache's hold
  textureCache_[path] = texture;
  RegisterObject(texture);
  texture->ownerScopeId = 0;
  return texture;
}

CScriptObject* NewArrayObject() {
  if (!g_rootContext) return nullptr;
  CArray* array = CArray::Make();
  g_rootContext->RegisterObject(array);
  array->ownerScopeId = 0;
  return array;
}

// --- Recording and replay ------------------------------------------------------------------------

void CRootContext::RecordFrame() {
  CMutexLock lock(g_sceneMutex);
  if (frames_.size() >= kMaxFrames) return;
  RecordedFrame& frame = frames_.emplace_back();
  frame.time = g_simTime;
  if (frame.time == 0.0 && frames_.size() > 1) frame.time = static_cast<double>(frames_.size() - 1) * kFrameSpacing;
  RecordObjects(frame);
}

void CRootContext::ClearFrames() {
  CMutexLock lock(g_sceneMutex);
  frames_.clear();
}

bool CRootContext::ReplayFrames(int& frameIndex, int count, double time) {
  const int n = static_cast<int>(frames_.size());
  if (frameIndex >= n) return false;
  const long long target = count >= 1 ? static_cast<long long>(frameIndex) + count : n + 1;
  CMutexLock lock(g_sceneMutex);
  while (frameIndex < target) {
    ++frameIndex;
    if (frameIndex >= n) return false;
    const RecordedFrame& frame = frames_[frameIndex];
    g_simTime = frame.time;
    for (const auto& record : frame.records)
      if (CScriptObject* object = FindObject(record->objectId)) object->ApplyRecord(*record);
    if (count == 0 && frame.time > time) break;
  }
  return true;
}

// --- Bindings ------------------------------------------------------------------------------------

void CRootContext::ReevaluateBindings(CBindingList& list, CStateSet& states) {
  for (CState* state : states.states) services_.ClearStateStage(state);
  // A binding that an object does not support is skipped; the next object follows.
  for (CBindingGroup& group : list.groups)
    for (CScriptObject* object : group.objects) try {
        object->EvaluateBindings(group.scope);
      } catch (const CNeglectableError&) {
      }
  for (CBindingGroup& group : list.groups)
    for (CScriptObject* object : group.objects) try {
        object->ApplyBindings(group.scope);
      } catch (const CNeglectableError&) {
      }
  for (CState* state : states.states) services_.EvaluateState(state);
}
