// Stand-ins for the interpreter, scene, render view and simulation as the root context uses them:
// they record what was asked, in order, so tests can check sequences.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "script/context.h"
#include "script/root_context.h"
#include "script/run_services.h"

// A script object standing for `scene`, `simulator`, a texture or a graph; counts its resets.
class CFakeBuiltIn : public CScriptObject {
public:
  CFakeBuiltIn(std::wstring typeName, std::vector<std::wstring>* log) : typeName_(std::move(typeName)), log_(log) {}
  std::wstring AsTypeName() override { return typeName_; }
  void Reset() override {
    CScriptObject::Reset();
    ++resets;
    if (log_) log_->push_back(L"reset " + typeName_);
  }
  CGraph* AsGraph() override { return isGraph ? reinterpret_cast<CGraph*>(this) : nullptr; }
  int resets = 0;
  bool isGraph = false;

private:
  std::wstring typeName_;
  std::vector<std::wstring>* log_;
};

// A walker whose bodies and expressions are C++ functions: body(result, current scope),
// expression(node, current scope). A node's position is the one given it in positions.
class CFakeWalker : public IScriptWalker {
public:
  using Body = std::function<void(value& result, CContext* scope)>;
  using Expression = std::function<value(const SyntaxTree& node, CContext* scope)>;
  CContext* GetCurrentScope() const override { return scope; }
  void SetCurrentScope(CContext* s) override { scope = s; }
  void ExecuteBody(value& result, const SyntaxTree&) override {
    if (body) body(result, scope);
  }
  value EvaluateExpression(const SyntaxTree& node, int) override { return expression ? expression(node, scope) : value(); }
  NodePosition GetNodePosition(const SyntaxTree& node) const override {
    auto found = positions.find(node.get());
    return found == positions.end() ? NodePosition{} : found->second;
  }
  CContext* scope = nullptr;
  Body body;
  Expression expression;
  std::map<const antlr::AST*, NodePosition> positions;
};

// Services that log every call. Files in `existingFiles` resolve to "/scripts/<name>".
class CFakeRunServices : public IRunServices {
public:
  IScriptWalker* CreateWalker(CContext* root) override {
    log.push_back(L"create walker");
    auto* walker = new CFakeWalker;
    walker->scope = root;
    return walker;
  }
  CScriptObject* CreateScene() override { return scene = new CFakeBuiltIn(L"Scene", &log); }
  CScriptObject* CreateSimulator() override { return simulator = new CFakeBuiltIn(L"Simulator", &log); }
  CScriptObject* CreateTexture(const std::wstring& resolvedPath, const std::wstring& /*name*/) override {
    log.push_back(L"create texture " + resolvedPath);
    return new CFakeBuiltIn(L"Texture", &log);
  }
  // The program's own instances.
  IClassInstance* CreateClassInstance(std::shared_ptr<CClassDef> definition) override;
  std::wstring ResolveScriptPath(const std::wstring& fileName) override {
    return existingFiles.count(fileName) ? L"/scripts/" + fileName : L"";
  }
  void ResetGraph(CScriptObject* graph) override { log.push_back(L"reset graph " + graph->AsTypeName()); }
  void SampleGraph(CScriptObject* graph, CContext*, int modeMask) override {
    log.push_back(L"sample graph " + graph->AsTypeName() + L" " + std::to_wstring(modeMask));
  }
  void ReleaseUnusedVertexBuffers() override { log.push_back(L"release vertex buffers"); }
  void ResetDrawingScale() override { log.push_back(L"reset drawing scale"); }
  void ClearComTypeCache() override { log.push_back(L"clear COM type cache"); }
  double Integrate(CState*, const SyntaxTree&) override { return 1.0; }
  double Differentiate(CState*, const SyntaxTree&) override { return 2.0; }
  void ClearStateStage(CState*) override { log.push_back(L"clear state stage"); }
  void EvaluateState(CState*) override { log.push_back(L"evaluate state"); }
  // Answers stopRequested and counts the polls.
  bool IsStopRequested() override {
    ++stopPolls;
    return stopRequested;
  }
  bool stopRequested = false;
  int stopPolls = 0;
  bool SyncExternalLock(int) override { return false; }
  // Events run at once on the calling thread: there is no run to wait for.
  value CallEventHandler(const std::function<bool(value&)>& lookup, const std::vector<platform::CVariant>& arguments) override;

  std::vector<std::wstring> log;
  std::set<std::wstring> existingFiles;
  CFakeBuiltIn* scene = nullptr;
  CFakeBuiltIn* simulator = nullptr;
};

// A render view that logs what it is asked. The replay thread logs while the test thread reads:
// the drawing calls log under a mutex, and the test reads them through LogCopy.
class CFakeRenderView : public IRenderView {
public:
  explicit CFakeRenderView(std::vector<std::wstring>& log) : log_(log) {}
  void AddObject(CGraphicObject*) override { Log(L"view add"); }
  void RemoveObject(CGraphicObject*) override { Log(L"view remove"); }
  void SetScene(CScriptObject* scene) override {
    Log(scene ? L"view set scene" : L"view no scene");
    sceneSet = scene;
  }
  void DeletePendingObjects() override { Log(L"view delete pending"); }
  void SetRenderingEnabled(bool enabled) override { Log(enabled ? L"rendering on" : L"rendering off"); }
  void SetDirty() override { Log(L"dirty"); }
  void UpdateObjects(bool reset) override { Log(reset ? L"update objects reset" : L"update objects"); }
  // Stands for the render thread's drawing, which takes frameMs.
  int WaitFrame(bool capture) override;
  void SetAbortEvent(platform::Waitable*) override {}
  void CloseCapture() override { Log(L"close capture"); }
  void InvalidateDeviceObjects() override { Log(L"invalidate"); }
  void DeleteDeviceObjects() override { Log(L"delete device objects"); }
  void CheckStencil() override { Log(L"check stencil"); }
  void RestoreDeviceObjects() override { Log(L"restore"); }
  void SetBackView() override { Log(L"back view"); }

  // A copy of the log.
  std::vector<std::wstring> LogCopy() const;

  CScriptObject* sceneSet = nullptr;
  // How long a drawn frame takes, ms; set before a replay starts.
  int frameMs = 0;

private:
  void Log(const std::wstring& entry);

  std::vector<std::wstring>& log_;
  mutable std::mutex mutex_;
};

// A started root context over fake services, stopped again at the end of the test.
class CStartedRoot {
public:
  CStartedRoot() : root(services) { root.Start(); }
  ~CStartedRoot() { root.Stop(); }
  CFakeRunServices services;
  CRootContext root;
};
