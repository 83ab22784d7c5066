/*
 * Reads vectors, quaternions and colours from script value lists, computes with them and returns
 * numbers or new script arrays. A built-in reads and checks its arguments first and writes result
 * last, so a rejected argument leaves result untouched. The Values readers look through nested
 * one-element arrays; most report a wrong shape by return value, which the argument helpers turn
 * into an error with the function's name and argument position. Array results pass through
 * SetNumberArray, which holds the scene mutex.
 */
#include "script/vector_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "script/context.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/script_object.h"

namespace {

// Follows lists of one value that holds an array into that array's elements, as deep as they
// nest. Null when the arrays hold each other in a cycle: such a list never reaches its numbers,
// and following it would never end.
const ValueList* UnwrapSingleArrays(const ValueList& values) {
  const ValueList* list = &values;
  std::vector<const ValueList*> entered;
  // A list holding one array of 1, 2, 3 takes one step and stops at the three numbers. An empty
  // array also ends the loop and is returned with size 0.
  while (list->size() == 1) {
    const ValueList* inner = ArrayValuesOf((*list)[0]);
    // A lone plain value is not an array, so its one-element list is the answer; the one-value
    // colour relies on this.
    if (!inner) break;
    // Recorded before the search, so an array whose single element is itself is caught as soon as
    // the walk would re-enter it.
    entered.push_back(list);
    if (std::find(entered.begin(), entered.end(), inner) != entered.end()) return nullptr;
    list = inner;
  }
  return list;
}

// Reads exactly N numbers; out is written only on success.
template <std::size_t N>
bool ReadNumbers(const ValueList& values, double (&out)[N]) {
  const ValueList* list = UnwrapSingleArrays(values);
  // The count must match exactly after unwrapping: four numbers are no 3-vector.
  if (!list || list->size() != N) return false;
  for (std::size_t i = 0; i < N; ++i) out[i] = (*list)[i].ToDouble();
  return true;
}

// The low byte of a channel, placed at shift; negative channels wrap (-1 gives 0xFF).
std::uint32_t Channel(const value& v, int shift) {
  // The cast to unsigned comes before the shift, so 0xFF at shift 24 cannot overflow a signed int.
  // Values above 255 wrap as well: 300 gives 0x2C.
  return (static_cast<std::uint32_t>(v.ToInt()) & 0xFFu) << shift;
}

// The argument at index, or an empty value when the call gave fewer (which reads as no array).
const value& Arg(const ValueList& args, std::size_t index) {
  // Static, because a reference to it is returned and must outlive the call.
  static const value kMissing;
  return index < args.size() ? args[index] : kMissing;
}

// The argument at index read as an array holding a 3-vector; else E112 naming the function.
Vector3 Vec3Argument(const ValueList& args, std::size_t index, const wchar_t* function) {
  Vector3 v;
  const ValueList* list = ArrayValuesOf(Arg(args, index));
  // index counts from 0 but the message counts from 1, so the second argument is reported as 2.
  if (!list || !ValuesToVec3(*list, v)) throw CError(kMsgNot3ElementVector, function, static_cast<int>(index + 1));
  return v;
}

// The argument at index read as an array holding a quaternion; else E113 naming the function.
Quaternion QuaternionArgument(const ValueList& args, std::size_t index, const wchar_t* function) {
  Quaternion q;
  const ValueList* list = ArrayValuesOf(Arg(args, index));
  if (!list || !ValuesToQuaternion(*list, q)) throw CError(kMsgNotAVector, function, static_cast<int>(index + 1));
  return q;
}

}  // namespace

// --- Readers ---------------------------------------------------------------------------------------

const ValueList* ArrayValuesOf(const value& v) {
  // Yields null for a value without an object and for an object without array values, so callers
  // need one test for both.
  CScriptObject* object = v.ToObject();
  return object ? object->GetArrayValues() : nullptr;
}

// One value is taken whole as the 32-bit colour. Three values fill bits 16, 8 and 0 under a top
// byte of 0xFF, so 255, 128, 0 gives 0xFFFF8000. A fourth value supplies the top byte although it
// comes last: 255, 128, 0, 64 gives 0x40FF8000. Other counts and cyclic arrays throw.
std::uint32_t ValuesToColor(const ValueList& values) {
  const ValueList* list = UnwrapSingleArrays(values);
  if (!list) throw CError(kMsgBadColorArgument);
  const ValueList& c = *list;
  switch (c.size()) {
    case 1:
      return static_cast<std::uint32_t>(c[0].ToInt());
    case 3:
      return 0xFF000000u | Channel(c[0], 16) | Channel(c[1], 8) | Channel(c[2], 0);
    case 4:
      return Channel(c[3], 24) | Channel(c[0], 16) | Channel(c[1], 8) | Channel(c[2], 0);
    default:
      throw CError(kMsgBadColorArgument);
  }
}

bool ValuesToVec2(const ValueList& values, double& x, double& y) {
  double n[2];
  if (!ReadNumbers(values, n)) return false;
  x = n[0];
  y = n[1];
  return true;
}

// On failure out keeps its former content, which ValuesToTwoVec3 passes on to its callers.
bool ValuesToVec3(const ValueList& values, Vector3& out) {
  double n[3];
  if (!ReadNumbers(values, n)) return false;
  out = Vector3{n[0], n[1], n[2]};
  return true;
}

bool ValuesToQuaternion(const ValueList& values, Quaternion& out) {
  double n[4];
  if (!ReadNumbers(values, n)) return false;
  out = Quaternion{n[0], n[1], n[2], n[3]};
  return true;
}

// The result is a bit mask: 1 when first was read, 2 when second was, 3 for both and 0 for
// neither. A vector whose bit is missing keeps its old content, so callers must test the bits
// before using it.
int ValuesToTwoVec3(const ValueList& values, Vector3& first, Vector3& second) {
  switch (values.size()) {
    case 1:
    case 3:
      // One array of three numbers or three loose numbers fill first alone. A pair wrapped in one
      // more array unwraps to two elements, not three, and gives 0.
      return ValuesToVec3(values, first) ? 1 : 0;
    case 2: {
      const ValueList* a = ArrayValuesOf(values[0]);
      const ValueList* b = ArrayValuesOf(values[1]);
      const bool firstRead = a && ValuesToVec3(*a, first);
      const bool secondRead = b && ValuesToVec3(*b, second);
      // Both reads are made even if the first fails, so 2 can come back on its own.
      return (firstRead ? 1 : 0) + (secondRead ? 2 : 0);
    }
    default:
      return 0;
  }
}

// --- Array results ---------------------------------------------------------------------------------

namespace {

// A new array of the numbers, made under the scene mutex as every array a script can see.
template <typename Number>
value& SetNumberArray(value& result, std::initializer_list<Number> numbers) {
  CMutexLock lock(g_sceneMutex);
  CScriptObject* array = NewArrayObject();
  if (!array) {
    // No array could be made, so result is cleared instead of keeping what it held before.
    result.Clear(true);
    return result;
  }
  ValueList& elements = *array->GetArrayValues();
  elements.reserve(numbers.size());
  for (Number n : numbers) elements.emplace_back(n);
  // The lock must last until here: before result holds the array, garbage collection could take
  // it.
  result.SetObject(array);
  return result;
}

}  // namespace

value& SetDoubleArray(value& result, std::initializer_list<double> numbers) {
  return SetNumberArray(result, numbers);
}

// The element type selects the value constructor, so these elements are stored as integers and
// those of SetDoubleArray as doubles.
value& SetIntArray(value& result, std::initializer_list<std::int32_t> numbers) {
  return SetNumberArray(result, numbers);
}

value& SetVectorArray(value& result, const Vector3& v) { return SetDoubleArray(result, {v.x, v.y, v.z}); }

value& SetQuaternionArray(value& result, const Quaternion& q) {
  return SetDoubleArray(result, {q.x, q.y, q.z, q.w});
}

// --- Script built-in functions ---------------------------------------------------------------------

value& BuiltinLength(value& result, const ValueList& args) {
  const ValueList* list = ArrayValuesOf(Arg(args, 0));
  // Loose numbers are refused with E113; the components must come in one array.
  if (!list) throw CError(kMsgNotAVector, L"length", 1);
  double sum = 0.0;
  // Takes an array of any size and does not unwrap nested ones: [3, 4] gives 5 and an empty array
  // gives 0.
  for (const value& e : *list) sum += e.ToDouble() * e.ToDouble();
  result.SetDouble(std::sqrt(sum));
  return result;
}

value& BuiltinCross(value& result, const ValueList& args) {
  const Vector3 a = Vec3Argument(args, 0, L"cross");
  const Vector3 b = Vec3Argument(args, 1, L"cross");
  // The order of the arguments matters: (1, 0, 0) and (0, 1, 0) give (0, 0, 1), and swapping them
  // flips the sign.
  return SetVectorArray(result, {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
}

value& BuiltinDot(value& result, const ValueList& args) {
  const Vector3 a = Vec3Argument(args, 0, L"dot");
  const Vector3 b = Vec3Argument(args, 1, L"dot");
  result.SetDouble(a.x * b.x + a.y * b.y + a.z * b.z);
  return result;
}

value& BuiltinPitchYawRollToQuaternion(value& result, const ValueList& args) {
  Vector3 angles;  // (pitch, yaw, roll)
  // Reads the whole argument list as one vector, so three loose angles and one array of three both
  // work. That is also why the error names argument 1 in every case.
  if (!ValuesToVec3(args, angles)) throw CError(kMsgNot3ElementVector, L"pitchYawRollToQuaternion", 1);
  Quaternion q;
  // Yaw goes first here although the script gives pitch first: angles 10, 20, 30 are passed on as
  // 20, 10, 30.
  QuaternionFromYawPitchRoll(q, AngleToRadians(angles.y), AngleToRadians(angles.x), AngleToRadians(angles.z));
  return SetQuaternionArray(result, q);
}

value& BuiltinRotAxisToQuaternion(value& result, const ValueList& args) {
  const double angle = Arg(args, 0).ToDouble();
  const Vector3 axis = Vec3Argument(args, 1, L"RotAxisToQuaternion");
  Quaternion q;
  // Only the angle is converted; the axis is handed over with the length the script gave it.
  QuaternionFromAxisAngle(AngleToRadians(angle), axis, q);
  return SetQuaternionArray(result, q);
}

value& BuiltinQuaternionAngle(value& result, const ValueList& args) {
  const Quaternion q = QuaternionArgument(args, 0, L"QuaterionAngle");
  double angle = 0.0;
  // Null stands for the axis, which is not wanted here; BuiltinQuaternionAxis does the reverse.
  QuaternionToAxisAngle(q, &angle, nullptr);
  result.SetDouble(AngleFromRadians(angle));
  return result;
}

value& BuiltinQuaternionAxis(value& result, const ValueList& args) {
  const Quaternion q = QuaternionArgument(args, 0, L"QuaterionAxis");
  Vector3 axis;
  QuaternionToAxisAngle(q, nullptr, &axis);
  return SetVectorArray(result, axis);
}

value& BuiltinQuaternionRot(value& result, const ValueList& args) {
  // The quaternion is checked before the vector, so when both are wrong the script sees E113, not
  // E112.
  const Quaternion q = QuaternionArgument(args, 0, L"QuaterionRot");
  const Vector3 v = Vec3Argument(args, 1, L"QuaterionRot");
  Vector3 out;
  QuaternionRotateVector(q, v, out);
  return SetVectorArray(result, out);
}

value& BuiltinQuaternionInvRot(value& result, const ValueList& args) {
  const Quaternion q = QuaternionArgument(args, 0, L"QuaterionInvRot");
  const Vector3 v = Vec3Argument(args, 1, L"QuaterionInvRot");
  Vector3 out;
  QuaternionInvRotateVector(q, v, out);
  return SetVectorArray(result, out);
}

value& BuiltinQuaternionInv(value& result, const ValueList& args) {
  // Needs an array argument: [0, 0, 0, 1] is read, while four loose numbers raise E113 for
  // argument 1.
  const Quaternion q = QuaternionArgument(args, 0, L"QuaternionInv");
  Quaternion inverse;
  QuaternionInverse(q, inverse);
  return SetQuaternionArray(result, inverse);
}
