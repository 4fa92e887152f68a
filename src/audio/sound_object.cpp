/*
 * Loads sound files into the sound library and carries each sound from start to end over many
 * frames. Play loads the file if needed, settles the levels and takes the voices; Update then
 * moves glides, starts whatever has come due by gFrameTick and notices a sound that has ended.
 * Stop and a failed load both finish in Reset, where the announcer queue advances and the chained
 * sound starts. Play, Stop, Reset and Unload can therefore call one another, so the order in which
 * they change state matters.
 */
#include "audio/sound_object.h"

#include <algorithm>
#include <cctype>

#include "audio/snd_lib.h"
#include "audio/sound_service.h"
#include "sys/appstate.h"
#include "sys/archive/archive_mount.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_file.h"
#include "sys/util/rand.h"

SoundObject *gSoundObjectList = nullptr;
int32_t gSoundLoadEnabled = 1;
SoundObject *gAnnouncerQueueHead = nullptr;
int32_t gAnnouncerQueuePlaying = 0;
bool (*gSoundBallLandedQuery)() = nullptr;

namespace {

const SoundPlayWatch *gWatch = nullptr;
// While a chain is stopped, an ended link starts no next one.
bool gStoppingChain = false;

// No sound file of ours comes near this; a larger one is not a sound.
constexpr int64_t kMaxSoundFileBytes = 16 * 1024 * 1024;

// The library's level range. The clamp also means the casts to uint8_t in Play lose nothing.
int32_t Level(int32_t v) { return std::clamp(v, int32_t{0}, int32_t{127}); }

// The frame clock has passed (or reached) a tick, across its wrap.
bool Reached(uint32_t tick) { return static_cast<int32_t>(gFrameTick - tick) >= 0; }

// Only the name is lowered for the comparison, so ext must be given in lower case.
bool HasExtension(const std::string &name, const char *ext) {
  const size_t n = std::char_traits<char>::length(ext);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ext[i]) return false;
  return true;
}

// A draw in lo..hi-1 (lo when the ends meet).
int32_t Draw(int32_t a, int32_t b) {
  // The ends may come in either order, as a pan range can run from right to left. The upper end
  // itself is not drawn: 30 and 127 give 30 + r % 97, which is 30..126.
  const int32_t lo = std::min(a, b), hi = std::max(a, b);
  return hi > lo ? lo + SoundRand31() % (hi - lo) : lo;
}

// An object must be linked only once: linking the head again would make it its own successor, and
// a walk of the list would not end.
void Link(SoundObject *o) {
  o->SetNextInList(gSoundObjectList);
  gSoundObjectList = o;
}

// An object not in the list is ignored.
void Unlink(SoundObject *o) {
  if (gSoundObjectList == o) {
    gSoundObjectList = o->NextInList();
    return;
  }
  for (SoundObject *p = gSoundObjectList; p; p = p->NextInList()) {
    if (p->NextInList() == o) {
      p->SetNextInList(o->NextInList());
      return;
    }
  }
}

}  // namespace

// Only the pointer is kept, so the watch must outlive its use here; pass null before it goes away.
void SetSoundPlayWatch(const SoundPlayWatch *watch) { gWatch = watch; }

namespace {
uint8_t gSoundIndexA = 0, gSoundIndexB = 128;

template <class Draw>
int32_t OnSoundCursor(Draw draw) {
  // The draw works on the two global cursors, so the game's values are set aside, the sounds' own
  // put in for one draw, and the game's restored. Leaving between the swap and the restore would
  // shift the game's own draws.
  const uint8_t a = gRandomIndex, b = gRandomIndexB;
  gRandomIndex = gSoundIndexA;
  gRandomIndexB = gSoundIndexB;
  const int32_t r = draw();
  gSoundIndexA = gRandomIndex;
  gSoundIndexB = gRandomIndexB;
  gRandomIndex = a;
  gRandomIndexB = b;
  return r;
}
}  // namespace

int32_t SoundRand15() { return OnSoundCursor(Rand15); }
int32_t SoundRand31() { return OnSoundCursor(Rand31); }
void GetSoundRandomCursor(uint8_t &a, uint8_t &b) {
  a = gSoundIndexA;
  b = gSoundIndexB;
}
void SetSoundRandomCursor(uint8_t a, uint8_t b) {
  gSoundIndexA = a;
  gSoundIndexB = b;
}

SoundObject::SoundObject(const char *name, uint32_t flags, const char *folder) { Init(name, flags, folder); }

// The queue head is cleared before Unload, because Unload may stop a voice and so run Reset, which
// would otherwise move the queue on to this object's chain.
SoundObject::~SoundObject() {
  Unlink(this);
  if (gAnnouncerQueueHead == this) gAnnouncerQueueHead = nullptr;
  Unload();
}

void SoundObject::Init(const char *name, uint32_t flags, const char *folder) {
  if (!gSoundUnavailable && !gSoundRunning) SoundStartup();
  folder_ = folder ? folder : "";
  flags_ = flags;
  volume_ = volumeFrom_ = volumeTo_ = volumeLow_ = volumeHigh_ = 127;
  pitch_ = pitchFrom_ = pitchTo_ = pitchLow_ = pitchHigh_ = 64;
  pan_ = panFrom_ = panTo_ = panFirst_ = panSecond_ = 64;
  // In all five of these, -1 means none: no voice, no bank, no patch and no repeats.
  voiceA_ = voiceB_ = bank_ = patch_ = repeatInterval_ = -1;
  chain_ = nullptr;
  file_ = 0;
  data_ = nullptr;
  startDelay_ = glideTime_ = 0;
  glideStartTick_ = nextEventTick_ = 0;
  name_ = name ? name : "";
  std::transform(name_.begin(), name_.end(), name_.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // "Clap" becomes "clap.bnk", while a name with a dot anywhere keeps its own ending. An empty
  // name stays empty, and Load then does nothing with it.
  if (!name_.empty() && name_.find('.') == std::string::npos) name_ += ".bnk";
  if (!(flags_ & kSndLoadOnPlay)) Load();
  Link(this);
}

bool SoundObject::LibraryReachable() const { return gSoundRunning && IsAppActive(); }

// On failure nothing is left allocated and file_ is 0. The size is checked before the allocation,
// which also keeps it within the 32-bit casts below.
bool SoundObject::ReadFrom(JW_FileSpec *spec) {
  const JW_FileHandle f = ArchiveOpen(spec, name_.c_str());
  if (f == 0) return false;
  const int64_t size = ArchiveFileSize(f);
  bool ok = size > 0 && size <= kMaxSoundFileBytes;
  if (ok) {
    file_ = JW_MemNewHandle(static_cast<uint32_t>(size), 0);
    void *at = file_ ? JW_MemLockHandle(file_) : nullptr;
    ok = at && ArchiveRead(f, at, static_cast<int32_t>(size)) == 0;
    if (at) JW_MemUnlockHandle(file_);
    if (!ok && file_) {
      JW_MemDisposeHandle(file_);
      file_ = 0;
    }
  }
  ArchiveClose(f);
  return ok;
}

// Call this only while no file is held, since the old handle is overwritten without being
// disposed. Success shows as patch_ other than -1.
void SoundObject::Load() {
  file_ = 0;
  // An unreachable library does not count as a failed load: kSndLoadFailed stays clear, so a later
  // Play can try again.
  if (!gSoundRunning || gSoundUnavailable || !IsAppActive()) {
    flags_ |= kSndLoadOnPlay;
    return;
  }
  // A load that has failed is not tried again until ClearLoadFailed, which spares a disk search on
  // every Play.
  if ((flags_ & kSndLoadFailed) || name_.empty()) return;
  if (!gSoundLoadEnabled) {
    patch_ = -1;
    data_ = nullptr;
    if (repeatInterval_ != -1) ScheduleNext();
    return;
  }
  // Only a plain file name is looked up: whatever else a name holds is not
  // ours to follow.
  const bool plain = JW_IsPlainName(name_.c_str());
  // The spec is taken by value, so the folder steps below leave the shared folder specs unchanged.
  auto tryFolder = [&](JW_FileSpec spec) {
    if (!folder_.empty()) {
      if (folder_[0] == '\\' || folder_[0] == '|')
        JW_SetFolder(&spec, folder_.c_str());
      else
        JW_AppendFolder(&spec, folder_.c_str());
    }
    if (JW_FileExists(&spec, name_.c_str())) return ReadFrom(&spec);
    if (!HasExtension(name_, ".bnk")) return false;
    std::string pat = name_.substr(0, name_.size() - 4) + ".pat";
    if (!JW_FileExists(&spec, pat.c_str())) return false;
    // ReadFrom opens whatever name_ holds, so the .pat name goes in first. It stays after a
    // success, where it selects the patch branch below; after a failure the .bnk name returns for
    // the next folder tried.
    std::swap(name_, pat);
    if (ReadFrom(&spec)) return true;
    std::swap(name_, pat);
    return false;
  };
  bool read = false;
  if (plain) {
    read = tryFolder(folder_.empty() ? gSoundsFolderSpec : gProgramFolderSpec);
    if (!read && GetDiscRootSpec()) {
      if (folder_.empty()) {
        // Built afresh from the disc root each time, because appending to the previous value would
        // nest the folders deeper on every load.
        gDiscSoundsFolderSpec = gDiscRootSpec;
        JW_AppendFolder(&gDiscSoundsFolderSpec, gDataFolderName);
        JW_AppendFolder(&gDiscSoundsFolderSpec, gSoundsFolderName);
      }
      read = tryFolder(folder_.empty() ? gDiscSoundsFolderSpec : gDiscRootSpec);
    }
  }
  if (read) {
    // The lock is held until the handle is disposed, so data_ remains valid for as long as the
    // sound is loaded.
    data_ = static_cast<uint8_t *>(JW_MemLockHandle(file_));
    if (!data_) {
      JW_MemDisposeHandle(file_);
      file_ = 0;
    }
  }
  if (data_) {
    const uint32_t size = JW_MemGetHandleSize(file_);
    int32_t result;
    // A .pat file joins the shared bank and receives its patch number from the library; any other
    // file becomes a bank of its own, played as patch 0. Unload tells the two apart by comparing
    // bank_ with the shared bank.
    if (HasExtension(name_, ".pat")) {
      bank_ = gSharedPatchBank;
      result = SNDbankaddpat(bank_, &patch_, data_, size);
    } else {
      patch_ = 0;
      result = SNDbankadd(&bank_, data_, size);
    }
    if (result >= 0) return;
    bank_ = -1;
  }
  if (file_) JW_MemDisposeHandle(file_);
  file_ = 0;
  data_ = nullptr;
  patch_ = -1;
  // A repeating sound gets a new time and will try to load again then; only one that does not
  // repeat is marked as failed.
  if (repeatInterval_ != -1)
    ScheduleNext();
  else
    flags_ |= kSndLoadFailed;
}

void SoundObject::Unload() {
  // Stop can come back here through Reset when kSndUnloadWhenDone is set. Reset has cleared the
  // voices by then, so the inner call does not stop again, and the outer one finds patch_ at -1
  // and returns.
  if (voiceA_ != -1) Stop();
  if (patch_ == -1) return;
  if (gSoundRunning) {
    if (bank_ == gSharedPatchBank)
      SNDbankremovepat(bank_, patch_);
    else if (bank_ != -1)
      SNDbankremove(bank_, 0);
    bank_ = -1;
  }
  // The memory goes only after the bank or patch made from it has been removed from the library.
  if (file_) JW_MemDisposeHandle(file_);
  file_ = 0;
  patch_ = -1;
  data_ = nullptr;
}

void SoundObject::Stop() {
  if (voiceA_ != -1 && LibraryReachable()) {
    SNDstop(voiceA_);
    if (voiceB_ != -1) SNDstop(voiceB_);
  }
  // Runs even when the library cannot be reached, so a stop always counts as an ending and may
  // start the chained sound.
  Reset();
}

void SoundObject::StopChain() {
  // The last of the chain first, so that no stop starts the next link.
  // Each stop ends a link, and an ended link would start its next one: the
  // links already stopped would sound again.
  const bool outer = !gStoppingChain;
  // Only the outermost call clears the flag again, so a nested StopChain cannot let links start
  // while the outer one is still stopping.
  gStoppingChain = true;
  SoundObject *stopped = nullptr;
  while (stopped != this) {
    // Each pass walks from this object to the link just before the last one stopped: A, B, C stop
    // as C, B, A. The chain must end in null, because the first pass looks for that end.
    SoundObject *o = this;
    while (o->chain_ != stopped && o->chain_) o = o->chain_;
    o->Stop();
    stopped = o;
  }
  if (outer) gStoppingChain = false;
}

int32_t SoundObject::HasRandomRanges() {
  return (flags_ & (kSndRandomVolume | kSndRandomPitch | kSndRandomPan)) ? 1 : 0;
}

// The default volume of 127 and pitch of 64 lie inside the ranges of all three variations, so on
// an object with default levels these calls change nothing until the next draw.
void SoundObject::SetVariationWide() {
  SetVolumeRange(30, 127);
  SetPitchRange(34, 114);
}
void SoundObject::SetVariationMedium() {
  SetVolumeRange(50, 127);
  SetPitchRange(44, 94);
}
void SoundObject::SetVariationNarrow() {
  SetVolumeRange(90, 127);
  SetPitchRange(59, 79);
}

void SoundObject::ScheduleNext() {
  // Two draws over the interval put repeats one interval apart on average;
  // an interval below 1 ms would divide by nothing and comes as 1.
  const int32_t interval = std::max(repeatInterval_, int32_t{1});
  // With an interval of 1000 each draw is 0..999, so the event falls 0 to 1998 ticks ahead, most
  // often near the middle.
  const uint32_t a = static_cast<uint32_t>(SoundRand31() % interval), b = static_cast<uint32_t>(SoundRand31() % interval);
  // This one timer serves the repeats, the redraws of a sounding object and the start delay, so
  // setting it for one replaces the others.
  nextEventTick_ = gFrameTick + a + b;
}

// Without a glide the drawn target becomes the level at once. With one, the level stays where it
// is and Update moves it, starting from the current value so that a redraw in mid-glide makes no
// jump.
void SoundObject::PickRandomParams() {
  if (flags_ & kSndRandomVolume) {
    volumeFrom_ = volume_;
    volumeTo_ = Draw(volumeLow_, volumeHigh_);
    if (glideTime_ < 1) volume_ = volumeTo_;
  }
  if (flags_ & kSndRandomPitch) {
    pitchFrom_ = pitch_;
    pitchTo_ = Draw(pitchLow_, pitchHigh_);
    if (glideTime_ < 1) pitch_ = pitchTo_;
  }
  if (flags_ & kSndRandomPan) {
    panFrom_ = pan_;
    panTo_ = Draw(panFirst_, panSecond_);
    if (glideTime_ < 1) pan_ = panTo_;
  }
  glideStartTick_ = gFrameTick;
  if (repeatInterval_ != -1) ScheduleNext();
}

void SoundObject::Play() {
  if (gWatch && gWatch->played) gWatch->played(*this);
  if (!IsAppActive()) return;
  if (voiceA_ != -1) Stop();
  if (gSoundUnavailable || !gSoundRunning || !gGolfPrefs.GetGameSounds()) return;
  // The first call only sets the timer: a delay of 500 at tick 1000 is due at 1500. Update then
  // calls Play again with the flag still set, which lets it past this test.
  if (startDelay_ != 0 && !(flags_ & kSndDelayPending)) {
    flags_ |= kSndDelayPending;
    nextEventTick_ = gFrameTick + static_cast<uint32_t>(startDelay_);
    return;
  }
  if (patch_ == -1) Load();
  // Reset treats a sound that cannot load as ended, so a chain or the announcer queue moves on
  // past it.
  if (patch_ < 0) {
    Reset();
    return;
  }
  // The wait holds for one play: this call trades the request for the waiting state, and the Play
  // that Update makes after the landing goes through.
  if (flags_ & kSndWaitForLanding) {
    flags_ &= ~kSndWaitForLanding;
    flags_ |= kSndWaitingForLanding;
    return;
  }
  if (HasRandomRanges() || repeatInterval_ != -1) PickRandomParams();
  SNDPLAYOPTS opts;
  SNDdefaultplayopts(&opts);
  opts.vol = static_cast<uint8_t>(Level(volume_));
  opts.pitchbend = static_cast<uint8_t>(Level(pitch_));
  if (!(flags_ & kSndPanSweep)) {
    opts.pan = static_cast<uint8_t>(Level(pan_));
    voiceA_ = SNDplay(bank_, patch_, &opts);
    voiceB_ = -1;
  } else {
    // The sound travels from the first pan to the second over its own
    // length: one voice fades out while the other fades in.
    opts.pan = static_cast<uint8_t>(Level(panFirst_));
    voiceA_ = SNDplay(bank_, patch_, &opts);
    if (voiceA_ >= 0) {
      // At least 1, so that neither fade is given a length of zero or less.
      const int32_t t = std::max(SNDtimeleft(voiceA_), int32_t{1});
      SNDautovol(voiceA_, t, 0);
      opts.pan = static_cast<uint8_t>(Level(panSecond_));
      opts.vol = 0;
      voiceB_ = SNDplay(bank_, patch_, &opts);
      if (voiceB_ >= 0)
        SNDautovol(voiceB_, t, Level(volume_));
      else
        voiceB_ = -1;
    }
  }
  // No voice free: the object stays idle and may be played again.
  if (voiceA_ < 0) voiceA_ = -1;
}

// This only starts the ramp; Update sees the silence later and stops the sound. An object with no
// voice is not marked as fading, so its repeats go on.
void SoundObject::FadeOut(int32_t ticks) {
  if (!LibraryReachable()) return;
  if (voiceA_ != -1) {
    SNDautovol(voiceA_, ticks, 0);
    flags_ |= kSndFading;
  }
  if (voiceB_ != -1) SNDautovol(voiceB_, ticks, 0);
}

void SoundObject::ApplyToVoices(int which, int32_t value) {
  if (!LibraryReachable() || voiceA_ == -1) return;
  for (int32_t v : {voiceA_, voiceB_}) {
    if (v == -1) continue;
    if (which == 0)
      SNDvol(v, value);
    else
      SNDpitchbend(v, value);
  }
}

void SoundObject::SetVolume(int32_t v) {
  volume_ = Level(v);
  ApplyToVoices(0, volume_);
}

void SoundObject::SetPitch(int32_t p) {
  pitch_ = Level(p);
  ApplyToVoices(1, pitch_);
}

void SoundObject::SetPan(int32_t p) {
  pan_ = Level(p);
  if (!LibraryReachable() || voiceA_ == -1) return;
  SNDpan(voiceA_, pan_);
  // A fixed pan ends a running sweep.
  if (voiceB_ != -1) {
    SNDstop(voiceB_);
    voiceB_ = -1;
  }
}

void SoundObject::SetVolumeRange(int32_t low, int32_t high) {
  volumeLow_ = Level(low);
  volumeHigh_ = Level(high);
  if (volumeLow_ != volumeHigh_) {
    flags_ |= kSndRandomVolume;
    // A level outside the new range moves to its middle: 30..127 gives 30 + 97 / 2 = 78. One
    // already inside is left alone.
    if (volume_ < volumeLow_ || volume_ > volumeHigh_) SetVolume(volumeLow_ + (volumeHigh_ - volumeLow_) / 2);
  } else {
    flags_ &= ~kSndRandomVolume;
    SetVolume(volumeLow_);
  }
}

void SoundObject::SetPitchRange(int32_t low, int32_t high) {
  pitchLow_ = Level(low);
  pitchHigh_ = Level(high);
  if (pitchLow_ != pitchHigh_) {
    flags_ |= kSndRandomPitch;
    if (pitch_ < pitchLow_ || pitch_ > pitchHigh_) SetPitch(pitchLow_ + (pitchHigh_ - pitchLow_) / 2);
  } else {
    flags_ &= ~kSndRandomPitch;
    SetPitch(pitchLow_);
  }
}

void SoundObject::SetPanRange(int32_t first, int32_t second) {
  panFirst_ = Level(first);
  panSecond_ = Level(second);
  if (panFirst_ != panSecond_) {
    flags_ |= kSndRandomPan;
    // The first pan may be the larger, for a sweep from right to left. The test is then true for
    // every pan, so the middle is taken: 127 to 0 gives 127 - 63 = 64. SetPan also ends a sweep
    // that is sounding.
    if (pan_ > panSecond_ || pan_ < panFirst_) SetPan(panFirst_ + (panSecond_ - panFirst_) / 2);
  } else {
    flags_ &= ~kSndRandomPan;
    SetPan(panFirst_);
  }
}

void SoundObject::SetRepeatInterval(int32_t ms) {
  repeatInterval_ = ms;
  if (ms != -1) ScheduleNext();
}

int32_t SoundObject::IsPlaying() {
  // The watch answers before the library is asked, so its answer also steers Update.
  if (gWatch && gWatch->playing) return gWatch->playing(*this);
  return LibraryReachable() && voiceA_ != -1 && SNDisdone(voiceA_) == 0 ? 1 : 0;
}

void SoundObject::Update(int32_t allowStart) {
  if (!LibraryReachable()) return;
  // A fade that has reached silence ends the sound as its end would.
  if (IsPlaying() && !((flags_ & kSndFading) && SNDgetvol(voiceA_) == 0)) {
    {
      // While a sound is playing, the repeat interval times new random targets and not new plays.
      // A glide time of -1 keeps the levels drawn at the start, and a fading sound is left to its
      // ramp.
      if (!HasRandomRanges() || repeatInterval_ == -1 || glideTime_ == -1 || (flags_ & kSndFading)) return;
      if (Reached(nextEventTick_)) PickRandomParams();
      if (glideTime_ > 0) {
        // The unsigned difference holds across a wrap of the clock, and the cap keeps a finished
        // glide resting on its target.
        const int64_t t = std::min<int64_t>(static_cast<uint32_t>(gFrameTick - glideStartTick_), glideTime_);
        struct Glide {
          uint32_t flag;
          int32_t from, to, *value;
          int32_t (*apply)(int32_t, int32_t);
        } glides[] = {{kSndRandomVolume, volumeFrom_, volumeTo_, &volume_, SNDvol},
                      {kSndRandomPitch, pitchFrom_, pitchTo_, &pitch_, SNDpitchbend},
                      {kSndRandomPan, panFrom_, panTo_, &pan_, SNDpan}};
        for (const Glide &g : glides) {
          if (!(flags_ & g.flag)) continue;
          // From 40 to 100 over 2000 ticks, 500 ticks in: 40 + 60 * 500 / 2000 = 55. The product
          // is taken in 64 bits so that a long glide cannot overflow it.
          const int32_t v = Level(static_cast<int32_t>(g.from + (int64_t{g.to} - g.from) * t / glideTime_));
          if (v == *g.value) continue;
          *g.value = v;
          g.apply(voiceA_, v);
        }
      }
      return;
    }
  }
  if ((flags_ & kSndWaitingForLanding) && gSoundBallLandedQuery && gSoundBallLandedQuery()) {
    flags_ &= ~kSndWaitingForLanding;
    Play();
    return;
  }
  if ((flags_ & kSndDelayPending) && Reached(nextEventTick_)) {
    // The flag is cleared after Play because Play reads it as proof that the delay has been
    // served; cleared first, the delay would begin again.
    Play();
    flags_ &= ~kSndDelayPending;
    return;
  }
  // A voice still held here has ended or faded out. Stopping it before the repeat test lets Reset
  // cancel the repeats of a faded or deletable sound.
  if (voiceA_ != -1) Stop();
  // A repeat that comes due while starts are not allowed is skipped and given a new time, so it
  // does not burst out as soon as they are allowed again.
  if (repeatInterval_ != -1 && Reached(nextEventTick_)) {
    if (allowStart)
      Play();
    else
      ScheduleNext();
  }
}

void SoundObject::Reset() {
  // Cleared first, so that an Unload or Play reached from here finds no voice left to stop.
  voiceA_ = voiceB_ = -1;
  if (flags_ & kSndFading) {
    flags_ &= ~kSndFading;
    repeatInterval_ = -1;
  }
  if (gAnnouncerQueueHead == this) {
    // The head moves before the chain test below, which must look at the new head: a next link
    // with kSndHoldQueue then waits instead of starting.
    gAnnouncerQueueHead = chain_;
    if (!chain_ || (chain_->flags_ & kSndHoldQueue)) gAnnouncerQueuePlaying = 0;
  }
  if (chain_ && !gStoppingChain && !(gAnnouncerQueueHead && (gAnnouncerQueueHead->flags_ & kSndHoldQueue)))
    chain_->Play();
  if (flags_ & kSndDeleteWhenDone) {
    // The object is only marked, since callers such as Play and Update go on using it after Reset
    // returns.
    flags_ |= kSndDeleteMe;
    repeatInterval_ = -1;
  } else if (flags_ & kSndUnloadWhenDone) {
    Unload();
  }
}
