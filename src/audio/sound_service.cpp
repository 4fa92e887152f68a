/*
 * Starts, services and stops the sound library for the game. SoundStartup hands the library its
 * heap and creates the shared patch bank in memory allocated here; ServiceSounds then walks the
 * global object list, updating sounds and deleting those flagged for it. Teardown keeps one order:
 * unload the sounds, destroy the library, then free the bank's memory.
 */
#include "audio/sound_service.h"

#include "audio/snd_lib.h"
#include "audio/sound_object.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/pending.h"

int32_t gSoundRunning = 0;
int32_t gSoundUnavailable = 0;
alignas(16) uint8_t gSoundHeap[kSoundHeapBytes];
int32_t gSharedPatchBank = -1;
JW_FileSpec gSoundsFolderSpec{};
JW_FileSpec gDiscSoundsFolderSpec{};

namespace {

constexpr int32_t kSharedPatches = 1000;
constexpr uint16_t kBankHandles = 1000;
constexpr uint32_t kSharedBankFlags = 0x204;

int NeverLocked() { return 0; }
int (*gSurfaceTest)() = NeverLocked;
void *gSharedBankMemory = nullptr;

JW_FileSpec SoundsBelow(const JW_FileSpec &root) {
  JW_FileSpec spec = root;
  JW_AppendFolder(&spec, gDataFolderName);
  JW_AppendFolder(&spec, gSoundsFolderName);
  return spec;
}

}  // namespace

// Takes effect at the next SoundStartup, which passes the pointer on; null brings NeverLocked
// back.
void SetSoundSurfaceTest(int (*islocked)()) { gSurfaceTest = islocked ? islocked : NeverLocked; }

void SoundStartup() {
  // A restart takes the old library down first, since the create below uses the same gSoundHeap.
  if (gSoundRunning && IsAppActive()) {
    UnloadAllSounds();
    SNDSYS_destroy();
    JW_MemFreePtr(gSharedBankMemory);
    gSharedBankMemory = nullptr;
  }
  // Set before the steps that can fail, so an early return leaves it at 1.
  gSoundUnavailable = 1;
  gSoundLoadEnabled = 1;
  gSoundRunning = 0;
  gSoundsFolderSpec = SoundsBelow(gProgramFolderSpec);
  GetDiscRootSpec();
  gDiscSoundsFolderSpec = SoundsBelow(gDiscRootSpec);
  SNDSYS_bindplatform(gSurfaceTest);
  SNDSYSOPTS opts;
  // Nothing has been created yet, so there is nothing to destroy.
  if (SNDSYS_getopts(&opts) < 0) return;
  opts.bankhandles = kBankHandles;
  SNDSYS_setopts(&opts);
  SNDSYS_create(gSoundHeap, kSoundHeapBytes);
  const int32_t size = SNDbankcalcmemsize(kSharedPatches);
  // Checked before the cast below, which would turn a negative result into a huge size.
  if (size < 0) {
    SNDSYS_destroy();
    return;
  }
  gSharedBankMemory = JW_MemTryAllocPtr(static_cast<uint32_t>(size), kSharedBankFlags);
  if (!gSharedBankMemory) {
    SNDSYS_destroy();
    return;
  }
  gSharedPatchBank = SNDbankcreate(kSharedPatches, gSharedBankMemory);
  if (gSharedPatchBank < 0) {
    SNDSYS_destroy();
    JW_MemFreePtr(gSharedBankMemory);
    gSharedBankMemory = nullptr;
    return;
  }
  gSoundRunning = 1;
  gSoundUnavailable = 0;
}

void EnsureSoundStarted() {
  if (!gSoundRunning && IsAppActive()) SoundStartup();
}

void ServiceSounds(int32_t allowStart) {
  if (!gSoundRunning || gSoundUnavailable || !IsAppActive()) return;
  for (SoundObject *o = gSoundObjectList; o;) {
    // Taken now because o may be deleted below.
    SoundObject *next = o->NextInList();
    o->Update(allowStart);
    // Only this walk deletes objects, so the next one is still there.
    if (o->Flags() & kSndDeleteMe) delete o;
    o = next;
  }
}

void FadeOutAllSounds(int32_t ticks) {
  for (SoundObject *o = gSoundObjectList; o; o = o->NextInList()) o->FadeOut(ticks);
}

void UnloadAllSounds() {
  // The next link is read after Unload, so Unload must keep o alive and in the list.
  for (SoundObject *o = gSoundObjectList; o; o = o->NextInList()) o->Unload();
}

void ResetSoundLoadFailures() {
  for (SoundObject *o = gSoundObjectList; o; o = o->NextInList()) o->ClearLoadFailed();
}

void SoundShutdown() {
  if (!gSoundRunning || !IsAppActive()) return;
  UnloadAllSounds();
  SNDSYS_destroy();
  JW_MemFreePtr(gSharedBankMemory);
  gSharedBankMemory = nullptr;
  gSharedPatchBank = -1;
  gSoundRunning = 0;
}

MusicSource *CreateMusicSource(MusicSourceKind kind) {
  // These are shared objects that the caller must not delete; an unknown kind gets the plain
  // source.
  switch (kind) {
    case kMp3MusicSource:
      return &gMp3MusicSource;
    case kCdAudioPlayer:
      return &gCdAudioPlayer;
    default:
      return &gPlainMusicSource;
  }
}

void CloseCdAudioPlayer() { gCdAudioPlayer.Close(); }
void CloseMp3MusicSource() { gMp3MusicSource.Close(); }
