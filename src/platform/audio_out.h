// The sound output: one looping ring of 16-bit frames that the sound
// library's service thread writes ahead of a play position, and one pulled
// stream for the music, which must play without the sound library. Three
// backends answer: SDL2 (the speakers), null (a virtual clock, run by real
// time or stepped by a caller; nothing is heard) and WAV capture (the null
// clock on real time, everything heard written to a file). The null and WAV
// backends also keep what was played for a caller to read back.
#pragma once

#include <cstdint>
#include <vector>

enum class AudioBackend { kNone, kNull, kWav, kSdl };

// The backend the environment asks for: QRL_AUDIO_CAPTURE=file gives WAV,
// QRL_AUDIO=null the null clock, QRL_AUDIO=sdl SDL2; otherwise a headless
// run has the null clock (it opens no device, as it opens no window) and
// any other SDL2.
AudioBackend AUDIO_fromenvironment();
// Chooses the backend for the next opens (kNone: no driver).
void AUDIO_use(AudioBackend backend);
AudioBackend AUDIO_backend();

// 0 when the backend has a device to open, else -10.
int32_t AUDIO_probe();
// 0; -10 when the backend has no device; -1 when the device refused.
int32_t AUDIO_open(uint32_t rate, int channels, uint32_t frames);
// Writes frames into the ring from frame offset at (the caller keeps at and
// frames within the ring); null samples write silence. The player takes the
// ring on a thread of its own while the writer works ahead of it, so every
// sample passes as a relaxed atomic: a player that overtakes the writer
// hears whatever the ring holds, never an undefined value.
void AUDIO_ringwrite(uint32_t at, const int16_t *samples, uint32_t frames);
// The play position in frames within the ring.
uint32_t AUDIO_playposition();
// Frames played since the ring was opened: the position with the ring's
// laps counted, so a writer held up for longer than the ring lasts still
// knows how far the player went. What the player has played it clears, so
// a lap replays silence, never old sound.
uint64_t AUDIO_playedframes();
// Picks a stalled device up again.
void AUDIO_restore();
// The pause between two passes of the ring's writer: on the wall clock, as
// every backend plays, whatever clock a test has set (on a test clock an
// ordinary sleep returns at once and moves that clock: the writer would spin
// and move a game's time under it).
void AUDIO_writerpause(uint32_t ms);
void AUDIO_close();
bool AUDIO_isopen();

// The music stream: pull writes frames of interleaved 16-bit samples from
// the audio thread (or the null clock's caller). 0, -10 or -1 as above.
// A close keeps SDL2's device open and silent for the next open at the same
// rate and channels.
using AudioPull = void (*)(int16_t *out, uint32_t frames, void *user);
int32_t AUDIO_openmusic(uint32_t rate, int channels, AudioPull pull, void *user);
void AUDIO_closemusic();
// Devices SDL2 opened in this process, the ring's and the music's.
uint32_t AUDIO_deviceopens();

// ---- the null clock -------------------------------------------------------------------

// Stepped: the clock moves only by AUDIO_nullstep; otherwise by real time.
void AUDIO_nullsetstepped(bool stepped);
// Plays frames of the open streams (at the ring's rate, or the music's when
// no ring is open).
void AUDIO_nullstep(uint32_t frames);
// The play position stays put for the next reads of it.
void AUDIO_nullstall(int reads);
// Restores asked for since the backend was chosen.
uint32_t AUDIO_restores();
// What the null and WAV backends played: interleaved stereo at the capture
// rate (the first stream opened sets it), at most its last minute. Taken
// out, so the next call returns what came after.
std::vector<int16_t> AUDIO_takecapture();
uint32_t AUDIO_capturerate();
