#include "scene/tile_compose.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "course/run_mask.h"
#include "sys/util/rand.h"

void DecodeCoverageMask(std::span<const uint8_t> mask, CoverageRows &out) {
  out = {};
  ForEachMaskRun(mask.data(), mask.size(), [&](int32_t pos, int32_t len, bool covered) {
    if (!covered) return true;
    // Spread the run over the rows it crosses.
    while (len > 0) {
      const int32_t c = pos & 15, n = std::min(len, 16 - c);
      out.row[pos >> 4] = static_cast<uint16_t>(out.row[pos >> 4] | (((1u << n) - 1u) << c));
      pos += n, len -= n;
    }
    return true;
  });
}

std::span<const uint8_t> CoverageMaskAt(std::span<const uint8_t> maskData, uint32_t offset) {
  if (offset >= maskData.size()) return {};
  return maskData.subspan(offset);
}

namespace {

CoverageRows Decoded(std::span<const uint8_t> mask) {
  CoverageRows m;
  DecodeCoverageMask(mask, m);
  return m;
}

// Calls fn(first column, length, covered) for each run of one mask row.
template <typename Fn>
void ForEachRowRun(uint16_t bits, Fn fn) {
  int x = 0;
  while (x < 16) {
    const uint32_t v = static_cast<uint32_t>(bits) >> x;
    const bool covered = (v & 1u) != 0;
    const int n = covered ? std::countr_one(v) : std::min(std::countr_zero(v), 16 - x);
    fn(x, n, covered);
    x += n;
  }
}

// Whether mask pixel (c, r) is covered; columns outside the row never are.
bool Covered(const CoverageRows &m, int r, int c) { return c >= 0 && c < 16 && ((m.row[r] >> c) & 1u) != 0; }

enum class ReadMode : uint8_t { Stream, Phase16, Aligned };

// One layer source as a routine reads it: a running stream (the cursor
// wraps at the texture's end, so no run of writes can read past it), a
// 16 x 16 tile's phased positions or a 64 x 64 tile's own positions.
template <typename T>
struct LayerReader {
  const T *src;
  ReadMode mode;
  uint32_t at;  // stream cursor, or the phase

  // n texels for the tile texels starting at (x, y); a run may go on past
  // the row's end into the rows below.
  void Take(T *dst, int x, int y, int n) {
    switch (mode) {
      case ReadMode::Stream:
        while (n > 0) {
          const int m = std::min<int>(n, kLayerTexels - static_cast<int>(at));
          std::memcpy(dst, src + at, static_cast<size_t>(m) * sizeof(T));
          dst += m, n -= m;
          at = (at + static_cast<uint32_t>(m)) % kLayerTexels;
        }
        break;
      case ReadMode::Phase16:
        // Tile texel q of the 256 (its run may cross row ends) reads texture
        // column 4 (q & 15) + phase of row 4 (q >> 4).
        for (int q = y * 16 + x; n > 0;) {
          const int m = std::min(n, 16 - (q & 15));
          const T *s = src + (q >> 4) * 4 * kLayerSize + (q & 15) * 4 + at;
          for (int i = 0; i < m; ++i) dst[i] = s[i * 4];
          dst += m, q += m, n -= m;
        }
        break;
      case ReadMode::Aligned:
        std::memcpy(dst, src + y * kLayerSize + x, static_cast<size_t>(n) * sizeof(T));
        break;
    }
  }
};

// A 16 x 16 tile's reader; its start (offset or phase) is one draw.
template <typename T>
LayerReader<T> DrawnReader16(const T *src, LayerRead read) {
  const uint8_t draw = RandomByte();
  if (read == LayerRead::Textured) return {src, ReadMode::Phase16, draw & 3u};
  return {src, ReadMode::Stream, draw};
}

template <typename T>
LayerReader<T> Reader64(const T *src, LayerRead read) {
  return {src, read == LayerRead::Textured ? ReadMode::Aligned : ReadMode::Stream, 0};
}

// Blocky enlargement by f (2 or 4) into a 16f x 16f tile.
// Each covered run takes from `covered`, each uncovered one from `uncovered`
// (null: the tile keeps what it holds there). Within a mask row, each run
// writes its f tile rows in turn; mask rows that are one run write their f
// tile rows (and those of the following rows of the same kind) at once.
template <typename T>
void ComposeBlocky(int f, const CoverageRows &m, LayerReader<T> *covered, LayerReader<T> *uncovered, T *target) {
  const int size = 16 * f;
  int r = 0;
  while (r < 16) {
    const uint16_t bits = m.row[r];
    if (bits == 0 || bits == 0xFFFF) {
      int rows = 1;
      while (r + rows < 16 && m.row[r + rows] == bits) ++rows;
      if (LayerReader<T> *rd = bits != 0 ? covered : uncovered; rd != nullptr)
        rd->Take(target + r * f * size, 0, r * f, rows * f * size);
      r += rows;
      continue;
    }
    ForEachRowRun(bits, [&](int x, int n, bool on) {
      LayerReader<T> *rd = on ? covered : uncovered;
      if (rd == nullptr) return;
      for (int i = 0; i < f; ++i) {
        const int y = r * f + i;
        rd->Take(target + y * size + x * f, x * f, y, n * f);
      }
    });
    ++r;
  }
}

// 16 x 16 tiles walk the mask's runs straight over the 256 texels; texels
// the mask data never reaches count as uncovered.
template <typename T>
void ComposeRuns16(std::span<const uint8_t> mask, LayerReader<T> *covered, LayerReader<T> *uncovered, T *target) {
  int32_t end = 0;
  ForEachMaskRun(mask.data(), mask.size(), [&](int32_t pos, int32_t len, bool on) {
    if (LayerReader<T> *rd = on ? covered : uncovered; rd != nullptr && len > 0)
      rd->Take(target + pos, pos & 15, pos >> 4, len);
    end = pos + len;
    return true;
  });
  if (end < 256 && uncovered != nullptr) uncovered->Take(target + end, end & 15, end >> 4, 256 - end);
}

// Writes n texels of tile row y from column c, taking them from the reader;
// blocks left or right of the tile are not written.
template <typename T>
void Put(LayerReader<T> &rd, T *target, int size, int y, int c, int n) {
  if (c < 0 || c + n > size) return;
  rd.Take(target + y * size + c, c, y, n);
}

// Smoothed enlargement by 2: row 0 blocky, later rows with their corners
// cut under uncovered pixels and filled in under covered ones.
void ComposeSmoothed2(const CoverageRows &m, LayerReader<uint8_t> &rd, uint8_t *t) {
  constexpr int S = 32;
  CoverageRows first{};
  first.row[0] = m.row[0];
  ComposeBlocky<uint8_t>(2, first, &rd, nullptr, t);
  for (int r = 1; r < 16; ++r) {
    const int y0 = 2 * r, y1 = y0 + 1;
    auto above = [&](int c) { return Covered(m, r - 1, c); };
    ForEachRowRun(m.row[r], [&](int x, int n, bool on) {
      if (!on) return;
      if (above(x)) {
        if (above(x - 1)) {
          Put(rd, t, S, y0, 2 * (x - 1) + 1, 1);
          if (above(x - 2)) Put(rd, t, S, y0, 2 * (x - 1), 1);
        }
        Put(rd, t, S, y0, 2 * x, 2);
        Put(rd, t, S, y1, 2 * x, 1);
      }
      Put(rd, t, S, y1, 2 * x + 1, 1);
      if (n > 2) {
        Put(rd, t, S, y0, 2 * (x + 1), 2 * (n - 2));
        Put(rd, t, S, y1, 2 * (x + 1), 2 * (n - 2));
      }
      const int last = x + n - 1;
      if (above(last)) {
        if (above(x + n)) {
          Put(rd, t, S, y0, 2 * (x + n), 1);
          if (above(x + n + 1)) Put(rd, t, S, y0, 2 * (x + n) + 1, 1);
        }
        Put(rd, t, S, y0, 2 * last, 2);
        Put(rd, t, S, y1, 2 * last, 2);
      } else {
        Put(rd, t, S, y1, 2 * last, 1);
      }
    });
  }
}

// Smoothed enlargement by 4: as by 2, with 4 x 4 blocks and edges that step
// one texel per tile row.
void ComposeSmoothed4(const CoverageRows &m, LayerReader<uint8_t> &rd, uint8_t *t) {
  constexpr int S = 64;
  CoverageRows first{};
  first.row[0] = m.row[0];
  ComposeBlocky<uint8_t>(4, first, &rd, nullptr, t);
  for (int r = 1; r < 16; ++r) {
    const int y = 4 * r;
    auto above = [&](int c) { return Covered(m, r - 1, c); };
    auto block = [&](int c) {
      for (int i = 0; i < 4; ++i) Put(rd, t, S, y + i, 4 * c, 4);
    };
    ForEachRowRun(m.row[r], [&](int x, int n, bool on) {
      if (!on) return;
      if (above(x)) {
        if (above(x - 1) && !above(x - 2)) {
          Put(rd, t, S, y, 4 * (x - 1) + 1, 3);
          Put(rd, t, S, y + 1, 4 * (x - 1) + 2, 2);
          Put(rd, t, S, y + 2, 4 * (x - 1) + 3, 1);
        } else if (above(x - 1)) {
          Put(rd, t, S, y, 4 * (x - 2) + 2, 6);
          Put(rd, t, S, y + 1, 4 * (x - 1), 4);
          Put(rd, t, S, y + 2, 4 * (x - 1) + 2, 2);
        }
        block(x);
      } else if (n >= 2) {
        Put(rd, t, S, y + 1, 4 * x + 3, 1);
        Put(rd, t, S, y + 2, 4 * x + 2, 2);
        Put(rd, t, S, y + 3, 4 * x + 1, 3);
      } else {
        Put(rd, t, S, y + 1, 4 * x + 1, 2);
        Put(rd, t, S, y + 2, 4 * x + 1, 2);
        Put(rd, t, S, y + 3, 4 * x, 4);
        return;
      }
      if (n > 2) {
        for (int i = 0; i < 4; ++i) Put(rd, t, S, y + i, 4 * (x + 1), 4 * (n - 2));
      }
      const int last = x + n - 1;
      if (above(last)) {
        if (above(x + n) && !above(x + n + 1)) {
          Put(rd, t, S, y, 4 * (x + n), 3);
          Put(rd, t, S, y + 1, 4 * (x + n), 2);
          Put(rd, t, S, y + 2, 4 * (x + n), 1);
        } else if (above(x + n)) {
          Put(rd, t, S, y, 4 * (x + n), 6);
          Put(rd, t, S, y + 1, 4 * (x + n), 4);
          Put(rd, t, S, y + 2, 4 * (x + n), 2);
        }
        block(last);
      } else {
        Put(rd, t, S, y + 1, 4 * last, 1);
        Put(rd, t, S, y + 2, 4 * last, 2);
        Put(rd, t, S, y + 3, 4 * last, 3);
      }
    });
  }
}

template <typename T>
void ComposeBlocky(int f, std::span<const uint8_t> mask, LayerReader<T> *covered, LayerReader<T> *uncovered,
                   T *target) {
  ComposeBlocky<T>(f, Decoded(mask), covered, uncovered, target);
}

// Layers of 16 x 16 tiles start at a draw, those of 64 x 64 tiles at 0.
template <typename T>
LayerReader<T> ReaderFor(int f, const T *src, LayerRead read) {
  return f == 1 ? DrawnReader16(src, read) : Reader64(src, read);
}

// Two layers blocky (f 1 or 4); the draws are taken base first.
template <typename T>
void TwoLayers(int f, const T *base, LayerRead baseRead, const T *overlay, LayerRead overlayRead,
               std::span<const uint8_t> mask, T *target) {
  LayerReader<T> b = ReaderFor(f, base, baseRead);
  LayerReader<T> o = ReaderFor(f, overlay, overlayRead);
  if (f == 1) {
    ComposeRuns16<T>(mask, &o, &b, target);
  } else {
    ComposeBlocky<T>(f, mask, &o, &b, target);
  }
}

template <typename T>
void ThirdLayer(int f, const T *third, LayerRead read, std::span<const uint8_t> mask, T *target) {
  LayerReader<T> rd = ReaderFor(f, third, read);
  if (f == 1) {
    ComposeRuns16<T>(mask, &rd, nullptr, target);
  } else {
    ComposeBlocky<T>(f, mask, &rd, nullptr, target);
  }
}

// 16 x 16 shadow tiles: shadow where covered, none elsewhere; a soft tile
// marks the first texel of each change of coverage inside a row with half.
template <typename T>
void Shadow16(std::span<const uint8_t> mask, bool soft, T shadow, T half, T none, T *target) {
  const CoverageRows m = Decoded(mask);
  for (int r = 0; r < 16; ++r) {
    T *row = target + r * 16;
    ForEachRowRun(m.row[r], [&](int x, int n, bool on) {
      std::fill_n(row + x, n, on ? shadow : none);
      if (soft && x != 0) row[x] = half;
    });
  }
}

}  // namespace

void ComposeTile16(const uint8_t *base, LayerRead baseRead, const uint8_t *overlay, LayerRead overlayRead,
                   std::span<const uint8_t> mask, uint8_t *target) {
  TwoLayers(1, base, baseRead, overlay, overlayRead, mask, target);
}
void ComposeTile16(const uint16_t *base, LayerRead baseRead, const uint16_t *overlay, LayerRead overlayRead,
                   std::span<const uint8_t> mask, uint16_t *target) {
  TwoLayers(1, base, baseRead, overlay, overlayRead, mask, target);
}
void ComposeThirdLayer16(const uint8_t *third, LayerRead read, std::span<const uint8_t> mask, uint8_t *target) {
  ThirdLayer(1, third, read, mask, target);
}
void ComposeThirdLayer16(const uint16_t *third, LayerRead read, std::span<const uint8_t> mask, uint16_t *target) {
  ThirdLayer(1, third, read, mask, target);
}

void ComposeTile32Blocky(const uint8_t *base, const uint8_t *overlay, std::span<const uint8_t> mask,
                         uint8_t *target) {
  LayerReader<uint8_t> b{base, ReadMode::Stream, 0};
  LayerReader<uint8_t> o{overlay, ReadMode::Stream, RandomByte()};
  ComposeBlocky<uint8_t>(2, mask, &o, &b, target);
}

void ComposeThirdLayer32Blocky(const uint8_t *third, std::span<const uint8_t> mask, uint8_t *target) {
  LayerReader<uint8_t> rd{third, ReadMode::Stream, RandomByte()};
  ComposeBlocky<uint8_t>(2, mask, &rd, nullptr, target);
}

void ComposeOverlay32Smoothed(const uint8_t *overlay, std::span<const uint8_t> mask, uint8_t *target) {
  LayerReader<uint8_t> rd{overlay, ReadMode::Stream, RandomByte()};
  const CoverageRows m = Decoded(mask);
  ComposeSmoothed2(m, rd, target);
}

void ComposeTile64Blocky(const uint8_t *base, LayerRead baseRead, const uint8_t *overlay, LayerRead overlayRead,
                         std::span<const uint8_t> mask, uint8_t *target) {
  TwoLayers(4, base, baseRead, overlay, overlayRead, mask, target);
}
void ComposeTile64Blocky(const uint16_t *base, LayerRead baseRead, const uint16_t *overlay,
                         LayerRead overlayRead, std::span<const uint8_t> mask, uint16_t *target) {
  TwoLayers(4, base, baseRead, overlay, overlayRead, mask, target);
}
void ComposeThirdLayer64Blocky(const uint8_t *third, LayerRead read, std::span<const uint8_t> mask,
                               uint8_t *target) {
  ThirdLayer(4, third, read, mask, target);
}
void ComposeThirdLayer64Blocky(const uint16_t *third, LayerRead read, std::span<const uint8_t> mask,
                               uint16_t *target) {
  ThirdLayer(4, third, read, mask, target);
}

void ComposeOverlay64Smoothed(const uint8_t *overlay, LayerRead read, std::span<const uint8_t> mask,
                              uint8_t *target) {
  LayerReader<uint8_t> rd = Reader64(overlay, read);
  const CoverageRows m = Decoded(mask);
  ComposeSmoothed4(m, rd, target);
}

void ComposeShadowTile16(std::span<const uint8_t> mask, bool soft, uint8_t *target) {
  Shadow16<uint8_t>(mask, soft, kShadowTexel, kHalfShadowTexel, kNoShadowTexel, target);
}
void ComposeAlphaShadowTile16(std::span<const uint8_t> mask, bool soft, uint8_t *target) {
  Shadow16<uint8_t>(mask, soft, kAlphaShadow8, kAlphaHalfShadow8, 0, target);
}
void ComposeAlphaShadowTile16(std::span<const uint8_t> mask, bool soft, uint16_t *target) {
  Shadow16<uint16_t>(mask, soft, kAlphaShadow16, kAlphaHalfShadow16, 0, target);
}

void ComposeShadowTile32Smoothed(std::span<const uint8_t> mask, uint8_t *target) {
  constexpr int S = 32;
  const CoverageRows m = Decoded(mask);
  std::fill_n(target, S * S, kNoShadowTexel);
  // Texel (column c, row y) of the tile, for blocks inside it only.
  auto set = [&](int y, int c, uint8_t v) {
    if (c >= 0 && c < S) target[y * S + c] = v;
  };
  auto fill = [&](int y, int c, int n, uint8_t v) {
    for (int i = 0; i < n; ++i) set(y, c + i, v);
  };
  ForEachRowRun(m.row[0], [&](int x, int n, bool on) {
    if (!on) return;
    for (int y = 0; y < 2; ++y) {
      fill(y, 2 * x, 2 * n, kShadowTexel);
      if (x != 0) set(y, 2 * x, kHalfShadowTexel);
      if (x + n != 16) set(y, 2 * (x + n) - 1, kHalfShadowTexel);
    }
  });
  for (int r = 1; r < 16; ++r) {
    const int y0 = 2 * r, y1 = y0 + 1;
    auto above = [&](int c) { return Covered(m, r - 1, c); };
    auto block = [&](int c) {
      fill(y0, 2 * c, 2, kShadowTexel);
      fill(y1, 2 * c, 2, kShadowTexel);
    };
    ForEachRowRun(m.row[r], [&](int x, int n, bool on) {
      if (!on) return;
      if (n > 2) {
        fill(y0, 2 * (x + 1), 2 * (n - 2), kShadowTexel);
        fill(y1, 2 * (x + 1), 2 * (n - 2), kShadowTexel);
      }
      if (above(x)) {
        block(x);
        if (above(x - 1)) {
          set(y0, 2 * (x - 1) + 1, kHalfShadowTexel);
          set(y1, 2 * x, kHalfShadowTexel);
          if (above(x - 2)) set(y0, 2 * (x - 1), kHalfShadowTexel);
        }
      } else {
        set(y1, 2 * x + 1, kHalfShadowTexel);
        set(y0, 2 * (x + 1), kHalfShadowTexel);
      }
      const int last = x + n - 1;
      if (above(last)) {
        block(last);
        if (above(x + n)) {
          set(y0, 2 * (x + n), kHalfShadowTexel);
          set(y1, 2 * last + 1, kHalfShadowTexel);
          if (above(x + n + 1)) set(y0, 2 * (x + n) + 1, kHalfShadowTexel);
        }
      } else {
        set(y1, 2 * last, kHalfShadowTexel);
        set(y0, 2 * (last - 1) + 1, kHalfShadowTexel);
      }
    });
  }
}

int TileKindSize(int kind) {
  static constexpr int kSizes[kTileKinds] = {16, 32, 32, 64, 64, 16, 64, 64};
  return kind >= 0 && kind < kTileKinds ? kSizes[kind] : 0;
}

namespace {

LayerRead ReadOf(bool textured) { return textured ? LayerRead::Textured : LayerRead::Stream; }

bool CanCompose(int kind, const void *base, const void *overlay, size_t targetTexels) {
  const int size = TileKindSize(kind);
  return size != 0 && base != nullptr && overlay != nullptr && targetTexels >= static_cast<size_t>(size * size);
}

// Kinds 0, 3, 5 and 6: blocky tiles of either texel size. Kinds 5 and 6 read
// each layer by its textured flag, 0 and 3 stream them all.
template <typename T>
void ComposeBlockyKind(int kind, const TerrainTileLayers<T> &l, std::span<const uint8_t> mask0,
                       std::span<const uint8_t> mask1, T *t) {
  const bool byFlags = kind >= 5;
  const int f = TileKindSize(kind) / 16;
  TwoLayers(f, l.base, ReadOf(byFlags && l.baseTextured), l.overlay, ReadOf(byFlags && l.overlayTextured), mask0,
            t);
  if (l.third != nullptr) ThirdLayer(f, l.third, ReadOf(byFlags && l.thirdTextured), mask1, t);
}

}  // namespace

bool ComposeTerrainTile(int kind, const TerrainTileLayers<uint8_t> &l, std::span<const uint8_t> mask0,
                        std::span<const uint8_t> mask1, std::span<uint8_t> target) {
  if (!CanCompose(kind, l.base, l.overlay, target.size())) return false;
  uint8_t *t = target.data();
  switch (kind) {
    case 1:
      ComposeTile32Blocky(l.base, l.overlay, mask0, t);
      if (l.third != nullptr) ComposeThirdLayer32Blocky(l.third, mask1, t);
      break;
    case 2:
      std::memcpy(t, l.base, 32 * 32);
      ComposeOverlay32Smoothed(l.overlay, mask0, t);
      if (l.third != nullptr) ComposeOverlay32Smoothed(l.third, mask1, t);
      break;
    case 4:
    case 7: {
      const bool byFlags = kind == 7;
      std::memcpy(t, l.base, kLayerTexels);
      ComposeOverlay64Smoothed(l.overlay, ReadOf(byFlags && (l.baseTextured || l.overlayTextured)), mask0, t);
      if (l.third != nullptr) ComposeOverlay64Smoothed(l.third, ReadOf(byFlags && l.thirdTextured), mask1, t);
      break;
    }
    default:
      ComposeBlockyKind(kind, l, mask0, mask1, t);
      break;
  }
  return true;
}

bool ComposeTerrainTile(int kind, const TerrainTileLayers<uint16_t> &l, std::span<const uint8_t> mask0,
                        std::span<const uint8_t> mask1, std::span<uint16_t> target) {
  if (kind != 0 && kind != 3 && kind != 5 && kind != 6) return false;
  if (!CanCompose(kind, l.base, l.overlay, target.size())) return false;
  ComposeBlockyKind(kind, l, mask0, mask1, target.data());
  return true;
}
