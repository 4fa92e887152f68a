// Course loading: a course index and a hole number become the loaded state
// that play, the ball and the renderer read. The loader finds the course on
// the hard disk or the game disc, mounts its archive, reads the hole
// description, the physics world, the scorecard and the hole files, and
// writes every problem to "loadlog.txt" in the data root.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "course/holes/hole_files.h"

// What the loader asks of the game, the scene, the sounds and the hole map.
// Until those install their own, the stand-in answers 0 and does nothing
// (the scene's preparation steps are recorded as not built yet).
class CourseLoadLink {
 public:
  virtual ~CourseLoadLink() = default;
  // The game (the current game mode).
  virtual int32_t GetGameSeed() { return 0; }
  virtual int32_t IsDrivingRange() { return 0; }
  virtual int32_t IsRangeGame0() { return 0; }
  virtual int32_t IsRangeGame1() { return 0; }
  virtual int32_t IsRangeGame2() { return 0; }
  virtual int32_t GetGameMode() { return 0; }
  virtual int16_t GetPinIndex() { return 0; }
  virtual void SetPinIndex(int16_t) {}
  virtual bool AllowsCancel() { return false; }
  virtual void OnDiscPromptCancelled() {}
  virtual bool AttractDemoRunning() { return false; }
  virtual bool IsNetworkGame() { return false; }
  virtual int32_t ObjectDetail() { return 3; }
  virtual int32_t TextureDetail() { return 2; }
  // The scene's preparation (0 = done). The packer's request hooks go to
  // the hole description's object loading (null: no requests).
  virtual void CreateObjectTexturePacker();
  void (*addObjectTexture)(int32_t objectId) = nullptr;
  void (*removeObjectTextures)(int32_t objectId) = nullptr;
  virtual int16_t BuildHolePaletteTables();
  virtual int16_t PrepareHoleColourTables();
  virtual int16_t PrepareSkyTextures();
  virtual int16_t PrepareHorizonStrip();
  virtual int16_t PrepareSceneryImages();
  virtual void UnlockHoleRenderData();
  virtual void FreeSceneBuffers();
  virtual void ReleaseHoleTextures();
  // The terrain texture records of the scene: after the terrain textures
  // are loaded, and when the course goes.
  virtual void BuildLevelTerrainTextures();
  virtual void FreeLevelTerrainTextures();
  virtual void FreeSceneCourseData();  // colour tables, tile cache, ground effects, scenery, tile buffers
  // Sounds and the hole map.
  virtual void CreateGameSounds();
  virtual void DeleteAmbientObjects();
  virtual void ForgetHoleMapImage();
};
CourseLoadLink &CourseLink();
void SetCourseLoadLink(CourseLoadLink *link);  // null puts the stand-in back

// The ambient sound of a description (name, chance in percent, interval in
// seconds, volume, pan), handed to the round's sound set.
void SpawnCourseSound(const char *name, int32_t chance, int32_t interval, int32_t volume, int32_t pan);

extern JW_FileSpec gCourseFolderSpec;
extern int32_t gWaterOverGround;
extern float gWaterLevel;

// The physics world file's key: the "Physics World Key" platform setting,
// else the built-in value shared with the data tool. Never logged.
std::string PhysWorldKey();

int16_t LoadCourseFiles(int32_t courseIndex, int32_t hole, bool checkOnly);
int16_t CheckCourseHoles(int32_t courseIndex, bool checkGuids);
int16_t UnloadCourse();
void TouchCourseData();
int16_t BuildCourseFolderSpecs(int32_t courseIndex, JW_FileSpec *hardDisk, JW_FileSpec *disc);
// The checksum settings the tournament service shares.
inline constexpr int32_t kChecksumOffset = 16;
inline constexpr int32_t kChecksumBlock = 64;
inline constexpr int32_t kChecksumPrefix = 18 * kChecksumBlock;
int16_t ComputeHoleChecksum(int32_t courseIndex, uint32_t *checksum);
int16_t LoadPhysWorldFile(JW_FileSpec *folder, bool required, CourseLoadContext *context);
int32_t CheckWaterLevel();
// The layout file of a hole: "H%02d.HBF", or "H%02d%d.HBF" when the folder
// holds several and the seed picks another.
std::string ChooseHoleLayout(JW_FileSpec *courseFolder, int32_t hole, int32_t seed);
