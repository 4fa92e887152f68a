/*
 * Turns generated tones into the bytes of one sound bank and two patch files. The encoders and
 * packers make raw sample data, which BankAssembler keeps as numbered blobs beside a list of
 * patches, each a stream of tags. Blob ids must exist before a tag names them, and a patch must be
 * begun before its tags are added. Nothing has a final position until Bank or PatchFile calls Lay,
 * which writes the patches, then the blobs, then fills in the positions the tags left blank.
 */
#include "sounds/bank_writer.h"

#include "sounds/lpc_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Predictor weights for the previous sample and the one before it, picked by the filter number 0
// to 3. All are multiples of 1/64 (1.796875 is 115/64), so float holds them exactly.
constexpr float kCoef1[4] = {0.0f, 0.9375f, 1.796875f, 1.53125f};
constexpr float kCoef2[4] = {0.0f, 0.0f, -0.8125f, -0.859375f};

void Be32(std::vector<uint8_t> &out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void Le32(std::vector<uint8_t> &out, uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
}
// Overwrites four bytes that are already in out; the caller must have written placeholders there.
void PutBe32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + k] = uint8_t(v >> (24 - 8 * k));
}

}  // namespace

// ---- ADPCM ------------------------------------------------------------------------------

std::vector<uint8_t> AdpcmEncode(const int16_t *pcm, size_t n, size_t stride, int16_t last, int16_t beforeLast) {
  std::vector<uint8_t> out;
  float p1 = last, p2 = beforeLast;
  // Rounds up to whole blocks: 2205 samples give 79 blocks, or 1185 bytes. An n of 0 gives no
  // output.
  for (size_t b = 0; b < (n + 27) / 28; ++b) {
    float x[28];
    for (int k = 0; k < 28; ++k) {
      const size_t i = b * 28 + size_t(k);
      x[k] = i < n ? float(pcm[i * stride]) : 0.0f;
    }
    double bestErr = std::numeric_limits<double>::max();
    uint8_t best[15] = {};
    float bestP1 = 0, bestP2 = 0;
    // Tries all 52 pairs of filter and shift, decoding each as it goes. Every try starts from the
    // same p1 and p2, which hold decoded values rather than source samples, so errors cannot build
    // up unseen between encoder and decoder.
    for (int f = 0; f < 4; ++f)
      for (int s = 0; s <= 12; ++s) {
        // The first byte holds the filter in its high nibble and the shift in its low one. The
        // other 14 bytes must start at zero because the codes are ORed in.
        uint8_t block[15] = {uint8_t(f << 4 | s)};
        float q1 = p1, q2 = p2;
        double err = 0;
        const float step = 4096.0f / float(1 << s);
        for (int k = 0; k < 28; ++k) {
          const float pred = kCoef1[f] * q1 + kCoef2[f] * q2;
          // The prediction error is rounded to a signed 4-bit code. With shift 4 the step is 256:
          // an error of 1000 becomes code 4, decoded as 1024, while 3000 would need 12 and is held
          // at 7, decoded as 1792.
          const int c = std::clamp(int(std::lround((x[k] - pred) / step)), -8, 7);
          const float y = float(c) * step + pred;
          err += double(x[k] - y) * double(x[k] - y);
          q2 = q1;
          q1 = y;
          // Even samples go in the high nibble, odd ones in the low nibble. The mask keeps the
          // two's complement form, so -1 is stored as F.
          block[1 + k / 2] |= uint8_t((c & 15) << ((k & 1) ? 0 : 4));
        }
        // Strictly less, so a tie keeps the earlier try. Silence after zero history therefore
        // encodes as 15 zero bytes.
        if (err < bestErr) {
          bestErr = err;
          std::memcpy(best, block, 15);
          bestP1 = q1;
          bestP2 = q2;
        }
      }
    out.insert(out.end(), best, best + 15);
    p1 = bestP1;
    p2 = bestP2;
  }
  return out;
}

std::vector<uint8_t> AdpcmInterleave(const std::vector<uint8_t> &ch0, const std::vector<uint8_t> &ch1) {
  std::vector<uint8_t> out;
  for (size_t j = 0; j < ch0.size(); ++j) {
    // Each pair of input bytes becomes two output bytes, high nibbles first: ch0 A5 with ch1 3C
    // gives 3A C5. ch1 must be at least as long as ch0, whose size drives the loop.
    out.push_back(uint8_t((ch1[j] & 0xF0) | ch0[j] >> 4));
    out.push_back(uint8_t((ch1[j] & 0x0F) << 4 | (ch0[j] & 0x0F)));
  }
  return out;
}

// ---- assembling -------------------------------------------------------------------------

int BankAssembler::Blob(std::vector<uint8_t> bytes) {
  // The id is the index in blobs_. Blobs are never removed or reordered, so an id stays valid and
  // several patches may share it.
  blobs_.push_back(std::move(bytes));
  return int(blobs_.size()) - 1;
}

// Later tags go to this patch, since Append writes to the last one in patches_. Bit 2 of flags
// lengthens the header from 4 to 8 bytes.
void BankAssembler::BeginPatch(uint8_t flags) {
  patches_.emplace_back();
  std::vector<uint8_t> head = {0x50, 0x54, 0, flags};
  if (flags & 2) head.insert(head.end(), 4, 0);
  Append({0, head});
}

// The ranges are signed, so 127 takes one byte but 128 takes two, 00 80, because a lone 80 is also
// the form of -128. The rate 22050 is written as 84 02 56 22.
void BankAssembler::Param(int tag, int32_t value) {
  int len = 4;
  if (value >= -128 && value <= 127)
    len = 1;
  else if (value >= -32768 && value <= 32767)
    len = 2;
  else if (value >= -(1 << 23) && value < (1 << 23))
    len = 3;
  std::vector<uint8_t> b = {uint8_t(tag), uint8_t(len)};
  for (int k = len - 1; k >= 0; --k) b.push_back(uint8_t(uint32_t(value) >> (8 * k)));
  Append({0, b});
}

// The length is fixed at 4 and the value left zero, because the blob's position is known only once
// Lay has placed it.
void BankAssembler::Pointer(int tag, int blob) { Append({1, {uint8_t(tag), 4, 0, 0, 0, 0}, blob}); }

void BankAssembler::Offset(int tag, int blob, uint32_t add) { Append({2, {uint8_t(tag), 4, 0, 0, 0, 0}, blob, add}); }

void BankAssembler::Inline(int tag, const std::vector<uint8_t> &bytes) {
  std::vector<uint8_t> b = {uint8_t(tag)};
  // 255 in the length byte announces the long form, so 254 is the longest short tag. A 300-byte
  // tag has the length FF 00 00 01 2C.
  if (bytes.size() < 255) {
    b.push_back(uint8_t(bytes.size()));
  } else {
    b.push_back(255);
    Be32(b, uint32_t(bytes.size()));
  }
  b.insert(b.end(), bytes.begin(), bytes.end());
  Append({0, b});
}

void BankAssembler::Marker(uint8_t byte) { Append({0, {byte}}); }
void BankAssembler::EndPatch() { Marker(255); }

// Works in three passes: the patches with a list of fields to fill, then the blobs, then the
// fields. Fields can't be filled earlier because blobs come after all patches.
std::vector<uint8_t> BankAssembler::Lay(const std::vector<int> &patches, bool bank, int empty) const {
  std::vector<uint8_t> out;
  size_t entries = 0;
  if (bank) {
    const uint32_t n = uint32_t(patches.size() + size_t(empty));
    out = {'B', 'N', 'K', 'l', 4, 0, uint8_t(n), uint8_t(n >> 8)};
    // The size of the 20-byte header plus the entry table: 14 patches and one empty entry give 80.
    Le32(out, 20 + 4 * n);
    Le32(out, 0);
    Le32(out, 0);
    entries = out.size();
    // Entries start at zero and only those with a patch are filled below, so the empty ones at the
    // end stay zero.
    out.resize(out.size() + 4 * n, 0);
  }
  struct Fix {
    size_t at, patch;
    int kind, blob;
    uint32_t add;
  };
  std::vector<Fix> fixes;
  for (size_t k = 0; k < patches.size(); ++k) {
    while (out.size() % 4) out.push_back(0);
    const size_t start = out.size();
    if (bank) {
      const size_t entry = entries + 4 * k;
      // Counted from the entry itself, not from the image start. With 15 entries the first patch
      // starts at 80 and its entry sits at 20, so 60 is stored.
      const uint32_t d = uint32_t(start - entry);
      for (int s = 0; s < 4; ++s) out[entry + size_t(s)] = uint8_t(d >> (8 * s));
    }
    for (const Item &item : patches_[size_t(patches[k])].items) {
      // Must run before the insert, while out.size() is still the item's start; the 2 skips the
      // tag and length bytes.
      if (item.kind) fixes.push_back({out.size() + 2, start, item.kind, item.blob, item.add});
      out.insert(out.end(), item.bytes.begin(), item.bytes.end());
    }
  }
  // A bank carries every blob; a patch file only those its tags name.
  std::vector<bool> used(blobs_.size(), bank);
  for (const Fix &f : fixes) used[size_t(f.blob)] = true;
  std::vector<size_t> at(blobs_.size());
  for (size_t b = 0; b < blobs_.size(); ++b) {
    if (!used[b]) continue;
    while (out.size() % 4) out.push_back(0);
    // Each blob is laid down once however many tags name it. Skipped blobs keep 0 here, which no
    // fix reads.
    at[b] = out.size();
    out.insert(out.end(), blobs_[b].begin(), blobs_[b].end());
  }
  // A pointer counts from its own field, an offset from the image or patch start. For a field at
  // 100 and a blob at 400 in a bank, a pointer stores 300 and an offset 400.
  for (const Fix &f : fixes) {
    const size_t target = at[size_t(f.blob)] + f.add;
    if (f.kind == 1)
      PutBe32(out, f.at, uint32_t(int64_t(target) - int64_t(f.at)));
    else
      PutBe32(out, f.at, uint32_t(target - (bank ? 0 : f.patch)));
  }
  return out;
}

std::vector<uint8_t> BankAssembler::Bank(int patches, int emptyEntries) const {
  // Asking for more patches than were begun takes them all.
  std::vector<int> all(size_t(std::min<size_t>(size_t(patches), patches_.size())));
  for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
  return Lay(all, true, emptyEntries);
}

std::vector<uint8_t> BankAssembler::PatchFile(int i) const { return Lay({i}, false, 0); }

// ---- the sample set ---------------------------------------------------------------------

std::vector<int16_t> SoundSource(const std::string &name) {
  // A plucked tone: a few partials dying away, distinct per channel.
  const double f = name == "left" ? 330.0 : name == "right" ? 495.0 : 440.0;
  std::vector<int16_t> s(kToneLength);
  for (int i = 0; i < kToneLength; ++i) {
    const double t = double(i) / kToneRate, decay = std::exp(-3.0 * t);
    const double v = std::sin(2 * M_PI * f * t) + 0.4 * std::sin(2 * M_PI * 2 * f * t) + 0.2 * std::sin(2 * M_PI * 3 * f * t);
    // The three partials add up to at most 1.6, so the peak stays under 25600 and fits 16 bits.
    s[size_t(i)] = int16_t(std::lround(16000.0 * decay * v));
  }
  return s;
}

namespace {

std::vector<uint8_t> Pcm16(const std::vector<int16_t> &s) {
  std::vector<uint8_t> b;
  for (int16_t v : s) {
    b.push_back(uint8_t(uint16_t(v)));
    b.push_back(uint8_t(uint16_t(v) >> 8));
  }
  return b;
}

std::vector<uint8_t> Pcm8(const std::vector<int16_t> &s) {
  std::vector<uint8_t> b;
  // Keeps the signed high byte, so 8-bit samples are centred on 0, not 128.
  for (int16_t v : s) b.push_back(uint8_t(int8_t(v >> 8)));
  return b;
}

std::vector<int16_t> Interleave(const std::vector<int16_t> &l, const std::vector<int16_t> &r) {
  std::vector<int16_t> s;
  for (size_t i = 0; i < l.size(); ++i) {
    s.push_back(l[i]);
    s.push_back(r[i]);
  }
  return s;
}

// The tags of a version-1 mono sample.
void MonoSample(BankAssembler &a, int rep, int blob, bool loop) {
  a.Marker(253);
  a.Param(128, 1);
  // rep must match the blob's coding: callers pass 8 for 16-bit samples, 9 for 8-bit and 10 for
  // ADPCM.
  a.Param(160, rep);
  a.Param(130, 1);
  a.Param(132, kToneRate);
  a.Param(133, kToneLength);
  if (loop) {
    a.Param(134, kLoopStart);
    a.Param(135, kLoopEnd);
  }
  a.Offset(136, blob);
}

// The tags of a version-1 mono sample of any length, with a time-stretch
// block when one is given.
void MonoSampleOf(BankAssembler &a, int rep, int blob, int length, bool loop, const std::vector<uint8_t> &stretch = {}) {
  a.Marker(253);
  a.Param(128, 1);
  a.Param(160, rep);
  a.Param(130, 1);
  a.Param(132, kToneRate);
  a.Param(133, length);
  if (loop) {
    a.Param(134, kLoopStart);
    a.Param(135, kLoopEnd);
  }
  if (!stretch.empty()) a.Inline(152, stretch);
  a.Offset(136, blob);
}

// The tags of a version-0 stereo clip.
void StereoSample(BankAssembler &a, int bits, int compression, int blob) {
  a.Marker(253);
  a.Param(128, 0);
  a.Param(129, bits);
  a.Param(130, 2);
  a.Param(131, compression);
  a.Param(132, kToneRate);
  // Counts samples per channel; the interleaved clip holds twice as many values.
  a.Param(133, kToneLength);
  a.Offset(136, blob);
}

}  // namespace

std::vector<int16_t> SineSource() {
  // Half a second at 22050 Hz, which is 500 whole cycles of 1000 Hz.
  std::vector<int16_t> s(kSineLength);
  for (int i = 0; i < kSineLength; ++i)
    s[size_t(i)] = int16_t(std::lround(kSineLevel * std::sin(2 * M_PI * kSineHz * i / double(kToneRate))));
  return s;
}

std::vector<SoundFile> SampleSounds() {
  const std::vector<int16_t> tone = SoundSource("tone"), left = SoundSource("left"), right = SoundSource("right");
  const std::vector<int16_t> stereo = Interleave(left, right);
  BankAssembler a;
  const int tone16 = a.Blob(Pcm16(tone)), tone8 = a.Blob(Pcm8(tone));
  const int toneAdpcm = a.Blob(AdpcmEncode(tone.data(), tone.size()));
  const int stereo16 = a.Blob(Pcm16(stereo)), stereo8 = a.Blob(Pcm8(stereo));
  // Both channels are read from the interleaved clip with stride 2, the right one starting a value
  // later.
  const int stereoAdpcm = a.Blob(AdpcmInterleave(AdpcmEncode(stereo.data(), left.size(), 2),
                                                 AdpcmEncode(stereo.data() + 1, right.size(), 2)));
  std::vector<uint8_t> env;
  for (const auto &seg : kEnvelope) {
    Le32(env, uint32_t(seg[0]));
    Le32(env, uint32_t(seg[1]));
  }
  const int envelope = a.Blob(env);
  std::vector<uint8_t> vc(128), bc(128);
  for (int i = 0; i < 128; ++i) {
    vc[size_t(i)] = VolCurve(i);
    bc[size_t(i)] = BendCurve(i);
  }
  const int volcurve = a.Blob(vc), bendcurve = a.Blob(bc);
  const int volseq = a.Blob(std::vector<uint8_t>(std::begin(kVolSeq), std::end(kVolSeq)));
  const int pitchseq = a.Blob(std::vector<uint8_t>(std::begin(kPitchSeq), std::end(kPitchSeq)));

  // Patches must be begun in the order of TestPatch, since a patch's number is its position.
  a.BeginPatch();  // kPatchPcm16: a filler, and a long tag in the 4-byte length form
  a.Marker(252);
  a.Inline(21, std::vector<uint8_t>(300, 0x5A));
  MonoSample(a, 8, tone16, false);
  a.EndPatch();
  a.BeginPatch(2);  // kPatchPcm8, its tags after the longer header; it asks for 3-D hardware
  MonoSample(a, 9, tone8, false);
  a.Param(146, 2);
  a.Inline(147, {0, 0, 0, 0});
  a.EndPatch();
  a.BeginPatch();  // kPatchAdpcmLoop
  MonoSample(a, 10, toneAdpcm, true);
  a.EndPatch();
  a.BeginPatch();  // kPatchStereo: two timbres on one clip
  a.Param(14, 100);
  StereoSample(a, 16, 0, stereo16);
  a.Marker(254);
  a.Param(12, 30);
  StereoSample(a, 16, 0, stereo16);
  a.EndPatch();
  a.BeginPatch();  // kPatchKeySplit
  a.Param(3, 60);
  a.Param(4, 72);
  MonoSample(a, 8, tone16, false);
  a.EndPatch();
  a.BeginPatch();  // kPatchEnvelope
  a.Param(9, 3);
  a.Pointer(25, envelope);
  a.Param(28, kEnvStart);
  a.Param(10, kBendSemitones);
  a.Pointer(18, volcurve);
  a.Pointer(23, bendcurve);
  MonoSample(a, 8, tone16, true);
  a.EndPatch();
  a.BeginPatch();  // kPatchSequences
  a.Pointer(29, volseq);
  a.Param(30, 4);
  a.Pointer(32, pitchseq);
  a.Param(33, 3);
  a.Param(34, kPitchDepth);
  MonoSample(a, 8, tone16, true);
  a.EndPatch();
  a.BeginPatch();  // kPatchStereo8
  StereoSample(a, 8, 0, stereo8);
  a.EndPatch();
  a.BeginPatch();  // kPatchStereoAdpcm
  StereoSample(a, 16, 7, stereoAdpcm);
  a.EndPatch();
  const int toneLpc = a.Blob(LpcEncode(tone.data(), tone.size()).bytes);
  a.BeginPatch();  // kPatchLpc
  MonoSampleOf(a, 4, toneLpc, kToneLength, false);
  a.EndPatch();
  a.BeginPatch();  // kPatchLpcLoop
  MonoSampleOf(a, 4, toneLpc, kToneLength, true);
  a.EndPatch();
  const std::vector<int16_t> sine = SineSource();
  const int sine16 = a.Blob(Pcm16(sine));
  a.BeginPatch();  // kPatchSine
  MonoSampleOf(a, 8, sine16, kSineLength, false);
  a.EndPatch();
  std::vector<int16_t> impulse(kImpulseLength, 0);
  impulse[0] = kImpulseLevel;
  const int impulse16 = a.Blob(Pcm16(impulse));
  a.BeginPatch();  // kPatchImpulse
  a.Param(19, 127);
  MonoSampleOf(a, 8, impulse16, kImpulseLength, false);
  a.EndPatch();
  a.BeginPatch();  // kPatchStretch
  // Shares the blob of kPatchSine, so the two patches differ only in tag 152.
  MonoSampleOf(a, 8, sine16, kSineLength, false, StretchBlock(sine.data(), sine.size(), kStretchHalf));
  a.EndPatch();

  // The patch files: a chime of the tone, and a warbling ADPCM loop.
  a.BeginPatch();
  a.Param(14, 110);
  MonoSample(a, 8, tone16, false);
  a.EndPatch();
  a.BeginPatch();
  a.Pointer(32, pitchseq);
  a.Param(33, 3);
  a.Param(34, 40);
  // Written out instead of calling MonoSample, because this patch describes its coding with tags
  // 129 and 131, as StereoSample does, and omits 128, 160 and 130.
  a.Marker(253);
  a.Param(129, 16);
  a.Param(131, 7);
  a.Param(132, kToneRate);
  a.Param(133, kToneLength);
  a.Param(134, kLoopStart);
  a.Param(135, kLoopEnd);
  a.Offset(136, toneAdpcm);
  // Sixteen patches now exist: the bank takes 0 to 13, and 14 and 15 become the files.
  a.EndPatch();

  // The bank holds the test patches and one empty entry; the two patch
  // files are laid out alone.
  return {{"test.bnk", a.Bank(kTestPatches, 1)},
          {"chime.pat", a.PatchFile(kTestPatches)},
          {"flutter.pat", a.PatchFile(kTestPatches + 1)}};
}
