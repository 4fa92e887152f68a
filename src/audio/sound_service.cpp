#include "audio/sound_service.h"

#include "sys/pending.h"

MusicSource *gMusicSource = nullptr;

// Not built yet: the sound library and the game's sound sets come with the
// audio issue.
void SoundStartup() { NotBuiltYet("SoundStartup"); }
void SoundShutdown() { NotBuiltYet("SoundShutdown"); }
void EnsureSoundStarted() { NotBuiltYet("EnsureSoundStarted"); }
void ResetSoundLoadFailures() { NotBuiltYet("ResetSoundLoadFailures"); }
void ServiceSounds(int) { NotBuiltYet("ServiceSounds"); }
void CreateGameSounds() { NotBuiltYet("CreateGameSounds"); }
void ReleaseSoundSets() { NotBuiltYet("ReleaseSoundSets"); }
void FadeOutAllSounds(uint32_t) { NotBuiltYet("FadeOutAllSounds"); }

MusicSource *CreateMusicSource(MusicSourceKind kind) {
  static const char *const kNames[] = {"CreateMusicSource: plain", "CreateMusicSource: MP3",
                                       "CreateMusicSource: CD audio"};
  NotBuiltYet(kNames[kind]);
  return nullptr;
}
void CloseCdAudioPlayer() { NotBuiltYet("CloseCdAudioPlayer"); }
void CloseMp3MusicSource() { NotBuiltYet("CloseMp3MusicSource"); }
