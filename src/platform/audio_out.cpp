#include "platform/audio_out.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace {

struct Ring {
  bool open = false;
  uint32_t rate = 0, frames = 0;
  int channels = 0;
  std::vector<int16_t> samples;
  std::atomic<uint64_t> played{0};  // frames taken out since the open
};

struct Music {
  bool open = false;
  uint32_t rate = 0;
  int channels = 0;
  AudioPull pull = nullptr;
  void *user = nullptr;
};

// The ring's samples are written by the mixer's thread and taken by the
// player's, each in its own part of the ring; they pass as relaxed atomics.
std::atomic_ref<int16_t> Sample(int16_t &s) { return std::atomic_ref<int16_t>(s); }

std::mutex gMutex;  // guards everything below but the ring's samples
AudioBackend gBackend = AudioBackend::kNone;
bool gChosen = false;
Ring gRing;
Music gMusic;
uint32_t gRestores = 0;
int gStallReads = 0;
uint32_t gStuckPosition = 0;
uint64_t gStuckPlayed = 0;

// ---- the null clock and the capture -----------------------------------------------------

bool gStepped = false;
uint32_t gCaptureRate = 0;
std::vector<int16_t> gCapture;
FILE *gWav = nullptr;
uint32_t gWavBytes = 0;
std::thread gClock;
std::atomic<bool> gClockRun{false};
double gMusicPhase = 0;  // music frames owed, as a fraction

// Samples of the last minute of capture.
size_t CaptureKeep() { return size_t(gCaptureRate) * 2 * 60; }

void TrimCapture() {
  const size_t keep = CaptureKeep();
  if (gCapture.size() > keep) gCapture.erase(gCapture.begin(), gCapture.end() - std::ptrdiff_t(keep));
}

void PutLE(uint8_t *p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}

void WriteWavHeader() {
  uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  PutLE(h + 4, 36 + gWavBytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLE(h + 16, 16, 4);
  PutLE(h + 20, 1, 2);
  PutLE(h + 22, 2, 2);
  PutLE(h + 24, gCaptureRate, 4);
  PutLE(h + 28, gCaptureRate * 4, 4);
  PutLE(h + 32, 4, 2);
  PutLE(h + 34, 16, 2);
  std::memcpy(h + 36, "data", 4);
  PutLE(h + 40, gWavBytes, 4);
  std::fseek(gWav, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, gWav);
  std::fseek(gWav, 0, SEEK_END);
}

void StartCapture(uint32_t rate) {
  if (gCaptureRate == 0) gCaptureRate = rate;
  if (gBackend != AudioBackend::kWav || gWav) return;
  const char *name = std::getenv("QRL_AUDIO_CAPTURE");
  gWav = name && *name ? std::fopen(name, "wb") : nullptr;
  if (!gWav) {
    std::fprintf(stderr, "qrl3d: cannot write the sound capture \"%s\"\n", name ? name : "");
    return;
  }
  gWavBytes = 0;
  WriteWavHeader();
}

int16_t Saturate(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// Plays frames of both streams into the capture (caller holds gMutex).
void Consume(uint32_t frames) {
  if (frames == 0 || gCaptureRate == 0) return;
  std::vector<int16_t> out(size_t(frames) * 2, 0);
  if (gRing.open && gRing.frames) {
    uint64_t pos = gRing.played.load();
    const int ch = gRing.channels;
    for (uint32_t i = 0; i < frames; ++i, ++pos) {
      int16_t *f = &gRing.samples[size_t(pos % gRing.frames) * ch];
      const int16_t left = Sample(f[0]).exchange(0, std::memory_order_relaxed);
      const int16_t right = ch > 1 ? Sample(f[1]).exchange(0, std::memory_order_relaxed) : left;
      out[2 * i] = left;
      out[2 * i + 1] = right;
    }
    gRing.played.store(pos);
  }
  if (gMusic.open && gMusic.pull) {
    // The music may run at its own rate: take what this stretch of time
    // holds of it and spread it over the capture's frames.
    gMusicPhase += double(frames) * gMusic.rate / gCaptureRate;
    const auto take = uint32_t(gMusicPhase);
    gMusicPhase -= take;
    if (take) {
      std::vector<int16_t> music(size_t(take) * gMusic.channels, 0);
      gMusic.pull(music.data(), take, gMusic.user);
      for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t m = std::min<uint32_t>(uint32_t(uint64_t(i) * take / frames), take - 1);
        const int16_t *f = &music[size_t(m) * gMusic.channels];
        out[2 * i] = Saturate(out[2 * i] + f[0]);
        out[2 * i + 1] = Saturate(out[2 * i + 1] + (gMusic.channels > 1 ? f[1] : f[0]));
      }
    }
  }
  gCapture.insert(gCapture.end(), out.begin(), out.end());
  // A long run under a test that never reads its capture keeps its last
  // minute. The front goes only once a second minute has piled up, so
  // trimming costs a copy per minute of sound, not one per pass.
  if (gCapture.size() > 2 * CaptureKeep()) TrimCapture();
  if (gWav) {
    std::fwrite(out.data(), 2, out.size(), gWav);
    gWavBytes += uint32_t(out.size() * 2);
    WriteWavHeader();
    std::fflush(gWav);
  }
}

void ClockLoop() {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  double owed = 0;
  while (gClockRun.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(gMutex);
    if (gStepped) {
      last = now;
      continue;
    }
    owed += std::chrono::duration<double>(now - last).count() * gCaptureRate;
    last = now;
    const auto frames = uint32_t(owed);
    owed -= frames;
    Consume(frames);
  }
}

bool Virtual() { return gBackend == AudioBackend::kNull || gBackend == AudioBackend::kWav; }

void CloseWav() {
  if (!gWav) return;
  std::fclose(gWav);
  gWav = nullptr;
}

// The clock ends before the process does, however it ends: an exit (a
// fatal report among them) that found it running would destroy a thread
// still joinable and end the process by an abort instead of its exit code.
void StopClockAtExit() {
  std::unique_lock<std::mutex> lock(gMutex);
  if (!gClockRun.load()) return;
  gClockRun.store(false);
  lock.unlock();
  if (gClock.joinable()) gClock.join();
  lock.lock();
  CloseWav();
}

void StartClock() {
  if (gClockRun.load()) return;
  // Registered after every static object of this file is built, so it runs
  // before they are destroyed.
  static const bool registered = std::atexit(StopClockAtExit) == 0;
  (void)registered;
  gClockRun.store(true);
  gClock = std::thread(ClockLoop);
}

void StopClockIfIdle(std::unique_lock<std::mutex> &lock) {
  if (gRing.open || gMusic.open || !gClockRun.load()) return;
  gClockRun.store(false);
  lock.unlock();
  if (gClock.joinable()) gClock.join();
  lock.lock();
  CloseWav();
  gCaptureRate = 0;
}

// ---- SDL2 -------------------------------------------------------------------------------

SDL_AudioDeviceID gSdlRing = 0, gSdlMusic = 0;
// The music's device stays open from the first tune on, paused between
// tunes: each open of a device is slow and noisy on some systems.
uint32_t gSdlMusicRate = 0;
int gSdlMusicChannels = 0;
bool gSdlAudioUp = false;
uint32_t gDeviceOpens = 0;

void SdlRingCallback(void *, Uint8 *stream, int len) {
  auto *out = reinterpret_cast<int16_t *>(stream);
  const int ch = gRing.channels;
  const uint32_t frames = uint32_t(len) / uint32_t(2 * ch);
  uint64_t pos = gRing.played.load();
  for (uint32_t i = 0; i < frames; ++i, ++pos) {
    int16_t *f = &gRing.samples[size_t(pos % gRing.frames) * ch];
    for (int c = 0; c < ch; ++c) out[size_t(i) * ch + c] = Sample(f[c]).exchange(0, std::memory_order_relaxed);
  }
  gRing.played.store(pos);
}

// Runs under the device's lock, which guards the pull against a close.
void SdlMusicCallback(void *, Uint8 *stream, int len) {
  std::memset(stream, 0, size_t(len));
  if (gMusic.pull && gMusic.channels > 0)
    gMusic.pull(reinterpret_cast<int16_t *>(stream), uint32_t(len) / uint32_t(2 * gMusic.channels), gMusic.user);
}

bool SdlAudio() {
  if (!gSdlAudioUp) gSdlAudioUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return gSdlAudioUp;
}

SDL_AudioDeviceID SdlOpen(uint32_t rate, int channels, SDL_AudioCallback callback) {
  SDL_AudioSpec want{}, have{};
  want.freq = int(rate);
  want.format = AUDIO_S16SYS;
  want.channels = uint8_t(channels);
  want.samples = 256;
  want.callback = callback;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device) ++gDeviceOpens;
  return device;
}

}  // namespace

AudioBackend AUDIO_fromenvironment() {
  const char *capture = std::getenv("QRL_AUDIO_CAPTURE");
  if (capture && *capture) return AudioBackend::kWav;
  const char *kind = std::getenv("QRL_AUDIO");
  if (kind && std::string(kind) == "null") return AudioBackend::kNull;
  if (kind && std::string(kind) == "sdl") return AudioBackend::kSdl;
  // Headless, the program opens no device, as it opens no window.
  if (PLAT_IsHeadless()) return AudioBackend::kNull;
  return AudioBackend::kSdl;
}

void AUDIO_use(AudioBackend backend) {
  std::lock_guard<std::mutex> lock(gMutex);
  gBackend = backend;
  gChosen = true;
  gRestores = 0;
  gStallReads = 0;
}

AudioBackend AUDIO_backend() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gChosen) {
    gBackend = AUDIO_fromenvironment();
    gChosen = true;
  }
  return gBackend;
}

int32_t AUDIO_probe() {
  const AudioBackend backend = AUDIO_backend();
  std::lock_guard<std::mutex> lock(gMutex);
  if (backend == AudioBackend::kNone) return -10;
  if (backend == AudioBackend::kSdl && !SdlAudio()) return -10;
  return 0;
}

int32_t AUDIO_open(uint32_t rate, int channels, uint32_t frames) {
  const AudioBackend backend = AUDIO_backend();
  std::unique_lock<std::mutex> lock(gMutex);
  if (gRing.open || channels < 1 || channels > 2 || frames == 0 || rate == 0) return -1;
  if (backend == AudioBackend::kNone) return -10;
  if (backend == AudioBackend::kSdl && !SdlAudio()) return -10;
  gRing.samples.assign(size_t(frames) * channels, 0);
  gRing.rate = rate;
  gRing.channels = channels;
  gRing.frames = frames;
  gRing.played.store(0);
  if (backend == AudioBackend::kSdl) {
    gSdlRing = SdlOpen(rate, channels, SdlRingCallback);
    if (!gSdlRing) return -1;
    SDL_PauseAudioDevice(gSdlRing, 0);
  } else {
    StartCapture(rate);
    StartClock();
  }
  gRing.open = true;
  return 0;
}

void AUDIO_ringwrite(uint32_t at, const int16_t *samples, uint32_t frames) {
  if (!gRing.open || at >= gRing.frames) return;
  const size_t count = size_t(std::min(frames, gRing.frames - at)) * size_t(gRing.channels);
  int16_t *to = gRing.samples.data() + size_t(at) * size_t(gRing.channels);
  for (size_t i = 0; i < count; ++i) Sample(to[i]).store(samples ? samples[i] : int16_t{0}, std::memory_order_relaxed);
}

uint32_t AUDIO_playposition() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gRing.open) return 0;
  const auto now = uint32_t(gRing.played.load() % gRing.frames);
  if (gStallReads > 0) {
    --gStallReads;
    return gStuckPosition;
  }
  gStuckPosition = now;
  return now;
}

uint64_t AUDIO_playedframes() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gRing.open) return 0;
  const uint64_t now = gRing.played.load();
  if (gStallReads > 0) {
    --gStallReads;
    return gStuckPlayed;
  }
  gStuckPlayed = now;
  return now;
}

void AUDIO_writerpause(uint32_t ms) {
  if (ms == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void AUDIO_restore() {
  std::lock_guard<std::mutex> lock(gMutex);
  ++gRestores;
  gStallReads = 0;
  if (gSdlRing) SDL_PauseAudioDevice(gSdlRing, 0);
}

void AUDIO_close() {
  std::unique_lock<std::mutex> lock(gMutex);
  if (!gRing.open) return;
  if (gSdlRing) {
    lock.unlock();
    SDL_CloseAudioDevice(gSdlRing);
    lock.lock();
    gSdlRing = 0;
  }
  gRing.open = false;
  StopClockIfIdle(lock);
}

bool AUDIO_isopen() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gRing.open;
}

int32_t AUDIO_openmusic(uint32_t rate, int channels, AudioPull pull, void *user) {
  const AudioBackend backend = AUDIO_backend();
  std::unique_lock<std::mutex> lock(gMutex);
  if (gMusic.open || !pull || channels < 1 || channels > 2 || rate == 0) return -1;
  if (backend == AudioBackend::kNone) return -10;
  if (backend == AudioBackend::kSdl && !SdlAudio()) return -10;
  gMusicPhase = 0;
  if (backend == AudioBackend::kSdl) {
    if (gSdlMusic && (gSdlMusicRate != rate || gSdlMusicChannels != channels)) {
      const SDL_AudioDeviceID old = gSdlMusic;
      gSdlMusic = 0;
      lock.unlock();
      SDL_CloseAudioDevice(old);
      lock.lock();
    }
    if (!gSdlMusic) {
      gMusic = Music{};
      gSdlMusic = SdlOpen(rate, channels, SdlMusicCallback);
      if (!gSdlMusic) return -1;
      gSdlMusicRate = rate;
      gSdlMusicChannels = channels;
    }
    SDL_LockAudioDevice(gSdlMusic);
    gMusic.rate = rate;
    gMusic.channels = channels;
    gMusic.pull = pull;
    gMusic.user = user;
    gMusic.open = true;
    SDL_UnlockAudioDevice(gSdlMusic);
    SDL_PauseAudioDevice(gSdlMusic, 0);
    return 0;
  }
  gMusic.rate = rate;
  gMusic.channels = channels;
  gMusic.pull = pull;
  gMusic.user = user;
  StartCapture(rate);
  StartClock();
  gMusic.open = true;
  return 0;
}

void AUDIO_closemusic() {
  std::unique_lock<std::mutex> lock(gMutex);
  if (!gMusic.open) return;
  if (gSdlMusic) {
    // The device stays open for the next tune, silent: once the lock is
    // let go no callback reaches the old pull.
    SDL_PauseAudioDevice(gSdlMusic, 1);
    SDL_LockAudioDevice(gSdlMusic);
    gMusic.open = false;
    gMusic.pull = nullptr;
    gMusic.user = nullptr;
    SDL_UnlockAudioDevice(gSdlMusic);
    return;
  }
  gMusic.open = false;
  StopClockIfIdle(lock);
}

uint32_t AUDIO_deviceopens() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gDeviceOpens;
}

void AUDIO_nullsetstepped(bool stepped) {
  std::lock_guard<std::mutex> lock(gMutex);
  gStepped = stepped;
}

void AUDIO_nullstep(uint32_t frames) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (Virtual()) Consume(frames);
}

void AUDIO_nullstall(int reads) {
  std::lock_guard<std::mutex> lock(gMutex);
  gStallReads = reads;
  gStuckPosition = gRing.open ? uint32_t(gRing.played.load() % gRing.frames) : 0;
  gStuckPlayed = gRing.open ? gRing.played.load() : 0;
}

uint32_t AUDIO_restores() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gRestores;
}

std::vector<int16_t> AUDIO_takecapture() {
  std::lock_guard<std::mutex> lock(gMutex);
  TrimCapture();
  std::vector<int16_t> out;
  out.swap(gCapture);
  return out;
}

uint32_t AUDIO_capturerate() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gCaptureRate;
}
