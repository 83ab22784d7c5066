/*
 * Shows the help pages in a text browser and keeps one such window for the program. Buttons, links
 * and the search box all end in ShowPage, which sets the browser's source, and the browser keeps
 * the history behind Back and Forward. ShowIndexAt falls back to ShowSearchFor when a word has no
 * anchor, and ShowSearchFor fills the result list and opens its first row through OpenResult.
 * RaiseHelpWindow creates or reuses the window but loads no page; its caller does that next.
 */
#include "app/help/help_window.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/help/help_search.h"
#include "app/help/help_system.h"

namespace {

const QString kContentsPage = QStringLiteral("index.html");
const QString kIndexPage = QStringLiteral("keywords.html");
const QString kSearchPage = QStringLiteral("search.html");

// The QPointer turns null by itself when the window is deleted, whether by CloseHelpWindow or by
// the user closing it, so it never dangles.
QPointer<CHelpWindow>& TheWindow() {
  static QPointer<CHelpWindow> window;
  return window;
}

}  // namespace

CHelpWindow::CHelpWindow(const QString& folder, QWidget* parent) : QWidget(parent, Qt::Window), folder_(folder) {
  setWindowTitle(QStringLiteral("Orrikan Help"));
  setObjectName(QStringLiteral("helpWindow"));

  auto* bar = new QHBoxLayout;
  back_ = AddButton(QStringLiteral("Back"), QStringLiteral("go-previous"), QStringLiteral("The page shown before"));
  forward_ = AddButton(QStringLiteral("Forward"), QStringLiteral("go-next"), QStringLiteral("The page shown after"));
  contents_ = AddButton(QStringLiteral("Contents"), QStringLiteral("go-home"), QStringLiteral("The table of contents"));
  index_ = AddButton(QStringLiteral("Index"), QStringLiteral("format-justify-left"), QStringLiteral("The keyword index"));
  searchBox_ = new QLineEdit(this);
  searchBox_->setPlaceholderText(QStringLiteral("Search the help"));
  searchBox_->setAccessibleName(QStringLiteral("Search the help"));
  searchBox_->setClearButtonEnabled(true);
  for (QToolButton* button : {back_, forward_, contents_, index_}) bar->addWidget(button);
  bar->addWidget(searchBox_, 1);

  results_ = new QListWidget(this);
  results_->setAccessibleName(QStringLiteral("Search results"));
  // The list stays hidden until a search has something to show in it.
  results_->hide();
  browser_ = new QTextBrowser(this);
  // Links are followed here, so that the search page is this window's search and other
  // addresses go to the desktop.
  browser_->setOpenLinks(false);
  auto* split = new QSplitter(this);
  split->addWidget(results_);
  split->addWidget(browser_);
  split->setStretchFactor(1, 3);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(split, 1);
  resize(820, 640);

  // Nothing has been visited yet; from here on the browser's two signals below switch these
  // buttons.
  back_->setEnabled(false);
  forward_->setEnabled(false);
  connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
  connect(contents_, &QToolButton::clicked, this, &CHelpWindow::ShowContents);
  connect(index_, &QToolButton::clicked, this, [this] { ShowIndexAt({}); });
  connect(browser_, &QTextBrowser::anchorClicked, this, &CHelpWindow::OnLinkClicked);
  // The title is taken once the source has changed, because documentTitle belongs to the page now
  // loaded.
  connect(browser_, &QTextBrowser::sourceChanged, this,
          [this](const QUrl&) { setWindowTitle(browser_->documentTitle() + QStringLiteral(" - Orrikan Help")); });
  connect(searchBox_, &QLineEdit::returnPressed, this, [this] { ShowSearchFor(searchBox_->text()); });
  connect(results_, &QListWidget::itemActivated, this, &CHelpWindow::OpenResult);
  connect(results_, &QListWidget::itemClicked, this, &CHelpWindow::OpenResult);
}

QToolButton* CHelpWindow::AddButton(const QString& text, const QString& themeIcon, const QString& tip) {
  auto* button = new QToolButton(this);
  button->setText(text);
  button->setIcon(QIcon::fromTheme(themeIcon));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setToolTip(tip);
  button->setAutoRaise(true);
  return button;
}

// Builds the address without checking that the file exists. The path is made absolute so that
// ShowPage can compare it with the browser's source.
QUrl CHelpWindow::PageUrl(const QString& page, const QString& anchor) const {
  QUrl url = QUrl::fromLocalFile(QFileInfo(QDir(folder_).filePath(page)).absoluteFilePath());
  if (!anchor.isEmpty()) url.setFragment(anchor);
  return url;
}

void CHelpWindow::ShowPage(const QUrl& url) {
  // Setting the same page again would not move to a new anchor.
  if (browser_->source().adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment) &&
      url.hasFragment()) {
    browser_->setSource(url);
    browser_->scrollToAnchor(url.fragment());
    return;
  }
  browser_->setSource(url);
}

void CHelpWindow::ShowContents() { ShowPage(PageUrl(kContentsPage)); }

void CHelpWindow::ShowIndexAt(const QString& word) {
  const QString keyword = word.trimmed();
  if (keyword.isEmpty()) return ShowPage(PageUrl(kIndexPage));
  const QString anchor = FindIndexAnchor(folder_, keyword);
  // The search gets the trimmed word, so the search box shows what was looked for.
  if (anchor.isEmpty()) return ShowSearchFor(keyword);
  ShowPage(PageUrl(kIndexPage, anchor));
}

void CHelpWindow::ShowSearchFor(const QString& query) {
  const QString words = query.simplified();
  // OpenResult reads the words back from the box, so it must be set before a result is opened.
  // Setting the text does not emit returnPressed, so no second search starts.
  searchBox_->setText(words);
  results_->clear();
  if (words.isEmpty()) {
    results_->hide();
    searchBox_->setFocus();
    return;
  }
  for (const HelpSearchHit& hit : SearchHelpPages(folder_, words)) {
    auto* item = new QListWidgetItem(hit.title, results_);
    // The file name kept here marks a row as a real result. The "No page holds" row carries none,
    // which is how OpenResult and the check below recognise it.
    item->setData(Qt::UserRole, hit.page);
    item->setToolTip(hit.page);
  }
  // After this the list has at least one row, which item(0) below relies on.
  if (results_->count() == 0) new QListWidgetItem(QStringLiteral("No page holds \"%1\".").arg(words), results_);
  results_->show();
  // OpenResult works on the current row, so the best hit must be made current first.
  results_->setCurrentRow(0);
  if (results_->item(0)->data(Qt::UserRole).isValid()) OpenResult();
}

void CHelpWindow::OpenResult() {
  const QListWidgetItem* item = results_->currentItem();
  if (!item || !item->data(Qt::UserRole).isValid()) return;
  ShowPage(PageUrl(item->data(Qt::UserRole).toString()));
  // The first place of the query's first word is selected, so the eye finds it.
  const QStringList words = HelpQueryWords(searchBox_->text());
  if (!words.isEmpty()) {
    // find searches forward from the cursor, so starting elsewhere could miss the first place.
    browser_->moveCursor(QTextCursor::Start);
    browser_->find(words.first());
  }
}

void CHelpWindow::OnLinkClicked(const QUrl& url) {
  // A relative link such as "page.html#part" is resolved against the page now shown.
  const QUrl target = url.isRelative() ? browser_->source().resolved(url) : url;
  if (!target.isLocalFile()) {
    QDesktopServices::openUrl(target);
    return;
  }
  // The pages' own search needs a browser's scripts; here it is the search box.
  if (QFileInfo(target.toLocalFile()).fileName() == kSearchPage) return ShowSearchFor(searchBox_->text());
  ShowPage(target);
}

CHelpWindow* RaiseHelpWindow() {
  // The contents page stands for the whole folder: without it no window is made or raised.
  if (HelpPageUrl(kContentsPage).isEmpty()) return nullptr;
  const QString folder = HelpFolder();
  QPointer<CHelpWindow>& window = TheWindow();
  // The search paths, set below to the window's one folder, record which folder it was made for.
  // If another has been chosen since, the old window is deleted, which clears the pointer, and the
  // next step makes a new one.
  if (window && window->Browser()->searchPaths() != QStringList{folder}) CloseHelpWindow();
  if (!window) {
    window = new CHelpWindow(folder);
    window->Browser()->setSearchPaths({folder});
    // Closing the window frees it, so the next request starts with a new window and an empty
    // history.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // An open help window does not keep the program running once its main window is closed.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    // The window has no parent to delete it, so the end of the program asks for that.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

CHelpWindow* OpenHelpWindow() { return TheWindow(); }

// With no window open this deletes a null pointer, which does nothing. The deletion is immediate,
// so RaiseHelpWindow can test the pointer right afterwards.
void CloseHelpWindow() { delete TheWindow().data(); }
