// The music during play. Three forms of one source: the silent one, MP3
// files from the program folder's "mp3" and the audio tracks of the CD in
// the drive. gMusicSource points at the one in use; the rest of the game
// only calls its operations.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "audio/music/mp3_player.h"
#include "sys/jw/jw_mem.h"

class MusicSource : public JW_MemObject {
 public:
  virtual ~MusicSource() = default;
  // Runs the pending open; 1.
  virtual int32_t Update();
  virtual void Open() {}
  virtual void Stop() {}
  virtual void SetPaused(int32_t) {}
  virtual void ApplyPrefs() {}
  virtual void CheckEnabled() {}
  virtual void PlayRandomTrack() {}
  virtual void PlayTrack(int16_t) {}
  virtual void Close() {}
  virtual int32_t IsAvailable() { return 0; }

  int32_t available = 0;
  int32_t ready = 0;
  int32_t playing = 0;
  int32_t openPending = 1;
  int32_t trackCount = 0;
  int32_t currentTrack = 0;
};

class Mp3MusicSource : public MusicSource {
 public:
  int32_t Update() override;
  void Open() override;
  void Stop() override;
  void SetPaused(int32_t paused) override;
  void ApplyPrefs() override;
  void PlayRandomTrack() override;
  void PlayTrack(int16_t index) override;
  void Close() override;
  int32_t IsAvailable() override;

  DirectShowPlayer player;
  std::vector<std::filesystem::path> tracks;
};

class CdAudioPlayer : public MusicSource {
 public:
  int32_t Update() override;
  void Open() override;
  void Stop() override;
  void SetPaused(int32_t paused) override;
  void ApplyPrefs() override;
  void CheckEnabled() override;
  void PlayRandomTrack() override;
  void PlayTrack(int16_t track) override;
  void Close() override;
  int32_t IsAvailable() override;
  // Looks for the game disc again when refresh is set; disc OK.
  int32_t CheckDisc(int32_t refresh);
  void PollStatus();

  int32_t discOk = 0;
  char position[16] = "1:0:0:0";
};

extern MusicSource *gMusicSource;
extern MusicSource gPlainMusicSource;
extern Mp3MusicSource gMp3MusicSource;
extern CdAudioPlayer gCdAudioPlayer;

// What the music asks of the game: whether a round is in play (and not a
// replay of saved shots or highlights). Null: never.
void SetMusicRoundQuery(bool (*roundInPlay)());
bool MusicRoundQueryIsStandIn();
// The options screens' choice: 0 none, 1 MP3, 2 CD.
void ChooseMusicSource(int32_t choice);
