// The sound service as the rest of the game sees it: starting and stopping
// sound, the per-frame service, the game's sound sets and the music source.
// The audio issue fills these in; today they do no work and say so through
// the not-built log (sys/pending.h).
#pragma once

#include <cstdint>

#include "audio/music/music_source.h"

void SoundStartup();
void SoundShutdown();
void EnsureSoundStarted();
void ResetSoundLoadFailures();
void ServiceSounds(int flag);
void CreateGameSounds();
void ReleaseSoundSets();
void FadeOutAllSounds(uint32_t milliseconds);

// The music sources the start-up chooses from: the plain source, the MP3
// source and the CD-audio player.
enum MusicSourceKind { kPlainMusicSource, kMp3MusicSource, kCdAudioPlayer };
MusicSource *CreateMusicSource(MusicSourceKind kind);
// Close them (shut-down).
void CloseCdAudioPlayer();
void CloseMp3MusicSource();
