// Packer for method 0x18: 4 x 4 blocks of two 5-6-5 colours and 2-bit
// indices. The two stored colours are the block's most distant pair, the
// larger first so the block has four colours (c0, c1 and two between them);
// a block of one colour stores it twice.
#include <algorithm>
#include <array>
#include <vector>

#include "pack/pack.h"

namespace {

struct Rgb {
  int r, g, b;
};

Rgb Split(uint16_t c) { return Rgb{c >> 11, (c >> 5) & 0x3F, c & 0x1F}; }

// Distance in the 5-6-5 space with green counted at the scale of the others.
int Distance(uint16_t a, uint16_t b) {
  const Rgb x = Split(a), y = Split(b);
  const int dr = (x.r - y.r) * 2, dg = x.g - y.g, db = (x.b - y.b) * 2;
  return dr * dr + dg * dg + db * db;
}

// The two in-between colours of a four-colour block: two thirds of one end
// and one third of the other, per channel, in 16.16 fixed point.
uint16_t Third(uint16_t near, uint16_t far) {
  const Rgb a = Split(near), b = Split(far);
  auto mix = [](int x, int y) { return (43690 * x + 21846 * y) >> 16; };
  return static_cast<uint16_t>((mix(a.r, b.r) << 11) | (mix(a.g, b.g) << 5) | mix(a.b, b.b));
}

void PackBlock(const std::array<uint16_t, 16> &px, std::vector<uint8_t> &out) {
  uint16_t c0 = px[0], c1 = px[0];
  int best = -1;
  for (size_t i = 0; i < 16; ++i) {
    for (size_t j = i; j < 16; ++j) {
      const int d = Distance(px[i], px[j]);
      if (d > best) {
        best = d;
        c0 = std::max(px[i], px[j]);
        c1 = std::min(px[i], px[j]);
      }
    }
  }
  std::array<uint16_t, 4> colours{c0, c1, Third(c0, c1), Third(c1, c0)};
  const int used = c0 > c1 ? 4 : 1;
  out.push_back(static_cast<uint8_t>(c0));
  out.push_back(static_cast<uint8_t>(c0 >> 8));
  out.push_back(static_cast<uint8_t>(c1));
  out.push_back(static_cast<uint8_t>(c1 >> 8));
  for (size_t r = 0; r < 4; ++r) {
    uint8_t bits = 0;
    for (size_t c = 0; c < 4; ++c) {
      const uint16_t p = px[r * 4 + c];
      int index = 0;
      int nearest = Distance(p, colours[0]);
      for (int k = 1; k < used; ++k) {
        const int d = Distance(p, colours[k]);
        if (d < nearest) {
          nearest = d;
          index = k;
        }
      }
      bits |= static_cast<uint8_t>(index << (2 * c));
    }
    out.push_back(bits);
  }
}

}  // namespace

std::vector<uint8_t> PackType18(std::span<const uint16_t> pixels, unsigned width,
                                unsigned height) {
  const size_t size = size_t{width} * height * 2;
  if (width == 0 || height == 0 || width % 4 != 0 || width > 0xFFFF || size > 0xFFFFFF ||
      pixels.size() < size_t{width} * height) {
    return {};
  }
  std::vector<uint8_t> out{0x18,
                           0xFB,
                           static_cast<uint8_t>(size >> 16),
                           static_cast<uint8_t>(size >> 8),
                           static_cast<uint8_t>(size),
                           0,
                           static_cast<uint8_t>(width >> 8),
                           static_cast<uint8_t>(width)};
  const unsigned blockRows = (height + 3) / 4;
  out.reserve(out.size() + size_t{blockRows} * (width / 4) * 8);
  for (unsigned by = 0; by < blockRows; ++by) {
    for (unsigned bx = 0; bx < width / 4; ++bx) {
      std::array<uint16_t, 16> px{};
      for (unsigned r = 0; r < 4; ++r) {
        const unsigned y = std::min(by * 4 + r, height - 1);
        for (unsigned c = 0; c < 4; ++c) {
          px[r * 4 + c] = pixels[size_t{y} * width + bx * 4 + c];
        }
      }
      PackBlock(px, out);
    }
  }
  return out;
}
