// Sound outside a round: the menu clicks, the front-end and team-cup music
// loops, and the driving range's and the clubhouse's ambience (a quiet base
// loop under short sounds that recur at random, some crossing the stereo
// field).
#pragma once

#include <cstdint>

class SoundObject;

inline constexpr int32_t kMenuSoundCount = 9;
// Fade of a scene's sounds when it stops, and of a music loop, in ticks of
// the library's volume ramp (10 ms).
inline constexpr int32_t kSceneStopFade = 30;
inline constexpr int32_t kMusicStopFade = 150;
// Every sound fades this long when a scene or music starts.
inline constexpr int32_t kSceneStartFade = 100;
// A scene or music starts as if it had begun this long ago, so that its
// first sounds do not all wait a whole interval.
inline constexpr uint32_t kSceneHeadStartMs = 4000;
// Leaving, a menu click is given this long to finish.
inline constexpr uint32_t kMenuSoundDrainMs = 2000;

void CreateMenuSounds();
// 0 "default" (every control's click), 1 "action", 2 "cancel", 3 "next",
// 4 "prev", 5 "switch", 6 "slide", 7 "camera", 8 "phone"; null before
// CreateMenuSounds and for any other index.
SoundObject *GetMenuSound(int32_t index);
void ReleaseMenuSounds();

void StartRangeAmbience();
void StopRangeAmbience();
void StartClubhouseAmbience();
void StopClubhouseAmbience();
void ReleaseRangeAmbience();
void StartShellMusic();
void StopShellMusic();
void StartKelmarCupMusic();
void StopKelmarCupMusic();
void StopAmbienceAndMusic();

// The scenes' parts, as they stand (null when not made): the base loop and
// layer i of the range (0..20) and the clubhouse (0..10).
SoundObject *RangeBaseLoop();
SoundObject *RangeLayer(int32_t index);
SoundObject *ClubhouseBaseLoop();
SoundObject *ClubhouseLayer(int32_t index);
SoundObject *ShellMusic();
SoundObject *KelmarCupMusic();
bool RangeAmbienceOn();
bool ClubhouseAmbienceOn();
bool ShellMusicOn();
bool KelmarCupMusicOn();
