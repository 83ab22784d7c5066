// Vectors, colours and rotations as scripts write them: arrays of numbers, or the numbers given
// directly as arguments. The readers turn argument lists into fixed-size vectors and colours for
// the built-in functions below and for the property setters and constructors of scene objects;
// the built-in functions are the script's `norm`, `cross`, `dot` and quaternion functions.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "script/math3d.h"
#include "script/value.h"

// --- Readers ---
// A list reads as a vector when it holds exactly the vector's number of values (each taken with
// value::ToDouble), or exactly one value holding an array whose element list reads as one (so
// arrays nested in one-element arrays are unwrapped). The vector readers never raise: their callers
// choose the error. On false the output is left untouched.

// The element list of the array that v holds, or null when v holds no array.
const ValueList* ArrayValuesOf(const value& v);

// Colour 0xAARRGGBB from (r, g, b) with alpha 0xFF, from (r, g, b, a), or from one value: an array
// is read again, any other value is the whole colour (value::ToInt). Each channel keeps the low
// 8 bits of value::ToInt, unclamped (256 gives 0, -1 gives 255). E138 for any other list.
std::uint32_t ValuesToColor(const ValueList& values);
// Two doubles (x, y).
bool ValuesToVec2(const ValueList& values, double& x, double& y);
bool ValuesToVec3(const ValueList& values, Vector3& out);
// Four doubles taken in the order x, y, z, w.
bool ValuesToQuaternion(const ValueList& values, Quaternion& out);
// One vector from a list of 1 or 3 values, or two from two values that each hold an array; the
// result is 1 when the first was read plus 2 when the second was (the second is tried even when the
// first failed). Vectors not read keep their contents.
int ValuesToTwoVec3(const ValueList& values, Vector3& first, Vector3& second);

// --- Array results ---
// Stores in result a new registered array of the numbers as doubles, created and handed to result
// under g_sceneMutex so that no garbage collection takes it in between. Without a run in progress
// the result is an empty value. Property getters of vectors build their results the same way.
value& SetDoubleArray(value& result, std::initializer_list<double> numbers);
value& SetVectorArray(value& result, const Vector3& v);
// The same with integers (window coordinates and sizes).
value& SetIntArray(value& result, std::initializer_list<std::int32_t> numbers);
value& SetQuaternionArray(value& result, const Quaternion& q);

// --- Script built-in functions ---
// Each takes the evaluated arguments of the call and stores the call's value in result. Errors are
// raised before anything is created; the names in their texts are the ones users have always seen.

// `norm`: the Euclidean length of an array of any size (an empty one gives 0). E113 "length".
value& BuiltinLength(value& result, const ValueList& args);
// `cross`: a new array a x b of two 3-vector arrays. E112 "cross" for argument 1, then 2.
value& BuiltinCross(value& result, const ValueList& args);
// `dot`: the double a . b of two 3-vector arrays. E112 "dot" for argument 1, then 2.
value& BuiltinDot(value& result, const ValueList& args);
// `pitchYawRollToQuaternion`: the whole list read as (pitch, yaw, roll) in the script's angle
// unit; a new array qX(pitch) qY(yaw) qZ(roll). E112 "pitchYawRollToQuaternion", 1.
value& BuiltinPitchYawRollToQuaternion(value& result, const ValueList& args);
// `rotAxisToQuaternion`(angle, axis): a new array of the rotation by the angle (script unit) about
// the axis. E112 "RotAxisToQuaternion", 2.
value& BuiltinRotAxisToQuaternion(value& result, const ValueList& args);
// `quaternionAngle`: the double rotation angle (script unit); a zero quaternion gives a half turn.
// E113 "QuaterionAngle".
value& BuiltinQuaternionAngle(value& result, const ValueList& args);
// `quaternionAxis`: a new array of the rotation axis. E113 "QuaterionAxis".
value& BuiltinQuaternionAxis(value& result, const ValueList& args);
// `quaternionRot`(q, v): a new array of v rotated by q as given (a non-unit q also scales by its
// norm squared). E113 "QuaterionRot" for q, E112 "QuaterionRot" for v.
value& BuiltinQuaternionRot(value& result, const ValueList& args);
// `quaternionInvRot`(q, v): the same with the inverse rotation. E113 / E112 "QuaterionInvRot".
value& BuiltinQuaternionInvRot(value& result, const ValueList& args);
// `quaternionInv`: a new array of the conjugate divided by the norm (not the squared norm), the
// unit quaternion of the inverse rotation; zero gives zero. E113 "QuaternionInv".
value& BuiltinQuaternionInv(value& result, const ValueList& args);
