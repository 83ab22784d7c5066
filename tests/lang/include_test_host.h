// A stand-in for execution control around an include token stream: included names are resolved in
// one folder and mapped to file indexes by the fake main frame, and editor texts are served from a
// map, counting how often each document is asked for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "lang/include_token_stream.h"
#include "lang/lexer_host.h"
#include "lang/open_documents.h"
#include "tests/support/fake_main_frame.h"

class IncludeTestHost : public ILexerHost, public IOpenDocuments {
public:
  IncludeTestHost(std::filesystem::path folder, FakeMainFrame& frame);

  // The stream that `#include` and the end of a text switch; null: including is not possible.
  void Attach(CIncludeTokenStream* stream) { stream_ = stream; }

  // The document name of a file of the folder.
  std::wstring PathOf(const std::wstring& fileName) const;

  void IncludeFile(const std::wstring& fileName, int line, int column) override;
  void OnLexerEndOfFile() override;
  std::optional<std::wstring> GetOpenDocumentText(const std::wstring& documentName) override;

  // Texts of documents open in an editor, by document name.
  std::map<std::wstring, std::wstring> editorTexts;
  // How often each document's editor text was asked for.
  std::map<std::wstring, int> asks;

private:
  std::filesystem::path folder_;
  FakeMainFrame& frame_;
  CIncludeTokenStream* stream_ = nullptr;
};
