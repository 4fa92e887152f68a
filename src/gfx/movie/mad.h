// The movie and picture codec: 16 x 16 macroblocks of four 8 x 8 luminance
// blocks and two 8 x 8 chrominance blocks, intra blocks coded with an 8 x 8
// DCT (run/level codes of the MPEG-1 intra table), predicted blocks copied
// from the previous kept frame at a motion vector with a brightness offset.
//
// Decoded frames are width / 2 words per row; a word covers two pixels:
// bits 24-31 luminance of the left pixel, 16-23 of the right, 8-15 Cb and
// 0-7 Cr of the pair, each a 7-bit sample (signed value + 64). Chrominance is
// shared by the two rows of a row pair.
//
// Every reader here is bounded by the end of the data it is given: a frame
// whose bits run out, whose run/level codes leave the block or name no code
// fails as a whole instead of reading or writing outside its buffers.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- sizes ------------------------------------------------------------------------

// The largest picture decoded: the largest display mode.
inline constexpr int32_t kMadMaxWidth = 1600;
inline constexpr int32_t kMadMaxHeight = 1200;
// Width and height: positive multiples of 16 up to the limits above.
bool MadSizeValid(int32_t width, int32_t height);

// ---- run/level codes ----------------------------------------------------------------

// One row of the coefficient code table: the code (without its sign bit),
// right-aligned in `bits` bits.
struct MadCode {
  uint16_t code;
  uint8_t bits;
  uint8_t run;
  uint8_t level;
};
inline constexpr int kMadCodeCount = 111;
extern const MadCode kMadCodes[kMadCodeCount];
// The end-of-block code "10" and the escape prefix "000001".
inline constexpr uint32_t kMadEndCode = 0x2, kMadEndBits = 2;
inline constexpr uint32_t kMadEscapeCode = 0x1, kMadEscapeBits = 6;

// Scan order over coefficient entries (entry = horizontal frequency * 8 +
// vertical frequency).
extern const uint8_t kMadScan[64];
// The default intra quantiser matrix in entry order.
extern const uint8_t kMadBaseQuant[64];
// floor(f[row] * f[column] / 8192) with f[k] = 8192 / (sqrt(2) cos(k pi / 16))
// for k >= 1: the inverse transform's prescale.
struct MadPrescaleTable {
  int32_t v[64] = {};
  constexpr MadPrescaleTable() {
    constexpr int32_t f[8] = {8192, 5906, 6270, 6967, 8192, 10426, 15137, 29692};
    for (int i = 0; i < 64; ++i) v[i] = f[i / 8] * f[i % 8] / 8192;
  }
};
inline constexpr MadPrescaleTable kMadPrescaleTable{};
inline constexpr const int32_t (&kMadPrescale)[64] = kMadPrescaleTable.v;

// q for a movie frame (q[0] = 32768) or a picture (q[0] = 8192).
void MadBuildQ(int32_t q[64], int32_t scale, bool picture);

// ---- bit reader ---------------------------------------------------------------------

// 16-bit little-endian words read from the most significant bit; `window`
// holds the next `count` bits at its top. Reading past the last word feeds
// zeros and sets `overrun`.
struct MadBits {
  uint32_t window = 0;
  int32_t count = 0;
  const uint8_t *next = nullptr;
  const uint8_t *end = nullptr;
  int64_t left = 0;  // bits of the data not yet consumed
  bool overrun = false;
};
void MadBitsStart(MadBits &bits, const uint8_t *data, size_t size);
void MadBitsConsume(MadBits &bits, int32_t n);
inline uint32_t MadBitsPeek(const MadBits &bits, int32_t n) { return bits.window >> (32 - n); }

// bit 0 -> 0; bits 10 and 4 bits b -> b + 1; bits 11 and 4 bits b -> b - 16.
int32_t MadReadValue(MadBits &bits);

// ---- blocks -------------------------------------------------------------------------

// Reads one movie block into `block` (64 entries, 16.16): the DC byte, then
// codes until the end code. Returns the position after the last coefficient
// (1 when only the DC was there), or -1 for damaged data (a run past the
// block, no such code, the data's end).
int32_t unpackcoefs(MadBits &bits, const int32_t q[64], int32_t block[64]);
// Fills `stride`-spaced rows of eight with the DC entry.
void MadFillDC(int32_t value, int32_t *out, int32_t stride);
// The inverse transform of a dequantised block into 8 rows of 8 entries,
// rows `stride` entries apart (DC fill when only the DC is set).
void MadInverseDct(const int32_t block[64], int32_t *out, int32_t stride);
// Clamps entries to 7-bit samples and writes one 16-pixel row of a
// macroblock: eight words.
void MadPackRow(const int32_t *luma, const int32_t *cb, const int32_t *cr, uint32_t *out);
// The sample of an entry, clamped, as stored (0..127).
uint8_t MadClampSample(int32_t entry);

// ---- movie frames -------------------------------------------------------------------

// The frame being decoded.
struct MadFrame {
  MadBits bits;
  int32_t q[64];
  int32_t width = 0, height = 0;  // pixels
  bool key = false;
  uint32_t *out = nullptr;              // width / 2 * height words
  const uint32_t *reference = nullptr;  // the previous kept frame (predicted frames)
  bool failed = false;
};
// Starts a frame: coded data (the chunk from offset 24 to its end), its
// quantiser scale. A predicted frame without a reference fails.
void MadFrameStart(MadFrame &frame, const uint8_t *coded, size_t size, int32_t scale, bool key, int32_t width,
                   int32_t height, uint32_t *out, const uint32_t *reference);
// Decodes macroblock (mbx, mby); false once the frame has failed.
bool MadDecodeMacroblock(MadFrame &frame, int32_t mbx, int32_t mby);
// Every macroblock in raster order; `midway`, when given, is called once
// halfway through. True when the whole frame decoded.
bool MadDecodeFrame(MadFrame &frame, void (*midway)(void *) = nullptr, void *context = nullptr);

// ---- movie chunks ---------------------------------------------------------------------

// "MADk", "MADm", "MADe" as little-endian ids.
inline constexpr uint32_t kMadKeyId = 0x6B44414D, kMadPredId = 0x6D44414D, kMadDropId = 0x6544414D;
inline constexpr bool MadIsFrameId(uint32_t id) { return id == kMadKeyId || id == kMadPredId || id == kMadDropId; }
// A frame chunk's header fields.
struct MadFrameHeader {
  uint32_t id;
  uint32_t size;      // of the whole chunk
  uint32_t duration;  // milliseconds, 16.16
  int32_t width, height;
  int32_t scale;
};
inline constexpr size_t kMadFrameHeaderSize = 24;
// False when the chunk is shorter than its header or its size field.
bool MadReadFrameHeader(const uint8_t *chunk, size_t available, MadFrameHeader &header);

// ---- pictures ("DCTm") --------------------------------------------------------------

inline constexpr uint32_t kDctTag = 0x4443546D;
inline constexpr size_t kDctHeaderSize = 24;
// Picture symbols: per block a DC (10-bit signed; 511 ends the picture),
// then run * 1024 + level (10-bit two's complement), 0xFE00 ending the block.
inline constexpr uint16_t kDctEndOfBlock = 0xFE00;
inline constexpr int32_t kDctEndOfPicture = 511;
// Turns a picture's bit stream into at most `capacity` symbols; returns the
// count, or -1 for damaged data.
int32_t DctUnpackSymbols(const uint8_t *data, size_t size, uint16_t *symbols, int32_t capacity);
// Decodes the symbols into a frame of width x height (multiples of 16).
bool DctDecodeSymbols(const uint16_t *symbols, int32_t count, int32_t quality, int32_t width, int32_t height,
                      uint32_t *out);

// The last picture's size.
extern int32_t gDctWidth, gDctHeight;
// Decodes a ".dct" file held in memory into a frame (width x height x 2
// bytes, from JW_MemTryAllocPtr; free with JW_MemFreePtr). Null for a wrong
// tag (reported), a damaged or oversize picture, or no memory; an empty
// picture (width below 1) gives null with the size 0.
uint32_t *UnpackDctChunk(const uint8_t *data, size_t size);
