// Objects of other programs in scripts, against the test service on a private bus: creation and
// its errors, late-bound calls and properties, events connected to script functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/utf8.h"
#include "tests/interp/automation_test_host.h"
#include "tests/platform/com/test_service_fixture.h"

namespace {

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  // The size test must come first: with a longer end the unsigned subtraction would wrap and
  // compare would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Bases are destroyed in reverse order, so the execution control is gone before the service
// fixture's destructor runs.
class ComObjectTest : public orx_test::TestServiceFixture, protected AutomationFixture {
protected:
  // The last line of a run: its error, or "Evaluation of script ready.".
  std::wstring LastLine(const std::wstring& text) { return RunScript(text).back(); }

  // The lines a run printed between the banner and its last line.
  std::vector<std::wstring> Printed(const std::wstring& text) {
    std::vector<std::wstring> lines = RunScript(text);
    // A completed run begins with the banner and a blank line: {banner, "", "3", ready} gives
    // {"3"}. A shorter list, such as RunScript's single failure line, is returned whole so that it
    // shows up in the failed comparison.
    if (lines.size() < 3) return lines;
    return {lines.begin() + 2, lines.end() - 1};
  }
};

TEST_F(ComObjectTest, CreationErrorsCarryTheirNumbersAndTheMappedTexts) {
  struct Case {
    const wchar_t* script;
    const wchar_t* error;
  };
  // The match is exact, case included: getObject's own messages spell it GetObject for argument
  // errors and getObject for a failed creation. The hexadecimal number in brackets is the HRESULT.
  const Case cases[] = {
      {L"createObject();", L"E109: createObject: 1 to 2 arguments expected"},
      {L"createObject(\"a\", \"b\", \"c\");", L"E109: createObject: 1 to 2 arguments expected"},
      {L"createObject(\"\");", L"E145: createObject: argument 1 should be a string"},
      {L"createObject(\"org.orrikan.NoSuchService\");",
       L"E151: createObject: 'org.orrikan.NoSuchService' not found in registry. Class not registered (80040154)"},
      {L"createObject(\"org.orrikan.TestService\", \"unix:path=/nonexistent/bus\");",
       L"E149: createObject: Cannot create 'org.orrikan.TestService' on location 'unix:path=/nonexistent/bus'. "
       L"The RPC server is unavailable. (800706ba)"},
      {L"getObject(\"a\", \"b\");", L"E106: GetObject: 1 argument expected"},
      {L"getObject(\"\");", L"E145: GetObject: argument 1 should be a string"},
      {L"getObject(\"not a bus name\");", L"E152: getObject: Cannot create 'not a bus name'. Invalid syntax (800401e4)"},
      {L"var c = createObject(\"org.orrikan.TestService\");\nc.Nope;",
       L"E146: Com object org.orrikan.TestService: 'Nope' not found. Unknown name. (80020006)"},
      {L"var c = createObject(\"org.orrikan.TestService\");\nc.Nope(1);",
       L"E146: Com object org.orrikan.TestService: 'Nope' not found. Unknown name. (80020006)"},
      {L"var c = createObject(\"org.orrikan.TestService\");\nc.Add(1, 2, 3);",
       L"E147: Com object org.orrikan.TestService: COM failed: The parameter is incorrect. (80070057)"},
      // A put the service refuses is an error, not a silent success.
      {L"var c = createObject(\"org.orrikan.TestService\");\nc.Value = \"text\";",
       L"E147: Com object org.orrikan.TestService: COM failed: The parameter is incorrect. (80070057)"},
  };
  for (const Case& c : cases) {
    const std::wstring last = LastLine(c.script);
    // An error line starts with the script's path and position, which change with the temporary
    // folder, so only its end is compared.
    EXPECT_TRUE(EndsWith(last, c.error)) << platform::WideToUtf8(c.script) << "\n  gave: " << platform::WideToUtf8(last);
  }
}

TEST_F(ComObjectTest, MethodsAndPropertiesAreLateBound) {
  // The value 5 is read back through c and again through getObject, which shows that both reach
  // the same state in the service. The last call names the object path after the service name.
  EXPECT_EQ(Printed(L"var c = createObject(\"org.orrikan.TestService\");\n"
                    L"print(c.Add(1, 2), newline);\n"
                    L"c.Value = 5;\n"
                    L"print(c.Value, newline);\n"
                    L"print(getObject(\"org.orrikan.TestService\").Value, newline);\n"
                    L"print(c, newline);\n"
                    L"print(c.Echo({1, {2, \"three\"}}), newline);\n"
                    L"print(createObject(\"org.orrikan.TestService:/org/orrikan/TestService\").Add(2, 2), newline);\n"),
            (std::vector<std::wstring>{L"3", L"5", L"5", L"Com object org.orrikan.TestService", L"{1, {2, three}}", L"4"}));
}

TEST_F(ComObjectTest, AScriptFunctionAssignedToASignalHandlesItUntilZeroIsAssigned) {
  // The first loop waits for the signal to arrive; if it never did, RunScript would time out and
  // its failure line would be compared. The second loop gives the signal with 8 time to come in
  // after the handler is removed: a handler still connected would print a further line and make
  // got 2.
  EXPECT_EQ(Printed(L"var c = createObject(\"org.orrikan.TestService\");\n"
                    L"var got = 0;\n"
                    L"function onChanged(code, text) { print(\"changed \", code, \" \", text, newline); got++; };\n"
                    L"c.Changed = onChanged;\n"
                    L"c.Emit(7, \"x\");\n"
                    L"var i = 0;\n"
                    L"while (got == 0) { i++; }\n"
                    L"c.Changed = 0;\n"
                    L"c.Emit(8, \"y\");\n"
                    L"i = 0;\n"
                    L"while (i < 100000) { i++; }\n"
                    L"print(\"got \", got, newline);\n"),
            (std::vector<std::wstring>{L"changed 7 x", L"got 1"}));
}

TEST_F(ComObjectTest, AnErrorInAHandlerIsShownAndTheScriptGoesOn) {
  // The handler counts before it fails on the undeclared name, so the waiting loop can end even
  // though the call raises an error.
  const std::vector<std::wstring> lines = Printed(
      L"var c = createObject(\"org.orrikan.TestService\");\n"
      L"var calls = 0;\n"
      L"function failing(code, text) { calls++; return code / missing; };\n"
      L"c.Changed = failing;\n"
      L"c.Emit(1, \"a\");\n"
      L"while (calls == 0) { }\n"
      L"print(\"after\", newline);\n");
  // Fatal, because the lines below index both entries; the message itself allows for an empty
  // list.
  ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : platform::WideToUtf8(lines[0]));
  EXPECT_NE(lines[0].find(L"missing"), std::wstring::npos) << platform::WideToUtf8(lines[0]);
  EXPECT_EQ(lines[1], L"after");
}

}  // namespace

namespace {

TEST_F(ComObjectTest, TheInspectPaneShowsPropertiesMethodsAndEventsInOrder) {
  RunScript(L"var c = createObject(\"org.orrikan.TestService\");\nc.Value = 3;\n");
  const std::vector<std::wstring> labels = host_.InspectLabels();
  // Value shows the 3 that the script put. A method without parameters keeps the blanks inside
  // both brackets, hence the two in Quit.
  const std::vector<std::wstring> expected = {
      L"c = Com object org.orrikan.TestService",
      L"properties", L"Value = 3",
      L"methods", L"Add( a, b )", L"Echo( x )", L"Emit( code, text )", L"Quit(  )",
      L"events", L"Changed( code, text )",
  };
  // Other labels may stand before the object, so the comparison starts at its own label.
  const auto first = std::find(labels.begin(), labels.end(), expected.front());
  ASSERT_NE(first, labels.end());
  // The length is capped at what is left, so a list that is too short fails the comparison instead
  // of being read past its end: with 8 labels left, 8 are copied and differ from the 10 expected.
  EXPECT_EQ(std::vector<std::wstring>(first, first + std::min<std::ptrdiff_t>(labels.end() - first, expected.size())),
            expected);
}

}  // namespace
