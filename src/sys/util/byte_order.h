// Little-endian fields of records kept in files and the registry: read and
// written byte by byte, so the layout holds on any host.
#pragma once

#include <cstdint>
#include <cstring>

namespace byteorder {

inline void PutU16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint16_t GetU16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline void PutU32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetU32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A float as the 32 bits of its IEEE single form.
inline void PutF32(uint8_t *p, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  PutU32(p, u);
}
inline float GetF32(const uint8_t *p) {
  const uint32_t u = GetU32(p);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

}  // namespace byteorder
