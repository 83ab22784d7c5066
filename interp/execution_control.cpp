#include "interp/execution_control.h"

#include <filesystem>
#include <system_error>

#include "interp/run_error_text.h"
#include "interp/script_walker.h"
#include "lang/script_parsing.h"
#include "script/error.h"
#include "script/main_frame.h"
#include "script/messages.h"
#include "script/source_position.h"
#include "script/utf8.h"

namespace {

constexpr const wchar_t* kBanner = L"Orrikan version 1,5,0,3\r\n\r\n";

// Whether a file of that name exists (relative names against the process's current folder).
bool FileExists(const std::wstring& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(name)), error);
}

std::wstring Trimmed(const std::wstring& name) {
  const auto first = name.find_first_not_of(L' ');
  if (first == std::wstring::npos) return L"";
  return name.substr(first, name.find_last_not_of(L' ') - first + 1);
}

void Write(const std::wstring& text, bool clearFirst) {
  if (g_mainFrame) g_mainFrame->WriteOutput(kOutputPane, text, clearFirst);
}

}  // namespace

CExecutionControl::CExecutionControl(IOpenDocuments* openDocuments)
    : openDocuments_(openDocuments), root_(*this) {
  root_.Start();
}

CExecutionControl::~CExecutionControl() {
  keptTree_ = SyntaxTree();
  root_.Stop();
}

IScriptWalker* CExecutionControl::CreateWalker(CContext* root) {
  auto* walker = new CScriptWalker(root);
  walker->SetStatementHook(this);
  return walker;
}

void CExecutionControl::OnStatement(const SourcePosition& /*position*/) {
  // Between statements nothing uncounted is in flight on this thread, so collecting here cannot
  // free an object the script is using.
  if (!root_.GetCollectFlag()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastCollection_ < std::chrono::seconds(1)) return;
  lastCollection_ = now;
  root_.CollectGarbage();
}

// --- Runs ----------------------------------------------------------------------------------------

void CExecutionControl::ResetRun() {
  root_.Clear();
  keptTree_ = SyntaxTree();
}

bool CExecutionControl::RunScript(std::int32_t fileIndex) {
  ResetRun();
  bool failed = false;
  std::wstring message;
  try {
    Write(kBanner, true);
    if (g_mainFrame) g_mainFrame->WriteOutput(kImmediatePane, L"", true);
    root_.Clear();
    scriptFolder_ = FolderOf(g_mainFrame ? g_mainFrame->GetFileName(fileIndex) : L"");
    SyntaxTree tree = ParseDocument(fileIndex);
    if (tree) {
      // Kept before it runs, so data tips work after a failed or stopped run too.
      keptTree_ = tree;
      auto* walker = static_cast<CScriptWalker*>(root_.GetWalker());
      walker->SetCurrentScope(&root_);
      walker->Program(tree);
    }
  } catch (...) {
    failed = true;
    message = CurrentExceptionText();
  }
  includeStream_.reset();
  if (!failed) message = GetMessageText(kMsgScriptReady);
  Write(message + L"\r\n", false);
  return !failed;
}

SyntaxTree CExecutionControl::ParseDocument(std::int32_t fileIndex) {
  includeStream_ = std::make_unique<CIncludeTokenStream>(this, openDocuments_);
  includeStream_->PushInclude(fileIndex, false);
  return ParseTokenStream(*includeStream_);
}

std::wstring CExecutionControl::FolderOf(const std::wstring& documentName) {
  const auto slash = documentName.find_last_of(L'/');
  return slash == std::wstring::npos ? documentName : documentName.substr(0, slash);
}

// --- Files ---------------------------------------------------------------------------------------

std::wstring CExecutionControl::ResolveScriptPath(const std::wstring& fileName) {
  const std::wstring name = Trimmed(fileName);
  if (name.empty()) return L"";
  if (FileExists(name)) return name;
  const std::wstring candidate = scriptFolder_ + L"/" + name;
  return FileExists(candidate) ? candidate : L"";
}

void CExecutionControl::IncludeFile(const std::wstring& fileName, int line, int column) {
  // Include errors point at the #include line.
  SetSourcePosition(g_sourceFileIndex, line, column);
  if (!includeStream_) throw CError(kMsgIncludingNotPossible);
  const std::wstring path = ResolveScriptPath(fileName);
  if (path.empty()) throw CError(kMsgCannotFindFile, fileName);
  const std::int32_t index = g_mainFrame ? g_mainFrame->GetFileIndex(path) : -1;
  includeStream_->PushInclude(index, true);
}

void CExecutionControl::OnLexerEndOfFile() {
  if (includeStream_) includeStream_->PopInclude();
}
