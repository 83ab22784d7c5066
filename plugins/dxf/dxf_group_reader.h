// One cursor over the groups of a DXF file, ASCII or binary: a group code and its value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/common/mesh_file.h"

namespace meshin {

// How a group's value is stored, by its code.
enum class DxfValueType { kNone = 0, kBoolean = 1, kText = 2, kHandle = 3, kInt16 = 4, kInt32 = 5, kReal = 6 };

// The value type of a group code; kNone for a code the format does not list.
DxfValueType ValueTypeOfGroupCode(int code);

// Reads a DXF file group by group. ASCII files end quietly at the end of the file (AtEnd);
// binary files carry no line structure to fall back on, so running out of data throws LoadError.
// A line or binary text value beyond 64 KiB throws LoadError too.
class DxfGroupReader {
public:
  explicit DxfGroupReader(MeshFile& file) : file_(file) {}

  // Reads the first line, decides the encoding and makes the first group current.
  void Start();
  // Makes the next group current.
  void ReadNextGroup();

  // The current group code.
  int Code() const { return code_; }
  // The current value as text, each byte of the file one character.
  const std::wstring& Text() const { return text_; }
  // True once an ASCII line was missing; never set for binary files.
  bool AtEnd() const { return atEnd_; }
  // True for a binary DXF file.
  bool Binary() const { return binary_; }

  // The current value as an integer: handles are hexadecimal; 0 for non-integer groups.
  std::int32_t IntValue() const;
  // The current value as a real; 0 for non-real groups.
  float RealValue() const;
  // True when the current group has this code and exactly this text.
  bool Is(int code, std::wstring_view text) const { return code_ == code && text_ == text; }

private:
  bool NextByte(unsigned char& byte);
  bool PeekByte(unsigned char& byte);
  bool ReadLine(std::wstring& line);
  void ReadAsciiGroup();
  void ReadBinaryGroup();
  void ReadBinaryBytes(void* bytes, std::size_t count);
  void ReadBinaryText();
  [[noreturn]] void FailBinary(const std::string& what) const;
  [[noreturn]] void FailLineTooLong() const;

  MeshFile& file_;
  std::array<unsigned char, 4096> buffer_{};
  std::size_t bufferPos_ = 0;
  std::size_t bufferEnd_ = 0;

  bool binary_ = false;
  bool atEnd_ = false;
  int code_ = 0;
  std::wstring text_;
  std::int32_t intValue_ = 0;
  float realValue_ = 0;
};

}  // namespace meshin
