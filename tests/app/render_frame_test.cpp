// The render frame: the band layout and its settings text, the slider and speed-box scales, the
// children by number and the render size dialog.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QMenu>
#include <QTimer>
#include <QApplication>

#include "app/render/band_layout.h"
#include "app/render/render_frame.h"
#include "app/render/render_size_dialog.h"
#include "app_test_support.h"
#include "platform/settings/settings.h"

namespace {

// A device maker that fails: these tests need no drawing.
std::unique_ptr<platform::gfx::Device> NoDevice(const platform::gfx::PresentParameters&,
                                                const platform::gfx::CreateOptions&, std::string* error) {
  // The caller may pass no place for the error text, so the pointer is tested first.
  if (error) *error = "no device in this test";
  return nullptr;
}

// --- The band layout text -------------------------------------------------------------------------

std::vector<RebarBand> FrameBands() {
  // Each band is its id, width and style bits. In the style, 0x1 starts a new row and 0x8 hides
  // the band, as the layout tests below show; 0x4 is set on every band here.
  return {{60160, 300, 0x5}, {7000, 180, 0x4}, {7001, 180, 0x4}, {7002, 40, 0x4}, {7003, 100, 0x4}};
}

// The style is written in hexadecimal without a prefix, so 0x4c becomes "4c", and each entry ends
// with its own separator, the last one too.
TEST(BandLayoutTest, EncodesIdWidthAndHexStyleForEveryBand) {
  EXPECT_EQ(EncodeBandLayout({{60160, 300, 0x5}, {7000, 180, 0x4c}}), L"60160,300,5|7000,180,4c|");
  EXPECT_EQ(EncodeBandLayout({}), L"");
}

struct LayoutCase {
  // Also used as the test's name suffix, so it must be unique and made of letters, digits or
  // underscores, as GoogleTest requires.
  const char* name;
  std::wstring text;
  std::vector<RebarBand> expected;
};
// Test lists name the case, not its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class BandLayoutApplyTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BandLayoutApplyTest, AppliesEachEntryAtItsPosition) {
  std::vector<RebarBand> bands = FrameBands();
  // The bands are changed in place, so each case starts from a fresh copy of the frame's five
  // bands.
  ApplyBandLayout(GetParam().text, bands);
  EXPECT_EQ(bands, GetParam().expected);
}

// An entry's position in the text is the band's target position. In "7003,90,5|60160,250,4|" the
// first entry lifts 7003 from the end to position 0 and the others move down; 60160 then already
// stands at position 1 and only takes its width and style. Bands the text doesn't name follow in
// their old order. The 0x4 bit stays even when the text lacks it: style 1 gives 0x5.
INSTANTIATE_TEST_SUITE_P(
    Cases, BandLayoutApplyTest,
    ::testing::Values(
        LayoutCase{"Empty", L"", FrameBands()},
        LayoutCase{"RoundTrip", EncodeBandLayout(FrameBands()), FrameBands()},
        LayoutCase{"MovesBandsToTheirPositions", L"7003,90,5|60160,250,4|",
                   {{7003, 90, 0x5}, {60160, 250, 0x4}, {7000, 180, 0x4}, {7001, 180, 0x4}, {7002, 40, 0x4}}},
        // An unknown id moves nothing, but the band standing there takes its width and style.
        LayoutCase{"UnknownIdStillGivesWidthAndStyle", L"9999,50,1|7001,120,4|",
                   {{60160, 50, 0x5}, {7001, 120, 0x4}, {7000, 180, 0x4}, {7002, 40, 0x4}, {7003, 100, 0x4}}},
        // A break or hidden bit comes only from the text.
        LayoutCase{"BreakAndHiddenOnlyFromTheText", L"60160,300,4|7000,180,c|",
                   {{60160, 300, 0x4}, {7000, 180, 0xc}, {7001, 180, 0x4}, {7002, 40, 0x4}, {7003, 100, 0x4}}},
        LayoutCase{"AnEntryThatDoesNotReadKeepsItsPosition", L"junk|7003,70,4|",
                   {{60160, 300, 0x5}, {7003, 70, 0x4}, {7000, 180, 0x4}, {7001, 180, 0x4}, {7002, 40, 0x4}}},
        LayoutCase{"LeadingSeparatorsAreSkipped", L"||7002,30,5",
                   {{7002, 30, 0x5}, {60160, 300, 0x5}, {7000, 180, 0x4}, {7001, 180, 0x4}, {7003, 100, 0x4}}},
        LayoutCase{"EntriesBeyondTheBandsAreIgnored",
                   L"60160,1,5|7000,2,4|7001,3,4|7002,4,4|7003,5,4|7000,6,4|",
                   {{60160, 1, 0x5}, {7000, 2, 0x4}, {7001, 3, 0x4}, {7002, 4, 0x4}, {7003, 5, 0x4}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return param.param.name; });

// --- The frame ------------------------------------------------------------------------------------

class RenderFrameTest : public AppTest {
protected:
  std::unique_ptr<CRenderFrame> MakeFrame() { return std::make_unique<CRenderFrame>(nullptr, NoDevice); }
};

TEST_F(RenderFrameTest, KeepsItsBandLayoutInTheSettings) {
  platform::WriteSettingString(platform::kRebarsKey, platform::kRenderViewValue, L"7003,120,1|7002,60,4|");
  // Declared outside the block because the frame must be destroyed before the saved text can be
  // compared with its bands.
  std::vector<RebarBand> loaded;
  {
    auto frame = MakeFrame();
    EXPECT_EQ(frame->Bands().front().id, CRenderFrame::kToolBarBand) << "read only when asked";
    frame->LoadLayout();
    loaded = frame->Bands();
    ASSERT_EQ(loaded.size(), 5u);
    // The text gave style 1; the band's own 0x4 bit is kept, which makes 0x5. The text saved later
    // therefore differs from the one stored above, so the final check can't pass on the old value.
    EXPECT_EQ(loaded[0], (RebarBand{7003, 120, 0x5}));
    EXPECT_EQ(loaded[1], (RebarBand{7002, 60, 0x4}));
    EXPECT_EQ(loaded[2].id, CRenderFrame::kToolBarBand);
  }
  // Saved as the frame goes.
  EXPECT_EQ(platform::ReadSettingString(platform::kRebarsKey, platform::kRenderViewValue), EncodeBandLayout(loaded));
}

// The distance scale is logarithmic, 200 positions to each power of ten: distance = 10^(position /
// 200), so -400 gives 0.01 and 800 gives 10000. Intensity is linear, in hundredths.
TEST(RenderFrameScaleTest, SliderPositionsMapToDistanceAndIntensity) {
  const struct {
    int position;
    double distance;
  } distances[] = {{-400, 0.01}, {0, 1.0}, {400, 100.0}, {800, 10000.0}};
  for (const auto& d : distances) {
    // The tolerance grows with the distance, so the same relative precision is asked of 0.01 and
    // of 10000.
    EXPECT_NEAR(CRenderFrame::DistanceFromPosition(d.position), d.distance, d.distance * 1e-12);
    EXPECT_EQ(CRenderFrame::PositionFromDistance(d.distance), d.position);
  }
  // Written back rounded: log10(14.7) x 200 = 233.45.
  EXPECT_EQ(CRenderFrame::PositionFromDistance(14.7), 233);
  EXPECT_DOUBLE_EQ(CRenderFrame::IntensityFromPosition(50), 0.5);
  // 0.255 is 25.5 hundredths, and the half rounds up to 26.
  EXPECT_EQ(CRenderFrame::PositionFromIntensity(0.255), 26);
}

TEST_F(RenderFrameTest, ControlsStartAtTheirDefaultsAndClampWhatIsWrittenBack) {
  auto frame = MakeFrame();
  EXPECT_DOUBLE_EQ(frame->CameraDistance(), 100.0);
  EXPECT_DOUBLE_EQ(frame->LightIntensity(), 0.5);
  EXPECT_FALSE(frame->ShadowsChecked());
  auto* distance = static_cast<QSlider*>(frame->Child(0));
  EXPECT_EQ(distance->singleStep(), 10);
  EXPECT_EQ(distance->pageStep(), 40);
  // Unclamped this would be log10(1e9) x 200 = 1800; the slider stops at 800.
  frame->SetCameraDistance(1e9);
  EXPECT_EQ(distance->value(), 800);
  frame->SetLightIntensity(0.73);
  EXPECT_DOUBLE_EQ(frame->LightIntensity(), 0.73);
}

TEST_F(RenderFrameTest, TheSpeedBoxHandsEverySelectionOn) {
  auto frame = MakeFrame();
  std::vector<int> speeds;
  // Setting the handler calls it at once with the current selection, which accounts for the
  // leading 0 in the expected list.
  frame->SetReplaySpeedHandler([&](int speed) { speeds.push_back(speed); });
  auto* box = static_cast<QComboBox*>(frame->Child(2));
  ASSERT_EQ(box->count(), 8);
  // With only eight entries in the box, the 20 and 10 expected below can't be indexes: the handler
  // receives the speed itself. Clearing the selection hands on -1.
  box->setCurrentIndex(box->findText("20:1"));
  box->setCurrentIndex(box->findText("10:1"));
  box->setCurrentIndex(-1);
  EXPECT_EQ(speeds, (std::vector<int>{0, 20, 10, -1})) << "the current selection first, then each change";
  EXPECT_EQ(frame->GetReplaySpeed(), -1);
}

// Other tests cast children 0, 2 and 16 with static_cast, which checks nothing at run time; the
// types they rely on are confirmed here.
TEST_F(RenderFrameTest, ChildrenByNumber) {
  auto frame = MakeFrame();
  EXPECT_NE(qobject_cast<QSlider*>(frame->Child(0)), nullptr);
  EXPECT_NE(qobject_cast<QSlider*>(frame->Child(1)), nullptr);
  EXPECT_NE(frame->Child(0), frame->Child(1));
  EXPECT_NE(qobject_cast<QComboBox*>(frame->Child(2)), nullptr);
  EXPECT_NE(frame->Child(3), nullptr);
  EXPECT_NE(qobject_cast<QToolBar*>(frame->Child(16)), nullptr);
  for (int none : {4, 15, 17, -1}) EXPECT_EQ(frame->Child(none), nullptr) << none;
}

TEST_F(RenderFrameTest, ToolBarButtonsAskForTheirCommands) {
  auto frame = MakeFrame();
  QSignalSpy spy(frame.get(), &CRenderFrame::CommandRequested);
  auto* toolBar = static_cast<QToolBar*>(frame->Child(16));
  std::vector<int> ids;
  // Separators carry no command and are entered as 0, so their places are compared with the
  // command list as well.
  for (QAction* action : toolBar->actions()) ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
  EXPECT_EQ(ids, CRenderFrame::ToolBarCommands());
  for (QAction* action : toolBar->actions())
    if (action->data().toInt() == 215) action->trigger();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 215);
}

// A saved layout still places the bands: its break bits start rows, its hidden bits hide bands.
TEST_F(RenderFrameTest, ASavedLayoutPlacesTheBandsInItsRows) {
  // Style 5 starts a row and c, which is 8 + 4, hides the band. Band ids don't follow the child
  // numbers: 7002 holds the shadow box, child 3, and 7003 the speed box, child 2.
  platform::WriteSettingString(platform::kRebarsKey, platform::kRenderViewValue,
                               L"60160,435,5|7000,115,4|7001,115,4|7002,51,c|7003,111,5|");
  auto frame = MakeFrame();
  frame->LoadLayout();
  frame->resize(900, 400);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  // Bands of a row are centred on one line.
  const auto middle = [&](int child) { return frame->Child(child)->parentWidget()->geometry().center().y(); };
  // A control's geometry is relative to its band, so the lambda measures the band around it; the
  // tool bar is measured directly.
  EXPECT_NEAR(middle(0), frame->Child(16)->geometry().center().y(), 1) << "the distance band shares the tool bar's row";
  EXPECT_NEAR(middle(1), middle(0), 1);
  EXPECT_GT(middle(2), frame->Child(16)->geometry().bottom()) << "the speed band starts a row";
  EXPECT_FALSE(frame->Child(3)->isVisible()) << "the shadow band is hidden";
}

// The buttons and controls of a narrow frame that did not fit wait behind each band's chevron.
TEST_F(RenderFrameTest, ANarrowFrameOffersWhatDoesNotFitBehindChevrons) {
  auto frame = MakeFrame();
  frame->resize(900, 400);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  // Taken before the frame shrinks, for the comparison below.
  const int wide = frame->Child(16)->width();
  EXPECT_LE(frame->minimumSizeHint().width(), 300) << "no band holds the frame wide";
  frame->resize(260, 400);
  QTest::qWait(50);
  EXPECT_LE(frame->width(), 260);
  auto* toolBar = static_cast<QToolBar*>(frame->Child(16));
  EXPECT_LT(toolBar->width(), wide);
  // This is the object name Qt itself gives a tool bar's extension button.
  auto* chevron = toolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
  ASSERT_NE(chevron, nullptr);
  ASSERT_TRUE(chevron->isVisible()) << "the tool bar lacks room and says so";
  // The last button is behind the chevron; choosing it there asks for its command.
  QSignalSpy spy(frame.get(), &CRenderFrame::CommandRequested);
  // Queued before the click because the opened menu can run its own event loop and hold the click
  // until it closes; the timer then fires inside that loop.
  QTimer::singleShot(0, [&] {
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // A failed assertion here leaves only the lambda. The test goes on, and the count of requested
    // commands below catches it.
    ASSERT_NE(menu, nullptr);
    QAction* bottom = nullptr;
    for (QAction* action : menu->actions())
      if (action->data().toInt() == 32809) bottom = action;
    ASSERT_NE(bottom, nullptr);
    // Return triggers the menu's active action, so the wanted one must be made active first.
    menu->setActiveAction(bottom);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QTest::mouseClick(chevron, Qt::LeftButton);
  QTest::qWait(50);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 32809);
  // Every control band stays in the frame, however narrow; the last band of the row gives up its
  // room first, and the first keeps its width longest.
  for (int child : {0, 1, 2, 3}) {
    QWidget* band = frame->Child(child)->parentWidget();
    EXPECT_LE(band->geometry().right(), frame->width()) << child;
  }
  QWidget* distanceBand = frame->Child(0)->parentWidget();
  QWidget* speedBand = frame->Child(2)->parentWidget();
  // No layout was loaded, so the distance band comes first and the speed band last: the first
  // still has its preferred width while the last is down to its minimum.
  EXPECT_EQ(distanceBand->width(), distanceBand->sizeHint().width());
  EXPECT_EQ(speedBand->width(), speedBand->minimumSizeHint().width());
}

// --- The render size dialog -------------------------------------------------------------------------

class RenderSizeDialogTest : public AppTest {};

TEST_F(RenderSizeDialogTest, OkStaysOpenUntilBothEditsHoldASize) {
  CRenderSizeDialog dialog(320, 240);
  EXPECT_EQ(dialog.WidthEdit()->text(), "320");
  EXPECT_EQ(dialog.HeightEdit()->text(), "240");
  // The dialog must be showing, or the visibility checks after each refusal would prove nothing.
  dialog.show();
  QSignalSpy beeps(&dialog, &CRenderSizeDialog::Beeped);
  const struct {
    const char* width;
    // Each pair has just one bad edit, so either edit alone must be enough to refuse: not a
    // number, zero, empty, negative or too large.
    const char* height;
  } refused[] = {{"abc", "240"}, {"0", "240"}, {"320", ""}, {"320", "-5"}, {"99999", "240"}};
  for (const auto& sizes : refused) {
    dialog.WidthEdit()->setText(sizes.width);
    dialog.HeightEdit()->setText(sizes.height);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << sizes.width << " x " << sizes.height;
    // Zero is the result of a dialog that has not been accepted.
    EXPECT_EQ(dialog.result(), 0);
  }
  EXPECT_EQ(beeps.count(), 5);
  // Refused text never reaches the size: the last width typed was 99999, yet the one given at
  // construction still stands.
  EXPECT_EQ(dialog.Width(), 320u);

  dialog.WidthEdit()->setText("640");
  // Spaces around a number are accepted.
  dialog.HeightEdit()->setText(" 480 ");
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Width(), 640u);
  EXPECT_EQ(dialog.Height(), 480u);
}

}  // namespace
