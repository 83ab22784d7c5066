#include "app/output_router.h"

void COutputRouter::Write(int pane, const std::wstring& text, bool clearFirst) {
  // One drain takes everything queued before it runs, so only the first text of a batch posts.
  if (queue_.Queue(pane, text, clearFirst)) post_([this, pane] { Flush(pane); });
}

void COutputRouter::Flush(int pane) {
  const std::vector<COutputQueue::Entry> entries = queue_.Drain(pane);
  if (!entries.empty()) sink_(pane, entries);
}
