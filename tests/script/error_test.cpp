/*
 * Checks the text that script errors and messages produce and where that text goes. The fixture
 * sets the global source position and main frame that CError reads while it is being built, so a
 * test changes those globals first, then builds an error and compares its message. Later tests
 * send output through the fake frame and read back the pane calls and message boxes it recorded.
 * With a null frame installed, the document name comes out empty, pane output is dropped and the
 * save error goes to standard error.
 */
#include "script/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "script/main_frame.h"
#include "script/messages.h"
#include "script/source_position.h"
#include "tests/support/fake_main_frame.h"

namespace {

// A frame that knows demo.orx as index 10 and a current position at its line 12, column 5; the
// position and the global frame are put back afterwards.
class ErrorTest : public testing::Test {
protected:
  // The initialisers save the global position before the body overwrites it; the destructor relies
  // on those saved values.
  ErrorTest()
      : savedIndex_(g_sourceFileIndex), savedLine_(g_sourceLine), savedColumn_(g_sourceColumn), installed_(&frame_) {
    demoIndex_ = frame_.GetFileIndex(L"demo.orx");
    SetSourcePosition(demoIndex_, 12, 5);
  }
  ~ErrorTest() override { SetSourcePosition(savedIndex_, savedLine_, savedColumn_); }

  FakeMainFrame frame_;
  std::int32_t demoIndex_ = 0;

private:
  std::int32_t savedIndex_;
  std::int32_t savedLine_;
  std::int32_t savedColumn_;
  // Declared after frame_, so it is destroyed first and the fake frame is uninstalled while it
  // still exists.
  ScopedMainFrame installed_;
};

TEST_F(ErrorTest, MessageNamesDocumentLineAndColumn) {
  ASSERT_EQ(demoIndex_, 10);
  // The arguments fill the text in order. The printed code does not follow from the number by a
  // fixed offset: 3024 prints E109 but 3043 prints E136.
  EXPECT_EQ(CError(kMsgUnknownVariable, L"speed").GetMessage(), L"demo.orx (12, 5): E119: Unknown variable: 'speed'");
  EXPECT_EQ(CError(3024, std::wstring(L"box"), 1, 3).GetMessage(), L"demo.orx (12, 5): E109: box: 1 to 3 arguments expected");
  EXPECT_EQ(CError(3043, 7).GetMessage(), L"demo.orx (12, 5): E136: Index '7' is out of bounds");
}

TEST_F(ErrorTest, UnsetOrNonPositivePositionsPrintAsZero) {
  // Index -1 has no name, so the prefix begins with the space before the bracket, and negative
  // numbers print as 0.
  SetSourcePosition(-1, -1, -1);
  EXPECT_EQ(CError(kMsgStackOverflow).GetMessage(), L" (0, 0): E125: Stack overflow");
  SetSourcePosition(demoIndex_, 0, -1);
  EXPECT_EQ(CError(kMsgStackOverflow).GetMessage(), L"demo.orx (0, 0): E125: Stack overflow");
}

TEST_F(ErrorTest, UnknownIndexOrNoFrameGivesAnEmptyName) {
  SetSourcePosition(77, 3, 4);
  EXPECT_EQ(CError(kMsgStackOverflow).GetMessage(), L" (3, 4): E125: Stack overflow");
  SetSourcePosition(demoIndex_, 3, 4);
  // Names are looked up through the global frame, so even the valid index 10 prints no name while
  // this is in scope.
  ScopedMainFrame noFrame(nullptr);
  EXPECT_EQ(CError(kMsgStackOverflow).GetMessage(), L" (3, 4): E125: Stack overflow");
}

TEST_F(ErrorTest, NumberWithoutTextGivesErrorAndTheNumber) {
  // Without a text for 1234 the arguments are dropped, and the word "error" with the number
  // replaces the E code.
  EXPECT_EQ(CError(1234, L"unused", 5).GetMessage(), L"demo.orx (12, 5): error 1234");
}

TEST_F(ErrorTest, SurplusArgumentsAreIgnored) {
  EXPECT_EQ(CError(kMsgStackOverflow, L"x", 3).GetMessage(), L"demo.orx (12, 5): E125: Stack overflow");
  EXPECT_EQ(CError(kMsgArraySizeUnequal, L"+").GetMessage(),
            L"demo.orx (12, 5): E104: Size of arrays is unequal. Cannot apply operator");
}

TEST_F(ErrorTest, NeglectableErrorIsCaughtByItsOwnTypeOrAsCError) {
  const std::wstring expected = L"demo.orx (12, 5): E134: This object of type 'Box' does not support the property 'mass'";
  try {
    throw CNeglectableError(kMsgPropertyNotSupported, L"Box", L"mass");
  } catch (const CError& e) {
    EXPECT_EQ(e.GetMessage(), expected);
  }
  bool caughtAsNeglectable = false;
  try {
    // C++ takes the first handler that matches, so the derived type has to stand before CError; in
    // the other order the flag would stay false.
    throw CNeglectableError(kMsgMethodNotSupported, L"Box", L"spin");
  } catch (const CNeglectableError&) {
    caughtAsNeglectable = true;
  } catch (const CError&) {
  }
  EXPECT_TRUE(caughtAsNeglectable);
}

TEST_F(ErrorTest, MessageIsFixedWhenTheErrorIsBuilt) {
  const CError error(kMsgUnknownVariable, L"speed");
  SetSourcePosition(demoIndex_, 40, 2);
  const CError copy = error;
  EXPECT_EQ(error.GetMessage(), L"demo.orx (12, 5): E119: Unknown variable: 'speed'");
  EXPECT_EQ(copy.GetMessage(), error.GetMessage());
  EXPECT_EQ(FormatSourcePosition(), L"demo.orx (40, 2): ");
}

TEST_F(ErrorTest, WriteToOutputAppendsTheMessageAndALineEndToTheOutputPane) {
  CError(kMsgUserStop).WriteToOutput();
  const auto outputs = frame_.Outputs();
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].pane, kOutputPane);
  EXPECT_EQ(outputs[0].text, L"demo.orx (12, 5): User stop\r\n");
  EXPECT_FALSE(outputs[0].clearFirst);

  // frame_ still exists but is no longer the global frame, so its count stays at 1.
  ScopedMainFrame noFrame(nullptr);
  CError(kMsgUserStop).WriteToOutput();  // dropped without a frame
  EXPECT_EQ(frame_.Outputs().size(), 1u);
}

TEST_F(ErrorTest, OutputMessageFramesTheTextWithLineEnds) {
  // No source position is put in front here, unlike in CError. Each text gets a line end on both
  // sides, so 1234, which has no text, leaves just the two line ends.
  OutputMessage(kMsgScriptReady, {});
  OutputMessageOf(kMsgMeshRedundantFaces, L"cube", 3);
  OutputMessage(1234, {L"x"});
  EXPECT_EQ(frame_.PaneText(kOutputPane),
            L"\r\nEvaluation of script ready.\r\n"
            L"\r\nW203: Mesh 'cube': 3 redundant face(s)\r\n"
            L"\r\n\r\n");
  for (const auto& call : frame_.Outputs()) EXPECT_FALSE(call.clearFirst);
}

TEST_F(ErrorTest, SaveFileErrorShowsTheSystemTextAndTheCodeInHex) {
  // Set directly before the call, since a library call in between could change errno. EACCES is
  // 13, hence the d in the second text.
  errno = ENOENT;
  ShowSaveFileError();
  errno = EACCES;
  ShowSaveFileError();
  const auto boxes = frame_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, L"Error");
  EXPECT_EQ(boxes[0].text, L"Save file failed: No such file or directory (2)");
  EXPECT_EQ(boxes[1].text, L"Save file failed: Permission denied (d)");
}

TEST_F(ErrorTest, SaveFileErrorWithoutFrameGoesToStandardError) {
  ScopedMainFrame noFrame(nullptr);
  testing::internal::CaptureStderr();
  errno = ENOENT;
  ShowSaveFileError();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Save file failed: No such file or directory (2)\n");
}

}  // namespace
