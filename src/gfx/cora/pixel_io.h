// Unaligned little-endian pixel reads and writes for the row routines.
#pragma once

#include <cstdint>
#include <cstring>

namespace gfxpix {

inline uint16_t rd16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void wr16(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline uint32_t rd32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void wr32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace gfxpix

// Row routines share one shape: (destination, source, pixel count), with the
// two pointers as bytes.
#define GFX_ROW(name) void name(void *dv, const void *sv, int n)
#define GFX_ROWARGS                           \
  auto *d = static_cast<uint8_t *>(dv);       \
  auto *s = static_cast<const uint8_t *>(sv); \
  (void)d;                                    \
  (void)s
