// What the include stream asks of the editors: a file that is open in an editor is read with its
// unsaved changes. A host without editors answers that no document is open.
#pragma once

#include <optional>
#include <string>

class IOpenDocuments {
public:
  virtual ~IOpenDocuments() = default;

  // The whole text of the document with this path if an editor has it open; nothing otherwise.
  // The include stream asks once per document and run, so the answer may come from a snapshot
  // the host took when the run started.
  virtual std::optional<std::wstring> GetOpenDocumentText(const std::wstring& documentName) = 0;
};
