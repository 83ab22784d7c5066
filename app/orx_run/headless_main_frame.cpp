#include "app/orx_run/headless_main_frame.h"

#include "script/global_mutexes.h"
#include "script/utf8.h"

void CHeadlessMainFrame::WriteOutput(int pane, const std::wstring& text, bool clearFirst) {
  if (pane != kOutputPane) return;
  // Script threads write while others may too; the pane's queue is guarded by the output mutex.
  CMutexLock lock(g_outputMutex);
  if (clearFirst) pending_.clear();
  pending_ += text;
  // The panes separate lines with "\r\n"; print each finished line once.
  std::size_t start = 0;
  for (std::size_t end; (end = pending_.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
    std::size_t stop = end;
    if (stop > start && pending_[stop - 1] == L'\r') --stop;
    const std::string line = WideToUtf8(std::wstring_view(pending_).substr(start, stop - start));
    std::fprintf(out_, "%s\n", line.c_str());
  }
  pending_.erase(0, start);
  std::fflush(out_);
}

void CHeadlessMainFrame::ShowMessageBox(const std::wstring& caption, const std::wstring& text) {
  std::fprintf(stderr, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
}

void CHeadlessMainFrame::Flush() {
  CMutexLock lock(g_outputMutex);
  if (pending_.empty()) return;
  std::fprintf(out_, "%s\n", WideToUtf8(pending_).c_str());
  pending_.clear();
  std::fflush(out_);
}
