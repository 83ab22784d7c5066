#include "interp/run_error_text.h"

#include <antlr/ANTLRException.hpp>

#include <exception>

#include "lang/antlr_error.h"
#include "script/error.h"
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
  } catch (const std::exception& error) {
    return platform::Utf8ToWide(error.what());
  } catch (...) {
    return L"Undefined error";
  }
}
