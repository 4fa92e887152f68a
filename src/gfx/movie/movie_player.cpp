/*
 * Plays a movie file with its sound. MoviePlayStream splits a file stream between a video and a
 * sound tap and decodes frames ahead into a small queue of buffers kept in due order.
 * MoviePresentDue shows the newest frame whose time has come by MovieClockNow, which follows the
 * tick counter and is pulled towards the sound's position. The queue and the clock are the globals
 * gOutput and gClock, so one movie plays at a time; the queue must be opened before frames go in,
 * and the clock started before it is read.
 */
#include "gfx/movie/movie_player.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <thread>

#include "audio/snd_stream.h"
#include "gfx/cora/display.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/movie/mad.h"
#include "gfx/movie/video_presenter.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/cmdline.h"
#include "sys/cora/cora_proc.h"
#include "sys/cora/cora_synctask.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

uint32_t gMovieAbort = 0;
MovieDisplayHooks gMovieDisplayHooks = {nullptr, nullptr};

namespace {

constexpr int32_t kRingBytes = 1048576;
constexpr int32_t kMaxBuffers = 16;
constexpr int32_t kAheadBuffers = 6;
constexpr uint32_t kSoundChunkValue = 0x4353;  // "SC"
// Compared with due time minus now, so a frame still up to 66 ms in the future already counts as
// too late to decode.
constexpr int32_t kBehindMs = 67;
// The drift sum loses an eighth per reading, so a steady error settles near eight times itself: 33
// ms stays at 264 and is tolerated, 34 ms crosses the limit.
constexpr int32_t kDriftLimit = 265;
// The sound of a whole movie ends with its pictures; a file cut short never
// brings the sound's end, so its sound is waited for no longer than this
// past the last picture's time.
constexpr uint32_t kSoundTailMs = 1000;

struct Slot {
  uint32_t *buffer = nullptr;
  uint32_t due = 0;
};

// Slots from `queued` up to `count` hold the free buffers. Buffers move between slots but stay in
// the array, so closing finds them all.
struct Output {
  Slot slots[kMaxBuffers];
  int32_t count = 0;   // buffers allocated
  int32_t queued = 0;  // leading slots holding frames, in due order
  MovieCounters counters{};
};
Output gOutput;

// `start` is the tick of movie time 0 and moves with each correction; a negative `request` means
// there is no sound to follow.
struct Clock {
  uint32_t start = 0;
  int32_t request = -1;
  int32_t lastPosition = 0;
  int32_t drift = 0;
};
Clock gClock;

// The signed difference survives the 32-bit wrap: due 0xFFFFFFF0 and now 0x10 give 32, so due. It
// holds while the two lie less than 2^31 ms apart.
bool DueBy(uint32_t due, uint32_t now) { return static_cast<int32_t>(now - due) >= 0; }

// Lets the file devices and the sound thread run while the player polls.
void Poll() {
  SYNCTASK_run(0);
  std::this_thread::yield();
}

// Releases every chunk waiting at the sound tap.
void DropSound(STREAM soundTap) {
  if (!soundTap) return;
  while (uint8_t *c = STREAM_get(soundTap)) STREAM_release(soundTap, c);
}

std::string Extension(const char *name) {
  const char *dot = std::strrchr(name, '.');
  std::string e = dot ? dot : "";
  for (char &c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

uint32_t FrameId(const uint8_t *chunk) {
  uint32_t id;
  std::memcpy(&id, chunk, 4);
  return id;
}

// Presentation goes on while a large frame decodes.
void PresentMidway(void *) { MoviePresentDue(MovieClockNow()); }

// One movie being played.
struct Playback {
  STREAM stream = nullptr;
  STREAM videoTap = nullptr, soundTap = nullptr;
  SNDSTREAM sound = nullptr;
  bool soundOn = false;  // the sound library runs: its chunks are kept for it
  int32_t request = -1;
  int32_t width = 0, height = 0;
  uint32_t duration = 0;  // 16.16 ms per frame
  // Keeping the fraction stops rounding from adding up over the frames; 64 bits are needed because
  // 32 would wrap after 65.5 seconds.
  uint64_t due = 0;       // 16.16 ms of the current frame
  uint32_t *reference = nullptr;
  bool haveReference = false;

  uint32_t DueMs() const { return static_cast<uint32_t>(due >> 16); }

  uint8_t *Next() { return MovieNextFrameChunk(videoTap, soundOn ? nullptr : soundTap); }

  // Gives a chunk back; without sound the sound waiting so far goes too, so
  // the ring never fills with sound nobody plays.
  void Release(uint8_t *chunk) {
    STREAM_release(videoTap, chunk);
    if (!soundOn) DropSound(soundTap);
  }

  // A frame passed over: its time still counts.
  void PassOver(uint8_t *chunk, bool skipped) {
    (skipped ? gOutput.counters.skipped : gOutput.counters.dropped) += 1;
    due += duration;
    Release(chunk);
  }

  // Decodes a frame into the free buffer and queues it. Frames of another
  // size, predicted frames with no reference and damaged frames are
  // counted as dropped and not shown.
  void Decode(uint8_t *chunk, uint32_t *buffer, bool presentMidway) {
    MadFrameHeader h{};
    // The buffers and the reference were allocated for the first frame's size, so a larger frame
    // would write past them.
    const bool sane = MadReadFrameHeader(chunk, 0xFFFFFF, h) && h.width == width && h.height == height;
    const bool key = h.id == kMadKeyId;
    bool ok = false;
    if (sane && (key || haveReference)) {
      MadFrame frame;
      MadFrameStart(frame, chunk + kMadFrameHeaderSize, h.size - kMadFrameHeaderSize, h.scale, key, width, height,
                    buffer, key ? nullptr : reference);
      ok = MadDecodeFrame(frame, presentMidway ? PresentMidway : nullptr, nullptr);
    }
    if (ok) {
      // A MADe frame is predicted from the reference but never becomes it, which is why one can be
      // passed over without harming the frames after it.
      if (h.id != kMadDropId) {
        std::memcpy(reference, buffer, static_cast<size_t>(width) * height * 2);
        haveReference = true;
      }
      // Takes the slot at `queued`, which is where `buffer` came from, and must run before `due`
      // moves on to the next frame.
      MovieQueueFrame(DueMs());
    } else {
      ++gOutput.counters.dropped;
    }
    due += duration;
    Release(chunk);
  }

  void Close() {
    // The sound stream reads from a tap of `stream`, so it goes first. The ring and the sound
    // memory are the caller's to free afterwards.
    if (sound) SNDSTRM_destroy(sound);
    sound = nullptr;
    if (stream) STREAM_destroy(stream);
    stream = nullptr;
    if (reference) JW_MemFreePtr(reference);
    reference = nullptr;
    MovieOutputClose();
  }
};

}  // namespace

// ---- choosing and starting ----------------------------------------------------------

int32_t MovieModeForClock(uint64_t hz) {
  // Truncated to whole MHz: 132.9 MHz counts as 132 and gives mode 1, 199.9 gives mode 2.
  const uint64_t mhz = hz / 1000000;
  return mhz < 133 ? 1 : mhz < 200 ? 2 : 3;
}

int32_t PlayMovie(int32_t mode, int32_t x, int32_t y, int32_t a, int32_t b, int32_t width, int32_t height,
                  int32_t switchMode, int32_t restore, JW_FileSpec *spec, const char *name) {
  const std::string ext = Extension(name ? name : "");
  if (ext == ".uv") return -1;
  if (ext != ".mad" && ext != ".wve") return 1;
  return PlayMovieFile(mode, x, y, a, b, width, height, switchMode, restore, spec, name);
}

int32_t PlayMovieFile(int32_t mode, int32_t x, int32_t y, int32_t, int32_t, int32_t width, int32_t height,
                      int32_t switchMode, int32_t restore, JW_FileSpec *spec, const char *name) {
  gMovieAbort = 0;
  if (gMoviesOff) {
    if (restore && gMovieDisplayHooks.restoreMode) gMovieDisplayHooks.restoreMode();
    return 0;
  }
  if (switchMode && gMovieDisplayHooks.enterMode) gMovieDisplayHooks.enterMode(width, height);
  // The library's screen is the movie's for the playing.
  const int32_t screenWidth = CORA_displayrequest.width, screenHeight = CORA_displayrequest.height;
  // MoviePlayStream centres the picture by these values when x or y is -1, so they are set before
  // it runs.
  CORA_displayrequest.width = width;
  CORA_displayrequest.height = height;
  CORA_displayrequest.defaultdepth = 16;
  if (mode == -1) mode = MovieModeForClock(PROCINFO.clock);
  // A missing file is no movie (the stream would report it as a fault).
  char path[600] = {};
  const bool found = spec && name && JW_FileExists(spec, name) && JW_GetFilePath(spec, name, path, sizeof path) == 0;
  const int32_t result = found ? MoviePlayStream(path, x, y, mode) : -2;
  CORA_displayrequest.width = screenWidth;
  CORA_displayrequest.height = screenHeight;
  if (restore) {
    JW_HideCursor();
    if (gMovieDisplayHooks.restoreMode) gMovieDisplayHooks.restoreMode();
    JW_ShowCursor();
    JW_DrawCursor();
  }
  JW_WaitForClick();
  return result;
}

bool MovieAbortRequested() {
  // Once set, the flag holds until PlayMovieFile clears it, so nested loops all stop even if the
  // key is released in between.
  if (gMovieAbort) return true;
  // A quit (SIGINT, SIGTERM, the window closed) stops the movie as a key
  // does: the program is ending, and the start's later steps look for it.
  if (PLAT_QuitPending()) {
    gMovieAbort = 1;
    return true;
  }
  for (uint32_t key : {VK_LBUTTON, VK_MBUTTON, VK_RBUTTON, VK_ESCAPE, VK_RETURN, VK_SPACE}) {
    if (PLAT_GetAsyncKeyState(key) & 0x8000) {
      gMovieAbort = 1;
      return true;
    }
  }
  return false;
}

// Waits for the next frame chunk and returns null at the stream's end or on an abort. The caller
// holds the chunk until it releases it. An abort is looked at just when no chunk is ready, so
// callers check for it themselves.
uint8_t *MovieNextFrameChunk(STREAM videoTap, STREAM dropSound) {
  for (;;) {
    if (uint8_t *chunk = STREAM_get(videoTap)) {
      if (MadIsFrameId(FrameId(chunk))) return chunk;
      STREAM_release(videoTap, chunk);
      continue;
    }
    DropSound(dropSound);
    if (STREAM_isendofstream(videoTap) || MovieAbortRequested()) return nullptr;
    Poll();
  }
}

// ---- clock ------------------------------------------------------------------------------

void MovieClockStart(int32_t request) { gClock = Clock{PLAT_GetTickCount(), request, 0, 0}; }

// Milliseconds of movie time. A call may also correct the clock, so the time can jump forwards or
// step back slightly.
uint32_t MovieClockNow() {
  uint32_t elapsed = PLAT_GetTickCount() - gClock.start;
  if (gClock.request < 0) return elapsed;
  int32_t status[4] = {};
  if (SNDSTRM_requeststatus(gClock.request, status) != 0) return elapsed;
  const int32_t position = status[1];
  // Only a position that has moved is a new reading; an unchanged one would be measured against a
  // growing elapsed time and look like lag.
  if (position > gClock.lastPosition) {
    gClock.lastPosition = position;
    // With the sound 100 ms ahead, three readings give 100, 188 and 265, which reaches the limit;
    // `start` then moves back by 265 / 8 = 33 ms.
    gClock.drift = gClock.drift - gClock.drift / 8 + (position - static_cast<int32_t>(elapsed));
    if (gClock.drift >= kDriftLimit || gClock.drift <= -kDriftLimit) {
      gClock.start -= static_cast<uint32_t>(gClock.drift / 8);
      gClock.drift = 0;
      elapsed = PLAT_GetTickCount() - gClock.start;
    }
  }
  return elapsed;
}

// ---- frame queue -------------------------------------------------------------------------

int32_t MovieOutputOpen(int32_t x, int32_t y, int32_t width, int32_t height, int32_t count, int32_t mode) {
  if (count > kMaxBuffers || count < 1) return -2;
  MovieOutputClose();
  const uint32_t bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 2;
  for (int32_t i = 0; i < count; ++i) {
    gOutput.slots[i].buffer = static_cast<uint32_t *>(JW_MemTryAllocPtr(bytes, 0));
    if (!gOutput.slots[i].buffer) {
      // Closing walks all the slots and frees those with a buffer, so the ones allocated before
      // the failure are released.
      gOutput.count = i;
      MovieOutputClose();
      return -2;
    }
  }
  gOutput.count = count;
  gOutput.queued = 0;
  gOutput.counters = MovieCounters{};
  VideoPresenterOpen(x, y, width, height, mode);
  return 0;
}

void MovieOutputClose() {
  for (Slot &s : gOutput.slots) {
    if (s.buffer) JW_MemFreePtr(s.buffer);
    s = Slot{};
  }
  // The counters are left alone so that MovieStatistics still answers after the movie has ended.
  gOutput.count = 0;
  gOutput.queued = 0;
}

uint32_t *MovieFreeBuffer() { return gOutput.queued < gOutput.count ? gOutput.slots[gOutput.queued].buffer : nullptr; }

void MovieQueueFrame(uint32_t due) {
  if (gOutput.queued >= gOutput.count) return;
  // Copied first, because the shift below overwrites this slot. With frames due at 0 and 66
  // queued, one due at 33 goes to slot 1 and 66 moves into the slot that was free.
  Slot fresh = gOutput.slots[gOutput.queued];
  fresh.due = due;
  int32_t at = 0;
  while (at < gOutput.queued && static_cast<int32_t>(gOutput.slots[at].due - due) < 0) ++at;
  std::move_backward(gOutput.slots + at, gOutput.slots + gOutput.queued, gOutput.slots + gOutput.queued + 1);
  gOutput.slots[at] = fresh;
  ++gOutput.queued;
}

int32_t MoviePresentDue(uint32_t now) {
  if (gOutput.queued == 0 || !DueBy(gOutput.slots[0].due, now)) return 0;
  // Older frames that are also due are dropped in favour of the last: dues 0, 66 and 133 at time
  // 140 show the third, with two dropped and a lateness of 7.
  int32_t n = 1;
  while (n < gOutput.queued && DueBy(gOutput.slots[n].due, now)) ++n;
  const Slot &shown = gOutput.slots[n - 1];
  ShowFrame(shown.buffer);
  gOutput.counters.lateness += static_cast<int32_t>(now - shown.due);
  gOutput.counters.shown += 1;
  gOutput.counters.dropped += n - 1;
  // Moves the shown and dropped buffers behind the free ones. A buffer being decoded at slot
  // `queued` lands at `queued` - n, the new `queued`, so presenting midway through a decode keeps
  // its place.
  std::rotate(gOutput.slots, gOutput.slots + n, gOutput.slots + gOutput.count);
  gOutput.queued -= n;
  return 1;
}

int32_t MovieQueuedCount() { return gOutput.queued; }

const MovieCounters &MovieStatistics() { return gOutput.counters; }

// ---- playing --------------------------------------------------------------------------------

int32_t MoviePlayStream(const char *path, int32_t x, int32_t y, int32_t mode) {
  void *ring = JW_MemTryAllocPtr(kRingBytes, 0);
  if (!ring) return -2;
  Playback p;
  p.stream = STREAM_create(2, 2, 2, ring, kRingBytes);
  if (!p.stream) {
    JW_MemFreePtr(ring);
    return -2;
  }
  // Ids whose low 16 bits match go to tap 2; the second filter's mask of 0 matches any id and
  // sends the rest to tap 1.
  STREAM_setfilter(p.stream, 1, 0xFFFF, kSoundChunkValue, 2);
  STREAM_setfilter(p.stream, 2, 0, 0, 1);
  p.videoTap = STREAM_taphandle(p.stream, 1);
  p.soundTap = STREAM_taphandle(p.stream, 2);
  const uint32_t fileRequest = STREAM_queuefile(p.stream, path, 0, 0);

  gOutput.counters = MovieCounters{};
  int32_t result = 0;
  // Settled before the first Next, which discards waiting sound chunks when this is false.
  p.soundOn = SNDinit(-1) >= 0;
  uint8_t *chunk = p.Next();
  MadFrameHeader first{};
  if (!chunk && gMovieAbort) {
    result = 1;
  } else if (!chunk || !MadReadFrameHeader(chunk, 0xFFFFFF, first) || !MadSizeValid(first.width, first.height)) {
    result = -2;
  } else {
    p.width = first.width;
    p.height = first.height;
    p.duration = first.duration;
    const int32_t sw = CORA_displayrequest.width, sh = CORA_displayrequest.height;
    // Mode 0 centres the picture at its own size, other modes at twice that: a 320-wide movie on a
    // 640-wide screen starts at 160 or at 0.
    if (x == -1) x = mode == 0 ? (sw - p.width) / 2 : sw / 2 - p.width;
    if (y == -1) y = mode == 0 ? (sh - p.height) / 2 : sh / 2 - p.height;
    result = MovieOutputOpen(x, y, p.width, p.height, kAheadBuffers, mode);
    p.reference = static_cast<uint32_t *>(JW_MemTryAllocPtr(static_cast<uint32_t>(p.width * p.height * 2), 0));
    if (result == 0 && !p.reference) result = -2;
  }
  if (result != 0) {
    p.Close();
    JW_MemFreePtr(ring);
    return result;
  }

  // Decode ahead into every buffer.
  while (chunk && !MovieAbortRequested()) {
    uint32_t *buffer = MovieFreeBuffer();
    // The chunk in hand is kept and becomes the main loop's first.
    if (!buffer) break;
    // No presenting midway here, since the clock has not been started for this movie.
    p.Decode(chunk, buffer, false);
    chunk = p.Next();
  }

  // Sound, when the library runs.
  void *soundMemory = nullptr;
  if (p.soundOn) {
    SNDPLAYOPTS options;
    SNDdefaultplayopts(&options);
    const int32_t bytes = SNDSTRM_calcmemsize(1, 30);
    soundMemory = bytes > 0 ? JW_MemTryAllocPtr(static_cast<uint32_t>(bytes), 0) : nullptr;
    if (soundMemory) p.sound = SNDSTRM_createtap(p.soundTap, &options, 1, 30, soundMemory, bytes);
    // A file with no sound waiting by now keeps request -1 and plays on the tick alone.
    if (p.sound && STREAM_gettable(p.soundTap) > 0) p.request = SNDSTRM_queuerequest(p.sound, 0, fileRequest);
    if (p.request < 0) {
      // Sound that cannot start leaves a silent movie on the tick.
      p.request = -1;
      p.soundOn = false;
      DropSound(p.soundTap);
    }
  }
  MovieClockStart(p.request);

  while (chunk && !MovieAbortRequested()) {
    Poll();
    const uint32_t now = MovieClockNow();
    if (FrameId(chunk) == kMadDropId) {
      p.PassOver(chunk, true);
      chunk = p.Next();
      if (!chunk) break;
    }
    // Predicted frames build on the one before, so once a frame is given up the rest go too, up to
    // the next key frame. Their time is still added to `due`, which lets the movie catch up.
    if (static_cast<int32_t>(p.DueMs() - now) < kBehindMs) {
      do {
        p.PassOver(chunk, FrameId(chunk) == kMadDropId);
        chunk = p.Next();
      } while (chunk && FrameId(chunk) != kMadKeyId);
      if (!chunk) break;
    }
    uint32_t *buffer = nullptr;
    // A full queue empties only by presenting, so the wait has to show due frames itself. It ends
    // without a buffer just on an abort.
    while (!(buffer = MovieFreeBuffer()) && !MovieAbortRequested()) {
      if (!MoviePresentDue(MovieClockNow())) PLAT_Sleep(1);
      Poll();
    }
    if (!buffer) break;
    p.Decode(chunk, buffer, true);
    chunk = p.Next();
  }
  if (chunk) STREAM_release(p.videoTap, chunk);

  // Show what is queued, then let the sound finish.
  while (MovieQueuedCount() > 0 && !MovieAbortRequested()) {
    if (!MoviePresentDue(MovieClockNow())) PLAT_Sleep(1);
    Poll();
  }
  if (p.request >= 0) {
    // `due` has already moved past the last frame, so this counts from the end of its showing, or
    // from now if that is later.
    const uint32_t until = std::max(MovieClockNow(), p.DueMs()) + kSoundTailMs;
    int32_t status[4] = {};
    while (!MovieAbortRequested() && SNDSTRM_requeststatus(p.request, status) == 0 && status[0] != SNDSTRM_FINISHED &&
           static_cast<int32_t>(MovieClockNow() - until) < 0) {
      PLAT_Sleep(1);
      Poll();
    }
  }
  // The streams still use the sound memory and the ring, so both are freed only after they are
  // destroyed.
  p.Close();
  if (soundMemory) JW_MemFreePtr(soundMemory);
  JW_MemFreePtr(ring);
  return gMovieAbort ? 1 : 0;
}
