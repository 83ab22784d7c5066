// orx-run FILE.orx: runs a script without a window, exactly as the program's Start does, and
// prints the output pane's lines as they come. Exit status: 0 after a run without error, 1 after
// an error line, 2 when the file cannot be read.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/orx_run/headless_main_frame.h"
#include "interp/execution_control.h"
#include "script/main_frame.h"
#include "script/utf8.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: orx-run FILE.orx\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Usage();
  const std::string path = argv[1];
  if (!std::ifstream(path, std::ios::binary)) {
    std::fprintf(stderr, "orx-run: cannot open '%s'\n", path.c_str());
    return 2;
  }

  CHeadlessMainFrame frame(stdout);
  g_mainFrame = &frame;
  bool succeeded = false;
  {
    CExecutionControl control;
    succeeded = control.RunScript(frame.GetFileIndex(Utf8ToWide(path)));
  }
  frame.Flush();
  g_mainFrame = nullptr;
  return succeeded ? 0 : 1;
}
