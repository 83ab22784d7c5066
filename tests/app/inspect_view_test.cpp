// The inspect pane: items, ids and tips as the script objects insert them, a real run's variables,
// copying and dragging an item's whole text.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include "app/panes/inspect_view.h"
#include "app_test_support.h"
#include "interp/execution_control.h"
#include "pane_test_host.h"
#include "script/source_position.h"
#include "tests/support/fake_main_frame.h"

namespace {

// Fills a CInspectItems list, hands it to the view with Rebuild and reads the result back through
// the ordinary Qt tree calls; one test lets a real script run fill the view instead. The fixture
// builds a new view for each test, so no items, tips or selection pass from one test to the next.
class InspectViewTest : public AppTest {
protected:
  // The tree's items in pre-order.
  std::vector<QTreeWidgetItem*> AllItems() const {
    std::vector<QTreeWidgetItem*> items;
    // The iterator's constructor takes a non-const tree, hence the cast; the walk ends when it
    // yields null.
    for (QTreeWidgetItemIterator it(const_cast<CInspectView*>(&view_)); *it; ++it) items.push_back(*it);
    return items;
  }

  // Gives the first item in pre-order whose whole text matches, or null, so a caller can poll
  // until an item appears.
  QTreeWidgetItem* ItemWithText(const QString& text) const {
    for (QTreeWidgetItem* item : AllItems())
      if (item->text(0) == text) return item;
    return nullptr;
  }

  CInspectView view_;
};

TEST_F(InspectViewTest, ItemsKeepTheirParentsImagesIdsAndNonEmptyTips) {
  CInspectItems items;
  const InspectItem scene = items.InsertItem(L"scene", 7, 7, 0, 0);
  const InspectItem ambient = InsertFormattedItem(2, items, scene, L"ambient = %08X", {FormatArg(0xFF202020u)});
  items.InsertItemWithTip(L"the body's mass", L"mass = 1.5", 2, scene);
  items.InsertItemWithTip(L"", L"size = 2", 2, scene);
  // As a parent, 0 means top level; as a result, it means nothing was inserted. The counts below,
  // one top item with three children, show that the orphan reached neither level.
  EXPECT_EQ(items.InsertItem(L"orphan", 0, 0, 0, 99), 0u) << "a parent that does not exist";
  ASSERT_NE(ambient, 0u);
  view_.Rebuild(items);

  ASSERT_EQ(view_.topLevelItemCount(), 1);
  QTreeWidgetItem* top = view_.topLevelItem(0);
  ASSERT_EQ(top->childCount(), 3);
  EXPECT_EQ(top->child(0)->text(0), "ambient = FF202020");
  // A tip id counts the items before it.
  EXPECT_EQ(top->child(1)->data(0, Qt::UserRole).toLongLong(), 3);
  EXPECT_EQ(top->child(1)->toolTip(0), "the body's mass");
  // An item with an empty tip still takes a number: scene, ambient, mass and size come first to
  // fourth, so this one holds 4.
  EXPECT_EQ(top->child(2)->data(0, Qt::UserRole).toLongLong(), 4);
  EXPECT_TRUE(top->child(2)->toolTip(0).isEmpty()) << "an empty tip shows none";
  EXPECT_FALSE(top->child(2)->icon(0).isNull());
}

TEST_F(InspectViewTest, ARebuildLeavesNothingOfTheLastBuild) {
  CInspectItems first;
  first.InsertItemWithTip(L"old tip", L"a = 1", 2, 0);
  view_.Rebuild(first);
  CInspectItems second;
  // The new item takes the place of the old one and has no tip, so a tip kept from the first build
  // would show up on it.
  second.InsertItemWithTip(L"", L"b = 2", 2, 0);
  view_.Rebuild(second);
  ASSERT_EQ(AllItems().size(), 1u);
  EXPECT_EQ(AllItems()[0]->text(0), "b = 2");
  EXPECT_TRUE(AllItems()[0]->toolTip(0).isEmpty());
}

TEST_F(InspectViewTest, ARunsVariablesAppearAfterItEnds) {
  CTempFolder folder;
  CPaneTestHost host;
  host.Attach(nullptr, nullptr, &view_);
  ScopedMainFrame frame(host);
  {
    CExecutionControl::Ptr control = CExecutionControl::Create(host);
    ASSERT_TRUE(control->Start(host.GetFileIndex(folder.Write("main.orx", "var a = 1;\n"))));
    ASSERT_TRUE(control->WaitForRunEnd(30000));
    // The end of the run does not mean the view is filled already, so events are processed until
    // the item is there.
    EXPECT_TRUE(ProcessEventsUntil([&] { return ItemWithText("a = 1") != nullptr; }));
  }
  // Delivers what is still queued while the host and the frame exist.
  QApplication::processEvents();
  SetSourcePosition(-1, -1, -1);
}

TEST_F(InspectViewTest, CtrlCCopiesTheWholeTextOfTheSelectedItemOnly) {
  // 306 characters in all, long enough for a shortened copy to differ.
  const std::wstring longText = L"s = \"" + std::wstring(300, L'x') + L"\"";
  CInspectItems items;
  items.InsertItem(longText, 2, 2, 0, 0);
  view_.Rebuild(items);
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText("before");

  view_.clearSelection();
  QTest::keyClick(&view_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), "before") << "nothing selected: the clipboard stays";

  view_.topLevelItem(0)->setSelected(true);
  QTest::keyClick(&view_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text().toStdWString(), longText);
}

TEST_F(InspectViewTest, AnItemDragsOutAsItsWholeTextAsPlainText) {
  const std::wstring longText = std::wstring(300, L'm') + L" = 1.5";
  CInspectItems items;
  items.InsertItem(longText, 2, 2, 0, 0);
  view_.Rebuild(items);
  // Asks for the drag's data directly, as a real drag would block in its own event loop; the
  // caller owns the result.
  const std::unique_ptr<QMimeData> dragged = view_.DragData(view_.topLevelItem(0));
  EXPECT_TRUE(dragged->hasFormat("text/plain"));
  EXPECT_EQ(dragged->text().toStdWString(), longText);
}

}  // namespace
