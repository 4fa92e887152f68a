// The sounds of a round: the effects the ball and golfer animations start
// (landings, hits, the cup, club impacts), the wind loop and its gusts, the
// course's own sounds that recur at random, and the crowd's reaction to
// each shot.
#pragma once

#include <cstdint>

class SoundObject;

// What the sound sets ask of the game; the program fills it. Unfilled
// calls answer "no game", wind 0 and "no shot".
struct CrowdShotFacts {
  int32_t mode = 0;             // the game mode (1 practice, 4 shoot-out)
  int32_t strokes = 0;          // strokes on the hole with this one
  int32_t par = 0;
  double shotLength = 0;        // yards from where the ball lay to where it ended
  double pinDistance = 0;       // feet from the pin to where the flight ended
  double ballPinDistance = 0;   // feet from the pin to the ball now
  int32_t lastSurface = 0;      // the surface code the flight ended on
  int32_t club = 0;             // 20 the putter
  bool replayNearCup = false;   // the replay's last record marks the cup's edge
  bool cupContact = false;      // the ball touched the cup
  bool decidesShootout = false; // this shot settles the shoot-out
};
struct SoundGameLink {
  bool (*gameInPlay)() = nullptr;
  int32_t (*windSetting)() = nullptr;
  bool (*shotFacts)(CrowdShotFacts &out) = nullptr;
};
extern SoundGameLink gSoundGameLink;

inline constexpr int32_t kCrowdPutterClub = 20;
inline constexpr int32_t kCrowdGroups = 7;
inline constexpr int32_t kCrowdClipsPerGroup = 13;
inline constexpr int32_t kMaxCourseSounds = 50;
inline constexpr int32_t kLandingSurfaces = 16;  // codes 1..15 have one each
// A course sound recurs at most this far apart (one day).
inline constexpr int64_t kMaxCourseSoundIntervalMs = 86'400'000;
inline constexpr const char *kCrowdFolder = "data|sounds|Crowds";

// The crowd clip played last (faded when the next turn starts).
extern SoundObject *gCrowdReaction;

void CreateGameSounds();
SoundObject *CreateCrowdSound(const char *name);
// The group's clip at its turn; the turn moves on (null for an empty slot).
SoundObject *NextClipVariant(int32_t group);
// The group a shot's facts call for, -1 for none.
int32_t ChooseCrowdGroup(const CrowdShotFacts &facts, int32_t holed);
void PlayCrowdReaction(int32_t holed);
// The wind loop and gusts for a wind setting (0 calm, 1 light, 2 strong);
// SetAmbientMix takes the round's setting from the game.
void ApplyAmbientMix(int32_t windSetting);
void SetAmbientMix();
void StartAmbientLoops();
void StopAmbientLoops();
// A sound the course names (name, chance in percent, interval in seconds,
// volume, pan, negative for a random pan). False when it was not taken:
// refused (see CourseSoundRefusal), not drawn, the table full or no file.
bool SpawnCrowdOneShot(const char *name, int32_t chance, int32_t interval, int32_t volume, int32_t pan);
// Why a course sound line cannot be taken, or null when it can: a name that
// is not one plain file name, or an interval below a second.
const char *CourseSoundRefusal(const char *name, int32_t interval);
void DeleteLandingSounds();
void DeleteCourseSounds();
void ReleaseSoundSets();

// The set's objects, for the animations that play them (null when not made).
SoundObject *LandingSound(int32_t surface);
// An effect by its file name ("hitpin.bnk"; ".bnk" when none is given).
SoundObject *GameSound(const char *name);
SoundObject *CrowdClip(int32_t group, int32_t clip);
int32_t CourseSoundCount();
SoundObject *CourseSound(int32_t index);
int32_t CourseSoundInterval(int32_t index);
SoundObject *WindLoop();
SoundObject *WindGusts();
