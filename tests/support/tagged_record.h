// Finds a field in a golfer record stored in the tagged form (a flag word,
// then u16 tag, u16 length and the data of each field, then the end tag
// 999), so a test can damage one field of a file the game wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// The offset of the data of `tag` in the record that starts at `record`, or
// 0 when the record holds no such field.
inline size_t TaggedFieldAt(const std::vector<uint8_t> &bytes, size_t record, uint16_t tag) {
  size_t at = record + 4;
  while (at + 4 <= bytes.size()) {
    const uint16_t t = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    if (t == 999) return 0;
    const size_t length = static_cast<size_t>(bytes[at + 2] | bytes[at + 3] << 8);
    if (t == tag) return at + 4;
    at += 4 + length;
  }
  return 0;
}

inline void PutWord(std::vector<uint8_t> &bytes, size_t at, uint32_t value, size_t width = 4) {
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace testsupport
