#include "interp/run_error_text.h"

#include <antlr/ANTLRException.hpp>

#include <exception>
#include <new>

#include "interp/memory_reserve.h"
#include "lang/antlr_error.h"
#include "script/error.h"
#include "script/messages.h"
#include "platform/text/utf8.h"

std::wstring CurrentExceptionText() {
  try {
    throw;
  } catch (const antlr::ANTLRException& error) {
    return DescribeAntlrError(error);
  } catch (const CError& error) {
    return error.GetMessage();
  } catch (const CBreak&) {
    return L"Misplaced break";
  } catch (const CContinue&) {
    return L"Misplaced continue";
  } catch (const CReturn&) {
    return L"Misplaced return";
  } catch (const std::bad_alloc&) {
    // What the script holds still fills the memory: the line is made from the reserve, and the
    // threads that pass it on and show it live on what is left of it.
    ScriptMemoryReserve().Release();
    return CError(kMsgOutOfMemory).GetMessage();
  } catch (const std::exception& error) {
    return platform::Utf8ToWide(error.what());
  } catch (...) {
    return L"Undefined error";
  }
}

std::wstring CurrentExceptionLine() noexcept {
  try {
    return CurrentExceptionText();
  } catch (...) {
    // Only running out of memory gets here, when even the reserve was not enough.
    return std::wstring();
  }
}
