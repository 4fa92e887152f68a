// The announcer: which recorded line to say before a shot, while the ball
// flies and after it, built from clip stems with a variant number that does
// not repeat until a stem's variants are used up, queued on the commentary
// queue (audio/commentary). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct BallState;

// ---- clip names ------------------------------------------------------------------------

// Most entries the variant memory keeps; a full memory picks without memory.
inline constexpr int kClipMemoryEntries = 2000;
// A stem's variants fit the memory's 32-bit mask: a stem with more has none
// that can be said.
inline constexpr int32_t kMaxClipVariants = 32;

// The variant 1..count to say next for the stem, or 0 when every variant is
// excluded (or the count is outside 1..32).
int32_t PickClipVariant(const char *stem, int32_t count);
// Appends suffix (may be null) to the name in buf, then the variant picked
// for the whole stem: one digit up to 9 variants, else two. Answers the
// variant (0: a name no file has, nothing to say).
int32_t MakeClipName(const char *suffix, int32_t count, char *buf, size_t bufSize);
// Forgets every stem (the memory otherwise lives for the whole run).
void ClearClipMemory();
int32_t ClipMemoryEntries();

// One course with its own hole clips: variant counts per hole (0: none).
struct ClipExclusion {
  const char *stem;  // null ends a table
  uint32_t mask;     // bit v-1: variant v is not said
};
struct CourseClipEntry {
  const char *folderName;
  uint8_t tee[18];
  uint8_t layUp[18];
  uint8_t approach[18];
  const ClipExclusion *exclusions;
};
inline constexpr int kCourseClipEntries = 24;
// The entry of the current course (by the last component of its folder,
// case ignored), or null.
const CourseClipEntry *FindCourseClipEntry();
// The current course's own sounds folder into out; false when there is no
// course or the folder does not fit a clip's folder.
bool CourseSoundsFolder(char *out, size_t outSize);

// ---- the rules ---------------------------------------------------------------------------

// Before a shot.
void AnnounceTurnIfEnabled();
void AnnounceTurn();
int32_t AnnounceCourseHoleClip();
// The turn begins: the queue flushed (a clip still playing finishes) and the
// turn's facts noted (distance to the pin and lie) for the lines after it.
void BeginCommentaryTurn();

// During and after a shot: at the launch, once the flight is computed.
// startLie: the surface code in the high nibble; yards: start to rest;
// club: the club swung (20 the putter).
void AnnounceShotResult(int32_t startLie, int32_t yards, int32_t club);
// landing: the computed shot's ball at rest. 1 when a line was queued.
int32_t AnnounceShotLanding(const BallState &landing);
int32_t AnnounceLieLine(const BallState &landing);
int32_t AnnounceHoleOut(const BallState &landing);
int32_t AnnounceApproachResult(const BallState &landing);
int32_t AnnounceTeeShotLine(const BallState &landing);
int32_t AnnounceStandingsLine();
int32_t AnnounceShootoutWin();

// The stem of the shoot-out winner's line (5 variants).
inline constexpr const char *kShootoutWinStem = "SOWIN";

// The standings line's memory of the lead it last spoke of (0: none); it
// lives for the whole run. The tee lines' leader counter likewise.
extern int32_t gStandingsLeadMemory;
extern int32_t gTeeLeadCounter;

// What the in-flight line reads of the shot's recording: the surface (code
// in the high nibble) of the flight's first ground contact and of the
// resting place. Null: none (0).
struct AnnouncerLinks {
  uint16_t (*firstLandingSurface)() = nullptr;
  uint16_t (*restSurface)() = nullptr;
};
extern AnnouncerLinks gAnnouncerLinks;

// The ball touched down on Green or Fringe during the last flight (the
// ball's own flag under the name the announcer reads).
int32_t BallTouchedGreen();
