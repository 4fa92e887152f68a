// The game's sound objects: a named bank or patch file loaded into the sound
// library and played on one voice (two for a pan sweep), with its own
// volume, pitch and pan, random ranges drawn on each play, slow glides
// towards new random targets while a loop plays, random repeats, a start
// delay, a play chain, and unload or delete when done. Every live object is
// in gSoundObjectList; the per-frame service walks it.
#pragma once

#include <cstdint>
#include <string>

#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

enum : uint32_t {
  kSndUnloadWhenDone = 0x1,
  kSndDeleteWhenDone = 0x2,
  kSndLoadOnPlay = 0x4,
  kSndWaitForLanding = 0x8,
  kSndPanSweep = 0x10,
  kSndHoldQueue = 0x20,
  kSndDelayPending = 0x8000,
  kSndWaitingForLanding = 0x20000,
  kSndLoadFailed = 0x40000,
  kSndFading = 0x80000,
  kSndRandomPan = 0x100000,
  kSndRandomPitch = 0x200000,
  kSndRandomVolume = 0x400000,
  kSndDeleteMe = 0x800000,
};

class SoundObject : public JW_MemObject {
 public:
  // folder: relative to the game's folder ("data|sounds|Crowds"; one
  // beginning with "\" or "|" is taken from the game's folder as it stands);
  // null or empty for the sounds folder.
  SoundObject(const char *name, uint32_t flags, const char *folder);
  virtual ~SoundObject();
  SoundObject(const SoundObject &) = delete;
  SoundObject &operator=(const SoundObject &) = delete;

  virtual void Init(const char *name, uint32_t flags, const char *folder);
  virtual void Play();
  virtual void Stop();
  virtual void SetChained(SoundObject *next) { chain_ = next; }
  virtual void StopChain();
  virtual void Load();
  virtual void Unload();
  virtual int32_t HasRandomRanges();
  virtual void SetVariationWide();
  virtual void SetVariationMedium();
  virtual void SetVariationNarrow();
  virtual void ScheduleNext();
  virtual void PickRandomParams();
  virtual void Update(int32_t allowStart);
  virtual void Reset();

  // Fades to silence over ticks of the library's volume ramp (10 ms each:
  // 30, 100 and 300 are 0.3, 1 and 3 s). A faded object stops repeating.
  void FadeOut(int32_t ticks);
  // Levels are 0..127 (pan 0 left, 64 centre, 127 right); anything outside
  // is brought inside: the library takes no other value.
  void SetVolume(int32_t v);
  void SetPitch(int32_t p);
  void SetPan(int32_t p);
  void SetVolumeRange(int32_t low, int32_t high);
  void SetPitchRange(int32_t low, int32_t high);
  void SetPanRange(int32_t first, int32_t second);
  void SetStartDelay(int32_t ms) { startDelay_ = ms; }
  void SetGlideTime(int32_t ms) { glideTime_ = ms; }
  void SetRepeatInterval(int32_t ms);
  int32_t IsPlaying();
  void ClearLoadFailed() { flags_ &= ~kSndLoadFailed; }

  const std::string &Name() const { return name_; }
  const std::string &Folder() const { return folder_; }
  uint32_t Flags() const { return flags_; }
  int32_t Volume() const { return volume_; }
  int32_t Pitch() const { return pitch_; }
  int32_t Pan() const { return pan_; }
  int32_t VolumeLow() const { return volumeLow_; }
  int32_t VolumeHigh() const { return volumeHigh_; }
  int32_t PitchLow() const { return pitchLow_; }
  int32_t PitchHigh() const { return pitchHigh_; }
  int32_t PanFirst() const { return panFirst_; }
  int32_t PanSecond() const { return panSecond_; }
  int32_t RepeatInterval() const { return repeatInterval_; }
  int32_t GlideTime() const { return glideTime_; }
  uint32_t NextEventTick() const { return nextEventTick_; }
  int32_t PatchNumber() const { return patch_; }
  int32_t VoiceA() const { return voiceA_; }
  int32_t VoiceB() const { return voiceB_; }
  SoundObject *Chained() const { return chain_; }
  SoundObject *NextInList() const { return next_; }
  void SetNextInList(SoundObject *next) { next_ = next; }
  void SetFlags(uint32_t bits) { flags_ |= bits; }

 private:
  bool LibraryReachable() const;
  // Reads name_ from the spec into the file handle; true when read.
  bool ReadFrom(JW_FileSpec *spec);
  void ApplyToVoices(int which, int32_t value);

  SoundObject *next_ = nullptr;
  SoundObject *chain_ = nullptr;
  std::string name_;
  int32_t bank_ = -1;
  int32_t patch_ = -1;
  int32_t voiceA_ = -1;
  int32_t voiceB_ = -1;
  JW_Handle file_ = 0;
  uint8_t *data_ = nullptr;
  uint32_t flags_ = 0;
  std::string folder_;
  int32_t volume_ = 127, pitch_ = 64, pan_ = 64;
  int32_t volumeFrom_ = 127, volumeTo_ = 127, volumeLow_ = 127, volumeHigh_ = 127;
  int32_t pitchFrom_ = 64, pitchTo_ = 64, pitchLow_ = 64, pitchHigh_ = 64;
  int32_t panFrom_ = 64, panTo_ = 64, panFirst_ = 64, panSecond_ = 64;
  int32_t startDelay_ = 0;
  int32_t repeatInterval_ = -1;
  int32_t glideTime_ = 0;
  uint32_t glideStartTick_ = 0;
  uint32_t nextEventTick_ = 0;
};

// Head of the list of live objects, newest first.
extern SoundObject *gSoundObjectList;
// 0 while the insert-disc prompt is shown: loads are skipped then.
extern int32_t gSoundLoadEnabled;

// The object that heads the announcer's queue, and whether the queue plays;
// the announcer keeps them (null and 0 until it exists).
extern SoundObject *gAnnouncerQueueHead;
extern int32_t gAnnouncerQueuePlaying;

// What the sound objects ask of the game: whether the current player's ball
// has landed (the shot-result clip waits for it). False when not filled.
extern bool (*gSoundBallLandedQuery)();

// Lets a test see every play asked for and answer IsPlaying itself: played
// runs for each Play call (whether or not a device sounds), playing, when
// given, answers for an object. Null: none.
struct SoundPlayWatch {
  void (*played)(const SoundObject &object) = nullptr;
  int32_t (*playing)(const SoundObject &object) = nullptr;
};
void SetSoundPlayWatch(const SoundPlayWatch *watch);

// The sounds' own draws from the game's random table, on a cursor of their
// own: a sound that loops or repeats never moves the cursor a replayed
// shot or a scripted round depends on.
int32_t SoundRand15();
int32_t SoundRand31();
void GetSoundRandomCursor(uint8_t &a, uint8_t &b);
void SetSoundRandomCursor(uint8_t a, uint8_t b);

// The shared menu sounds (audio/ambience.h), which every control clicks with.
SoundObject *GetMenuSound(int32_t index);
