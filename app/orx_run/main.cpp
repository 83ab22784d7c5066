// orx-run FILE.orx: runs a script without a window and prints the output pane's lines.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/orx_run/headless_main_frame.h"
#include "script/main_frame.h"
#include "script/utf8.h"

namespace {

constexpr const wchar_t* kBanner = L"Orrikan version 1,5,0,3";

int Usage() {
  std::fprintf(stderr, "usage: orx-run FILE.orx\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Usage();
  const std::string path = argv[1];
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "orx-run: cannot open '%s'\n", path.c_str());
    return 1;
  }

  CHeadlessMainFrame frame(stdout);
  g_mainFrame = &frame;
  // A run starts with the banner and a blank line, as the program's Start does.
  frame.WriteOutput(kOutputPane, std::wstring(kBanner) + L"\r\n\r\n", true);
  frame.GetFileIndex(Utf8ToWide(path));
  frame.Flush();
  g_mainFrame = nullptr;
  return 0;
}
