// libFuzzer target: mask data of any content composed by every terrain tile
// routine, the first byte choosing the offset of the mask in the data, into
// tiles of exactly their size from layers of exactly a texture's size (so
// that any read or write outside is a finding). Seeds (sound and cut masks)
// are in fuzz/corpus/tilemasks.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "scene/tile_compose.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> maskData(data + 1, data + size);
  const std::span<const uint8_t> mask = CoverageMaskAt(maskData, data[0]);
  static const std::vector<uint8_t> b8(kLayerTexels, 1), o8(kLayerTexels, 2), h8(kLayerTexels, 3);
  static const std::vector<uint16_t> b16(kLayerTexels, 1), o16(kLayerTexels, 2), h16(kLayerTexels, 3);
  for (int kind = 0; kind < kTileKinds; ++kind) {
    for (bool textured : {false, true}) {
      const size_t texels = static_cast<size_t>(TileKindSize(kind) * TileKindSize(kind));
      std::vector<uint8_t> t8(texels);
      ComposeTerrainTile(kind, {b8.data(), o8.data(), h8.data(), textured, textured, textured}, mask, mask, t8);
      std::vector<uint16_t> t16(texels);
      ComposeTerrainTile(kind, {b16.data(), o16.data(), h16.data(), textured, textured, textured}, mask, mask, t16);
    }
  }
  std::vector<uint8_t> s16(256), s32(1024);
  std::vector<uint16_t> a16(256);
  for (bool soft : {false, true}) {
    ComposeShadowTile16(mask, soft, s16.data());
    ComposeAlphaShadowTile16(mask, soft, s16.data());
    ComposeAlphaShadowTile16(mask, soft, a16.data());
  }
  ComposeShadowTile32Smoothed(mask, s32.data());
  return 0;
}
