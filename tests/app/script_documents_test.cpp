// The frame's script documents: names and indexes, byte-exact files, saving, the save questions,
// the recent files, positions shown from script threads, and runs over unsaved texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/editor/script_view.h"
#include "app/main_frame/command_table.h"
#include "app/main_frame/main_frame.h"
#include "app/main_frame/mdi_tab_area.h"
#include "app/panes/output_view.h"
#include "interp/run_state.h"
#include "platform/settings/settings.h"
#include "platform/text/utf8.h"
#include "tests/app/app_test_support.h"
#include "tests/app/pane_test_host.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" and bytes above 0x7f exactly as they are on disk. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(fs::path(platform::WideToUtf8(path)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One call of the frame's showMessageBox, kept in boxes_ in the order of the calls.
struct MessageBox {
  std::wstring caption;
  std::wstring text;
};

// Replaces the frame's modal questions with members: a test sets answer_ before the action that
// asks, then checks questions_ and boxes_. Work handed to the event loop shows its result only
// once a helper or the test processes events.
class ScriptDocumentsTest : public AppTest {
protected:
  // Both functions capture this and are installed outside the fixture, so the destructor has to
  // take them out again.
  ScriptDocumentsTest() {
    SetSaveQuestionFunction([this](QWidget*, const std::wstring& text) {
      questions_.push_back(text);
      return answer_;
    });
    SetSaveAsDialogFunction([this](QWidget*, const std::wstring&) { return saveAsPath_; });
  }
  ~ScriptDocumentsTest() override {
    // The frame goes first, while the hooks and the vectors they write to still exist. Left to
    // member destruction, boxes_ and questions_ would go before frame_, as they are declared after
    // it.
    frame_.reset();
    g_mainFrame = nullptr;
    SetSaveQuestionFunction(nullptr);
    SetSaveAsDialogFunction(nullptr);
  }

  // A frame as the program makes it, once it is shown; its boxes are recorded, not shown.
  CMainFrame& OpenFrame() {
    // The program has one frame: an earlier one goes before the next is made, as its run's root
    // (a global) must stop before another starts.
    frame_.reset();
    // g_mainFrame is set before any events are processed, so code that runs from the event loop
    // already finds the frame through the global.
    frame_ = std::make_unique<CMainFrame>();
    g_mainFrame = frame_.get();
    frame_->showMessageBox = [this](const std::wstring& caption, const std::wstring& text) {
      boxes_.push_back({caption, text});
    };
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a reference cannot do.
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame_->isVisible(); }));
    return *frame_;
  }

  // Closes the document's window (it may ask to save) and lets the deletion happen.
  bool CloseDocument(CScriptView* view) {
    // The area holds the view inside a QMdiSubWindow, so the window is looked up by its widget.
    // The result is false both when no window holds the view and when the close is refused, as
    // after a Cancel.
    QMdiSubWindow* window = nullptr;
    for (QMdiSubWindow* w : frame_->Documents()->Area()->subWindowList()) {
      if (w->widget() == view) window = w;
    }
    const bool closed = window != nullptr && window->close();
    // Qt defers deleteLater() to the event loop, and a plain processEvents() need not carry it out
    // here. After a successful close the view pointer must not be used again, so tests read its
    // title or index beforehand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed;
  }

  // Asks the frame for the name stored under the index, which is separate from the view's own
  // Title(). After a save the name is the full path, while the title is just the file name.
  std::wstring NameOf(const CScriptView* view) { return frame_->GetFileName(view->FileIndex()); }

  // Runs the document to its end.
  void RunToEnd(CScriptView& view) {
    // The state is polled while events are processed, so the caller goes on only once it is
    // kRunIdle. A failed ASSERT leaves this helper alone; the calling test continues.
    frame_->Start(view);
    ASSERT_TRUE(frame_->Control().WaitForRunEnd(30000));
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame_->Control().GetRunState() == kRunIdle; }));
    QApplication::processEvents();
  }

  std::wstring OutputText() { return frame_->OutputView()->WideText(); }

  CTempFolder files_;
  std::unique_ptr<CMainFrame> frame_;
  std::vector<MessageBox> boxes_;
  std::vector<std::wstring> questions_;
  // With Cancel as the default, a modified document stays open unless the test chooses another
  // answer.
  SaveAnswer answer_ = SaveAnswer::Cancel;
  // No value means that Save As was cancelled.
  std::optional<std::wstring> saveAsPath_;
};

TEST_F(ScriptDocumentsTest, UntitledNamesCountOnUntilARunStartPurgesTheClosedOnes) {
  CMainFrame& frame = OpenFrame();
  CScriptView* first = frame.OnFileNew();
  CScriptView* second = frame.OnFileNew();
  EXPECT_EQ(NameOf(first), L"Untitled_1");
  EXPECT_EQ(NameOf(second), L"Untitled_2");
  EXPECT_EQ(first->Title(), L"Untitled_1");
  EXPECT_EQ(frame.Documents()->Tabs()->tabText(1), "Untitled_2");
  const std::int32_t secondIndex = second->FileIndex();
  // Both are closed before the third is made, so only remembered names, not open documents, can
  // push the number on to 3.
  ASSERT_TRUE(CloseDocument(first));
  ASSERT_TRUE(CloseDocument(second));
  CScriptView* third = frame.OnFileNew();
  EXPECT_EQ(NameOf(third), L"Untitled_3");
  const std::int32_t thirdIndex = third->FileIndex();
  ASSERT_TRUE(CloseDocument(third));
  // A run start forgets the names of the closed documents.
  ASSERT_EQ(frame.OpenScriptFile(files_.Write("run.orx", "var a = 1;\n")), 0);
  // run.orx is the only document open now, so the start of its run can drop all three untitled
  // names and the numbering begins at 1 again.
  RunToEnd(*frame.ActiveView());
  CScriptView* again = frame.OnFileNew();
  EXPECT_EQ(NameOf(again), L"Untitled_1");
  // Indexes are never given twice.
  EXPECT_GT(again->FileIndex(), thirdIndex);
  EXPECT_GT(thirdIndex, secondIndex);
}

TEST_F(ScriptDocumentsTest, EightBitTextAndMixedLineEndsSaveBackByteIdentical) {
  CMainFrame& frame = OpenFrame();
  // Mixes "\r\n", "\n" and a lone "\r", with an empty line near the end. Bytes such as a single
  // 0x80 are not valid UTF-8, so a round trip through UTF-8 decoding could not give them back.
  std::string bytes = "// caf\xe9\r\nvar a = 1;\nvar b = 2;\rprint(\"\x80\x9f\xa0\xff\");\r\n\n";
  // The counter is an int because a signed char could not reach 0xff and the loop would not end.
  // It adds all 128 values from 0x80 to 0xff.
  for (int b = 0x80; b <= 0xff; ++b) bytes += static_cast<char>(b);
  bytes += "\r\n";
  const std::wstring path = files_.Write("eight_bit.orx", bytes);
  ASSERT_EQ(frame.OpenScriptFile(path), 0);
  CScriptView* view = frame.ActiveView();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->isModified());
  EXPECT_EQ(view->Title(), L"eight_bit.orx");
  // Saving under another name makes the comparison read bytes that Save wrote, not the ones the
  // test put there.
  const std::wstring copy = files_.PathOf("copy.orx");
  ASSERT_EQ(view->Save(copy), 0);
  EXPECT_EQ(ReadBytes(copy), bytes);
  // Save As onto the copy moved the document there.
  EXPECT_EQ(view->Path(), copy);
  EXPECT_EQ(view->Title(), L"copy.orx");
  EXPECT_EQ(NameOf(view), copy);
}

TEST_F(ScriptDocumentsTest, SavingAnUnmodifiedDocumentLeavesTheFileUntouched) {
  CMainFrame& frame = OpenFrame();
  const std::wstring path = files_.Write("same.orx", "var a = 1;\r\n");
  const fs::path file(platform::WideToUtf8(path));
  // A day back, so that any write would visibly move the time. With a fresh time, a quick rewrite
  // could fall within the file system's time resolution and go unnoticed.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(file, old);
  ASSERT_EQ(frame.OpenScriptFile(path), 0);
  // 0 means success, also when there was nothing to write.
  EXPECT_EQ(frame.ActiveView()->OnSaveCommand(), 0);
  EXPECT_EQ(fs::last_write_time(file), old);
  // Modified, it is written.
  frame.ActiveView()->insert("x");
  EXPECT_EQ(frame.ActiveView()->OnSaveCommand(), 0);
  // The caret of a newly opened document is at its start, so the "x" comes first; the "\r\n" is
  // kept.
  EXPECT_EQ(ReadBytes(path), "xvar a = 1;\r\n");
  EXPECT_FALSE(frame.ActiveView()->isModified());
}

TEST_F(ScriptDocumentsTest, SavingIntoAMissingFolderShowsTheErrorAndKeepsTheDocumentModified) {
  CMainFrame& frame = OpenFrame();
  const std::wstring path = files_.Write("kept.orx", "var a = 1;\n");
  ASSERT_EQ(frame.OpenScriptFile(path), 0);
  CScriptView* view = frame.ActiveView();
  view->insert("// edit\n");
  // A failed save returns -1 and changes nothing: the document keeps its old path and its modified
  // state, the old file keeps its text, and the missing folder is not created.
  EXPECT_EQ(view->Save(files_.PathOf("missing/kept.orx")), -1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, L"Error");
  // The text ends with the system's message and its error number, here 2 for ENOENT.
  EXPECT_EQ(boxes_[0].text, L"Save file failed: No such file or directory (2)");
  EXPECT_TRUE(view->isModified());
  EXPECT_EQ(view->Path(), path);
  EXPECT_EQ(ReadBytes(path), "var a = 1;\n");
  EXPECT_FALSE(fs::exists(files_.Path() / "missing"));
}

TEST_F(ScriptDocumentsTest, TheSaveQuestionsAnswers) {
  struct Case {
    const char* name;
    SaveAnswer answer;
    bool untitled;  // Yes then opens Save As, which is cancelled
    bool closes;
  };
  // Cancelling Save As after a Yes has the same effect as Cancel: the window stays open. Only No
  // and a Yes that really saves let it close.
  for (const Case& c : {Case{"cancel", SaveAnswer::Cancel, false, false}, Case{"yes, save as cancelled", SaveAnswer::Yes, true, false},
                        Case{"no", SaveAnswer::No, false, true}, Case{"yes", SaveAnswer::Yes, false, true}}) {
    SCOPED_TRACE(c.name);
    CMainFrame& frame = OpenFrame();
    questions_.clear();
    answer_ = c.answer;
    // Written anew in each round, so an earlier case's save cannot affect the bytes checked below.
    const std::wstring path = files_.Write("asked.orx", "var a = 1;\n");
    // The comma drops the result of OpenScriptFile and yields the view it made active.
    CScriptView* view = c.untitled ? frame.OnFileNew() : (frame.OpenScriptFile(path), frame.ActiveView());
    view->insert("b");
    // Copied before the close, because a successful close deletes the view.
    const std::wstring title = view->Title();
    EXPECT_EQ(CloseDocument(view), c.closes);
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], L"Do you want to save changes to '" + title + L"'?");
    EXPECT_EQ(frame.ScriptViews().size(), c.closes ? 0u : 1u);
    if (!c.untitled) {
      EXPECT_EQ(ReadBytes(path), c.answer == SaveAnswer::Yes ? "bvar a = 1;\n" : "var a = 1;\n");
    }
    // A document that stayed open is still modified; let the frame go without asking.
    answer_ = SaveAnswer::No;
    frame_.reset();
  }
}

TEST_F(ScriptDocumentsTest, TwelveOpensKeepTenRecentFilesThatTheNextStartReadsBack) {
  {
    CMainFrame& frame = OpenFrame();
    EXPECT_EQ(frame.Command(cmd::kRecentFileFirst)->text(), "(empty)");
    // The newest file goes to the top and the list holds ten, so after r12 the two oldest, r1 and
    // r2, have dropped out and r3 is last.
    for (int i = 1; i <= 12; ++i) ASSERT_EQ(frame.OpenScriptFile(files_.Write("r" + std::to_string(i) + ".orx", "")), 0);
    const auto& entries = frame.RecentFiles().Entries();
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries.front(), files_.PathOf("r12.orx"));
    EXPECT_EQ(entries.back(), files_.PathOf("r3.orx"));
    EXPECT_EQ(frame.Command(cmd::kRecentFileFirst)->text(), QString::fromStdWString(L"&1 " + files_.PathOf("r12.orx")));
    // Offsets count from 0 and labels from 1: offset 9 carries "&10". The command at offset 10
    // exists but stays hidden.
    EXPECT_EQ(frame.Command(cmd::kRecentFileFirst + 9)->text(), QString::fromStdWString(L"&10 " + files_.PathOf("r3.orx")));
    EXPECT_FALSE(frame.Command(cmd::kRecentFileFirst + 10)->isVisible());
    EXPECT_TRUE(frame.Command(cmd::kRecentFileFirst + 9)->isVisible());
    // Nothing is stored before the frame closes.
    EXPECT_EQ(platform::ReadSettingString(platform::kRecentDocumentsKey, "Document1"), L"");
    // Closing is what stores the list. The block then ends, so that no reference into this frame
    // outlives it when OpenFrame destroys it.
    ASSERT_TRUE(frame.close());
  }
  // The stored names count from 1, with Document1 the newest.
  EXPECT_EQ(platform::ReadSettingDword(platform::kRecentDocumentsKey, platform::kDocumentCountValue, 0), 10);
  EXPECT_EQ(platform::ReadSettingString(platform::kRecentDocumentsKey, "Document1"), files_.PathOf("r12.orx"));
  EXPECT_EQ(platform::ReadSettingString(platform::kRecentDocumentsKey, "Document10"), files_.PathOf("r3.orx"));
  CMainFrame& frame = OpenFrame();
  ASSERT_EQ(frame.RecentFiles().Entries().size(), 10u);
  EXPECT_EQ(frame.RecentFiles().Entries().front(), files_.PathOf("r12.orx"));
  EXPECT_EQ(frame.RecentFiles().Entries().back(), files_.PathOf("r3.orx"));
  // Choosing an entry opens it and puts it at the top.
  frame.Command(cmd::kRecentFileFirst + 4)->trigger();
  ASSERT_NE(frame.ActiveView(), nullptr);
  EXPECT_EQ(frame.ActiveView()->Path(), files_.PathOf("r8.orx"));
  EXPECT_EQ(frame.RecentFiles().Entries().front(), files_.PathOf("r8.orx"));
  // A deleted file chosen from the list leaves it, and nothing opens.
  fs::remove(files_.Path() / "r5.orx");
  // With r8 moved up, the list is r8, r12, r11, r10, r9, r7, r6, r5, r4, r3, so r5 is at 7. Find
  // gives -1 for a path that is not listed.
  const int position = frame.RecentFiles().Find(files_.PathOf("r5.orx"));
  ASSERT_GT(position, 0);
  frame.Command(cmd::kRecentFileFirst + position)->trigger();
  EXPECT_EQ(frame.RecentFiles().Find(files_.PathOf("r5.orx")), -1);
  EXPECT_EQ(frame.RecentFiles().Entries().size(), 9u);
  EXPECT_EQ(frame.ScriptViews().size(), 1u);
}

TEST_F(ScriptDocumentsTest, TheSamePathActivatesItsDocumentAndAnotherCaseIsAnotherFile) {
  CMainFrame& frame = OpenFrame();
  const std::wstring lower = files_.Write("case.orx", "var a = 1;\n");
  // This needs a file system that tells upper from lower case; on another one the second write
  // would replace the first file.
  const std::wstring upper = files_.Write("CASE.orx", "var a = 2;\n");
  ASSERT_EQ(frame.OpenScriptFile(lower), 0);
  CScriptView* first = frame.ActiveView();
  ASSERT_EQ(frame.OpenScriptFile(upper), 0);
  EXPECT_NE(frame.ActiveView(), first);
  ASSERT_EQ(frame.OpenScriptFile(lower), 0);
  EXPECT_EQ(frame.ActiveView(), first);
  EXPECT_EQ(frame.ScriptViews().size(), 2u);
  // A relative name of an open file finds it too.
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process. Only an EXPECT stands between the change and
  // its restoration, as a failing ASSERT would return with the folder still changed.
  fs::current_path(files_.Path());
  EXPECT_EQ(frame.OpenScriptFile(L"case.orx"), 0);
  fs::current_path(before);
  EXPECT_EQ(frame.ScriptViews().size(), 2u);
  // lower was activated last, yet upper stays on top: going back to an open document does not
  // reorder the list. The relative name adds no third entry either.
  const auto& entries = frame.RecentFiles().Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], upper);
  EXPECT_EQ(entries[1], lower);
  // A file that cannot be read opens nothing and says nothing.
  EXPECT_EQ(frame.OpenScriptFile(files_.PathOf("none.orx")), -1);
  EXPECT_EQ(frame.ScriptViews().size(), 2u);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ScriptDocumentsTest, TheFirstOpenStartsInTheSamplesAndLaterOnesDoNot) {
  CMainFrame& frame = OpenFrame();
  std::vector<std::wstring> starts;
  const std::wstring path = files_.Write("opened.orx", "var a = 1;\n");
  // An empty path stands for a cancelled dialog. The first call cancels; later ones choose the
  // file.
  frame.askOpenPath = [&](const std::wstring& start) {
    starts.push_back(start);
    return starts.size() == 1 ? std::wstring() : path;
  };
  frame.Command(cmd::kFileOpen)->trigger();  // cancelled: the flag stays
  frame.Command(cmd::kFileOpen)->trigger();
  frame.Command(cmd::kFileOpen)->trigger();
  ASSERT_EQ(starts.size(), 3u);
  const std::wstring samples = (QCoreApplication::applicationDirPath() + "/samples").toStdWString();
  EXPECT_EQ(starts[0], samples);
  EXPECT_EQ(starts[1], samples);
  // The second call did open a file, so the third no longer gets the samples folder as its start.
  EXPECT_EQ(starts[2], L"");
  EXPECT_EQ(platform::ReadSettingString(platform::kFirstOpenKey, platform::kVersionValue), L"1,5,0,3");
  EXPECT_EQ(frame.ActiveView()->Path(), path);
  frame_.reset();
  // A new frame has only the stored setting to go by, so this shows that the flag outlives the
  // frame. The hook belongs to one frame and has to be set again.
  CMainFrame& next = OpenFrame();
  next.askOpenPath = [&](const std::wstring& start) {
    starts.push_back(start);
    return std::wstring();
  };
  next.Command(cmd::kFileOpen)->trigger();
  EXPECT_EQ(starts.back(), L"");
}

TEST_F(ScriptDocumentsTest, PositionsFromAScriptThreadReachTheViewWhileDocumentsOpenAndClose) {
  CMainFrame& frame = OpenFrame();
  const std::wstring path = files_.Write("shown.orx", "var a = 1;\nvar b = 2;\n    var c = 3;\nvar d = 4;\n");
  ASSERT_EQ(frame.OpenScriptFile(path), 0);
  CScriptView* shown = frame.ActiveView();
  // Read here before the thread starts, so that the script thread uses just the number and does
  // not touch the view.
  const std::int32_t index = shown->FileIndex();
  std::atomic<bool> done = false;
  // No ASSERT may come before the join: returning with a joinable std::thread calls
  // std::terminate.
  std::thread script([&] {
    for (int i = 0; i < 200; ++i) {
      frame.ShowSourcePosition(SourcePosition{1, 1, index}, kIndicatorCurrentLine);
      frame.ShowSourcePosition(SourcePosition{1, 1, index}, kIndicatorNone);
      // A document of the other thread's making, known by name only.
      frame.GetFileName(index);
    }
    frame.ShowSourcePosition(SourcePosition{3, 5, index}, kIndicatorError);
    done = true;
  });
  // Meanwhile this thread opens and closes documents, each under the map's mutex.
  for (int i = 0; !done || i < 20; ++i) {
    CScriptView* other = frame.OnFileNew();
    QApplication::processEvents();
    CloseDocument(other);
  }
  script.join();
  // The thread may have ended before its last position reached the view, so events are processed
  // until the error mark appears.
  ASSERT_TRUE(ProcessEventsUntil([&] { return shown->MarkKind() == kIndicatorError; }));
  QApplication::processEvents();
  EXPECT_EQ(shown->MarkLine(), 2);
  EXPECT_EQ(shown->MarkKind(), kIndicatorError);
  EXPECT_EQ(shown->GetCaretText(), L"Ln 3, Col 5");
  EXPECT_EQ(frame.ActiveView(), shown);
}

TEST_F(ScriptDocumentsTest, AnErrorInAFileThatIsNotOpenOpensItButNotOneTheUserClosed) {
  CMainFrame& frame = OpenFrame();
  const std::wstring lib = files_.Write("lib.orx", "var a = 1;\nvar b = 2;\n");
  // Gives the path an index without opening a document for it.
  const std::int32_t index = frame.GetFileIndex(lib);
  frame.ShowSourcePosition(SourcePosition{2, 1, index}, kIndicatorError);
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.FindViewByFileIndex(index) != nullptr; }));
  CScriptView* view = frame.FindViewByFileIndex(index);
  EXPECT_EQ(view->MarkLine(), 1);
  EXPECT_EQ(view->Path(), lib);
  ASSERT_TRUE(CloseDocument(view));
  // The user closed this file, so a position in it must not bring it back; index -1 names no file
  // at all.
  frame.ShowSourcePosition(SourcePosition{1, 1, index}, kIndicatorCurrentLine);
  frame.ShowSourcePosition(SourcePosition{1, 1, -1}, kIndicatorError);
  QApplication::processEvents();
  // The second round lets work run that the first one queued, so a late opening would still be
  // caught.
  QApplication::processEvents();
  EXPECT_TRUE(frame.ScriptViews().empty());
}

TEST_F(ScriptDocumentsTest, ARunReadsTheUnsavedTextsOfTheDocumentAndOfAnOpenIncludedOne) {
  CMainFrame& frame = OpenFrame();
  // Each version of each text prints something different, so the output tells which one the run
  // read.
  const std::wstring lib = files_.Write("lib.inc", "var fromLib = \"saved lib\";\n");
  const std::wstring main = files_.Write("main.orx", "#include \"lib.inc\"\nprint(\"saved main\", newline);\n");
  ASSERT_EQ(frame.OpenScriptFile(lib), 0);
  frame.ActiveView()->SetWideText(L"var fromLib = \"edited lib\";\n");
  ASSERT_EQ(frame.OpenScriptFile(main), 0);
  CScriptView* view = frame.ActiveView();
  view->SetWideText(L"#include \"lib.inc\"\nprint(\"edited main \", fromLib, newline);\n");
  RunToEnd(*view);
  // The output reaches the pane through the event loop and can lag behind the run's end, hence the
  // wait for "ready", which neither script prints.
  ASSERT_TRUE(ProcessEventsUntil([&] { return OutputText().find(L"ready") != std::wstring::npos; }))
      << platform::WideToUtf8(OutputText());
  EXPECT_NE(OutputText().find(L"edited main edited lib"), std::wstring::npos) << platform::WideToUtf8(OutputText());
  // The run took the edited text from the document and did not save it to the file.
  EXPECT_EQ(ReadBytes(main), "#include \"lib.inc\"\nprint(\"saved main\", newline);\n");
}

TEST_F(ScriptDocumentsTest, BreakpointsOfADocumentReachTheRunUnderItsIndex) {
  CMainFrame& frame = OpenFrame();
  CScriptView* view = frame.OnFileNew();
  view->SetWideText(L"var a = 1;\nvar b = 2;\n");
  // The first line takes 11 characters with its line end, so position 12 lies in the second line.
  // HasBreakpoint counts lines from 1.
  view->SetSelection(12, 12);
  view->ToggleBreakpoint(view->GetTargetLine(false));
  EXPECT_TRUE(view->HasBreakpoint(2));
  EXPECT_TRUE(frame.HasBreakpoint(view->FileIndex(), 2));
  // Saved under a path, the document's breakpoints move to its new index.
  const std::int32_t untitled = view->FileIndex();
  ASSERT_EQ(view->Save(files_.PathOf("bp.orx")), 0);
  EXPECT_FALSE(frame.HasBreakpoint(untitled, 2));
  EXPECT_TRUE(frame.HasBreakpoint(view->FileIndex(), 2));
  // Read before the close, which deletes the view.
  const std::int32_t saved = view->FileIndex();
  ASSERT_TRUE(CloseDocument(view));
  EXPECT_FALSE(frame.HasBreakpoint(saved, 2));
}

TEST_F(ScriptDocumentsTest, RunToCursorFromTheContextMenuRunsToTheRightClickedLine) {
  CMainFrame& frame = OpenFrame();
  CScriptView* view = frame.OnFileNew();
  view->SetWideText(L"var a = 1;\nvar b = 2;\nvar c = 3;\nvar d = 4;\n");
  view->SetSelection(0, 0);
  // A right click on the third line; the caret stays on the first.
  const long third = view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 2UL);
  const QPoint point(static_cast<int>(view->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, third)) + 2,
                     static_cast<int>(view->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, third)) + 2);
  QContextMenuEvent click(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
  QApplication::sendEvent(view->viewport(), &click);
  QMenu* menu = view->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (QAction* action : menu->actions()) texts << action->text();
  // Separators show up as empty texts and count as actions, which puts "Run to cursor" at index 6.
  EXPECT_EQ(texts, QStringList({"Cut", "Copy", "Paste", "Pick RGB(...)", "", "Toggle Breakpoint", "Run to cursor", "", "Help"}));
  menu->hide();
  menu->actions()[6]->trigger();
  // The break state and the mark are awaited together, as one may be there before the other.
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.Control().GetRunState() == kRunBreak && view->MarkLine() >= 0; }));
  EXPECT_EQ(view->MarkLine(), 2);
  EXPECT_EQ(view->MarkKind(), kIndicatorCurrentLine);
  EXPECT_EQ(view->GetCaretText(), L"Ln 3, Col 1");
  // A run held at a break does not end by itself, so it is stopped and waited for before the
  // fixture destroys the frame.
  frame.Control().OnStop();
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
}

TEST_F(ScriptDocumentsTest, SaveAndCloseReachTheDocumentOnlyWhileItHasTheFocus) {
  CMainFrame& frame = OpenFrame();
  // Keyboard focus can only be held by a widget in the active window; without this the hasFocus
  // waits below could time out.
  frame.activateWindow();
  const std::wstring path = files_.Write("focus.orx", "var a = 1;\n");
  ASSERT_EQ(frame.OpenScriptFile(path), 0);
  CScriptView* view = frame.ActiveView();
  view->insert("x");
  frame.OutputView()->setFocus();
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.OutputView()->hasFocus(); }));
  // With the output pane focused, both commands must leave the script alone: it stays modified and
  // open.
  frame.Command(cmd::kSave)->trigger();
  frame.Command(cmd::kClose)->trigger();
  EXPECT_TRUE(view->isModified());
  EXPECT_EQ(frame.ScriptViews().size(), 1u);
  view->setFocus();
  ASSERT_TRUE(ProcessEventsUntil([&] { return view->hasFocus(); }));
  frame.Command(cmd::kSave)->trigger();
  EXPECT_FALSE(view->isModified());
  EXPECT_EQ(ReadBytes(path), "xvar a = 1;\n");
  // The save before it cleared the modified state, so this close asks nothing.
  frame.Command(cmd::kClose)->trigger();
  EXPECT_TRUE(frame.ScriptViews().empty());
  EXPECT_TRUE(questions_.empty());
}

}  // namespace
