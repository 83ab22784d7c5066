/*
 * Event handlers run to completion on the calling thread, and the view's entries go through one
 * locked log.
 */
#include "tests/support/fake_run_services.h"

#include <chrono>
#include <thread>

#include "mechanics/class_instance.h"
#include "script/member_ref.h"
#include "script/variant_conversion.h"

value CFakeRunServices::CallEventHandler(const std::function<bool(value&)>& lookup,
                                         const std::vector<platform::CVariant>& arguments) {
  value handler;
  // When the lookup finds no handler, nothing is called and the event answers a default value.
  if (!lookup(handler)) return value();
  value result;
  CMemberRef::Call(FromVariants(arguments), handler.GetMemberRef(), result, g_rootContext);
  return result;
}

IClassInstance* CFakeRunServices::CreateClassInstance(std::shared_ptr<CClassDef> definition) {
  return new CClassInstance(std::move(definition));
}

int CFakeRenderView::WaitFrame(bool capture) {
  // Sleeping before Log takes the mutex keeps LogCopy free during a frame; the entry appears once
  // the frame is over.
  if (frameMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
  Log(capture ? L"wait frame capture" : L"wait frame");
  return 1;
}

std::vector<std::wstring> CFakeRenderView::LogCopy() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void CFakeRenderView::Log(const std::wstring& entry) {
  std::lock_guard lock(mutex_);
  log_.push_back(entry);
}
