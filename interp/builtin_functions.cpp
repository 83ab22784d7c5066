/*
 * Computes built-in functions from evaluated arguments, choosing a formula or a vector operation
 * by the keyword's token type. Sign, magnitude and extremes are decided by the script's own
 * comparisons, so their errors reach the caller. The frame and lock functions work through global
 * pointers that may be null, and do without whichever is absent.
 */
#include "interp/builtin_functions.h"

#include <cmath>
#include <limits>

#include "CScriptWalkerTokenTypes.hpp"
#include "script/script_random.h"
#include "script/context.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/graph_data.h"
#include "script/main_frame.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/run_services.h"
#include "script/vector_builtins.h"

namespace {

// Whether the comparison of value holds for a and b; its errors pass.
bool Holds(value& (*comparison)(const value&, const value&, value&), const value& a, const value& b) {
  value outcome;
  return !comparison(a, b, outcome).IsFalse();
}

// The low 8 bits of a channel, moved to its place in 0xAARRGGBB.
std::uint32_t Channel(const value& v, int shift) {
  // The mask wraps instead of clamping: 256 becomes 0 and -1 becomes 255. The shift is done
  // unsigned, so an alpha of 128 or more can fill the top bit.
  return (static_cast<std::uint32_t>(v.ToInt()) & 0xFFu) << shift;
}

}  // namespace

double NumberFunction(int tokenType, double x, double y) {
  using T = CScriptWalkerTokenTypes;
  // Only pow reads y. The direct trigonometric functions convert their argument to radians, the
  // inverse ones convert their result back; a token type not listed gives 0.0.
  switch (tokenType) {
    case T::LITERAL_sqrt: return std::sqrt(x);
    case T::LITERAL_sqr: return x * x;
    case T::LITERAL_sin: return std::sin(AngleToRadians(x));
    case T::LITERAL_cos: return std::cos(AngleToRadians(x));
    case T::LITERAL_tan: return std::tan(AngleToRadians(x));
    case T::LITERAL_exp: return std::exp(x);
    case T::LITERAL_ln: return std::log(x);
    case T::LITERAL_log: return std::log10(x);
    case T::LITERAL_asin: return AngleFromRadians(std::asin(x));
    case T::LITERAL_acos: return AngleFromRadians(std::acos(x));
    case T::LITERAL_atan: return AngleFromRadians(std::atan(x));
    case T::LITERAL_floor: return std::floor(x);
    case T::LITERAL_ceil: return std::ceil(x);
    case T::LITERAL_pow: return std::pow(x, y);
    default: return 0.0;
  }
}

value AbsoluteValue(const value& x) {
  // The test is strict, so zero goes through Negate just as a negative value does.
  if (Holds(value::Greater, x, value(std::int32_t{0}))) return x.Deref();
  value negated;
  value::Negate(x, negated);
  return negated;
}

value SignOf(const value& x) {
  // Tested first, so a value that counts as false gives 0 without being compared and cannot raise
  // the comparison's error.
  if (x.IsFalse()) return value(std::int32_t{0});
  return value(std::int32_t{Holds(value::Greater, x, value(std::int32_t{0})) ? 1 : -1});
}

value Maximum(const value& a, const value& b) {
  return Holds(value::Less, a, b) ? b.Deref() : a.Deref();
}

value Minimum(const value& a, const value& b) {
  return Holds(value::Greater, a, b) ? b.Deref() : a.Deref();
}

value RgbColor(const ValueList& args) {
  if (args.size() != 3 && args.size() != 4) throw CError(kMsgEitherCountExpected, L"RGB", 3, 4);
  const std::uint32_t alpha = args.size() == 4 ? Channel(args[3], 24) : 0xFF000000u;
  // For (255, 128, 0) the parts 0xFF000000, 0x00FF0000 and 0x00008000 join to 0xFFFF8000, which
  // the signed result shows as -32768.
  const std::uint32_t color = alpha | Channel(args[0], 16) | Channel(args[1], 8) | Channel(args[2], 0);
  return value(static_cast<std::int32_t>(color));
}

double RandomNumber() { return NextScriptRandom() / static_cast<double>(kScriptRandomMax); }

void SeedRandom(double x) {
  // Truncated toward zero like a cast; what lies outside the 64-bit range saturates, NaN gives 0.
  const double scaled = std::trunc(x * kScriptRandomMax);
  // As a double this literal rounds up to 2 to the 63rd, the first value that no longer fits,
  // hence >= in the test. Casting such a value would be undefined. NaN fails both comparisons and
  // leaves the seed at 0.
  constexpr double kLimit = 9223372036854775807.0;
  std::int64_t seed = 0;
  if (scaled >= kLimit)
    seed = std::numeric_limits<std::int64_t>::max();
  else if (scaled <= -kLimit)
    seed = std::numeric_limits<std::int64_t>::min();
  else if (!std::isnan(scaled))
    seed = static_cast<std::int64_t>(scaled);
  // Going through unsigned types keeps the low 32 bits, also of a negative seed: x = -1 scales to
  // -32767 and seeds with 0xFFFF8001. The saturated ends give 0xFFFFFFFF and 0.
  SeedScriptRandom(static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed)));
}

value CallVectorOperation(VectorOperation operation, const ValueList& args) {
  value result;
  // The reference the operation returns is not used; the outcome is taken from result.
  operation(result, args);
  return result;
}

VectorOperation PlainVectorOperation(int tokenType, std::size_t argumentCount) {
  using T = CScriptWalkerTokenTypes;
  // A count that does not match gives null, so the caller has to test the pointer before calling
  // through it.
  const auto taking = [argumentCount](std::size_t count, VectorOperation operation) {
    return argumentCount == count ? operation : nullptr;
  };
  switch (tokenType) {
    case T::LITERAL_norm: return taking(1, BuiltinLength);
    case T::LITERAL_cross: return taking(2, BuiltinCross);
    case T::LITERAL_dot: return taking(2, BuiltinDot);
    // The one entry without a count test: it is handed out for any number of arguments.
    case T::LITERAL_pitchYawRollToQuaternion: return BuiltinPitchYawRollToQuaternion;
    case T::LITERAL_quaternionAngle: return taking(1, BuiltinQuaternionAngle);
    case T::LITERAL_quaternionAxis: return taking(1, BuiltinQuaternionAxis);
    case T::LITERAL_quaternionInv: return taking(1, BuiltinQuaternionInv);
    case T::LITERAL_quaternionRot: return taking(2, BuiltinQuaternionRot);
    case T::LITERAL_quaternionInvRot: return taking(2, BuiltinQuaternionInvRot);
    default: return nullptr;
  }
}

int WaitRenderFrame(bool capture) {
  // The frame's picture and what the script printed before it are shown together.
  if (g_mainFrame) g_mainFrame->FlushOutput();
  // Released on every way out, an exception's included.
  CMutexLock viewLock(g_renderViewMutex);
  // The pointer is tested and used under one lock, held until the wait ends; other users of
  // g_renderViewMutex are held up for that long.
  return g_renderView ? g_renderView->WaitFrame(capture) : 0;
}

void WaitFrame(const ValueList& args) {
  // Only a lone false argument turns recording off: no arguments, or false followed by a second
  // one, still record.
  const bool record = !(args.size() == 1 && args[0].IsFalse());
  // The script's value stays 0 whatever the view answers.
  WaitRenderFrame(record);
  // The frame's samples, then the panes show them; the repaint is posted, not waited for.
  if (g_rootContext) g_rootContext->SampleGraphs(kGraphOnWaitFrame);
  if (g_mainFrame) g_mainFrame->RepaintGraphPanes();
  // Follows the wait, so a view's frame has been waited for by now; it is reached without a render
  // view too.
  if (record && g_rootContext) g_rootContext->RecordFrame();
}

value SyncExternalLock(const value& mode) {
  // Without a root context the && stops early: mode is not even converted, and the answer is 0.
  const bool granted = g_rootContext && g_rootContext->GetServices().SyncExternalLock(mode.ToInt());
  return value(static_cast<std::int32_t>(granted ? 1 : 0));
}
