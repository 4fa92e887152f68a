// The game's start-up after the display is open, its orderly shut-down, and
// the relaunch of the program by itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "audio/sound_service.h"
#include "sys/jw/jw_file.h"

class GameModeBase;

// The FPU control word as the start found it, and the same with the
// precision bits cleared (single precision), kept for the renderer. The
// word has no effect on SSE arithmetic: the ball's determinism comes from
// the physics build flags.
extern uint16_t gSavedFpuControlWord;
extern uint16_t gSingleFpuControlWord;
// Set at the end of ShutdownSequence, which then runs no more.
extern uint32_t gShutdownDone;
// The per-course work array the front end reads: 36 bytes per installed
// course, zeroed; allocated at start and freed at shut-down.
inline constexpr uint32_t kCourseWorkBytes = 36;
extern uint8_t *gCourseWorkArray;
extern int32_t gCourseWorkCount;

// The calls of the start-up into the game, the sound and the screens, and
// the movie player; each defaults to the real call. Tests replace entries.
struct StartupServices {
  std::function<void()> initBuiltInGolfers;
  std::function<int32_t()> courseCount;
  std::function<void()> loadDefaultSchedules;
  std::function<MusicSource *(MusicSourceKind)> createMusicSource;
  std::function<int32_t(int32_t mode, int32_t x, int32_t y, int32_t unused1, int32_t unused2, int32_t width,
                        int32_t height, int32_t switchMode, int32_t restore, JW_FileSpec *spec,
                        const char *name)>
      playMovie;
  std::function<bool(uint32_t mode)> createGameForMode;
  std::function<int16_t(JW_FileSpec *folder, const char *name, int32_t flags)> loadGameFromFile;
  std::function<int(const char *text, int32_t buttons)> showMessageBox;
};
StartupServices &GetStartupServices();
// Puts every entry back to the real call.
void ResetStartupServices();

// 0 on success, else an error code (the program then ends).
int16_t StartupSequence();
// Runs once; later calls do nothing.
void ShutdownSequence();
// Starts a new copy of this program ("/NOINTRO /WAITFORPROCESS <our id>")
// from its own executable: 1 (and gRelaunchPending set) when it started.
int RelaunchProgram();
// 1 when the movie was found and played to its end.
int PlayMovieByName(int32_t pictureMode, const char *name, int32_t width, int32_t height);

// The title and legal screens of the start: a full-screen picture of the
// menus folder into both pages and, with present, the work page copied to
// the display.
class StartupScreen {
 public:
  void DrawTitleScreen(const char *name, int present);
  // The picture and the paragraphs of gLegalText.
  void ShowLegalScreen(const char *name, int present);
};

// The legal paragraphs' tops: each starts 15 + step x s down (truncated),
// s growing by the paragraph's line breaks + 2.15 after each.
class LegalLayout {
 public:
  explicit LegalLayout(int32_t lineStep) : mStep(lineStep) {}
  int32_t NextTop() const { return 15 + static_cast<int32_t>(mStep * mSum); }
  void After(int32_t lineBreaks) { mSum += lineBreaks + 2.15; }

 private:
  int32_t mStep;
  double mSum = 0;
};
// The legal paragraphs' box: x from 175 to 625.
inline constexpr int32_t kLegalLeft = 175, kLegalRight = 625;

// The day the program was built: "Dec 4 2026".
std::string BuildDateText();

// Shown when "LastGame.dat" holds a game of an older format.
inline constexpr const char *kOldSavedGameText = "Cannot open saved game, file format changed.";
