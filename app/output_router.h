// Text for the output and immediate panes, written from any thread and shown on the
// user-interface thread: each text is queued, and the first text of a batch posts one drain, which
// hands everything pending for the pane to the pane's sink in the order it was written. The
// windowed program's panes and the headless runner's standard output share it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "interp/output_queue.h"

class COutputRouter {
public:
  // Runs work later on the user-interface thread (IExecutionHost::PostToUiThread).
  using Post = std::function<void(std::function<void()>)>;
  // Shows a pane's drained texts, oldest first; user-interface thread.
  using Sink = std::function<void(int pane, const std::vector<COutputQueue::Entry>& entries)>;

  // The router must outlive the drains it posts.
  COutputRouter(Post post, Sink sink) : post_(std::move(post)), sink_(std::move(sink)) {}

  // Queues the text for pane 0 (output) or 1 (immediate); other panes are dropped. Any thread.
  void Write(int pane, const std::wstring& text, bool clearFirst);
  // User-interface thread: shows what is pending for the pane now.
  void Flush(int pane);

private:
  COutputQueue queue_;
  const Post post_;
  const Sink sink_;
};
