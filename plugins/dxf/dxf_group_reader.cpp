#include "plugins/dxf/dxf_group_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "plugins/common/load_error.h"

namespace meshin {

namespace {

struct CodeRange {
  int first;
  int last;
  DxfValueType type;
};

constexpr CodeRange kCodeRanges[] = {
    {0, 9, DxfValueType::kText},        {10, 59, DxfValueType::kReal},
    {60, 79, DxfValueType::kInt16},     {90, 99, DxfValueType::kInt32},
    {100, 100, DxfValueType::kText},    {102, 102, DxfValueType::kText},
    {105, 105, DxfValueType::kHandle},  {110, 149, DxfValueType::kReal},
    {170, 179, DxfValueType::kInt16},   {210, 239, DxfValueType::kReal},
    {270, 289, DxfValueType::kInt16},   {290, 299, DxfValueType::kBoolean},
    {300, 309, DxfValueType::kText},    {310, 369, DxfValueType::kHandle},
    {370, 389, DxfValueType::kInt16},   {390, 399, DxfValueType::kHandle},
    {400, 409, DxfValueType::kInt16},   {410, 419, DxfValueType::kText},
    {999, 999, DxfValueType::kText},    {1000, 1009, DxfValueType::kText},
    {1010, 1059, DxfValueType::kReal},  {1060, 1070, DxfValueType::kInt16},
    {1071, 1071, DxfValueType::kInt32},
};

// The longest line, or binary text value, read: a group's value is a number, a name or a piece of
// text of a few hundred bytes at most. A file without line ends would otherwise be read into one
// string, gigabytes long.
constexpr std::size_t kMaxLineBytes = 65536;

// The first line of a binary DXF file, before "\r\n\x1A\0".
constexpr std::wstring_view kBinarySentinel = L"AutoCAD Binary DXF";

// The text's characters back as the bytes they were read from, for the C number parsers.
std::string Narrow(const std::wstring& text) {
  std::string bytes(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i] & 0xFF);
  return bytes;
}

// A decimal integer: leading blanks and a sign, up to the first other character; 0 when none.
std::int32_t ParseDecimal(const std::wstring& text) {
  return static_cast<std::int32_t>(std::strtol(Narrow(text).c_str(), nullptr, 10));
}

// Rounds to single precision; values beyond its range become infinite rather than undefined.
float ToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

}  // namespace

DxfValueType ValueTypeOfGroupCode(int code) {
  for (const auto& range : kCodeRanges) {
    if (code >= range.first && code <= range.last) return range.type;
  }
  return DxfValueType::kNone;
}

void DxfGroupReader::Start() {
  binary_ = false;
  atEnd_ = !ReadLine(text_);
  if (!atEnd_ && text_ == kBinarySentinel) {
    binary_ = true;
    unsigned char rest[2];  // 0x1A and 0, the end of the 22-byte sentinel
    ReadBinaryBytes(rest, sizeof rest);
    ReadNextGroup();
    return;
  }
  code_ = ParseDecimal(text_);
  text_.clear();
  if (!atEnd_) atEnd_ = !ReadLine(text_);
}

void DxfGroupReader::ReadNextGroup() {
  if (binary_) {
    ReadBinaryGroup();
  } else {
    ReadAsciiGroup();
  }
}

void DxfGroupReader::ReadAsciiGroup() {
  std::wstring line;
  atEnd_ = !ReadLine(line);
  code_ = ParseDecimal(line);
  text_.clear();
  if (!atEnd_) atEnd_ = !ReadLine(text_);
}

void DxfGroupReader::ReadBinaryGroup() {
  unsigned char bytes[8];
  ReadBinaryBytes(bytes, 2);
  code_ = bytes[0] | (bytes[1] << 8);
  intValue_ = 0;
  realValue_ = 0;
  text_.clear();
  switch (ValueTypeOfGroupCode(code_)) {
    case DxfValueType::kText:
    case DxfValueType::kHandle:
      ReadBinaryText();
      break;
    case DxfValueType::kInt16: {
      ReadBinaryBytes(bytes, 2);
      intValue_ = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
      break;
    }
    case DxfValueType::kInt32: {
      ReadBinaryBytes(bytes, 4);
      std::uint32_t value = 0;
      for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[i];
      intValue_ = static_cast<std::int32_t>(value);
      break;
    }
    case DxfValueType::kReal: {
      ReadBinaryBytes(bytes, 8);
      std::uint64_t bits = 0;
      for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
      double value;
      std::memcpy(&value, &bits, sizeof value);
      realValue_ = ToFloat(value);
      break;
    }
    case DxfValueType::kBoolean:
      // A boolean is stored as one byte; reading nothing here would take that byte as the
      // first half of the next group code and lose the stream from then on.
      ReadBinaryBytes(bytes, 1);
      intValue_ = bytes[0];
      break;
    case DxfValueType::kNone:
      // The size of an unlisted code's value is unknown, so no later byte can be trusted:
      // stop with a message instead of reading the rest of the file out of step.
      FailBinary("Unknown group code " + std::to_string(code_) + " in the binary DXF file");
  }
}

void DxfGroupReader::ReadBinaryText() {
  unsigned char byte = 0;
  for (;;) {
    ReadBinaryBytes(&byte, 1);
    if (byte == 0) return;
    if (text_.size() == kMaxLineBytes) FailLineTooLong();
    text_.push_back(static_cast<wchar_t>(byte));
  }
}

void DxfGroupReader::ReadBinaryBytes(void* bytes, std::size_t count) {
  auto* out = static_cast<unsigned char*>(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    if (!NextByte(out[i])) FailBinary("Unexpected end of the file");
  }
}

void DxfGroupReader::FailBinary(const std::string& what) const {
  throw LoadError(what + " " + file_.Path() + ".");
}

void DxfGroupReader::FailLineTooLong() const {
  throw LoadError("A line longer than " + std::to_string(kMaxLineBytes) + " bytes in the DXF file " + file_.Path() + ".");
}

std::int32_t DxfGroupReader::IntValue() const {
  if (binary_) return intValue_;
  switch (ValueTypeOfGroupCode(code_)) {
    case DxfValueType::kHandle: {
      unsigned int value = 0;
      if (std::sscanf(Narrow(text_).c_str(), "%x", &value) != 1) return 0;
      return static_cast<std::int32_t>(value);
    }
    case DxfValueType::kInt16:
    case DxfValueType::kInt32:
      return ParseDecimal(text_);
    default:
      return 0;
  }
}

float DxfGroupReader::RealValue() const {
  if (binary_) return realValue_;
  if (ValueTypeOfGroupCode(code_) != DxfValueType::kReal) return 0;
  return ToFloat(std::strtod(Narrow(text_).c_str(), nullptr));
}

bool DxfGroupReader::ReadLine(std::wstring& line) {
  line.clear();
  unsigned char byte = 0;
  if (!NextByte(byte)) return false;
  for (;;) {
    if (byte == '\n') return true;
    if (byte == '\r') {
      // A carriage return ends the line by itself too (classic Mac files): only a line feed
      // right after it belongs to the same line end; any other byte starts the next line.
      unsigned char next = 0;
      if (PeekByte(next) && next == '\n') NextByte(next);
      return true;
    }
    if (line.size() == kMaxLineBytes) FailLineTooLong();
    line.push_back(static_cast<wchar_t>(byte));
    if (!NextByte(byte)) return true;
  }
}

bool DxfGroupReader::PeekByte(unsigned char& byte) {
  if (bufferPos_ == bufferEnd_) {
    bufferEnd_ = file_.Read(buffer_.data(), buffer_.size());
    bufferPos_ = 0;
    if (bufferEnd_ == 0) return false;
  }
  byte = buffer_[bufferPos_];
  return true;
}

bool DxfGroupReader::NextByte(unsigned char& byte) {
  if (!PeekByte(byte)) return false;
  ++bufferPos_;
  return true;
}

}  // namespace meshin
