// A canvas as the script object model sees it: its pane is asked for once and let go once, its
// colour is shared with the pane, and the inspect pane shows it with its colour.
#include "script/canvas.h"

#include <gtest/gtest.h>

#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_variable_tree.h"

namespace {

// A frame that promises canvas panes and records what it was asked.
class CanvasFrame : public FakeMainFrame {
public:
  bool AddCanvasPane(std::shared_ptr<CCanvasData> data) override {
    added.push_back(std::move(data));
    return true;
  }
  void RemoveCanvasPane(const std::shared_ptr<CCanvasData>& data) override { removed.push_back(data); }

  std::vector<std::shared_ptr<CCanvasData>> added;
  std::vector<std::shared_ptr<CCanvasData>> removed;
};

TEST(CanvasTest, ThePaneIsAskedForOnceAndLetGoWithTheCanvasWhileTheDataLivesOn) {
  CanvasFrame frame;
  ScopedMainFrame scoped(frame);
  auto canvas = std::make_unique<CCanvas>(ValueList{value(L"tools")});
  ASSERT_EQ(frame.added.size(), 1u);
  EXPECT_EQ(frame.added[0], canvas->Data());
  EXPECT_EQ(frame.added[0]->Title(), L"tools");
  EXPECT_TRUE(canvas->HasWindow());
  // The pane goes first: nothing can stand on the canvas any more.
  frame.added[0]->MarkClosed();
  EXPECT_FALSE(canvas->HasWindow());
  canvas.reset();
  ASSERT_EQ(frame.removed.size(), 1u);
  EXPECT_EQ(frame.removed[0], frame.added[0]);
}

TEST(CanvasTest, TheColourReachesThePaneAsAColourReferenceAndTellsIt) {
  CanvasFrame frame;
  ScopedMainFrame scoped(frame);
  CCanvas canvas(ValueList{});
  EXPECT_EQ(canvas.Data()->BackColorRef(), 0xFFFFFFu);
  int told = 0;
  canvas.Data()->SetChangeHandler([&] { ++told; });
  value result;
  canvas.SetBackColor(result, value(static_cast<std::int32_t>(0xFF102030)), false);
  EXPECT_EQ(static_cast<std::uint32_t>(result.ToInt()), 0xFF102030u);
  EXPECT_EQ(canvas.Data()->BackColorRef(), 0x302010u);
  EXPECT_EQ(told, 1);
  // A pane that has gone hears nothing more.
  canvas.Data()->SetChangeHandler({});
  canvas.SetBackColor(result, value(static_cast<std::int32_t>(0)), false);
  EXPECT_EQ(told, 1);
}

TEST(CanvasTest, TheInspectPaneShowsTheCanvasAndItsColourInTheObjectPass) {
  CCanvas canvas(ValueList{value(L"c")});
  value result;
  canvas.SetBackColor(result, value(static_cast<std::int32_t>(0xFFFF0000)), false);
  std::vector<CScriptObject*> expanding;
  FakeInspectTree tree;
  const InspectItem item = canvas.AddInspectItems(tree, 0, L"pad", expanding, 3, false);
  ASSERT_EQ(tree.items.size(), 2u);
  EXPECT_EQ(tree.At(item).text, L"pad = Canvas 'c'");
  EXPECT_EQ(tree.At(item).image, 7);
  EXPECT_EQ(tree.ChildTexts(item), std::vector<std::wstring>{L"backColor = FFFF0000"});
  EXPECT_EQ(tree.At(2).image, 2);
  // Other passes and unnamed canvases add nothing.
  EXPECT_EQ(canvas.AddInspectItems(tree, 0, L"pad", expanding, 1, false), 0);
  EXPECT_EQ(canvas.AddInspectItems(tree, 0, L"", expanding, 3, false), 0);
  EXPECT_EQ(tree.items.size(), 2u);
}

}  // namespace
