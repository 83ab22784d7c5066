// A main frame as the program makes it, for the tests of its commands: shown, its message boxes
// recorded instead of shown, and gone (with its documents) when the test ends.
#pragma once

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/script_view.h"
#include "app/main_frame/main_frame.h"
#include "script/main_frame.h"
#include "tests/app/app_test_support.h"
#include "tests/app/pane_test_host.h"

class FrameTest : public AppTest {
protected:
  ~FrameTest() override {
    frame_.reset();
    g_mainFrame = nullptr;
  }

  CMainFrame& OpenFrame() {
    // The program has one frame: an earlier one goes before the next is made.
    frame_.reset();
    frame_ = std::make_unique<CMainFrame>();
    g_mainFrame = frame_.get();
    frame_->showMessageBox = [this](const std::wstring&, const std::wstring& text) { boxes_.push_back(text); };
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame_->isVisible(); }));
    return *frame_;
  }

  // Opens a script file with the text as the active document.
  CScriptView& OpenScript(const std::string& name, const std::string& text) {
    EXPECT_EQ(frame_->OpenScriptFile(files_.Write(name, text)), 0);
    CScriptView* view = frame_->ActiveView();
    EXPECT_NE(view, nullptr);
    return *view;
  }

  CTempFolder files_;
  std::unique_ptr<CMainFrame> frame_;
  std::vector<std::wstring> boxes_;
};
