// The game's own files run through the program as a player meets them: the
// program's links installed, the software display up headless, a clock far
// from 0, and a program folder of its own beside the sample data. A saved
// game goes through the saved-game browser (listed, previewed, described)
// and, when it is listed, Tee Off and a few hundred of the game's messages;
// a saved shot through the highlights (listed, described) and its replay; a
// profile through the golfer list and load, the golfer choice and a stroke
// game teed off with it. Whatever is shown is checked: a value no game can
// have (a hole past 18, a golfer past the roster, a level past 4, a count
// of strokes no hole is played in, a text running past its field) ends the
// process with the value named, as a crash does.
//
// Shared by the fuzz targets and the damaged-files loop.
#pragma once

#include <cstddef>
#include <cstdint>

enum class SavedFileKind { kGame, kShot, kProfile };

// Sets the program up, once per process; `tag` names its scratch folder.
void StartProgramRun(const char *tag);
// Writes the bytes as the kind's only file and runs them through the
// loaders and screens; every game and screen is let go again afterwards.
// True when the file was taken (listed, and so played on).
bool RunSavedFile(SavedFileKind kind, const uint8_t *data, size_t size);
