#include "interp/output_queue.h"

#include "script/global_mutexes.h"

std::wstring WithCrLf(std::wstring_view text, bool afterCarriageReturn) {
  std::wstring result;
  result.reserve(text.size() + text.size() / 8);
  wchar_t previous = afterCarriageReturn ? L'\r' : L'\0';
  for (const wchar_t c : text) {
    if (c == L'\n' && previous != L'\r') result += L'\r';
    result += c;
    previous = c;
  }
  return result;
}

bool COutputQueue::Queue(int pane, const std::wstring& text, bool clearFirst) {
  if (pane < 0 || pane >= kPaneCount) return false;
  CMutexLock lock(g_outputMutex);
  // A "\r" at the end of one text and a "\n" at the start of the next are already one line break.
  const bool afterCarriageReturn = endsWithCarriageReturn_[pane] && !clearFirst;
  if (!text.empty()) endsWithCarriageReturn_[pane] = text.back() == L'\r';
  else if (clearFirst) endsWithCarriageReturn_[pane] = false;
  const bool wasEmpty = pending_[pane].empty();
  pending_[pane].push_back(Entry{WithCrLf(text, afterCarriageReturn), clearFirst});
  return wasEmpty;
}

std::vector<COutputQueue::Entry> COutputQueue::Drain(int pane) {
  if (pane < 0 || pane >= kPaneCount) return {};
  CMutexLock lock(g_outputMutex);
  std::vector<Entry> drained;
  drained.swap(pending_[pane]);
  return drained;
}
