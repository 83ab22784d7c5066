/*
 * Connects the rest of the program to the help window. Each Show function asks RaiseHelpWindow for
 * the window, which is null when the contents page is absent, and then tells it what to show.
 * HelpFolder is asked again on each use, so a folder set by SetHelpFolder counts from the next
 * request on.
 */
#include "app/help/help_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrlQuery>

#include "app/editor/editor_ctrl.h"
#include "app/help/help_window.h"

namespace {

// Returned by reference, so SetHelpFolder can assign to it; empty means that none was chosen.
QString& ChosenFolder() {
  static QString folder;
  return folder;
}

// The selected text as a keyword: without the blanks and line ends a selection may carry.
QString Keyword(const std::wstring& text) { return QString::fromStdWString(text).trimmed(); }


}  // namespace

QString HelpFolder() {
  if (!ChosenFolder().isEmpty()) return ChosenFolder();
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

void SetHelpFolder(const QString& folder) { ChosenFolder() = folder; }

QUrl HelpPageUrl(const QString& page, const std::wstring& anchor, const std::wstring& query) {
  const QFileInfo file(QDir(HelpFolder()).filePath(page));
  // A folder of that name does not count as a page either.
  if (!file.isFile()) return {};
  QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
  if (const QString fragment = Keyword(anchor); !fragment.isEmpty()) url.setFragment(fragment);
  if (const QString words = Keyword(query); !words.isEmpty()) {
    // QUrlQuery joins the name and the words, so the query "draw" ends the address with ?q=draw,
    // ahead of any fragment.
    QUrlQuery items;
    items.addQueryItem(QStringLiteral("q"), words);
    url.setQuery(items);
  }
  return url;
}

// A help folder that is not there says nothing: the window is not opened.
void ShowHelpContents() {
  if (CHelpWindow* window = RaiseHelpWindow()) window->ShowContents();
}

void ShowHelpIndexAt(const std::wstring& word) {
  if (CHelpWindow* window = RaiseHelpWindow()) window->ShowIndexAt(Keyword(word));
}

void ShowHelpSearchFor(const std::wstring& query) {
  if (CHelpWindow* window = RaiseHelpWindow()) window->ShowSearchFor(Keyword(query));
}

void InstallEditorHelp() {
  // Index is the one request told apart; any other value runs the search.
  SetHelpHandler([](HelpRequest request, const std::wstring& word) {
    if (request == HelpRequest::Index) {
      ShowHelpIndexAt(word);
    } else {
      ShowHelpSearchFor(word);
    }
  });
}
