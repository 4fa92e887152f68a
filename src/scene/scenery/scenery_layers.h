// The scenery rings around a hole with scenery: distant scenery just above
// the horizon (the main layer, group-2 images), a higher band above it (the
// overlay layer, group-1 images) and the hole's sky images (the sky layer),
// each a band on a sphere around the hole's centre cut into one strip per
// image, the strips laid around the full turn in proportion to their
// widths. Every frame a layer projects the strips that face the view and
// draws them (textured quads through the renderer module, or images mapped
// onto quads in the page), mirrored in water when the scene draws a water
// plane. Below the sky ring a ground band fills the gap down to the terrain,
// cut into cells of equal view angle by the column angle lists.
//
// Created at course load (PrepareSceneryImages), drawn by both scene
// renderers, deleted at unload. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/jw/jw_graphics.h"

struct Brush;
struct ViewProjection;

// The hole's scenery images, group 1 then group 2 ("scen1NN.fsh",
// "scen2NN.fsh" of the horizon archive).
inline constexpr int kMaxSceneryImages = 64;
extern Brush gSceneryImages[kMaxSceneryImages];
extern int32_t gSceneryGroup1Count, gSceneryGroup2Count;

// The colour of the horizon: the scenery's second most frequent colour.
struct HorizonColour {
  uint16_t colour16;
  uint32_t colour32;
};
extern HorizonColour gHorizonColour;

struct SceneryStrip {
  Brush *image;
  uint32_t start, end;  // azimuths (65536 = a turn); start >= end wraps through 0
  uint32_t key;
  uint32_t slot;  // sky layer only
  uint32_t part;  // 0 whole image or left half, 1 right half
  float worldA[3], worldB[3];  // upper and lower edge at the start azimuth
  float screenA[3], screenB[3];  // x, y, depth
  float mirrorA[3], mirrorB[3];
};

class SceneryLayer {
 public:
  virtual ~SceneryLayer();
  virtual int16_t Init(int32_t arg) = 0;
  virtual void DrawStrip(const float quad[4][3], Brush *image, int32_t strip, const JW_Rect &clip, bool mirrored) = 0;
  virtual void DrawHardware(ViewProjection &view, const JW_Rect &rect, bool normalPass, bool reflectionPass);
  virtual void AfterStripHardware(const float quad[4][3], int32_t strip, const JW_Rect &rect, bool mirrored,
                                  bool visible);
  virtual void DrawSoftware(ViewProjection &view, const JW_Rect &rect);
  virtual void AfterStripSoftware(const float quad[4][3], int32_t strip, const JW_Rect &rect);
  virtual int32_t HasGroundBand() { return 0; }
  virtual void Place(ViewProjection &view, const JW_Rect &rect);
  virtual int16_t AllocateStrips(int32_t n) = 0;
  virtual void FillStrips() = 0;

  // Sum of the strips' image widths; strip azimuths laid from it with the
  // anchor strip's start at 0 (right halves do not count as anchors).
  void LayStrips(uint32_t anchor);
  void SetElevations(float e1, float e2, float radius1, float radius2);
  // The world points of azimuth a on the upper (A) and lower (B) circle.
  void RingPoints(uint32_t a, float A[3], float B[3]) const;
  // The strip whose range holds the azimuth (wrapping strips included), or 0.
  int32_t StripAt(uint32_t azimuth) const;
  void ProjectStrip(const ViewProjection &view, int32_t i);
  int16_t AllocateStripArray(int32_t n);
  int32_t Next(int32_t i) const { return i + 1 < stripCount ? i + 1 : 0; }

  int32_t totalWidth = 0;
  int32_t stripCount = 0;
  SceneryStrip *strips = nullptr;
  float r1 = 0, r2 = 0;
  float e1 = 0, e2 = 0;
  float sin1 = 0, cos1 = 0, sin2 = 0, cos2 = 0;
  float r1Sin1 = 0, r2Sin2 = 0;
  JW_GraphicsWorld *window = nullptr;
  JW_GraphicsWorld *second = nullptr;
  int32_t firstStrip = 0, endStrip = 0;
  int32_t baseRow = 0;
  float verticalOffset = 0;
  int32_t waterRow = 0;
  float waterOffset = 0;
  uint32_t waterFlag = 0;
  uint32_t reflection = 0;
};

class SceneryMainLayer final : public SceneryLayer {
 public:
  int16_t Init(int32_t r0) override;
  void DrawStrip(const float quad[4][3], Brush *image, int32_t strip, const JW_Rect &clip, bool mirrored) override;
  void Place(ViewProjection &view, const JW_Rect &rect) override;
  int16_t AllocateStrips(int32_t n) override;
  void FillStrips() override;
};

class SceneryOverlayLayer final : public SceneryLayer {
 public:
  int16_t Init(int32_t r0) override;
  void DrawStrip(const float quad[4][3], Brush *image, int32_t strip, const JW_Rect &clip, bool mirrored) override;
  void AfterStripHardware(const float quad[4][3], int32_t strip, const JW_Rect &rect, bool mirrored,
                          bool visible) override;
  void AfterStripSoftware(const float quad[4][3], int32_t strip, const JW_Rect &rect) override;
  int16_t AllocateStrips(int32_t n) override;
  void FillStrips() override;
};

class ScenerySkyLayer final : public SceneryLayer {
 public:
  int16_t Init(int32_t arg) override;
  void DrawStrip(const float quad[4][3], Brush *image, int32_t strip, const JW_Rect &clip, bool mirrored) override;
  int32_t HasGroundBand() override { return 1; }
  void Place(ViewProjection &view, const JW_Rect &rect) override;
  int16_t AllocateStrips(int32_t n) override;
  void FillStrips() override;
};

extern SceneryMainLayer *gSceneryMainLayer;
extern SceneryOverlayLayer *gSceneryOverlayLayer;
extern ScenerySkyLayer *gScenerySkyLayer;

// The ring radius argument of the screen width.
int32_t SceneryRadiusArgument(int32_t screenWidth);
// The sky ring's upper elevation for a height g (16-bit angle from the
// vertical).
float SkyElevation(float g);
// The texture side of a sky image: 64, 128 or 256.
int32_t SkyStripTextureSize(int32_t width, int32_t height);

// Loads the scenery images of the hole from the horizon archive, keys each
// by its most frequent colour and creates the layers. 0, or an error code.
int16_t PrepareSceneryImages();
// 0 (also without scenery), 7 without a usable group-1 image (the hole's
// scenery switched off), 2 when a layer could not be made.
int16_t CreateSceneryLayers();
void DeleteSceneryLayers();
// The scenery images go with the course.
void FreeSceneryImages();

void DrawSceneryLayersFogged(ViewProjection *view, JW_GraphicsWorld *window, JW_GraphicsWorld *second,
                             const JW_Rect &rect, int32_t row, uint32_t waterFlag, int32_t waterRow);
void DrawSceneryLayers(ViewProjection *view, JW_GraphicsWorld *window, JW_GraphicsWorld *second, const JW_Rect &rect,
                       int32_t row, uint32_t waterFlag, int32_t waterRow, bool normalPass, bool reflectionPass);
void DrawSceneryLayer(SceneryLayer *layer, ViewProjection *view, JW_GraphicsWorld *window, const JW_Rect &rect,
                      int32_t row, uint32_t waterFlag, int32_t waterRow, bool normalPass, bool reflectionPass);

// ---- column angle lists ------------------------------------------------------------------

inline constexpr int kAngleListCount = 20;
struct AngleList {
  int32_t row = -1;  // -1: empty
  std::vector<int32_t> columns;
};
struct AngleLists {
  AngleList lists[kAngleListCount];
  uint32_t built = 0;
  int32_t centreColumn = 0;
  int32_t originRow = 0;
  float step = 0;  // radians
  int32_t firstRow = 0;
  int32_t left = 0, right = 0;  // the viewport's columns
  int32_t Count() const {
    int32_t n = 0;
    while (n < kAngleListCount && lists[n].row != -1) ++n;
    return n;
  }
};
extern AngleLists gAngleLists;

void BuildAngleLists(const ViewProjection &view, int32_t firstRow, int32_t lastRow);
void ClearAngleLists();
// The software ground quads go through this hook (the software scene
// installs its emitter); null: nothing is drawn in software.
using GroundQuadEmitter = void (*)(JW_GraphicsWorld *window, JW_GraphicsWorld *second, const float xs[4],
                                   float yTop, float yBottom, float uLeft, float uRight, uint32_t surface,
                                   uint32_t palette);
extern GroundQuadEmitter gSwEmitGroundQuad;
void DrawGroundBand(const ViewProjection &view, int32_t slot, int32_t x0, int32_t x1, int32_t bottom, float depth,
                    JW_GraphicsWorld *window, JW_GraphicsWorld *second);
