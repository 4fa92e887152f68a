// Texture formats of the renderer module and their expansion to ARGB.
#include <algorithm>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <memory>
#include <vector>

#include "rd_internal.h"

namespace rd {

bool FormatSupported(int32_t format) {
  switch (format) {
    case DROVAK_TEX_INDEX_8:
    case DROVAK_TEX_ARGB_1555:
    case DROVAK_TEX_RGB_565:
    case DROVAK_TEX_ARGB_8888:
    case DROVAK_TEX_ARGB_4444:
    case DROVAK_TEX_ALPHAINTEN_44:
    case DROVAK_TEX_ALPHAINDEX_88:
    case DROVAK_TEX_RGB_555:
      return true;
    default:
      return false;
  }
}

int BytesPerTexel(int32_t format) {
  switch (format) {
    case DROVAK_TEX_INDEX_8:
    case DROVAK_TEX_ALPHAINTEN_44:
      return 1;
    case DROVAK_TEX_ARGB_8888:
      return 4;
    default:
      return 2;
  }
}

namespace {

inline uint32_t Rep5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Rep6(uint32_t v) { return (v << 2) | (v >> 4); }
inline uint32_t Rep4(uint32_t v) { return (v << 4) | v; }

// Texel to ARGB, and the colour bits that the key is compared on (the key is
// brought to the texture's own precision, so a key given as ARGB matches the
// texel it was made from even where the texture holds fewer bits).
struct Expanded {
  uint32_t argb;
  uint32_t keyBits;
};

// Every texel of the upload through `expand` (index -> Expanded), into the
// padded rows of the image. Without a key the key marks stay as cleared and
// the row's loop has no test in it, so the compiler widens it: a moving
// camera uploads the objects' packed images again within its frames, and
// their texels are expanded at their first draw.
template <bool kKeyOn, typename Expand>
void ExpandRows(const Texture &t, TexelImage &img, uint32_t keyBits, const Expand &expand) {
  // The sizes in locals: the rows' stores could otherwise be the texture's
  // own fields, read again at every texel.
  const size_t stride = static_cast<size_t>(img.stride), width = static_cast<size_t>(t.width),
               height = static_cast<size_t>(t.height);
  for (size_t y = 0; y < height; ++y) {
    uint32_t *argb = img.argb.data() + y * stride;
    uint8_t *keyed = img.keyed.data() + y * stride;
    const size_t first = y * width;
    for (size_t x = 0; x < width; ++x) {
      const Expanded e = expand(first + x);
      if constexpr (kKeyOn) {
        const bool isKey = e.keyBits == keyBits;
        argb[x] = isKey ? e.argb & 0x00FFFFFF : e.argb;
        keyed[x] = isKey ? 1 : 0;
      } else {
        argb[x] = e.argb;
      }
    }
    // The texel that repeating reaches after the row's last.
    argb[width] = argb[0];
    keyed[width] = keyed[0];
  }
}

#if defined(__x86_64__) || defined(__i386__)
// ARGB 4444 without the key, eight texels at a time where the processor has
// AVX2 (the objects' images, built again and again within a frame): each
// nibble moved to the low half of its byte, then repeated into the high
// half, Rep4's value.
__attribute__((target("avx2"))) void ExpandArgb4444Avx2(const Texture &t, TexelImage &img) {
  const size_t stride = static_cast<size_t>(img.stride), width = static_cast<size_t>(t.width),
               height = static_cast<size_t>(t.height);
  const uint16_t *texels = reinterpret_cast<const uint16_t *>(t.raw.data());
  const __m256i low = _mm256_set1_epi32(0x000F), second = _mm256_set1_epi32(0x00F0),
                third = _mm256_set1_epi32(0x0F00), top = _mm256_set1_epi32(0xF000);
  for (size_t y = 0; y < height; ++y) {
    const uint16_t *in = texels + y * width;
    uint32_t *argb = img.argb.data() + y * stride;
    size_t x = 0;
    for (; x + 8 <= width; x += 8) {
      const __m256i w = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x)));
      const __m256i spread = _mm256_or_si256(
          _mm256_or_si256(_mm256_and_si256(w, low), _mm256_slli_epi32(_mm256_and_si256(w, second), 4)),
          _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(w, third), 8),
                          _mm256_slli_epi32(_mm256_and_si256(w, top), 12)));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(argb + x),
                          _mm256_or_si256(spread, _mm256_slli_epi32(spread, 4)));
    }
    for (; x < width; ++x) {
      uint16_t w;
      std::memcpy(&w, in + x, sizeof w);
      argb[x] = (Rep4(w >> 12) << 24) | (Rep4((w >> 8) & 15) << 16) | (Rep4((w >> 4) & 15) << 8) | Rep4(w & 15);
    }
    argb[width] = argb[0];
  }
}
#endif

template <typename Expand>
void ExpandAll(const Texture &t, TexelImage &img, bool keyOn, uint32_t keyBits, const Expand &expand) {
  if (keyOn)
    ExpandRows<true>(t, img, keyBits, expand);
  else
    ExpandRows<false>(t, img, keyBits, expand);
}

void ExpandTexels(const Texture &t, TexelImage &img, const uint32_t *palette, bool keyOn, uint32_t keyBits) {
  const uint8_t *p = t.raw.data();
  auto word = [p](size_t i) { return static_cast<uint32_t>(p[2 * i] | (p[2 * i + 1] << 8)); };
  switch (t.format) {
    case DROVAK_TEX_INDEX_8:
      ExpandAll(t, img, keyOn, keyBits, [&](size_t i) {
        const uint32_t c = palette[p[i]];
        return Expanded{c, c & 0xFFFFFF};
      });
      return;
    case DROVAK_TEX_ALPHAINDEX_88:
      ExpandAll(t, img, keyOn, keyBits, [&](size_t i) {
        const uint32_t w = word(i), c = palette[w & 0xFF];
        return Expanded{((w >> 8) << 24) | (c & 0xFFFFFF), c & 0xFFFFFF};
      });
      return;
    case DROVAK_TEX_ALPHAINTEN_44:
      ExpandAll(t, img, keyOn, keyBits, [&](size_t i) {
        const uint32_t a = Rep4(p[i] >> 4), n = Rep4(p[i] & 15);
        return Expanded{(a << 24) | (n << 16) | (n << 8) | n, p[i] & 15u};
      });
      return;
    case DROVAK_TEX_ARGB_8888:
      ExpandAll(t, img, keyOn, keyBits, [&](size_t i) {
        uint32_t c;
        std::memcpy(&c, p + 4 * i, 4);
        return Expanded{c, c & 0xFFFFFF};
      });
      return;
    case DROVAK_TEX_RGB_565:
      ExpandAll(t, img, keyOn, keyBits, [&](size_t i) {
        const uint32_t w = word(i);
        return Expanded{0xFF000000u | (Rep5(w >> 11) << 16) | (Rep6((w >> 5) & 63) << 8) | Rep5(w & 31), w};
      });
      return;
    case DROVAK_TEX_ARGB_1555:
      ExpandAll(t, img, keyOn, keyBits, [&](size_t i) {
        const uint32_t w = word(i);
        return Expanded{((w & 0x8000) ? 0xFF000000u : 0u) | (Rep5((w >> 10) & 31) << 16) |
                            (Rep5((w >> 5) & 31) << 8) | Rep5(w & 31),
                        w & 0x7FFF};
      });
      return;
    case DROVAK_TEX_RGB_555:
      ExpandAll(t, img, keyOn, keyBits, [&](size_t i) {
        const uint32_t w = word(i);
        return Expanded{0xFF000000u | (Rep5((w >> 10) & 31) << 16) | (Rep5((w >> 5) & 31) << 8) | Rep5(w & 31),
                        w & 0x7FFF};
      });
      return;
    case DROVAK_TEX_ARGB_4444:
#if defined(__x86_64__) || defined(__i386__)
      // The key marks stay as cleared (see ExpandRows).
      if (!keyOn && SpanKindChosen() != kSpanPlain) {
        ExpandArgb4444Avx2(t, img);
        return;
      }
#endif
      ExpandAll(t, img, keyOn, keyBits, [&](size_t i) {
        const uint32_t w = word(i);
        return Expanded{(Rep4(w >> 12) << 24) | (Rep4((w >> 8) & 15) << 16) | (Rep4((w >> 4) & 15) << 8) |
                            Rep4(w & 15),
                        w & 0x0FFF};
      });
      return;
    default:
      ExpandAll(t, img, keyOn, keyBits, [](size_t) { return Expanded{0, 0}; });
      return;
  }
}

uint32_t KeyBits(int32_t format, uint32_t key) {
  uint32_t r = (key >> 16) & 0xFF, g = (key >> 8) & 0xFF, b = key & 0xFF;
  switch (format) {
    case DROVAK_TEX_RGB_565:
      return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case DROVAK_TEX_ARGB_1555:
    case DROVAK_TEX_RGB_555:
      return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case DROVAK_TEX_ARGB_4444:
      return ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    case DROVAK_TEX_ALPHAINTEN_44:
      return b >> 4;
    default:
      return key & 0xFFFFFF;
  }
}

// Images that queued triangles read when their texture was built anew, and
// the spares they become once the queue is drawn. The objects' textures are
// uploaded again and again within a frame (a few slots hold many objects'
// images in turn): building each over its image would draw the queue first,
// and the frame would reach the drawing threads in a hundred small pieces.
std::vector<std::unique_ptr<TexelImage>> gRetired, gSpare;
// Spares beyond this many texels are let go.
constexpr size_t kSpareTexels = size_t{4} << 20;
size_t gSpareTexels = 0;

std::unique_ptr<TexelImage> TakeSpare(size_t padded) {
  if (gSpare.empty()) return std::make_unique<TexelImage>();
  // The smallest that has room, else the largest (it grows).
  size_t pick = 0;
  for (size_t i = 1; i < gSpare.size(); ++i) {
    const size_t have = gSpare[i]->argb.capacity(), best = gSpare[pick]->argb.capacity();
    if (best < padded ? have > best : have >= padded && have < best) pick = i;
  }
  std::unique_ptr<TexelImage> img = std::move(gSpare[pick]);
  gSpare[pick] = std::move(gSpare.back());
  gSpare.pop_back();
  gSpareTexels -= img->argb.capacity();
  img->builtValid = false;
  return img;
}

// An image no texture holds any more: it waits for the queued triangles
// that may read it, or becomes a spare.
void LetGo(std::unique_ptr<TexelImage> img) {
  if (!img) return;
  if (TrianglesQueued()) {
    gRetired.push_back(std::move(img));
  } else if (gSpareTexels + img->argb.capacity() <= kSpareTexels) {
    gSpareTexels += img->argb.capacity();
    gSpare.push_back(std::move(img));
  }
}

// Upload numbers: each upload gets one no build of any texture was made
// from (1 is a new texture's own).
uint64_t gLastUpload = 1;

// Earlier uploads kept per texture, and their texels over every texture:
// a scenery record takes its seven images in turn, every frame.
constexpr size_t kKeptPerTexture = 8;
constexpr size_t kKeptTexels = size_t{4} << 20;
size_t gKeptTexels = 0;

size_t Texels(const Texture &t) { return static_cast<size_t>(t.width) * static_cast<size_t>(t.height); }

// A word of every 64 bytes and the last bytes, in four multiply chains:
// enough to tell a texture's images apart at a glance (a 256 x 256 image in
// a microsecond or two); a match is then compared in full.
uint64_t HashTexels(const uint8_t *p, size_t n) {
  constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ull;
  uint64_t lane[4] = {n, n ^ 0x243F6A8885A308D3ull, n ^ 0x13198A2E03707344ull, n ^ 0xA4093822299F31D0ull};
  size_t i = 0;
  for (; i + 256 <= n; i += 256)
    for (int k = 0; k < 4; ++k) {
      uint64_t w;
      std::memcpy(&w, p + i + 64 * k, 8);
      lane[k] = (lane[k] ^ w) * kPrime;
      lane[k] ^= lane[k] >> 29;
    }
  uint64_t h = lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7);
  for (i = n > 64 ? n - 64 : 0; i < n; ++i) h = (h ^ p[i]) * kPrime;
  return h ^ (h >> 31);
}

// The kept upload at `at` let go; its texels' room is handed back.
std::vector<uint8_t> DropKept(Texture &t, size_t at) {
  Texture::Kept &k = t.kept[at];
  std::vector<uint8_t> raw = std::move(k.raw);
  LetGo(std::move(k.plain));
  LetGo(std::move(k.keyedImage));
  gKeptTexels -= Texels(t);
  t.kept.erase(t.kept.begin() + static_cast<ptrdiff_t>(at));
  return raw;
}

// The texture's upload as it stands, to be kept.
Texture::Kept Going(Texture &t) {
  Texture::Kept k;
  k.hash = t.rawHash;
  k.upload = t.upload;
  k.raw = std::move(t.raw);
  k.hasOwnPalette = t.hasOwnPalette;
  if (t.hasOwnPalette) {
    k.palette = std::make_unique<uint32_t[]>(256);
    std::memcpy(k.palette.get(), t.palette, sizeof t.palette);
  }
  k.plain = std::move(t.plain);
  k.keyedImage = std::move(t.keyedImage);
  return k;
}

}  // namespace

void UploadTexels(Texture &t, const void *pixels, const uint32_t *palette) {
  const auto *from = static_cast<const uint8_t *>(pixels);
  const size_t bytes = t.raw.size();
  const bool paletted = t.format == DROVAK_TEX_INDEX_8 || t.format == DROVAK_TEX_ALPHAINDEX_88;
  const bool ownPalette = paletted && palette != nullptr;
  const uint64_t hash = HashTexels(from, bytes);
  const auto same = [&](uint64_t h, const std::vector<uint8_t> &raw, bool own, const uint32_t *pal) {
    return h == hash && own == ownPalette && (!own || std::memcmp(pal, palette, 256 * sizeof(uint32_t)) == 0) &&
           std::memcmp(raw.data(), from, bytes) == 0;
  };
  // The same image again: its builds stand.
  if (t.rawHashed && same(t.rawHash, t.raw, t.hasOwnPalette, t.palette)) return;
  size_t found = 0;
  while (found < t.kept.size() &&
         !same(t.kept[found].hash, t.kept[found].raw, t.kept[found].hasOwnPalette, t.kept[found].palette.get()))
    ++found;
  if (found < t.kept.size()) {
    // An earlier upload comes back with the builds made from it, and the
    // one it replaces is kept in its place.
    Texture::Kept back = std::move(t.kept[found]);
    t.kept.erase(t.kept.begin() + static_cast<ptrdiff_t>(found));
    t.kept.insert(t.kept.begin(), Going(t));
    t.raw = std::move(back.raw);
    t.upload = back.upload;
    t.plain = std::move(back.plain);
    t.keyedImage = std::move(back.keyedImage);
  } else {
    bool keep = t.rawHashed;
    std::vector<uint8_t> room;
    if (keep) {
      if (t.kept.size() == kKeptPerTexture) room = DropKept(t, t.kept.size() - 1);
      while (gKeptTexels + Texels(t) > kKeptTexels && !t.kept.empty()) room = DropKept(t, t.kept.size() - 1);
      keep = gKeptTexels + Texels(t) <= kKeptTexels;
    }
    if (keep) {
      gKeptTexels += Texels(t);
      t.kept.insert(t.kept.begin(), Going(t));
      t.raw = std::move(room);
      t.raw.resize(bytes);
    }
    // Otherwise the builds stay where they are, to be built over (or set
    // aside while queued triangles read them).
    std::memcpy(t.raw.data(), from, bytes);
    t.upload = ++gLastUpload;
  }
  t.rawHash = hash;
  t.rawHashed = true;
  t.hasOwnPalette = ownPalette;
  if (ownPalette) std::memcpy(t.palette, palette, sizeof t.palette);
}

void ForgetKeptUploads(Texture &t) {
  gKeptTexels -= Texels(t) * t.kept.size();
  t.kept.clear();
}

void ForgetAllKeptUploads() { gKeptTexels = 0; }

void ReleaseRetiredImages() {
  for (std::unique_ptr<TexelImage> &img : gRetired) {
    if (gSpareTexels + img->argb.capacity() > kSpareTexels) continue;
    gSpareTexels += img->argb.capacity();
    gSpare.push_back(std::move(img));
  }
  gRetired.clear();
}

const TexelImage &PrepareTexture(Texture &tex, const uint32_t *sharedPalette, uint64_t paletteGeneration,
                                 bool keyOn, uint32_t key) {
  std::unique_ptr<TexelImage> &slot = keyOn ? tex.keyedImage : tex.plain;
  const bool paletted = tex.format == DROVAK_TEX_INDEX_8 || tex.format == DROVAK_TEX_ALPHAINDEX_88;
  const bool shared = paletted && !tex.hasOwnPalette;
  if (slot && slot->builtValid && slot->builtUpload == tex.upload &&
      (!shared || slot->builtPalette == paletteGeneration) && (!keyOn || slot->builtKey == key))
    return *slot;
  const size_t count = static_cast<size_t>(tex.width) * tex.height;
  const size_t stride = static_cast<size_t>(tex.width) + 1;
  const size_t padded = stride * (static_cast<size_t>(tex.height) + 1);
  // Queued triangles keep the texels they were given: the old image waits
  // for them, unchanged.
  if (slot && slot->builtValid && TrianglesQueued()) gRetired.push_back(std::move(slot));
  if (!slot) slot = TakeSpare(padded);
  TexelImage &img = *slot;
  img.width = tex.width;
  img.height = tex.height;
  img.stride = static_cast<int32_t>(stride);
  const uint32_t *palette = tex.hasOwnPalette ? tex.palette : sharedPalette;
  const bool whole = tex.raw.size() >= count * BytesPerTexel(tex.format);
  if (whole) {
    // Every texel is written below, and with the key every flag: only flags
    // that the build leaves alone are cleared first (objects' images are
    // built again and again within a frame).
    img.argb.resize(padded);
    if (keyOn || img.keyedClear)
      img.keyed.resize(padded + 3);
    else
      img.keyed.assign(padded + 3, 0);
    ExpandTexels(tex, img, palette, keyOn, KeyBits(tex.format, key));
    std::copy_n(img.argb.begin(), stride, img.argb.end() - static_cast<ptrdiff_t>(stride));
    std::copy_n(img.keyed.begin(), stride, img.keyed.begin() + static_cast<ptrdiff_t>(padded - stride));
  } else {
    img.argb.assign(padded, 0);
    img.keyed.assign(padded + 3, 0);
  }
  img.keyedClear = !keyOn || !whole;
  img.rowShown.resize(static_cast<size_t>(tex.height));
  for (size_t y = 0; y < static_cast<size_t>(tex.height); ++y) {
    const uint32_t *row = img.argb.data() + y * stride;
    int32_t first = 0, last = tex.width - 1;
    while (first <= last && (row[first] >> 24) == 0) ++first;
    while (last > first && (row[last] >> 24) == 0) --last;
    img.rowShown[y] = first <= last ? TexelImage::Shown{first, last} : TexelImage::Shown{tex.width, -1};
  }
  img.builtUpload = tex.upload;
  img.builtPalette = paletteGeneration;
  img.builtKey = key;
  img.builtValid = true;
  return img;
}

}  // namespace rd
