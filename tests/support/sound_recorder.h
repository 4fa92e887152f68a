// A recording fake of the sound device for tests of the interface: every
// play the game asks for is logged by name (with the ranges and pan it was
// given), and a played sound counts as sounding for a set length of the
// platform clock. The game's sound sets are made, as the start-up makes
// them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audio/game_sounds.h"
#include "audio/sound_object.h"
#include "platform/platform.h"

struct SoundPlay {
  std::string name;
  int32_t volumeLow, volumeHigh, pitchLow, pitchHigh, pan;
};

namespace soundrec {

struct State {
  std::vector<std::string> names;
  std::vector<SoundPlay> plays;
  std::map<const SoundObject *, uint32_t> started;
  uint32_t length = 0;
};
inline State &S() {
  static State s;
  return s;
}

// The name as the game gave it: the ".bnk" the object adds is left off.
inline std::string GivenName(const std::string &name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".bnk") == 0 ? name.substr(0, name.size() - 4) : name;
}

inline void Played(const SoundObject &o) {
  S().names.push_back(GivenName(o.Name()));
  S().plays.push_back({GivenName(o.Name()), o.VolumeLow(), o.VolumeHigh(), o.PitchLow(), o.PitchHigh(), o.Pan()});
  S().started[&o] = PLAT_GetTickCount();
}

inline int32_t Playing(const SoundObject &o) {
  const auto it = S().started.find(&o);
  if (it == S().started.end()) return 0;
  if (PLAT_GetTickCount() - it->second >= S().length) {
    S().started.erase(it);
    return 0;
  }
  return 1;
}

}  // namespace soundrec

// Starts recording (again): the log is emptied and plays last 0 ms.
inline void RecordSounds() {
  static const SoundPlayWatch watch{soundrec::Played, soundrec::Playing};
  SetSoundPlayWatch(&watch);
  soundrec::S() = {};
  CreateGameSounds();
}

inline std::vector<std::string> &SoundPlayLog() { return soundrec::S().names; }
inline std::vector<SoundPlay> &SoundPlayDetails() { return soundrec::S().plays; }
inline void SetSoundPlayLength(uint32_t milliseconds) { soundrec::S().length = milliseconds; }
