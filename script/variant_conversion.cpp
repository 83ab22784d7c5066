/*
 * Converts script values to automation variants and back. Both directions recurse through a worker
 * that carries a depth, starting at 0 and growing by one per array level or by-reference step, so
 * endless nesting ends in an error. Simple types map directly and arrays go element by element.
 * Incoming arrays become new script arrays, made while the scene mutex is held.
 */
#include "script/variant_conversion.h"

#include <vector>

#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/script_com_object.h"
#include "script/script_object.h"

using platform::CVariant;

namespace {

// Raises E125 when nesting has gone beyond the bound.
void CheckNesting(int depth) {
  // The outermost value has depth 0, so depth 64 still passes and 65 throws.
  if (depth > kMaxVariantNesting) throw CError(kMsgStackOverflow);
}

CVariant ToVariantAt(const value& source, int depth) {
  CheckNesting(depth);
  const value& v = source.Resolved();
  switch (v.GetType()) {
    case value::kInt: return CVariant::I4(v.ToInt());
    case value::kDouble: return CVariant::R8(v.ToDouble());
    case value::kString: return CVariant::Bstr(v.ToString());
    default: break;
  }
  CScriptObject* object = v.GetType() == value::kObject ? v.ToObject() : nullptr;
  const ValueList* elements = object ? object->GetArrayValues() : nullptr;
  // Reached by null objects and objects without array values too, since both leave elements null.
  if (!elements) return CVariant::Bstr(v.ToString());
  std::vector<CVariant> converted;
  converted.reserve(elements->size());
  for (const value& element : *elements) converted.push_back(ToVariantAt(element, depth + 1));
  return CVariant::Array(platform::VT_VARIANT, std::move(converted), 0);
}

value FromVariantAt(const CVariant& source, int depth);

// A new array of the elements, or empty for none (and without a started root).
value ArrayFromVariant(const CVariant& source, int depth) {
  if (source.Elements().empty()) return value();
  // Garbage collection must not take the new array before a value holds it, nor the nested ones.
  CMutexLock lock(g_sceneMutex);
  CScriptObject* array = NewArrayObject();
  if (!array) return value();
  value result(array);
  ValueList& elements = *array->GetArrayValues();
  elements.reserve(source.Elements().size());
  // An element that is itself an array re-enters this function and locks g_sceneMutex again while
  // this call holds it, so the mutex must admit its own thread twice.
  for (const CVariant& element : source.Elements()) elements.push_back(FromVariantAt(element, depth + 1));
  return result;
}

value FromVariantAt(const CVariant& source, int depth) {
  CheckNesting(depth);
  // Tested before the array check, so a reference to an array is read through its target. The step
  // counts as nesting, which bounds a chain of references.
  if (source.IsByRef()) return FromVariantAt(*source.RefTarget(), depth + 1);
  if (source.IsArray()) return ArrayFromVariant(source, depth);
  const std::int64_t integer = source.Integer();
  switch (source.BaseType()) {
    case platform::VT_EMPTY: case platform::VT_NULL: case platform::VT_VOID: return value();
    case platform::VT_BOOL: return value(static_cast<std::int32_t>(integer != 0 ? 1 : 0));
    // The narrowing cast decides the sign: low byte 0xFF gives -1 here and 255 as VT_UI1.
    case platform::VT_I1: return value(static_cast<std::int32_t>(static_cast<std::int8_t>(integer)));
    case platform::VT_UI1: return value(static_cast<std::int32_t>(static_cast<std::uint8_t>(integer)));
    case platform::VT_I2: return value(static_cast<std::int32_t>(static_cast<std::int16_t>(integer)));
    case platform::VT_UI2: return value(static_cast<std::int32_t>(static_cast<std::uint16_t>(integer)));
    case platform::VT_I4: case platform::VT_INT: case platform::VT_UI4: case platform::VT_UINT:
    case platform::VT_HRESULT:
      // Going through uint32 keeps the low 32 bits, so VT_UI4 0xFFFFFFFF arrives as -1.
      return value(static_cast<std::int32_t>(static_cast<std::uint32_t>(integer)));
    case platform::VT_R4: case platform::VT_R8: return value(source.Real());
    case platform::VT_CY: return value(platform::CurrencyToDouble(source.Currency()));
    case platform::VT_DECIMAL: return value(platform::DecimalToDouble(source.GetDecimal()));
    case platform::VT_DISPATCH: case platform::VT_UNKNOWN: return WrapAutomationObject(source.Object());
    // VT_I8 also ends here and becomes text, as script integers have 32 bits.
    default: return value(platform::ChangeTypeToText(source).value_or(std::wstring()));
  }
}

}  // namespace

CVariant ToVariant(const value& source) { return ToVariantAt(source, 0); }

value FromVariant(const CVariant& source) { return FromVariantAt(source, 0); }

std::vector<CVariant> ToVariants(const ValueList& values) {
  std::vector<CVariant> variants;
  variants.reserve(values.size());
  // Depth restarts at 0 for every argument, so siblings don't use up each other's nesting.
  for (const value& v : values) variants.push_back(ToVariant(v));
  return variants;
}

ValueList FromVariants(const std::vector<CVariant>& variants) {
  ValueList values;
  values.reserve(variants.size());
  for (const CVariant& v : variants) values.push_back(FromVariant(v));
  return values;
}
