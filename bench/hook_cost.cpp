// The statement hook's cost: a 3,000,000-pass loop run through execution control three ways -
// with no breakpoint, with breakpoints on other lines of the same file, and with the hook's full
// path forced by a host that keeps no breakpoint set - each the best of several runs, in CPU time
// of the process. Prints the time per pass and the cost relative to no breakpoints. A
// measurement, not a test.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "interp/execution_control.h"
#include "tests/interp/execution_test_host.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kPasses = 3000000;
constexpr int kRepeats = 5;

// The same host, but it keeps no breakpoint set: the hook asks for every statement.
class CAskingHost : public CTestExecutionHost {
public:
  const CBreakpointSet* GetBreakpointSet() const override { return nullptr; }
};

// The CPU time the process has used so far, in seconds.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The best CPU time of a whole run of the document, in seconds.
double BestRun(CTestExecutionHost& host, const std::wstring& path) {
  const ScopedMainFrame frame(host);
  CExecutionControl::Ptr control = CExecutionControl::Create(host);
  const std::int32_t document = host.GetFileIndex(path);
  double best = 1e9;
  for (int i = 0; i < kRepeats; ++i) {
    const double start = CpuSeconds();
    if (!control->Start(document) || !control->WaitForRunEnd(600000)) return -1.0;
    best = std::min(best, CpuSeconds() - start);
  }
  return best;
}

}  // namespace

int main() {
  const CTempFolder folder;
  const std::wstring loop = folder.Write(
      "loop.orx", L"var i = 0;\nwhile (i < " + std::to_wstring(kPasses) + L") {\n  i = i + 1;\n}\n// after\n// more\n");
  const std::wstring empty = folder.Write("empty.orx", L"// nothing\n");

  CTestExecutionHost plain;
  const double startUp = BestRun(plain, empty);
  const double none = BestRun(plain, loop) - startUp;

  CTestExecutionHost elsewhere;
  const std::int32_t file = elsewhere.GetFileIndex(loop);
  elsewhere.breakpoints.Set(file, 5, true);
  elsewhere.breakpoints.Set(file, 6, true);
  const double withBreakpoints = BestRun(elsewhere, loop) - startUp;

  CAskingHost asking;
  const double fullHook = BestRun(asking, loop) - startUp;

  const auto perPass = [](double seconds) { return seconds * 1e9 / kPasses; };
  std::printf("%-34s %10s %10s\n", "3M-pass while loop", "ns/pass", "vs none");
  std::printf("%-34s %10.1f %10s\n", "no breakpoints", perPass(none), "1.00");
  std::printf("%-34s %10.1f %10.2f\n", "breakpoints elsewhere in the file", perPass(withBreakpoints),
              withBreakpoints / none);
  std::printf("%-34s %10.1f %10.2f\n", "full hook on every statement", perPass(fullHook), fullHook / none);
  return 0;
}
