// The program's own help window: the pages of the help folder in a text browser, with back,
// forward, contents and index buttons and a full-text search over the pages. It needs no web
// browser and no script support, so the keyword index and the search work everywhere.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;
class QToolButton;

class CHelpWindow : public QWidget {
  Q_OBJECT

public:
  // The window over the pages of the folder.
  explicit CHelpWindow(const QString& folder, QWidget* parent = nullptr);

  // Shows the page (a file of the help folder, optionally with an anchor).
  void ShowPage(const QUrl& url);
  // The table of contents.
  void ShowContents();
  // The keyword index at the word's entry (found in any letter case); a word without an entry
  // is searched for instead.
  void ShowIndexAt(const QString& word);
  // Lists the pages that hold every word of the query and opens the best; an empty query only
  // puts the focus into the search box.
  void ShowSearchFor(const QString& query);

  // The parts a test drives.
  QTextBrowser* Browser() const { return browser_; }
  QLineEdit* SearchBox() const { return searchBox_; }
  QListWidget* Results() const { return results_; }
  QToolButton* BackButton() const { return back_; }
  QToolButton* ForwardButton() const { return forward_; }
  QToolButton* ContentsButton() const { return contents_; }
  QToolButton* IndexButton() const { return index_; }

private:
  QToolButton* AddButton(const QString& text, const QString& themeIcon, const QString& tip);
  QUrl PageUrl(const QString& page, const QString& anchor = {}) const;
  void OnLinkClicked(const QUrl& url);
  void OpenResult();

  QString folder_;
  QTextBrowser* browser_ = nullptr;
  QLineEdit* searchBox_ = nullptr;
  QListWidget* results_ = nullptr;
  QToolButton* back_ = nullptr;
  QToolButton* forward_ = nullptr;
  QToolButton* contents_ = nullptr;
  QToolButton* index_ = nullptr;
};

// The help window of the program, made on first use and raised; nullptr when the help folder is
// not there.
CHelpWindow* RaiseHelpWindow();
// The help window when one is open, else nullptr.
CHelpWindow* OpenHelpWindow();
// Closes and frees the help window.
void CloseHelpWindow();
