// orx-run [--view WIDTHxHEIGHT [--shadows] [--snapshot IMAGE]] [--vrml WORLD.wrl] FILE.orx:
// runs a script without a window, on the run thread exactly as the program's Start does, and
// prints the output pane's lines as they come. With --view the run has an offscreen render view of that client size
// that draws as the program's view does (and records the AVI files a script asks for); without it
// there is no render view. --shadows checks the view's shadow box, as the render frame's check box
// does in the program. After the run, --snapshot saves the view's last frame as an image of
// the type its extension names, and --vrml exports the world with the script's file name as the
// document name. The main thread plays the user-interface thread: its event loop flushes the output
// and serves the automation server "Orrikan.Parser" (when a session bus is there and no other
// program holds the name) until the run has ended. Output is written as it comes, unfinished lines
// included: what a script prints is held back at most 50 ms (or 32,768 characters), each batch
// written with one write, and all of it before a line of the program's own that follows. Exit
// status: 0 after a run without error, 1 after an error line or a failed snapshot or export, 2 for
// a bad command line or when the file is not a regular file that can be read.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/orx_run/headless_host.h"
#include "app/orx_run/offscreen_view.h"
#include "interp/execution_control.h"
#include "interp/parser_server.h"
#include "platform/gfx/gl_module.h"
#include "platform/text/utf8.h"
#include "scene/render_view.h"
#include "scene/snapshot_file.h"
#include "scene/vrml_export.h"
#include "script/main_frame.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: orx-run [--view WIDTHxHEIGHT [--shadows] [--snapshot IMAGE]] [--vrml WORLD.wrl] FILE.orx\n");
  return 2;
}

struct Options {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> viewSize;
  std::string snapshot;
  std::string vrml;
  std::string script;
  bool shadows = false;
};

// False for anything but the switches, each at most once, and one script file last.
bool ParseOptions(int argc, char** argv, Options& options) {
  int at = 1;
  for (; at + 1 < argc; at += 2) {
    const std::string name = argv[at];
    if (name == "--shadows" && !options.shadows) {
      options.shadows = true;
      --at;  // a switch without an argument
      continue;
    }
    const std::string argument = argv[at + 1];
    if (name == "--view" && !options.viewSize) {
      std::uint32_t width = 0, height = 0;
      if (!ParseViewSize(argument, width, height)) return false;
      options.viewSize.emplace(width, height);
    } else if (name == "--snapshot" && options.snapshot.empty() && !argument.empty()) {
      options.snapshot = argument;
    } else if (name == "--vrml" && options.vrml.empty() && !argument.empty()) {
      options.vrml = argument;
    } else {
      break;
    }
  }
  if (at != argc - 1) return false;
  options.script = argv[at];
  // A snapshot is taken of the view, whose shadow box is checked.
  return (options.snapshot.empty() && !options.shadows) || options.viewSize.has_value();
}

// The view's next frame saved as the snapshot command saves it; errors go to the message box
// (standard error).
bool TakeSnapshot(QCoreApplication& app, CRenderView& view, const std::string& path) {
  bool done = false;
  bool saved = false;
  const bool asked = view.RequestSnapshot([&](const platform::Image& picture) {
    saved = SaveSnapshotFile(picture, platform::Utf8ToWide(path), platform::ImageFileType::Unknown);
    done = true;
  });
  if (!asked) return false;
  // The view draws on its own after the run; the frame comes within a few render periods.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CRenderView::kFrameTimeoutMs);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    app.processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!done) std::fprintf(stderr, "orx-run: no frame was drawn for the snapshot\n");
  return saved;
}

// The world of the last run, as the export command writes it.
bool ExportVrml(CExecutionControl& control, const std::string& path, const std::wstring& documentName) {
  const VrmlFileResult result = WriteVrmlFile(path, documentName, control.GetRootContext());
  if (result == VrmlFileResult::Written) return true;
  std::fprintf(stderr, "Orrikan: %s\n", platform::WideToUtf8(VrmlFileResultText(result)).c_str());
  return false;
}

// Whether a session bus may be reached: its address is in the environment, or the user's runtime
// folder has its socket, where the D-Bus library looks when the address is not given.
bool SessionBusIsThere() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  return runtime != nullptr && *runtime != '\0' &&
         std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

// How often the event loop looks whether the run has ended, should the run end without
// announcing it; an announced end quits the loop at once.
constexpr int kRunEndPollMs = 20;
// How long the announced end waits for the run thread, which only has to return by then.
constexpr platform::Milliseconds kRunEndGraceMs = 1000;

// Runs the document to its end while serving the event loop; true when it ended without error.
bool RunToEnd(QCoreApplication& app, CHeadlessHost& host, CExecutionControl& control, std::int32_t fileIndex) {
  host.SetRunEndAction([&] {
    if (control.RunThreadEnded().Wait(kRunEndGraceMs) == platform::WaitResult::Signalled) app.quit();
  });
  if (!control.Start(fileIndex)) {
    host.SetRunEndAction(nullptr);
    return false;
  }
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &app, [&] {
    if (control.RunThreadEnded().Wait(0) == platform::WaitResult::Signalled) app.quit();
  });
  poll.start(kRunEndPollMs);
  app.exec();
  host.SetRunEndAction(nullptr);
  control.WaitForRunEnd(platform::kInfinite);
  return control.LastRunSucceeded();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  const auto& viewSize = options.viewSize;
  const std::string& path = options.script;
  // Only a regular file is a script: a folder cannot be read, and a FIFO or a device could block
  // or never end.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || !std::ifstream(path, std::ios::binary)) {
    std::fprintf(stderr, "orx-run: cannot open '%s'\n", path.c_str());
    return 2;
  }

  // Only a render view needs the GUI side of Qt (its device draws through OpenGL), which comes
  // with the graphics module: without a view none of its libraries is loaded.
  std::unique_ptr<QCoreApplication> application;
  if (viewSize) {
    PrepareGuiWithoutDisplay();
    std::string reason;
    application = platform::gfx::MakeGuiApplication(argc, argv, &reason);
    if (!application) {
      std::fprintf(stderr, "orx-run: %s\n", reason.c_str());
      return 1;
    }
  } else {
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication& app = *application;
  CHeadlessHost host(stdout);
  g_mainFrame = &host;
  bool succeeded = false;
  {
    std::optional<COffscreenView> view;
    if (viewSize) view.emplace(viewSize->first, viewSize->second);
    if (view && options.shadows) view->CheckShadowBox();
    // The view's device messages come out before the run's banner.
    host.FlushAll();
    CExecutionControl::Ptr control = CExecutionControl::Create(host);
    CParser parser(*control);
    // Without a bus, or with the name taken by another program, scripts run all the same; without
    // one nothing of D-Bus is even started.
    platform::ComError ignored;
    if (SessionBusIsThere()) parser.Publish(ignored);
    const std::wstring documentName = platform::Utf8ToWide(path);
    succeeded = RunToEnd(app, host, *control, host.GetFileIndex(documentName));
    // What the run's end posted (the last captured frame, the capture's close) is done first.
    app.processEvents();
    if (!options.snapshot.empty() && !TakeSnapshot(app, view->View(), options.snapshot)) succeeded = false;
    if (!options.vrml.empty() && !ExportVrml(*control, options.vrml, documentName)) succeeded = false;
  }
  host.FlushAll();
  g_mainFrame = nullptr;
  return succeeded ? 0 : 1;
}
