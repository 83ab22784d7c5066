/*
 * Turns a message number into its text through one constant table and a binary search. The table
 * is complete at compile time and its order is checked there as well, so a lookup needs no setup,
 * changes no state and may run at any moment, even during static initialisation. The texts go out
 * as they are stored, with their % conversions unfilled: whoever formats one has to supply
 * arguments that match it in count, order and type.
 */
#include "script/messages.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// One row of the table. The number that code uses and the E or W code the user reads are
// independent, the latter being just part of the text: 3040 shows E131 while the higher 3052 shows
// E129, and 3060 shows no code at all. Sorting or searching therefore goes by number and never by
// the code in the text.
struct MessageEntry {
  int number;
  // Points to a string literal, so a row owns nothing and the pointer stays valid until the
  // program ends. Changing a conversion such as %s or %d here changes what the formatting code has
  // to pass.
  const wchar_t* text;
};

// Sorted by number. The texts are shown to the user as they stand, odd spellings, the doubled
// blank of 3080 and the trailing blank of 3071 included; 3054 and 3068 share the code E134.
constexpr MessageEntry kMessages[] = {
    {2001, L"W202: Mesh '%s' is not closed. Mechanical properties will be inaccurate."},
    {2002, L"W201: Mesh: Cannot load texture file '%s'"},
    {2003, L"Evaluation of script ready."},
    {2004, L"W203: Mesh '%s': %d redundant face(s)"},
    {2005, L"W200: Out of memory"},
    {2006, L"W204: No shadow rendering possible, use 32 bits color quality display setting"},
    {2007, L"W205: Mesh '%s': %d incorrect oriented face(s). Mechanical properties will be inaccurate. Shadows will be incorrect."},
    {2008, L"W206: Mesh '%s': tetrahedral meshing failed (%d)"},
    {3001, L"E9002: Clear: Value is const"},
    {3005, L"E101: Divide by zero on operator '%s'"},
    {3009, L"E102: This is not a valid type for operator '%s'"},
    {3011, L"E103: Value is const, cannot perform operator '%s'"},
    {3013, L"E9001: Cannot invoke HTML help. The helpfile 'Orrikan.chm' may be missing."},
    {3014, L"E104: Size of arrays is unequal. Cannot apply operator"},
    {3015, L"E201: Failed to open file '%s'"},
    {3016, L"E202: Failed to create file: error code = %x"},
    {3017, L"E203: Failed to create stream: error code = %x"},
    {3018, L"E204: Failed to set stream format: error code = %x"},
    {3019, L"E205: Writing to AVI file failed: error code = %x"},
    {3020, L"E105: %s: no arguments expected"},
    {3021, L"E106: %s: 1 argument expected"},
    {3022, L"E107: %s: %d arguments expected"},
    {3023, L"E108: %s: at least %d arguments expected"},
    {3024, L"E109: %s: %d to %d arguments expected"},
    {3025, L"E110: %s: %d or %d arguments expected"},
    {3026, L"E111: %s: 1, 2 or 6 arguments expected"},
    {3027, L"E112: %s: argument %d should be an 3 element vector"},
    {3028, L"E113: %s: argument %d should be a vector"},
    {3029, L"E114: %s: argument %d should be a function"},
    {3030, L"E115: %s: argument %d should be a texture"},
    {3031, L"E116: %s: argument %d: %s should be positive"},
    {3032, L"E117: %s should be positive"},
    {3033, L"E118: %s: Unknown type"},
    {3034, L"E119: Unknown variable: '%s'"},
    {3035, L"E120: Recursive construction using class '%s' is not allowed"},
    {3036, L"E121: Misplaced <self> expression"},
    {3037, L"E9003: Cannot pop root context"},
    {3038, L"E122: Name '%s' already defined"},
    {3039, L"E123: This object of type '%s' does not have methods"},
    {3040, L"E131: This object of type '%s' does not have a index operator"},
    {3041, L"E132: Cannot apply index to non-object"},
    {3042, L"E133: This object of type '%s' does not support the method '%s'"},
    {3043, L"E136: Index '%d' is out of bounds"},
    {3044, L"E137: %s: vector of 3 elements expected"},
    {3045, L"E138: color argument should be an array of 3 or 4 elements or an RGBA value"},
    {3046, L"E139: EnvTexture can be assigned to one instance only"},
    {3047, L"E140: material: value is not a Material"},
    {3048, L"E141: %s: function should return a number"},
    {3049, L"E142: solve: argument %d: unknown mode specified"},
    {3050, L"E143: solve: exceeding maximum iterations (%d)"},
    {3051, L"E144: Trace should have a length between 1 and %d"},
    {3052, L"E129: Value does not evaluate to a method"},
    {3053, L"E130: Value does not evaluate to a function"},
    {3054, L"E134: Value does not evaluate to an object for referring to member '%s'"},
    {3055, L"E305: Could not stop the video, error code = %x"},
    {3056, L"E301: Could not start the video, error code = %x"},
    {3057, L"E302: Could not rewind the video, error code = %x"},
    {3058, L"E303: Next step needs timestep as second argument"},
    {3059, L"E304: Prev step needs timestep as second argument"},
    {3060, L"User stop"},
    {3061, L"E124: %s: argument %d should be an object"},
    {3062, L"E9004: Attempt to deref unreferenced object '%s'"},
    {3063, L"E125: Stack overflow"},
    {3064, L"E206: Empty filepath"},
    {3065, L"E126: variable '%s' already declared"},
    {3066, L"E127: classname '%s' already declared"},
    {3067, L"E128: function '%s' already declared"},
    {3068, L"E134: This object of type '%s' does not support the property '%s'"},
    {3069, L"E135: property '%s' cannot be set of object of type '%s'"},
    {3070, L"Including not possible"},
    {3071, L"Cannot find file '%s' "},
    {3072, L"E145: %s: argument %d should be a string"},
    {3073, L"E146: %s: '%s' not found. %s"},
    {3074, L"E147: %s: COM failed: %s"},
    {3075, L"E148: createObject: Cannot create '%s'. %s"},
    {3076, L"E149: createObject: Cannot create '%s' on location '%s'. %s"},
    {3077, L"E150: createObject: Cannot use COM object '%s' (no usable interface)"},
    {3078, L"E151: createObject: '%s' not found in registry. %s"},
    {3079, L"E152: getObject: Cannot create '%s'. %s"},
    {3080, L"E153: simulator.minStepSize is larger than  simulator.stepSize"},
    {3081, L"E154: %s: argument %d should be a material"},
    {3082, L"E155: scene.defaultLights: argument 2 should be in range 0..%d"},
    {3083, L"E156: Function with %d arguments expected"},
    {3084, L"E157: Integrate/differentiate only possible in state variable scope"},
    {3085, L"E158: State equations too complex (unresolved recursion)"},
    {3086, L"E159: createObject: Invalid canvas window"},
    {3087, L"E160: Event handling function must be an user defined function"},
    {3088, L"E161: simulator.run: a step of %g s does not advance the time %g s"},
    {3089, L"E162: simulator.run: %s %d: %s is not finite at time %g s"},
    {3090, L"E163: External evaluation stopped after %d s, the time a client waits for its answer"},
    {3101, L"E401: Error on loading import dll '%s'"},
    {3102, L"E402: No filename extension given: '%s'"},
    {3103, L"E403: Error on loading mesh file: %s"},
};

// Compares each row with its predecessor at compile time. The test is >= and not >, so a repeated
// number fails too: with two rows of 3001 the comparison 3001 >= 3001 gives false, where the
// search would otherwise find just the first of them.
constexpr bool IsSortedByNumber() {
  // Starts at the second row, because row i is compared with row i - 1.
  for (std::size_t i = 1; i < std::size(kMessages); ++i) {
    if (kMessages[i - 1].number >= kMessages[i].number) return false;
  }
  return true;
}
// A row put in the wrong place stops the build here. Without this check the binary search could
// pass over rows that are in the table, and their messages would come back as null. Gaps are
// allowed: 3001 is followed directly by 3005.
static_assert(IsSortedByNumber(), "the message table must be sorted by number without duplicates");

}  // namespace

// Gives null for a number that has no row, so a caller with a number from elsewhere has to test
// the result before formatting with it. Any int may be passed, negative ones included. The text
// belongs to the table and must not be freed.
const wchar_t* GetMessageText(int number) {
  // Finds the first row whose number is not below the wanted one, which is not yet a match: 3002
  // stops at the row of 3005, and 3200 runs to the end of the table. The comparison takes a row on
  // the left and a plain number on the right, as lower_bound calls it.
  const auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), number,
                                   [](const MessageEntry& e, int n) { return e.number < n; });
  // The end test has to come first, since there is no row to read there. The number test then
  // rejects a gap: 3002, stopped at 3005, gives null, while 3005 itself gives its text.
  return it != std::end(kMessages) && it->number == number ? it->text : nullptr;
}
