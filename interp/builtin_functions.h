// The built-in functions of scripts that need no syntax tree: the mathematical functions, `RGB`,
// `rand` and `srand`, `WaitFrame`, and the calls of the vector and quaternion operations. Each
// takes arguments that are already evaluated; the walker's rules call them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/value.h"

// A vector or quaternion operation (BuiltinLength, BuiltinCross, ...).
using VectorOperation = value& (*)(value& result, const ValueList& args);

// The function of a token type of `sqrt`, `sqr`, `sin`, `cos`, `tan`, `exp`, `ln`, `log`, `asin`,
// `acos`, `atan`, `floor`, `ceil` (of x) or `pow` (x to the y). Angles in the script's unit; no
// domain check: the floating-point result as it comes (NaN included).
double NumberFunction(int tokenType, double x, double y);

// `abs`: x when x > 0, else -x, of the same type. E102 ">" for what cannot be compared.
value AbsoluteValue(const value& x);
// `sgn`: integer 0 when x is false, else 1 when x > 0 and -1 when not. E102 ">".
value SignOf(const value& x);
// `max` and `min`: a copy of one of the two values, the first on equality. E102 "<" or ">".
value Maximum(const value& a, const value& b);
value Minimum(const value& a, const value& b);

// `RGB`: the colour 0xAARRGGBB of (r, g, b), opaque, or (r, g, b, a) as a signed integer; each
// channel the low 8 bits of value::ToInt. E110 for any other count.
value RgbColor(const ValueList& args);

// `rand`: the calling thread's next number scaled to 0.0 to 1.0, both ends included.
double RandomNumber();
// `srand`: reseeds the calling thread's generator with the low 32 bits of x * 32767, truncated.
void SeedRandom(double x);

// The result of a vector or quaternion operation called with the arguments.
value CallVectorOperation(VectorOperation operation, const ValueList& args);
// The operation of a vector or quaternion function's token type that takes its arguments as they
// are evaluated, when a call with that many arguments is one its rule accepts; null otherwise
// (`rotAxisToQuaternion` reads its angle as a number first, and is left to its rule).
VectorOperation PlainVectorOperation(int tokenType, std::size_t argumentCount);

// `WaitFrame`: the render view (if any) draws a frame and the caller waits for it; the frame is
// recorded unless the only argument is false.
void WaitFrame(const ValueList& args);
// Has the render view draw one frame (a running capture records it when capture is set) and
// waits for it, under g_renderViewMutex; 0 without a render view, else 1.
int WaitRenderFrame(bool capture);

// `syncExtLock(mode)`: a safe point of the external lock with the mode as an integer; 1 when a
// lock was granted there and has ended, else 0.
value SyncExternalLock(const value& mode);
