/*
 * Searches the help pages by reading the files anew on each call, with no stored index.
 * SearchHelpPages splits the query with HelpQueryWords, turns each page into its visible text and
 * counts the words there. FindIndexAnchor works on the raw HTML instead, since the ids it needs
 * are not part of the visible text.
 */
#include "app/help/help_search.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextDocument>
#include <algorithm>

namespace {

// A file that cannot be opened reads as empty, so its word counts are 0 and the search leaves it
// out.
QString ReadPage(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// What a reader sees of a page: its text without tags, with entities decoded.
QString VisibleText(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  return document.toPlainText();
}

// The fallback serves pages without a title tag; the search passes the file name.
QString PageTitle(const QString& html, const QString& fallback) {
  static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
  const QRegularExpressionMatch match = title.match(html);
  return match.hasMatch() ? match.captured(1).trimmed() : fallback;
}

}  // namespace

QStringList HelpQueryWords(const QString& query) {
  return query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

std::vector<HelpSearchHit> SearchHelpPages(const QString& folder, const QString& query) {
  const QStringList words = HelpQueryWords(query);
  std::vector<HelpSearchHit> hits;
  if (words.isEmpty()) return hits;
  const QDir dir(folder);
  for (const QString& page : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
    // The browsers' search page holds nothing to find.
    if (page == QStringLiteral("search.html")) continue;
    const QString html = ReadPage(dir.filePath(page));
    const QString text = VisibleText(html);
    HelpSearchHit hit{page, PageTitle(html, page), 0};
    // A page counts only when it holds every word.
    bool all = true;
    for (const QString& word : words) {
      // Counts parts of words too: "map" is also found in "bitmap". For the query "draw map", a
      // page with 3 and 2 places gets the count 5, and one with 9 and 0 is dropped.
      const int n = static_cast<int>(text.count(word, Qt::CaseInsensitive));
      all = all && n > 0;
      hit.count += n;
    }
    if (all) hits.push_back(hit);
  }
  // The stable sort keeps pages with equal counts in the file name order that entryList gave.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const HelpSearchHit& a, const HelpSearchHit& b) { return a.count > b.count; });
  return hits;
}

QString FindIndexAnchor(const QString& folder, const QString& word) {
  if (word.isEmpty()) return {};
  const QString html = ReadPage(QDir(folder).filePath(QStringLiteral("keywords.html")));
  static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
  QString other;
  for (auto it = id.globalMatch(html); it.hasNext();) {
    const QString anchor = it.next().captured(1);
    // An exact match ends the search at once, even after a looser one. For "print", an earlier
    // "Print" is only remembered and is returned if no "print" follows.
    if (anchor == word) return anchor;
    if (other.isEmpty() && anchor.compare(word, Qt::CaseInsensitive) == 0) other = anchor;
  }
  return other;
}
