// The main frame of the headless script host: the output pane is standard output, message boxes
// go to standard error, documents are named in a file-index map of its own.
#pragma once

#include <cstdio>
#include <string>

#include "script/file_index_map.h"
#include "script/main_frame.h"

class CHeadlessMainFrame : public IMainFrame {
public:
  explicit CHeadlessMainFrame(std::FILE* out) : out_(out) {}

  std::int32_t GetFileIndex(const std::wstring& documentName) override { return fileMap_.GetFileIndex(documentName); }
  std::wstring GetFileName(std::int32_t fileIndex) override { return fileMap_.GetFileName(fileIndex); }
  // Output-pane text is printed line by line as UTF-8; the immediate pane is not shown.
  void WriteOutput(int pane, const std::wstring& text, bool clearFirst) override;
  void ShowMessageBox(const std::wstring& caption, const std::wstring& text) override;
  // Prints a last unfinished line.
  void Flush();

private:
  CFileIndexMap fileMap_;
  std::FILE* out_;
  std::wstring pending_;  // text after the last line end
};
