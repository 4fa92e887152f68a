// Finding, opening and scaling the swing images of a golfer record.
#include "game/records/golfer_swing.h"

#include <cmath>
#include <cstring>

#include "game/records/golfer_record.h"
#include "game/records/golfer_roster.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_sprite.h"
#include "gfx/shapes/shape_file.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"

bool (*gViewWorldToScreen)(const ViewProjection *view, const Vec3 &world, Vec3 &screen) = nullptr;
SpriteDepthWindows gSpriteDepthWindows;

namespace {

constexpr int16_t kFileNotFound = 7;
constexpr int16_t kNothingToScaleBy = 1;
constexpr int kLastSearchLevel = 3;  // the disc again, after the insert-disc prompt

// root + the table's image folder (the picture-in-picture one when asked).
JW_FileSpec ImageFolder(const JW_FileSpec &root, int pip) {
  JW_FileSpec s = root;
  JW_AppendFolder(&s, pip ? GolferRoster.pipImageFolder : GolferRoster.imageFolder);
  return s;
}

bool FileIn(JW_FileSpec spec, const SwingEntry &e) {
  const char *name = e.fileName;
  return name[0] != '\0' && strnlen(name, sizeof e.fileName) < sizeof e.fileName && JW_FileExists(&spec, name);
}

// The insert-disc prompt with the software cursor hidden, its show count
// put back afterwards. True when the player says the disc is in.
bool AskForDisc() {
  const int32_t shown = gCursorShowCount;
  while (JW_IsCursorShown()) JW_HideCursor();
  const bool inserted = PromptForDisc(true) == 0;
  while (gCursorShowCount < shown) JW_ShowCursor();
  return inserted;
}

// The folder holding the entry's file: the program's folder (level 0), its
// "TEMP" folder (1), the game disc (2), and the disc once more after one
// prompt (3). False when the file is nowhere.
bool FindSwingFolder(const SwingEntry &e, int pip, JW_FileSpec &found) {
  for (int level = 0; level <= kLastSearchLevel; ++level) {
    JW_FileSpec root = gProgramFolderSpec;
    if (level == 1) {
      JW_AppendFolder(&root, gTempFolderName);
    } else if (level >= 2) {
      if (level == kLastSearchLevel && !AskForDisc()) return false;
      if (!GetDiscRootSpec()) continue;
      root = gDiscRootSpec;
    }
    found = ImageFolder(root, pip);
    if (FileIn(found, e)) return true;
  }
  return false;
}

}  // namespace

int16_t LoadSwingFirstFrame(uint32_t golferIndex, uint32_t id, Brush *out) {
  if (!out) return kFileNotFound;
  const SwingEntry *e = RosterSwingEntry(golferIndex, SwingPairOf(id), id % 2);
  if (!e || e->fileName[0] == '\0') return kFileNotFound;
  // Only what lies on the hard disk: a figure is never worth a disc prompt.
  JW_FileSpec folder{};
  bool found = false;
  for (int level = 0; level <= 1 && !found; ++level) {
    JW_FileSpec root = gProgramFolderSpec;
    if (level == 1) JW_AppendFolder(&root, gTempFolderName);
    folder = ImageFolder(root, 0);
    found = FileIn(folder, *e);
  }
  if (!found) return kFileNotFound;
  ShapeFile images;
  if (int16_t code = JW_LoadShapeFile(&folder, e->fileName, &images)) return code;
  const int16_t code = images.GetFrameShape(1, out, 0, 1);
  JW_UnloadShapeFile(&images);
  return code;
}

int16_t GolferRecord::LoadSwingImage(int view, uint32_t id, WINDOW *window, uint16_t depth, int pip, int single) {
  if (view < 0 || view > 1) return kFileNotFound;
  swingAnim[view] = id;
  const SwingEntry *e = RosterSwingEntry(golferIndex, SwingPairOf(id), static_cast<uint32_t>(view));
  if (!e || e->fileName[0] == '\0') return kFileNotFound;
  GolferAnim *anim = golferAnim[view];
  // The search and the opening run only while the view's animation holds
  // no images; a view already loaded starts again on its open file.
  if (!anim || !anim->imageBank) {
    JW_FileSpec folder{};
    if (!FindSwingFolder(*e, pip, folder)) return kFileNotFound;
    if (single) JW_AppendFolder(&folder, gSingleFolderName);
    if (int16_t code = JW_LoadShapeFile(&folder, e->fileName, &swingImages[view])) return code;
  }
  if (!anim) return 0;
  const int16_t code = anim->Init(&swingImages[view], static_cast<int32_t>(viewScale[view]), window, depth,
                                  position, pip);
  anim->kind = view;
  anim->impactFrame = e->impactFrame;
  anim->firstFrame = e->frameA;
  if (e->hasMotion == 1) {
    anim->motionValue = static_cast<float>(e->motionValue) / 65536.0f;
    anim->motionKey[0] = static_cast<int32_t>(golferIndex);
    anim->motionKey[1] = static_cast<int32_t>(SwingPairOf(id));
    anim->motionKey[2] = view;
    anim->frameCount = e->lastFrame;
    anim->endFrame = e->lastFrame;
    anim->impactReach = e->impactReach;
  } else {
    anim->motionValue = 0.0f;
    anim->endFrame = e->lastFrame;
  }
  anim->SetFrameRate(e->framesPerSecond * 65536);
  return code;
}

// A 16.16 scale word. A golfer seen from right beside the eye projects
// taller than the word holds: he is drawn at the largest scale instead.
static uint32_t ScaleWord(float scale) {
  const float word = scale * 65536.0f;
  return word < 4294967040.0f ? static_cast<uint32_t>(word) : 0xFFFFFF00u;
}

int16_t GolferRecord::SetViewScale(const ViewProjection *projection, int view, uint32_t id, const Vec3 &point) {
  if (view < 0 || view > 1) return kNothingToScaleBy;
  swingAnim[view] = id;
  if (!IsRosterGolfer(golferIndex)) return kNothingToScaleBy;
  const float h = static_cast<float>(GolferRoster.golferInfo[golferIndex].height) / 65536.0f;
  const SwingEntry *e = RosterSwingEntry(golferIndex, SwingPairOf(id), static_cast<uint32_t>(view));
  // Empty entries hold -1 and an unfilled table 0: nothing to divide by.
  if (!e || e->imageHeight <= 0 || !(h > 0.0f) || !gViewWorldToScreen) return kNothingToScaleBy;
  Vec3 foot, head;
  const Vec3 raised{point.x, point.y, point.z + h};
  if (!gViewWorldToScreen(projection, point, foot) || !gViewWorldToScreen(projection, raised, head))
    return kNothingToScaleBy;
  float p = std::fabs(head.y - foot.y);
  if (!(p >= 3.0f)) p = 3.0f;
  const float ih = static_cast<float>(e->imageHeight);
  viewScale[view] = ScaleWord(p / ih);
  imageScale[view] = ScaleWord(ih / h);
  if (golferAnim[view]) golferAnim[view]->SetScreenPosition(point);
  return 0;
}

int IsGolferInstalled(uint32_t golferIndex, int alsoDisc) {
  const SwingEntry *e = RosterSwingEntry(golferIndex, 0, 0);
  if (!e) return 0;
  if (FileIn(ImageFolder(gProgramFolderSpec, 0), *e)) return 1;
  if (alsoDisc == 1 && gDiscRootSpec.folder[0] != '\0' && FileIn(ImageFolder(gDiscRootSpec, 0), *e)) return 1;
  return 0;
}

uint16_t RemapSpriteDepth(uint16_t key) {
  const SpriteDepthWindows &w = gSpriteDepthWindows;
  if (!gHardware3DMode || w.clearsMarkBit) return static_cast<uint16_t>(key & ~1u);
  if (key < 32768) {
    if (key >= w.lowA && key <= w.lowB) return w.lowValue;
  } else if (key >= w.highA && key <= w.highB) {
    return w.highValue;
  }
  return key;
}
