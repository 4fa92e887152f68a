// Sound effect objects as the interface plays them: a sound bound to a bank
// or patch name, and the shared menu sounds. The sound library is not built
// yet: an object only keeps time. A played sound counts as playing for the
// play length (0 at start: it ends at once), and every play is written into
// a log the tests read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/jw/jw_mem.h"

class SoundObject : public JW_MemObject {
 public:
  // flags and folder: 0 for the interface's sounds.
  SoundObject(const char *name, uint32_t flags, int32_t folder);
  virtual ~SoundObject() = default;
  SoundObject(const SoundObject &) = delete;
  SoundObject &operator=(const SoundObject &) = delete;

  virtual void Play();
  virtual void Stop() { playing_ = false; }
  // Non-zero while its voice plays.
  virtual int32_t IsPlaying();
  virtual void FadeOut(uint32_t milliseconds) { Stop(); }
  // The next play's loudness and pitch are drawn from these ranges (0..127);
  // pan 0 left .. 127 right.
  virtual void SetVolumeRange(int32_t low, int32_t high) {
    volumeLow_ = low;
    volumeHigh_ = high;
  }
  virtual void SetPitchRange(int32_t low, int32_t high) {
    pitchLow_ = low;
    pitchHigh_ = high;
  }
  virtual void SetPan(int32_t pan) { pan_ = pan; }

  const std::string &Name() const { return name_; }

 private:
  std::string name_;
  int32_t volumeLow_ = 127, volumeHigh_ = 127;
  int32_t pitchLow_ = 64, pitchHigh_ = 64;
  int32_t pan_ = 64;
  bool playing_ = false;
  uint32_t started_ = 0;
};

// The shared menu sounds, never freed by their users: 0 "default" (every
// clickable control's click), 1 "action", 2 "cancel", 3 "next", 4 "prev",
// 6 "slide". Null for any other index.
SoundObject *GetMenuSound(int32_t index);

// How long a played sound counts as playing, in ticks of the platform clock.
void SetSoundPlayLength(uint32_t milliseconds);
// The names of the sounds played, in order.
std::vector<std::string> &SoundPlayLog();
// Every play with the ranges and pan it was given.
struct SoundPlay {
  std::string name;
  int32_t volumeLow, volumeHigh, pitchLow, pitchHigh, pan;
};
std::vector<SoundPlay> &SoundPlayDetails();
