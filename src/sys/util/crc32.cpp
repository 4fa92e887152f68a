/*
 * Computes a CRC-32 one byte at a time from a table built at compile time.
 */
#include "sys/util/crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Eight shifts, one per bit: 0x80 reaches 1 after seven, and the eighth makes it 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32(int32_t length, const void *buffer) {
  uint32_t crc = 0xFFFFFFFFu;
  const auto *p = static_cast<const uint8_t *>(buffer);
  for (int32_t k = 0; k < length; ++k) crc = kTable[(crc ^ p[k]) & 0xFF] ^ (crc >> 8);
  return crc;
}
