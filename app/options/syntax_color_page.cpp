/*
 * Edits a private copy of the syntax categories and previews the selected one. The list row is the
 * index into that copy, and each handler finds its record through Selected, changes it and calls
 * UpdateSample. That hands the index and the whole copy to the sample's lexer, which gives the
 * text that category's style. The sheet fetches the copy through Categories after OK.
 */
#include "app/options/syntax_color_page.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/editor/pick_rgb.h"
#include "app/editor/syntax_lexer.h"

// Colours all of the sample in one category's style, as the editors colour that category's words.
class CSampleLexer : public CSyntaxLexer {
public:
  using CSyntaxLexer::CSyntaxLexer;

  // Only stores the index: text already styled keeps its look until styleText runs again.
  void SetCategory(int category) { category_ = category; }

  // The range is half-open and counted in bytes: for 0 to 7, styling starts at 0 and covers 7
  // bytes. An empty range, as with an empty sample, is left alone.
  void styleText(int start, int end) override {
    if (end <= start) return;
    startStyling(start);
    setStyling(end - start, StyleOf(category_));
  }

private:
  int category_ = 0;
};

namespace {

// The box and the button are made as children of the page; adding them to the group's layout makes
// the group their parent.
QGroupBox* ColourGroup(const QString& title, QCheckBox* defaultBox, QPushButton* button, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(defaultBox);
  layout->addWidget(button);
  return group;
}

}  // namespace

// The lexer is built from sample_, and members are initialised in the order of their declaration,
// so the header must keep sample_ before sampleLexer_.
CSyntaxColorPage::CSyntaxColorPage(QWidget* parent)
    : QWidget(parent),
      categories_(g_syntaxCategories),
      elements_(new QListWidget(this)),
      sample_(new QsciScintilla(this)),
      sampleLexer_(new CSampleLexer(sample_)),
      defaultText_(new QCheckBox(QStringLiteral("Default"), this)),
      defaultBack_(new QCheckBox(QStringLiteral("Default"), this)),
      bold_(new QCheckBox(QStringLiteral("Bold"), this)),
      textColor_(new QPushButton(QStringLiteral("Color..."), this)),
      backColor_(new QPushButton(QStringLiteral("Color..."), this)) {
  setWindowTitle(QStringLiteral("Syntax coloring"));
  // Rows follow the order of categories_, and Selected relies on it: sorting the list would make a
  // row edit another category's record.
  for (const SyntaxCategory& category : categories_) elements_->addItem(QString::fromStdWString(category.name));
  // The sample is text to look at, never to edit; its selection stays visible without the focus.
  sample_->setReadOnly(true);
  sample_->setUtf8(false);
  for (int margin = 0; margin < 5; ++margin) sample_->setMarginWidth(margin, 0);
  sample_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sample_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Three lines of the widget's own font as it is now, for example 48 pixels at a line height of
  // 16; the height does not follow later font changes.
  sample_->setFixedHeight(3 * sample_->fontMetrics().height());
  sample_->setLexer(sampleLexer_);

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Syntax elements"), this), 0, 0);
  // The list spans rows 1 to 4, beside the two groups and "Bold" in rows 1 to 3, so the sample's
  // label starts at row 5.
  layout->addWidget(elements_, 1, 0, 4, 1);
  layout->addWidget(ColourGroup(QStringLiteral("Text color"), defaultText_, textColor_, this), 1, 1);
  layout->addWidget(ColourGroup(QStringLiteral("Background color"), defaultBack_, backColor_, this), 2, 1);
  layout->addWidget(bold_, 3, 1);
  layout->addWidget(new QLabel(QStringLiteral("Sample text"), this), 5, 0, 1, 2);
  layout->addWidget(sample_, 6, 0, 1, 2);

  // A click makes its row current before it selects it: the page follows the selection.
  connect(elements_, &QListWidget::itemSelectionChanged, this, &CSyntaxColorPage::OnSelectCategory);
  connect(textColor_, &QPushButton::clicked, this, &CSyntaxColorPage::OnTextColor);
  connect(backColor_, &QPushButton::clicked, this, &CSyntaxColorPage::OnBackColor);
  // Only the user's clicks change the flags; the boxes set from a category do not.
  connect(defaultText_, &QCheckBox::clicked, this, &CSyntaxColorPage::OnDefaultText);
  connect(defaultBack_, &QCheckBox::clicked, this, &CSyntaxColorPage::OnDefaultBack);
  connect(bold_, &QCheckBox::clicked, this, &CSyntaxColorPage::OnBold);
  // No selection signal has come yet, so the boxes and the sample are set to their state without a
  // selection by hand.
  OnSelectCategory();
}

SyntaxCategory* CSyntaxColorPage::Selected() {
  // The focus alone makes a row current without selecting it: only a selected row counts.
  const QList<QListWidgetItem*> selected = elements_->selectedItems();
  if (selected.size() != 1) return nullptr;
  const int row = elements_->row(selected.front());
  if (row < 0 || row >= kSyntaxCategoryCount) return nullptr;
  // Points into categories_ itself, so what the handlers write through it is what Categories
  // returns.
  return &categories_[static_cast<std::size_t>(row)];
}

void CSyntaxColorPage::OnSelectCategory() {
  const SyntaxCategory* category = Selected();
  defaultText_->setChecked(category == nullptr || category->autoText);
  defaultBack_->setChecked(category == nullptr || category->autoBack);
  bold_->setChecked(category != nullptr && category->bold);
  UpdateSample();
}

void CSyntaxColorPage::OnTextColor() { PickColour(&SyntaxCategory::textColor, &SyntaxCategory::autoText, defaultText_); }

void CSyntaxColorPage::OnBackColor() { PickColour(&SyntaxCategory::backColor, &SyntaxCategory::autoBack, defaultBack_); }

// Serves both colours through member pointers; the colour, the flag and the box passed in must
// belong to the same side. The dialog starts from the stored colour even while "Default" is
// checked.
void CSyntaxColorPage::PickColour(std::uint32_t SyntaxCategory::*colour, bool SyntaxCategory::*automatic,
                                    QCheckBox* box) {
  SyntaxCategory* category = Selected();
  if (category == nullptr) return;
  const std::optional<std::uint32_t> chosen = ChooseColour(this, category->*colour);
  // A cancelled dialog leaves the colour and its "Default" flag as they were.
  if (!chosen) return;
  category->*colour = *chosen;
  // The flag is cleared here because setChecked sends no clicked signal, so TakeFlag will not run
  // for the box.
  category->*automatic = false;
  box->setChecked(false);
  UpdateSample();
}

void CSyntaxColorPage::OnDefaultText() { TakeFlag(&SyntaxCategory::autoText, defaultText_); }

void CSyntaxColorPage::OnDefaultBack() { TakeFlag(&SyntaxCategory::autoBack, defaultBack_); }

void CSyntaxColorPage::OnBold() { TakeFlag(&SyntaxCategory::bold, bold_); }

// Changes the flag alone. A colour chosen earlier stays in the record while "Default" is checked
// and counts again once it is cleared.
void CSyntaxColorPage::TakeFlag(bool SyntaxCategory::*flag, const QCheckBox* box) {
  SyntaxCategory* category = Selected();
  if (category == nullptr) return;
  category->*flag = box->isChecked();
  UpdateSample();
}

void CSyntaxColorPage::UpdateSample() {
  const SyntaxCategory* category = Selected();
  sample_->setText(category != nullptr ? QString::fromStdWString(category->name) : QString());
  // The lexer keeps its last category here, which does not show because the sample is empty.
  if (category == nullptr) return;
  // The distance from the first record is the index, 2 for the third. It is set before
  // ApplyCategories so that styling from then on uses the new category.
  sampleLexer_->SetCategory(static_cast<int>(category - categories_.data()));
  sampleLexer_->ApplyCategories(categories_);
  sample_->setCursorPosition(0, 0);
}
