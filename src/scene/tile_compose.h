// Terrain tile compositors: the texture tile of a cell whose ground changes
// inside the cell, composed on the fly from a base layer, an overlay layer
// shown through a run-length coverage mask and an optional third layer shown
// through a second mask; and the shadow tiles made from one mask.
//
// A coverage mask is a sequence of run bytes over a 16 x 16 grid, row-major:
// bit 7 = covered, bits 0-6 = run length (1-127); runs may cross row ends and
// add up to 256 pixels. Masks come from hole files, so every routine takes
// the mask with the bytes that follow it up to the end of the hole's mask
// data and reads no further; runs past the 256th pixel are cut, a run of
// length 0 adds nothing, and pixels the data never reaches count as
// uncovered. No routine writes outside its tile.
//
// Layer sources are 64 x 64 terrain textures (4,096 texels, row-major), read
// in one of two ways:
//  - stream: one running sequence of texels from a start offset; every texel
//    written takes the next one (wrapping at the texture's end), so the tile
//    shows the texture's grain without positional alignment;
//  - textured: by position: tile texel (x, y) of a 64 x 64 tile takes texture
//    texel (x, y); of a 16 x 16 tile texture texel (4x + p, 4y), the phase p
//    (0-3) drawn per tile.
// Stream offsets and phases are draws of the random table (RandomByte, which
// advances gRandomIndex); the scene fixes the index at the start of a frame,
// so a frame composes the same tiles every time.
//
// Targets are the caller's tile images, size x size texels, row-major.
// Two-layer routines write every texel of the tile; third-layer and smoothed
// overlay routines keep what the tile holds where their mask is uncovered.
// Main thread only (the routines use no state of their own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

constexpr int kLayerSize = 64;
constexpr int kLayerTexels = kLayerSize * kLayerSize;

// How a layer source is read (see above). For the 64 x 64 routines the
// textured reading is the aligned one.
enum class LayerRead : uint8_t { Stream, Textured };

// A coverage mask decoded into one row of 16 bits per mask row (bit c =
// mask pixel (c, r) covered).
struct CoverageRows {
  uint16_t row[16];
};
void DecodeCoverageMask(std::span<const uint8_t> mask, CoverageRows &out);

// The mask at a byte offset of the hole's mask data, with the bytes up to the
// data's end; empty (nothing covered) when the offset lies outside the data.
std::span<const uint8_t> CoverageMaskAt(std::span<const uint8_t> maskData, uint32_t offset);

// --- 16 x 16 tiles, 8-bit and 16-bit texels -------------------------------
// Base where mask 0 is uncovered, overlay where it is covered. Two draws:
// the base's offset or phase, then the overlay's.
void ComposeTile16(const uint8_t *base, LayerRead baseRead, const uint8_t *overlay, LayerRead overlayRead,
                   std::span<const uint8_t> mask, uint8_t *target);
void ComposeTile16(const uint16_t *base, LayerRead baseRead, const uint16_t *overlay, LayerRead overlayRead,
                   std::span<const uint8_t> mask, uint16_t *target);
// The third layer where mask 1 is covered. One draw.
void ComposeThirdLayer16(const uint8_t *third, LayerRead read, std::span<const uint8_t> mask, uint8_t *target);
void ComposeThirdLayer16(const uint16_t *third, LayerRead read, std::span<const uint8_t> mask, uint16_t *target);

// --- 32 x 32 tiles, 8-bit texels ---------------------------------------------
// Blocky (each mask pixel a 2 x 2 block): base streamed from texel 0, the
// overlay from a drawn offset (one draw).
void ComposeTile32Blocky(const uint8_t *base, const uint8_t *overlay, std::span<const uint8_t> mask,
                         uint8_t *target);
// The third layer blocky, streamed from a drawn offset (one draw).
void ComposeThirdLayer32Blocky(const uint8_t *third, std::span<const uint8_t> mask, uint8_t *target);
// The overlay streamed from a drawn offset (one draw) over what the tile
// holds, with edges smoothed to one texel per tile row. Also the third layer
// of smoothed 32 x 32 tiles.
void ComposeOverlay32Smoothed(const uint8_t *overlay, std::span<const uint8_t> mask, uint8_t *target);

// --- 64 x 64 tiles -------------------------------------------------------------
// Blocky (4 x 4 blocks), no draws: streams from texel 0, textured layers
// aligned.
void ComposeTile64Blocky(const uint8_t *base, LayerRead baseRead, const uint8_t *overlay, LayerRead overlayRead,
                         std::span<const uint8_t> mask, uint8_t *target);
void ComposeTile64Blocky(const uint16_t *base, LayerRead baseRead, const uint16_t *overlay,
                         LayerRead overlayRead, std::span<const uint8_t> mask, uint16_t *target);
void ComposeThirdLayer64Blocky(const uint8_t *third, LayerRead read, std::span<const uint8_t> mask,
                               uint8_t *target);
void ComposeThirdLayer64Blocky(const uint16_t *third, LayerRead read, std::span<const uint8_t> mask,
                               uint16_t *target);
// Smoothed overlay over what the tile holds (8-bit only), no draws: stream
// from texel 0 or aligned.
void ComposeOverlay64Smoothed(const uint8_t *overlay, LayerRead read, std::span<const uint8_t> mask,
                              uint8_t *target);

// --- Shadow tiles ----------------------------------------------------------------
// 8-bit values read by the software renderer's overlay fill.
constexpr uint8_t kShadowTexel = 254, kHalfShadowTexel = 253, kNoShadowTexel = 255;
// Alpha shadow values of the hardware path.
constexpr uint8_t kAlphaShadow8 = 64, kAlphaHalfShadow8 = 32;
constexpr uint16_t kAlphaShadow16 = 0x4000, kAlphaHalfShadow16 = 0x2000;

// 16 x 16: covered pixels shadow, the rest none; soft tiles put a half shadow
// on the first texel of every change of coverage inside a row (never in
// column 0).
void ComposeShadowTile16(std::span<const uint8_t> mask, bool soft, uint8_t *target);
// 32 x 32 with smoothed edges.
void ComposeShadowTile32Smoothed(std::span<const uint8_t> mask, uint8_t *target);
// Alpha shadow tiles, 16 x 16: 64 / 32 / 0 or 0x4000 / 0x2000 / 0.
void ComposeAlphaShadowTile16(std::span<const uint8_t> mask, bool soft, uint8_t *target);
void ComposeAlphaShadowTile16(std::span<const uint8_t> mask, bool soft, uint16_t *target);

// --- Whole tiles by tile kind -------------------------------------------------
// Tile kinds: 0 16 x 16 streams; 1 32 x 32 blocky; 2 32 x 32 smoothed (base:
// its first 1,024 texels copied); 3 64 x 64 blocky; 4 64 x 64 smoothed (base
// copied whole); 5 16 x 16 read by the layers' textured flags; 6 64 x 64
// blocky by the flags; 7 64 x 64 smoothed, the overlay aligned when the base
// or the overlay is textured, the third layer aligned when it is textured.
constexpr int kTileKinds = 8;
// 16, 32 or 64; 0 for a kind outside 0-7.
int TileKindSize(int kind);

template <typename Texel>
struct TerrainTileLayers {
  const Texel *base = nullptr;
  const Texel *overlay = nullptr;
  const Texel *third = nullptr;  // null: no third layer
  bool baseTextured = false, overlayTextured = false, thirdTextured = false;
};

// Composes the tile of a kind: the two layers through mask 0, then the third
// layer (when given) through mask 1. 16-bit texels exist for kinds 0, 3, 5
// and 6 only. False, and nothing written, for a kind without a routine of the
// texel size, a target smaller than the kind's tile or a missing base or
// overlay.
bool ComposeTerrainTile(int kind, const TerrainTileLayers<uint8_t> &layers, std::span<const uint8_t> mask0,
                        std::span<const uint8_t> mask1, std::span<uint8_t> target);
bool ComposeTerrainTile(int kind, const TerrainTileLayers<uint16_t> &layers, std::span<const uint8_t> mask0,
                        std::span<const uint8_t> mask1, std::span<uint16_t> target);
