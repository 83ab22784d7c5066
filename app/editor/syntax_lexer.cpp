/*
 * Colours script text by writing style numbers into the editor. styleText is given a byte range,
 * copies those bytes out, has SkipToToken and ReadToken cut them into tokens, and looks up each
 * key in g_keywordCategories to find a category. The look of each category lives in categories_, a
 * copy of its own taken from g_syntaxCategories, and ApplyCategoryStyle turns one record plus
 * baseFont_ into a QScintilla style. A change of font or records must therefore be stored before
 * that function runs.
 */
#include "app/editor/syntax_lexer.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QPalette>
#include <string>

#include "app/editor/keyword_categories.h"
#include "app/editor/syntax_scanner.h"
#include "lang/latin1.h"

namespace {

// The lowest byte is red: 0x000080FF gives red 255, green 128 and blue 0.
QColor ColourOf(std::uint32_t colorRef) {
  return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                static_cast<int>((colorRef >> 16) & 0xFF));
}

// The editor's own colours, which "automatic" stands for.
QColor AutomaticText() { return QApplication::palette().color(QPalette::Text); }
QColor AutomaticBack() { return QApplication::palette().color(QPalette::Base); }

}  // namespace

CSyntaxLexer::CSyntaxLexer(QObject* parent) : QsciLexerCustom(parent), categories_(g_syntaxCategories) {
  FillKeywordCategories();
  setDefaultColor(AutomaticText());
  setDefaultPaper(AutomaticBack());
  setColor(AutomaticText(), kPlainStyle);
  setPaper(AutomaticBack(), kPlainStyle);
  for (int category = 0; category < kSyntaxCategoryCount; ++category) ApplyCategoryStyle(category);
}

const char* CSyntaxLexer::language() const { return "Orrikan"; }

QString CSyntaxLexer::description(int style) const {
  // Styles 1 to 7 map back to categories 0 to 6; for other numbers the empty text tells QScintilla
  // that the style is not in use.
  if (style == kPlainStyle) return "plain";
  const int category = style - 1;
  if (category < 0 || category >= kSyntaxCategoryCount) return QString();
  return QString::fromStdWString(categories_[static_cast<std::size_t>(category)].name);
}

void CSyntaxLexer::styleText(int start, int end) {
  QsciScintilla* text = editor();
  if (text == nullptr || end <= start) return;
  // SCI_GETTEXTRANGE also writes a closing zero byte, hence the one extra byte here and the resize
  // that drops it again.
  std::string bytes(static_cast<std::size_t>(end - start) + 1, '\0');
  text->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, static_cast<long>(start), static_cast<long>(end),
                      bytes.data());
  bytes.resize(static_cast<std::size_t>(end - start));
  const std::wstring wide = WidenLatin1(bytes);

  // Plain text between the tokens the keyword map names.
  startStyling(start);
  // End of the part already styled. A word whose key is in the map, 3 long at position 5, styles 5
  // characters plain and 3 in its category, and moves this to 8. A token that is not in the map
  // leaves it alone and so joins the next plain run.
  std::size_t styled = 0;
  for (std::size_t pos = SkipToToken(wide, 0);; pos = SkipToToken(wide, pos)) {
    const SyntaxToken token = ReadToken(wide, pos);
    if (token.key.empty()) break;
    const auto found = g_keywordCategories.find(token.key);
    if (found != g_keywordCategories.end()) {
      setStyling(static_cast<int>(pos - styled), kPlainStyle);
      setStyling(static_cast<int>(token.length), StyleOf(found->second));
      styled = pos + token.length;
    }
    pos += token.length;
  }
  if (styled < wide.size()) setStyling(static_cast<int>(wide.size() - styled), kPlainStyle);
}

void CSyntaxLexer::setFont(const QFont& font, int style) {
  if (style >= 0) {
    QsciLexerCustom::setFont(font, style);
    return;
  }
  baseFont_ = font;
  QsciLexerCustom::setFont(font, kPlainStyle);
  for (int category = 0; category < kSyntaxCategoryCount; ++category) ApplyCategoryStyle(category);
}

void CSyntaxLexer::ApplyCategories(const SyntaxCategories& categories) {
  categories_ = categories;
  for (int category = 0; category < kSyntaxCategoryCount; ++category) ApplyCategoryStyle(category);
  Restyle();
}

void CSyntaxLexer::ApplyCategoryStyle(int category) {
  const SyntaxCategory& record = categories_[static_cast<std::size_t>(category)];
  const int style = StyleOf(category);
  setColor(record.autoText ? AutomaticText() : ColourOf(record.textColor), style);
  setPaper(record.autoBack ? AutomaticBack() : ColourOf(record.backColor), style);
  QFont font = baseFont_;
  font.setBold(record.bold);
  QsciLexerCustom::setFont(font, style);
}

void CSyntaxLexer::Restyle() {
  // There is no editor to recolour until the lexer is attached to one.
  if (QsciScintilla* text = editor()) text->recolor();
}
