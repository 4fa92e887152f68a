/*
 * Builds the round's sound objects from fixed tables and hands them out by landing surface, by
 * name or by crowd group. CreateGameSounds fills empty slots and can be repeated; the delete
 * functions clear the slots so a later call can fill them again. Course sounds are added one at a
 * time to a bounded table and stay silent until StartAmbientLoops gives them their intervals.
 * Facts about the shot, the wind and the game come through gSoundGameLink, so the code here needs
 * no direct tie to the game rules.
 */
#include "audio/game_sounds.h"

#include <algorithm>
#include <array>
#include <string>

#include "audio/ambience.h"
#include "audio/sound_object.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_file.h"
#include "sys/util/rand.h"

SoundGameLink gSoundGameLink;
SoundObject *gCrowdReaction = nullptr;

namespace {

// Names the volume and pitch variation ApplyPreset gives a new effect. CreateGameSounds also tests
// kAdvice to decide which effects not to reload early.
enum class Preset : uint8_t { kNone, kWide, kMedium, kNarrow, kForeNear, kAdvice };

// Each row makes its own object, even where names repeat: "hitrough" serves surfaces 3, 4, 9 and
// 12 with four objects.
struct EffectRow {
  const char *name;
  uint32_t flags;
  Preset preset;
  int32_t surface;  // the landing code, 0 for other effects
};

// In the order the set is made.
constexpr EffectRow kEffects[] = {
    {"forenear", 5, Preset::kForeNear, 0},
    {"wind-22s", 0, Preset::kNone, 0},
    {"windgust", 0, Preset::kNone, 0},
    {"landfway", 0, Preset::kNarrow, 1},
    {"landtrap", 0, Preset::kMedium, 2},
    {"hitrough", 0, Preset::kNarrow, 3},
    {"hitrough", 0, Preset::kNarrow, 4},
    {"inwater", 0, Preset::kMedium, 5},
    {"landfway", 0, Preset::kNarrow, 6},
    {"landgren", 0, Preset::kNarrow, 7},
    {"landtrap", 0, Preset::kMedium, 8},
    {"hitrough", 0, Preset::kNarrow, 9},
    {"hitpath", 0, Preset::kMedium, 10},
    {"landgren", 0, Preset::kNarrow, 11},
    {"hitrough", 0, Preset::kNarrow, 12},
    {"landfway", 0, Preset::kNarrow, 13},
    {"landfway", 0, Preset::kNarrow, 14},
    {"landfway", 0, Preset::kNarrow, 15},
    {"hitpath.bnk", 0, Preset::kMedium, 0},
    {"skipcup.bnk", 0, Preset::kNarrow, 0},
    {"intocup1.bnk", 0, Preset::kNarrow, 0},
    {"intocup2.bnk", 0, Preset::kNarrow, 0},
    {"intocup3.bnk", 0, Preset::kNarrow, 0},
    {"hitbush.bnk", 0, Preset::kWide, 0},
    {"hitsign.bnk", 0, Preset::kMedium, 0},
    {"hitlevs.bnk", 0, Preset::kWide, 0},
    {"hitpin.bnk", 0, Preset::kNarrow, 0},
    {"sandwedg.bnk", 0, Preset::kNarrow, 0},
    {"putter.bnk", 0, Preset::kNarrow, 0},
    {"mtldrvr.bnk", 0, Preset::kNarrow, 0},
    {"ironfway.bnk", 0, Preset::kNarrow, 0},
    {"ironruff.bnk", 0, Preset::kNarrow, 0},
    {"woodfway.bnk", 0, Preset::kNarrow, 0},
    {"woodrgh1.bnk", 0, Preset::kNarrow, 0},
    {"woodrgh2.bnk", 0, Preset::kNarrow, 0},
    {"3woodchp.bnk", 0, Preset::kNarrow, 0},
    {"chiprugh.bnk", 0, Preset::kNarrow, 0},
    {"chipfair.bnk", 0, Preset::kNarrow, 0},
    {"ironpine.bnk", 0, Preset::kNarrow, 0},
    {"playsafe.bnk", 0, Preset::kAdvice, 0},
    {"goforit.bnk", 0, Preset::kAdvice, 0},
};
constexpr size_t kEffectCount = std::size(kEffects);
// Positions in kEffects. A row inserted above the wind rows must move these too, and
// CreateGameSounds likewise relies on "forenear" being row 0.
constexpr size_t kWindLoopRow = 1, kWindGustRow = 2;
std::array<SoundObject *, kEffectCount> gEffects{};

// Short groups are padded with null, and NextClipVariant takes the first null as the group's end.
// Names must therefore be packed from the left, with at least one in each group.
const char *const kCrowdClips[kCrowdGroups][kCrowdClipsPerGroup] = {
    {"QRLGTC01", "QRLGTC02", "QRLGTC03", "QRLGTC05", "QRLGTC06", "QRLGTC07", "QRLGTC08"},
    {"QRLVGC01", "QRLVGC02", "QRLVGC03", "QRLVGC04", "QRLVGC05", "QRLVGC06", "QRLVGC07", "QRLVGC08"},
    {"QRLGOC01", "QRLGOC02", "QRLGOC03", "QRLGOC04", "QRLGOC05", "QRLGOC06", "QRLGOC07", "QRLGOC08",
     "QRLGOC09", "QRLGOC10"},
    {"QRLFAC01", "QRLFAC02", "QRLFAC03", "QRLFAC04", "QRLFAC05", "QRLFAC06"},
    {"QRLDPC01", "QRLDPC02", "QRLDPC03", "QRLDPC04", "QRLDPC05", "QRLDPC06", "QRLDPC07", "QRLDPC08",
     "QRLDPC09", "QRLDPC10", "QRLDPC11", "QRLDPC12", "QRLDPC13"},
    {"QRLSS101", "QRLSS102", "QRLSS103", "QRLSS104", "QRLSS105", "QRLSS106", "QRLSS107"},
    {"QRLSS201", "QRLSS202"},
};
SoundObject *gCrowd[kCrowdGroups][kCrowdClipsPerGroup] = {};
// The clip each group plays next. Releasing the sounds does not reset it, so the rotation carries
// on with the new set.
int32_t gCrowdIndex[kCrowdGroups] = {};

struct CourseSoundEntry {
  SoundObject *object;
  // Milliseconds, kept outside the object because StopAmbientLoops overwrites the object's own
  // interval with -1.
  int32_t interval;
};
std::array<CourseSoundEntry, kMaxCourseSounds> gCourseSounds{};
int32_t gCourseSoundCount = 0;

void ApplyPreset(SoundObject &o, Preset p) {
  switch (p) {
    case Preset::kWide:
      o.SetVariationWide();
      break;
    case Preset::kMedium:
      o.SetVariationMedium();
      break;
    case Preset::kNarrow:
      o.SetVariationNarrow();
      break;
    case Preset::kForeNear:
      o.SetVolumeRange(90, 127);
      o.SetPitchRange(59, 69);
      break;
    case Preset::kAdvice:
      o.SetVolumeRange(90, 100);
      break;
    // The wind sounds get no ranges here; ApplyAmbientMix sets them from the wind setting.
    case Preset::kNone:
      break;
  }
}

// Expects a lower-case name with its extension, as GameSound prepares it, and completes the row's
// name the same way: "windgust" matches "windgust.bnk".
bool Named(const EffectRow &row, const std::string &name) {
  std::string n = row.name;
  if (n.find('.') == std::string::npos) n += ".bnk";
  return n == name;
}

// Also clears gCrowdReaction when it refers to this object, so that a later fade does not reach a
// deleted sound.
void Destroy(SoundObject *&slot) {
  delete slot;
  if (gCrowdReaction == slot) gCrowdReaction = nullptr;
  slot = nullptr;
}

}  // namespace

void CreateGameSounds() {
  CreateMenuSounds();
  for (size_t i = 0; i < kEffectCount; ++i) {
    const EffectRow &row = kEffects[i];
    SoundObject *&slot = gEffects[i];
    if (!slot) {
      slot = new (std::nothrow) SoundObject(row.name, row.flags, nullptr);
      if (slot) ApplyPreset(*slot, row.preset);
    } else if (slot->PatchNumber() == -1) {
      // A patch number of -1 means no sound is loaded. The failure mark is cleared so that a file
      // that could not be loaded earlier gets another try.
      slot->ClearLoadFailed();
      // The shout and the caddie's advice load when they are played.
      if (i != 0 && row.preset != Preset::kAdvice) slot->Load();
    }
  }
  for (int32_t g = 0; g < kCrowdGroups; ++g)
    for (int32_t c = 0; c < kCrowdClipsPerGroup; ++c)
      if (kCrowdClips[g][c] && !gCrowd[g][c]) gCrowd[g][c] = CreateCrowdSound(kCrowdClips[g][c]);
}

// Loads its file only when played and lets go of it afterwards, so the many crowd clips do not all
// stay in memory. The caller owns the result, which is null when allocation fails.
SoundObject *CreateCrowdSound(const char *name) {
  auto *o = new (std::nothrow) SoundObject(name, kSndUnloadWhenDone | kSndLoadOnPlay, kCrowdFolder);
  if (!o) return nullptr;
  o->SetVolumeRange(90, 110);
  o->SetPitchRange(56, 74);
  return o;
}

SoundObject *NextClipVariant(int32_t group) {
  if (group < 0 || group >= kCrowdGroups) return nullptr;
  int32_t &index = gCrowdIndex[group];
  SoundObject *o = gCrowd[group][index];
  ++index;
  // Wraps at the table's edge or at the first null name. Group 6 has two clips, so its index runs
  // 0, 1, 0. The turn moves on even if the object is null.
  if (index >= kCrowdClipsPerGroup || !kCrowdClips[group][index]) index = 0;
  return o;
}

// Holed shots are judged by score and length. For the others the rules run in order and a later
// match replaces an earlier one, so their order matters. Example: a 22-yard putt under par stops
// 0.8 feet away, with ballPinDistance also 0.8 and no cup contact. The 15-yard rule gives 3, then
// the 20-yard rule gives 6, which is returned.
int32_t ChooseCrowdGroup(const CrowdShotFacts &f, int32_t holed) {
  const double len = f.shotLength, pin = f.pinDistance, ballPin = f.ballPinDistance;
  const bool putter = f.club == kCrowdPutterClub;
  if (holed) {
    if (f.strokes == 1) return 0;
    if (f.mode == 4 && f.decidesShootout) return 1;
    // Score against par, so -1 is a birdie. A par holed from 12 yards gives 1, from 19 yards 0 and
    // from 1 yard 3. Two or more over par gets no reaction.
    switch (f.strokes - f.par) {
      case -3:
      case -2:
        return 0;
      case -1:
        return len > 4 ? 1 : 2;
      case 0:
        if (len < 2) return 3;
        return len > 18 ? 0 : len > 11 ? 1 : 2;
      case 1:
        return len > 20 ? 0 : len > 14 ? 1 : len > 8 ? 2 : 3;
      default:
        return -1;
    }
  }
  // A shot that stays out gets a reaction only while the strokes played are still below par.
  if (f.strokes >= f.par) return -1;
  int32_t group = -1;
  if (len > 3) {
    if (pin <= 0.5 || (f.replayNearCup && pin < 8 && ballPin < 0.3)) group = 4;
  }
  if (pin <= 2 && len > 15 && putter) group = pin <= 0.75 ? 5 : ballPin < 0.5 ? 4 : 3;
  if (pin <= 3 && len > 20 && putter) group = pin <= 1 ? 6 : ballPin < 0.5 ? 4 : 3;
  if (f.cupContact) group = 4;
  if (!putter && pin <= 1.5 && len < 25) group = 2;
  if (len < 150) {
    // Replaces even the cup contact group: a 100-yard shot that touches the cup and ends 3 feet
    // away gives 2, not 4.
    if (len >= 25 && pin <= 4) group = 2;
  } else if (pin <= 5) {
    // From 150 yards up, a finish within 5 feet gives 1, or 0 from 240 yards.
    group = len < 240 ? 1 : 0;
  } else if (f.lastSurface == 7 || f.lastSurface == 11) {
    // Surfaces 7 and 11 are the two "landgren" rows in kEffects. A 270-yard shot ending there 20
    // feet from the pin gives 1; below 220 yards the group chosen so far stands.
    if (len >= 300)
      group = 0;
    else if (len >= 260)
      group = 1;
    else if (len >= 220)
      group = 2;
  }
  return group;
}

// Silent in practice, without shot facts and when no group fits. In those cases gCrowdReaction
// keeps the previous clip.
void PlayCrowdReaction(int32_t holed) {
  if (!gGolfPrefs.GetGameSounds()) return;
  CrowdShotFacts facts;
  if (!gSoundGameLink.shotFacts || !gSoundGameLink.shotFacts(facts)) return;
  if (facts.mode == 1) return;
  const int32_t group = ChooseCrowdGroup(facts, holed);
  if (group < 0) return;
  gCrowdReaction = NextClipVariant(group);
  if (gCrowdReaction) gCrowdReaction->Play();
}

// Changes nothing unless both wind objects exist and the setting is 0 to 2.
void ApplyAmbientMix(int32_t windSetting) {
  SoundObject *loop = gEffects[kWindLoopRow], *gust = gEffects[kWindGustRow];
  if (!gGolfPrefs.GetGameSounds() || !loop || !gust) return;
  // Negative gust ranges leave the gust object's ranges as they are, and a gust interval of -1
  // keeps gusts from recurring. Calm wind uses both, so it has the loop alone.
  struct Mix {
    int32_t volLow, volHigh, pitchLow, pitchHigh, glide, loopInterval, gustVolLow, gustVolHigh, gustPitchLow,
        gustPitchHigh, gustInterval;
  };
  static constexpr Mix kMixes[3] = {
      {15, 37, 54, 70, 1500, 2300, -1, -1, -1, -1, -1},
      {20, 64, 54, 80, 1100, 1400, 30, 80, 40, 100, 10000},
      {45, 95, 54, 110, 500, 400, 50, 120, 50, 127, 5000},
  };
  if (windSetting < 0 || windSetting > 2) return;
  const Mix &m = kMixes[windSetting];
  loop->SetVolumeRange(m.volLow, m.volHigh);
  loop->SetPitchRange(m.pitchLow, m.pitchHigh);
  loop->SetGlideTime(m.glide);
  loop->SetRepeatInterval(m.loopInterval);
  if (m.gustVolLow >= 0) {
    gust->SetVolumeRange(m.gustVolLow, m.gustVolHigh);
    gust->SetPitchRange(m.gustPitchLow, m.gustPitchHigh);
  }
  gust->SetRepeatInterval(m.gustInterval);
}

void SetAmbientMix() { ApplyAmbientMix(gSoundGameLink.windSetting ? gSoundGameLink.windSetting() : 0); }

// The mix comes first because StopAmbientLoops turned the loop's repeat off. Gusts and course
// sounds are not played here; their intervals bring them in.
void StartAmbientLoops() {
  if (!gGolfPrefs.GetGameSounds()) return;
  SetAmbientMix();
  if (SoundObject *loop = gEffects[kWindLoopRow]) loop->Play();
  for (int32_t i = 0; i < gCourseSoundCount; ++i)
    if (gCourseSounds[size_t(i)].object) gCourseSounds[size_t(i)].object->SetRepeatInterval(gCourseSounds[size_t(i)].interval);
}

void StopAmbientLoops() {
  if (!gGolfPrefs.GetGameSounds()) return;
  auto quiet = [](SoundObject *o) {
    if (!o) return;
    // Repeat goes off before the stop, so that the object does not start again by itself.
    o->SetRepeatInterval(-1);
    o->Stop();
  };
  quiet(gEffects[kWindLoopRow]);
  quiet(gEffects[kWindGustRow]);
  for (int32_t i = 0; i < gCourseSoundCount; ++i) quiet(gCourseSounds[size_t(i)].object);
}

const char *CourseSoundRefusal(const char *name, int32_t interval) {
  if (!name || !JW_IsPlainName(name)) return "the sound's name is not a plain file name";
  if (interval < 1) return "the sound's interval is below one second";
  return nullptr;
}

// The random draw comes before the check for a full table, so a valid line uses up one random
// number even when there is no room.
bool SpawnCrowdOneShot(const char *name, int32_t chance, int32_t interval, int32_t volume, int32_t pan) {
  if (CourseSoundRefusal(name, interval)) return false;
  if (SoundRand15() % 100 > chance || gCourseSoundCount >= kMaxCourseSounds) return false;
  auto *o = new (std::nothrow) SoundObject(name, kSndUnloadWhenDone, nullptr);
  if (!o) return false;
  // The object is made without kSndLoadOnPlay, so a missing file shows here at once and takes no
  // place in the table.
  if (o->PatchNumber() == -1) {
    delete o;
    return false;
  }
  // It loads again for each play and lets go of its file after.
  o->Unload();
  // Multiplied in 64 bits because the product can exceed an int32_t: 3,000,000 s is 3,000,000,000
  // ms, which is then cut to 86,400,000.
  const int32_t ms = static_cast<int32_t>(std::min<int64_t>(int64_t{interval} * 1000, kMaxCourseSoundIntervalMs));
  const int32_t v = std::clamp(volume, int32_t{0}, int32_t{127});
  // Volume 100 varies between 50 and 100; 200 is first cut to 127 and varies between 63 and 127.
  o->SetVolumeRange(v / 2, v);
  o->SetPitchRange(49, 89);
  if (pan < 0)
    o->SetPanRange(10, 117);
  else
    o->SetPanRange(pan, pan);
  gCourseSounds[size_t(gCourseSoundCount++)] = {o, ms};
  return true;
}

// Leaves the wind, club and cup effects alone. The emptied slots are filled by the next
// CreateGameSounds.
void DeleteLandingSounds() {
  for (size_t i = 0; i < kEffectCount; ++i)
    if (kEffects[i].surface != 0) Destroy(gEffects[i]);
}

void DeleteCourseSounds() {
  for (int32_t i = 0; i < gCourseSoundCount; ++i) Destroy(gCourseSounds[size_t(i)].object);
  gCourseSoundCount = 0;
}

// May block for a while, because ReleaseMenuSounds waits for clicks that are still sounding.
void ReleaseSoundSets() {
  for (SoundObject *&slot : gEffects) Destroy(slot);
  for (auto &group : gCrowd)
    for (SoundObject *&slot : group) Destroy(slot);
  DeleteCourseSounds();
  ReleaseMenuSounds();
  ReleaseRangeAmbience();
}

// The test for 0 keeps surface 0 from matching the effects that have no landing code.
SoundObject *LandingSound(int32_t surface) {
  for (size_t i = 0; i < kEffectCount; ++i)
    if (kEffects[i].surface != 0 && kEffects[i].surface == surface) return gEffects[i];
  return nullptr;
}

// Landing rows are passed over, since their names can repeat. "HitPath" becomes "hitpath.bnk" and
// finds the row without a surface, not the one for surface 10.
SoundObject *GameSound(const char *name) {
  if (!name) return nullptr;
  std::string n = name;
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (n.find('.') == std::string::npos) n += ".bnk";
  for (size_t i = 0; i < kEffectCount; ++i)
    if (kEffects[i].surface == 0 && Named(kEffects[i], n)) return gEffects[i];
  return nullptr;
}

// Also null for a clip number past the end of a shorter group.
SoundObject *CrowdClip(int32_t group, int32_t clip) {
  if (group < 0 || group >= kCrowdGroups || clip < 0 || clip >= kCrowdClipsPerGroup) return nullptr;
  return gCrowd[group][clip];
}
int32_t CourseSoundCount() { return gCourseSoundCount; }
SoundObject *CourseSound(int32_t index) {
  return index >= 0 && index < gCourseSoundCount ? gCourseSounds[size_t(index)].object : nullptr;
}
// In milliseconds, after the one-day limit; -1 for an index not in use.
int32_t CourseSoundInterval(int32_t index) {
  return index >= 0 && index < gCourseSoundCount ? gCourseSounds[size_t(index)].interval : -1;
}
SoundObject *WindLoop() { return gEffects[kWindLoopRow]; }
SoundObject *WindGusts() { return gEffects[kWindGustRow]; }
