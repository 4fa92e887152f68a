/*
 * Decodes one MP3 file and feeds it to the output's music stream, interpolating to the output rate
 * as it goes. Control methods move the decoder and set the state; the stream pulls frames through
 * Render, which decodes more with Refill when it runs short. mutex_ guards what both sides share
 * and is not recursive, so a method must let go of it before calling another that locks. The play
 * position is computed from seekBase_ and outFrames_, and a track's end is acted on only when
 * IsPlaying is asked.
 */
#include "audio/music/mp3_player.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>

#include "platform/audio_out.h"

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;

bool gLibraryUp = false;

// File frames per output frame in 32.32 fixed point: 44100 to 22050 Hz gives exactly 2 << 32, so
// output frame 3 falls on file frame 6.
uint64_t Step(uint32_t srcRate, uint32_t outRate) { return (uint64_t(srcRate) << 32) / outRate; }

// Uses the top 16 bits of the 32-bit fraction. From 100 to 200 at 0x80000000 the weight is 32768,
// which gives 100 + 100 * 32768 / 65536 = 150.
int16_t Lerp(int16_t a, int16_t b, uint64_t fraction) {
  return int16_t(a + ((int64_t(b) - a) * int64_t(fraction >> 16)) / 65536);
}

void Pull(int16_t *out, uint32_t frames, void *user) { static_cast<DirectShowPlayer *>(user)->Render(out, frames); }

}  // namespace

DirectShowPlayer::~DirectShowPlayer() { Close(); }

int32_t DirectShowPlayer::CanCreate() {
  if (!gLibraryUp) gLibraryUp = mpg123_init() == MPG123_OK;
  return gLibraryUp ? 1 : 0;
}

int32_t DirectShowPlayer::OpenFile(const char *path) {
  if (decoder_) Close();
  if (!CanCreate() || !path) return 0;
  int error = 0;
  mpg123_handle *h = mpg123_new(nullptr, &error);
  if (!h) return 0;
  // Every rate, always 16-bit stereo: mono files are spread to both sides.
  mpg123_format_none(h);
  const long *rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(h, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_open(h, path) != MPG123_OK || mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK ||
      channels != 2 || rate <= 0) {
    mpg123_delete(h);
    return 0;
  }
  // Scanning the whole file makes the length exact rather than an estimate.
  mpg123_scan(h);
  const off_t length = mpg123_length(h);
  std::lock_guard<std::mutex> lock(mutex_);
  decoder_ = reinterpret_cast<mpg123_handle_struct *>(h);
  rate_ = uint32_t(rate);
  // An unknown length becomes the largest frame count that still fits in 64 bits once multiplied
  // by kUnitsPerSecond; such a file ends when the decoder runs dry.
  length_ = length > 0 ? int64_t(length) : INT64_MAX / kUnitsPerSecond;
  saved_ = 0;
  buffer_.clear();
  bufStart_ = seekBase_ = 0;
  outFrames_ = 0;
  ended_ = false;
  state_ = State::kStopped;
  return 1;
}

void DirectShowPlayer::Close() {
  if (!decoder_) return;
  Stop();
  SetState(State::kStopped);
  std::lock_guard<std::mutex> lock(mutex_);
  mpg123_delete(reinterpret_cast<mpg123_handle *>(decoder_));
  decoder_ = nullptr;
}

void DirectShowPlayer::SetState(State state) {
  {
    // The lock is dropped before the stream is opened or closed: Render takes the same mutex, and
    // a call that waited for Render would hang.
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
  }
  // The output stream runs only while the music does; a device that cannot
  // open leaves the music silent, its clock still.
  if (state == State::kRunning && !streamOpen_)
    streamOpen_ = AUDIO_openmusic(kMusicOutputRate, 2, Pull, this) == 0;
  else if (state == State::kStopped && streamOpen_) {
    AUDIO_closemusic();
    streamOpen_ = false;
  }
}

void DirectShowPlayer::Play() {
  if (!decoder_) return;
  Rewind();
  SetState(State::kRunning);
}

void DirectShowPlayer::Stop() {
  if (decoder_ && IsPlaying()) {
    SetState(State::kStopped);
    Rewind();
  }
}

void DirectShowPlayer::Rewind() {
  saved_ = 0;
  Seek(0);
}

void DirectShowPlayer::Seek(int64_t time) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!decoder_) return;
  const int64_t frame = std::clamp<int64_t>(time * rate_ / kUnitsPerSecond, 0, length_);
  mpg123_seek(reinterpret_cast<mpg123_handle *>(decoder_), off_t(frame), SEEK_SET);
  // Buffer, base and frame count must change together with the decoder's position, or Render would
  // index the buffer from a stale start.
  buffer_.clear();
  bufStart_ = seekBase_ = frame;
  outFrames_ = 0;
  ended_ = false;
}

void DirectShowPlayer::SetPaused(int32_t paused) {
  if (!decoder_) return;
  if (paused) {
    if (!IsPlaying()) return;
    // SetState is used rather than Stop, which would rewind and lose the saved position.
    GetTime(&saved_);
    SetState(State::kStopped);
  } else {
    Seek(saved_);
    SetState(State::kRunning);
    saved_ = 0;
  }
}

// Not a plain query: at the end of the track it closes the stream and rewinds, leaving the file
// open. The lock is taken only for the last read, since the calls before it lock for themselves.
int32_t DirectShowPlayer::IsPlaying() {
  if (!decoder_) return 0;
  int64_t time = 0, duration = 0;
  if (!GetDuration(&duration) || !GetTime(&time)) return 0;
  if (time >= duration) {
    SetState(State::kStopped);
    Rewind();
    return 0;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return state_ == State::kRunning ? 1 : 0;
}

int32_t DirectShowPlayer::GetTime(int64_t *time) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!decoder_ || !time) return 0;
  // A finished decoder is not the end while buffered frames remain to be played. Counted from the
  // start, 22050 output frames of a 44100 Hz file give frame 44100 and a time of 10000000, one
  // second.
  const int64_t frame = ended_ && buffer_.empty() ? length_
                                                  : seekBase_ + int64_t((outFrames_ * Step(rate_, kMusicOutputRate)) >> 32);
  *time = std::min(frame, length_) * kUnitsPerSecond / rate_;
  return 1;
}

int32_t DirectShowPlayer::GetDuration(int64_t *time) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!decoder_ || !time) return 0;
  *time = length_ * kUnitsPerSecond / rate_;
  return 1;
}

bool DirectShowPlayer::Refill() {
  if (ended_) return false;
  unsigned char chunk[16384];
  size_t got = 0;
  const int r = mpg123_read(reinterpret_cast<mpg123_handle *>(decoder_), chunk, sizeof chunk, &got);
  const size_t samples = got / 2;
  const size_t at = buffer_.size();
  buffer_.resize(at + samples);
  std::copy_n(reinterpret_cast<const int16_t *>(chunk), samples, buffer_.data() + at);
  // A format change is not the end: it may come with no samples, and the true returned then makes
  // Render ask again.
  if (r != MPG123_OK && r != MPG123_NEW_FORMAT) ended_ = true;
  return samples > 0 || !ended_;
}

void DirectShowPlayer::Render(int16_t *out, uint32_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::fill(out, out + size_t(frames) * 2, int16_t(0));
  if (!decoder_ || state_ != State::kRunning) return;
  const uint64_t step = Step(rate_, kMusicOutputRate);
  for (uint32_t n = 0; n < frames; ++n) {
    const uint64_t p = outFrames_ * step;
    const int64_t index = seekBase_ + int64_t(p >> 32);
    // Both frames around the point must be in the buffer.
    while (index + 1 >= bufStart_ + int64_t(buffer_.size() / 2) && Refill()) {
    }
    const int64_t have = bufStart_ + int64_t(buffer_.size() / 2);
    if (index >= have) {
      buffer_.clear();  // the end: silence from here, the clock at the duration
      return;
    }
    const size_t i = size_t(index - bufStart_);
    const size_t j = index + 1 < have ? i + 1 : i;
    for (int c = 0; c < 2; ++c) out[2 * n + c] = Lerp(buffer_[2 * i + c], buffer_[2 * j + c], p & 0xFFFFFFFFu);
    ++outFrames_;
  }
  // Drop what lies behind the next point.
  const int64_t keepFrom = seekBase_ + int64_t((outFrames_ * step) >> 32);
  if (keepFrom - bufStart_ > 4096) {
    const size_t drop = size_t(keepFrom - bufStart_);
    buffer_.erase(buffer_.begin(), buffer_.begin() + long(drop * 2));
    bufStart_ += int64_t(drop);
  }
}

std::vector<int16_t> DirectShowPlayer::Resample(const std::vector<int16_t> &src, uint32_t srcRate, uint32_t outRate) {
  std::vector<int16_t> out;
  const size_t have = src.size() / 2;
  if (have == 0) return out;
  const uint64_t step = Step(srcRate, outRate);
  // Steps as Render does. Four frames from 44100 to 22050 Hz are read at 0 and 2, then 4 ends the
  // loop, so two come out. Where no next frame exists, the last is blended with itself.
  for (uint64_t n = 0;; ++n) {
    const uint64_t p = n * step;
    const size_t i = size_t(p >> 32);
    if (i >= have) break;
    const size_t j = i + 1 < have ? i + 1 : i;
    for (int c = 0; c < 2; ++c) out.push_back(Lerp(src[2 * i + c], src[2 * j + c], p & 0xFFFFFFFFu));
  }
  return out;
}
