// The program's help: an HTML folder "help" beside the program, shown in the program's own help
// window (never a web browser, whose start cannot be checked and which a desktop may lack).
// Contents is its "index.html"; the index is "keywords.html", at the anchor of a selected word;
// the search lists the pages that hold the selected text. A missing help folder is not reported.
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
