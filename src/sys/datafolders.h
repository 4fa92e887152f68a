// The game's data folders: where the program folder, the game disc and the
// folders of the data tree are, and the disc lookup for courses, videos and
// golfer files. The disc checks only locate data; the insert-disc prompts
// ask the user with retries when something is on neither disk.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "sys/jw/jw_file.h"

// ---- names of the data tree ------------------------------------------------

extern const char *gTempFolderName;      // "TEMP"
extern const char *gSingleFolderName;    // "SINGLE"
extern const char *gPipFolderName;       // "PIP"
extern const char *gVornFolderName;      // "VORN"
extern const char *gDataFolderName;      // "DATA"
extern const char *gCoursesFolderName;   // "COURSES"
extern const char *gGeneralFolderName;   // "GENERAL"
extern const char *gRangeFolderName;     // "RANGE"
extern const char *gUiFolderName;        // "UI"
extern const char *gUi640FolderName;     // "UI640"
extern const char *gUi800FolderName;     // "UI800"
extern const char *gUi1280FolderName;    // "UI1280"
extern const char *gPicsFolderName;      // "PICS"
extern const char *gMenusFolderName;     // "MENUS"
extern const char *gUserFolderName;      // "USER"
extern const char *gFontsFolderName;     // "FONTS"
extern const char *gSoundsFolderName;    // "SOUNDS"
extern const char *gCommentsFolderName;  // "COMMENTS"
extern const char *gVideoFolderName;     // "VIDEO"
extern const char *gGolferFolderName;    // "GOLFER"
extern const char *gDarvoTipFolderName;  // "DARVOTIP"
extern const char *gPlayersFolderName;   // "Players"
extern const char *gDiscFolderName;      // "MORVEK", the game's folder at the disc's root
extern const char *gLastGameFileName;    // "LastGame.dat"
extern const char *gPracticeFileName;    // "zqpract.dat"
extern const char *gCourseMarkerFile;    // "H01.HNF": a course folder counts as present
extern const char *gCourseCompleteFile;  // "COURSE.DAT": ... and is complete with this too

inline constexpr int kInterfaceArtModes = 5;  // display modes 0-4

// ---- the folder specs -----------------------------------------------

extern JW_FileSpec gProgramFolderSpec;  // folder of the executable
extern JW_FileSpec gDiscRootSpec;       // \MORVEK on the game disc, zero when no disc
extern JW_FileSpec gMenusSpec;          // DATA\MENUS
extern JW_FileSpec gFontsSpec;          // DATA\FONTS
extern JW_FileSpec gInterfaceSpec;      // DATA\UI
extern JW_FileSpec gInterfaceArtSpec[kInterfaceArtModes];  // UI640, UI800, UI800, UI1280, UI1280
extern JW_FileSpec gPlayersSpec;        // Players (created when missing)
extern JW_FileSpec gCourseSpec;         // DATA\COURSES\<course> on the hard disk or the disc
extern JW_FileSpec gCourseVideoSpec;    // the course folder + VIDEO

// ---- what the lookup needs of the rest of the game ------------------------------
//
// The golfers, players and the current game, the course catalogue, the
// screen manager's message box, the busy cursor and the music source are
// built by other parts of the game; they hand the lookup these calls. Until
// one is handed over the lookup works without it: no golfers are known, no
// game is in play, the course is unknown, the message box is the platform's.

inline constexpr int kGolferFileEntries = 24;

struct GolferFiles {
  std::string name;  // the golfer's 30-character name
  bool onDisc = false;  // its files are among the game disc's
  // 24 entries of two file names; the first name of the first entry is the
  // golfer's main file, and the first two characters are the file prefix.
  std::array<std::array<std::string, 2>, kGolferFileEntries> files;
};

struct DataFolderServices {
  // Golfers and players.
  std::function<bool(int golfer, GolferFiles &out)> golferFiles;
  std::function<std::string()> golferFolderPath;  // "DATA\GOLFER" when not given
  std::function<bool(int player, int &golfer)> activePlayer;  // players 0-3
  std::function<bool()> gameInPlay;
  // Lets the current game replace golfers that are not available; golfer is
  // null for every player, else only players with that golfer (the new
  // golfer written back). True when a replacement was made.
  std::function<bool(int *golfer)> replaceUnavailableGolfers;
  // The current game's course and the course catalogue.
  std::function<bool(std::string &folder)> currentCourseFolder;
  std::function<bool()> loadCurrentCourseNames;
  std::function<bool(std::string &name)> currentCourseName;
  std::function<void()> rebuildCourseCatalogue;
  // Screen manager and cursor.
  std::function<int(const char *text, int buttons)> showMessageBox;  // 0 = OK chosen
  // Shows the text while waiting up to ms for `found` (asked every tenth
  // of a second); true when the player cancelled the wait. Null: the wait
  // runs under the busy cursor without a box.
  std::function<bool(const char *text, bool (*found)(), uint32_t ms)> waitForDisc;
  std::function<uint32_t()> getInputBlock;
  std::function<void(uint32_t)> setInputBlock;
  std::function<void()> hideOverlayScreen;
  std::function<void()> redisplayOverlayScreen;
  std::function<void()> busyCursor;
  std::function<void()> animateBusyCursor;
  std::function<void(bool running)> setCursorAnimation;
  // The music source learns that a disc is in the drive.
  std::function<void()> musicSourceHasDisc;
  // Sounds load (true) or not (false, while the insert-disc box is shown:
  // a sound read then could be the disc's).
  std::function<void(bool)> allowSoundLoads;
  // Asked to quit: the disc waits and prompts give up. Null: SIGINT or
  // SIGTERM arrived (PLAT_QuitSignalled).
  std::function<bool()> quitRequested;
};

// The localised texts of the prompts; the localisation replaces them.
struct DataFolderTexts {
  std::string insertGameCd = "Please insert the game disc.";
  std::string insertCourseCdSuffix = " is on its own disc. Please insert that disc";
  std::string missingGolferPrefix = "The files of this golfer could not be found: ";
  std::string golferNotAvailable = ". This golfer is not available.";
  std::string addOnGolferNotFound = ". Another golfer will take this golfer's place.";
  std::string baseGolferNotFound = ". Please insert the game disc.";
  std::string waitingForDisc = "Looking for the disc in the drive...";
  std::string hardDriveFullAndBewareSwap =
      "The golfer files could not be copied to the hard disk; it may be full. "
      "Play on anyway (the game disc must then stay in the drive)?";
};

void SetDataFolderServices(const DataFolderServices &services);
DataFolderServices &GetDataFolderServices();
DataFolderTexts &GetDataFolderTexts();

// ---- calls ------------------------------------------------------------------------

// Start-up: 0, or 7 when one of the required data folders is missing.
int16_t SetUpDataFolders();
// The host path of the required folder the last SetUpDataFolders found
// missing (empty when none was).
const std::string &MissingDataFolder();
// 1 when the game disc was found (disc root set), 0 when not (disc root zero).
int GetDiscRootSpec();
// Chooses the course and course-video specs for the current game's
// course. False when the game has no course or its folder name is not a
// plain name (both specs then lead nowhere).
bool GetCourseVideoSpec();
bool FindMovieFile(const char *name, JW_FileSpec *spec);

int16_t MakeTempGolferFolders();
int CopyGolferFiles(JW_FileSpec *source, JW_FileSpec *dest, int golfer, bool copy);
int CopyGolferFileSet(JW_FileSpec *source, JW_FileSpec *dest, int golfer, bool copy);
void CleanTempGolferFolder(bool keepActive);
int CheckGolferFiles(int golfer, bool copy, int *success);
int FindMissingPlayerGolfer(bool copy, int *success, int *player);
int EnsureGolferFile(int golfer, bool prompt, bool copy, bool allowSubstitute);
int EnsurePlayerGolferFiles(bool prompt, bool copy);
bool EnsureCourseFiles(bool prompt);

// 0 when the disc was (or may have been) inserted, 27 when the user cancelled.
int16_t PromptForDisc(bool twoButtons);
int16_t PromptForDiscWithText(const char *text, bool twoButtons);
int16_t PromptForCourseDisc(const char *courseName, const char *folder, const char *marker,
                            bool twoButtons);
const char *GetInsertDiscText(const char *courseFolder);

// The golfer folder path ("DATA\GOLFER" unless the golfer code says otherwise).
std::string GolferFolderPath();
