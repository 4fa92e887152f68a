// The sound system as the rest of the game sees it: starting and stopping
// sound, the per-frame service of every sound object, the list-wide
// operations, and the music source.
#pragma once

#include <cstdint>

#include "audio/music/music_source.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

// 1 after a successful start, 0 after shut-down.
extern int32_t gSoundRunning;
// 1 from the start of a start-up until it succeeds: a failed start leaves
// the game silent until EnsureSoundStarted tries again.
extern int32_t gSoundUnavailable;
// The library's heap: its tables for 1000 bank handles, the shared bank's
// 1000 entries and the mixer's work areas, the effect bus, and every voice
// playing its longest chain of filters at once (a stretched sound through
// pitch, low-pass and high-pass), with room to spare for a movie's
// time-stretch data. A smaller heap would refuse sounds, not end the game.
inline constexpr int32_t kSoundHeapBytes = 448000;
extern uint8_t gSoundHeap[kSoundHeapBytes];
// The shared bank the ".pat" files are added to (1000 patches).
extern int32_t gSharedPatchBank;
extern JW_FileSpec gSoundsFolderSpec;      // the game's folder + DATA + SOUNDS
extern JW_FileSpec gDiscSoundsFolderSpec;  // the disc's root + DATA + SOUNDS

// The renderer's surface-lock test the library keeps out of (none by
// default); the program gives it before the start.
void SetSoundSurfaceTest(int (*islocked)());

void SoundStartup();
void SoundShutdown();
void EnsureSoundStarted();
void ResetSoundLoadFailures();
// allowStart 0 lets loops glide and ended voices go but starts no due
// repeat (the shot's own frames pass 0).
void ServiceSounds(int32_t allowStart);
void UnloadAllSounds();
// Ticks of the library's volume ramp, 10 ms each.
void FadeOutAllSounds(int32_t ticks);
void CreateGameSounds();
void ReleaseSoundSets();


// The music sources the start-up chooses from: the plain source, the MP3
// source and the CD-audio player.
enum MusicSourceKind { kPlainMusicSource, kMp3MusicSource, kCdAudioPlayer };
MusicSource *CreateMusicSource(MusicSourceKind kind);
// Stop and release (shut-down).
void CloseCdAudioPlayer();
void CloseMp3MusicSource();
