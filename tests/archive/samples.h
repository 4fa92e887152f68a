// Sample data for the archive tests: text-like, random, run-heavy and
// image-like bytes, made from a fixed seed so every run sees the same data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archive_test {

// Small deterministic generator (xorshift), independent of the game's tables.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 16);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

inline std::vector<uint8_t> TextLike(size_t n, uint64_t seed = 1) {
  static const char *words[] = {"tee ",  "green ", "fairway ", "bunker ", "hole ",
                                "par ",  "birdie ", "rough ", "\r\n",    "flag ",
                                "wind ", "12 ",    "yards ", "putt ",   "eagle "};
  Rng r(seed);
  std::vector<uint8_t> out;
  while (out.size() < n) {
    const std::string w = words[r.Below(15)];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(n);
  return out;
}

inline std::vector<uint8_t> Random(size_t n, uint64_t seed = 2) {
  Rng r(seed);
  std::vector<uint8_t> out(n);
  for (auto &b : out) b = static_cast<uint8_t>(r.Next());
  return out;
}

inline std::vector<uint8_t> RunHeavy(size_t n, uint64_t seed = 3) {
  Rng r(seed);
  std::vector<uint8_t> out;
  while (out.size() < n) {
    const uint8_t b = static_cast<uint8_t>(r.Below(4) == 0 ? 0 : r.Next());
    const size_t run = 1 + r.Below(r.Below(8) == 0 ? 300 : 12);
    out.insert(out.end(), run, b);
  }
  out.resize(n);
  return out;
}

// Smooth 8-bit picture rows with a little noise: what height maps and
// textures look like.
inline std::vector<uint8_t> ImageLike(size_t n, uint64_t seed = 4) {
  Rng r(seed);
  std::vector<uint8_t> out(n);
  const size_t width = 256;
  for (size_t i = 0; i < n; ++i) {
    const size_t x = i % width, y = i / width;
    out[i] = static_cast<uint8_t>((x + y * 2) / 3 + (r.Below(8) == 0 ? r.Below(5) : 0));
  }
  return out;
}

}  // namespace archive_test
