// The "Syntax coloring" page of the settings sheet: the seven syntax categories, each with its
// text and background colour (or the editor's own, "Default") and its bold flag, shown on a sample
// of the category's name. It works on a copy of the program's categories; nothing changes before
// the sheet's OK.
#pragma once

#include <QWidget>

#include "app/editor/syntax_categories.h"

class CSampleLexer;
class QCheckBox;
class QListWidget;
class QPushButton;
class QsciScintilla;

class CSyntaxColorPage : public QWidget {
  Q_OBJECT

public:
  // Copies g_syntaxCategories and lists the categories in their order, none selected.
  explicit CSyntaxColorPage(QWidget* parent = nullptr);

  const SyntaxCategories& Categories() const { return categories_; }

  // The selection changed: the check boxes show the selected category's flags (without one, both
  // "Default" boxes checked and "Bold" clear), and the sample shows it.
  void OnSelectCategory();
  // "Color..." of the text and of the background: the colour dialog from the category's colour;
  // OK takes the colour and clears the matching "Default". Nothing without a selection.
  void OnTextColor();
  void OnBackColor();
  // "Default" and "Bold": the box's state becomes the selected category's flag.
  void OnDefaultText();
  void OnDefaultBack();
  void OnBold();

  QListWidget* Elements() const { return elements_; }
  QsciScintilla* Sample() const { return sample_; }
  QCheckBox* DefaultTextBox() const { return defaultText_; }
  QCheckBox* DefaultBackBox() const { return defaultBack_; }
  QCheckBox* BoldBox() const { return bold_; }
  QPushButton* TextColorButton() const { return textColor_; }
  QPushButton* BackColorButton() const { return backColor_; }

private:
  // The selected category's record, or null.
  SyntaxCategory* Selected();
  // The sample: empty without a selection, else the category's name in the category's format
  // with the caret at its start.
  void UpdateSample();
  void PickColour(std::uint32_t SyntaxCategory::*colour, bool SyntaxCategory::*automatic, QCheckBox* box);
  void TakeFlag(bool SyntaxCategory::*flag, const QCheckBox* box);

  SyntaxCategories categories_;
  QListWidget* elements_;
  QsciScintilla* sample_;
  CSampleLexer* sampleLexer_;
  QCheckBox* defaultText_;
  QCheckBox* defaultBack_;
  QCheckBox* bold_;
  QPushButton* textColor_;
  QPushButton* backColor_;
};
