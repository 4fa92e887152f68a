#include "audio/sound_object.h"

#include "platform/platform.h"

namespace {
uint32_t gPlayLength = 0;
}  // namespace

SoundObject::SoundObject(const char *name, uint32_t, int32_t) : name_(name ? name : "") {}

void SoundObject::Play() {
  playing_ = true;
  started_ = PLAT_GetTickCount();
  SoundPlayLog().push_back(name_);
  SoundPlayDetails().push_back({name_, volumeLow_, volumeHigh_, pitchLow_, pitchHigh_, pan_});
}

int32_t SoundObject::IsPlaying() {
  if (playing_ && PLAT_GetTickCount() - started_ >= gPlayLength) playing_ = false;
  return playing_ ? 1 : 0;
}

SoundObject *GetMenuSound(int32_t index) {
  // Static objects: they outlive every control that points at them.
  static SoundObject sounds[7] = {{"default", 0, 0}, {"action", 0, 0}, {"cancel", 0, 0}, {"next", 0, 0},
                                  {"prev", 0, 0},    {"", 0, 0},       {"slide", 0, 0}};
  if (index < 0 || index >= 7 || index == 5) return nullptr;
  return &sounds[index];
}

void SetSoundPlayLength(uint32_t milliseconds) { gPlayLength = milliseconds; }

std::vector<std::string> &SoundPlayLog() {
  static std::vector<std::string> log;
  return log;
}

std::vector<SoundPlay> &SoundPlayDetails() {
  static std::vector<SoundPlay> log;
  return log;
}
