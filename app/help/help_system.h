// The program's help: an HTML folder "help" beside the program, opened in the desktop's browser.
// Contents is its "index.html"; the index is "keywords.html", at the anchor of a selected word;
// the search is "search.html", with the selected text as its query. A missing help folder or
// page, or a browser that cannot be started, is not reported.
#pragma once

#include <QString>
#include <QUrl>
#include <string>

// The help folder: "help" beside the program unless SetHelpFolder chose another.
QString HelpFolder();
// Chooses the help folder (an empty path goes back to the one beside the program).
void SetHelpFolder(const QString& folder);

// The address of a help page with an optional anchor and search query; empty when the page is
// not there.
QUrl HelpPageUrl(const QString& page, const std::wstring& anchor = {}, const std::wstring& query = {});

// The table of contents.
void ShowHelpContents();
// The keyword index, at the word when one is given.
void ShowHelpIndexAt(const std::wstring& word);
// The full-text search, run at once for the query when one is given.
void ShowHelpSearchFor(const std::wstring& query);

// Makes the editors' help requests (F1 and Search with the selected text) open this help.
void InstallEditorHelp();
