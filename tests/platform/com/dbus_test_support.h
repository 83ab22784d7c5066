// Helpers of the D-Bus tests.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/com/dbus_dispatch.h"
#include "platform/com/variant.h"

namespace orx_test {

// Runs the event loop until the condition holds; false after the time-out.
inline bool SpinUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// Runs the event loop for a while, for checks that something does not happen.
inline void SpinFor(std::chrono::milliseconds duration) {
  SpinUntil([] { return false; }, duration);
}

// Runs work on a thread of its own, as the script thread calls objects, while this thread runs
// the event loop; false when the work did not end in time (the thread is still joined).
inline bool RunOffMainThread(const std::function<void()>& work,
                             std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  const bool finished = SpinUntil([&] { return done.load(); }, timeout);
  worker.join();
  return finished;
}

// Whether the current thread runs the application's event loop.
inline bool OnMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// A compact text of a variant for comparisons: "I4:3", "BSTR:x", "[I4:1,BSTR:a]", "OBJ:/path".
inline std::string Describe(const platform::CVariant& v) {
  using namespace platform;
  if (v.IsArray()) {
    std::string text = "[";
    for (const CVariant& e : v.Elements()) text += (text.size() > 1 ? "," : "") + Describe(e);
    return text + "]";
  }
  const std::wstring wide = v.Text();
  switch (v.BaseType()) {
    case VT_EMPTY: return "EMPTY";
    case VT_BOOL: return "BOOL:" + std::to_string(v.Integer());
    case VT_UI1: return "UI1:" + std::to_string(v.Integer());
    case VT_I2: return "I2:" + std::to_string(v.Integer());
    case VT_UI2: return "UI2:" + std::to_string(v.Integer());
    case VT_I4: return "I4:" + std::to_string(v.Integer());
    case VT_UI4: return "UI4:" + std::to_string(v.Integer());
    case VT_I8: return "I8:" + std::to_string(v.Integer());
    case VT_UI8: return "UI8:" + std::to_string(static_cast<std::uint64_t>(v.Integer()));
    case VT_R8: return "R8:" + std::to_string(v.Real());
    case VT_BSTR: return "BSTR:" + std::string(wide.begin(), wide.end());
    case VT_DISPATCH: {
      const auto* object = dynamic_cast<const CDBusDispatch*>(v.Object().get());
      if (!object) return "OBJ:?";
      const std::wstring path = object->ObjectPath();
      return "OBJ:" + std::string(path.begin(), path.end());
    }
    default: return "VT" + std::to_string(v.Type());
  }
}

}  // namespace orx_test
