#include "interp/output_queue.h"

#include "script/global_mutexes.h"

namespace {

// Appends the text to result with CR LF line breaks (see WithCrLf).
void AppendWithCrLf(std::wstring& result, std::wstring_view text, bool afterCarriageReturn) {
  result.reserve(result.size() + text.size() + text.size() / 8);
  wchar_t previous = afterCarriageReturn ? L'\r' : L'\0';
  for (const wchar_t c : text) {
    if (c == L'\n' && previous != L'\r') result += L'\r';
    result += c;
    previous = c;
  }
}

}  // namespace

std::wstring WithCrLf(std::wstring_view text, bool afterCarriageReturn) {
  std::wstring result;
  AppendWithCrLf(result, text, afterCarriageReturn);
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

void COutputQueue::Append(int pane, std::wstring_view text) {
  if (pane < 0 || pane >= kPaneCount) return;
  CMutexLock lock(g_outputMutex);
  std::vector<Entry>& pending = pending_[pane];
  if (pending.empty()) pending.push_back(Entry{});
  AppendWithCrLf(pending.back().text, text, endsWithCarriageReturn_[pane]);
  if (!text.empty()) endsWithCarriageReturn_[pane] = text.back() == L'\r';
}

bool COutputQueue::HasPending(int pane) {
  if (pane < 0 || pane >= kPaneCount) return false;
  CMutexLock lock(g_outputMutex);
  return !pending_[pane].empty();
}
