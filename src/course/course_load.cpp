/*
 * Loads, checks and unloads a hole of a course. LoadCourseFiles finds the folders on hard disk or
 * disc, reads the description, physics files and scorecard, then the chosen hole layout, and last
 * builds the object grid, water level and horizons. Steps that belong to other subsystems go
 * through a replaceable CourseLoadLink. CheckCourseHoles runs the same loader in a reduced mode
 * over all holes and releases each before the next. Failures travel as nonzero codes, and most
 * steps are skipped once one is set.
 */
#include "course/course_load.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "audio/game_sounds.h"
#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "course/course_grid.h"
#include "course/gallery.h"
#include "course/holes/hole_inf.h"
#include "course/holes/load_log.h"
#include "course/physics/ball_links.h"
#include "course/physics/phys_world.h"
#include "course/surface_map_colours.h"
#include "course/terrain.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/archive/archive_mount.h"
#include "sys/datafolders.h"
#include "sys/pending.h"
#include "sys/util/crc32.h"
#include "sys/util/des.h"

JW_FileSpec gCourseFolderSpec;
// Result of CheckWaterLevel for the loaded hole, or 1 after a load that only checks.
int32_t gWaterOverGround = 0;
// Sum of the highest and lowest water heights; 0 means that no water was found or that hardware 3D
// is off.
float gWaterLevel = 0.0f;

// ---- the stand-in link ------------------------------------------------------------------

void CourseLoadLink::CreateObjectTexturePacker() { NotBuiltYet("CreateObjectTexturePacker"); }
// The default hooks return 0, so a load without a link of its own passes through them as if they
// had succeeded.
int16_t CourseLoadLink::BuildHolePaletteTables() { NotBuiltYet("BuildHolePaletteTables"); return 0; }
int16_t CourseLoadLink::PrepareHoleColourTables() { NotBuiltYet("PrepareHoleColourTables"); return 0; }
int16_t CourseLoadLink::PrepareSkyTextures() { NotBuiltYet("PrepareSkyTextures"); return 0; }
int16_t CourseLoadLink::PrepareHorizonStrip() { NotBuiltYet("PrepareHorizonStrip"); return 0; }
int16_t CourseLoadLink::PrepareSceneryImages() { NotBuiltYet("PrepareSceneryImages"); return 0; }
void CourseLoadLink::UnlockHoleRenderData() { NotBuiltYet("UnlockHoleRenderData"); }
void CourseLoadLink::FreeSceneBuffers() { NotBuiltYet("FreeSceneBuffers"); }
void CourseLoadLink::ReleaseHoleTextures() { NotBuiltYet("ReleaseHoleTextures"); }
void CourseLoadLink::BuildLevelTerrainTextures() { NotBuiltYet("BuildLevelTerrainTextures"); }
void CourseLoadLink::FreeLevelTerrainTextures() { NotBuiltYet("FreeLevelTerrainTextures"); }
void CourseLoadLink::FreeSceneCourseData() { NotBuiltYet("FreeSceneCourseData"); }
void CourseLoadLink::CreateGameSounds() { ::CreateGameSounds(); }
void CourseLoadLink::DeleteAmbientObjects() {
  DeleteLandingSounds();
  DeleteCourseSounds();
}
void CourseLoadLink::ForgetHoleMapImage() { NotBuiltYet("HoleMapImage::FreeImage"); }

namespace {

CourseLoadLink gStandInLink;
// Never null: SetCourseLoadLink puts the default back when it is given null, so callers use it
// without a test.
CourseLoadLink *gLink = &gStandInLink;

constexpr const char *kPhysWorldKeyDefault = "QRLPHYSW";
constexpr const char *kPhysWorldFile = "phyworld.xnf";
// The disc prompt is asked at most this often before the load gives up (a
// machine without a disc drive would otherwise ask for ever).
constexpr int kMaxDiscPrompts = 4;

// Lines of a deciphered physics world file.
class BufferLines final : public PhysLineSource {
 public:
  // Holds a view, not a copy, so the deciphered buffer must live as long as this object.
  BufferLines(const char *text, size_t length) : text_(text, length) {}
  bool ReadLine(std::string &line) override {
    if (text_.empty()) return false;
    size_t end = text_.find('\n');
    // A last line without a line feed is still returned.
    if (end == std::string_view::npos) end = text_.size();
    line.assign(text_.substr(0, end));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
    // The line feed is skipped too, and the minimum keeps the cut within the view when the last
    // line had none.
    text_.remove_prefix(std::min(end + 1, text_.size()));
    return true;
  }

 private:
  std::string_view text_;
};

// A text shorter than the prefix is handled: its terminator differs from the prefix character and
// ends the comparison there.
bool StartsWithNoCase(const char *text, const char *prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::toupper(static_cast<unsigned char>(*text)) != std::toupper(static_cast<unsigned char>(*prefix))) return false;
  return true;
}

bool EndsWithNoCase(const char *text, const char *suffix) {
  const size_t n = std::strlen(text), m = std::strlen(suffix);
  return n >= m && StartsWithNoCase(text + n - m, suffix);
}

// Shared by the hard disk and disc roots, so both use the same layout below the root. Gives 7 when
// the fixed part cannot be appended, otherwise the result of appending the course folder.
int16_t CourseFolderOn(const JW_FileSpec &root, const char *folderName, JW_FileSpec *out) {
  *out = root;
  if (JW_AppendFolder(out, "|DATA|COURSES") != 0) return 7;
  return JW_AppendPlainFolder(out, folderName);
}

void ShowLoadFailure() {
  // The attract demo must not stop at a message box, so the failure shows only in the returned
  // code.
  if (gLink->AttractDemoRunning()) return;
  DataFolderServices &services = GetDataFolderServices();
  if (services.showMessageBox)
    services.showMessageBox("The course could not be loaded.", 1);
  else
    PLAT_MessageBox("The course could not be loaded.", "Course", PLAT_MB_OK);
}

}  // namespace

CourseLoadLink &CourseLink() { return *gLink; }
void SetCourseLoadLink(CourseLoadLink *link) { gLink = link != nullptr ? link : &gStandInLink; }

void SpawnCourseSound(const char *name, int32_t chance, int32_t interval, int32_t volume, int32_t pan) {
  SpawnCrowdOneShot(name, chance, interval, volume, pan);
}

std::string PhysWorldKey() { return TextKeySetting("Physics World Key", kPhysWorldKeyDefault); }

// ---- physics world file ---------------------------------------------------------------------

int16_t LoadPhysWorldFile(JW_FileSpec *folder, bool required, CourseLoadContext *context) {
  JW_FileHandle file = ArchiveOpen(folder, kPhysWorldFile);
  if (file == 0) {
    // An optional file that is absent counts as success and leaves gPhysicsWorld as it was.
    if (!required) return 0;
    LogFileNotFound(context->log, folder, kPhysWorldFile);
    return 7;
  }
  const int32_t size = ArchiveFileSize(file);
  // Accepts 1 byte to 1 MiB (1048576 bytes), which bounds the buffer allocated from the file's own
  // size.
  if (size <= 0 || size > (1 << 20)) {
    ArchiveClose(file);
    return 28;
  }
  std::vector<char> text(static_cast<size_t>(size));
  const int16_t read = ArchiveRead(file, text.data(), size);
  // Closed before the result is tested, so a failed read does not leave the file open.
  ArchiveClose(file);
  if (read != 0) return 28;
  // Deciphered in place, and before the split into lines, since line ends exist only in the plain
  // text.
  DesDecrypt(PhysWorldKey().c_str(), text.data(), text.size());
  BufferLines lines(text.data(), text.size());
  // The general and the course file both go into the same gPhysicsWorld, so the order of the two
  // calls in LoadCourseFiles matters.
  const int result = LoadPhysWorld(gPhysicsWorld, lines, {context->log, context->tolerateErrors != 0});
  return static_cast<int16_t>(result);
}

// ---- folders and checksums ------------------------------------------------------------------

int16_t BuildCourseFolderSpecs(int32_t courseIndex, JW_FileSpec *hardDisk, JW_FileSpec *disc) {
  CourseRecord record{};
  if (const int16_t error = GetCourseRecord(courseIndex, &record); error != 0) return error;
  JW_FileSpec root{};
  JW_GetAppFolderSpec(&root);
  if (const int16_t error = CourseFolderOn(root, record.folderName, hardDisk); error != 0) return error;
  *disc = JW_FileSpec{};
  // No disc is not an error: the disc spec stays empty and the result is 0, so callers must be
  // ready for an empty one.
  if (GetDiscRootSpec()) return CourseFolderOn(gDiscRootSpec, record.folderName, disc);
  return 0;
}

int16_t ComputeHoleChecksum(int32_t courseIndex, uint32_t *checksum) {
  *checksum = 0;
  // The output was set to 0 first and changes only at the end, so every failure leaves 0 there.
  JW_FileSpec hardDisk{}, disc{};
  if (const int16_t error = BuildCourseFolderSpecs(courseIndex, &hardDisk, &disc); error != 0) return error;
  std::vector<uint8_t> buffer;
  buffer.reserve(static_cast<size_t>(kCourseHoles * kChecksumBlock));
  for (int hole = 1; hole <= kCourseHoles; ++hole) {
    char name[16];
    std::snprintf(name, sizeof name, "H%.2d.HBF", hole);
    // Chosen for each hole on its own, so a course may lie partly on the hard disk and partly on
    // the disc.
    JW_FileSpec *folder = JW_FileExists(&hardDisk, name) ? &hardDisk : &disc;
    JW_FileHandle file = 0;
    if (const int16_t error = JW_OpenFile(folder, name, JW_OPEN_READ, &file); error != 0 || file == 0) return error ? error : 7;
    uint8_t block[kChecksumBlock];
    int32_t got = 0;
    // A failed seek leaves the byte count at 0 and is caught below together with a failed or empty
    // read.
    if (JW_SetFilePos(file, 0, kChecksumOffset) == 0) got = JW_ReadFile(file, block, kChecksumBlock);
    JW_CloseFile(file);
    if (got <= 0) return 28;
    buffer.insert(buffer.end(), block, block + got);
  }
  // A short block leaves the prefix short too: that course has no checksum.
  if (buffer.size() < static_cast<size_t>(kChecksumPrefix)) return 28;
  *checksum = Crc32(kChecksumPrefix, buffer.data());
  return 0;
}

namespace {

// The course folder's listing while a course check loads its holes one
// after another: the folder is listed for the first hole and the rest use
// that listing. Kept for the check alone: a later load lists anew.
struct CheckListing {
  // Set by CheckCourseHoles for the length of its loop; outside of it ChooseHoleLayout neither
  // reads nor fills the listing.
  bool active = false;
  // Set only after a successful listing, so a failed one is tried again for the next hole.
  bool listed = false;
  JW_FileSpec folder{};
  std::vector<std::string> names;
};
CheckListing gCheckListing;

// The comparisons are bounded by the size of each field, so none runs past its array.
bool SameFolder(const JW_FileSpec &a, const JW_FileSpec &b) {
  return std::strncmp(a.volumeLabel, b.volumeLabel, sizeof a.volumeLabel) == 0 &&
         std::strncmp(a.folder, b.folder, sizeof a.folder) == 0 &&
         std::strncmp(a.driveRoot, b.driveRoot, sizeof a.driveRoot) == 0;
}

}  // namespace

// Counts the files named like "H07*.HBF" and lets the seed choose one, so the same seed and folder
// give the same layout. With three files and seed 8, 8 % 3 + 1 = 3 gives "H073.HBF". The variants
// must be numbered from 2 without gaps, because the name is built from the count and not taken
// from the listing.
std::string ChooseHoleLayout(JW_FileSpec *courseFolder, int32_t hole, int32_t seed) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "H%02d", static_cast<int>(hole));
  // One listing of the folder: asking for each file by its number lists the
  // whole folder again every time.
  int count = 0;
  CheckListing &check = gCheckListing;
  std::vector<std::string> own;
  const std::vector<std::string> *names = &own;
  bool listed;
  if (check.active && check.listed && SameFolder(check.folder, *courseFolder)) {
    names = &check.names;
    listed = true;
  } else {
    listed = JW_ListFiles(courseFolder, own) == 0;
    if (listed && check.active) {
      check.folder = *courseFolder;
      check.names = std::move(own);
      check.listed = true;
      // The local list has just been moved from, so the pointer must change to the kept one before
      // counting.
      names = &check.names;
    }
  }
  if (listed)
    for (const std::string &file : *names)
      if (StartsWithNoCase(file.c_str(), prefix) && EndsWithNoCase(file.c_str(), "HBF")) ++count;
  // Variant 1 is the plain name without a digit; it is also the answer when the listing failed or
  // found no match.
  int v = 1;
  // The unsigned casts keep the remainder from turning negative for a negative seed.
  if (count > 1) v = static_cast<int>(static_cast<uint32_t>(seed) % static_cast<uint32_t>(count)) + 1;
  char file[32];
  if (v == 1) std::snprintf(file, sizeof file, "H%02d.HBF", static_cast<int>(hole));
  else std::snprintf(file, sizeof file, "H%02d%d.HBF", static_cast<int>(hole), v);
  return file;
}

// ---- water -------------------------------------------------------------------------------------

int32_t CheckWaterLevel() {
  // Reset first, so a hole without water does not inherit the level of the one before.
  gWaterLevel = 0.0f;
  if (!gHardware3DMode) return 0;
  const auto *cells = gTerrainCells ? static_cast<const TerrainCell *>(JW_MemLockHandle(gTerrainCells)) : nullptr;
  const auto *heights = gHeightGrid ? static_cast<const float *>(JW_MemLockHandle(gHeightGrid)) : nullptr;
  // The starting values lie far outside the heights expected, so a kind of cell that never occurs
  // is recognised and cannot make the final comparison true.
  float highWater = -2e7f, lowWater = 2e7f, lowGround = 2e7f;
  if (cells && heights) {
    const int64_t count = int64_t(gGridWidth) * gGridDepth;
    // When this setting is on, water cells count as ground and no water level results.
    const bool waterOn = !gHoleSettings.nonStandard[5];
    for (int64_t k = 0; k < count; ++k) {
      // Only the upper four bits name the kind of surface; 0x50 and the hole's own water code both
      // count as water.
      const uint8_t code = cells[k].surface & 0xF0;
      const float h = heights[k];
      if (waterOn && (code == 0x50 || code == gHoleWaterCode)) {
        highWater = std::max(highWater, h);
        lowWater = std::min(lowWater, h);
      } else {
        lowGround = std::min(lowGround, h);
      }
    }
  }
  if (cells) JW_MemUnlockHandle(gTerrainCells);
  if (heights) JW_MemUnlockHandle(gHeightGrid);
  if (highWater > -2e7f) {
    // The sum is stored, not the mean: water between 10 and 12 gives 22.
    gWaterLevel = highWater + lowWater;
    // Zero is kept for "no water", so a sum that happens to be 0 is moved slightly off it.
    if (gWaterLevel == 0.0f) gWaterLevel = 0.1f;
  }
  // True when some ground lies at least 5 below the highest water. With water at 12, ground at 6
  // gives 11 <= 12 and so 1, while ground at 8 gives 13 and so 0.
  return lowGround + 5.0f <= highWater ? 1 : 0;
}

// ---- loading ------------------------------------------------------------------------------------

int16_t LoadCourseFiles(int32_t courseIndex, int32_t hole, bool checkOnly) {
  CourseLoadContext context{};
  context.hardware3D = gHardware3DMode ? 1 : 0;
  const int32_t textureDetail = gLink->TextureDetail();
  // Without hardware 3D the size is 256 whatever the detail; with it, detail above 1 gives 256, 1
  // gives 128 and anything lower 64.
  context.objectTextureSize = static_cast<int16_t>(!context.hardware3D || textureDetail > 1 ? 256
                                                   : textureDetail == 1                 ? 128
                                                                                        : 64);
  JW_FileSpec hardDiskRoot{};
  JW_GetAppFolderSpec(&hardDiskRoot);
  context.log = OpenLoadLog(&hardDiskRoot, kLoadLogName);
  // Every return from here on goes through this, so that the log is closed on each path.
  auto done = [&](int16_t error) {
    CloseLoadLog(context.log);
    return error;
  };
  CourseRecord record{};
  // The ball hits this hole's objects once the hole is whole.
  gObjectShapeLookup = nullptr;
  gLink->ForgetHoleMapImage();
  if (const int16_t error = GetCourseRecord(courseIndex, &record); error != 0) return done(error);

  char courseArchive[280], holeArchive[16], description[16];
  std::snprintf(courseArchive, sizeof courseArchive, "%.259s.viv", record.folderName);
  std::snprintf(holeArchive, sizeof holeArchive, "H%.2d.viv", static_cast<int>(hole));
  std::snprintf(description, sizeof description, "H%.2d.hnf", static_cast<int>(hole));

  // The folder search: the hard disk, the disc, then the disc after a prompt.
  JW_FileSpec root{}, general{}, course{}, ui{};
  bool generalFound = false, courseFound = false, mounted = false;
  const uint8_t *courseImage = nullptr;
  // The two searches are independent, and what one pass finds is kept. The general folder may
  // therefore come from the hard disk and the course from the disc.
  for (int t = 0; !(generalFound && courseFound); ++t) {
    if (t == 0) {
      root = hardDiskRoot;
    } else if (t == 1) {
      // Without a disc this pass is skipped and the next one prompts.
      if (!GetDiscRootSpec()) continue;
      root = gDiscRootSpec;
    } else {
      // Passes 2 to 5 prompt, which makes four prompts; pass 6 gives up with 7.
      if (t - 1 > kMaxDiscPrompts) return done(7);
      const std::string text = std::string(courseArchive) + " and " + holeArchive + " and " + description +
                               " and gallery.viv";
      JW_SetBusyCursor(0);
      const int16_t answer = PromptForCourseDisc(record.courseName, record.folderName, text.c_str(),
                                                 gLink->AllowsCancel());
      JW_SetBusyCursor(1);
      if (answer == 27 && gLink->AllowsCancel()) {
        gLink->OnDiscPromptCancelled();
        return done(27);
      }
      if (!GetDiscRootSpec()) continue;
      root = gDiscRootSpec;
    }
    if (!generalFound) {
      general = root;
      if (JW_AppendFolder(&general, "|DATA|COURSES|GENERAL") == 0) {
        generalFound = JW_FileExists(&general, "gallery.viv");
        if (!generalFound) LogFileNotFound(context.log, &general, "gallery.viv");
      }
    }
    if (!courseFound) {
      if (CourseFolderOn(root, record.folderName, &course) != 0) continue;
      ui = root;
      JW_AppendFolder(&ui, "|DATA|UI");
      // The archive of the single hole goes before that of the whole course. The first one that
      // exists decides, even if mounting it fails.
      for (const char *archive : {static_cast<const char *>(holeArchive), static_cast<const char *>(courseArchive)}) {
        if (JW_FileExists(&course, archive)) {
          if (MountArchive(&course, archive) == 0) {
            courseFound = mounted = true;
            // Remembered so that the unmount below touches only the archive mounted here.
            courseImage = gArchiveMount.archive;
          }
          break;
        }
      }
      // Loose description files are accepted on the hard disk only; on a disc one of the archives
      // must be found.
      if (!courseFound && t == 0)
        courseFound = JW_FileExists(&course, description) || JW_FileExists(&course, "course.hnf");
    }
  }
  gCourseFolderSpec = course;
  // The description may lie in the mounted archive or loose in the folder.
  const char *descriptionName = "course.hnf";
  // Opened only to see whether the hole has a description of its own; otherwise the course-wide
  // one is used.
  if (JW_FileHandle h = ArchiveOpen(&course, description); h != 0) {
    ArchiveClose(h);
    descriptionName = description;
  }
  // The context receives pointers to these two, and being static they stay valid after this call
  // returns.
  static JW_FileSpec rootSpec, uiSpec;
  rootSpec = root;
  uiSpec = ui;
  context.rootSpec = &rootSpec;
  context.uiSpec = &uiSpec;
  context.gallery = 1;
  context.textReaderOption = 1;
  context.soundCallback = SpawnCourseSound;
  // Needs hardware 3D, a game that is not networked and an object detail below 3.
  context.packObjectTextures =
      context.hardware3D && !gLink->IsNetworkGame() && gLink->ObjectDetail() < 3 ? 1 : 0;
  if (context.hardware3D) {
    gLink->CreateObjectTexturePacker();
    context.addObjectTexture = gLink->addObjectTexture;
    context.removeObjectTextures = gLink->removeObjectTextures;
  }

  int16_t error = 0;
  if (!checkOnly) {
    error = LoadHoleDescription(&gCourseFolderSpec, &general, descriptionName, &context);
    if (error == 0) {
      FillSurfaceMapColours();
      gLink->BuildLevelTerrainTextures();
    }
    // The general physics file is required and read first; the course's own is optional and read
    // second into the same world.
    if (error == 0) error = LoadPhysWorldFile(&general, true, &context);
    if (error == 0) error = LoadPhysWorldFile(&gCourseFolderSpec, false, &context);
    if (error == 0) error = static_cast<int16_t>(BuildAeroTables(gBallAero));
    if (error == 0) error = gLink->BuildHolePaletteTables();
    if (error == 0 && context.hardware3D) error = gLink->PrepareHoleColourTables();
    gLink->CreateGameSounds();
  }
  // The description and physics files were read with the course archive mounted. It must go before
  // the scorecard and hole files are read, and before LoadAllHorizons mounts its own.
  if (mounted && gArchiveMount.archive == courseImage) UnmountArchive();
  // Read once for a course: the flag holds until FreeCourseGraphics clears it.
  if (error == 0 && !gScorecardLoaded && !checkOnly) error = LoadScorecardFile(&gCourseFolderSpec, &context);
  if (error != 0) {
    ShowLoadFailure();
    return done(error);
  }

  const std::string layout = ChooseHoleLayout(&gCourseFolderSpec, hole, gLink->GetGameSeed());
  // Passed by address, so the hole loader can change the pin, and the value it leaves goes back to
  // the link even after an error.
  int16_t pin = gLink->GetPinIndex();
  const bool special = gLink->IsRangeGame0() || gLink->IsRangeGame1() || gLink->IsRangeGame2();
  error = LoadHoleFiles(&gCourseFolderSpec, layout.c_str(), context.hardware3D != 0, gLink->IsDrivingRange() != 0,
                        &pin, special, &context, checkOnly);
  gLink->SetPinIndex(pin);
  if (!checkOnly) PlaceObjectsOnLies(gLink->GetGameMode());
  if (checkOnly) {
    // A check builds no grid and scans no heights, so the flag simply gets a fixed value.
    gWaterOverGround = 1;
  } else {
    if (error == 0) error = static_cast<int16_t>(BuildCourseGrid());
    gWaterOverGround = CheckWaterLevel();
  }
  if (error == 0 && !checkOnly) {
    error = LoadAllHorizons(&gCourseFolderSpec, &context);
    if (error == 0) error = gLink->PrepareSkyTextures();
    if (error == 0) error = gLink->PrepareHorizonStrip();
    if (error == 0) error = gLink->PrepareSceneryImages();
  }
  // The lookup was cleared at the start and returns only when every step succeeded, so after a
  // failure the ball finds no half-loaded objects.
  if (error == 0 && !checkOnly) gObjectShapeLookup = HoleObjectShapeOf;
  return done(error);
}

int16_t UnloadCourse() {
  // Cleared first, because FreeCourseGraphics frees the hole objects this lookup refers to.
  gObjectShapeLookup = nullptr;
  gLink->FreeLevelTerrainTextures();
  FreeCourseGraphics();
  ClearAeroTables(gBallAero);
  gLink->DeleteAmbientObjects();
  gLink->FreeSceneCourseData();
  return 0;
}

// Loads holes 1 to 18 in checking mode and stops at the first failure. The result is that step's
// error, or 1 when a hole's GUID differs from the course record. Any hole loaded before the call
// is released, and none is left loaded afterwards.
int16_t CheckCourseHoles(int32_t courseIndex, bool checkGuids) {
  CourseRecord record{};
  if (const int16_t error = GetCourseRecord(courseIndex, &record); error != 0) {
    ShowLoadFailure();
    return error;
  }
  // Built-in courses are checked for loading only, even when the caller asks for GUIDs.
  const bool skipGuids = IsBuiltInCourseIdentifier(record);
  int16_t result = 0;
  // The course folder is listed once for all 18 holes.
  gCheckListing = CheckListing{};
  gCheckListing.active = true;
  // Render data is unlocked and scene buffers and textures are released before the course and hole
  // data go. An unload error ends the sequence early.
  auto release = [&]() -> int16_t {
    gLink->UnlockHoleRenderData();
    gLink->FreeSceneBuffers();
    gLink->ReleaseHoleTextures();
    if (const int16_t e = UnloadCourse(); e != 0) return e;
    return FreeHoleData();
  };
  for (int hole = 1; hole <= kCourseHoles && result == 0; ++hole) {
    JW_SetBusyCursor(1);
    // Released at the start of each pass, so the first one also drops the hole that was in play.
    if ((result = release()) != 0) break;
    if ((result = LoadCourseFiles(courseIndex, hole, true)) != 0) break;
    if (checkGuids && !skipGuids) {
      const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
      // A header that cannot be locked counts as a mismatch.
      const bool same = header != nullptr && std::memcmp(header->guid, record.holeGuids[hole - 1], 16) == 0;
      if (header != nullptr) JW_MemUnlockHandle(gHoleHeader);
      if (!same) result = 1;
    }
  }
  // The result is ignored here, so the error that ended the loop is the one returned.
  release();
  gCheckListing = CheckListing{};
  if (result != 0) ShowLoadFailure();
  return result;
}

void TouchCourseData() {
  // An image with a handle is touched through it; one without is touched by address and size.
  // Invalid or empty brushes are passed over.
  auto touch = [](const Brush &b) {
    if (b.valid && b.image != nullptr) {
      if (b.imageHandle) JW_MemTouchHandle(b.imageHandle);
      else JW_MemTouchPages(b.image, b.imageRoom);
    }
  };
  for (const HoleObject &o : gHoleObjects) {
    if (o.alias != 0) continue;
    // One image is touched for each object: the second when it is loaded, otherwise the main one.
    if (o.second.valid && o.second.image != nullptr) touch(o.second);
    else touch(o.main);
  }
  touch(gPinFlagBrush);
  if (gTerrainPaletteFile) JW_MemTouchHandle(gTerrainPaletteFile);
  for (const Brush &b : gHorizonImages) touch(b);
  // Handles that are 0, as when no hole is loaded, are skipped.
  for (JW_Handle h : {gHeightGrid, gTerrainCells, gTerrainLod[0], gTerrainLod[1], gTerrainLod[2], gMaskData,
                      gPatchTable, gLodPatchTable, gMaskOffsets})
    if (h) JW_MemTouchHandle(h);
  for (JW_Handle h : gOctantBlocks)
    if (h) JW_MemTouchHandle(h);
}
