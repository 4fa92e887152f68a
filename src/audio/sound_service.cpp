#include "audio/sound_service.h"

#include "sys/pending.h"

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
