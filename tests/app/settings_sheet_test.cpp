// The settings sheet: what it shows on a fresh installation, the colour page's flags and sample,
// OK storing the font, tab size and colours and handing them to every open editor at once, a tab
// size that is no number keeping the sheet open, and Cancel leaving everything as it was.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>

#include "app/editor/syntax_lexer.h"
#include "app/editor/pick_rgb.h"
#include "app/main_frame/command_table.h"
#include "app/options/editor_settings_page.h"
#include "app/options/settings_sheet.h"
#include "app/options/syntax_color_page.h"
#include "app/panes/immediate_view.h"
#include "app/panes/output_view.h"
#include "platform/settings/settings.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_dialog_driver.h"

namespace {

using platform::ReadSettingDword;

// A style's colours as the control holds them, 0x00BBGGRR.
std::uint32_t Fore(const QsciScintilla& text, int style) {
  return static_cast<std::uint32_t>(text.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, static_cast<unsigned long>(style)));
}
// Scintilla keeps a weight for each style (QScintilla hands it Qt's weight negated); bold is
// anything from semi-bold up.
bool Bold(const QsciScintilla& text, int style) {
  return std::abs(text.SendScintilla(QsciScintillaBase::SCI_STYLEGETWEIGHT, static_cast<unsigned long>(style))) >= 600;
}
std::uint32_t ColorRef(const QColor& colour) {
  return static_cast<std::uint32_t>(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

QByteArray SettingsBytes() {
  platform::SyncSettings();
  QFile file(QString::fromStdString(platform::SettingsFilePath()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SettingsSheetTest : public FrameTest {
protected:
  ~SettingsSheetTest() override { SetColourDialogFunction(nullptr); }

  // The colour dialog answers with the colour and counts its calls.
  void AnswerColour(std::uint32_t colour) {
    SetColourDialogFunction([this, colour](QWidget*, std::uint32_t) {
      ++colourDialogs_;
      return std::optional<std::uint32_t>(colour);
    });
  }

  // Changes every page: a font from the font dialog, the tab size, the comment's text colour and
  // bold flag; then presses the button.
  static void ChangeEverything(CSettingsSheet* sheet, const QString& tabSize, QDialogButtonBox::StandardButton button) {
    WhenModal<QFontDialog>([](QFontDialog* dialog) {
      dialog->setCurrentFont(QFont(QStringLiteral("Liberation Mono"), 15));
      dialog->accept();
    });
    sheet->EditorPage()->FontButton()->click();
    sheet->EditorPage()->TabSizeEdit()->setText(tabSize);
    sheet->Pages()->setCurrentWidget(sheet->ColorPage());
    CSyntaxColorPage* colours = sheet->ColorPage();
    colours->Elements()->setCurrentRow(kCommentCategory);
    colours->TextColorButton()->click();
    colours->BoldBox()->click();
    DialogButton(sheet, button)->click();
  }

  int colourDialogs_ = 0;
};

TEST_F(SettingsSheetTest, AFreshSheetShowsTheDefaultsAndTheColourPageWorksOnItsCopy) {
  AnswerColour(0x0000FF);
  CSettingsSheet sheet;
  EXPECT_EQ(sheet.windowTitle(), "Orrikan Settings");
  EXPECT_EQ(sheet.Pages()->tabText(0), "Editor Settings");
  EXPECT_EQ(sheet.Pages()->tabText(1), "Syntax coloring");
  EXPECT_EQ(sheet.EditorPage()->LogFont(), platform::DefaultEditorLogFont());
  EXPECT_EQ(sheet.EditorPage()->TabSizeEdit()->text(), "4");

  CSyntaxColorPage& page = *sheet.ColorPage();
  QStringList names;
  for (int row = 0; row < page.Elements()->count(); ++row) names << page.Elements()->item(row)->text();
  EXPECT_EQ(names, (QStringList{"comment", "string", "keyword", "class", "function", "property", "constant"}));
  // Nothing selected: both "Default" boxes checked, no sample, and the colour buttons do nothing.
  EXPECT_TRUE(page.DefaultTextBox()->isChecked());
  EXPECT_TRUE(page.DefaultBackBox()->isChecked());
  EXPECT_FALSE(page.BoldBox()->isChecked());
  EXPECT_EQ(page.Sample()->text(), "");
  page.TextColorButton()->click();
  EXPECT_EQ(colourDialogs_, 0);

  // The comment's own green, then a chosen colour that clears its "Default".
  QsciScintilla& sample = *page.Sample();
  const int commentStyle = CSyntaxLexer::StyleOf(kCommentCategory);
  page.Elements()->setCurrentRow(kCommentCategory);
  EXPECT_FALSE(page.DefaultTextBox()->isChecked());
  EXPECT_TRUE(page.DefaultBackBox()->isChecked());
  EXPECT_EQ(sample.text(), "comment");
  EXPECT_EQ(sample.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 3UL), commentStyle);
  EXPECT_EQ(Fore(sample, commentStyle), 0x008000u);
  page.DefaultTextBox()->click();
  EXPECT_EQ(Fore(sample, commentStyle), ColorRef(QApplication::palette().color(QPalette::Text)));
  page.TextColorButton()->click();
  EXPECT_EQ(colourDialogs_, 1);
  EXPECT_FALSE(page.DefaultTextBox()->isChecked());
  EXPECT_EQ(Fore(sample, commentStyle), 0x0000FFu);
  // "Default" again shows the automatic colour; the chosen one stays stored.
  page.DefaultTextBox()->click();
  EXPECT_EQ(Fore(sample, commentStyle), ColorRef(QApplication::palette().color(QPalette::Text)));
  EXPECT_TRUE(page.Categories()[kCommentCategory].autoText);
  EXPECT_EQ(page.Categories()[kCommentCategory].textColor, 0x0000FFu);

  // A bold category shows bold until "Bold" is cleared.
  const int keywordStyle = CSyntaxLexer::StyleOf(kKeywordCategory);
  page.Elements()->setCurrentRow(kKeywordCategory);
  EXPECT_TRUE(page.BoldBox()->isChecked());
  EXPECT_TRUE(Bold(sample, keywordStyle));
  page.BoldBox()->click();
  EXPECT_FALSE(Bold(sample, keywordStyle));
  EXPECT_FALSE(page.Categories()[kKeywordCategory].bold);
  // The program's colours wait for OK.
  EXPECT_EQ(g_syntaxCategories, DefaultSyntaxCategories());
}

TEST_F(SettingsSheetTest, AClickOnAnElementShowsItsStateAndTheBoxesChangeIt) {
  CSettingsSheet sheet;
  sheet.show();
  CSyntaxColorPage& page = *sheet.ColorPage();
  sheet.Pages()->setCurrentWidget(&page);
  QListWidget* elements = page.Elements();
  ASSERT_TRUE(ProcessEventsUntil([&] { return elements->isVisible(); }));
  const auto clickRow = [&](int row) {
    QTest::mouseClick(elements->viewport(), Qt::LeftButton, Qt::NoModifier,
                      elements->visualItemRect(elements->item(row)).center());
  };
  // The comment has a colour of its own; the keyword is bold.
  clickRow(kCommentCategory);
  EXPECT_FALSE(page.DefaultTextBox()->isChecked());
  EXPECT_TRUE(page.DefaultBackBox()->isChecked());
  EXPECT_EQ(page.Sample()->text(), "comment");
  clickRow(kKeywordCategory);
  EXPECT_TRUE(page.BoldBox()->isChecked());
  EXPECT_EQ(page.Sample()->text(), "keyword");
  // "Bold" toggled from the keyboard clears the flag the user sees.
  QTest::keyClick(page.BoldBox(), Qt::Key_Space);
  EXPECT_FALSE(page.BoldBox()->isChecked());
  EXPECT_FALSE(page.Categories()[kKeywordCategory].bold);
}

TEST_F(SettingsSheetTest, OkStoresEverythingAndEveryOpenEditorShowsItAtOnce) {
  OpenFrame();
  CScriptView& view = OpenScript("a.orx", "// note\nBox b;\n");
  AnswerColour(0x332211);
  WhenModal<CSettingsSheet>([](CSettingsSheet* sheet) { ChangeEverything(sheet, QStringLiteral("6"), QDialogButtonBox::Ok); });
  frame_->Command(cmd::kSettings)->trigger();

  // "Edit": the 92-byte font and the tab size.
  const std::optional<std::string> fontBytes = platform::ReadSettingBinary(platform::kEditKey, platform::kFontValue);
  ASSERT_TRUE(fontBytes.has_value());
  EXPECT_EQ(fontBytes->size(), 92u);
  const platform::LogFont font = *platform::DecodeLogFont(*fontBytes);
  EXPECT_EQ(font.Face(), u"Liberation Mono");
  EXPECT_EQ(font.height, -20);
  EXPECT_EQ(ReadSettingDword(platform::kEditKey, platform::kTabStopValue, 0), 6);
  // The five colour groups hold every category, the comment with its new colour and bold.
  const SyntaxCategory& comment = g_syntaxCategories[kCommentCategory];
  EXPECT_EQ(comment.textColor, 0x332211u);
  EXPECT_FALSE(comment.autoText);
  EXPECT_TRUE(comment.bold);
  for (const SyntaxCategory& category : g_syntaxCategories) {
    const std::string name = platform::WideToUtf8(category.name);
    const auto stored = [&](std::string_view key) {
      const int value = ReadSettingDword(key, name, -1);
      EXPECT_EQ(value, ReadSettingDword(key, name, -2)) << key << "/" << name << " is missing";
      return value;
    };
    EXPECT_EQ(stored(platform::kTextColorKey), static_cast<int>(category.textColor)) << name;
    EXPECT_EQ(stored(platform::kBGColorKey), static_cast<int>(category.backColor)) << name;
    EXPECT_EQ(stored(platform::kAutoTextColorKey), category.autoText ? 1 : 0) << name;
    EXPECT_EQ(stored(platform::kAutoBGColorKey), category.autoBack ? 1 : 0) << name;
    EXPECT_EQ(stored(platform::kBoldKey), category.bold ? 1 : 0) << name;
  }

  // The open script, the output and the immediate pane take the font; the script its colours.
  for (const CEditorCtrl* editor : {static_cast<const CEditorCtrl*>(&view),
                                    static_cast<const CEditorCtrl*>(frame_->OutputView()),
                                    static_cast<const CEditorCtrl*>(frame_->ImmediateView())}) {
    EXPECT_EQ(editor->EditorFont().family(), "Liberation Mono");
    EXPECT_EQ(editor->TabSize(), 6);
  }
  const int commentStyle = CSyntaxLexer::StyleOf(kCommentCategory);
  EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 2UL), commentStyle);
  EXPECT_EQ(Fore(view, commentStyle), 0x332211u);
  EXPECT_TRUE(Bold(view, commentStyle));
  EXPECT_EQ(view.lexer()->font(commentStyle).family(), "Liberation Mono");
  EXPECT_EQ(view.lexer()->font(CSyntaxLexer::kPlainStyle).family(), "Liberation Mono");
  // The margin follows the new line height.
  EXPECT_EQ(view.LineHeight(), view.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
}

TEST_F(SettingsSheetTest, ATabSizeThatIsNoNumberKeepsTheSheetOpenAndAnyIntegerIsStored) {
  for (const auto& [typed, stored] : {std::pair{"-3", -3}, {"0", 0}, {" 12 ", 12}}) {
    SCOPED_TRACE(typed);
    int beeps = -1;
    bool stayedOpen = false;
    bool stayedOnPage = false;
    bool focused = false;
    WhenModal<CSettingsSheet>([&, typed = typed](CSettingsSheet* sheet) {
      QSignalSpy spy(sheet->EditorPage(), &CEditorSettingsPage::Beeped);
      QLineEdit* edit = sheet->EditorPage()->TabSizeEdit();
      edit->setText(QStringLiteral("abc"));
      DialogButton(sheet, QDialogButtonBox::Ok)->click();
      stayedOpen = sheet->isVisible();
      focused = sheet->focusWidget() == edit;
      // Leaving the page is refused as well.
      sheet->Pages()->setCurrentWidget(sheet->ColorPage());
      stayedOnPage = sheet->Pages()->currentWidget() == sheet->EditorPage();
      beeps = static_cast<int>(spy.count());
      edit->setText(QString::fromLatin1(typed));
      DialogButton(sheet, QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(RunSettingsSheet(nullptr, [] { return SettingsTargets{}; }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(stayedOnPage);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(ReadSettingDword(platform::kEditKey, platform::kTabStopValue, 99), stored);
  }
}

TEST_F(SettingsSheetTest, CancelLeavesTheSettingsFileAndTheEditorsAsTheyWere) {
  OpenFrame();
  CScriptView& view = OpenScript("a.orx", "// note\nBox b;\n");
  platform::WriteSettingDword(platform::kEditKey, platform::kTabStopValue, 3);
  SaveSyntaxColors(g_syntaxCategories);
  const QByteArray before = SettingsBytes();
  ASSERT_FALSE(before.isEmpty());
  const QString family = view.EditorFont().family();
  const std::uint32_t commentFore = Fore(view, CSyntaxLexer::StyleOf(kCommentCategory));

  AnswerColour(0x332211);
  WhenModal<CSettingsSheet>([](CSettingsSheet* sheet) { ChangeEverything(sheet, QStringLiteral("9"), QDialogButtonBox::Cancel); });
  frame_->Command(cmd::kSettings)->trigger();

  EXPECT_EQ(colourDialogs_, 1);
  EXPECT_EQ(SettingsBytes(), before);
  EXPECT_EQ(g_syntaxCategories, DefaultSyntaxCategories());
  EXPECT_EQ(view.EditorFont().family(), family);
  EXPECT_EQ(Fore(view, CSyntaxLexer::StyleOf(kCommentCategory)), commentFore);
}

}  // namespace
