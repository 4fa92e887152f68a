/*
 * Turns the current player, ball, hole and scorecard into the short texts, frame numbers and
 * colours the HUD panels show. The distance and height wrappers gather a fresh DistanceFacts on
 * each call and pass it to functions that work from their arguments, so the measuring and rounding
 * rules can be run without a game. Scorecard reads lock the card's memory handle for the length of
 * one function. The lie text is made in two steps that share a separator: AppendLieNotes joins
 * notes with commas, and LieTextLines later splits them at those commas.
 */
#include "hud/info/info_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "course/course_graphics.h"
#include "course/terrain.h"
#include "game/flow/course_selection.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "hud/shot/aim_target.h"
#include "sys/jw/jw_mem.h"

namespace {

// The unit labels as the text file numbers them (yards, feet, inches).
const char *UnitLabel(int unit) {
  switch (unit) {
    case 0: return GameText("gGameUIStrings", 2, "yds");
    case 1: return GameText("gGameUIStrings", 3, "ft");
    default: return GameText("gGameUIStrings", 10, "in");
  }
}

// Rounds half up by adding 0.5 and truncating, so 2.5 gives 3. That works only for values that are
// not negative, so callers pass a magnitude or a value held to at least 1.
void WriteCount(char *out, size_t size, double value, int unit) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%d %s", static_cast<int>(value + 0.5), UnitLabel(unit));
}

// Copies as much of `text` as fits after what `out` holds, within `limit`
// characters of line.
void AppendBounded(char *out, size_t limit, const char *text) {
  // The terminator can land at out[limit], so the buffer needs limit + 1 bytes; callers pass one
  // less than the array's size.
  if (!text) return;
  const size_t used = strnlen(out, limit);
  const size_t room = limit - used;
  const size_t n = strnlen(text, room);
  std::memcpy(out + used, text, n);
  out[used + n] = '\0';
}

// The scorecard locked for one read.
class CardLock {
 public:
  CardLock() : card_(gScorecard ? static_cast<const ScorecardRecord *>(JW_MemLockHandle(gScorecard)) : nullptr) {}
  ~CardLock() {
    // Unlocks only what the constructor locked. Copying is deleted because a second copy would
    // unlock the same handle again.
    if (card_) JW_MemUnlockHandle(gScorecard);
  }
  CardLock(const CardLock &) = delete;
  CardLock &operator=(const CardLock &) = delete;
  const ScorecardRecord *get() const { return card_; }

 private:
  const ScorecardRecord *card_;
};

int32_t CurrentHole() { return gCurrentGame ? gCurrentGame->GetCurrentHole() : 0; }

}  // namespace

float DistanceYards(const DistanceFacts &f, int32_t kind) {
  auto length = [](const Vec3 &a, const Vec3 &b) { return Vec3Length(Vec3{a.x - b.x, a.y - b.y, a.z - b.z}); };
  if (kind == kDistanceToPoint) return length(f.point, f.ball);
  if (kind == kDistanceLastShot) return length(f.ball, f.shotStart);
  // A yardage of 0, from a missing card or an unknown tee, falls through to the measured distance.
  if (f.teeYards >= 1) return static_cast<float>(f.teeYards);
  // The pin stands a little inside the cup's near edge.
  return length(f.pin, f.ball) - 0.0667f;
}

void FormatDistanceValue(char *out, size_t size, float yards, int32_t kind, int32_t club, int32_t surface) {
  const double d = yards;
  // Under a yard the text is in inches whatever the club or surface: 0.5 yards reads 18 in. The
  // floor of 1 also covers the slightly negative distance DistanceYards gives when the ball is at
  // the pin.
  if (d < 1.0) {
    WriteCount(out, size, std::max(36.0 * d, 1.0), 2);
    return;
  }
  // The putter turns every kind of distance into feet, but the green and fringe do so only for the
  // distance to the pin. A 10-yard putt reads 30 ft.
  const bool feet =
      club == kPutterClub || (kind == kDistanceToPin && (surface == kSurfaceGreen || surface == kSurfaceFringe));
  if (feet)
    WriteCount(out, size, 3.0 * d, 1);
  else
    WriteCount(out, size, d, 0);
}

int32_t FormatHeightValue(char *out, size_t size, float inches) {
  if (!out || size == 0) return 1;
  out[0] = '\0';
  const double v = inches;
  const int32_t result = v < 0.0 ? 0 : 1;
  if (v == 0.0) return 1;
  // The two limits differ: 24 inches up reads 2 ft, while 24 inches down still reads 24 in.
  const bool feet = v < -24.0 || v >= 24.0;
  const double value = feet ? std::fabs(v) * static_cast<double>(1.0f / 12.0f) : std::fabs(v);
  // Under an inch the text stays empty, yet the result still tells the direction, so a drop of
  // half an inch answers 0 with no text.
  if (value >= 1.0) WriteCount(out, size, value, feet ? 1 : 2);
  return result;
}

int32_t TeeYardage(int32_t tee, int32_t hole) {
  if (hole < 0 || hole >= 18) return 0;
  CardLock lock;
  const ScorecardRecord *card = lock.get();
  if (!card) return 0;
  switch (tee) {
    case 0: return card->red[hole];
    case 1: return card->white[hole];
    case 2: return card->blue[hole];
    case 3: return card->krn[hole];
    default: return 0;
  }
}

// A non-zero answer means failure, and *par is then set to 4 so a caller that ignores the answer
// still has a usable par. Without a current game, hole 0 is read.
int16_t GetCurrentHolePar(int32_t *par) {
  const int32_t hole = CurrentHole();
  CardLock lock;
  if (!lock.get() || hole < 0 || hole >= 18) {
    if (par) *par = 4;
    return 4;
  }
  if (par) *par = lock.get()->par[hole];
  return 0;
}

int16_t GetCurrentHoleHandicapRank(int32_t *rank) {
  const int32_t hole = CurrentHole();
  CardLock lock;
  if (!lock.get() || hole < 0 || hole >= 18) {
    if (rank) *rank = 4;
    return 4;
  }
  if (rank) *rank = lock.get()->handicap[hole];
  return 0;
}

namespace {

DistanceFacts CurrentFacts(int32_t kind, const Vec3 *point) {
  DistanceFacts f;
  GolfPlayer *p = gCurrentPlayer;
  if (!p) return f;
  const BallState &ball = p->record.ballAnim.ball;
  f.ball = ball.position;
  f.shotStart = p->record.position;
  f.club = p->record.club;
  // Only the low four bits are the surface code that the kSurface constants are compared with.
  f.surface = ball.surfaceType & 0x0F;
  if (gCurrentGame) gCurrentGame->GetPinPosition(&f.pin);
  if (point) {
    f.point = *point;
  } else {
    GetAimPoint(f.point);
  }
  if (kind == kDistanceToPin && f.surface == kSurfaceTee && gCurrentGame) {
    // Still on the tee before the hole's first stroke, a par 4 or 5 reads
    // the card's yardage, as the player knows the hole by it.
    uint32_t strokes = 0;
    p->GetHoleStrokes(&strokes, nullptr);
    const int32_t hole = gCurrentGame->GetCurrentHole();
    int32_t par = 0;
    GetCurrentHolePar(&par);
    // If the card could not be read, par arrives here as 4 and the test passes, but TeeYardage
    // then gives 0 and the measured distance is used.
    if (strokes == 0 && par != 3) f.teeYards = TeeYardage(p->record.tee, hole);
  }
  return f;
}

}  // namespace

void FormatDistanceText(char *out, size_t size, int32_t kind, const Vec3 *point) {
  const DistanceFacts f = CurrentFacts(kind, point);
  FormatDistanceValue(out, size, DistanceYards(f, kind), kind, f.club, f.surface);
}

int32_t FormatHeightText(char *out, size_t size, int32_t kind, const Vec3 *point) {
  if (out && size) out[0] = '\0';
  if (kind == kDistanceLastShot || !gCurrentPlayer) return 1;
  const DistanceFacts f = CurrentFacts(kind, point);
  // Positions are in yards, hence the 36. The pin's height is taken against the ball, a point's
  // against where the shot started. A pin 2 yards below the ball gives -72 inches, shown as 6 ft
  // with answer 0.
  const float inches = kind == kDistanceToPin ? 36.0f * (f.pin.z - f.ball.z) : 36.0f * (f.point.z - f.shotStart.z);
  return FormatHeightValue(out, size, inches);
}

// ---- the lie line ----

const char *SurfaceName(int32_t code) {
  // LieInfo::Update compares the chosen name with "Tee" to pick the tee's art frame, so changing
  // that entry also changes which frame is drawn.
  static const char *const kNames[16] = {"None",  "Fairway", "Sand", "Rough",    "Heavy Rough", "Water",
                                         "Tee",   "Green",   "Bunker", "OB",     "Cartpath",    "Fringe",
                                         "E.S.H.", "Fairway", "Fairway", "Fairway"};
  return kNames[code & 15];
}

int32_t LieFrame(bool onTee, int32_t lieClass) {
  if (onTee) return 10;
  // Classes 6 to 9 do not map straight across: 6 and 7 use frames 8 and 9, while 8 and 9 use
  // frames 6 and 7.
  switch (lieClass) {
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 5: return 5;
    case 6: return 8;
    case 7: return 9;
    case 8: return 6;
    case 9: return 7;
    default: return 1;
  }
}

void AppendLieNotes(char (&notes)[kLieNotesBytes], int32_t surface, int32_t lieFlags) {
  const auto note = [&notes](const char *text) {
    if (!text || !*text) return;
    // A note that would not fit whole is left out rather than cut.
    const size_t used = strnlen(notes, kLieNotesBytes), n = std::strlen(text) + (used ? 2 : 0);
    // Here n already counts the separator, and the >= keeps the last byte for the terminator, so
    // notes hold at most 95 characters.
    if (used + n >= kLieNotesBytes) return;
    if (used) AppendBounded(notes, kLieNotesBytes - 1, ", ");
    AppendBounded(notes, kLieNotesBytes - 1, text);
  };
  if (lieFlags & 0x1) note(GameText("gGameUIStrings", 24, "Above your feet"));
  // This flag adds a note only in rough or sand; on other surfaces it is passed over.
  if (lieFlags & 0x4) {
    if (surface == 3 || surface == 4)
      note(GameText("gGameUIStrings", 26, "Sitting down in the rough"));
    else if (surface == 2 || surface == 8)
      note(GameText("gGameUIStrings", 28, "Plugged in the sand"));
  }
  if (lieFlags & 0x2) note(GameText("gGameUIStrings", 27, "Uneven stance"));
}

int LieTextLines(const char *name, const char *notes, char (&lines)[kLieTextLines][kInfoTextBytes]) {
  for (auto &line : lines) line[0] = '\0';
  int count = 0;
  AppendBounded(lines[count++], kLieTextChars, name ? name : "");
  // The notes, split at their commas, go onto lines of their own: as many
  // whole notes to a line as it holds. A note longer than a line ends at
  // its last blank that fits.
  const char *at = notes ? notes : "";
  while (*at && count <= kLieTextLines) {
    while (*at == ',' || *at == ' ') ++at;
    if (!*at) break;
    const char *end = std::strchr(at, ',');
    size_t n = end ? static_cast<size_t>(end - at) : std::strlen(at);
    if (n > kLieTextChars) {
      n = kLieTextChars;
      while (n > 0 && at[n] != ' ') --n;
      // With no blank to break at, the piece is cut at 31 characters. Keeping n above zero also
      // makes sure the loop moves forward.
      if (n == 0) n = kLieTextChars;
    }
    char *line = lines[count - 1];
    const size_t used = strnlen(line, kInfoTextBytes);
    // The name's line is its own; a note joins a notes line it fits on.
    if (count > 1 && used + 2 + n <= kLieTextChars) {
      AppendBounded(line, kLieTextChars, ", ");
    } else {
      // Once all four lines are taken, the remaining notes are dropped.
      if (count == kLieTextLines) break;
      line = lines[count++];
    }
    const size_t room = kLieTextChars - strnlen(line, kInfoTextBytes);
    std::strncat(line, at, std::min(n, room));
    at += n;
  }
  return count;
}

// ---- the hole panel ----

void FormatCountText(int32_t n, char *out, size_t size, int32_t hole, int32_t mode) {
  if (!out || size == 0) return;
  const int32_t reduced = n > 100 ? n - ((n - 1) / 100) * 100 : n;
  if (hole == 1) {
    const int32_t last = reduced % 10;
    if (mode == 11 && last >= 1 && last <= 3) {
      static const char *const kRange[3] = {"Open Range", "Closest to the Pin", "Target Practice"};
      std::snprintf(out, size, "%s", GameText("gDrivingRangeGameStrings", last, kRange[last - 1]));
      return;
    }
    std::snprintf(out, size, "%s %d", GameText("gScoringLabel", 1, "Hole"), static_cast<int>(n));
  } else {
    std::snprintf(out, size, "%s %d", GameText("gScoringLabel", 25, "Stroke"), static_cast<int>(n));
  }
}

bool ModeHidesHandicapMark(int32_t mode) { return mode == 1 || mode == 2 || mode == 6 || mode == 7 || mode == 11; }

void FormatHolePlayerName(char *out, size_t size, const char *name, size_t nameBytes, int32_t handicap,
                          int32_t holeRank, int32_t mode) {
  if (!out || size == 0) return;
  const int len = static_cast<int>(name ? strnlen(name, nameBytes) : 0);
  // A handicap of 10 marks the holes ranked 1 to 10. The name is printed with an explicit length,
  // so it need not end in a NUL within nameBytes.
  const bool star = !ModeHidesHandicapMark(mode) && handicap >= holeRank;
  std::snprintf(out, size, "%.*s%s", len, name ? name : "", star ? "*" : "");
}

void FormatScoreToPar(char *out, size_t size, int32_t total) {
  if (!out || size == 0) return;
  if (total > 0)
    std::snprintf(out, size, "(+%d)", static_cast<int>(total));
  else if (total < 0)
    std::snprintf(out, size, "(%d)", static_cast<int>(total));
  else
    std::snprintf(out, size, "%s", GameText("gGameUIStrings", 31, "E"));
}

int32_t StrokeNumberShown(int32_t strokes, bool hudTakingInput, bool replayBarUp) {
  // With 2 strokes counted, the panel shows 3 while the HUD takes input or the replay bar is up,
  // and 2 otherwise. A count of 0 shows 1 in either case.
  return strokes > 0 && !hudTakingInput && !replayBarUp ? strokes : strokes + 1;
}

uint32_t HoleLineColour(int32_t player, int32_t current, int32_t players, bool inPlay) {
  // A lone player is never highlighted, since there is nobody to tell apart. The highlight comes
  // before the inPlay test, so it wins over the dimmed colour.
  if (player == current && players >= 2) return 0xFFD40139u;
  return inPlay ? 0xFFFFFC17u : 0xFF5B5B5Bu;
}
