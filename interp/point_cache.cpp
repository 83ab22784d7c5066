/*
 * Looks points up in a hash map whose own equality test settles collisions, so a shared hash costs
 * time but never returns another point's value.
 */
#include "interp/point_cache.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

// The low 16 bits of the standard CRC-32 table (reflected polynomial 0xEDB88320).
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = static_cast<std::uint16_t>(c & 0xffff);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

std::uint16_t HashSolvePoint(const SolvePoint& point) {
  static_assert(std::endian::native == std::endian::little, "bytes are taken in little-endian order");
  std::uint16_t reg = 0;
  for (const double component : point) {
    unsigned char bytes[sizeof(double)];
    std::memcpy(bytes, &component, sizeof bytes);
    // 2.0 differs from 0.0 only in byte 7, so both leave a zero register at zero and hash alike.
    for (int i = 0; i < 8; i += 2) reg = static_cast<std::uint16_t>((reg >> 8) ^ kCrcTable[(reg ^ bytes[i]) & 0xff]);
  }
  return reg;
}

const double* CPointCache::Find(const SolvePoint& point) const {
  const auto found = values_.find(point);
  // The pointer leads into the map: storing other points keeps it valid, Clear does not.
  return found == values_.end() ? nullptr : &found->second;
}
