// The pending text of the output and immediate panes. Script threads never write into a pane:
// they queue text here from any thread, and the thread that owns the panes drains it, all that is
// pending at once and in the order it was queued, so a script that prints in a tight loop is not
// slowed down by the panes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text with every line break as CR LF: a line feed without its carriage return gets one.
// afterCarriageReturn tells that the text continues one that ended with a carriage return.
std::wstring WithCrLf(std::wstring_view text, bool afterCarriageReturn = false);

class COutputQueue {
public:
  // One queued text; a clear-first entry empties the pane before its text is appended.
  struct Entry {
    Entry() = default;
    Entry(std::wstring withText, bool clear = false) : text(std::move(withText)), clearFirst(clear) {}

    std::wstring text;
    bool clearFirst = false;
    // Where each text appended to this one ended, when texts were appended to it: the pane trims
    // before each of them as it would before separate entries. Empty for a text on its own.
    std::vector<std::size_t> ends;

    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // Queues a text for pane 0 (output) or 1 (immediate), with CR LF line breaks; other pane numbers
  // are dropped. Any thread. True when the pane had nothing pending: the caller then schedules one
  // drain, which also takes whatever is queued after this text before it runs.
  bool Queue(int pane, const std::wstring& text, bool clearFirst);
  // Queues a text for the pane as Queue does, but at the end of the last pending text when there
  // is one (its end noted in the entry's ends): a script that prints in a loop fills one text
  // instead of one entry per print. Returns the length of the pending text it went into.
  std::size_t Append(int pane, std::wstring_view text);
  // Whether anything is pending for the pane.
  bool HasPending(int pane);
  // Takes everything pending for the pane, oldest first (nothing for other pane numbers).
  std::vector<Entry> Drain(int pane);

private:
  static constexpr int kPaneCount = 2;
  // Guarded by g_outputMutex, like the panes' own queues.
  std::vector<Entry> pending_[kPaneCount];
  bool endsWithCarriageReturn_[kPaneCount] = {false, false};
};
