// What stands on the hardware-drawn hole besides the terrain: the course
// objects of the hole's per-octant object blocks, queued line by line in
// the terrain walk's far-to-near order (sprites into the object buffer, the
// pin as a flag node), and after the walk the actors: the golfer as a
// billboard, the balls with their shadows, other players' balls on the
// green as coloured markers, the shot sprites and the camera markers.
// Main thread only; runs inside a hardware frame (hw_frame.h).
#pragma once

#include <cstdint>

#include "gfx/drovak/drovak.h"
#include "scene/hardware/hw_scene.h"

class AnimObject;
struct Vec3;

// One entry of an object line: its cell and object type.
struct LineObjectEntry {
  uint16_t x, z;
  uint32_t type;
};

inline constexpr uint32_t kPinObjectType = 80;
inline constexpr uint32_t kFlaglessPinType = 92;
inline constexpr float kFarOffPixels = 400.0f;
inline constexpr uint32_t kMarkerColours[4] = {0xFFFFFF50u, 0xFFAA0000u, 0xFF0000AAu, 0xFFFFFFFFu};

// The four drawers of the current traversal line (x rising, x falling, z
// rising, z falling), and the walk's dispatch by octant.
void DrawLineObjectsForward();
void DrawLineObjectsBackward();
void DrawLineObjectsDown();
void DrawLineObjectsUp();
void DrawLineObjectsForOctant(int32_t octant, int32_t firstLine, int32_t lines);

void QueueLineObject(const LineObjectEntry &entry, uint32_t type, HoleObject &record);
void QueueLineObjectBefore(const LineObjectEntry &entry, uint32_t type, HoleObject &record);
void QueueLineObjectAfter(const LineObjectEntry &entry, uint32_t type, HoleObject &record);
// The object sprite into its type's list (or a node of its own when the
// object textures are not batched); records not beyond the near plane are
// dropped.
void QueueSceneObject(const ObjectSpriteRecord &record, uint32_t listId);
float ProjectObjectBase(int32_t x, int32_t z, DROVAK_vertex &out);
bool IsObjectShown(uint32_t type, int32_t x, int32_t z);

void DrawSceneActors();
void DrawGolferBillboard(uint32_t options, float *outDepth, float *outPulledDepth, uint32_t *outNoGolfer);
void DrawShotSprite(uint32_t second);
void DrawBallSprites(float golferDepth, float golferPulledDepth, uint32_t noGolfer);
void DrawCameraMarker(uint32_t bit);
bool IsPointFarOffRect(float x, float y);

// The golfer billboard's depth: the feet's depth pulled toward the eye
// (0.5 under the range rule, else 2.5, 2.0 more with the putter, 4.0 more
// again for the featured golfer with it).
float PulledBillboardDepth(float depth, bool rangeRule, bool putter, bool featured);
// The depth mapping of the actors: 0..1 within the frame's depth band.
float ActorBandDepth(float distance);

// The circle of full object detail: galleries inside it are not drawn. The
// active renderer's circle (InSceneDetailCircle); null: no circle.
extern bool (*gInSceneDetailCircle)(int32_t worldX, int32_t worldZ);
// The active camera mover's markers (slot 0 or 1): the base point, the
// animated marker and its kind 0-2. Null or false: none.
extern bool (*gCameraMarkerSource)(int32_t slot, Vec3 &base, AnimObject *&marker, int32_t &kind);

// Installs the line-object drawer and the actors into the hardware frame.
void InstallHardwareObjectDrawers();
