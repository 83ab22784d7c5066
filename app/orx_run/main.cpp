// orx-run [--view WIDTHxHEIGHT [--shadows]] FILE.orx: runs a script without a window, on the run thread
// exactly as the program's Start does, and prints the output pane's lines as they come. With
// --view the run has an offscreen render view of that client size that draws as the program's
// view does; without it there is no render view. --shadows checks the view's shadow box, as the
// render frame's check box does in the program. The main thread plays the
// user-interface thread: its event loop flushes the output and serves the automation server
// "Orrikan.Parser" (when a session bus is there and no other program holds the name) until the
// run has ended. Output is written as it comes, unfinished lines included. Exit status: 0 after a
// run without error, 1 after an error line, 2 when the file is not a regular file that can be read.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/orx_run/headless_host.h"
#include "app/orx_run/offscreen_view.h"
#include "interp/execution_control.h"
#include "interp/parser_server.h"
#include "script/main_frame.h"
#include "platform/text/utf8.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: orx-run [--view WIDTHxHEIGHT [--shadows]] FILE.orx\n");
  return 2;
}

// How often the event loop looks whether the run has ended.
constexpr int kRunEndPollMs = 20;

// Runs the document to its end while serving the event loop; true when it ended without error.
bool RunToEnd(QCoreApplication& app, CExecutionControl& control, std::int32_t fileIndex) {
  if (!control.Start(fileIndex)) return false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &app, [&] {
    if (control.RunThreadEnded().Wait(0) == platform::WaitResult::Signalled) app.quit();
  });
  poll.start(kRunEndPollMs);
  app.exec();
  control.WaitForRunEnd(platform::kInfinite);
  return control.LastRunSucceeded();
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> viewSize;
  const bool shadows = argc == 5 && std::string(argv[3]) == "--shadows";
  if ((argc == 4 || shadows) && std::string(argv[1]) == "--view") {
    std::uint32_t width = 0, height = 0;
    if (!ParseViewSize(argv[2], width, height)) return Usage();
    viewSize.emplace(width, height);
  } else if (argc != 2) {
    return Usage();
  }
  const std::string path = argv[argc - 1];
  // Only a regular file is a script: a folder cannot be read, and a FIFO or a device could block
  // or never end.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || !std::ifstream(path, std::ios::binary)) {
    std::fprintf(stderr, "orx-run: cannot open '%s'\n", path.c_str());
    return 2;
  }

  // Only a render view needs the GUI side of Qt (its device draws through OpenGL).
  if (viewSize) PrepareGuiWithoutDisplay();
  std::unique_ptr<QCoreApplication> application =
      viewSize ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication& app = *application;
  CHeadlessHost host(stdout);
  g_mainFrame = &host;
  bool succeeded = false;
  {
    std::optional<COffscreenView> view;
    if (viewSize) view.emplace(viewSize->first, viewSize->second);
    if (view && shadows) view->CheckShadowBox();
    // The view's device messages come out before the run's banner.
    host.FlushAll();
    CExecutionControl::Ptr control = CExecutionControl::Create(host);
    CParser parser(*control);
    // Without a bus, or with the name taken by another program, scripts run all the same.
    platform::ComError ignored;
    parser.Publish(ignored);
    succeeded = RunToEnd(app, *control, host.GetFileIndex(platform::Utf8ToWide(path)));
  }
  host.FlushAll();
  g_mainFrame = nullptr;
  return succeeded ? 0 : 1;
}
