// The help cannot drift from the code: every keyword of the language's vocabulary, every built-in
// method and property of the member tables and every numbered message has its entry in the help,
// read from the code itself, and every link between the pages leads to a place that is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "script/messages.h"
#include "script/script_members.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The help pages by file name, with the anchors each defines.
struct HelpPages {
  std::map<std::string, std::string> text;
  std::map<std::string, std::set<std::string>> anchors;

  HelpPages() {
    static const std::regex id("\\bid=\"([^\"]+)\"");
    for (const auto& entry : fs::directory_iterator(ORX_HELP_DIR)) {
      if (entry.path().extension() != ".html") continue;
      const std::string name = entry.path().filename().string();
      text[name] = ReadFile(entry.path());
      for (std::sregex_iterator it(text[name].begin(), text[name].end(), id), end; it != end; ++it)
        anchors[name].insert((*it)[1]);
    }
  }

  bool HasAnchor(const std::string& page, const std::string& anchor) const {
    const auto it = anchors.find(page);
    return it != anchors.end() && it->second.count(anchor) > 0;
  }

  // Whether "page#anchor" (or a page alone) names a place that is there.
  bool Leads(const std::string& href) const {
    const std::size_t hash = href.find('#');
    const std::string page = href.substr(0, hash);
    if (!text.count(page)) return false;
    return hash == std::string::npos || HasAnchor(page, href.substr(hash + 1));
  }

  // The address of the index entry of a word, empty when there is none.
  std::string IndexTarget(const std::string& word) const {
    const std::regex entry("<dt id=\"" + word + "\"><a href=\"([^\"]+)\">");
    std::smatch match;
    const std::string& index = text.at("keywords.html");
    return std::regex_search(index, match, entry) ? match[1].str() : std::string();
  }

  // The pages of the classes that describe the member (an element with its id).
  std::vector<std::string> ClassPagesWith(const std::string& member) const {
    std::vector<std::string> pages;
    for (const auto& [page, ids] : anchors)
      if (page.rfind("class_", 0) == 0 && ids.count(member)) pages.push_back(page);
    return pages;
  }
};

const HelpPages& Pages() {
  static const HelpPages pages;
  return pages;
}

// Every keyword of the shared token vocabulary: the quoted names.
std::vector<std::string> VocabularyKeywords() {
  std::vector<std::string> words;
  std::istringstream lines(ReadFile(ORX_VOCABULARY_FILE));
  static const std::regex quoted("^\"([^\"]+)\"=\\d+");
  std::smatch match;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, match, quoted)) words.push_back(match[1]);
  return words;
}

// Every built-in member, from the lists the interpreter's tables are built from.
std::vector<std::string> BuiltinMembers() {
  std::vector<std::string> names{"color"};
#define ORX_NAME_OF_METHOD(name) names.push_back(#name);
#define ORX_NAME_OF_PROPERTY(Suffix, name) names.push_back(#name);
  ORX_ALL_SCRIPT_METHODS(ORX_NAME_OF_METHOD)
  ORX_ALL_SCRIPT_PROPERTIES(ORX_NAME_OF_PROPERTY)
#undef ORX_NAME_OF_METHOD
#undef ORX_NAME_OF_PROPERTY
  return names;
}

// A message text as it stands in the page's HTML source.
std::string AsHtml(const wchar_t* text) {
  std::string html;
  for (const wchar_t* c = text; *c; ++c) {
    switch (*c) {
      case L'&': html += "&amp;"; break;
      case L'<': html += "&lt;"; break;
      case L'>': html += "&gt;"; break;
      default: html += static_cast<char>(*c);
    }
  }
  return html;
}

TEST(HelpCoverage, EveryKeywordOfTheLanguageHasAnIndexEntryThatLeadsToItsPlace) {
  const std::vector<std::string> words = VocabularyKeywords();
  ASSERT_FALSE(words.empty()) << ORX_VOCABULARY_FILE;
  for (const std::string& word : words) {
    const std::string target = Pages().IndexTarget(word);
    EXPECT_FALSE(target.empty()) << "no index entry for " << word;
    if (!target.empty()) {
      EXPECT_TRUE(Pages().Leads(target)) << word << " leads to " << target;
    }
  }
}

TEST(HelpCoverage, EveryBuiltinMemberIsDescribedOnAClassPageAndIndexedThere) {
  for (const std::string& member : BuiltinMembers()) {
    const std::vector<std::string> pages = Pages().ClassPagesWith(member);
    EXPECT_FALSE(pages.empty()) << "no class page describes " << member;
    // F1 on the member lands on its entry, whose link is a class page's row of the member.
    const std::string target = Pages().IndexTarget(member);
    EXPECT_TRUE(target.rfind("class_", 0) == 0 && target.find("#" + member) != std::string::npos)
        << member << " is indexed at '" << target << "'";
    EXPECT_TRUE(Pages().Leads(target)) << member << " leads to " << target;
  }
}

TEST(HelpCoverage, EveryNumberedMessageIsListedWithItsTextAndItsCodeHasAnAnchor) {
  const std::string& page = Pages().text.at("errors.html");
  static const std::regex code("^([EW]\\d+): ");
  int listed = 0;
  for (int number = 1; number < 10000; ++number) {
    const wchar_t* text = GetMessageText(number);
    if (!text) continue;
    ++listed;
    const std::string row = "id=\"msg" + std::to_string(number) + "\"";
    const std::size_t at = page.find(row);
    ASSERT_NE(at, std::string::npos) << "no row for message " << number;
    const std::size_t rowEnd = page.find("</tr>", at);
    EXPECT_NE(page.substr(at, rowEnd - at).find(AsHtml(text)), std::string::npos)
        << "message " << number << " is not listed with its text";
    std::smatch match;
    const std::string html = AsHtml(text);
    if (std::regex_search(html, match, code)) {
      EXPECT_TRUE(Pages().HasAnchor("errors.html", match[1])) << match[1];
      EXPECT_TRUE(Pages().Leads(Pages().IndexTarget(match[1]))) << match[1] << " is not indexed";
    }
  }
  EXPECT_GT(listed, 0);
}

TEST(HelpCoverage, EveryLinkBetweenThePagesLeadsToAPlaceThatIsThere) {
  static const std::regex link("href=\"([^\"]+)\"");
  for (const auto& [name, text] : Pages().text) {
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      std::string href = (*it)[1];
      if (href.rfind("http", 0) == 0 || href == "style.css") continue;
      if (href[0] == '#') href = name + href;
      EXPECT_TRUE(Pages().Leads(href)) << name << " links to " << href;
    }
  }
}

}  // namespace
