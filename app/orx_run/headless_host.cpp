#include "app/orx_run/headless_host.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/text/utf8.h"
#include "scene/class_instance.h"

void CHeadlessHost::WriteOutput(int pane, const std::wstring& text, bool clearFirst) {
  // One flush takes everything queued before it runs, so only the first text of a batch posts one.
  if (queue_.Queue(pane, text, clearFirst)) PostToUiThread([this, pane] {
      if (pane == kOutputPane) {
        FlushOutputPane();
      } else {
        queue_.Drain(pane);  // the immediate pane is not shown
      }
    });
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

void CHeadlessHost::FlushOutputPane() {
  for (const COutputQueue::Entry& entry : queue_.Drain(kOutputPane)) {
    // What is printed stays printed: a cleared pane only drops its unfinished line.
    if (entry.clearFirst) partialLine_.clear();
    partialLine_ += entry.text;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = partialLine_.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
    const std::string line = platform::WideToUtf8(std::wstring_view(partialLine_).substr(start, end - start));
    std::fprintf(out_, "%s\n", line.c_str());
  }
  partialLine_.erase(0, start);
  std::fflush(out_);
}

void CHeadlessHost::FlushAll() {
  RunPostedWork();
  FlushOutputPane();
  if (partialLine_.empty()) return;
  std::fprintf(out_, "%s\n", platform::WideToUtf8(partialLine_).c_str());
  partialLine_.clear();
  std::fflush(out_);
}

IClassInstance* CHeadlessHost::CreateClassInstance(std::shared_ptr<CClassDef> definition) {
  return new CClassInstance(std::move(definition));
}
