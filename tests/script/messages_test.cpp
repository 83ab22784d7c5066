/*
 * Checks GetMessageText in three ways: a sample of numbers must give exactly the expected text,
 * numbers without an entry must give nullptr, and the named constants must lead to texts that are
 * not empty. The texts are compared unformatted, with their placeholders still in them.
 */
#include "script/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Spacing is part of what is compared: the text of 3071 ends in a space and that of 3080 has two
// spaces after "than". A changed text has to be changed here as well.
TEST(MessagesTest, TextsAreExactlyTheUsersTexts) {
  struct Case {
    int number;
    const wchar_t* text;
  };
  const Case cases[] = {
      {2001, L"W202: Mesh '%s' is not closed. Mechanical properties will be inaccurate."},
      {2003, L"Evaluation of script ready."},
      {2007,
       L"W205: Mesh '%s': %d incorrect oriented face(s). Mechanical properties will be inaccurate. Shadows will be "
       L"incorrect."},
      {2008, L"W206: Mesh '%s': tetrahedral meshing failed (%d)"},
      {3001, L"E9002: Clear: Value is const"},
      {3014, L"E104: Size of arrays is unequal. Cannot apply operator"},
      {3027, L"E112: %s: argument %d should be an 3 element vector"},
      {3034, L"E119: Unknown variable: '%s'"},
      {3042, L"E133: This object of type '%s' does not support the method '%s'"},
      {3054, L"E134: Value does not evaluate to an object for referring to member '%s'"},
      {3060, L"User stop"},
      {3068, L"E134: This object of type '%s' does not support the property '%s'"},
      {3071, L"Cannot find file '%s' "},
      {3080, L"E153: simulator.minStepSize is larger than  simulator.stepSize"},
      {3087, L"E160: Event handling function must be an user defined function"},
      {3088, L"E161: simulator.run: a step of %g s does not advance the time %g s"},
      {3089, L"E162: simulator.run: %s %d: %s is not finite at time %g s"},
      {3090, L"E163: External evaluation stopped after %d s, the time a client waits for its answer"},
      {3101, L"E401: Error on loading import dll '%s'"},
      {3103, L"E403: Error on loading mesh file: %s"},
  };
  for (const Case& c : cases) {
    const wchar_t* text = GetMessageText(c.number);
    // Must come before the comparison, because building a std::wstring from nullptr is undefined
    // behaviour.
    ASSERT_NE(text, nullptr) << c.number;
    EXPECT_EQ(std::wstring(text), c.text) << c.number;
  }
}

TEST(MessagesTest, NumbersOutsideTheTableHaveNoText) {
  // Several of these sit right beside numbers in use: 2009 follows 2008, 3002 follows 3001, 3091
  // follows 3090 and 3104 follows 3103.
  for (int number : {-1, 0, 2000, 2009, 3000, 3002, 3012, 3091, 3100, 3104}) {
    EXPECT_EQ(GetMessageText(number), nullptr) << number;
  }
}

TEST(MessagesTest, EveryNamedNumberHasAText) {
  for (int number : {kMsgMeshNotClosed, kMsgScriptReady, kMsgOutOfMemory, kMsgMeshIncorrectOrientation,
                     kMsgTetrahedralMeshingFailed, kMsgClearConst, kMsgDivideByZero, kMsgArraySizeUnequal,
                     kMsgUnknownVariable, kMsgMethodNotSupported, kMsgNotAnObjectForMember, kMsgUserStop, kMsgDerefUnreferenced, kMsgStackOverflow,
                     kMsgPropertyNotSupported, kMsgIncludingNotPossible, kMsgCannotFindFile}) {
    const wchar_t* text = GetMessageText(number);
    ASSERT_NE(text, nullptr) << number;
    // An empty text would pass the nullptr check, so the first character is looked at too.
    EXPECT_NE(*text, L'\0') << number;
  }
}

}  // namespace
