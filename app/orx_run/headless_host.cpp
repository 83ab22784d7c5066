#include "app/orx_run/headless_host.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/text/utf8.h"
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

void CHeadlessHost::ShowPane(int pane, const std::vector<COutputQueue::Entry>& entries) {
  if (pane != kOutputPane) return;
  for (const COutputQueue::Entry& entry : entries) {
    // What is printed stays printed: text after a clear starts on a line of its own.
    if (entry.clearFirst) EndLine();
    Write(entry.text);
  }
  std::fflush(out_);
}

void CHeadlessHost::Write(std::wstring_view text) {
  // Text is written as it comes, an unfinished line included, so a script that never ends a line
  // neither piles its output up here nor loses it when the program is killed. A carriage return
  // at the end is held back until the next text shows whether it begins a line break.
  if (text.empty()) return;
  std::wstring pending;
  if (heldReturn_) pending = L"\r";
  pending += text;
  heldReturn_ = pending.back() == L'\r';
  if (heldReturn_) pending.pop_back();
  std::string bytes;
  std::size_t start = 0;
  for (std::size_t end; (end = pending.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
    bytes += platform::WideToUtf8(std::wstring_view(pending).substr(start, end - start));
    bytes += '\n';
  }
  bytes += platform::WideToUtf8(std::wstring_view(pending).substr(start));
  WriteBytes(bytes);
}

void CHeadlessHost::WriteBytes(const std::string& bytes) {
  if (bytes.empty()) return;
  // The bytes as they are, NULs included.
  std::fwrite(bytes.data(), 1, bytes.size(), out_);
  atLineStart_ = bytes.back() == '\n';
}

void CHeadlessHost::EndLine() {
  if (heldReturn_) WriteBytes("\r");
  heldReturn_ = false;
  if (!atLineStart_) WriteBytes("\n");
}

void CHeadlessHost::FlushAll() {
  RunPostedWork();
  output_.Flush(kOutputPane);
  // The output ends with a line break, as every line of the pane does.
  EndLine();
  std::fflush(out_);
}

IClassInstance* CHeadlessHost::CreateClassInstance(std::shared_ptr<CClassDef> definition) {
  return new CClassInstance(std::move(definition));
}
