#include "app/orx_run/headless_host.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cerrno>
#include <unistd.h>

#include "platform/text/utf8.h"
#include "interp/run_state.h"
#include "mechanics/class_instance.h"

CHeadlessHost::CHeadlessHost(std::FILE* out)
    : out_(out),
      output_([this](std::function<void()> work) { PostToUiThread(std::move(work)); },
              [this](int pane, const std::vector<COutputQueue::Entry>& entries) { ShowPane(pane, entries); }) {}

void CHeadlessHost::WriteOutput(int pane, const std::wstring& text, bool clearFirst) {
  output_.Write(pane, text, clearFirst);
}

void CHeadlessHost::ShowMessageBox(const std::wstring& caption, const std::wstring& text) {
  std::fprintf(stderr, "%s: %s\n", platform::WideToUtf8(caption).c_str(), platform::WideToUtf8(text).c_str());
}

void CHeadlessHost::PostToUiThread(std::function<void()> work) {
  {
    std::lock_guard lock(workMutex_);
    work_.push_back(std::move(work));
  }
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [this] { RunPostedWork(); }, Qt::QueuedConnection);
}

bool CHeadlessHost::PumpEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return !QCoreApplication::closingDown();
}

void CHeadlessHost::ServeEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void CHeadlessHost::RunPostedWork() {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(workMutex_);
      if (work_.empty()) return;
      next = std::move(work_.front());
      work_.pop_front();
    }
    next();
  }
}

namespace {

// The bytes with each CR LF as a line feed alone.
std::string WithLineFeeds(std::string bytes) {
  std::size_t to = 0;
  for (std::size_t from = 0; from < bytes.size(); ++from) {
    if (bytes[from] == '\r' && from + 1 < bytes.size() && bytes[from + 1] == '\n') continue;
    bytes[to++] = bytes[from];
  }
  bytes.resize(to);
  return bytes;
}

}  // namespace

void CHeadlessHost::OnRunStateChanged(int state) {
  // The action is only read on the main thread, which sets it.
  if (state == kRunIdle) PostToUiThread([this] {
    if (runEndAction_) runEndAction_();
  });
}

void CHeadlessHost::ShowPane(int pane, const std::vector<COutputQueue::Entry>& entries) {
  if (pane != kOutputPane) return;
  for (const COutputQueue::Entry& entry : entries) {
    // What is printed stays printed: text after a clear starts on a line of its own.
    if (entry.clearFirst) EndLine();
    Write(entry.text);
  }
  Emit();
}

void CHeadlessHost::Write(std::wstring_view text) {
  // Text is written as it comes, an unfinished line included, so a script that never ends a line
  // neither piles its output up here nor loses it when the program is killed. A carriage return
  // at the end is held back until the next text shows whether it begins a line break.
  if (text.empty()) return;
  std::string bytes;
  if (heldReturn_) bytes = "\r";
  // In UTF-8 a byte 13 is a carriage return and nothing else: the whole text is converted at
  // once, and each CR LF mended into "\n" in the bytes.
  bytes += platform::WideToUtf8(text);
  heldReturn_ = bytes.back() == '\r';
  if (heldReturn_) bytes.pop_back();
  WriteBytes(WithLineFeeds(bytes));
}

void CHeadlessHost::WriteBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  // The bytes as they are, NULs included.
  bytes_ += bytes;
  atLineStart_ = bytes.back() == '\n';
}

void CHeadlessHost::EndLine() {
  if (heldReturn_) WriteBytes("\r");
  heldReturn_ = false;
  if (!atLineStart_) WriteBytes("\n");
}

void CHeadlessHost::Emit() {
  // Whatever went through the stream before comes first.
  std::fflush(out_);
  const int fd = fileno(out_);
  std::size_t done = 0;
  while (done < bytes_.size()) {
    const ssize_t written = ::write(fd, bytes_.data() + done, bytes_.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      // A closed pipe or a full disk: the rest cannot go anywhere.
      break;
    }
  }
  bytes_.clear();
}

void CHeadlessHost::FlushAll() {
  RunPostedWork();
  output_.Flush(kOutputPane);
  // The output ends with a line break, as every line of the pane does.
  EndLine();
  Emit();
}

IClassInstance* CHeadlessHost::CreateClassInstance(std::shared_ptr<CClassDef> definition) {
  return new CClassInstance(std::move(definition));
}
