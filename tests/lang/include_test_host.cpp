/*
 * Turns the lexer's reports into switches of the attached stream: an `#include` pushes the named
 * file and the end of a text pops one. Without an attached stream an include raises CError and the
 * end of a text does nothing.
 */
#include "tests/lang/include_test_host.h"

#include <utility>

#include "script/error.h"
#include "script/messages.h"
#include "script/source_position.h"
#include "platform/text/utf8.h"

IncludeTestHost::IncludeTestHost(std::filesystem::path folder, FakeMainFrame& frame)
    : folder_(std::move(folder)), frame_(frame) {}

std::wstring IncludeTestHost::PathOf(const std::wstring& fileName) const {
  return platform::Utf8ToWide((folder_ / platform::WideToUtf8(fileName)).string());
}

void IncludeTestHost::IncludeFile(const std::wstring& fileName, int line, int column) {
  // Errors of the include handler name the position of the `#include`.
  SetSourcePosition(g_sourceFileIndex.load(), line, column);
  if (stream_ == nullptr) throw CError(kMsgIncludingNotPossible);
  const std::wstring path = PathOf(fileName);
  // A folder passes this check too; including one fails only later, when the stream reads it.
  if (!std::filesystem::exists(platform::WideToUtf8(path))) throw CError(kMsgCannotFindFile, fileName);
  stream_->PushInclude(frame_.GetFileIndex(path), true);
}

void IncludeTestHost::OnLexerEndOfFile() {
  if (stream_ != nullptr) stream_->PopInclude();
}

std::optional<std::wstring> IncludeTestHost::GetOpenDocumentText(const std::wstring& documentName) {
  // Counted before the lookup, so documents without an editor text are counted as well.
  ++asks[documentName];
  const auto found = editorTexts.find(documentName);
  if (found == editorTexts.end()) return std::nullopt;
  return found->second;
}
