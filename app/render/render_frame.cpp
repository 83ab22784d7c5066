/*
 * Builds the render window: rows of tool and control bands above a view, with a timer that keeps
 * the two in step. Commands from the tool bar and from the view's menu meet in the
 * CommandRequested signal, which RunViewCommand answers for capture and camera commands. Slider
 * and check box values are not pushed to the view; IdleUpdate collects them on each tick and
 * writes back what the view reports. The bands are described by bands_, from which LayOutBands
 * rebuilds the rows and which is loaded from and saved to the settings.
 */
#include "app/render/render_frame.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/glyph_icon.h"
#include "app/render/band_row_layout.h"
#include "app/render/render_pane.h"
#include "app/render/render_view_commands.h"
#include "app/render/render_view_widget.h"
#include "platform/settings/settings.h"

namespace {

// The sliders: range, line and page steps, start.
constexpr int kDistanceMin = -400;
// Positions are logarithmic, 200 to a factor of ten: -400 is a distance of 0.01, the start at 400
// is 100, and 800 is 10000.
constexpr int kDistanceMax = 800;
constexpr int kDistanceStart = 400;
constexpr int kIntensityMax = 100;
constexpr int kIntensityStart = 50;
// The largest control of a band, and the smallest band control, pixels.
constexpr QSize kSliderMax(160, 20);
constexpr QSize kSpeedBoxMax(80, 160);
constexpr int kControlMinWidth = 80;
constexpr int kCheckBoxWidth = 20;
constexpr int kBandHeight = 24;
constexpr int kPictureGap = 4;
// How often the view's idle update runs, ms.
constexpr int kIdlePeriodMs = 100;

// The replay-speed entries and their speeds.
struct SpeedEntry {
  const char* text;
  int speed;
};
constexpr SpeedEntry kSpeedEntries[] = {{"Realtime", 0}, {"1:1", 1}, {"2:1", 2},   {"3:1", 3},
                                        {"4:1", 4},      {"5:1", 5}, {"10:1", 10}, {"20:1", 20}};

// A tool-bar command: its text, the tool tip (the status text's short form), the desktop theme's
// icon where one fits and the drawn picture otherwise.
struct ToolCommand {
  int id;
  const char* text;
  const char* tip;
  const char* themeIcon;
  GlyphShape shape;
  QColor fill;
  const char* letter;
};
const ToolCommand kToolCommands[] = {
    {4002, "Start capturing render output", "Start capture", "media-record", GlyphShape::Circle, QColor(200, 40, 40),
     ""},
    {4003, "Stop capturing render output", "Stop capture", nullptr, GlyphShape::Square, QColor(90, 90, 90), ""},
    {4004, "Take a snapshot of current screen", "Snapshot", "camera-photo", GlyphShape::Square, QColor(80, 140, 200),
     "S"},
    {4011, "Static view", "Static view", nullptr, GlyphShape::Square, QColor(120, 170, 120), "="},
    {4012, "Move camera around lookat point", "Move around", nullptr, GlyphShape::Circle, QColor(120, 170, 120), "R"},
    {4013, "Mover camera in front of lookat point", "Wobble", nullptr, GlyphShape::Diamond, QColor(120, 170, 120), "W"},
    {215, "Start Replay", "Start Replay", "media-playback-start", GlyphShape::Triangle, QColor(60, 160, 60), ""},
    {217, "Pause Replay", "Pause Replay", "media-playback-pause", GlyphShape::Bar, QColor(200, 170, 40), ""},
    {216, "Stop Replay", "Stop Replay", "media-playback-stop", GlyphShape::Square, QColor(170, 60, 60), ""},
    {32803, "Zoom to fit", "Zoom to fit", "zoom-fit-best", GlyphShape::Square, QColor(210, 210, 160), "Z"},
    {32804, "Front view", "Front view", nullptr, GlyphShape::Square, QColor(160, 190, 230), "F"},
    {32805, "Back view", "Back view", nullptr, GlyphShape::Square, QColor(160, 190, 230), "B"},
    {32806, "Left view", "Left view", nullptr, GlyphShape::Square, QColor(160, 190, 230), "L"},
    {32807, "Right view", "Right view", nullptr, GlyphShape::Square, QColor(160, 190, 230), "R"},
    {32808, "Top view", "Top view", nullptr, GlyphShape::Square, QColor(160, 190, 230), "T"},
    {32809, "Bottom view", "Bottom view", nullptr, GlyphShape::Square, QColor(160, 190, 230), "U"},
};

// Null for an id the table lacks; MakeToolBar relies on this to turn the zeros of ToolBarCommands
// into separators.
const ToolCommand* FindToolCommand(int id) {
  for (const ToolCommand& command : kToolCommands)
    if (command.id == id) return &command;
  return nullptr;
}

// The pictures in front of the control bands: distance, intensity, shadow, speed.
QIcon BandPicture(int index) {
  // The index is the one MakeControlBand also uses for kBandNames, so the pictures and the names
  // must keep the same order.
  switch (index) {
    case 0: return GlyphIcon(GlyphShape::Triangle, QColor(120, 150, 200), "d");
    case 1: return GlyphIcon(GlyphShape::Circle, QColor(240, 210, 80), "i");
    case 2: return GlyphIcon(GlyphShape::Square, QColor(80, 80, 80), "s");
    default: return GlyphIcon(GlyphShape::Triangle, QColor(60, 160, 60), ">");
  }
}

// The names screen readers give the controls, which have only a picture in front of them.
const char* const kBandNames[] = {"Camera distance", "Light intensity", "Shadows", "Replay speed"};

// A band of the row above the view: a tool bar whose preferred width is the band's width. Given
// less room it keeps what fits and offers the rest behind its chevron, as a rebar band does, so
// the frame can be as narrow as the user makes it.
class CBandBar : public QToolBar {
public:
  explicit CBandBar(QWidget* parent) : QToolBar(parent) {
    setMovable(false);
    setFloatable(false);
  }

  // 0: the tool bar's own width.
  void SetBandWidth(int width) {
    width_ = width;
    // The layout has to ask for the size hint again, or the row would keep the old width.
    updateGeometry();
  }

  QSize sizeHint() const override {
    const QSize natural = QToolBar::sizeHint();
    if (width_ <= 0) return natural;
    // A saved width can be smaller than the bar can be drawn; the hint never goes below the
    // minimum.
    return {std::max(width_, minimumSizeHint().width()), natural.height()};
  }

private:
  int width_ = 0;  // pixels
};

}  // namespace

// --- Scales ----------------------------------------------------------------------------------------

const std::vector<int>& CRenderFrame::ToolBarCommands() {
  // The order here is the order on the tool bar, and each 0 becomes a separator. An id without an
  // entry in kToolCommands would turn into a separator too.
  static const std::vector<int> commands = {4002, 4003, 0,     4004,  0,     4011,  4012,  4013,  0,    215,
                                            217,  216,  0,     32803, 32804, 32805, 32806, 32807, 32808, 32809};
  return commands;
}

double CRenderFrame::DistanceFromPosition(int position) { return std::pow(10.0, position / 200.0); }

int CRenderFrame::PositionFromDistance(double distance) {
  // Inverse of DistanceFromPosition, rounded to the nearest position: 50 gives 339.8 and so 340,
  // which reads back as about 50.1. The distance must be above 0, as the logarithm has no finite
  // value otherwise.
  return static_cast<int>(std::floor(std::log10(distance) * 200.0 + 0.5));
}

double CRenderFrame::IntensityFromPosition(int position) { return position / 100.0; }

int CRenderFrame::PositionFromIntensity(double intensity) {
  // Adding 0.5 before floor rounds to the nearest step. A bare cast would turn 0.29, whose product
  // with 100 falls just short of 29, into 28.
  return static_cast<int>(std::floor(intensity * 100.0 + 0.5));
}

int CRenderFrame::SpeedOfEntry(int index) {
  // -1 marks "no entry", as when the combo box has no current index; 0 cannot serve for that
  // because it is the speed of "Realtime".
  if (index < 0 || index >= static_cast<int>(std::size(kSpeedEntries))) return -1;
  return kSpeedEntries[index].speed;
}

// --- Making the frame ------------------------------------------------------------------------------

CRenderFrame::CRenderFrame(QWidget* parent, CRenderView::DeviceFactory factory)
    : QWidget(parent),
      view_(new CRenderViewWidget(this, std::move(factory))),
      toolBar_(MakeToolBar()),
      distance_(new QSlider(Qt::Horizontal, this)),
      intensity_(new QSlider(Qt::Horizontal, this)),
      shadow_(new QCheckBox(this)),
      speed_(new QComboBox(this)),
      rebar_(new QWidget(this)),
      rows_(new QVBoxLayout(rebar_)),
      idleTimer_(new QTimer(this)) {
  distance_->setRange(kDistanceMin, kDistanceMax);
  distance_->setSingleStep(10);
  distance_->setPageStep(40);
  distance_->setValue(kDistanceStart);
  intensity_->setRange(0, kIntensityMax);
  intensity_->setSingleStep(5);
  intensity_->setPageStep(20);
  intensity_->setValue(kIntensityStart);
  for (QSlider* slider : {distance_, intensity_}) {
    slider->setMaximumSize(kSliderMax);
    slider->setMinimumWidth(kControlMinWidth);
    // The view takes the new position when it is next idle.
    connect(slider, &QSlider::valueChanged, view_, qOverload<>(&QWidget::update));
  }
  shadow_->setFixedWidth(kCheckBoxWidth);
  // clicked comes only from the user, not from setChecked, so code that changes the box has to ask
  // for a repaint itself.
  connect(shadow_, &QCheckBox::clicked, view_, qOverload<>(&QWidget::update));
  for (const SpeedEntry& entry : kSpeedEntries) speed_->addItem(QString::fromLatin1(entry.text));
  speed_->setCurrentIndex(0);
  speed_->setMaximumSize(kSpeedBoxMax);
  speed_->setMinimumWidth(kControlMinWidth);
  connect(speed_, &QComboBox::currentIndexChanged, this, [this] {
    // The handler may be unset; SetReplaySpeedHandler passes on the current speed when one
    // arrives, so a choice made earlier is not lost.
    if (speedHandler_) speedHandler_(GetReplaySpeed());
  });

  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  AddBand(kToolBarBand, toolBar_, kBandBreak | kBandChildEdge);
  // The controls start a row of their own below the tool bar: both rows fit a pane of about 450
  // pixels whole.
  AddBand(kDistanceBand, MakeControlBand(0, distance_), kBandBreak | kBandChildEdge);
  // Without the break bit a band joins the row of the band before it, so these three follow the
  // distance slider.
  AddBand(kIntensityBand, MakeControlBand(1, intensity_), kBandChildEdge);
  AddBand(kShadowBand, MakeControlBand(2, shadow_), kBandChildEdge);
  AddBand(kSpeedBand, MakeControlBand(3, speed_), kBandChildEdge);
  LayOutBands();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(rebar_);
  // The stretch factor gives the view all the spare height, and the bands keep only what they
  // need.
  layout->addWidget(view_, 1);

  // The tool bar's capture and snapshot buttons are the view's.
  ConnectCaptureToFrame(view_->View(), *this);
  // The frame listens to its own signal, so every source of a command takes one path, and outside
  // listeners hear the same ids.
  connect(this, &CRenderFrame::CommandRequested, this, &CRenderFrame::RunViewCommand);
  // The view's menu commands go the same way as the tool bar's.
  connect(view_, &CRenderViewWidget::CommandRequested, this, &CRenderFrame::CommandRequested);
  connect(idleTimer_, &QTimer::timeout, this, &CRenderFrame::IdleUpdate);
  idleTimer_->start(kIdlePeriodMs);
  // Scripts reach the view's window through the pane.
  pane_ = std::make_unique<CRenderPane>(view_);
}

bool CRenderFrame::RunViewCommand(int command) {
  // Capture commands are tried first; the camera gets the command only when that call returns
  // false. The result is false when neither takes it.
  return RunCaptureCommand(view_->View(), command, this) || view_->View().RunCameraCommand(command);
}

// One round trip between controls and view: the current values go in, and the view may answer with
// values to show. Setting a slider from the answer rounds to its nearest position, and the next
// tick sends that rounded value back to the view.
void CRenderFrame::IdleUpdate() {
  CRenderView& view = view_->View();
  CRenderView::IdleControls controls;
  controls.shadowCheck = shadow_->isChecked() ? 1 : 0;
  controls.intensity = static_cast<float>(LightIntensity());
  controls.distance = static_cast<float>(CameraDistance());
  // No answer leaves the sliders and the camera-mode checks as they are; within an answer,
  // intensity and distance may each be absent as well.
  if (const std::optional<CRenderView::IdleDisplay> display = view.OnIdleUpdate(controls)) {
    if (display->intensity) SetLightIntensity(*display->intensity);
    if (display->distance) SetCameraDistance(*display->distance);
    // This needs the camera-mode command ids to be consecutive and in the order of the mode
    // numbers: mode 1 checks the command one after kStaticView and unchecks the others.
    for (int command = CRenderView::kStaticView; command <= CRenderView::kWobbleView; ++command)
      for (QAction* action : ActionsOf(command)) action->setChecked(command - CRenderView::kStaticView == display->cameraMode);
  }
  // Runs on each tick, whether or not the view answered, so the buttons also follow a capture that
  // ends without a command from this frame.
  UpdateCaptureCommands(view.IsCapturing());
}

void CRenderFrame::SetCaptureFlag(int flag) {
  captureFlag_ = flag;
  // The flag goes to 0 as a capture starts, before its file is open.
  UpdateCaptureCommands(flag == 0);
}

void CRenderFrame::UpdateCaptureCommands(bool capturing) {
  // Start and Stop are enabled in opposition, on the tool bar and in the view's menu alike,
  // because ActionsOf searches both.
  for (QAction* action : ActionsOf(render_cmd::kStartCapture)) action->setEnabled(!capturing);
  for (QAction* action : ActionsOf(render_cmd::kStopCapture)) action->setEnabled(capturing);
}

// Finds actions by the command id kept in their data, so a menu action takes part only if its data
// holds the id. Separators are left out by their own test, since missing data reads as 0.
std::vector<QAction*> CRenderFrame::ActionsOf(int command) const {
  std::vector<QAction*> found;
  for (const QList<QAction*>& actions : {toolBar_->actions(), view_->PopupMenu()->actions()})
    for (QAction* action : actions)
      if (action->data().toInt() == command && !action->isSeparator()) found.push_back(action);
  return found;
}

CRenderFrame::~CRenderFrame() {
  // The order matters: the timer stops first so that no idle update runs during the teardown, and
  // the pane goes while the view it points to still exists. The child widgets are deleted later,
  // by the QWidget destructor.
  idleTimer_->stop();
  // No script reaches the view once it begins to go.
  pane_.reset();
  SaveLayout();
}

QToolBar* CRenderFrame::MakeToolBar() {
  auto* toolBar = new CBandBar(this);
  toolBar->setWindowTitle(tr("Render"));
  toolBar->setIconSize(QSize(kGlyphSize, kGlyphSize));
  for (const int id : ToolBarCommands()) {
    const ToolCommand* command = FindToolCommand(id);
    if (command == nullptr) {
      toolBar->addSeparator();
      continue;
    }
    const QIcon icon =
        ThemedGlyphIcon(command->themeIcon, command->shape, command->fill, QString::fromLatin1(command->letter));
    QAction* action = toolBar->addAction(icon, QString::fromLatin1(command->tip));
    action->setData(id);
    action->setToolTip(QString::fromLatin1(command->tip));
    action->setStatusTip(QString::fromLatin1(command->text));
    // A click toggles a checkable action at once, whatever the view does with the command; the
    // next answer in IdleUpdate sets the checks to the view's real camera mode.
    action->setCheckable(CRenderView::IsCameraModeCommand(id));
    // The id is captured by value because the loop variable is gone by the time the action is
    // triggered.
    connect(action, &QAction::triggered, this, [this, id] { emit CommandRequested(id); });
  }
  return toolBar;
}

QWidget* CRenderFrame::MakeControlBand(int pictureIndex, QWidget* control) {
  auto* band = new CBandBar(rebar_);
  const QString name = tr(kBandNames[pictureIndex]);
  band->setWindowTitle(name);
  control->setAccessibleName(name);
  control->setToolTip(name);
  auto* picture = new QLabel(band);
  // Rendering for the screen's pixel ratio keeps the picture sharp on a scaled display.
  picture->setPixmap(BandPicture(pictureIndex).pixmap(QSize(kGlyphSize, kGlyphSize), devicePixelRatioF()));
  picture->setContentsMargins(2, 0, kPictureGap, 0);
  band->addWidget(picture);
  // The tool bar becomes the control's parent here. The frame's own pointer to the control stays
  // valid, as the band lives as long as the frame's children do.
  band->addWidget(control);
  band->setMinimumHeight(kBandHeight);
  return band;
}

void CRenderFrame::AddBand(int id, QWidget* container, unsigned style) {
  container->setParent(rebar_);
  const int width = std::max(container->sizeHint().width(), container->minimumSizeHint().width());
  // The vector order is the display order, and the width is measured now, so the container must
  // already hold its controls. The id ties the entry to its widget in bandWidgets_ and has to be
  // unique.
  bands_.push_back(RebarBand{id, width, style});
  bandWidgets_[id] = container;
}

// Rebuilds the rows from bands_, and must be called after each change to it. Items taken from a
// layout belong to the caller, so they are deleted here; deleting a layout item does not delete
// the widget it stands for.
void CRenderFrame::LayOutBands() {
  // The rows are made anew; the band widgets stay.
  while (QLayoutItem* row = rows_->takeAt(0)) {
    if (QLayout* rowLayout = row->layout()) {
      while (QLayoutItem* item = rowLayout->takeAt(0)) delete item;
    }
    delete row;
  }
  CBandRowLayout* row = nullptr;
  for (const RebarBand& band : bands_) {
    // The cast is unchecked: every container given to AddBand must be a CBandBar, as those from
    // MakeToolBar and MakeControlBand are. The lookup throws for an id without a widget.
    auto* widget = static_cast<CBandBar*>(bandWidgets_.at(band.id));
    if (band.style & kBandHidden) {
      widget->hide();
      // A hidden band is skipped before its break bit is looked at, so the band after it continues
      // the current row instead of starting a new one.
      continue;
    }
    // The first visible band opens a row even without the break bit, so there is always a row to
    // add to.
    if (row == nullptr || (band.style & kBandBreak)) {
      row = new CBandRowLayout;
      row->setSpacing(2);
      rows_->addLayout(row);
    }
    // The band's width is what it would like; a narrow frame shrinks it down to its chevron.
    widget->SetBandWidth(band.width);
    row->addWidget(widget);
    widget->show();
  }
}

// --- The controls ----------------------------------------------------------------------------------

double CRenderFrame::CameraDistance() const { return DistanceFromPosition(distance_->value()); }

void CRenderFrame::SetCameraDistance(double distance) { distance_->setValue(PositionFromDistance(distance)); }

double CRenderFrame::LightIntensity() const { return IntensityFromPosition(intensity_->value()); }

void CRenderFrame::SetLightIntensity(double intensity) { intensity_->setValue(PositionFromIntensity(intensity)); }

bool CRenderFrame::ShadowsChecked() const { return shadow_->isChecked(); }

int CRenderFrame::GetReplaySpeed() const { return SpeedOfEntry(speed_->currentIndex()); }

void CRenderFrame::SetReplaySpeedHandler(std::function<void(int speed)> handler) {
  speedHandler_ = std::move(handler);
  // A new handler hears the current speed at once, without waiting for the user to change it; an
  // empty one just switches the reports off.
  if (speedHandler_) speedHandler_(GetReplaySpeed());
}

QWidget* CRenderFrame::Child(int index) const {
  // These numbers are neither the picture indexes nor the band order: speed is 2 and shadow 3
  // here, the reverse of MakeControlBand. Any other number gives null.
  switch (index) {
    case 0: return distance_;
    case 1: return intensity_;
    case 2: return speed_;
    case 3: return shadow_;
    case 16: return toolBar_;
    default: return nullptr;
  }
}

// --- Band layout -----------------------------------------------------------------------------------

void CRenderFrame::LoadLayout() {
  const std::wstring text = platform::ReadSettingString(platform::kRebarsKey, platform::kRenderViewValue);
  // Nothing saved yet: the bands stay as the constructor laid them out.
  if (text.empty()) return;
  // Only order, widths and styles come from the text. The set of bands stays as built, so the id
  // lookup in LayOutBands still finds a widget for each.
  ApplyBandLayout(text, bands_);
  LayOutBands();
}

void CRenderFrame::SaveLayout() const {
  // Writes the bands as LoadLayout reads them: a band with id 3, width 100 and style 5 becomes
  // "3,100,5|". The widths are those from AddBand or the last load, not what a narrow row squeezed
  // them to.
  platform::WriteSettingString(platform::kRebarsKey, platform::kRenderViewValue, EncodeBandLayout(bands_));
}
