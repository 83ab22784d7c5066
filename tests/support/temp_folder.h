// A folder of a test's own under the system's temporary folder, for the scripts and files the
// test writes; removed, with everything in it, when the test is done.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/text/utf8.h"

class CTempFolder {
public:
  CTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orx-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  ~CTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // A file in the folder, named as the program names documents.
  std::wstring PathOf(const std::string& name) const { return platform::Utf8ToWide((path_ / name).string()); }
  // Writes the bytes to a file in the folder; its name as a document.
  std::wstring Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return PathOf(name);
  }
  // Writes the text as UTF-8.
  std::wstring Write(const std::string& name, const std::wstring& text) const {
    return Write(name, platform::WideToUtf8(text));
  }

private:
  std::filesystem::path path_;
};
