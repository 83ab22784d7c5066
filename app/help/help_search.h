// The help window's search and index lookup over the HTML pages of the help folder, without a
// browser: the pages' text is read from the files as they stand.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// A page that holds every word of a query.
struct HelpSearchHit {
  QString page;   // file name inside the help folder
  QString title;  // the page's title
  int count = 0;  // how often the query's words occur on the page
};

// The words of a query: blank-separated, without empty ones.
QStringList HelpQueryWords(const QString& query);
// The pages of the folder that hold every word (any letter case), most occurrences first, then
// by file name.
std::vector<HelpSearchHit> SearchHelpPages(const QString& folder, const QString& query);
// The anchor of the keyword index ("keywords.html") that names the word in any letter case, its
// own spelling first; empty when the index has no entry for it.
QString FindIndexAnchor(const QString& folder, const QString& word);
