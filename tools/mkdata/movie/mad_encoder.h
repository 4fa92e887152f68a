// The encoder of the movie and picture codec (gfx/movie/mad.h): forward
// DCT, quantiser, run/level codes, macroblock headers with motion vectors,
// and the chunk and file layouts. Every frame it writes is decoded again
// with the game's decoder, so its reference is exactly the player's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture in the codec's sample form: 7-bit luminance per pixel, 7-bit
// chrominance per 2 x 2 pixels.
struct YuvImage {
  int width = 0, height = 0;
  std::vector<uint8_t> y, cb, cr;
};
// From 0xRRGGBB pixels, rows top first; width and height multiples of 16.
YuvImage RgbToYuv(const std::vector<uint32_t> &rgb, int width, int height);
// The frame word form of the decoder.
std::vector<uint32_t> YuvToFrame(const YuvImage &image);
// Peak signal-to-noise ratio of two frames' luminance (dB over 7-bit samples).
double FramePsnr(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b);

// 16-bit little-endian words filled from the most significant bit.
class MadBitWriter {
 public:
  void Put(uint32_t value, int bits);
  void PutValue(int32_t v);  // the -16..16 value code
  std::vector<uint8_t> Finish();
  size_t Bits() const { return bits_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t word_ = 0;
  int used_ = 0;
  size_t bits_ = 0;
};

// The dequantised 16.16 entries a block of signed samples (8 x 8, rows)
// would ideally decode from: exact forward DCT with the prescale folded in.
void MadForwardDct(const double samples[64], double entries[64]);

class MadMovieEncoder {
 public:
  MadMovieEncoder(int width, int height, int scale);
  // A whole frame chunk of kind id ("MADk", "MADm", "MADe"), lasting
  // `duration` 16.16 ms.
  std::vector<uint8_t> Frame(const YuvImage &image, uint32_t id, uint32_t duration);
  // The decoded frame the last call produced.
  const std::vector<uint32_t> &Decoded() const { return decoded_; }

 private:
  void IntraBlock(MadBitWriter &w, const double samples[64]);
  int width_, height_, scale_;
  int32_t q_[64];
  std::vector<uint32_t> reference_, decoded_;
  bool haveReference_ = false;
};

// A ".dct" picture at the given quality (raised until the data fit the
// header's 16-bit length).
std::vector<uint8_t> EncodeDctPicture(const YuvImage &image, int quality);

// A stream chunk: id, size, payload.
std::vector<uint8_t> StreamChunk(uint32_t id, const std::vector<uint8_t> &payload);
// The sound track: a header chunk ("SCHl", a patch naming rate, channels,
// 16-bit samples and the total length), data chunks ("SCDl": frame count,
// channel 0's offset, 16-bit mono samples) and an end chunk ("SCEl").
inline constexpr uint32_t kMovieSoundHeaderId = 0x6C484353;
inline constexpr uint32_t kMovieSoundId = 0x6C444353;
inline constexpr uint32_t kMovieSoundEndId = 0x6C454353;
std::vector<uint8_t> SoundHeaderChunk(uint32_t rate, uint32_t totalSamples);
std::vector<uint8_t> SoundChunk(const std::vector<int16_t> &samples);
std::vector<uint8_t> SoundEndChunk();
// The older ADPCM layout of the same track: a header of layout version 0
// naming compression 7, and data chunks holding, after the frame count,
// each channel's decoder start state (its two samples before the chunk,
// the later first; four bytes for channel 1 even in a mono track) and then
// the 28-sample blocks, a stereo track's two channels interleaved nibble by
// nibble. A chunk encodes frames of track (interleaved by channels) from
// frame first on.
std::vector<uint8_t> AdpcmSoundHeaderChunk(uint32_t rate, int channels, uint32_t totalSamples);
std::vector<uint8_t> AdpcmSoundChunk(const std::vector<int16_t> &track, int channels, size_t first, size_t frames);
