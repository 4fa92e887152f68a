// Sound banks and patch files: the 4-bit ADPCM encoder, an assembler for
// tag streams with relative pointers and data offsets, and the sample set
// of sounds written to DATA\SOUNDS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- ADPCM ------------------------------------------------------------------------------

// Encodes n samples (every stride-th value of pcm) into 15-byte blocks of 28
// samples, choosing for each block the filter and shift whose decoding comes
// nearest to the source; the last block is padded with silence. The decoder
// starts from last and beforeLast, the two samples before the first (0 for
// a bank sample; a stream chunk stores them ahead of its blocks).
std::vector<uint8_t> AdpcmEncode(const int16_t *pcm, size_t n, size_t stride = 1, int16_t last = 0,
                                 int16_t beforeLast = 0);
// Interleaves two channels' blocks nibble by nibble, as two-channel samples
// of the older layout store them (channel 0 in the low nibbles).
std::vector<uint8_t> AdpcmInterleave(const std::vector<uint8_t> &ch0, const std::vector<uint8_t> &ch1);

// ---- assembling -------------------------------------------------------------------------

class BankAssembler {
 public:
  // A block of data laid out after the patches; returns its id.
  int Blob(std::vector<uint8_t> bytes);
  void BeginPatch(uint8_t flags = 0);
  // A tag with its value in the fewest big-endian bytes that hold it.
  void Param(int tag, int32_t value);
  // A tag whose value is a relative pointer to a blob.
  void Pointer(int tag, int blob);
  // A tag whose value is a blob's data offset (plus add bytes), counted
  // from the bank image (banks) or from the patch (patch files).
  void Offset(int tag, int blob, uint32_t add = 0);
  // A tag holding bytes (a length of 255 and up takes the 4-byte form).
  void Inline(int tag, const std::vector<uint8_t> &bytes);
  void Marker(uint8_t byte);  // 252..255
  void EndPatch();            // writes the closing 255
  // A version-4 bank of the first patches, then emptyEntries empty entries.
  std::vector<uint8_t> Bank(int patches, int emptyEntries = 0) const;
  // Patch i alone, its blobs after it: a ".pat" file.
  std::vector<uint8_t> PatchFile(int i) const;

 private:
  struct Item {
    int kind;  // 0 bytes, 1 pointer, 2 offset
    std::vector<uint8_t> bytes;
    int blob = 0;
    uint32_t add = 0;
  };
  struct Patch {
    std::vector<Item> items;
  };
  std::vector<Patch> patches_;
  std::vector<std::vector<uint8_t>> blobs_;
  void Append(Item item) { patches_.back().items.push_back(std::move(item)); }
  std::vector<uint8_t> Lay(const std::vector<int> &patches, bool bank, int empty) const;
};

// ---- the sample set ---------------------------------------------------------------------

// The source samples of the sample sounds, by name: "tone" (mono), "left"
// and "right" (the stereo clip), each 16-bit.
std::vector<int16_t> SoundSource(const std::string &name);

struct SoundFile {
  std::string name;
  std::vector<uint8_t> bytes;
};
// The sounds of DATA\SOUNDS: "test.bnk", and the patch files "chime.pat"
// and "flutter.pat".
std::vector<SoundFile> SampleSounds();

// What each patch of "test.bnk" is, by number.
enum TestPatch {
  kPatchPcm16,      // mono 16-bit, one shot
  kPatchPcm8,       // mono 8-bit, one shot
  kPatchAdpcmLoop,  // mono ADPCM, looping
  kPatchStereo,     // a stereo 16-bit clip of the older layout, shared by two timbres
  kPatchKeySplit,   // one timbre for keys 60..72
  kPatchEnvelope,   // a three-segment envelope, a bend range and curves
  kPatchSequences,  // volume and pitch step sequences
  kPatchStereo8,    // a stereo 8-bit clip of the older layout
  kPatchStereoAdpcm,  // a stereo ADPCM clip of the older layout
  kPatchLpc,        // the tone LPC-coded, one shot
  kPatchLpcLoop,    // the same with loop points (a coded form plays once)
  kPatchSine,       // a 1 kHz 16-bit sine, root key 60
  kPatchImpulse,    // one loud sample then silence, full effect send
  kPatchStretch,    // the sine with its time-stretch block
  kTestPatches
};
// The numbers the patches above are played with.
inline constexpr int kToneLength = 2205, kToneRate = 22050;
inline constexpr int kLoopStart = 560, kLoopEnd = 1679;
inline constexpr int kEnvStart = 0;
inline constexpr int32_t kEnvelope[3][2] = {{10, 127}, {30, 64}, {20, 0}};
inline constexpr int kBendSemitones = 2;
inline constexpr int8_t kVolSeq[4] = {127, 64, 32, 96};
inline constexpr int8_t kPitchSeq[3] = {64, 96, 32};
inline constexpr int kPitchDepth = 100;
inline constexpr int kSineHz = 1000, kSineLength = 11025, kSineLevel = 12000;
inline constexpr int kStretchHalf = 200;
inline constexpr int kImpulseLength = 64, kImpulseLevel = 16000;
// The sine of the sine patches; the LPC patches' clip is the tone.
std::vector<int16_t> SineSource();
inline constexpr uint8_t VolCurve(int i) { return uint8_t(i * i / 127); }
inline constexpr uint8_t BendCurve(int i) { return uint8_t(127 - i); }
