// One hardware frame of the loaded hole: the walk over the terrain grid from
// the far corner toward the eye in one of eight orders chosen by the view's
// heading, coarse near the horizon and fine near the eye; the cells it
// visits projected into renderer vertices and turned into draw-list nodes;
// the horizon estimate the sky is drawn down to; the water-key pass and the
// read-back of the picture and its depth image into the page worlds.
//
// The draw lists, their arena and the node builders are hw_scene.h's; the
// flush is hw_draw.h's. Main thread only; not re-entrant.
#pragma once

#include <cstdint>

#include "course/terrain.h"
#include "gfx/drovak/drovak.h"
#include "gfx/jw/jw_graphics.h"
#include "scene/hardware/hw_scene.h"
#include "scene/hole_render_data.h"

struct ViewProjection;

// ---- the hole values the frame reads ---------------------------------------------------

// Water drawn from texture, never as a mirror plane; water shaded through the
// scenery's column angles. Both cleared before each hole.
extern uint32_t gHoleNoMirrorWater;
extern uint32_t gHoleShadedWater;
// 0 sky first at the remembered row, 1 the topmost row seen, 2 their average;
// the hole's setting unless a camera overrides it for its frames.
uint32_t HoleHorizonMode();
// The hole has scenery layers.
bool HoleHasScenery();
// The water surface lies at half this height; 0 without water.
float HoleWaterLevel();

// ---- the traversal ---------------------------------------------------------------------------

enum TraversalKind : int32_t { kWalkRows = 1, kWalkColumns = 2 };  // 3..6 diagonals

struct TraversalState {
  int32_t octant, kind;
  int32_t sx, sz;  // cell step (rows: sz is the line advance; columns: sx)
  int32_t ax, az;  // next-line start step (diagonals)
  int32_t lx, lz;  // next-line start (rows: the x a line restarts at; columns: z)
  int32_t ex, ez;  // line end
  int32_t px, pz;  // pivot of the next-line start
  int32_t cx, cz;
  int32_t firstX, firstZ;      // first visible cell of the line
  int32_t runEndX, runEndZ;    // end of the visible run (-1: none yet)
  int32_t step, shift;
  const TerrainCell *levelMap;
  int32_t rowLength, levelCells;
  float switchDistances[3];
  int32_t switchIndex;
  int32_t xm, zm;
  int32_t backUp, suppress;
  uint32_t farPhase, done, firstLine;
  int32_t linePosition;  // line of the octant's object block
};

struct HorizonState {
  uint32_t mode;
  float minimum, sum;
  uint32_t count;
  uint32_t trackFirst, trackLast;
  uint32_t skyDrawn;
};

// The frame's own values beside the builders' shared ones (gHwScene).
struct HardwareFrame {
  ViewProjection *view;
  uint32_t inset, noPages;
  uint32_t remapWaterDepth, animatedWater, waterSkyDrawn;
  float clampHeight, viewDistance, minObjectHeight, quarterHeight;
  float centreX, centreY;
  float camCos, camSin, camHeight, focal;
  float cellCentre[2];
  int32_t ballCell[2];
  uint32_t options;
  uint8_t viewKind, stripes;
  TraversalState walk;
  HorizonState horizon;
  // Counters of the last frame (both passes): cells emitted and flushes.
  uint32_t cells, flushes;
};
extern HardwareFrame gHwFrame;

// The seams the objects and actors fill: the line-object drawer gets the
// octant, the first object line and the number of lines; the actors run
// once after a walk that was not cut short. Null: nothing is queued.
struct HardwareActorHooks {
  void (*drawLineObjects)(int32_t octant, int32_t firstLine, int32_t lines);
  void (*drawSceneActors)();
};
extern HardwareActorHooks gHwActorHooks;

// ---- corners and cells ------------------------------------------------------------------------

// Camera-space (x, depth) of grid vertex (x, z) from the tables.
void GridCameraPoint(int32_t x, int32_t z, float &camX, float &depth);
void BuildGridCameraTables(const ViewProjection &view);
// cameraPoint: x, height (absolute), depth.
void ProjectToVertex(const float cameraPoint[3], DROVAK_vertex &out);
float ProjectGridCorner(int32_t x, int32_t z, int32_t vertexIndex, DROVAK_vertex &out);
void ProjectWaterPoint(int32_t x, int32_t z, DROVAK_vertex &out);
void ProjectCornerToPixel(int32_t x, int32_t z, JW_Point &out);
// The current cell's quad at the write position; the depth of the octant's
// chosen corner.
float BuildCellQuad(QuadNode *node);
void CellPixelCorners(int32_t x, int32_t z, JW_Point out[4]);
void ClearCornerCaches();
// The cell record of (x, z) at the current level (a blank cell outside).
TerrainCell LevelCell(int32_t x, int32_t z);

void EmitCell();
using SurfaceEmitter = uint32_t (*)(const TerrainCell &cell, uint32_t surface);
extern SurfaceEmitter gSurfaceEmitters[17];
void ResetSurfaceEmitters();
uint32_t EmitSurfaceCell(const TerrainCell &cell, uint32_t surface);
void ShadeAnimatedWater(QuadNode *node);
void RemapWaterDepth(DROVAK_vertex v[4]);
// The level texture swaps (SaveLevelTextures, ApplyLevelTextures,
// RestoreLevelTextures) are the hole render data's, shared with the
// software scene.
// The bytes a cell may write at most (nodes and a new bucket).
uint32_t CellWorstCaseBytes();

// ---- the walk -----------------------------------------------------------------------------------

int32_t OctantForHeading(uint32_t heading);
void SelectTraversalOctant(const ViewProjection &view);
void SelectStartLevel(const ViewProjection &view);
void SetLevelGrid(int32_t step, int32_t shift);
// 1 at the end of a line.
int32_t StepCell();
void JumpToLineEnd();
void EndLineAtCell();
void MarkLineStart();
void SkipToFirstVisibleCell();
void StepDownLevel();
void BackUpAfterLevelStep();
void TraverseTerrain(JW_GraphicsWorld *page);

// ---- the frame -----------------------------------------------------------------------------------

void BeginScenePass(ViewProjection *view, const JW_Rect &rect, bool hasBackWorld, uint32_t flags, uint32_t mode,
                    uint32_t options);
void EndScenePass();
void DrawSkyFirst();
void DrawDeferredSky(JW_GraphicsWorld *page);
void FlushScene(JW_GraphicsWorld *page, int32_t drawObjects);
void RenderSceneHardware(ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *back, const JW_Rect &rect,
                         uint32_t flags, uint32_t mode, uint32_t options, uint32_t skyMode);

// The scene's work buffers: the hardware pair while 3-D mode is set (the
// octant blocks built first when missing). 0 or 2.
int16_t AllocSceneBuffers();
void FreeSceneBuffers();
