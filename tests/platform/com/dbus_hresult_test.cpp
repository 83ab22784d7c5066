/*
 * Tests how D-Bus errors become COM-style ones and how those are shown to the user. MapDBusError
 * picks an HRESULT from the error's name, SystemTextOf gives the fixed text of a code, and
 * FormatHResultText joins a text with its code. Scripts may compare these strings, so the tests
 * check them letter by letter, down to the final full stop that some texts have and others lack.
 */
#include <gtest/gtest.h>

#include "platform/com/hresult.h"

namespace {

using namespace platform;

// One row of the table: the error's name and message as they come from the bus, then the code and
// text expected from the mapping.
struct MappingCase {
  const wchar_t* name;
  const wchar_t* message;
  HRESULT hr;
  const wchar_t* text;
};

TEST(ComErrorTest, MapsDBusErrorsToFixedCodesAndTexts) {
  const MappingCase cases[] = {
      {L"org.freedesktop.DBus.Error.ServiceUnknown", L"The name is not activatable", REGDB_E_CLASSNOTREG, L"Class not registered"},
      {L"org.freedesktop.DBus.Error.NameHasNoOwner", L"x", REGDB_E_CLASSNOTREG, L"Class not registered"},
      {L"org.freedesktop.DBus.Error.UnknownMethod", L"x", DISP_E_UNKNOWNNAME, L"Unknown name."},
      {L"org.freedesktop.DBus.Error.UnknownProperty", L"x", DISP_E_UNKNOWNNAME, L"Unknown name."},
      {L"org.freedesktop.DBus.Error.UnknownInterface", L"x", DISP_E_UNKNOWNNAME, L"Unknown name."},
      {L"org.freedesktop.DBus.Error.UnknownObject", L"x", DISP_E_UNKNOWNNAME, L"Unknown name."},
      {L"org.freedesktop.DBus.Error.InvalidArgs", L"x", E_INVALIDARG, L"The parameter is incorrect."},
      {L"org.freedesktop.DBus.Error.InvalidSignature", L"x", E_INVALIDARG, L"The parameter is incorrect."},
      {L"org.qtproject.QtDBus.Error.InvalidSignature", L"x", E_INVALIDARG, L"The parameter is incorrect."},
      {L"org.freedesktop.DBus.Error.NoReply", L"x", RPC_E_SERVER_UNAVAILABLE, L"The RPC server is unavailable."},
      {L"org.freedesktop.DBus.Error.Timeout", L"x", RPC_E_SERVER_UNAVAILABLE, L"The RPC server is unavailable."},
      {L"org.freedesktop.DBus.Error.TimedOut", L"x", RPC_E_SERVER_UNAVAILABLE, L"The RPC server is unavailable."},
      {L"org.freedesktop.DBus.Error.Disconnected", L"x", RPC_E_SERVER_UNAVAILABLE, L"The RPC server is unavailable."},
      {L"org.freedesktop.DBus.Error.NoServer", L"x", RPC_E_SERVER_UNAVAILABLE, L"The RPC server is unavailable."},
      // Everything else keeps the peer's message, the only text that says what went wrong.
      {L"org.freedesktop.DBus.Error.AccessDenied", L"Rejected send message", E_FAIL, L"Rejected send message"},
      {L"com.example.Error.Timeout", L"The widget timed out", E_FAIL, L"The widget timed out"},
      {L"org.freedesktop.DBus.Error.UnknownMethodX", L"odd", E_FAIL, L"odd"},
      {L"com.example.Failed", L"", E_FAIL, L"Unspecified error"},
  };
  // For known names the peer's message must give way to the fixed text, and names must match in
  // full: UnknownMethodX and another domain's Timeout both fall through to E_FAIL. An empty
  // message there is replaced by the text of E_FAIL.
  for (const MappingCase& c : cases) {
    const ComError error = MapDBusError(c.name, c.message);
    EXPECT_EQ(error.hr, c.hr) << c.name;
    EXPECT_EQ(error.text, c.text);
  }
}

TEST(ComErrorTest, FormatsTextAndLowerCaseHex) {
  EXPECT_EQ(FormatHResultText(ComError{REGDB_E_CLASSNOTREG, SystemTextOf(REGDB_E_CLASSNOTREG)}),
            L"Class not registered (80040154)");
  EXPECT_EQ(FormatHResultText(ComError{RPC_E_SERVER_UNAVAILABLE, SystemTextOf(RPC_E_SERVER_UNAVAILABLE)}),
            L"The RPC server is unavailable. (800706ba)");
  EXPECT_EQ(FormatHResultText(ComError{E_FAIL, L"Boom"}), L"Boom (80004005)");
  // Without a text the code stands alone in its brackets, with no space before it.
  EXPECT_EQ(FormatHResultText(ComError{static_cast<HRESULT>(0x8000FFFFu), L""}), L"(8000ffff)");
}

TEST(ComErrorTest, KnowsTheFixedTextsOfItsCodesOnly) {
  EXPECT_EQ(SystemTextOf(DISP_E_UNKNOWNNAME), L"Unknown name.");
  EXPECT_EQ(SystemTextOf(E_INVALIDARG), L"The parameter is incorrect.");
  EXPECT_EQ(SystemTextOf(E_FAIL), L"Unspecified error");
  EXPECT_EQ(SystemTextOf(MK_E_SYNTAX), L"Invalid syntax");
  EXPECT_EQ(SystemTextOf(E_POINTER), L"Invalid pointer");
  EXPECT_EQ(SystemTextOf(E_OUTOFMEMORY), L"Not enough memory resources are available to complete this operation.");
  // Unknown codes and success both have an empty text rather than a placeholder.
  EXPECT_EQ(SystemTextOf(static_cast<HRESULT>(0x80001234u)), L"");
  EXPECT_EQ(SystemTextOf(S_OK), L"");
}

}  // namespace
