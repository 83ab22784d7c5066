// What the root program context needs of the subsystems above it (the interpreter, the scene and
// render view, the simulation, the application shell). The program and the headless host install
// the real ones; tests install doubles. The object model never needs a window.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/variant.h"
#include "platform/sync/sync.h"
#include "script/syntax_tree.h"
#include "script/value_list.h"

class CClassDef;
class CContext;
class CFactory;
class CScriptObject;
class CUserFunction;
class IClassInstance;
class CState;
class CGraphicObject;
class value;

// Where a syntax node stands in the source.
struct NodePosition {
  std::int32_t fileIndex = -1;
  std::int32_t line = -1;
  std::int32_t column = -1;
  friend auto operator<=>(const NodePosition&, const NodePosition&) = default;
};

// The interpreter's executing walker as the root context drives it.
class IScriptWalker {
public:
  virtual ~IScriptWalker() = default;
  // The scope in which evaluation happens.
  virtual CContext* GetCurrentScope() const = 0;
  virtual void SetCurrentScope(CContext* scope) = 0;
  // Runs the statements of a function or class body in the current scope; result receives the
  // value of the last statement. Errors, `return` and `break` pass through.
  virtual void ExecuteBody(value& result, const SyntaxTree& body) = 0;
  // ExecuteBody for the body of a script function, which a `return` anywhere in it ends (in a
  // class body a `return` inside braces leaves through the enclosing call instead).
  virtual void ExecuteFunctionBody(value& result, const SyntaxTree& body) { ExecuteBody(result, body); }
  // Runs a call of a script function: its body in a new scope below callingScope (not null) with
  // the arguments bound, current while the body runs; result receives what `return` gives or the
  // value of the last statement. The base does it through the members above.
  virtual void CallFunction(value& result, CContext* callingScope, const CUserFunction& function,
                            const ValueList& args);
  // The value of an expression subtree in the current scope (a State's equation, the argument of
  // `int` or `ddt`); mode 0 asks for a value, 1 for a place. Errors pass through.
  virtual value EvaluateExpression(const SyntaxTree& node, int mode) = 0;
  // Where the node stands (its first positioned node when it has no position of its own).
  virtual NodePosition GetNodePosition(const SyntaxTree& node) const = 0;
  // Makes the scopes that the walker left unmade for the blocks and loop passes it is in (their
  // statements could not tell them from the enclosing scope) real, with the identifiers they
  // reserved, and the innermost current: done before code from elsewhere runs in the current
  // scope (an immediate line at a pause, external code at a safe point).
  virtual void MakeDeferredScopesReal() {}
  // Called before a factory's records or angle unit change: a deferred scope whose factory would
  // have been a copy of that one is made real first, so that it keeps the content it had.
  virtual void BeforeFactoryChange(const CFactory* /*factory*/) {}
};

// The render view, reached under g_renderViewMutex.
class IRenderView {
public:
  virtual ~IRenderView() = default;
  // Adds a placed object to the drawables or resources and creates its device resources.
  virtual void AddObject(CGraphicObject* object) = 0;
  // Removes a placed object and releases its device resources.
  virtual void RemoveObject(CGraphicObject* object) = 0;
  // Replaces the view's scene object (counted by the view), or gives it none.
  virtual void SetScene(CScriptObject* scene) = 0;
  // Destroys the objects waiting on the view's pending-deletion list.
  virtual void DeletePendingObjects() = 0;

  // --- Drawing during a replay; the caller also holds g_renderStateMutex for the two flags ---
  // Whether the render thread draws at all (off while a replay plays: only its frames show).
  virtual void SetRenderingEnabled(bool enabled) = 0;
  // Marks the picture for the render thread's next wake-up.
  virtual void SetDirty() = 0;
  // Lets every drawn object update itself for the next frame; reset starts their per-frame
  // history again (traces clear their trails).
  virtual void UpdateObjects(bool reset) = 0;
  // Has the render thread draw one frame and waits for it, at most 5000 ms or until the abort
  // event given to SetAbortEvent is set; with capture a running AVI capture records it. 1 (the
  // view exists), whether or not a frame came.
  virtual int WaitFrame(bool capture) = 0;
  // The event that ends the view's waits for a frame at once (the program is closing), or none.
  // The event outlives the view's use of it: its owner takes it back before it goes.
  virtual void SetAbortEvent(platform::Waitable* abort) = 0;
  // Closes a running AVI capture (asked of the user-interface thread, never waited for).
  virtual void CloseCapture() = 0;

  // --- Execution control at the start of a run, in this order ---
  // Releases the device objects of every drawable and resource and the view's own.
  virtual void InvalidateDeviceObjects() = 0;
  // Releases them again, forgets every registered object and frees the unused vertex buffers.
  virtual void DeleteDeviceObjects() = 0;
  // Takes whether shadows are possible from the device's depth-stencil format; W204 when not.
  virtual void CheckStencil() = 0;
  // Creates the device objects of the view and of every registered object again.
  virtual void RestoreDeviceObjects() = 0;
  // The "Back view" camera preset, for a run of another document than the last.
  virtual void SetBackView() = 0;
};

// The single render view, or null; read and used under g_renderViewMutex.
extern IRenderView* g_renderView;

class IRunServices {
public:
  virtual ~IRunServices() = default;
  // The interpreter that executes the script, made once when the root starts.
  virtual IScriptWalker* CreateWalker(CContext* root) = 0;
  // The built-in `scene` and `simulator` objects.
  virtual CScriptObject* CreateScene() = 0;
  virtual CScriptObject* CreateSimulator() = 0;
  // A texture object for a resolved file path and the name as the script wrote it.
  virtual CScriptObject* CreateTexture(const std::wstring& resolvedPath, const std::wstring& name) = 0;
  // A new, unregistered instance of a script class, with its member scope below the started root.
  virtual IClassInstance* CreateClassInstance(std::shared_ptr<CClassDef> definition) = 0;
  // The path of a script file: as given when it exists, else beside the running script; empty
  // when there is no such file.
  virtual std::wstring ResolveScriptPath(const std::wstring& fileName) = 0;
  // Empties a graph's series at the reset of a run.
  virtual void ResetGraph(CScriptObject* graph) = 0;
  // Has a graph sample its series whose mode shares a bit with the mask, calling their sources in
  // the context; a source's error reaches the caller.
  virtual void SampleGraph(CScriptObject* graph, CContext* context, int modeMask) = 0;
  // Frees the vertex buffers of the shared pool none of whose slots is in use.
  virtual void ReleaseUnusedVertexBuffers() = 0;
  // Sets the global drawing scale back to 1.
  virtual void ResetDrawingScale() = 0;
  // Empties the cache of COM type descriptions.
  virtual void ClearComTypeCache() = 0;
  // `int` and `ddt` of a State's equation.
  virtual double Integrate(CState* state, const SyntaxTree& expression) = 0;
  virtual double Differentiate(CState* state, const SyntaxTree& expression) = 0;
  // Prepares a State for a new stage and evaluates it (binding re-evaluation).
  virtual void ClearStateStage(CState* state) = 0;
  virtual void EvaluateState(CState* state) = 0;
  // For long work between statements (building a large mesh): true when the script must stop.
  virtual bool IsStopRequested() = 0;

  // --- The external lock, for `syncExtLock` and the events of automation objects ---
  // A safe point where a pending external lock is granted; mode 0, 1 or 2 from `syncExtLock`,
  // -1 from the implicit safe points. True when a lock was granted here and ended.
  virtual bool SyncExternalLock(int mode) = 0;
  // Runs the script function connected to an event of an automation object, with the event's
  // arguments, once the interpreter is held at a safe point (at once on a thread that already
  // executes script code); the function's result, or empty when the lock was refused or the
  // function failed (its error goes to the output pane). The handler is looked up by the caller
  // only after the lock: lookup(handler) fills it, false when the event has no handler.
  virtual value CallEventHandler(const std::function<bool(value& handler)>& lookup,
                                 const std::vector<platform::CVariant>& arguments) = 0;
};
