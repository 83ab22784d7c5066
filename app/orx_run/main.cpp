// orx-run FILE.orx: runs a script without a window, on the run thread exactly as the program's
// Start does, and prints the output pane's lines as they come. The main thread plays the
// user-interface thread: it flushes the output until the run has ended. Exit status: 0 after a run
// without error, 1 after an error line, 2 when the file cannot be read.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/orx_run/headless_host.h"
#include "interp/execution_control.h"
#include "script/main_frame.h"
#include "script/utf8.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: orx-run FILE.orx\n");
  return 2;
}

// Runs the document to its end while serving the posted work; true when it ended without error.
bool RunToEnd(CHeadlessHost& host, CExecutionControl& control, std::int32_t fileIndex) {
  if (!control.Start(fileIndex)) return false;
  // Posted work first: the end of the run is noticed only when no output is waiting.
  while (platform::WaitForAny({&host.WorkPosted(), &control.RunThreadEnded()}) == 0) host.RunPostedWork();
  control.WaitForRunEnd(platform::kInfinite);
  return control.LastRunSucceeded();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Usage();
  const std::string path = argv[1];
  if (!std::ifstream(path, std::ios::binary)) {
    std::fprintf(stderr, "orx-run: cannot open '%s'\n", path.c_str());
    return 2;
  }

  CHeadlessHost host(stdout);
  g_mainFrame = &host;
  bool succeeded = false;
  {
    CExecutionControl::Ptr control = CExecutionControl::Create(host);
    succeeded = RunToEnd(host, *control, host.GetFileIndex(Utf8ToWide(path)));
  }
  host.FlushAll();
  g_mainFrame = nullptr;
  return succeeded ? 0 : 1;
}
