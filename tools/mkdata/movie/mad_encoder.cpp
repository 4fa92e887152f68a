/*
 * Turns RGB pictures and 16-bit sound into the byte layouts of the game's movies and still
 * pictures. A picture becomes 7-bit luminance and chrominance planes, its 8 x 8 blocks are
 * transformed, divided by a quantiser table and written as run and level codes through the bit
 * writer. The movie encoder also runs each coded frame through the game's own decoder and predicts
 * the next one from the result, so frames have to be encoded in playing order. Still pictures
 * share the transform and code table but differ in block order, DC width and escape layout. Movie
 * frames and sound leave here wrapped as chunks.
 */
#include "movie/mad_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/movie/mad.h"
#include "sounds/bank_writer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds before clamping: white's luminance halves to about 127.5, which could round to 128 and no
// longer fit seven bits.
int Clamp7(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 127); }

// Code table by run and level (-1 where the pair has no code).
struct CodeIndex {
  // Indexed by run 0..63 and level magnitude 0..40; the sign is written apart, so one entry serves
  // both signs.
  int index[64][41];
  CodeIndex() {
    for (auto &row : index) std::fill(std::begin(row), std::end(row), -1);
    for (int i = 0; i < kMadCodeCount; ++i) index[kMadCodes[i].run][kMadCodes[i].level] = i;
  }
};
const CodeIndex &Codes() {
  static const CodeIndex codes;
  return codes;
}

// One coefficient: its code and sign, or the escape with the codec's payload.
void PutCoefficient(MadBitWriter &w, int run, int level, bool picture) {
  const int mag = std::abs(level);
  // Magnitudes above 40 lie outside the table and must take the escape, so the test has to come
  // before the lookup.
  const int i = mag <= 40 ? Codes().index[run][mag] : -1;
  if (i >= 0) {
    w.Put(kMadCodes[i].code, kMadCodes[i].bits);
    w.Put(level < 0 ? 1 : 0, 1);
    return;
  }
  w.Put(kMadEscapeCode, kMadEscapeBits);
  const uint32_t l10 = static_cast<uint32_t>(level) & 0x3FF;
  // Both layouts fill 16 bits with a 6-bit run and a 10-bit two's complement level, in opposite
  // order. Run 2 with level -3 (0x3FD) is 0x0BFD in a picture and 0xFF42 in a movie.
  w.Put(picture ? (static_cast<uint32_t>(run) << 10 | l10) : (l10 << 6 | static_cast<uint32_t>(run)), 16);
}

// Levels in scan order after the DC, then the end code.
void PutCoefficients(MadBitWriter &w, const double entries[64], const int32_t q[64], bool picture) {
  // Counts the zeros since the last level written. Levels 5, 0, 0, -1 and then only zeros give the
  // pairs (0, 5) and (2, -1); the end code stands for the trailing zeros.
  int run = 0;
  for (int p = 1; p < 64; ++p) {
    const int idx = kMadScan[p];
    // The limit of 511 keeps the level within the escape's ten signed bits.
    const int level = std::clamp(static_cast<int>(std::lround(entries[idx] / q[idx])), -511, 511);
    if (level == 0) {
      ++run;
      continue;
    }
    PutCoefficient(w, run, level, picture);
    run = 0;
  }
  w.Put(kMadEndCode, kMadEndBits);
}

// Samples of one block: luminance block b (0..3) of a macroblock, or a
// chrominance plane's 8 x 8, as signed values with half a step added (the
// decoder truncates).
void LumaSamples(const YuvImage &im, int x0, int y0, double out[64]) {
  // Maps 0..127 to -63.5..63.5. Nothing is clamped here, so the whole block must lie inside the
  // plane.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) out[y * 8 + x] = im.y[(y0 + y) * im.width + x0 + x] - 64 + 0.5;
}
void ChromaSamples(const std::vector<uint8_t> &plane, int planeWidth, int cx0, int cy0, double out[64]) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) out[y * 8 + x] = plane[(cy0 + y) * planeWidth + cx0 + x] - 64 + 0.5;
}

}  // namespace

// ---- pictures and conversion --------------------------------------------------------------

YuvImage RgbToYuv(const std::vector<uint32_t> &rgb, int width, int height) {
  // Luminance is halved to seven bits but the colour differences are not, so strong colours
  // saturate: pure blue gives a difference of 127.5 and is stored as 127.
  YuvImage im;
  im.width = width;
  im.height = height;
  im.y.resize(static_cast<size_t>(width) * height);
  im.cb.resize(static_cast<size_t>(width / 2) * (height / 2));
  im.cr.resize(im.cb.size());
  std::vector<double> cbFull(im.y.size()), crFull(im.y.size());
  for (int i = 0; i < width * height; ++i) {
    const double r = (rgb[i] >> 16) & 0xFF, g = (rgb[i] >> 8) & 0xFF, b = rgb[i] & 0xFF;
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    im.y[i] = static_cast<uint8_t>(Clamp7(y / 2));
    cbFull[i] = (b - y) / 1.772;
    crFull[i] = (r - y) / 1.402;
  }
  for (int cy = 0; cy < height / 2; ++cy)
    for (int cx = 0; cx < width / 2; ++cx) {
      double cb = 0, cr = 0;
      for (int k = 0; k < 4; ++k) {
        // k walks the 2 x 2 pixels under one chrominance sample: k / 2 is the row, k % 2 the
        // column.
        const int i = (cy * 2 + k / 2) * width + cx * 2 + k % 2;
        cb += cbFull[i] / 4;
        cr += crFull[i] / 4;
      }
      // The presenter reads a chrominance value c as c - 64 + 0.5.
      im.cb[cy * (width / 2) + cx] = static_cast<uint8_t>(Clamp7(cb - 0.5 + 64));
      im.cr[cy * (width / 2) + cx] = static_cast<uint8_t>(Clamp7(cr - 0.5 + 64));
    }
  return im;
}

// Packs two neighbouring pixels into one word: left luminance in the top byte, then right
// luminance, Cb and Cr. Each chrominance row is repeated on two picture rows. The encoder's
// reference frames use the same layout.
std::vector<uint32_t> YuvToFrame(const YuvImage &im) {
  std::vector<uint32_t> f(static_cast<size_t>(im.width / 2) * im.height);
  for (int y = 0; y < im.height; ++y)
    for (int j = 0; j < im.width / 2; ++j) {
      const size_t c = static_cast<size_t>(y / 2) * (im.width / 2) + j;
      f[static_cast<size_t>(y) * (im.width / 2) + j] = uint32_t{im.y[y * im.width + 2 * j]} << 24 |
                                                       uint32_t{im.y[y * im.width + 2 * j + 1]} << 16 |
                                                       uint32_t{im.cb[c]} << 8 | im.cr[c];
    }
  return f;
}

// Compares only the two luminance bytes of each word, against a peak of 127, over the length both
// frames share. An error of 1 everywhere gives about 42 dB; identical frames give 99 in place of
// infinity, and empty ones 0.
double FramePsnr(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    for (int s : {24, 16}) {
      const double d = static_cast<double>((a[i] >> s) & 0xFF) - static_cast<double>((b[i] >> s) & 0xFF);
      sum += d * d;
      ++n;
    }
  if (n == 0) return 0;
  if (sum == 0) return 99;
  return 10 * std::log10(127.0 * 127.0 / (sum / static_cast<double>(n)));
}

// ---- bits -------------------------------------------------------------------------------------

void MadBitWriter::Put(uint32_t value, int bits) {
  // Bits go in highest first, but each full 16-bit word is stored low byte first: 0x1234 put into
  // an empty writer comes out as 0x34, 0x12.
  for (int i = bits - 1; i >= 0; --i) {
    word_ = (word_ << 1) | ((value >> i) & 1);
    ++bits_;
    if (++used_ == 16) {
      bytes_.push_back(static_cast<uint8_t>(word_));
      bytes_.push_back(static_cast<uint8_t>(word_ >> 8));
      word_ = 0;
      used_ = 0;
    }
  }
}

// Holds -16..16 only, which callers must keep to. Zero is the single bit 0, 5 is 10 0100 and -3 is
// 11 1101.
void MadBitWriter::PutValue(int32_t v) {
  if (v == 0) {
    Put(0, 1);
  } else if (v > 0) {
    Put(2, 2);
    Put(static_cast<uint32_t>(v - 1), 4);
  } else {
    Put(3, 2);
    Put(static_cast<uint32_t>(v + 16), 4);
  }
}

std::vector<uint8_t> MadBitWriter::Finish() {
  // Bytes are stored only when a word is full, so without this padding the last bits would be
  // lost.
  if (used_) Put(0, 16 - used_);
  return bytes_;
}

// ---- transform ---------------------------------------------------------------------------------

void MadForwardDct(const double s[64], double entries[64]) {
  static double c[8][8];
  static bool built = false;
  if (!built) {
    for (int k = 0; k < 8; ++k)
      for (int x = 0; x < 8; ++x) c[k][x] = std::cos((2 * x + 1) * k * kPi / 16);
    built = true;
  }
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) {
      // u is the horizontal frequency and v the vertical, so entries are stored with the
      // horizontal one as the row. The scan order, prescale and quantiser tables are indexed the
      // same way.
      double sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) sum += s[y * 8 + x] * c[u][x] * c[v][y];
      // These norms make the DC term the block's mean before prescaling: a flat block of 10 sums
      // to 640, and 640 / 64 is 10.
      const double nu = u == 0 ? 8 : 4 * std::sqrt(2.0), nv = v == 0 ? 8 : 4 * std::sqrt(2.0);
      entries[u * 8 + v] = sum / (nu * nv) * kMadPrescale[u * 8 + v] * 8.0;
    }
}

// ---- movie frames ------------------------------------------------------------------------------

MadMovieEncoder::MadMovieEncoder(int width, int height, int scale) : width_(width), height_(height), scale_(scale) {
  // The table is built once, so the scale holds for the encoder's whole life; the same scale goes
  // into every frame's header and to the decoder.
  MadBuildQ(q_, scale, false);
  reference_.assign(static_cast<size_t>(width / 2) * height, 0);
  decoded_ = reference_;
}

void MadMovieEncoder::IntraBlock(MadBitWriter &w, const double samples[64]) {
  double e[64];
  MadForwardDct(samples, e);
  // A movie block's DC is an 8-bit two's complement value, so -5 is written as 0xFB.
  const int dc = std::clamp(static_cast<int>(std::lround(e[0] / q_[0])), -128, 127);
  w.Put(static_cast<uint32_t>(dc) & 0xFF, 8);
  PutCoefficients(w, e, q_, false);
}

std::vector<uint8_t> MadMovieEncoder::Frame(const YuvImage &im, uint32_t id, uint32_t duration) {
  // Without a reference there is nothing to predict from, so the first frame is coded as a key
  // frame whatever id was asked for, and its chunk carries the key id.
  const bool key = id == kMadKeyId || !haveReference_;
  MadBitWriter w;
  const int words = width_ / 2;
  int lastMx = 0, lastMy = 0;
  // Reads a reference pixel, repeating the edge pixels outside the picture so that a motion vector
  // may point past the border.
  auto refY = [&](int x, int y) {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint32_t word = reference_[static_cast<size_t>(y) * words + x / 2];
    return static_cast<int>((x & 1) ? (word >> 16) & 0xFF : word >> 24);
  };
  // Only whole 16 x 16 macroblocks are coded, so both sizes must be multiples of 16 for the full
  // picture to be covered.
  for (int mby = 0; mby < height_ / 16; ++mby) {
    for (int mbx = 0; mbx < width_ / 16; ++mbx) {
      const int x0 = mbx * 16, y0 = mby * 16;
      double blocks[6][64];
      for (int b = 0; b < 4; ++b) LumaSamples(im, x0 + (b & 1) * 8, y0 + (b >> 1) * 8, blocks[b]);
      ChromaSamples(im.cb, words, mbx * 8, mby * 8, blocks[4]);
      ChromaSamples(im.cr, words, mbx * 8, mby * 8, blocks[5]);
      if (key) {
        for (auto &b : blocks) IntraBlock(w, b);
        continue;
      }
      // Motion: the best of a few candidates by luminance difference.
      const int cand[][2] = {{0, 0},  {lastMx, lastMy}, {1, 0},  {-1, 0}, {0, 1},  {0, -1}, {2, 0},
                             {-2, 0}, {0, 2},           {0, -2}, {4, 0},  {-4, 0}, {0, 4},  {0, -4}};
      int mx = 0, my = 0;
      long best = -1;
      for (const auto &c : cand) {
        long sad = 0;
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x)
            sad += std::abs(im.y[(y0 + y) * width_ + x0 + x] - refY(x0 + x + c[0], y0 + y + c[1]));
        // Only a strictly smaller difference replaces the best, so on a tie the earlier candidate
        // stays; a still area keeps the zero vector, the cheapest to write.
        if (best < 0 || sad < best) best = sad, mx = c[0], my = c[1];
      }
      lastMx = mx, lastMy = my;
      // Per block: predicted with a brightness offset when that is close.
      bool predicted[6];
      int offset[6];
      for (int b = 0; b < 6; ++b) {
        double src[64], ref[64];
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            // Takes off the half step that was added for the transform, as the reference values
            // compared here carry none.
            src[y * 8 + x] = blocks[b][y * 8 + x] - 0.5;
            if (b < 4) {
              ref[y * 8 + x] = refY(x0 + (b & 1) * 8 + x + mx, y0 + (b >> 1) * 8 + y + my) - 64;
            } else {
              // The reference repeats chrominance on every picture row, so the vertical vector
              // applies in full rows, while horizontally one word spans two pixels and the vector
              // is halved: 4 moves two words, 1 none and -1 one to the left.
              const int sy = std::clamp(y0 + 2 * y + my, 0, height_ - 1);
              const int sw = std::clamp(mbx * 8 + x + (mx >> 1), 0, words - 1);
              ref[y * 8 + x] =
                  static_cast<int>((reference_[static_cast<size_t>(sy) * words + sw] >> (b == 4 ? 8 : 0)) & 0xFF) - 64;
            }
          }
        double mean = 0;
        for (int i = 0; i < 64; ++i) mean += (src[i] - ref[i]) / 64;
        // The clamp matches the range PutValue can write.
        offset[b] = std::clamp(static_cast<int>(std::lround(mean)), -16, 16);
        double err = 0;
        for (int i = 0; i < 64; ++i) err += std::abs(src[i] - ref[i] - offset[b]) / 64;
        // Judged by the mean error left after the offset. A block evenly 3 brighter gets offset 3
        // and error 0; one evenly 20 brighter stops at offset 16, keeps an error of 4 and is coded
        // in full.
        predicted[b] = err < 1.5;
      }
      const int count = static_cast<int>(std::count(predicted, predicted + 6, true));
      // The prefix is 00 for no predicted block, 1 for all six, and 01 with a six-bit mask for a
      // mixture, bit b standing for block b. The motion vector follows only when some block uses
      // it.
      if (count == 0) {
        w.Put(0, 2);
      } else {
        if (count == 6) {
          w.Put(1, 1);
        } else {
          uint32_t mask = 0;
          for (int b = 0; b < 6; ++b) mask |= (predicted[b] ? 1u : 0u) << b;
          w.Put(1, 2);
          w.Put(mask, 6);
        }
        w.PutValue(mx);
        w.PutValue(my);
      }
      for (int b = 0; b < 6; ++b) {
        if (predicted[b])
          w.PutValue(offset[b]);
        else
          IntraBlock(w, blocks[b]);
      }
    }
  }
  const std::vector<uint8_t> coded = w.Finish();
  // A 16-byte header of little-endian fields precedes the coded bits; the bytes not set below stay
  // zero.
  std::vector<uint8_t> payload(16, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    payload[at] = static_cast<uint8_t>(v);
    payload[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put16(4, duration);
  put16(6, duration >> 16);
  put16(8, static_cast<uint32_t>(width_));
  put16(10, static_cast<uint32_t>(height_));
  payload[13] = static_cast<uint8_t>(scale_);
  payload.insert(payload.end(), coded.begin(), coded.end());
  const uint32_t chunkId = key ? kMadKeyId : id;
  std::vector<uint8_t> chunk = StreamChunk(chunkId, payload);

  // Decode it as the player will, for the next frame's reference.
  MadFrame frame;
  // Predicting from the decoder's output instead of the source picture keeps coding errors from
  // building up unseen from frame to frame.
  MadFrameStart(frame, coded.data(), coded.size(), scale_, key, width_, height_, decoded_.data(),
                key ? nullptr : reference_.data());
  MadDecodeFrame(frame);
  // A frame with the drop id never becomes the reference, so no later frame depends on it.
  if (chunkId != kMadDropId) {
    reference_ = decoded_;
    haveReference_ = true;
  }
  return chunk;
}

// ---- pictures -----------------------------------------------------------------------------------

std::vector<uint8_t> EncodeDctPicture(const YuvImage &im, int quality) {
  // The header has 16 bits for the data size, so a picture over 65535 bytes is coded again with
  // quality raised by 2. From 255 up the result is taken whatever its size.
  for (;; quality += 2) {
    int32_t q[64];
    MadBuildQ(q, quality, true);
    MadBitWriter w;
    const int words = im.width / 2;
    // Macroblocks run down each column, unlike the movie's rows. Whole blocks are read, so width
    // and height must be multiples of 16.
    for (int x0 = 0; x0 < im.width; x0 += 16)
      for (int y0 = 0; y0 < im.height; y0 += 16) {
        double blocks[6][64];
        // Cr comes first here, then Cb, then the four luminance blocks; movie frames put luminance
        // first and Cb before Cr.
        ChromaSamples(im.cr, words, x0 / 2, y0 / 2, blocks[0]);
        ChromaSamples(im.cb, words, x0 / 2, y0 / 2, blocks[1]);
        for (int b = 0; b < 4; ++b) LumaSamples(im, x0 + (b & 1) * 8, y0 + (b >> 1) * 8, blocks[2 + b]);
        for (auto &b : blocks) {
          double e[64];
          MadForwardDct(b, e);
          // The end-of-picture mark is read in the place of a DC value, so a real DC has to stay
          // below it.
          const int dc = std::clamp(static_cast<int>(std::lround(e[0] / q[0])), -512, kDctEndOfPicture - 1);
          w.Put(static_cast<uint32_t>(dc) & 0x3FF, 10);
          PutCoefficients(w, e, q, true);
        }
      }
    w.Put(kDctEndOfPicture, 10);
    const std::vector<uint8_t> data = w.Finish();
    if (data.size() > 0xFFFF && quality < 255) continue;
    std::vector<uint8_t> file(kDctHeaderSize, 0);
    auto put16 = [&](size_t at, uint32_t v) {
      file[at] = static_cast<uint8_t>(v);
      file[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(0, kDctTag & 0xFFFF);
    put16(2, kDctTag >> 16);
    put16(12, static_cast<uint32_t>(im.width));
    put16(14, static_cast<uint32_t>(im.height));
    put16(20, static_cast<uint32_t>(quality));
    put16(22, static_cast<uint32_t>(std::min<size_t>(data.size(), 0xFFFF)));
    file.insert(file.end(), data.begin(), data.end());
    return file;
  }
}

// ---- chunks -------------------------------------------------------------------------------------

std::vector<uint8_t> StreamChunk(uint32_t id, const std::vector<uint8_t> &payload) {
  std::vector<uint8_t> c(8);
  // The size counts the 8 header bytes too, so a chunk with no payload says 8.
  const uint32_t size = static_cast<uint32_t>(payload.size() + 8);
  for (int i = 0; i < 4; ++i) {
    c[i] = static_cast<uint8_t>(id >> (8 * i));
    c[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  }
  c.insert(c.end(), payload.begin(), payload.end());
  return c;
}

namespace {
// A tag with its value in the fewest big-endian bytes that hold it (one
// more when the top bit would read as a sign).
void SoundTag(std::vector<uint8_t> &p, int tag, uint32_t value) {
  // 200 takes two bytes (00 C8) because its top bit is set, 22050 two (56 22) and 44100 three (00
  // AC 44). Zero still takes one byte, and four is the most.
  int n = 1;
  while (n < 4 && (value >> (8 * n - 1)) != 0) ++n;
  p.push_back(static_cast<uint8_t>(tag));
  p.push_back(static_cast<uint8_t>(n));
  for (int i = n - 1; i >= 0; --i) p.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
}  // namespace

std::vector<uint8_t> SoundHeaderChunk(uint32_t rate, uint32_t totalSamples) {
  std::vector<uint8_t> p = {0x50, 0x54, 0, 0};  // patch id, platform, flags
  SoundTag(p, 128, 1);    // layout version
  SoundTag(p, 132, rate);
  SoundTag(p, 130, 1);    // channels
  SoundTag(p, 160, 8);    // 16-bit samples
  SoundTag(p, 133, totalSamples);
  p.push_back(255);
  return StreamChunk(kMovieSoundHeaderId, p);
}

std::vector<uint8_t> SoundChunk(const std::vector<int16_t> &samples) {
  // The payload is a sample count, a zero offset and the samples, all little-endian; the vector's
  // zero fill supplies the offset.
  std::vector<uint8_t> p(8 + samples.size() * 2);
  const auto n = static_cast<uint32_t>(samples.size());
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(n >> (8 * i));
  // Bytes 4..7: channel 0 starts right after the offset list.
  for (size_t i = 0; i < samples.size(); ++i) {
    p[8 + 2 * i] = static_cast<uint8_t>(samples[i]);
    p[9 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
  }
  return StreamChunk(kMovieSoundId, p);
}

std::vector<uint8_t> SoundEndChunk() { return StreamChunk(kMovieSoundEndId, {}); }

// The channel count must match the one given to AdpcmSoundChunk, whose payload does not record it.
std::vector<uint8_t> AdpcmSoundHeaderChunk(uint32_t rate, int channels, uint32_t totalSamples) {
  std::vector<uint8_t> p = {0x50, 0x54, 0, 0};
  SoundTag(p, 128, 0);  // layout version
  SoundTag(p, 132, rate);
  SoundTag(p, 130, static_cast<uint32_t>(channels));
  SoundTag(p, 131, 7);  // ADPCM
  SoundTag(p, 129, 4);
  SoundTag(p, 133, totalSamples);
  p.push_back(255);
  return StreamChunk(kMovieSoundHeaderId, p);
}

// first and frames count sample frames of the interleaved track, and the range must lie inside it.
// There is room for one or two channels.
std::vector<uint8_t> AdpcmSoundChunk(const std::vector<int16_t> &track, int channels, size_t first, size_t frames) {
  const auto ch = static_cast<size_t>(channels);
  std::vector<uint8_t> p(4);
  for (int i = 0; i < 4; ++i) p[static_cast<size_t>(i)] = static_cast<uint8_t>(frames >> (8 * i));
  std::vector<uint8_t> blocks[2];
  for (size_t c = 0; c < 2; ++c) {
    // Fetches the sample a number of frames before the chunk, or 0 before the track's start or for
    // an absent channel. With first = 1, last is the track's first sample and before is 0.
    auto at = [&](size_t back) -> int16_t {
      return c < ch && first >= back ? track[(first - back) * ch + c] : int16_t{0};
    };
    const int16_t last = at(1), before = at(2);
    // Both channels' starting samples are written even for mono, so the coded data begins at the
    // same place in either case.
    for (const int16_t v : {last, before}) {
      p.push_back(static_cast<uint8_t>(v));
      p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    // The encoder starts from the same two samples the chunk stores, so each chunk carries its own
    // starting state.
    if (c < ch) blocks[c] = AdpcmEncode(track.data() + first * ch + c, frames, ch, last, before);
  }
  const std::vector<uint8_t> data = ch == 2 ? AdpcmInterleave(blocks[0], blocks[1]) : blocks[0];
  p.insert(p.end(), data.begin(), data.end());
  return StreamChunk(kMovieSoundId, p);
}
