// Syntax colouring of script text: a QScintilla lexer that colours each line with the scanner and
// the keyword map, in the colours of the seven syntax categories. Style 0 is plain text; style
// 1 + n is category n. QScintilla asks for whole lines only, and the scanner is line-local, so an
// edit recolours only the lines it touched and never changes the colours of other lines; colour
// changes never enter the undo history.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <QFont>

#include "app/editor/syntax_categories.h"

class CSyntaxLexer : public QsciLexerCustom {
  Q_OBJECT

public:
  // Fills the keyword map when it is still empty, and takes the colours of g_syntaxCategories.
  explicit CSyntaxLexer(QObject* parent = nullptr);

  // The style of plain text and of a category's words.
  static constexpr int kPlainStyle = 0;
  static constexpr int StyleOf(int category) { return category + 1; }

  const char* language() const override;
  QString description(int style) const override;
  void styleText(int start, int end) override;

  // Sets the font of every style; the bold categories get it in bold.
  void setFont(const QFont& font, int style = -1) override;
  // Takes the colours and bold flags of the categories, and colours the whole text again.
  void ApplyCategories(const SyntaxCategories& categories);

private:
  void ApplyCategoryStyle(int category);
  void Restyle();

  SyntaxCategories categories_;
  QFont baseFont_;
};
