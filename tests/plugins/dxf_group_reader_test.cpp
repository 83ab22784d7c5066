// The DXF group reader on its own: ASCII lines and numbers, the binary encoding and its failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugins/common/load_error.h"
#include "plugins/common/mesh_file.h"
#include "plugins/dxf/aci_colors.h"
#include "plugins/dxf/dxf_group_reader.h"

namespace meshin_test {
namespace {

using meshin::DxfGroupReader;

// The length is given because the literal contains a zero byte: 18 characters, CR, LF, 0x1A and 0
// make 22. Without it the string would stop before the last byte.
const std::string kSentinel("AutoCAD Binary DXF\r\n\x1A\0", 22);

// Low byte first, for group codes and 16-bit values alike: 290 is 0x0122 and becomes the bytes 22
// 01.
std::string U16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

std::string F64(double v) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &v, 8);  // the test hosts are little-endian, as the format is
  return bytes;
}

// Opens a file holding bytes and starts a reader on it.
class DxfGroupReaderTest : public ::testing::Test {
protected:
  void TearDown() override {
    file_.Close();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }

  // The returned reference is to the reader held in reader_, which the next call destroys. A test
  // may start several files, but must be done with the earlier reader by then.
  DxfGroupReader& Start(const std::string& bytes) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("orx_dxf_" + std::to_string(getpid()) + "_" + info->name() + "_" + std::to_string(++count_));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is opened for reading.
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file_.Close();
    file_.Open(path_.string());
    reader_ = std::make_unique<DxfGroupReader>(file_);
    // Reads the first group already: tests look at Code and Text without calling ReadNextGroup,
    // and a failure in that group is thrown from here.
    reader_->Start();
    return *reader_;
  }

private:
  meshin::MeshFile file_;
  std::unique_ptr<DxfGroupReader> reader_;
  std::filesystem::path path_;
  int count_ = 0;
};

struct AsciiCase {
  const char* file;
  int code;
  const wchar_t* text;
  std::int32_t intValue;
  float realValue;
};

TEST_F(DxfGroupReaderTest, AsciiGroupsParseByTheirCodesValueType) {
  // The code decides how a value is read: 105 is hexadecimal, so 1F gives 31 and ZZ gives 0. Text
  // keeps leading blanks although the number skips them, and a number the code's type does not
  // carry is 0.
  const AsciiCase cases[] = {
      {"  0\nSECTION\n", 0, L"SECTION", 0, 0},
      {"0\r\nSECTION\r\n", 0, L"SECTION", 0, 0},
      {" 10\n0.1\n", 10, L"0.1", 0, 0.1f},
      {"1010\n-2.5e1\n", 1010, L"-2.5e1", 0, -25.0f},
      {"105\n1F\n", 105, L"1F", 31, 0},
      {"105\nZZ\n", 105, L"ZZ", 0, 0},
      {" 62\n  -3\n", 62, L"  -3", -3, 0},
      {" 90\n+70000xyz\n", 90, L"+70000xyz", 70000, 0},
      {"  8\n12\n", 8, L"12", 0, 0},             // text groups have no number
      {" 70\n1.5\n", 70, L"1.5", 1, 0},           // integers stop at the first non-digit
      {"abc\nx\n", 0, L"x", 0, 0},               // a code that does not parse is 0
      {"  2\n\xE9t\xE9\n", 2, L"\u00E9t\u00E9", 0, 0},  // bytes widen one to one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto& reader = Start(c.file);
    EXPECT_FALSE(reader.Binary());
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.Code(), c.code);
    EXPECT_EQ(reader.Text(), c.text);
    EXPECT_EQ(reader.IntValue(), c.intValue);
    EXPECT_EQ(reader.RealValue(), c.realValue);
  }
  // The nearest single-precision value, not the double.
  EXPECT_EQ(static_cast<double>(Start(" 10\n0.1\n").RealValue()), 0.10000000149011612);
}

TEST_F(DxfGroupReaderTest, IsComparesTheWholeTextExactly) {
  auto& reader = Start("  0\nSECTION \n");
  EXPECT_FALSE(reader.Is(0, L"SECTION"));
  EXPECT_TRUE(reader.Is(0, L"SECTION "));
  auto& other = Start("0\nsection\n");
  EXPECT_FALSE(other.Is(0, L"SECTION"));
  EXPECT_FALSE(other.Is(2, L"section"));
}

TEST_F(DxfGroupReaderTest, EveryLineEndEndsALine) {
  // The last file mixes all three line ends and has none after B. CR LF must count as one: taken
  // as two it would add an empty line, and codes and values would change places.
  for (const char* file : {"0\nA\n2\nB\n", "0\r\nA\r\n2\r\nB\r\n", "0\rA\r2\rB\r", "0\nA\r2\r\nB"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(file)));
    auto& reader = Start(file);
    EXPECT_TRUE(reader.Is(0, L"A"));
    reader.ReadNextGroup();
    EXPECT_TRUE(reader.Is(2, L"B"));
    // B is the last group, but AtEnd turns true only when a read finds no further one.
    EXPECT_FALSE(reader.AtEnd());
    reader.ReadNextGroup();
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST_F(DxfGroupReaderTest, LongLinesAreReadWhole) {
  const std::string name(5000, 'n');
  auto& reader = Start("2\n" + name + "\n0\nEOF\n");
  EXPECT_EQ(reader.Text().size(), 5000u);
  reader.ReadNextGroup();
  EXPECT_TRUE(reader.Is(0, L"EOF"));
}

TEST_F(DxfGroupReaderTest, MissingLinesSetAtEnd) {
  EXPECT_TRUE(Start("").AtEnd());
  EXPECT_TRUE(Start("  0\n").AtEnd());  // a code line without its value line
  auto& reader = Start("0\nSECTION\n2\n");
  EXPECT_FALSE(reader.AtEnd());
  reader.ReadNextGroup();
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(DxfGroupReaderTest, BinaryGroupsReadTheirTypedValues) {
  // Binary values have no separators, so one read with the wrong size would shift the groups after
  // it. 62 holds 0xFFFD, which is -3 as a signed 16-bit number; 90 holds 70 11 01 00, low byte
  // first, which is 0x11170 or 70000.
  auto& reader = Start(kSentinel + U16(0) + std::string("SECTION\0", 8) + U16(10) + F64(0.1) +
                       U16(62) + U16(0xFFFD) + U16(90) + std::string("\x70\x11\x01\x00", 4) +
                       U16(290) + "\x01" + U16(105) + std::string("1F\0", 3) + U16(1071) +
                       std::string("\xFF\xFF\xFF\xFF", 4) + U16(0) + std::string("EOF\0", 4));
  EXPECT_TRUE(reader.Binary());
  EXPECT_TRUE(reader.Is(0, L"SECTION"));
  reader.ReadNextGroup();
  EXPECT_EQ(reader.Code(), 10);
  EXPECT_EQ(static_cast<double>(reader.RealValue()), 0.10000000149011612);
  EXPECT_TRUE(reader.Text().empty());
  reader.ReadNextGroup();
  EXPECT_EQ(reader.Code(), 62);
  EXPECT_EQ(reader.IntValue(), -3);
  // The 0.1 of the group before must not linger.
  EXPECT_EQ(reader.RealValue(), 0.0f);
  reader.ReadNextGroup();
  EXPECT_EQ(reader.IntValue(), 0x11170);
  reader.ReadNextGroup();
  EXPECT_EQ(reader.Code(), 290);
  EXPECT_EQ(reader.IntValue(), 1);
  reader.ReadNextGroup();  // in step after the boolean's single byte
  EXPECT_EQ(reader.Code(), 105);
  EXPECT_EQ(reader.Text(), L"1F");
  reader.ReadNextGroup();
  EXPECT_EQ(reader.Code(), 1071);
  EXPECT_EQ(reader.IntValue(), -1);
  reader.ReadNextGroup();
  EXPECT_TRUE(reader.Is(0, L"EOF"));
  EXPECT_FALSE(reader.AtEnd());
}

TEST_F(DxfGroupReaderTest, BinaryFailuresThrowInsteadOfSettingAtEnd) {
  // Running out of data anywhere inside a group.
  for (const std::string& tail : {std::string(), U16(0).substr(0, 1), U16(0) + "SECT", U16(10) + "\0\0\0",
                                  U16(70) + "\x01"}) {
    // The length tells the cases apart: 1 is half a code, 6 a text without its closing zero, 3 a
    // 16-bit value with one byte missing.
    SCOPED_TRACE(tail.size());
    EXPECT_THROW(Start(kSentinel + tail), meshin::LoadError);
  }
  // A code whose value size is unknown.
  try {
    // With no line ends to go by, the reader cannot step over a value of unknown size to the next
    // code, so it has to give up.
    Start(kSentinel + U16(500) + "xyz");
    FAIL() << "no exception";
  } catch (const meshin::LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("500"), std::string::npos) << e.what();
  }
}

TEST(DxfValueTypes, RangesOfTheCodeTable) {
  using T = meshin::DxfValueType;
  // Neighbours such as 79 and 80 or 1071 and 1072 catch a range that is one code too long or too
  // short; 101 is a gap between two text codes.
  const std::pair<int, T> cases[] = {
      {0, T::kText},     {9, T::kText},     {10, T::kReal},    {59, T::kReal},   {60, T::kInt16},
      {79, T::kInt16},   {80, T::kNone},    {90, T::kInt32},   {100, T::kText},  {101, T::kNone},
      {102, T::kText},   {105, T::kHandle}, {110, T::kReal},   {170, T::kInt16}, {210, T::kReal},
      {270, T::kInt16},  {290, T::kBoolean}, {299, T::kBoolean}, {300, T::kText}, {310, T::kHandle},
      {370, T::kInt16},  {390, T::kHandle}, {400, T::kInt16},  {410, T::kText},  {999, T::kText},
      {1000, T::kText},  {1010, T::kReal},  {1060, T::kInt16}, {1070, T::kInt16}, {1071, T::kInt32},
      {1072, T::kNone},  {-1, T::kNone},
  };
  for (const auto& [code, type] : cases) EXPECT_EQ(meshin::ValueTypeOfGroupCode(code), type) << code;
}

TEST(DxfColors, ColorNumbersToRgb) {
  struct Case {
    int number;
    float r, g, b;
  };
  // From 10 to 249 the tens pick the hue and the last digit the shade. 23 is hue 20, (1, 0.25, 0),
  // moved halfway to white, (1, 0.625, 0.5), and multiplied by 0.65. 250 to 255 are greys rising
  // by 0.134. Numbers outside 1 to 255 give white, so -3 is not taken as 3.
  const Case cases[] = {
      {1, 1, 0, 0},      {5, 0, 0, 1},     {7, 1, 1, 1},          {8, 0.5f, 0.5f, 0.5f},
      {10, 1, 0, 0},     {11, 1, 0.5f, 0.5f}, {20, 1, 0.25f, 0},   {23, 0.65f, 0.4063f, 0.325f},
      {250, 0.33f, 0.33f, 0.33f}, {251, 0.464f, 0.464f, 0.464f}, {252, 0.598f, 0.598f, 0.598f},
      {253, 0.732f, 0.732f, 0.732f}, {254, 0.866f, 0.866f, 0.866f}, {255, 1, 1, 1},
      {-3, 1, 1, 1},     {0, 1, 1, 1},     {256, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const auto rgb = meshin::ColorIndexToRgb(c.number);
    EXPECT_FLOAT_EQ(rgb[0], c.r);
    EXPECT_FLOAT_EQ(rgb[1], c.g);
    EXPECT_FLOAT_EQ(rgb[2], c.b);
  }
  // The last hue wraps towards red: 15 degrees short of it.
  const auto last = meshin::ColorIndexToRgb(240);
  // Hues are 15 degrees apart from 10 on, so 240 lies at 23 * 15 = 345 degrees. Blue is the rest
  // of the way to 360 over 60 degrees: 15 / 60 = 0.25.
  EXPECT_FLOAT_EQ(last[0], 1);
  EXPECT_FLOAT_EQ(last[1], 0);
  EXPECT_FLOAT_EQ(last[2], 0.25f);
}

}  // namespace
}  // namespace meshin_test
