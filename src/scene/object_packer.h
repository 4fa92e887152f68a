// The object texture packer: once per hole load, the size each object
// kind's image gets in the renderer's object texture pools. Images are
// scaled down into smaller size classes (8 to 256 texels square) until the
// images of each class fit the textures that class has, shrinking an image
// without force only while it keeps at least the minimum scale of the
// "Object Detail" setting; the kinds are ranked by how often the hole
// places them (their texture priority).
//
// Main thread only, during course loading.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"

struct TexturePool;

inline constexpr int kPackerClasses = 6;  // 8, 16, 32, 64, 128, 256
inline constexpr int32_t kFlagRequestId = -1;
inline constexpr int32_t kFlagObjectKind = 0x50;

struct ObjectTextureRequest {
  int32_t id = 0;  // the object kind, or -1 for the hole's flag image
  Brush *image = nullptr;
  Brush *second = nullptr;  // kept for the kind's record, not read here
  int32_t width = 0, height = 0;
  uint32_t size = 0;  // the assigned texture size; 0: none yet
  ObjectTextureRequest *next = nullptr;
};

class ObjectTexturePacker {
 public:
  ObjectTexturePacker() = default;
  virtual ~ObjectTexturePacker();
  ObjectTexturePacker(const ObjectTexturePacker &) = delete;
  ObjectTexturePacker &operator=(const ObjectTexturePacker &) = delete;

  ObjectTextureRequest *AddRequest(Brush *image, Brush *second, int32_t id);
  void RemoveRequests(int32_t low, int32_t high);
  // Measures the object pools of the object format, packs and ranks the
  // kinds.
  void FitToBudget();

  // The steps, in order.
  void Measure(const TexturePool *pools, uint8_t format, uint8_t flags);
  void SetLimits(int32_t objectDetail, int32_t rendererKind);
  void Pack();
  // The minimum scale after one relief step: 0.875 of it, not below the floor.
  static float NextMinimumScale(float scale, float floor);

  // Prepares every request's image at its fitted size in the object
  // texture format, newest first (see PrepareObjectImage); 0, or the error
  // of the first image that could not be prepared (the others still are).
  int16_t PrepareImages(int32_t format);

  // Gives a request size s; without force refused below the minimum scale
  // and for the flag images. True when assigned.
  bool Assign(ObjectTextureRequest &request, uint32_t s, bool force);
  // The largest class of 32-256 with textures, else the largest class with
  // any, else 8.
  uint32_t Cap() const;

  ObjectTextureRequest *requests = nullptr;  // newest first
  float minimumScale = 1.0f;
  float floorScale = 0.5f;
  float changed = 0.0f;
  uint32_t classSize[kPackerClasses] = {8, 16, 32, 64, 128, 256};
  uint32_t available[kPackerClasses] = {};
  uint32_t requested[kPackerClasses] = {};
  Brush *flagImage = nullptr;  // the hole's flag image

 private:
  void Count();
  bool Move(int from, int to, bool force);
};

// Resamples a locked-or-lockable 8-bit image into a size x size texture
// image of the object format, its picture at the top-left (width x height,
// the rest the key value 255): 16-bit texels for formats 3, 4 and 7, the
// 8-bit image with a new palette keyed on entry 255 for format 2, the 8-bit
// image with its own colour table for the others. The record then holds
// the new image (locked), the picture's size and anchor, the texture side
// and the hole's next object texture number; nothing drawn from its old
// texture survives. 0; 2 when memory runs out (reported); images that are
// not 8-bit or have no size are left as they are.
int16_t PrepareObjectImage(Brush &image, int32_t width, int32_t height, uint32_t size, int32_t format);
// Every kind that names another as its alias takes that kind's prepared
// image records, so both draw from one texture.
void ShareAliasedImages();

// The texture priority of a kind placed on that many cells: a third, at
// least 1, at most 255.
uint8_t ObjectKindPriority(uint32_t cells);
// Counts the hole's object cells per kind (aliases count for their target)
// and fills the priority table of the object drawing.
void RankObjectKinds();
// The 8-bit image's key colour: the mean of the colour that most often
// borders key pixels (value 255) and (0x25, 0x40, 0x0F), green raised (at
// most 6 times) while the palette already holds it. ARGB.
uint32_t ObjectKeyColour(const uint8_t *pixels, int32_t width, int32_t height, int32_t rowLength,
                         const uint32_t palette[256]);

// The course loader's packer (null outside a hardware course load).
extern ObjectTexturePacker *gObjectTexturePacker;
// The hole's object texture numbers: the next one to hand out. An object
// image's texture key is its number + kObjectTextureKeyBase.
extern uint32_t gObjectTextureCounter;
inline constexpr uint32_t kObjectTextureKeyBase = 400;
