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

// A character that stands for itself in UTF-8 and is no carriage return: most printed text.
bool IsPlainAscii(wchar_t c) { return c >= 0 && c < 0x80 && c != L'\r'; }

// Appends the characters, each below 0x80, as bytes.
void AppendNarrowed(std::string& bytes, std::wstring_view ascii) {
  const std::size_t at = bytes.size();
  bytes.resize(at + ascii.size());
  for (std::size_t i = 0; i < ascii.size(); ++i) bytes[at + i] = static_cast<char>(ascii[i]);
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
  // neither piles its output up here nor loses it when the program is killed. Each CR LF becomes a
  // line feed alone; a carriage return is held back until the next character (of this text or of
  // the next) shows whether it begins a line break. Runs of ASCII are narrowed in one go, the rest
  // converted to UTF-8 a character at a time.
  if (text.empty()) return;
  const std::size_t start = bytes_.size();
  bytes_.reserve(start + text.size() + 1);
  for (std::size_t i = 0; i < text.size();) {
    const wchar_t c = text[i];
    if (heldReturn_ && c != L'\n') bytes_ += '\r';
    heldReturn_ = false;
    if (c == L'\r') {
      heldReturn_ = true;
      ++i;
      continue;
    }
    if (!IsPlainAscii(c)) {
      bytes_ += platform::WideToUtf8(text.substr(i, 1));
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && IsPlainAscii(text[end])) ++end;
    AppendNarrowed(bytes_, text.substr(i, end - i));
    i = end;
  }
  if (bytes_.size() > start) atLineStart_ = bytes_.back() == '\n';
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
