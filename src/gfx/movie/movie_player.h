// The movie player: a ".mad" file is a chunk stream of video frames ("MADk"
// key frames, "MADm" predicted frames kept as the next reference, "MADe"
// predicted frames that may be dropped) interleaved with sound chunks (ids
// whose first two bytes are "SC"). The player reads it through a stream with
// a 1 MB ring, decodes frames ahead into a queue of buffers, shows each when
// its time comes, hands the sound to the sound library's stream player and
// follows its clock, drops late frames up to the next key frame, and stops
// at once on a mouse button, Esc, Enter, Space or a quit. The sound is waited
// for at most a second past the last picture, so a file cut short ends too.
// It owns the screen until it returns. Main thread only.
#pragma once

#include <cstdint>

#include "sys/filesys/stream.h"

struct JW_FileSpec;

// Set once the viewer asked to stop (gMoviesOff, the "/NOMOVIES" flag, is in
// sys/cmdline.h).
extern uint32_t gMovieAbort;

// What the player needs of the game's display set-up: entering the movie's
// mode (width x height) before playing and applying the game's own mode
// again afterwards. Unset hooks do nothing.
struct MovieDisplayHooks {
  void (*enterMode)(int32_t width, int32_t height);
  void (*restoreMode)();
};
extern MovieDisplayHooks gMovieDisplayHooks;

// ".uv" -> -1; a name whose extension is neither ".mad" nor ".wve" -> 1
// without playing; otherwise PlayMovieFile. mode -1 chooses the doubling by
// the processor's clock; x = y = -1 centres.
int32_t PlayMovie(int32_t mode, int32_t x, int32_t y, int32_t unused1, int32_t unused2, int32_t width, int32_t height,
                  int32_t switchMode, int32_t restore, JW_FileSpec *spec, const char *name);
// 0 played to the end (or movies are off), 1 stopped by the viewer, -2 no
// video frame or no output, another value from MovieOutputOpen.
int32_t PlayMovieFile(int32_t mode, int32_t x, int32_t y, int32_t unused1, int32_t unused2, int32_t width,
                      int32_t height, int32_t switchMode, int32_t restore, JW_FileSpec *spec, const char *name);
// Plays the file at a host path; 0, 1 or -2 as above.
int32_t MoviePlayStream(const char *path, int32_t x, int32_t y, int32_t mode);
// The doubling mode for a processor clock in Hz.
int32_t MovieModeForClock(uint64_t hz);

// True when gMovieAbort is set, or when a mouse button, Esc, Enter or Space
// is down or a quit is pending (PLAT_QuitPending), which set it.
bool MovieAbortRequested();

// The next video frame chunk of the tap (other chunks there are released);
// null at the end of the stream or when the viewer stops. Waiting, it
// releases the sound tap's chunks when `dropSound` is given.
uint8_t *MovieNextFrameChunk(STREAM videoTap, STREAM dropSound);

// ---- clock -------------------------------------------------------------------------

// Starts the movie clock, following sound request `request` (-1 = none).
void MovieClockStart(int32_t request);
// Milliseconds since the start, drawn toward the sound's position.
uint32_t MovieClockNow();

// ---- frame queue ---------------------------------------------------------------------

// Allocates `count` (at most 16) buffers of width x height x 2 bytes and
// opens the presenter; 0, or -2 for a count above 16 or no memory.
int32_t MovieOutputOpen(int32_t x, int32_t y, int32_t width, int32_t height, int32_t count, int32_t mode);
void MovieOutputClose();
// The first buffer not holding a queued frame, or null.
uint32_t *MovieFreeBuffer();
// Queues that buffer, due at `due` ms, in due-time order.
void MovieQueueFrame(uint32_t due);
// Shows the latest frame due at `now` (earlier due frames are dropped) and
// frees their buffers; 0 when none was due.
int32_t MoviePresentDue(uint32_t now);
// Queued frames.
int32_t MovieQueuedCount();

struct MovieCounters {
  int32_t shown, dropped, skipped;
  int64_t lateness;  // ms, summed over shown frames
};
// The counters of the current (or last) movie.
const MovieCounters &MovieStatistics();
