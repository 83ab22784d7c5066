/*
 * Tests the parsing of object names and type signatures, which works on text alone and needs no
 * bus. An object name is a bus name, optionally followed by a colon and a path; without the path,
 * one is derived from the name. A signature is cut into its complete types, and a malformed one is
 * refused as a whole.
 */
#include <gtest/gtest.h>

#include "platform/com/dbus_names.h"

namespace {

using namespace platform;

struct NameCase {
  const wchar_t* text;
  const wchar_t* busName;  // null: not a valid object name
  const wchar_t* path;
};

TEST(DBusNamesTest, ObjectNamesSplitIntoBusNameAndPath) {
  const NameCase cases[] = {
      {L"org.orrikan.TestService", L"org.orrikan.TestService", L"/org/orrikan/TestService"},
      {L"Orrikan.Parser", L"Orrikan.Parser", L"/Orrikan/Parser"},
      {L"org.orrikan.TestService:/a/b_2", L"org.orrikan.TestService", L"/a/b_2"},
      {L"org.orrikan.TestService:/", L"org.orrikan.TestService", L"/"},
      {L"org.my-app.X", L"org.my-app.X", L"/org/my_app/X"},  // '-' is not allowed in paths
      {L":1.42:/obj", L":1.42", L"/obj"},
      {L"", nullptr, nullptr},
      {L"Parser", nullptr, nullptr},            // a bus name has two elements at least
      {L"org..x", nullptr, nullptr},
      {L"1org.x", nullptr, nullptr},
      {L"org.x y", nullptr, nullptr},
      {L"org.x:/a/", nullptr, nullptr},
      {L"org.x:/a//b", nullptr, nullptr},
      {L"http://example.com/x", nullptr, nullptr},
      {L":1.42", nullptr, nullptr},              // a unique name has no path of its own
  };
  for (const NameCase& c : cases) {
    std::wstring busName, path;
    // The colon in front of a unique name such as :1.42 must not be taken for the one before the
    // path.
    const bool valid = SplitObjectName(c.text, busName, path);
    EXPECT_EQ(valid, c.busName != nullptr) << c.text;
    // Rows for invalid names hold null pointers, which must not be compared as strings.
    if (valid && c.busName) {
      EXPECT_EQ(busName, c.busName);
      EXPECT_EQ(path, c.path);
    }
  }
}

TEST(DBusNamesTest, SignaturesSplitIntoCompleteTypes) {
  std::vector<std::string> types;
  // An array takes exactly one complete type after it, so "aavv" splits into "aav" and a separate
  // "v".
  ASSERT_TRUE(SplitSignature("ia{sv}(is)aavv", types));
  EXPECT_EQ(types, (std::vector<std::string>{"i", "a{sv}", "(is)", "aav", "v"}));
  ASSERT_TRUE(SplitSignature("", types));
  // The types of the previous call must be gone, as an empty signature is valid and holds none.
  EXPECT_TRUE(types.empty());
  // Among these are arrays without an element, an empty struct, dictionaries with a variant key or
  // the wrong number of types, and a dictionary entry outside an array.
  for (const char* bad : {"a", "()", "a{vs}", "a{s}", "a{sii}", "(i", "z", "{sv}", "i)"}) {
    EXPECT_FALSE(SplitSignature(bad, types)) << bad;
  }
  EXPECT_TRUE(IsSingleCompleteType("a(ia{s(ad)})"));
  EXPECT_FALSE(IsSingleCompleteType("ii"));
  EXPECT_FALSE(IsSingleCompleteType(""));
  std::string tooDeep(33, 'a');  // arrays nest 32 deep at most
  // The element type makes the signature complete, so the depth of 33 is the one reason left to
  // refuse it.
  tooDeep += 'i';
  EXPECT_FALSE(IsSingleCompleteType(tooDeep));
}

}  // namespace
