// The texts of the information panels: distances and heights as the
// player reads them (yards, feet or inches), the lie line, and the hole
// panel's counts, names and scores. The pure rules take their facts as
// arguments; the wrappers read the current game, player and ball.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "course/vec3.h"
#include "scene/anims/ball_anim.h"  // kPutterClub

inline constexpr size_t kInfoTextBytes = 32;  // every panel text, with its NUL
inline constexpr size_t kLieTextChars = 31;

enum DistanceKind : int32_t { kDistanceToPin = 0, kDistanceToPoint = 1, kDistanceLastShot = 2 };
inline constexpr int32_t kSurfaceTee = 6, kSurfaceGreen = 7, kSurfaceFringe = 11;

// What a distance is measured from; `teeYards` is the scorecard's yardage
// of the player's tee when the tee rule applies (0 otherwise).
struct DistanceFacts {
  Vec3 ball, pin, shotStart, point;
  int32_t club = 0;
  int32_t surface = 0;  // the ball's surface code 0-15
  int32_t teeYards = 0;
};
float DistanceYards(const DistanceFacts &facts, int32_t kind);
// "<n> <unit>" for a distance in yards; always at least 1 inch.
void FormatDistanceValue(char *out, size_t size, float yards, int32_t kind, int32_t club, int32_t surface);
// The height change in inches as text; 1 when the target is level or
// higher, 0 when it lies lower. Under an inch either way is no text.
int32_t FormatHeightValue(char *out, size_t size, float inches);

// The game-facing forms: kind 0 to the pin, 1 to `point` (the aim point
// when null), 2 the last shot (the height text is then empty, answer 1).
void FormatDistanceText(char *out, size_t size, int32_t kind, const Vec3 *point);
int32_t FormatHeightText(char *out, size_t size, int32_t kind, const Vec3 *point);

// The scorecard's yardage of a hole from tee 0-3 (red, white, blue, back),
// 0 when there is none.
int32_t TeeYardage(int32_t tee, int32_t hole);
// The par and handicap rank of the current hole; 0, or 4 when the scorecard
// cannot be locked (the par then reads 4).
int16_t GetCurrentHolePar(int32_t *par);
int16_t GetCurrentHoleHandicapRank(int32_t *rank);

// ---- the lie line ----
const char *SurfaceName(int32_t code);
// The art frame 1-10 for a lie: the tee shows 10 whatever its class.
int32_t LieFrame(bool onTee, int32_t lieClass);
// Every note of the lie's flags fits whole: three notes and their commas.
inline constexpr size_t kLieNotesBytes = 96;
inline constexpr int kLieTextLines = 4;  // the name and up to three lines of notes
// Appends the notes of the lie's flags to `notes`, each whole, after ", ".
void AppendLieNotes(char (&notes)[kLieNotesBytes], int32_t surface, int32_t lieFlags);
// The lines the panel shows, top first: the lie's name, then the notes,
// as many to a line as fit its 31 characters, never a note cut or run
// into the name. Answers the number of lines.
int LieTextLines(const char *name, const char *notes, char (&lines)[kLieTextLines][kInfoTextBytes]);

// ---- the hole panel ----
// "<label> <n>": the hole (hole = 1) or the stroke (hole = 0); on the range
// a number ending in 1, 2 or 3 names the range game instead.
void FormatCountText(int32_t n, char *out, size_t size, int32_t hole, int32_t mode);
// The game modes that never mark a handicap stroke on the panel.
bool ModeHidesHandicapMark(int32_t mode);
// The player's name with "*" when the handicap gives a stroke on this hole.
void FormatHolePlayerName(char *out, size_t size, const char *name, size_t nameBytes, int32_t handicap,
                          int32_t holeRank, int32_t mode);
// "(+3)", "(-2)" or the level-par text.
void FormatScoreToPar(char *out, size_t size, int32_t total);
// The stroke the panel names: the one being played.
int32_t StrokeNumberShown(int32_t strokes, bool hudTakingInput, bool replayBarUp);
// The colour of player i's line.
uint32_t HoleLineColour(int32_t player, int32_t current, int32_t players, bool inPlay);
