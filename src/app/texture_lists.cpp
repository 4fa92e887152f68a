// The renderer's texture request lists and per-class texture formats, one
// set for the renderer kinds with 16-bit textures and one for the paletted
// kinds (1 and 7).
#include <cstdint>

#include "app/display_setup.h"
#include "gfx/drovak/drovak.h"
#include "sys/reg_prefs.h"

namespace {

// In the lists below, flags is 4 on each kI8 and kAI88 entry and 0 on the entries of the other
// formats.
constexpr uint32_t k565 = DROVAK_TEX_RGB_565, k4444 = DROVAK_TEX_ARGB_4444, k1555 = DROVAK_TEX_ARGB_1555,
                   kI8 = DROVAK_TEX_INDEX_8, kAI88 = DROVAK_TEX_ALPHAINDEX_88, kAI44 = DROVAK_TEX_ALPHAINTEN_44;

// Builds one request for square textures. A non-zero reserve appears in the main lists alone, and
// there it never exceeds count: T(268, 16, k4444, 0, 251) has 251 against 268.
constexpr TextureRequest T(uint32_t count, uint32_t size, uint32_t format, uint32_t flags = 0,
                           uint32_t reserve = 0) {
  // The sides are held less one so that 256 fits a byte as 255; a size of 0 would wrap to the same
  // 255. The casts cut format and flags to 8 bits without a warning, so a larger value would be
  // lost silently.
  return {static_cast<uint8_t>(size - 1), static_cast<uint8_t>(size - 1), static_cast<uint8_t>(format),
          static_cast<uint8_t>(flags), count, reserve};
}
// The lists are handed on as bare pointers, which carry no length, so this all-zero entry marks
// where each one stops. A real entry differs from it by its non-zero count. A new list must close
// with it too.
constexpr TextureRequest kEnd = {};

// Kinds other than 1 and 7, by terrain detail.
constexpr TextureRequest kMain0[] = {
    T(340, 16, k565),  T(1, 32, k565),   T(70, 64, k565),        T(5, 8, k4444),   T(268, 16, k4444, 0, 251),
    T(8, 32, k4444),   T(23, 64, k4444, 0, 1), T(18, 128, k4444), T(1, 256, k4444, 0, 1), T(85, 16, k1555),
    T(9, 64, k1555),   T(1, 256, k1555), kEnd};
constexpr TextureRequest kSecond0[] = {T(14, 64, k565),   T(80, 16, k565),   T(80, 16, k4444),
                                       T(14, 64, k4444),  T(9, 128, k4444),  T(3, 256, k4444),
                                       T(15, 16, k1555),  T(4, 64, k1555),   kEnd};
// Against detail 0, part of the 565 share moves to a larger size: 70 requests at 64 become 49 at
// 64 and 10 at 128.
constexpr TextureRequest kMain1[] = {
    T(300, 16, k565), T(1, 32, k565),   T(49, 64, k565),   T(10, 128, k565), T(5, 8, k4444),
    T(268, 16, k4444, 0, 251), T(16, 32, k4444), T(12, 64, k4444, 0, 1), T(10, 128, k4444),
    T(1, 256, k4444, 0, 1), T(30, 16, k1555), T(1, 64, k1555), T(14, 128, k1555), T(1, 256, k1555), kEnd};
constexpr TextureRequest kSecond1[] = {T(120, 16, k565),  T(16, 64, k565),   T(2, 128, k565),  T(120, 16, k4444),
                                       T(3, 32, k4444),   T(3, 64, k4444),   T(3, 128, k4444), T(2, 256, k4444),
                                       T(55, 16, k1555),  T(7, 128, k1555),  kEnd};
constexpr TextureRequest kMain2[] = {
    T(360, 16, k565), T(1, 32, k565), T(59, 64, k565), T(3, 256, k565), T(5, 8, k4444), T(268, 16, k4444, 0, 251),
    T(12, 32, k4444), T(8, 64, k4444, 0, 1), T(4, 128, k4444), T(3, 256, k4444, 0, 1), T(30, 16, k1555),
    T(1, 64, k1555), T(4, 256, k1555), kEnd};
constexpr TextureRequest kSecond2[] = {T(120, 16, k565), T(20, 64, k565),  T(120, 16, k4444), T(6, 32, k4444),
                                       T(4, 64, k4444),  T(2, 128, k4444), T(2, 256, k4444),  T(15, 16, k1555),
                                       T(2, 256, k1555), T(1, 256, k565),  kEnd};
constexpr TextureRequest kLoopFirst[] = {T(1024, 16, k565), T(90, 64, k565), T(350, 16, k1555), T(1, 64, k1555),
                                         T(1024, 16, k4444), kEnd};
constexpr TextureRequest kLoopSecond[] = {T(100, 16, k565), T(20, 64, k565), T(30, 16, k1555), T(10, 64, k1555),
                                          T(100, 16, k4444), kEnd};

// Kinds 1 and 7, by object texture depth.
constexpr TextureRequest kPalMainDeep[] = {
    T(10, 8, kI8, 4), T(496, 16, kI8, 4, 486), T(19, 32, kI8, 4), T(42, 64, kI8, 4, 29), T(18, 128, kI8, 4, 6),
    T(16, 256, kI8, 4, 6), T(1, 256, k565), T(1, 16, kAI88, 4), T(1, 64, kAI88, 4), T(1, 32, kAI88, 4),
    T(1, 256, kAI88, 4), T(1, 128, kAI88, 4), T(500, 16, kAI44), kEnd};
constexpr TextureRequest kPalSecondDeep[] = {T(5, 8, kI8, 4),     T(250, 16, kI8, 4),   T(10, 32, kI8, 4),
                                             T(21, 64, kI8, 4),   T(8, 128, kI8, 4),    T(7, 256, kI8, 4),
                                             T(1, 256, kAI88, 4), T(1, 128, kAI88, 4),  T(250, 16, kAI44), kEnd};
// Unlike the deep list, this one asks for 1555 textures at each size from 8 to 256, and for fewer
// kI8 ones at 64, 128 and 256.
constexpr TextureRequest kPalMainFlat[] = {
    T(5, 8, k1555), T(6, 16, k1555), T(12, 32, k1555), T(11, 64, k1555), T(9, 128, k1555), T(5, 256, k1555),
    T(492, 16, kI8, 4), T(30, 64, kI8, 4, 29), T(1, 128, kI8, 4), T(5, 256, kI8, 4), T(1, 256, k565),
    T(1, 16, kAI88, 4), T(1, 64, kAI88, 4), T(1, 32, kAI88, 4), T(1, 256, kAI88, 4), T(1, 128, kAI88, 4),
    T(500, 16, kAI44), kEnd};
constexpr TextureRequest kPalSecondFlat[] = {T(2, 8, k1555),     T(2, 16, k1555),      T(5, 32, k1555),
                                             T(5, 64, k1555),    T(3, 128, k1555),     T(1, 256, k1555),
                                             T(250, 16, kI8, 4), T(3, 256, kI8, 4),    T(1, 256, kAI88, 4),
                                             T(1, 128, kAI88, 4), T(250, 16, kAI44),   kEnd};
// The two loop lists of the paletted kinds serve both object texture depths.
constexpr TextureRequest kPalLoopFirst[] = {T(2048, 16, kI8, 4), T(2048, 16, kAI44), T(100, 64, kI8, 4), kEnd};
constexpr TextureRequest kPalLoopSecond[] = {T(250, 16, kI8, 4), T(250, 16, kAI44), kEnd};

constexpr uint8_t kFormats16[18] = {0, 7, 0, 0, 0, 7, 4, 3, 3, 0, 4, 0, 0, 7, 0, 4, 0, 7};
// Entries 9 and 17 are only placeholders here: SetRendererTextureOptions writes them again
// according to the object texture depth.
constexpr uint8_t kFormatsPaletted[18] = {4, 9, 4, 4, 0, 8, 2, 2, 4, 0, 2, 4, 4, 9, 0, 2, 4, 0};

}  // namespace

// All four pointers are null until SetRendererTextureOptions has run. After that they point at
// constant tables that last the whole run, so nobody frees them.
const TextureRequest *gTextureMainList = nullptr;
const TextureRequest *gTextureSecondList = nullptr;
const TextureRequest *gTextureLoopFirst = nullptr;
const TextureRequest *gTextureLoopSecond = nullptr;

// Reads the terrain detail or the object texture depth from gGraphicsPrefs at the moment of the
// call, so the preferences must be filled in first, and a later change to them takes effect only
// through another call.
void SetRendererTextureOptions(int32_t displayKind) {
  if (displayKind != 1 && displayKind != 7) {
    // This overwrites the preference itself, not a local copy: a later call for kind 1 or 7 finds
    // 0 and picks the flat lists unless the depth has been set again in between.
    gGraphicsPrefs.objectTextureDepth = 0;
    switch (gGraphicsPrefs.terrainDetail) {
      case 0: gTextureMainList = kMain0, gTextureSecondList = kSecond0; break;
      case 1: gTextureMainList = kMain1, gTextureSecondList = kSecond1; break;
      // Takes detail 2 and also values out of range, so the list pointers are set whatever the
      // preference holds.
      default: gTextureMainList = kMain2, gTextureSecondList = kSecond2; break;
    }
    gTextureLoopFirst = kLoopFirst;
    gTextureLoopSecond = kLoopSecond;
    for (int i = 0; i < 18; ++i) gTextureFormatBytes[i] = kFormats16[i];
    return;
  }
  const bool deep = gGraphicsPrefs.objectTextureDepth != 0;
  gTextureMainList = deep ? kPalMainDeep : kPalMainFlat;
  gTextureSecondList = deep ? kPalSecondDeep : kPalSecondFlat;
  gTextureLoopFirst = kPalLoopFirst;
  gTextureLoopSecond = kPalLoopSecond;
  for (int i = 0; i < 18; ++i) gTextureFormatBytes[i] = kFormatsPaletted[i];
  // These two writes must come after the loop, which would otherwise put the table's 0 back in
  // both entries. Deep gives 4 and 2, flat gives 0 and 3.
  gTextureFormatBytes[9] = deep ? 4 : 0;
  gTextureFormatBytes[17] = deep ? 2 : 3;
}
