// The sound service as the rest of the game sees it: starting and stopping
// sound, the per-frame service, the game's sound sets and the music source.
// The audio issue fills these in; today they do no work and say so through
// the not-built log (sys/pending.h).
#pragma once

#include <cstdint>

#include "sys/jw/jw_mem.h"

void SoundStartup();
void SoundShutdown();
void EnsureSoundStarted();
void ResetSoundLoadFailures();
void ServiceSounds(int flag);
void CreateGameSounds();
void ReleaseSoundSets();
void FadeOutAllSounds(uint32_t milliseconds);

// The music source (plain, MP3 or CD audio); the screen manager calls its
// update every 10,001 ms or more, the shut-down its stop.
class MusicSource : public JW_MemObject {
 public:
  virtual ~MusicSource() = default;
  virtual void Update() {}
  virtual void Stop() {}
  uint32_t hasDisc = 0;
};
extern MusicSource *gMusicSource;

// The music sources the start-up chooses from: the plain source, the MP3
// source and the CD-audio player; null while the source is not built.
enum MusicSourceKind { kPlainMusicSource, kMp3MusicSource, kCdAudioPlayer };
MusicSource *CreateMusicSource(MusicSourceKind kind);
// Stop and release (shut-down).
void CloseCdAudioPlayer();
void CloseMp3MusicSource();
