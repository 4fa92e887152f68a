// The announcer's queue: clips (sound objects that delete themselves when
// done) chained through their play chain, the head in gAnnouncerQueueHead.
// A clip ending moves the head on and plays the next, unless the next holds
// the queue (kSndHoldQueue): then the queue waits for StartCommentary. A
// clip queued with kSndWaitForLanding, once started, sounds when the ball
// lands. Nothing here decides what to say: the rules (game/announcer) do.
#pragma once

#include <cstddef>
#include <cstdint>

class SoundObject;

// The folders the clips come from, relative to the game's folder.
inline constexpr const char *kCommentaryGeneralFolder = "data|sounds|QRLcomm";
inline constexpr const char *kCommentaryProsFolder = "data|sounds|pros";
inline constexpr const char *kCommentaryPreshotFolder = "data|sounds|preshot";
inline constexpr const char *kCommentaryCourseFolder = "data|sounds|course";
inline constexpr const char *kCommentaryRiskFolder = "data|sounds|risk";
inline constexpr const char *kCommentaryTeeHazardFolder = "data|sounds|teehaz";
inline constexpr const char *kCommentaryTeeShotFolder = "data|sounds|aiteesht";
inline constexpr const char *kCommentaryInFlightFolder = "data|sounds|inflight";
inline constexpr const char *kCommentaryPuttFolder = "data|sounds|puttcomm";
inline constexpr const char *kCommentaryStandingsFolder = "data|sounds|putttorn";
inline constexpr const char *kCommentaryPostPuttFolder = "data|sounds|postputt";

// A clip's folder must fit the 128 bytes a sound object's folder had, end
// mark included; a longer one is not looked up.
inline constexpr size_t kCommentaryFolderBytes = 128;

// Appends a clip (name, flags | kSndDeleteWhenDone, folder; volume 127)
// when game sounds and commentary are both on. The clip does not start by
// itself. The first argument is not used.
void PlayCommentaryClip(int32_t unused, const char *name, const char *folder, uint32_t flags);
// Plays the head when the queue has one and is not already playing. A
// start that comes while the head still speaks is kept: the line held
// behind it starts at the first CutCommentary after it is done.
void StartCommentary();
// Run every frame while a game is shown: arms a head that waits for the
// ball's landing, and starts a held line whose start came early; always 1.
int32_t CutCommentary();
// Empties the queue when its head is not playing (a clip still playing
// finishes, and the rest follows it), then resets the per-turn state.
void FlushCommentaryQueue();
// The queue's head (null when empty): the clip playing or next to play.
SoundObject *CommentaryQueueHead();
// Fades the queue's head out (the 10-ms ticks of the library's ramp).
void FadeCommentary(uint32_t milliseconds);

// What the rules keep for one turn; FlushCommentaryQueue clears it.
struct CommentaryTurnState {
  int32_t pinDistance = 0;  // yards from ball to pin at the turn's start, truncated
  uint8_t startLie = 0;     // the lie's surface code in the high nibble
  int32_t counters[3] = {};  // counters[0]: the golfer was introduced
};
extern CommentaryTurnState gCommentaryTurn;

// Which course clips were said on this hole.
enum : uint32_t { kHoleClipTee = 1, kHoleClipLayUp = 2, kHoleClipApproach = 4 };
extern uint32_t gHoleClipFlags;
void ResetHoleClipFlags();

// Lets a test see every clip queued (after the preference check), in order.
// Null: none.
extern void (*gCommentaryQueuedWatch)(const char *name, const char *folder, uint32_t flags);
