/*
 * Plays the sounds heard outside a round from two layer tables, two scene records and two music
 * records, each record pairing its sound objects with an on flag. A start passes one gate, fades
 * whatever is sounding, makes the objects still missing and sets the flag. A scene plays its base
 * loop directly, while its layers are only given a repeat interval and recur on their own. A stop
 * fades the objects but keeps them, so the next start can reuse them. Menu clicks live in a
 * separate array that CreateGameSounds also fills.
 */
#include "audio/ambience.h"

#include <iterator>

#include "audio/game_sounds.h"
#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"

namespace {

// A name's position is the index callers pass to GetMenuSound, so reordering the list changes
// which click they get.
constexpr const char *kMenuSoundNames[kMenuSoundCount] = {"default", "action", "cancel", "next", "prev",
                                                          "switch",  "slide",  "camera", "phone"};
SoundObject *gMenuSounds[kMenuSoundCount] = {};

// One recurring sound of a scene. StartScene copies the ranges into the sound object when it makes
// it, but the interval at every start.
struct Layer {
  const char *name;
  // The pan pair is ordered, not low and high: the two "cleats" rows use 0 to 127 and 127 to 0,
  // one for each direction of travel.
  int32_t volLow, volHigh, pitchLow, pitchHigh, panFirst, panSecond;
  int32_t sweep;
  // Milliseconds: 20000 lets a layer recur about every 20 s.
  int32_t interval;
};

constexpr Layer kRangeLayers[] = {
    {"drive01", 30, 127, 54, 84, 10, 117, 0, 20000},
    {"drive02", 30, 127, 54, 84, 10, 117, 0, 20000},
    {"drive03", 30, 127, 54, 84, 10, 117, 0, 20000},
    {"drive04", 30, 127, 54, 84, 10, 117, 0, 20000},
    {"drive05", 30, 127, 54, 84, 10, 117, 0, 20000},
    {"drive06", 30, 127, 54, 84, 10, 117, 0, 20000},
    {"drive07", 30, 127, 54, 84, 10, 117, 0, 20000},
    {"bucket01", 30, 64, 58, 70, 54, 74, 0, 120000},
    {"bucket02", 30, 64, 58, 70, 54, 74, 0, 120000},
    {"bucket03", 30, 64, 58, 70, 54, 74, 0, 120000},
    {"bird01_m", 10, 40, 40, 80, 10, 117, 0, 130000},
    {"bird02_m", 10, 40, 40, 80, 10, 117, 0, 70000},
    {"bird03_m", 10, 40, 40, 80, 10, 117, 0, 20000},
    {"thrsh1", 10, 30, 40, 80, 10, 117, 0, 130000},
    {"thrsh3", 10, 30, 40, 80, 10, 117, 0, 50000},
    {"thrsh4", 10, 30, 40, 80, 10, 117, 0, 130000},
    {"crows2", 10, 35, 40, 80, 10, 117, 0, 130000},
    {"rngannc1", 100, 127, 58, 70, 64, 64, 0, 180000},
    {"rngannc2", 100, 127, 58, 70, 64, 64, 0, 180000},
    {"cleats", 20, 55, 50, 80, 0, 127, 1, 100000},
    {"cleats", 20, 55, 50, 80, 127, 0, 1, 100000},
};

constexpr Layer kClubhouseLayers[] = {
    {"bar1", 30, 60, 50, 78, 20, 100, 0, 9000},      {"bar2", 30, 60, 50, 78, 20, 100, 0, 9000},
    {"cashreg1", 10, 28, 60, 69, 20, 30, 0, 40000},  {"cashreg2", 10, 28, 60, 69, 20, 30, 0, 40000},
    {"chatter1", 30, 70, 55, 75, 20, 100, 0, 9000},  {"chatter2", 50, 80, 55, 75, 20, 100, 0, 9000},
    {"chatter3", 50, 80, 55, 75, 20, 100, 0, 9000},  {"clinks", 50, 90, 50, 80, 20, 100, 0, 8000},
    {"door1", 10, 20, 40, 80, 90, 100, 0, 50000},    {"door2", 10, 20, 40, 80, 90, 100, 0, 50000},
    {"phone", 10, 24, 64, 64, 70, 80, 0, 30000},
};

constexpr int32_t kRangeLayerCount = static_cast<int32_t>(std::size(kRangeLayers));
constexpr int32_t kClubhouseLayerCount = static_cast<int32_t>(std::size(kClubhouseLayers));

struct Scene {
  const char *base;
  const Layer *layers;
  int32_t count;
  SoundObject *baseLoop = nullptr;
  // Sized for the range, the longer table with 21 rows; the clubhouse uses the first 11 slots. A
  // scene table longer than the range's would run past the end.
  SoundObject *objects[kRangeLayerCount] = {};
  bool on = false;
};
Scene gRange{"range", kRangeLayers, kRangeLayerCount};
Scene gClubhouse{"clubhous", kClubhouseLayers, kClubhouseLayerCount};

struct Music {
  const char *name;
  SoundObject *loop = nullptr;
  bool on = false;
};
Music gShell{"shellmus"};
Music gCup{"kcupmus"};

// An unfilled gameInPlay link counts as no game in play. Both the menu and the game sound
// preference must be on.
bool MayStart() {
  const bool inPlay = gSoundGameLink.gameInPlay && gSoundGameLink.gameInPlay();
  return !inPlay && gGolfPrefs.GetMenuSounds() && gGolfPrefs.GetGameSounds();
}

// At tick 10000 the shared gFrameTick becomes 6000, so an interval counted from it is already 4000
// ms along.
void HeadStart() { gFrameTick = PLAT_GetTickCount() - kSceneHeadStartMs; }

// The first two calls come before the gate, so load failures are reset and the game and menu
// sounds are made even when the scene itself is refused.
void StartScene(Scene &s) {
  ResetSoundLoadFailures();
  CreateGameSounds();
  if (!MayStart() || s.on) return;
  // Must come before the new sounds start, or the fade would take them down as well.
  FadeOutAllSounds(kSceneStartFade);
  HeadStart();
  if (!s.baseLoop) {
    s.baseLoop = new (std::nothrow) SoundObject(s.base, kSndUnloadWhenDone, nullptr);
    if (s.baseLoop) {
      // Silent at first, it glides to a random level and draws a new one
      // about every 5 s.
      s.baseLoop->SetVolumeRange(60, 94);
      s.baseLoop->SetVolume(0);
      s.baseLoop->SetPitchRange(54, 70);
      s.baseLoop->SetGlideTime(5000);
      s.baseLoop->SetRepeatInterval(5000);
    }
  }
  if (s.baseLoop) {
    // Set again here because a base loop kept from an earlier start skips the block above.
    s.baseLoop->SetRepeatInterval(5000);
    s.baseLoop->Play();
  }
  for (int32_t i = 0; i < s.count; ++i) {
    const Layer &l = s.layers[i];
    // A reference, so a new object lands in the scene's own slot. If allocation fails the slot
    // stays null, and the next start tries again.
    SoundObject *&o = s.objects[i];
    if (!o) {
      const uint32_t flags = kSndUnloadWhenDone | kSndLoadOnPlay | (l.sweep ? kSndPanSweep : 0u);
      o = new (std::nothrow) SoundObject(l.name, flags, nullptr);
      if (!o) continue;
      o->SetVolumeRange(l.volLow, l.volHigh);
      o->SetPitchRange(l.pitchLow, l.pitchHigh);
      o->SetPanRange(l.panFirst, l.panSecond);
    }
    // Needed for reused objects too, since StopScene sets their interval to -1.
    o->SetRepeatInterval(l.interval);
  }
  s.on = true;
}

void StopScene(Scene &s) {
  if (!s.on) return;
  if (s.baseLoop) s.baseLoop->FadeOut(kSceneStopFade);
  for (int32_t i = 0; i < s.count; ++i) {
    if (SoundObject *o = s.objects[i]) {
      // Ends the recurrence before the fade, so the layer does not come back after the scene has
      // stopped.
      o->SetRepeatInterval(-1);
      o->FadeOut(kSceneStopFade);
    }
  }
  s.on = false;
}

void StartMusic(Music &m, Music &other) {
  ResetSoundLoadFailures();
  CreateGameSounds();
  if (!MayStart() || m.on) return;
  FadeOutAllSounds(kSceneStartFade);
  // The fade above has silenced the other loop too. Were its flag left on, the next StartMusic for
  // it would return early and play nothing.
  other.on = false;
  HeadStart();
  if (!m.loop) {
    m.loop = new (std::nothrow) SoundObject(m.name, kSndUnloadWhenDone, nullptr);
    if (m.loop) m.loop->SetVolume(110);
  }
  if (m.loop) m.loop->Play();
  m.on = true;
}

void StopMusic(Music &m) {
  if (!m.on) return;
  if (m.loop) m.loop->FadeOut(kMusicStopFade);
  m.on = false;
}

// Bounded by the scene's own count, not the array's size, so clubhouse index 11 gives null.
SoundObject *LayerOf(const Scene &s, int32_t i) { return i >= 0 && i < s.count ? s.objects[i] : nullptr; }

}  // namespace

void CreateMenuSounds() {
  for (int32_t i = 0; i < kMenuSoundCount; ++i) {
    if (gMenuSounds[i]) continue;
    gMenuSounds[i] = new (std::nothrow) SoundObject(kMenuSoundNames[i], 0, nullptr);
    if (gMenuSounds[i]) gMenuSounds[i]->SetVolume(70);
  }
}

SoundObject *GetMenuSound(int32_t index) {
  return index >= 0 && index < kMenuSoundCount ? gMenuSounds[index] : nullptr;
}

// Blocks the caller while clicks finish. The clock starts anew for each sound, so the waits can
// add up: nine sounds that never end would take about 18 s.
void ReleaseMenuSounds() {
  for (SoundObject *&o : gMenuSounds) {
    if (!o) continue;
    // A click still sounding finishes, but a sound that never ends (a
    // looping file) does not hold the shut-down for longer than this.
    const uint32_t start = PLAT_GetTickCount();
    while (o->IsPlaying() && PLAT_GetTickCount() - start < kMenuSoundDrainMs) PLAT_Sleep(10);
    delete o;
    o = nullptr;
  }
}

void StartRangeAmbience() { StartScene(gRange); }
void StopRangeAmbience() { StopScene(gRange); }
void StartClubhouseAmbience() { StartScene(gClubhouse); }
void StopClubhouseAmbience() { StopScene(gClubhouse); }

void ReleaseRangeAmbience() {
  delete gRange.baseLoop;
  gRange.baseLoop = nullptr;
  // Clearing each pointer keeps RangeLayer from handing out a deleted object.
  for (SoundObject *&o : gRange.objects) {
    delete o;
    o = nullptr;
  }
}

void StartShellMusic() { StartMusic(gShell, gCup); }
void StopShellMusic() { StopMusic(gShell); }
void StartKelmarCupMusic() { StartMusic(gCup, gShell); }
void StopKelmarCupMusic() { StopMusic(gCup); }

// Can be called at any time, as each stop returns at once when its flag is off.
void StopAmbienceAndMusic() {
  StopRangeAmbience();
  StopClubhouseAmbience();
  StopShellMusic();
  StopKelmarCupMusic();
}

SoundObject *RangeBaseLoop() { return gRange.baseLoop; }
SoundObject *RangeLayer(int32_t index) { return LayerOf(gRange, index); }
SoundObject *ClubhouseBaseLoop() { return gClubhouse.baseLoop; }
SoundObject *ClubhouseLayer(int32_t index) { return LayerOf(gClubhouse, index); }
SoundObject *ShellMusic() { return gShell.loop; }
SoundObject *KelmarCupMusic() { return gCup.loop; }
bool RangeAmbienceOn() { return gRange.on; }
bool ClubhouseAmbienceOn() { return gClubhouse.on; }
bool ShellMusicOn() { return gShell.on; }
bool KelmarCupMusicOn() { return gCup.on; }
