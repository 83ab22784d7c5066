// The render frame: the window the main frame docks as its pane "Render". It holds the render view
// and, above it, rows of bands: the view's tool bar, the camera-distance slider, the
// light-intensity slider, the shadow check box and the replay-speed box. Each band is a tool bar
// that offers what does not fit behind a chevron, so the pane can be narrow. The view reads the
// sliders and the check box when it is idle; the replay speed goes to the replay as the user
// picks it. The order, widths and styles of the bands are kept in the settings.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/render/band_layout.h"
#include "scene/render_view.h"

class CRenderPane;
class CRenderViewWidget;
class QCheckBox;
class QComboBox;
class QSlider;
class QAction;
class QTimer;
class QToolBar;
class QVBoxLayout;

class CRenderFrame : public QWidget {
  Q_OBJECT

public:
  // Band ids (the controls' own numbers, the tool bar's band first).
  static constexpr int kToolBarBand = 60160;
  static constexpr int kDistanceBand = 7000;
  static constexpr int kIntensityBand = 7001;
  static constexpr int kShadowBand = 7002;
  static constexpr int kSpeedBand = 7003;
  // The commands of the tool bar, in order; 0 is a separator.
  static const std::vector<int>& ToolBarCommands();

  // --- Slider scales ---
  // Camera distance = 10 ^ (position / 200): -400 gives 0.01, 800 gives 10000.
  static double DistanceFromPosition(int position);
  static int PositionFromDistance(double distance);
  // Light intensity = position / 100.
  static double IntensityFromPosition(int position);
  static int PositionFromIntensity(double intensity);
  // The replay speed of an entry of the speed box ("Realtime" 0, "N:1" N); -1 for no entry.
  static int SpeedOfEntry(int index);

  explicit CRenderFrame(QWidget* parent = nullptr, CRenderView::DeviceFactory factory = {});
  // Saves the band layout.
  ~CRenderFrame() override;

  CRenderViewWidget* ViewWidget() const { return view_; }

  // --- The controls, as the view reads and sets them ---
  double CameraDistance() const;
  void SetCameraDistance(double distance);
  double LightIntensity() const;
  void SetLightIntensity(double intensity);
  bool ShadowsChecked() const;
  // The selected entry's speed (0 real time, N frames per frame), -1 without a selection.
  int GetReplaySpeed() const;
  // Receives every change of the replay-speed selection (execution control's SetReplaySpeed);
  // it gets the current one at once.
  void SetReplaySpeedHandler(std::function<void(int speed)> handler);
  // A child by number: 0 the distance slider, 1 the intensity slider, 2 the speed box, 3 the
  // check box, 16 the tool bar; null for every other number.
  QWidget* Child(int index) const;

  // A command for the view (capture settings, start, stop, snapshot, camera modes, zoom to fit
  // and the standard views); false when it is not one.
  bool RunViewCommand(int command);
  // The view's idle update: exchanges the sliders and the check box with the view, checks the
  // camera mode's command and enables the capture commands. A timer runs it while the frame
  // exists.
  void IdleUpdate();

  // --- Capture: 0 while an AVI capture runs, 1 otherwise ---
  // The capture commands' enabling follows at once.
  void SetCaptureFlag(int flag);
  int CaptureFlag() const { return captureFlag_; }

  // --- Band layout ---
  const std::vector<RebarBand>& Bands() const { return bands_; }
  // Reads the layout from the settings (nothing when none is kept) and lays the bands out again;
  // done once after the frame is made.
  void LoadLayout();
  void SaveLayout() const;

signals:
  // A tool-bar command: the replay commands are the main frame's, the others the view's.
  void CommandRequested(int command);

private:
  QToolBar* MakeToolBar();
  // Start capture enabled while no capture runs, Stop while one runs.
  void UpdateCaptureCommands(bool capturing);
  // The tool bar's and the view menu's actions of a command.
  std::vector<QAction*> ActionsOf(int command) const;
  // A band of a control, with its picture in front of it: a tool bar of its own.
  QWidget* MakeControlBand(int pictureIndex, QWidget* control);
  void AddBand(int id, QWidget* container, unsigned style);
  // Puts the bands into rows as their order, breaks and hidden bits say.
  void LayOutBands();

  CRenderViewWidget* view_;
  QToolBar* toolBar_;
  QSlider* distance_;
  QSlider* intensity_;
  QCheckBox* shadow_;
  QComboBox* speed_;
  QWidget* rebar_;
  QVBoxLayout* rows_;
  std::vector<RebarBand> bands_;
  std::map<int, QWidget*> bandWidgets_;  // by band id
  std::function<void(int)> speedHandler_;
  int captureFlag_ = 1;
  QTimer* idleTimer_;
  // The run's Render pane, while the frame exists.
  std::unique_ptr<CRenderPane> pane_;
};
