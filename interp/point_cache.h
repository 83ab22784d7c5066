// Values of the solver's objective remembered by point: every evaluation runs script code, and the
// line searches come back to their origin and to the ends of their brackets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// A point of the search space, one component per unknown.
using SolvePoint = std::vector<double>;

// The 16-bit hash of a point: a CRC-16 register fed, component by component, with bytes 0, 2, 4
// and 6 of each component's little-endian IEEE 754 form. Byte 7, which holds the sign bit, is never
// fed, so -0.0 and 0.0 (equal points) hash alike.
std::uint16_t HashSolvePoint(const SolvePoint& point);

// Point -> value; points are the same when their components compare equal with ==.
class CPointCache {
public:
  // The value remembered at the point, or null.
  const double* Find(const SolvePoint& point) const;
  void Store(const SolvePoint& point, double y) { values_[point] = y; }
  std::size_t Size() const { return values_.size(); }
  void Clear() { values_.clear(); }

private:
  struct Hash {
    std::size_t operator()(const SolvePoint& point) const { return HashSolvePoint(point); }
  };
  // std::vector's == compares the components with ==, as the points must be compared.
  std::unordered_map<SolvePoint, double, Hash> values_;
};
