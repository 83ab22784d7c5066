#include "tests/support/fake_run_services.h"

#include "script/member_ref.h"
#include "script/variant_conversion.h"

value CFakeRunServices::CallEventHandler(const std::function<bool(value&)>& lookup,
                                         const std::vector<platform::CVariant>& arguments) {
  value handler;
  if (!lookup(handler)) return value();
  value result;
  CMemberRef::Call(FromVariants(arguments), handler.GetMemberRef(), result, g_rootContext);
  return result;
}
