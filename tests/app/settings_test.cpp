// The settings: their defaults on a fresh system, a round trip of every value, and the editor
// font's binary record.
#include <QFile>
#include <QFontInfo>
#include <string>

#include "app/editor/editor_font.h"
#include "app/editor/syntax_categories.h"
#include "app_test_support.h"
#include "platform/settings/settings.h"

using namespace platform;

namespace {

class SettingsTest : public AppTest {};

TEST_F(SettingsTest, FreshSystemAnswersWithTheDefaults) {
  EXPECT_EQ(ReadSettingString(kFirstOpenKey, kVersionValue), L"");
  EXPECT_EQ(ReadSettingDword(kEditKey, kTabStopValue, kDefaultTabSize), 4);
  EXPECT_FALSE(ReadEditorFont().has_value());
  EXPECT_FALSE(ReadSettingBinary(kWndStateKey, "Main Window").has_value());
  EXPECT_EQ(ReadSettingDword(kRecentDocumentsKey, kDocumentCountValue, 0), 0);

  LoadSyntaxColors();
  EXPECT_EQ(g_syntaxCategories, DefaultSyntaxCategories());
  // The table of a fresh installation, category by category.
  const SyntaxCategories& c = g_syntaxCategories;
  EXPECT_EQ(c[kCommentCategory].name, L"comment");
  EXPECT_EQ(c[kCommentCategory].textColor, 0x008000u);
  EXPECT_FALSE(c[kCommentCategory].autoText);
  EXPECT_TRUE(c[kStringCategory].autoText);
  EXPECT_EQ(c[kStringCategory].backColor, 0x00FFFFu);
  EXPECT_FALSE(c[kStringCategory].autoBack);
  EXPECT_TRUE(c[kKeywordCategory].bold);
  EXPECT_EQ(c[kClassCategory].textColor, 0x0000FFu);
  EXPECT_EQ(c[kFunctionCategory].textColor, 0xFF0000u);
  EXPECT_EQ(c[kPropertyCategory].textColor, 0xFF0000u);
  EXPECT_EQ(c[kConstantCategory].textColor, 0x808080u);
  EXPECT_TRUE(c[kConstantCategory].bold);
  EXPECT_EQ(c[kConstantCategory].name, L"constant");
}

TEST_F(SettingsTest, EveryValueComesBackAsWritten) {
  LogFont font = DefaultEditorLogFont();
  font.weight = 700;
  font.italic = 1;
  font.SetFace(u"Liberation Mono");
  WriteSettingBinary(kEditKey, kFontValue, EncodeLogFont(font));
  WriteSettingDword(kEditKey, kTabStopValue, -3);
  WriteSettingString(kRebarsKey, kRenderViewValue, L"59392,320,204|59393,200,204|");
  WriteSettingString(kFirstOpenKey, kVersionValue, L"1,5,0,3");
  WriteSettingBinary(kWndStateKey, "Main Window", std::string("\x01\x00\xff", 3));
  WriteSettingDword(kRecentDocumentsKey, kDocumentCountValue, 2);
  WriteSettingString(kRecentDocumentsKey, "Document1", L"/home/u/a\u00e9.orx");
  WriteSettingString(kRecentDocumentsKey, "Document2", L"/home/u/b.orx");
  SyncSettings();

  EXPECT_EQ(ReadEditorFont(), font);
  EXPECT_EQ(ReadSettingDword(kEditKey, kTabStopValue, 4), -3);
  EXPECT_EQ(ReadSettingString(kRebarsKey, kRenderViewValue), L"59392,320,204|59393,200,204|");
  EXPECT_EQ(ReadSettingString(kFirstOpenKey, kVersionValue), L"1,5,0,3");
  EXPECT_EQ(ReadSettingBinary(kWndStateKey, "Main Window"), std::string("\x01\x00\xff", 3));
  EXPECT_EQ(ReadSettingDword(kRecentDocumentsKey, kDocumentCountValue, 0), 2);
  EXPECT_EQ(ReadSettingString(kRecentDocumentsKey, "Document1"), L"/home/u/a\u00e9.orx");
  EXPECT_EQ(ReadSettingString(kRecentDocumentsKey, "Document2"), L"/home/u/b.orx");
  // The file lies where the organisation and application names put it.
  EXPECT_TRUE(QFile::exists(QString::fromStdString(SettingsFilePath())));
  EXPECT_NE(SettingsFilePath().find("TW/ORK.ini"), std::string::npos);

  SyntaxCategories colours = DefaultSyntaxCategories();
  for (SyntaxCategory& category : colours) {
    category.textColor ^= 0x123456;
    category.backColor ^= 0x654321;
    category.autoText = !category.autoText;
    category.autoBack = !category.autoBack;
    category.bold = !category.bold;
  }
  SaveSyntaxColors(colours);
  g_syntaxCategories = DefaultSyntaxCategories();
  LoadSyntaxColors();
  EXPECT_EQ(g_syntaxCategories, colours);
}

TEST_F(SettingsTest, StoredValuesAreReadAsTheRegistryReadThem) {
  // Any non-zero flag is set; a colour stored under its category's name replaces the default.
  WriteSettingDword(kBoldKey, "comment", 5);
  WriteSettingDword(kTextColorKey, "string", 0x0000FF);
  // A DWORD is four bytes: an unsigned reading fits, text or a wider number does not.
  WriteSettingString(kEditKey, kTabStopValue, L"wide");
  WriteSettingString(kTextColorKey, "class", L"4294967295");
  WriteSettingString(kTextColorKey, "function", L"4294967296");
  LoadSyntaxColors();
  EXPECT_TRUE(g_syntaxCategories[kCommentCategory].bold);
  EXPECT_EQ(g_syntaxCategories[kStringCategory].textColor, 0x0000FFu);
  EXPECT_EQ(g_syntaxCategories[kClassCategory].textColor, 0xFFFFFFFFu);
  EXPECT_EQ(g_syntaxCategories[kFunctionCategory].textColor, 0xFF0000u);
  EXPECT_EQ(ReadSettingDword(kEditKey, kTabStopValue, 4), 4);
}

TEST(LogFontTest, RecordHasTheWindowsLayout) {
  LogFont font = DefaultEditorLogFont();
  font.weight = 700;
  font.underline = 1;
  font.pitchAndFamily = 0x31;
  const std::string bytes = EncodeLogFont(font);
  ASSERT_EQ(bytes.size(), kLogFontBytes);
  // Height -13 as a little-endian int32, the weight at byte 16, the flags from byte 20, the face
  // from byte 28 in UTF-16.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xf3\xff\xff\xff", 4));
  EXPECT_EQ(static_cast<unsigned char>(bytes[16]), 0xBC);
  EXPECT_EQ(static_cast<unsigned char>(bytes[17]), 0x02);
  EXPECT_EQ(bytes[21], 1);
  EXPECT_EQ(static_cast<unsigned char>(bytes[27]), 0x31);
  EXPECT_EQ(bytes.substr(28, 6), std::string("C\0o\0u\0", 6));
  EXPECT_EQ(DecodeLogFont(bytes), font);
}

TEST(LogFontTest, OddRecordsAreReadSafely) {
  // Longer than the record: ignored, the default font stays.
  EXPECT_FALSE(DecodeLogFont(std::string(93, 'x')).has_value());
  // Shorter: the leading fields, the rest zero.
  const std::optional<LogFont> shortFont = DecodeLogFont(std::string("\xf0\xff\xff\xff", 4));
  ASSERT_TRUE(shortFont.has_value());
  EXPECT_EQ(shortFont->height, -16);
  EXPECT_EQ(shortFont->Face(), u"");
  // A face without its terminating zero is cut at 31 characters.
  std::string unterminated = EncodeLogFont(LogFont());
  for (std::size_t i = 28; i < kLogFontBytes; i += 2) unterminated[i] = 'A';
  EXPECT_EQ(DecodeLogFont(unterminated)->Face(), std::u16string(31, u'A'));
}

TEST_F(SettingsTest, LongStoredFontLeavesTheDefault) {
  WriteSettingBinary(kEditKey, kFontValue, std::string(100, '\0'));
  EXPECT_FALSE(ReadEditorFont().has_value());
}

TEST(EditorFontTest, LogFontAndQFontConvertBothWays) {
  // The default is a 13-pixel typewriter face, even where "Courier New" itself is missing.
  const QFont font = FontFromLogFont(DefaultEditorLogFont());
  EXPECT_EQ(LogFontFromFont(font).height, -13);
  EXPECT_TRUE(QFontInfo(font).fixedPitch());

  LogFont bold = DefaultEditorLogFont();
  bold.weight = 700;
  bold.italic = 1;
  bold.height = 20;
  const LogFont back = LogFontFromFont(FontFromLogFont(bold));
  EXPECT_EQ(back.height, -20);
  EXPECT_EQ(back.weight, 700);
  EXPECT_EQ(back.italic, 1);
  EXPECT_EQ(back.Face(), u"Courier New");
}

}  // namespace
