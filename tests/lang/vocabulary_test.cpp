/*
 * Checks that the compiled token name tables and the vocabulary files give the same number to the
 * same name. ReadVocabulary turns a file into a map from number to name, which the later tests
 * compare with kTokenNames and with the map of a second file. The earlier tests need no file and
 * pin single entries and the limits of the name queries.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "lang/latin1.h"
#include "lang/token_names.h"

namespace {

// Number -> name as the name table writes it, from one of ANTLR's vocabulary files: `NAME=n` is
// NAME, `"keyword"=n` and `LITERAL_x="keyword"=n` the quoted keyword, `NAME("op")=n` the operator's
// characters. The first line that is no comment names the vocabulary and is skipped.
std::map<int, std::string> ReadVocabulary(const char* path) {
  std::ifstream file(path);
  // This check doesn't stop the function: a file that can't be opened is reported and gives an
  // empty map.
  EXPECT_TRUE(file) << path;
  std::map<int, std::string> names;
  bool seenName = false;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    if (!seenName) {
      seenName = true;
      continue;
    }
    // The last equals sign is the separator, since an operator may contain one itself:
    // NAME("=")=240 splits before 240 and yields the name "=".
    const std::size_t equals = line.rfind('=');
    const std::size_t firstQuote = line.find('"');
    const std::size_t lastQuote = line.rfind('"');
    if (equals == std::string::npos || equals == 0) {
      ADD_FAILURE() << "unreadable line: " << line;
      continue;
    }
    std::string name = line.substr(0, equals);
    // Without quotes both positions are npos, so neither branch applies and the bare name stays.
    // The test for a position above 0 keeps the index before the quote valid.
    if (firstQuote < lastQuote && firstQuote > 0 && line[firstQuote - 1] == '(') {
      name = line.substr(firstQuote + 1, lastQuote - firstQuote - 1);  // NAME("op")
    } else if (firstQuote < lastQuote) {
      name = line.substr(firstQuote, lastQuote - firstQuote + 1);  // [LITERAL_x=]"keyword"
    }
    const int number = std::stoi(line.substr(equals + 1));
    // A repeated number is reported, and the later name then replaces the earlier one.
    EXPECT_EQ(names.count(number), 0u) << "type declared twice: " << number;
    names[number] = name;
  }
  return names;
}

TEST(Vocabulary, NameTableHoldsTheRuntimeAndLanguageNames) {
  EXPECT_STREQ(kTokenNames[0], L"<0>");
  EXPECT_STREQ(kTokenNames[1], L"EOF");
  EXPECT_STREQ(kTokenNames[2], L"<2>");
  EXPECT_STREQ(kTokenNames[3], L"NULL_TREE_LOOKAHEAD");
  EXPECT_STREQ(kTokenNames[4], L"FUNCTION_CALL");
  EXPECT_STREQ(kTokenNames[64], L"\"for\"");
  EXPECT_STREQ(kTokenNames[84], L"\"Light\"");
  EXPECT_STREQ(kTokenNames[85], L"T_DOT");
  EXPECT_STREQ(kTokenNames[86], L"\"RGB\"");
  EXPECT_STREQ(kTokenNames[239], L"IDENT");
  EXPECT_STREQ(kTokenNames[240], L"=");
  EXPECT_STREQ(kTokenNames[274], L"STRING_LITERAL");
  EXPECT_STREQ(kTokenNames[283], L"INCLUDE");
  EXPECT_STREQ(kTokenNames[292], L"ESC_STRING");
}

TEST(Vocabulary, NameQueriesAnswerOnlyForTheVocabulary) {
  EXPECT_STREQ(TokenName(238), L"\"SYNC_ALWAYS\"");
  EXPECT_EQ(TokenName(-1), nullptr);
  EXPECT_EQ(TokenName(kTokenTypeCount), nullptr);
  const char* const* narrow = NarrowTokenNames();
  EXPECT_STREQ(narrow[64], "\"for\"");
  EXPECT_STREQ(narrow[265], "<<");
  EXPECT_STREQ(narrow[kTokenTypeCount], "");
}

TEST(Vocabulary, FileAndNameTableAgreeOnEveryType) {
  const std::map<int, std::string> names = ReadVocabulary(ORX_LANG_VOCABULARY_FILE);
  // Must stop the test on a mismatch, because begin() and rbegin() below can't be dereferenced on
  // an empty map. Map keys are unique, so this size together with the first and last number leaves
  // no gap: a count of 293 means 289 names, from 4 to 292.
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kTokenTypeCount - 4));
  EXPECT_EQ(names.begin()->first, 4);
  EXPECT_EQ(names.rbegin()->first, kTokenTypeCount - 1);
  for (const auto& [number, name] : names) {
    EXPECT_EQ(NarrowLatin1(kTokenNames[static_cast<std::size_t>(number)]), name)
        << "type " << number;
  }
}

TEST(Vocabulary, GeneratedLexerNumbersNothingBeyondTheFile) {
  // A lexer rule missing from the vocabulary would be numbered 293 and up by the generator.
  EXPECT_EQ(ReadVocabulary(ORX_LANG_EXPORTED_VOCABULARY_FILE),
            ReadVocabulary(ORX_LANG_VOCABULARY_FILE));
}

}  // namespace
