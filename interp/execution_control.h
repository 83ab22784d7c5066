// Execution control: runs script documents with the root context's walker, parses them with every
// file they include, and reports how each run ended. It needs no window: the program's main frame
// and the headless host both drive it, and reach the user only through g_mainFrame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <chrono>

#include "interp/script_walker_hook.h"
#include "lang/include_token_stream.h"
#include "lang/lexer_host.h"
#include "lang/open_documents.h"
#include "script/root_context.h"
#include "script/run_services.h"
#include "script/syntax_tree.h"

class CExecutionControl : public ILexerHost, public IRunServices, public IStatementHook {
public:
  // Editors' texts come from openDocuments (null: files only). Starts the root context.
  explicit CExecutionControl(IOpenDocuments* openDocuments = nullptr);
  ~CExecutionControl() override;
  CExecutionControl(const CExecutionControl&) = delete;
  CExecutionControl& operator=(const CExecutionControl&) = delete;

  // --- Runs ---
  // One whole run of the document with that file index, on the calling thread: the banner, the
  // parse, the execution and the closing line ("Evaluation of script ready." or the error).
  // True when the run ended without error.
  bool RunScript(std::int32_t fileIndex);
  // Forgets the previous run: the root context's objects and the kept tree.
  void ResetRun();

  // --- Files ---
  // The name as given when that file exists, else beside the run's main script; "" when neither.
  std::wstring ResolveScriptPath(const std::wstring& fileName) override;
  // `#include` while a run parses: pushes the file, or raises 3070/3071 at the include's position.
  void IncludeFile(const std::wstring& fileName, int line, int column) override;
  // The end of a lexer's text: back to the including file, if any.
  void OnLexerEndOfFile() override;

  // Before every statement: a safe point, where objects that lost their last holder are
  // collected (at most once a second), on the script thread itself.
  void OnStatement(const SourcePosition& position) override;

  // The syntax tree of the last run that parsed to a non-empty tree (for data tips).
  const SyntaxTree& GetKeptTree() const { return keptTree_; }
  CRootContext& GetRootContext() { return root_; }

  // --- Services the root context needs of the subsystems above it ---
  IScriptWalker* CreateWalker(CContext* root) override;
  CScriptObject* CreateScene() override { return nullptr; }
  CScriptObject* CreateSimulator() override { return nullptr; }
  CScriptObject* CreateTexture(const std::wstring&, const std::wstring&) override { return nullptr; }
  void ResetGraph(CScriptObject*) override {}
  void ReleaseUnusedVertexBuffers() override {}
  void ResetDrawingScale() override {}
  void ClearComTypeCache() override {}
  double Integrate(CState*, const SyntaxTree&) override { return 0.0; }
  double Differentiate(CState*, const SyntaxTree&) override { return 0.0; }
  void ClearStateStage(CState*) override {}
  void EvaluateState(CState*) override {}

private:
  // Parses the document and every file it includes into one tree.
  SyntaxTree ParseDocument(std::int32_t fileIndex);
  // The folder of the document, in which relative file names are looked up.
  static std::wstring FolderOf(const std::wstring& documentName);

  IOpenDocuments* openDocuments_;
  CRootContext root_;
  std::unique_ptr<CIncludeTokenStream> includeStream_;  // only while a run parses
  SyntaxTree keptTree_;
  std::wstring scriptFolder_;
  std::chrono::steady_clock::time_point lastCollection_{};
};
