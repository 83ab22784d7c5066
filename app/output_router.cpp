#include "app/output_router.h"

#include "script/main_frame.h"

COutputRouter::COutputRouter(Post post, Sink sink) : post_(std::move(post)), sink_(std::move(sink)) {
  printTimer_.setSingleShot(true);
  printTimer_.setInterval(kPrintDelayMs);
  QObject::connect(&printTimer_, &QTimer::timeout, [this] { OnPrintTimer(); });
}

void COutputRouter::Write(int pane, const std::wstring& text, bool clearFirst) {
  std::lock_guard lock(postMutex_);
  // One drain takes everything queued before it runs, printed text included, so only the first
  // text of a batch posts.
  queue_.Queue(pane, text, clearFirst);
  if (pane >= 0 && pane < kPaneCount) PostDrainLocked(pane);
}

void COutputRouter::Print(const std::wstring& text) {
  std::lock_guard lock(postMutex_);
  // A lot of held text is shown at once rather than held in memory.
  if (queue_.Append(kOutputPane, text) >= kPrintHoldLength) PostDrainLocked(kOutputPane);
  // A posted drain takes the text anyway; else the timer is asked for once per batch.
  if (drainPosted_[kOutputPane] || timerAsked_) return;
  timerAsked_ = true;
  post_([this] {
    if (!printTimer_.isActive()) printTimer_.start();
  });
}

void COutputRouter::FlushSoon() {
  std::lock_guard lock(postMutex_);
  if (queue_.HasPending(kOutputPane)) PostDrainLocked(kOutputPane);
}

void COutputRouter::Flush(int pane) {
  if (pane < 0 || pane >= kPaneCount) return;
  {
    // Cleared before the drain: a text queued after it posts again, one queued before is taken.
    std::lock_guard lock(postMutex_);
    drainPosted_[pane] = false;
  }
  const std::vector<COutputQueue::Entry> entries = queue_.Drain(pane);
  if (!entries.empty()) sink_(pane, entries);
}

void COutputRouter::PostDrainLocked(int pane) {
  if (drainPosted_[pane]) return;
  drainPosted_[pane] = true;
  post_([this, pane] { Flush(pane); });
}

void COutputRouter::OnPrintTimer() {
  {
    std::lock_guard lock(postMutex_);
    timerAsked_ = false;
  }
  Flush(kOutputPane);
}
