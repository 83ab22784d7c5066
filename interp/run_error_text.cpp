#include "interp/run_error_text.h"

#include <antlr/ANTLRException.hpp>

#include <exception>
#include <new>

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
    // Whatever the run had built in the failed statement is freed by now: the message fits.
    return CError(kMsgOutOfMemory).GetMessage();
  } catch (const std::exception& error) {
    return platform::Utf8ToWide(error.what());
  } catch (...) {
    return L"Undefined error";
  }
}
