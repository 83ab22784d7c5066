#include "interp/output_queue.h"

#include "script/global_mutexes.h"

namespace {

// Appends the text to result with CR LF line breaks (see WithCrLf).
void AppendWithCrLf(std::wstring& result, std::wstring_view text, bool afterCarriageReturn) {
  // Whole stretches between line feeds at a time: most texts have CR LF already, or no break.
  std::size_t start = 0;
  for (std::size_t feed; (feed = text.find(L'\n', start)) != std::wstring_view::npos; start = feed + 1) {
    result.append(text.substr(start, feed - start));
    const bool afterReturn = feed > 0 ? text[feed - 1] == L'\r' : afterCarriageReturn;
    if (!afterReturn) result += L'\r';
    result += L'\n';
  }
  result.append(text.substr(start));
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

std::size_t COutputQueue::Append(int pane, std::wstring_view text) {
  if (pane < 0 || pane >= kPaneCount) return 0;
  CMutexLock lock(g_outputMutex);
  std::vector<Entry>& pending = pending_[pane];
  if (pending.empty()) {
    pending.push_back(Entry{});
  } else {
    Entry& last = pending.back();
    // The first text's end is noted once a second one joins it.
    if (last.ends.empty()) last.ends.push_back(last.text.size());
  }
  Entry& entry = pending.back();
  AppendWithCrLf(entry.text, text, endsWithCarriageReturn_[pane]);
  if (!entry.ends.empty()) entry.ends.push_back(entry.text.size());
  if (!text.empty()) endsWithCarriageReturn_[pane] = text.back() == L'\r';
  return entry.text.size();
}

bool COutputQueue::HasPending(int pane) {
  if (pane < 0 || pane >= kPaneCount) return false;
  CMutexLock lock(g_outputMutex);
  return !pending_[pane].empty();
}
