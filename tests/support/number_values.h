// Script values made of numbers, as a script writes them, for tests that call members directly.
#pragma once

#include <initializer_list>

#include "script/value.h"
#include "script/vector_builtins.h"

// An array value of the numbers, as a script writes {a, b, c}.
inline value NumberArray(std::initializer_list<double> numbers) {
  value result;
  SetDoubleArray(result, numbers);
  return result;
}

// The numbers as an argument list.
inline ValueList NumberArguments(std::initializer_list<double> numbers) {
  ValueList list;
  for (double n : numbers) list.push_back(value(n));
  return list;
}
