// Text for the output and immediate panes, written from any thread and shown on the
// user-interface thread: each text is queued, and the first text of a batch posts one drain, which
// hands everything pending for the pane to the pane's sink in the order it was written. A
// script's printed text posts nothing of its own: it waits in the queue for the next write, for a
// flush, or for the print timer, so a script that prints in a loop wakes the user-interface thread
// once per kPrintDelayMs or kPrintHoldLength characters instead of once per print. The windowed
// program's panes and the headless runner's standard output share it.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "interp/output_queue.h"

class COutputRouter {
public:
  // Runs work later on the user-interface thread (IExecutionHost::PostToUiThread).
  using Post = std::function<void(std::function<void()>)>;
  // Shows a pane's drained texts, oldest first; user-interface thread.
  using Sink = std::function<void(int pane, const std::vector<COutputQueue::Entry>& entries)>;

  // The longest a printed text waits before the output pane shows it.
  static constexpr int kPrintDelayMs = 50;
  // The most printed text held back before a drain is posted at once (characters).
  static constexpr std::size_t kPrintHoldLength = 32768;

  // Made on the user-interface thread, whose event loop runs the print timer. The router must
  // outlive the drains it posts.
  COutputRouter(Post post, Sink sink);

  // Queues the text for pane 0 (output) or 1 (immediate); other panes are dropped. Any thread.
  void Write(int pane, const std::wstring& text, bool clearFirst);
  // Queues a script's printed text for the output pane, held back until the next write, a
  // FlushSoon or the print timer. Any thread.
  void Print(const std::wstring& text);
  // Posts a drain of the printed text held back, when there is any. Any thread.
  void FlushSoon();
  // User-interface thread: shows what is pending for the pane now.
  void Flush(int pane);

private:
  static constexpr int kPaneCount = 2;

  // Posts a drain of the pane unless one is posted already; postMutex_ held.
  void PostDrainLocked(int pane);
  // User-interface thread: the print timer ran out.
  void OnPrintTimer();

  COutputQueue queue_;
  const Post post_;
  const Sink sink_;
  // Whether a drain of the pane is posted and not yet begun, and whether the print timer is asked
  // for and has not yet run out. Taken before the queue's g_outputMutex, never after it.
  std::mutex postMutex_;
  bool drainPosted_[kPaneCount] = {false, false};
  bool timerAsked_ = false;
  // Started on the user-interface thread by posted work, so it runs there.
  QTimer printTimer_;
};
