// The render frame: the band layout and its settings text, the slider and speed-box scales, the
// children by number and the render size dialog.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolBar>

#include "app/render/band_layout.h"
#include "app/render/render_frame.h"
#include "app/render/render_size_dialog.h"
#include "app_test_support.h"
#include "platform/settings/settings.h"

namespace {

// A device maker that fails: these tests need no drawing.
std::unique_ptr<platform::gfx::Device> NoDevice(const platform::gfx::PresentParameters&,
                                                const platform::gfx::CreateOptions&, std::string* error) {
  if (error) *error = "no device in this test";
  return nullptr;
}

// --- The band layout text -------------------------------------------------------------------------

std::vector<RebarBand> FrameBands() {
  return {{60160, 300, 0x5}, {7000, 180, 0x4}, {7001, 180, 0x4}, {7002, 40, 0x4}, {7003, 100, 0x4}};
}

TEST(BandLayoutTest, EncodesIdWidthAndHexStyleForEveryBand) {
  EXPECT_EQ(EncodeBandLayout({{60160, 300, 0x5}, {7000, 180, 0x4c}}), L"60160,300,5|7000,180,4c|");
  EXPECT_EQ(EncodeBandLayout({}), L"");
}

struct LayoutCase {
  const char* name;
  std::wstring text;
  std::vector<RebarBand> expected;
};
// Test lists name the case, not its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class BandLayoutApplyTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BandLayoutApplyTest, AppliesEachEntryAtItsPosition) {
  std::vector<RebarBand> bands = FrameBands();
  ApplyBandLayout(GetParam().text, bands);
  EXPECT_EQ(bands, GetParam().expected);
}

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
  std::vector<RebarBand> loaded;
  {
    auto frame = MakeFrame();
    EXPECT_EQ(frame->Bands().front().id, CRenderFrame::kToolBarBand) << "read only when asked";
    frame->LoadLayout();
    loaded = frame->Bands();
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(loaded[0], (RebarBand{7003, 120, 0x5}));
    EXPECT_EQ(loaded[1], (RebarBand{7002, 60, 0x4}));
    EXPECT_EQ(loaded[2].id, CRenderFrame::kToolBarBand);
  }
  // Saved as the frame goes.
  EXPECT_EQ(platform::ReadSettingString(platform::kRebarsKey, platform::kRenderViewValue), EncodeBandLayout(loaded));
}

TEST(RenderFrameScaleTest, SliderPositionsMapToDistanceAndIntensity) {
  const struct {
    int position;
    double distance;
  } distances[] = {{-400, 0.01}, {0, 1.0}, {400, 100.0}, {800, 10000.0}};
  for (const auto& d : distances) {
    EXPECT_NEAR(CRenderFrame::DistanceFromPosition(d.position), d.distance, d.distance * 1e-12);
    EXPECT_EQ(CRenderFrame::PositionFromDistance(d.distance), d.position);
  }
  // Written back rounded: log10(14.7) x 200 = 233.45.
  EXPECT_EQ(CRenderFrame::PositionFromDistance(14.7), 233);
  EXPECT_DOUBLE_EQ(CRenderFrame::IntensityFromPosition(50), 0.5);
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
  frame->SetCameraDistance(1e9);
  EXPECT_EQ(distance->value(), 800);
  frame->SetLightIntensity(0.73);
  EXPECT_DOUBLE_EQ(frame->LightIntensity(), 0.73);
}

TEST_F(RenderFrameTest, TheSpeedBoxHandsEverySelectionOn) {
  auto frame = MakeFrame();
  std::vector<int> speeds;
  frame->SetReplaySpeedHandler([&](int speed) { speeds.push_back(speed); });
  auto* box = static_cast<QComboBox*>(frame->Child(2));
  ASSERT_EQ(box->count(), 8);
  box->setCurrentIndex(box->findText("20:1"));
  box->setCurrentIndex(box->findText("10:1"));
  box->setCurrentIndex(-1);
  EXPECT_EQ(speeds, (std::vector<int>{0, 20, 10, -1})) << "the current selection first, then each change";
  EXPECT_EQ(frame->GetReplaySpeed(), -1);
}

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
  for (QAction* action : toolBar->actions()) ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
  EXPECT_EQ(ids, CRenderFrame::ToolBarCommands());
  for (QAction* action : toolBar->actions())
    if (action->data().toInt() == 215) action->trigger();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 215);
}

// --- The render size dialog -------------------------------------------------------------------------

class RenderSizeDialogTest : public AppTest {};

TEST_F(RenderSizeDialogTest, OkStaysOpenUntilBothEditsHoldASize) {
  CRenderSizeDialog dialog(320, 240);
  EXPECT_EQ(dialog.WidthEdit()->text(), "320");
  EXPECT_EQ(dialog.HeightEdit()->text(), "240");
  dialog.show();
  QSignalSpy beeps(&dialog, &CRenderSizeDialog::Beeped);
  const struct {
    const char* width;
    const char* height;
  } refused[] = {{"abc", "240"}, {"0", "240"}, {"320", ""}, {"320", "-5"}, {"99999", "240"}};
  for (const auto& sizes : refused) {
    dialog.WidthEdit()->setText(sizes.width);
    dialog.HeightEdit()->setText(sizes.height);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << sizes.width << " x " << sizes.height;
    EXPECT_EQ(dialog.result(), 0);
  }
  EXPECT_EQ(beeps.count(), 5);
  EXPECT_EQ(dialog.Width(), 320u);

  dialog.WidthEdit()->setText("640");
  dialog.HeightEdit()->setText(" 480 ");
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Width(), 640u);
  EXPECT_EQ(dialog.Height(), 480u);
}

}  // namespace
