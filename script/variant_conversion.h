// Script values to automation variants and back: the arguments, results and property values that
// cross the automation interface.
#pragma once

#include <vector>

#include "platform/com/variant.h"
#include "script/value.h"

// Arrays nest at most this deep on their way out or in; deeper nesting (a self-containing array
// among them) raises E125 instead of recursing without end.
inline constexpr int kMaxVariantNesting = 64;

// The variant for the resolved value: VT_I4, VT_R8 or VT_BSTR for integers, doubles and texts;
// VT_ARRAY | VT_VARIANT (lower bound 0, element-wise) for arrays; the value's text (ToString) for
// other objects, a null object, empty values and member references.
platform::CVariant ToVariant(const value& source);

// The value for a variant, read through a by-reference variant: empty for VT_EMPTY, VT_NULL and
// VT_VOID; integers for booleans (1 or 0) and the integer tags up to 32 bits (sign- or
// zero-extended, unsigned 32 bits keep their bits); doubles for VT_R4, VT_R8, VT_CY and
// VT_DECIMAL; a new array (element-wise, any element type) or empty for an array without
// elements; a script object for an automation object (empty for a null one); the text of every other tag (the empty text when it has
// none). Arrays are created and registered with the current root, empty without one.
value FromVariant(const platform::CVariant& source);

// The variants of argument values, in order.
std::vector<platform::CVariant> ToVariants(const ValueList& values);
// The values of arguments that came as variants, in order.
ValueList FromVariants(const std::vector<platform::CVariant>& variants);
