/*
 * Finds the game's data on the hard disk and on the game disc, and asks the player for the disc
 * when something is on neither. SetUpDataFolders fills the global folder specs at start-up;
 * GetDiscRootSpec and GetCourseVideoSpec refill the disc and course specs on later lookups, since
 * a disc can come or go. The golfer check looks in the program folder, the temporary folder and on
 * the disc, and may copy from the disc to the temporary folder; the Ensure calls alternate between
 * such a check and a prompt until the files turn up or the player gives up. The rest of the game
 * is reached through gServices, whose functions may be empty and are tested before use.
 */
#include "sys/datafolders.h"

#include <cstring>

#include "platform/platform.h"
#include "platform/winmsg.h"

const char *gTempFolderName = "TEMP";
const char *gSingleFolderName = "SINGLE";
const char *gPipFolderName = "PIP";
const char *gVornFolderName = "VORN";
const char *gDataFolderName = "DATA";
const char *gCoursesFolderName = "COURSES";
const char *gGeneralFolderName = "GENERAL";
const char *gRangeFolderName = "RANGE";
const char *gUiFolderName = "UI";
const char *gUi640FolderName = "UI640";
const char *gUi800FolderName = "UI800";
const char *gUi1280FolderName = "UI1280";
const char *gPicsFolderName = "PICS";
const char *gMenusFolderName = "MENUS";
const char *gUserFolderName = "USER";
const char *gFontsFolderName = "FONTS";
const char *gSoundsFolderName = "SOUNDS";
const char *gCommentsFolderName = "COMMENTS";
const char *gVideoFolderName = "VIDEO";
const char *gGolferFolderName = "GOLFER";
const char *gDarvoTipFolderName = "DARVOTIP";
const char *gPlayersFolderName = "Players";
const char *gDiscFolderName = "MORVEK";
const char *gLastGameFileName = "LastGame.dat";
const char *gPracticeFileName = "zqpract.dat";
const char *gCourseMarkerFile = "H01.HNF";
const char *gCourseCompleteFile = "COURSE.DAT";

JW_FileSpec gProgramFolderSpec{};
JW_FileSpec gDiscRootSpec{};
JW_FileSpec gMenusSpec{};
JW_FileSpec gFontsSpec{};
JW_FileSpec gInterfaceSpec{};
JW_FileSpec gInterfaceArtSpec[kInterfaceArtModes]{};
JW_FileSpec gPlayersSpec{};
JW_FileSpec gCourseSpec{};
JW_FileSpec gCourseVideoSpec{};

namespace {

DataFolderServices gServices;
DataFolderTexts gTexts;
bool gHaveDisc = false;  // the last disc lookup found the disc
std::string gMissingDataFolder;

// Works on a copy, so the base spec stays as it was. Existence is not checked here.
JW_FileSpec Under(const JW_FileSpec &base, std::initializer_list<const char *> parts) {
  JW_FileSpec s = base;
  for (const char *p : parts) JW_AppendFolder(&s, p);
  return s;
}

// A file spec that no access can go through: ".." is never resolved.
void MakeUnreachable(JW_FileSpec *spec) {
  std::memset(spec, 0, sizeof *spec);
  JW_SetFolder(spec, "\\..");
}

// The game's own quit test, when one is set, replaces the platform's signal test rather than
// adding to it.
bool QuitRequested() {
  return gServices.quitRequested ? gServices.quitRequested() : PLAT_QuitSignalled();
}

// 15000 / 100 gives at most 150 looks in the fallback wait of RunPrompt.
constexpr uint32_t kDiscWaitMs = 15000, kDiscLookMs = 100;

// A disc with a label of more than one character is in a drive (or the
// game is asked to quit, which ends every wait).
bool DiscOrQuit() {
  if (QuitRequested()) return true;
  char label[12] = {};
  // The label test is stricter than GetDiscRootSpec, which accepts a disc by the return code
  // alone.
  return JW_FindGameCdDrive(label) == 0 && std::strlen(label) > 1;
}

void Busy() {
  if (gServices.busyCursor) gServices.busyCursor();
}
void Animate() {
  if (gServices.animateBusyCursor) gServices.animateBusyCursor();
}

// Without a golfer service g is left as it was, so callers pass a freshly made record.
bool Golfer(int golfer, GolferFiles &g) {
  return gServices.golferFiles && gServices.golferFiles(golfer, g);
}

// Empty for a golfer without files; CheckGolferFiles takes that as not found.
std::string MainFile(const GolferFiles &g) { return g.files[0][0]; }

// Follows the service's convention: 0 when OK is chosen. The platform's answer is mapped onto it,
// PLAT_IDOK to 0 and anything else to 1.
int ShowBox(const std::string &text, int buttons) {
  if (gServices.showMessageBox) return gServices.showMessageBox(text.c_str(), buttons);
  const int r = PLAT_MessageBox(text.c_str(), "", buttons == 2 ? PLAT_MB_OKCANCEL : PLAT_MB_OK);
  return r == PLAT_IDOK ? 0 : 1;
}

// The folder of golfer files under a base: base + golfer folder path.
JW_FileSpec GolferSpec(const JW_FileSpec &base) {
  JW_FileSpec s = base;
  const std::string path = GolferFolderPath();
  // The golfer path can have several levels, so it is appended as one path with a leading bar, by
  // default |DATA\GOLFER.
  JW_AppendFolder(&s, ("|" + path).c_str());
  return s;
}

enum class PromptKind { Game, Text, Course };

// Shows one box and, after OK, waits for a disc. A result of 0 also comes back when the wait ran
// out without a disc, so callers must look for their files again.
int16_t RunPrompt(const std::string &text, bool twoButtons, PromptKind kind) {
  // A course prompt hides the overlay screen at any time, a game prompt only while no game is in
  // play, a text prompt not at all. It is decided once, so the redisplay at the end matches the
  // hide.
  const bool hide =
      kind == PromptKind::Course ||
      (kind == PromptKind::Game && !(gServices.gameInPlay && gServices.gameInPlay()));
  // The input block in force is remembered, lifted for the box and put back straight after it,
  // before the disc wait.
  const uint32_t block = gServices.getInputBlock ? gServices.getInputBlock() : 0;
  if (gServices.setInputBlock) gServices.setInputBlock(0);
  if (hide && gServices.hideOverlayScreen) gServices.hideOverlayScreen();
  if (gServices.setCursorAnimation) gServices.setCursorAnimation(false);
  PLAT_Sleep(500);
  if (gServices.allowSoundLoads) gServices.allowSoundLoads(false);
  int choice = ShowBox(text, twoButtons ? 2 : 1);
  if (gServices.allowSoundLoads) gServices.allowSoundLoads(true);
  if (gServices.setInputBlock) gServices.setInputBlock(block);
  if (gServices.setCursorAnimation) gServices.setCursorAnimation(true);
  if (choice == 0 && gServices.waitForDisc) {
    // Up to 15 seconds for a disc to show up in a drive, in a box that says
    // so and whose Cancel ends the wait (and the prompt) at once.
    if (gServices.waitForDisc(gTexts.waitingForDisc.c_str(), DiscOrQuit, kDiscWaitMs)) choice = 1;
  } else if (choice == 0) {
    Busy();
    // waited adds up the sleeps but not the time spent looking at the drives, so a slow drive can
    // stretch the wait past 15 seconds.
    for (uint32_t waited = 0; waited < kDiscWaitMs && !QuitRequested(); waited += kDiscLookMs) {
      Animate();
      PLAT_Sleep(kDiscLookMs);
      if (DiscOrQuit()) break;
    }
  }
  // The disc may have changed during the prompt, so the disc, course and video specs are worked
  // out again, after a cancel too.
  GetCourseVideoSpec();
  if (hide && gServices.redisplayOverlayScreen) gServices.redisplayOverlayScreen();
  // Asked to quit (SIGINT, SIGTERM): the prompt counts as cancelled, so the
  // loops around it end.
  return choice != 0 || QuitRequested() ? 27 : 0;
}

// The message loop of the golfer prompts. Returns 1 to try again, 0 to give up.
int AskForGolfer(int &golfer, bool allowSubstitute, bool everyPlayer) {
  GolferFiles g;
  // The result is not tested: with no golfer service the record keeps its defaults, an empty name
  // and onDisc false, and the branch for golfers not on the disc is taken.
  Golfer(golfer, g);
  std::string message = gTexts.missingGolferPrefix + g.name;
  if (!g.onDisc) {
    if (!allowSubstitute) {
      ShowBox(message + gTexts.golferNotAvailable, 1);
      return 0;
    }
    ShowBox(message + gTexts.addOnGolferNotFound, 1);
    if (!gServices.replaceUnavailableGolfers) return 0;
    // Null asks for a replacement for every player. Otherwise the new number is written to golfer,
    // a reference, so the caller's loop goes on with the new golfer.
    return gServices.replaceUnavailableGolfers(everyPlayer ? nullptr : &golfer) ? 1 : 0;
  }
  message += gTexts.baseGolferNotFound;
  // 27 ends the caller's loop; after 0 the files are looked for again, whether or not a disc came.
  return PromptForDiscWithText(message.c_str(), false) == 27 ? 0 : 1;
}

}  // namespace

void SetDataFolderServices(const DataFolderServices &services) { gServices = services; }
// Returns the table in use, so a caller can set one service and leave the others alone.
DataFolderServices &GetDataFolderServices() { return gServices; }
DataFolderTexts &GetDataFolderTexts() { return gTexts; }

std::string GolferFolderPath() {
  if (gServices.golferFolderPath) {
    // An empty path from the service counts as none and gives the default.
    std::string p = gServices.golferFolderPath();
    if (!p.empty()) return p;
  }
  return std::string(gDataFolderName) + "\\" + gGolferFolderName;
}

// ---- start-up and the disc ------------------------------------------------------

namespace {

// Notes the first required folder found missing, as the player would look
// for it: the program folder's path with the data tree's names.
int16_t Missing(std::initializer_list<const char *> parts) {
  // The path is built for display, with forward slashes: the program folder followed by
  // /DATA/MENUS, for example.
  gMissingDataFolder = PLAT_ProgramFolder();
  for (const char *p : parts) gMissingDataFolder += std::string("/") + p;
  return 7;
}

}  // namespace

const std::string &MissingDataFolder() { return gMissingDataFolder; }

// Stops at the first missing folder; the specs after it are then not filled and the Players folder
// is not created.
int16_t SetUpDataFolders() {
  gMissingDataFolder.clear();
  // The disc is optional, so the lookup's result is ignored. If the program folder cannot be
  // determined the lookup is skipped, and the folder checks below decide the outcome.
  if (JW_GetAppFolderSpec(&gProgramFolderSpec) == 0) GetDiscRootSpec();
  gMenusSpec = Under(gProgramFolderSpec, {gDataFolderName, gMenusFolderName});
  if (!JW_FolderExists(&gMenusSpec)) return Missing({gDataFolderName, gMenusFolderName});
  gFontsSpec = Under(gProgramFolderSpec, {gDataFolderName, gFontsFolderName});
  if (!JW_FolderExists(&gFontsSpec)) return Missing({gDataFolderName, gFontsFolderName});
  gInterfaceSpec = Under(gProgramFolderSpec, {gDataFolderName, gUiFolderName});
  if (!JW_FolderExists(&gInterfaceSpec)) return Missing({gDataFolderName, gUiFolderName});
  // 1024 x 768 and 1600 x 1200 use the 800 and 1280 art.
  const char *art[kInterfaceArtModes] = {gUi640FolderName, gUi800FolderName, gUi800FolderName,
                                         gUi1280FolderName, gUi1280FolderName};
  // Slots 1 and 2 name the same folder, as do 3 and 4, so the five checks require three folders to
  // exist.
  for (int m = 0; m < kInterfaceArtModes; ++m) {
    gInterfaceArtSpec[m] = Under(gProgramFolderSpec, {gDataFolderName, art[m]});
    if (!JW_FolderExists(&gInterfaceArtSpec[m])) return Missing({gDataFolderName, art[m]});
  }
  gPlayersSpec = gProgramFolderSpec;
  // The result is not looked at, so failing to create this folder does not stop start-up.
  JW_CreateFolder(&gPlayersSpec, gPlayersFolderName);
  return 0;
}

int GetDiscRootSpec() {
  // Cleared first, so a failed lookup leaves a zero root and no trace of an earlier disc.
  std::memset(&gDiscRootSpec, 0, sizeof gDiscRootSpec);
  gHaveDisc = false;
  char label[12] = {};
  if (JW_FindGameCdDrive(label) != 0) return 0;
  JW_SetVolumeLabel(&gDiscRootSpec, label);
  JW_ResolveVolume(&gDiscRootSpec);
  JW_AppendFolder(&gDiscRootSpec, gDiscFolderName);
  gHaveDisc = true;
  // Called on each successful lookup, not just for a new disc, so the service must bear repeated
  // calls.
  if (gServices.musicSourceHasDisc) gServices.musicSourceHasDisc();
  return 1;
}

bool GetCourseVideoSpec() {
  GetDiscRootSpec();
  std::string folder;
  if (!gServices.currentCourseFolder || !gServices.currentCourseFolder(folder) ||
      !JW_IsPlainName(folder.c_str())) {
    // A course folder name comes from saved games and network records: one
    // that is not a plain name leads nowhere rather than out of the tree.
    MakeUnreachable(&gCourseSpec);
    MakeUnreachable(&gCourseVideoSpec);
    return false;
  }
  JW_FileSpec hd = Under(gProgramFolderSpec, {gDataFolderName, gCoursesFolderName, folder.c_str()});
  // The hard disk is the default, and it stays so when the disc lacks the course too. gCourseSpec
  // may therefore name a folder that does not exist: true means that the folder name was usable,
  // not that the course was found.
  gCourseSpec = hd;
  if (!JW_FolderExists(&hd) || !JW_FileExists(&hd, gCourseMarkerFile)) {
    if (gHaveDisc) {
      JW_FileSpec cd =
          Under(gDiscRootSpec, {gDataFolderName, gCoursesFolderName, folder.c_str()});
      if (JW_FolderExists(&cd) && JW_FileExists(&cd, gCourseMarkerFile)) gCourseSpec = cd;
    }
  }
  // The chosen course folder is tried first. Failing that, the disc's path is used without a
  // check, which serves a course installed without its videos.
  gCourseVideoSpec = Under(gCourseSpec, {gVideoFolderName});
  if (!JW_FolderExists(&gCourseVideoSpec)) {
    gCourseVideoSpec = Under(gDiscRootSpec, {gDataFolderName, gCoursesFolderName, folder.c_str(),
                                             gVideoFolderName});
  }
  return true;
}

// On success *spec is the folder that holds the file, not the file itself; on failure it is not
// written. The drives are looked at only when the hard disk does not have the movie.
bool FindMovieFile(const char *name, JW_FileSpec *spec) {
  JW_FileSpec hd = Under(gProgramFolderSpec, {gDataFolderName, gVideoFolderName});
  if (JW_FileExists(&hd, name)) {
    *spec = hd;
    return true;
  }
  if (!GetDiscRootSpec()) return false;
  JW_FileSpec cd = Under(gDiscRootSpec, {gDataFolderName, gVideoFolderName});
  if (JW_FileExists(&cd, name)) {
    *spec = cd;
    return true;
  }
  return false;
}

// ---- golfer files --------------------------------------------------------------------

int16_t MakeTempGolferFolders() {
  JW_FileSpec s = gProgramFolderSpec;
  // Each JW_CreateFolder call takes s one level down, so the folders nest: TEMP\DATA\GOLFER\SINGLE
  // with the default path.
  int16_t r = JW_CreateFolder(&s, gTempFolderName);
  // Every level of the golfer folder path, then its SINGLE sub-folder.
  std::string path = GolferFolderPath();
  for (char &c : path)
    if (c == '|' || c == '/') c = '\\';
  size_t start = 0;
  // For DATA\GOLFER the first pass ends at the separator at 4 and creates DATA; the second runs
  // from 5 to 11 and creates GOLFER; start is then 12, past the size of 11, and the loop ends.
  // Empty parts, as from a doubled separator, are passed over.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) r = JW_CreateFolder(&s, path.substr(start, end - start).c_str());
    start = end + 1;
  }
  r = JW_CreateFolder(&s, gSingleFolderName);
  return r;
}

// With copy false the golfer's files are deleted from dest and source is not used. An unknown
// golfer fails a copy but counts as done for a deletion.
int CopyGolferFileSet(JW_FileSpec *source, JW_FileSpec *dest, int golfer, bool copy) {
  GolferFiles g;
  if (!Golfer(golfer, g)) return copy ? 0 : 1;
  for (const auto &entry : g.files) {
    for (const auto &name : entry) {
      if (name.empty()) continue;
      Animate();
      if (copy) {
        // A file already in place counts as copied.
        if (!JW_CopyFile(source, dest, name.c_str()) && JW_LastFileError() != 11) return 0;
      } else {
        // The result is ignored, so an undo goes through all the names even where a file was never
        // copied.
        JW_DeleteFile(dest, name.c_str());
      }
    }
  }
  return 1;
}

int CopyGolferFiles(JW_FileSpec *source, JW_FileSpec *dest, int golfer, bool copy) {
  // The same file names are handled twice, in the folder itself and in its SINGLE sub-folder.
  JW_FileSpec src[2] = {*source, Under(*source, {gSingleFolderName})};
  JW_FileSpec dst[2] = {*dest, Under(*dest, {gSingleFolderName})};
  for (int pass = 0; pass < 2; ++pass) {
    if (CopyGolferFileSet(&src[pass], &dst[pass], golfer, copy)) continue;
    if (!copy) continue;
    // Take back what this copy put in place, the failed pass included.
    for (int undo = 0; undo <= pass; ++undo) CopyGolferFileSet(&src[undo], &dst[undo], golfer, false);
    return 0;
  }
  return 1;
}

void CleanTempGolferFolder(bool keepActive) {
  // With keepActive, files stay whose first two characters match the main file of an active
  // player's golfer. Otherwise count stays 0 and nothing is kept.
  std::string prefixes[4];
  int count = 0;
  if (keepActive && gServices.activePlayer) {
    for (int p = 0; p < 4 && count < 4; ++p) {
      int golfer = 0;
      GolferFiles g;
      if (!gServices.activePlayer(p, golfer) || !Golfer(golfer, g)) continue;
      std::string prefix = MainFile(g).substr(0, 2);
      for (char &c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      prefixes[count++] = prefix;
    }
  }
  JW_FileSpec temp = GolferSpec(Under(gProgramFolderSpec, {gTempFolderName}));
  JW_FileSpec folders[2] = {temp, Under(temp, {gSingleFolderName})};
  for (auto &folder : folders) {
    char name[260];
    // Indexes start at 1. With files A, B and C and only B kept: A goes at index 1, B moves up to
    // 1 and is stepped over, and C, now at 2, goes.
    for (int index = 1; JW_GetIndexedFile(&folder, name, sizeof name, index) == 0;) {
      std::string prefix(name, strnlen(name, 2));
      for (char &c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      bool keep = false;
      for (int i = 0; i < count; ++i) keep = keep || prefixes[i] == prefix;
      // After a deletion the next file has moved up to this index; a file
      // that will not go is stepped over, or the walk would never end.
      if (keep || JW_DeleteFile(&folder, name) != 0) ++index;
    }
  }
}

// Only the main file is tested; it stands for the whole set. *success is set to 0 on a failed copy
// and never to 1, so callers preset it. A failed copy still returns 1, as the golfer was found on
// the disc.
int CheckGolferFiles(int golfer, bool copy, int *success) {
  Busy();
  GolferFiles g;
  if (!Golfer(golfer, g) || MainFile(g).empty()) return 0;
  const std::string main = MainFile(g);
  JW_FileSpec a = GolferSpec(gProgramFolderSpec);
  JW_FileSpec b = GolferSpec(Under(gProgramFolderSpec, {gTempFolderName}));
  // Must come before c is built, or c would start from the root of the previous lookup.
  const bool disc = GetDiscRootSpec() != 0;
  JW_FileSpec c = GolferSpec(gDiscRootSpec);
  // A golfer already in the program or temporary folder returns here, so no second copy is made.
  if (JW_FileExists(&a, main.c_str()) || JW_FileExists(&b, main.c_str())) return 1;
  if (!disc || !JW_FileExists(&c, main.c_str())) return 0;
  if (copy && !CopyGolferFiles(&c, &b, golfer, true) && success) *success = 0;
  return 1;
}

// Checks players 0 to 3 and stops at the first whose golfer is missing, with the number in
// *player. Golfers of earlier players may have been copied by then.
int FindMissingPlayerGolfer(bool copy, int *success, int *player) {
  if (!gServices.activePlayer) return 1;
  for (int p = 0; p < 4; ++p) {
    int golfer = 0;
    if (!gServices.activePlayer(p, golfer)) continue;
    if (!CheckGolferFiles(golfer, copy, success)) {
      if (player) *player = p;
      return 0;
    }
  }
  return 1;
}

// golfer is a local copy: a replacement chosen in AskForGolfer is used for the next round but is
// not handed back to the caller.
int EnsureGolferFile(int golfer, bool prompt, bool copy, bool allowSubstitute) {
  if (copy) {
    Busy();
    // The folders must stand before the check, which may copy into them.
    MakeTempGolferFolders();
  }
  for (;;) {
    int success = 1;
    const int r = CheckGolferFiles(golfer, copy, &success);
    if (!prompt || r == 1) return r;
    if (!AskForGolfer(golfer, allowSubstitute, false)) return 0;
  }
}

int EnsurePlayerGolferFiles(bool prompt, bool copy) {
  if (copy) {
    Busy();
    // Files of golfers no longer in use go before new ones are copied; those of active players
    // stay and need no second copy.
    CleanTempGolferFolder(true);
    MakeTempGolferFolders();
  }
  for (;;) {
    int success = 1, player = 0;
    const int r = FindMissingPlayerGolfer(copy, &success, &player);
    if (r == 1) {
      // The golfers were all found, but a copy failed. OK plays on from the disc and gives 1,
      // cancel gives 0.
      if (copy && !success)
        return PromptForDiscWithText(gTexts.hardDriveFullAndBewareSwap.c_str(), true) == 0 ? 1 : 0;
      return 1;
    }
    if (!prompt) return r;
    int golfer = 0;
    // Read afresh each round, since a replacement may have changed the player's golfer.
    if (!gServices.activePlayer || !gServices.activePlayer(player, golfer)) return 0;
    if (!AskForGolfer(golfer, true, true)) return 0;
  }
}

// ---- courses -----------------------------------------------------------------------

bool EnsureCourseFiles(bool prompt) {
  // Needed once only: after each box RunPrompt calls it again, so the next round tests the specs
  // of the disc now in the drive.
  GetCourseVideoSpec();
  for (;;) {
    const bool present = gServices.loadCurrentCourseNames && gServices.loadCurrentCourseNames() &&
                         JW_FileExists(&gCourseSpec, gCourseMarkerFile) &&
                         JW_FileExists(&gCourseSpec, gCourseCompleteFile);
    if (!prompt || present) return present;
    std::string name, folder;
    if (gServices.currentCourseName) gServices.currentCourseName(name);
    if (gServices.currentCourseFolder) gServices.currentCourseFolder(folder);
    if (PromptForCourseDisc(name.c_str(), folder.c_str(), gCourseMarkerFile, true) == 27)
      return false;
    // A newly inserted disc may bring other courses, so the catalogue is rebuilt before the names
    // are loaded again.
    if (gServices.rebuildCourseCatalogue) gServices.rebuildCourseCatalogue();
  }
}

// ---- prompts --------------------------------------------------------------------------

int16_t PromptForDisc(bool twoButtons) {
  return RunPrompt(gTexts.insertGameCd, twoButtons, PromptKind::Game);
}

int16_t PromptForDiscWithText(const char *text, bool twoButtons) {
  return RunPrompt(text ? text : "", twoButtons, PromptKind::Text);
}

int16_t PromptForCourseDisc(const char *courseName, const char *folder, const char *marker,
                            bool twoButtons) {
  // The wait ends on any game disc, as for the other prompts; the caller's
  // loop then checks the course folder itself.
  (void)folder;
  (void)marker;
  // For a course called Pine and two buttons the text reads: Pine is on its own disc. Please
  // insert that disc. The full stop is added only if the text lacks one.
  std::string text = courseName ? courseName : "";
  if (twoButtons) text += gTexts.insertCourseCdSuffix;
  if (text.empty() || text.back() != '.') text += '.';
  return RunPrompt(text, twoButtons, PromptKind::Course);
}

const char *GetInsertDiscText(const char *courseFolder) {
  (void)courseFolder;
  // Points into gTexts, so the pointer must not be kept across a change of the texts.
  return gTexts.insertGameCd.c_str();
}
