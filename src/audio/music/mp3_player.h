// One MP3 file played on the sound output's music stream, decoded by
// libmpg123 to 16-bit stereo and resampled to the output rate. It needs no
// sound library. Times are in units of 100 ns, counted from the frames
// played.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

struct mpg123_handle_struct;

inline constexpr uint32_t kMusicOutputRate = 22050;

class DirectShowPlayer {
 public:
  DirectShowPlayer() = default;
  virtual ~DirectShowPlayer();
  DirectShowPlayer(const DirectShowPlayer &) = delete;
  DirectShowPlayer &operator=(const DirectShowPlayer &) = delete;

  // 1 when the decoder can be made.
  static int32_t CanCreate();
  int32_t OpenFile(const char *path);
  void Close();
  void Play();
  void Stop();
  void Rewind();
  void Seek(int64_t time);
  void SetPaused(int32_t paused);
  int32_t IsPlaying();
  int32_t GetTime(int64_t *time);
  int32_t GetDuration(int64_t *time);
  bool IsOpen() const { return decoder_ != nullptr; }

  // The output's pull: frames of interleaved stereo at kMusicOutputRate.
  void Render(int16_t *out, uint32_t frames);
  // The resampler alone, for a caller comparing decodes: src frames of
  // stereo at srcRate to outRate.
  static std::vector<int16_t> Resample(const std::vector<int16_t> &src, uint32_t srcRate, uint32_t outRate);

 private:
  enum class State { kStopped, kRunning };
  void SetState(State state);
  bool Refill();  // under mutex_; false at the end of the file

  std::mutex mutex_;
  mpg123_handle_struct *decoder_ = nullptr;
  State state_ = State::kStopped;
  bool streamOpen_ = false;
  int64_t saved_ = 0;       // the saved position
  uint32_t rate_ = 0;       // the file's rate
  int64_t length_ = 0;      // the file's frames
  uint64_t outFrames_ = 0;  // output frames played since the last seek
  int64_t seekBase_ = 0;    // file frame of the last seek
  bool ended_ = false;
  std::vector<int16_t> buffer_;  // decoded stereo frames from bufStart_ on
  int64_t bufStart_ = 0;
};
