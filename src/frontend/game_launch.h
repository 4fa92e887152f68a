// The seam between the menus and play: LaunchGame checks that the current
// game can start (players per mode, the season event's course, golfer and
// course files), finds the course's files and hands over to the game object
// or to the practice and driving-range screens. The ways back (after a game
// or the attract demo, after a team-cup match, from a pre-game screen, and
// the first entry at start-up) all keep "LastGame.dat", the settings of the
// last game on this machine, so the menus show them again.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class GenericControl;

inline constexpr size_t kCourseDescriptionBytes = 640;
// The current course's description (read by the course screens).
extern char gCourseDescription[kCourseDescriptionBytes];

// Game mode ids the front end tells apart.
enum : uint16_t {
  kModeStrokePlay = 0,
  kModePractice = 1,
  kModeSkins = 3,
  kModeShootOut = 4,
  kModeMatchPlay = 8,
  kModeFoursomes = 9,
  kModeFourBall = 10,
  kModeDrivingRange = 11,
  kModeSeason = 13,
  kModeProAm = 14,
};

// Starts the current game; control is the button clicked (redrawn when the
// launch stops on the screen). Returns 0 (a button action).
int32_t LaunchGame(GenericControl *control);
// The message for a player count the mode refuses, or null when n players
// may start it.
const char *PlayerCountMessage(uint16_t mode, uint16_t activePlayers);
// Finds the current course's folder (hard disk, then the disc, then one
// disc prompt), reads its description into gCourseDescription and chooses
// gCourseSpec. 0 or a porting-layer error code.
int16_t FindCourseFiles();
// The description of a "COURSE.DAT" text: lines 23-30 up to their CR,
// joined by blanks, at most size - 1 characters and a zero.
void BuildCourseDescription(std::string_view text, char *out, size_t size);

// Leaves a finished game or the attract demo for the menus.
void ExitGameToMenus(int32_t unused);
// Leaves a finished team-cup match for the next cup screen.
void ShowFrontEndAfterGame();
// Leaves a pre-game screen for the main menu.
int32_t QuitGameToMainMenu(GenericControl *unused, int32_t unused2);
// The first entry to the menus, once, from the start-up.
void EnterFrontEnd();

// The small menu message: one button when a equals b, three when c is set,
// else two. Runs the action of the button pressed and returns its index.
using ModalAction = void (*)(int32_t);
int32_t ShowModalMessage(const char *text, ModalAction a, ModalAction b, ModalAction c);
// Waits up to 15 s for a game disc, then refreshes the course video folder.
void WaitForGameDisc(int32_t unused);

// Writes the current game as "LastGame.dat"; a failed write leaves no file
// that could restore something half-written.
void WriteLastGame();

// Restores the last game's settings from "LastGame.dat" into gCurrentGame,
// else a fresh practice game with the players' statistics cleared. True
// when the file was read.
bool RestoreLastGame();
