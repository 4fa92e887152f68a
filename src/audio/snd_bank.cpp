// Banks and patches: the tag reader, checking an image before anything of it
// is used, the bank handle table, preparing samples and playing a patch's
// timbres on voices.
//
// Images come from files: every length, offset, pointer and count in them
// is checked against the image's own size first, and an image that no
// writer makes is refused with SND_ERR_BADHANDLE before the library changes
// anything (it patches the image in place only once it passed).
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "audio/snd_internal.h"

namespace {

// An image must start with these four bytes. SNDbankcreate writes them and BankLayout compares
// them.
constexpr uint8_t kMagic[4] = {'B', 'N', 'K', 'l'};
// Tags 0 to 37 are timbre parameters and index the arrays of Params directly, so readers test the
// tag against this bound first.
constexpr int kParams = 38;

// Holds the server lock for a scope, so early returns release it too. Scopes nest: SNDplay holds
// one while SNDBANKI_playpatch takes another, so the lock must let its holder take it again.
struct Lock {
  Lock() { SNDSERVER_lock(); }
  ~Lock() { SNDSERVER_unlock(); }
};

uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

// ---- timbre parameters ------------------------------------------------------------------

struct Params {
  int32_t v[kParams];
  const uint8_t *at[kParams];
  bool given[kParams];
};

// Sets a timbre's starting values: velocity and key windows 0..127, key centre 60, one envelope
// segment, pan 64, volume 127. Between timbres patchToo is false and tag 36 survives, because it
// belongs to the whole patch.
void ResetParams(Params &p, bool patchToo) {
  static constexpr int32_t kDefaults[kParams] = {0,  0,  127, 0, 127, 0, 0, 60, -1, 1, 0,   1,   64, 0, 127, 0, 0, 0, 0,
                                                 0,  0,  0,   0, 0,   0, 0, 0,  0,  127, 0, 0, 0, 0, 0,  0, 0, 0, 1};
  for (int i = 0; i < kParams; ++i) {
    if (i == 36 && !patchToo) continue;
    p.v[i] = kDefaults[i];
    p.at[i] = nullptr;
    p.given[i] = false;
  }
}

// The address a relative-pointer tag names.
const uint8_t *Pointer(const Params &p, int tag) { return p.given[tag] ? p.at[tag] + p.v[tag] : nullptr; }
// The same in address arithmetic that cannot overflow, for checking.
int64_t PointerOffset(const Params &p, int tag, const uint8_t *lo) { return (p.at[tag] - lo) + int64_t(p.v[tag]); }

// ---- sample tags ------------------------------------------------------------------------

struct Sample {
  int32_t version = 0, bits = 16, channels = 1, compression = 0, rate = 22050, length = 0;
  // A loop point of -1 means none. The rep field counts only when version is not 0; version 0
  // derives it from compression and bits.
  int32_t loopstart = -1, loopend = -1, method = 0, rep = 10;
  int32_t offset[4] = {0, 0, 0, 0};
  bool hasoffset[4] = {false, false, false, false};
  bool hasslot = false;
  uint32_t slotlength = 0;
  const uint8_t *stretch[4] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t stretchlen[4] = {0, 0, 0, 0};
  int32_t angle[4] = {0, 0, 0, 0};
  // What play uses: representation and bytes per channel.
  int playrep() const {
    // Maps the raw representations 0, 2 and 3 to 8, 9 and 10. The splitting step needs the raw
    // number instead, so it must not be handed this result.
    const int r = version == 0 ? iSNDgetsamplerep(compression, bits) : rep;
    return r == 3 ? 10 : r == 0 ? 8 : r == 2 ? 9 : r;
  }
};

// Reads a sample block's tags from p up to 254, 255 or end.
void ReadSample(const uint8_t *p, const uint8_t *end, Sample &s) {
  SndTag t;
  while (iSNDgettag(&p, end, &t) > 0) {
    if (t.tag == 254) break;
    // Another 253 marker does not end the block: reading runs on to the 254 or 255, and later tags
    // override earlier ones.
    if (t.tag > 252) continue;
    switch (t.tag) {
      case 128: s.version = t.value; break;
      case 129: s.bits = t.value; break;
      case 130: s.channels = t.value; break;
      case 131: s.compression = t.value; break;
      case 132: s.rate = t.value; break;
      case 133: s.length = t.value; break;
      case 134: s.loopstart = t.value; break;
      case 135: s.loopend = t.value; break;
      case 136: s.offset[0] = t.value; s.hasoffset[0] = true; break;
      case 137: s.offset[1] = t.value; s.hasoffset[1] = true; break;
      case 148: s.offset[2] = t.value; s.hasoffset[2] = true; break;
      case 149: s.offset[3] = t.value; s.hasoffset[3] = true; break;
      case 146: s.method = t.value; break;
      // Only the length of the slot field is kept, since CheckSample demands exactly four bytes
      // for methods 2 and 3.
      case 147: s.hasslot = true; s.slotlength = t.length; break;
      case 152: case 153: case 154: case 155:
        s.stretch[t.tag - 152] = t.data;
        s.stretchlen[t.tag - 152] = t.length;
        break;
      case 156: case 157: case 158: case 159: s.angle[t.tag - 156] = t.value; break;
      case 160: s.rep = t.value; break;
      default: break;
    }
  }
}

// The data of channel c, as an offset from the data base.
int64_t ChannelOffset(const Sample &s, int c) {
  // Version 1 gives each channel its own offset. Version 0 gives one, with the channels end to
  // end: offset 1000 and 500 bytes per channel put channel 1 at 1500. For two-channel data that
  // holds only after the split.
  if (s.version == 1) return s.offset[c];
  return int64_t(s.offset[0]) + int64_t(c) * int64_t(iSNDchannelbytes(s.playrep(), uint32_t(s.length)));
}

// Bit 1 of the fourth byte says the header is 8 bytes long instead of 4. The byte must be
// readable, and the result can lie past the end of a short patch, so CheckOnePatch tests both.
const uint8_t *TagStreamStart(const uint8_t *patch) { return patch + ((patch[3] & 2) ? 8 : 4); }

// ---- checking ---------------------------------------------------------------------------

struct Range {
  int64_t lo, hi;
};

// Everything an image may not let the in-place splitting of two-channel data
// overwrite, and the blocks that will be split.
struct CheckState {
  const uint8_t *lo;  // the region every pointer and extent must stay in
  uint64_t size;
  std::vector<Range> fixed;
  std::vector<Range> split;
};

bool Within(const CheckState &c, int64_t off, uint64_t bytes) {
  // Comparing off with the size first keeps the subtraction from wrapping. With a size of 100 and
  // off 90, 10 bytes pass and 11 fail.
  return off >= 0 && uint64_t(off) <= c.size && bytes <= c.size - uint64_t(off);
}

// Checks the parameters playing relies on and records the tables they point to as fixed ranges, so
// CheckSplits can refuse sample data that would overwrite them.
bool CheckTimbre(CheckState &c, const Params &p) {
  // A pointer tag that was not given passes, because playing then uses null for that table.
  auto block = [&](int tag, uint64_t bytes) {
    if (!p.given[tag]) return true;
    const int64_t off = PointerOffset(p, tag, c.lo);
    if (!Within(c, off, bytes)) return false;
    c.fixed.push_back({off, off + int64_t(bytes)});
    return true;
  };
  // The segment count is stored in a byte when played and sizes the envelope table below, so it
  // has to be known good before that multiplication.
  if (p.v[9] < 1 || p.v[9] > 255) return false;
  if (p.v[28] < 0 || p.v[28] > 127) return false;
  if (p.v[6] < 0 || p.v[6] > 255) return false;
  if (p.v[7] < 0 || p.v[7] > 127) return false;
  if (p.v[10] < -127 || p.v[10] > 127) return false;
  if (!block(18, 128) || !block(23, 128)) return false;
  if (p.given[25]) {
    // Each segment takes 8 bytes with its level in the last four, little endian. Three segments
    // need 24 bytes, and their levels sit at 4, 12 and 20.
    if (!block(25, uint64_t(p.v[9]) * 8)) return false;
    const uint8_t *env = c.lo + PointerOffset(p, 25, c.lo);
    for (int s = 0; s < p.v[9]; ++s) {
      const int32_t level = int32_t(Le32(env + 8 * s + 4));
      if (level < 0 || level > 127) return false;
    }
  } else if (p.v[9] != 1) {
    return false;  // the built-in envelope has one segment
  }
  // Each pair is a sequence pointer and its step count. The count must be at least 1 because
  // SNDBANKI_playtimbre takes a random number modulo it.
  for (const auto &[ptr, len] : {std::pair{29, 30}, std::pair{32, 33}}) {
    if (!p.given[ptr]) continue;
    if (p.v[len] < 1 || p.v[len] > 255 || !block(ptr, uint64_t(p.v[len]))) return false;
  }
  return true;
}

// Validates one sample block against the region and notes the data that preparing will rewrite.
// The limits follow from playing: the rate, for one, is stored in 16 bits.
bool CheckSample(CheckState &c, const Sample &s, const uint8_t *base) {
  if (s.version < 0 || s.version > 1) return false;
  if (s.channels < 1 || s.channels > 4) return false;
  if (s.rate <= 0 || s.rate > 65535 || s.length < 0) return false;
  // This is the raw representation, before playrep maps it, because the test for splittable data
  // below is made on raw numbers.
  const int rep = s.version == 0 ? iSNDgetsamplerep(s.compression, s.bits) : s.rep;
  static constexpr int kReps[] = {0, 2, 3, 4, 6, 7, 8, 9, 10};
  if (std::find(std::begin(kReps), std::end(kReps), rep) == std::end(kReps)) return false;
  if (s.method < 0 || s.method > 3) return false;
  if (s.method >= 2 && (!s.hasslot || s.slotlength != 4)) return false;
  if (s.method == 3 && s.channels != 1) return false;
  // Loop points below -1 count as -1, the same clamp SNDBANK_play uses, so both judge the same
  // values.
  const int32_t ls = std::max(s.loopstart, -1), le = std::max(s.loopend, -1);
  // Loop points name a sample inside the data: with length 100 the highest is 99. A length of 0
  // passes only without loop points.
  if (ls >= s.length || le >= s.length) return false;
  // Only a loop end above 0 makes a loop. It then needs a start from 0 up to that end.
  if (le > 0 && (ls < 0 || ls > le)) return false;
  // Must stay the same condition as in SNDBANKI_resolvepatch. If the two differed, data could be
  // rewritten in place that was never entered in c.split.
  const bool splits = s.version == 0 && s.channels == 2 && s.method != 3;
  if (splits && rep != 0 && rep != 2 && rep != 3) return false;
  // LPC frames take what their bits take: the header's two bytes at least,
  // and the decoder reads no further than the image.
  const uint64_t bytes =
      s.playrep() == 4 ? std::min<uint64_t>(2, uint64_t(s.length)) : iSNDchannelbytes(s.playrep(), uint32_t(s.length));
  const int64_t baseoff = base - c.lo;
  for (int ch = 0; ch < s.channels; ++ch) {
    if (s.version == 1 ? !s.hasoffset[ch] : !s.hasoffset[0]) return false;
    if (s.offset[s.version == 1 ? ch : 0] < 0) return false;
    // For data still interleaved this covers the whole block too: channel 0 takes the first half
    // of the extent and channel 1 the second.
    if (!Within(c, baseoff + ChannelOffset(s, ch), bytes)) return false;
  }
  // This representation comes in 15-byte blocks led by a header byte. 0x3C is the highest header
  // that passes; 0x4C fails on its upper half and 0x3D on its lower.
  if (s.playrep() == 10) {
    // A block header past the filters or shifts the decoder knows is no
    // writer's: refuse it here rather than play silence.
    auto bad = [](uint8_t header) { return (header >> 4) > 3 || (header & 15) > 12; };
    const uint64_t blocks = bytes / 15;
    if (splits) {
      // Here the two channels are still interleaved in 30-byte pairs, and the first two bytes mix
      // both headers by nibble. With x 0x21 and y 0x43 the headers are 0x13 from the low halves
      // and 0x24 from the high ones.
      const uint8_t *in = c.lo + baseoff + s.offset[0];
      for (uint64_t b = 0; b < blocks; ++b) {
        const uint8_t x = in[30 * b], y = in[30 * b + 1];
        if (bad(uint8_t((x & 15) << 4 | (y & 15))) || bad(uint8_t((x & 0xF0) | y >> 4))) return false;
      }
    } else {
      for (int ch = 0; ch < s.channels; ++ch) {
        const uint8_t *in = c.lo + baseoff + ChannelOffset(s, ch);
        for (uint64_t b = 0; b < blocks; ++b)
          if (bad(in[15 * b])) return false;
      }
    }
  }
  if (splits) {
    const int64_t at = baseoff + s.offset[0];
    // The byte count is per channel and the split rewrites both channels, hence twice that.
    c.split.push_back({at, at + int64_t(2 * bytes)});
  }
  return true;
}

// Checks one patch at patch (its bytes run to end) with sample data counted
// from base.
bool CheckOnePatch(CheckState &c, const uint8_t *patch, const uint8_t *end, const uint8_t *base) {
  if (end - patch < 4 || Le16(patch) != 21584 || patch[2] != 0) return false;
  const uint8_t *p = TagStreamStart(patch);
  // A header of 8 bytes can run past a patch of which only 4 are known to exist.
  if (p > end) return false;
  Params params;
  ResetParams(params, true);
  // Preparing visits every sample block and play reads a timbre's last
  // one: each is checked on its own, from its own marker on.
  bool open = false;
  SndTag t;
  int r;
  while ((r = iSNDgettag(&p, end, &t)) > 0) {
    if (t.tag == 252) continue;
    if (t.tag == 253) {
      Sample s;
      // ReadSample works on a copy of p, so this loop goes over the block's tags again and finds
      // further markers in it.
      ReadSample(p, end, s);
      if (!CheckSample(c, s, base)) return false;
      open = true;
      continue;
    }
    if (t.tag == 254) {
      if (!CheckTimbre(c, params)) return false;
      // Tag 36 stays in force for the timbres that follow.
      ResetParams(params, false);
      open = false;
      continue;
    }
    // Once a sample block is open, parameter tags are ignored until the timbre ends, just as when
    // playing.
    if (t.tag < kParams && !open) {
      params.v[t.tag] = t.value;
      params.at[t.tag] = t.data;
      params.given[t.tag] = true;
    }
  }
  // Running out of bytes is an error: the stream has to finish with a 255 tag.
  if (r < 0) return false;
  // The last timbre may be closed by the 255 alone, without a 254 before it.
  if (open && !CheckTimbre(c, params)) return false;
  // By now p is just past the 255, so the header and the complete tag stream become untouchable
  // for the splits.
  c.fixed.push_back({patch - c.lo, p - c.lo});
  return true;
}

// Split blocks may share one block exactly, but may overlap nothing else.
bool CheckSplits(CheckState &c) {
  std::sort(c.split.begin(), c.split.end(), [](const Range &a, const Range &b) { return a.lo < b.lo; });
  for (size_t i = 1; i < c.split.size(); ++i) {
    const Range &a = c.split[i - 1], &b = c.split[i];
    // After sorting, neighbours are enough to compare. 100..200 twice passes, as does 200..300
    // after it; 150..250 after 100..200 fails.
    if (a.lo == b.lo ? a.hi != b.hi : b.lo < a.hi) return false;
  }
  std::sort(c.fixed.begin(), c.fixed.end(), [](const Range &a, const Range &b) { return a.lo < b.lo; });
  for (const Range &s : c.split) {
    // Finds the first fixed range that starts at or after the split's end. Those before it are
    // sorted by start, not by end, so each has to be looked at.
    auto it = std::lower_bound(c.fixed.begin(), c.fixed.end(), s.hi, [](const Range &r, int64_t v) { return r.lo < v; });
    // Any fixed range starting before the split's end may reach into it.
    for (auto j = c.fixed.begin(); j != it; ++j)
      if (j->hi > s.lo) return false;
  }
  return true;
}

// Entries of a loaded bank: offset of the first and their count.
bool BankLayout(const uint8_t *image, uint64_t size, uint32_t *first, uint32_t *count) {
  if (size < 8 || std::memcmp(image, kMagic, 4) != 0) return false;
  const uint16_t version = Le16(image + 4);
  if (version != 4 && version != 2) return false;
  *first = version == 4 ? 20 : 12;
  *count = Le16(image + 6);
  return uint64_t(*first) + 4ull * *count <= size;
}

}  // namespace

// Returns 1 for a tag, 0 for the closing 255 and -1 when the bytes run out. On -1 the caller's
// position is left where it was, though the tag may already be overwritten.
int iSNDgettag(const uint8_t **pp, const uint8_t *end, SndTag *tag) {
  const uint8_t *p = *pp;
  if (p >= end) return -1;
  const int b = *p++;
  *tag = SndTag{b, 0, p, 0};
  if (b == 255) {
    *pp = p;
    return 0;
  }
  // Tags 252 to 254 are bare markers with no length byte, so the next tag follows at once.
  if (b >= 252) {
    *pp = p;
    return 1;
  }
  if (p >= end) return -1;
  uint64_t len = *p++;
  // A length byte of 255 announces a four-byte length, highest byte first. Lengths up to 254 fit
  // in the single byte.
  if (len == 255) {
    if (end - p < 4) return -1;
    len = uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | p[3];
    p += 4;
  }
  // Compares with the bytes left instead of adding to p, so a huge length cannot carry the pointer
  // past the end.
  if (len > uint64_t(end - p)) return -1;
  tag->data = p;
  tag->length = uint32_t(len);
  // Longer payloads are reached through data and length only, and their value stays 0. An empty
  // payload also reads as 0.
  if (len <= 4) {
    uint32_t v = 0;
    for (uint64_t i = 0; i < len; ++i) v = v << 8 | p[i];
    // Short values are signed: the single byte 0x80 reads as -128, so 128 takes the two bytes 00
    // 80. Four bytes are left out because they fill the value and a shift by 32 is undefined.
    if (len > 0 && len < 4 && (p[0] & 0x80)) v |= ~0u << (8 * len);
    tag->value = int32_t(v);
  }
  *pp = p + len;
  return 1;
}

// Changes nothing in the image. The splits are compared only after the last patch, since one
// patch's data could overlap another patch's tags.
int32_t SNDBANKI_checkimage(const uint8_t *image, uint32_t size) {
  uint32_t first = 0, count = 0;
  if (!image || !BankLayout(image, size, &first, &count)) return SND_ERR_BADHANDLE;
  CheckState c{image, size, {}, {}};
  c.fixed.push_back({0, int64_t(first) + 4 * int64_t(count)});
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t *entry = image + first + 4 * i;
    // A zero entry is an empty patch slot, not an error.
    if (Le32(entry) == 0) continue;
    // An entry counts from its own position. In version 4, entry 2 sits at byte 28, so a value of
    // 100 puts the patch at 128. The 64-bit sum cannot wrap.
    const uint64_t at = uint64_t(first) + 4 * i + Le32(entry);
    if (at + 4 > size) return SND_ERR_BADHANDLE;
    // Entries carry no patch size, so the patch may run to the image's end. Its sample offsets
    // count from the image's start.
    if (!CheckOnePatch(c, image + at, image + size, image)) return SND_ERR_BADHANDLE;
  }
  return CheckSplits(c) ? 0 : SND_ERR_BADHANDLE;
}

// For a patch on its own: sample offsets count from the patch's first byte, the same base
// SNDbankaddpat prepares it with.
int32_t SNDBANKI_checkpatch(const uint8_t *patch, uint32_t size) {
  if (!patch) return SND_ERR_BADHANDLE;
  CheckState c{patch, size, {}, {}};
  if (!CheckOnePatch(c, patch, patch + size, patch)) return SND_ERR_BADHANDLE;
  return CheckSplits(c) ? 0 : SND_ERR_BADHANDLE;
}

// ---- preparing --------------------------------------------------------------------------

namespace {
// Blocks already split in this preparation call.
std::vector<const uint8_t *> *gSplitDone = nullptr;
}  // namespace

// Splits two-channel data in place, so the bytes must still be in the writer's layout. The patch
// must have been checked, and the caller must have pointed gSplitDone at a list.
int32_t SNDBANKI_resolvepatch(uint8_t *patch, uint32_t size, uint8_t *base, uint8_t *, uint8_t *) {
  if (Le16(patch) != 21584) SND_ABORT("SNDBANKI_resolvepatch - PATCH ID INCORRECT.\n");
  if (patch[2] != 0) SND_ABORT("SNDBANKI_resolvepatch - PATCH NOT FOR THIS PLATFORM.\n");
  const uint8_t *end = patch + size;
  const uint8_t *p = TagStreamStart(patch);
  bool any = false;
  SndTag t;
  while (iSNDgettag(&p, end, &t) > 0) {
    if (t.tag != 253) continue;
    any = true;
    Sample s;
    ReadSample(p, end, s);
    // No 3-D hardware answers here: a sample asking for it plays through
    // the mixer and its slot field stays as it was.
    if (s.version == 0 && s.channels == 2 && s.method != 3) {
      uint8_t *data = base + s.offset[0];
      // Sample blocks may share their data, even across patches of a bank. A second split would
      // scramble what the first one sorted out.
      if (std::find(gSplitDone->begin(), gSplitDone->end(), data) == gSplitDone->end()) {
        gSplitDone->push_back(data);
        SNDDRV_deinterleave(data, uint32_t(s.length), iSNDgetsamplerep(s.compression, s.bits));
      }
    }
  }
  // 8 means there was at least one sample block. -1 means none, and SNDbankaddpat then refuses the
  // patch.
  return any ? 8 : -1;
}

// Prepares each patch of a loaded bank. Returns 8 if at least one has a sample block and 7
// otherwise, so a bank without samples is not a failure.
int32_t SNDBANKI_download(int bank) {
  SndBankHandle &b = gSnd.banks[bank];
  const uint16_t version = Le16(b.image + 4);
  if (version != 4 && version != 2) SND_ABORT("SNDBANKI_download - BANK VERSION %i UNSUPPORTED.\n", version);
  uint32_t first = 0, count = 0;
  BankLayout(b.image, b.size, &first, &count);
  // One list serves the whole bank, so data shared by two patches is split once. It is a local,
  // hence the pointer to it is cleared before returning.
  std::vector<const uint8_t *> done;
  gSplitDone = &done;
  int32_t result = 7;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t *entry = b.image + first + 4 * i;
    if (Le32(entry) == 0) continue;
    uint8_t *patch = entry + Le32(entry);
    if (SNDBANKI_resolvepatch(patch, uint32_t(b.image + b.size - patch), b.base, b.image, b.image + b.size) == 8)
      result = 8;
  }
  gSplitDone = nullptr;
  return result;
}

// ---- the handle table -------------------------------------------------------------------

namespace {

// A null image marks a handle as free, so nothing else has to be kept for that.
int FreeHandle() {
  for (int i = 0; i < gSnd.nbanks; ++i)
    if (!gSnd.banks[i].image) return i;
  return -1;
}

bool ValidBank(int32_t bank) { return bank >= 0 && bank < gSnd.nbanks && gSnd.banks[bank].image; }

// Installed as gSnd.bankshutdown. SNDbankremove does its work only while gSnd.created is set, so
// this has to run before that is cleared.
void RemoveAll() {
  for (int i = 0; i < gSnd.nbanks; ++i)
    if (gSnd.banks[i].image) SNDbankremove(i, 0);
}

// A negative patnum matches every patch of the bank.
void StopVoicesOf(int bank, int patnum) {
  for (int i = 0; i < gSnd.nvoices; ++i) {
    const SndVoice &v = gSnd.voices[i];
    if (v.state == 1 && v.handle != -1 && v.bankhandle == bank && (patnum < 0 || v.patnum == patnum))
      SNDstop(v.handle);
  }
}

// Patch n of a bank and its size, or null.
uint8_t *GetPatch(int bank, int32_t n, uint32_t *size) {
  SndBankHandle &b = gSnd.banks[bank];
  if (n < 0) SND_ABORT("SNDBANK_... - PATNUM OF %i IS NOT VALID.\n", int(n));
  if (uint32_t(n) >= b.count) return nullptr;
  // A made bank keeps its addresses in b.patches, since the image's 4-byte entries cannot hold
  // them. An empty slot comes back as null.
  if (b.made) {
    *size = b.patchsizes[n];
    return b.patches[n];
  }
  uint32_t first = 0, count = 0;
  BankLayout(b.image, b.size, &first, &count);
  uint8_t *entry = b.image + first + 4 * uint32_t(n);
  if (Le32(entry) == 0) return nullptr;
  uint8_t *patch = entry + Le32(entry);
  *size = uint32_t(b.image + b.size - patch);
  return patch;
}

}  // namespace

int32_t SNDbankcalcmemsize(int32_t patches) {
  if (patches < 1 || patches > 65535) return SND_ERR_BADHANDLE;
  // The size of the header and table SNDbankcreate writes: ten patches take 60 bytes.
  return 4 * patches + 20;
}

// Returns the new handle. The caller's memory is used directly as the bank's image, so it must
// hold SNDbankcalcmemsize bytes and stay in place until the bank is removed.
int32_t SNDbankcreate(int32_t patches, void *memory) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  if (patches < 1 || patches > 65535) SND_ABORT("SNDbankcreate - PATCH COUNT OF %i OUT OF RANGE 1..65535.\n", patches);
  if (!memory) SND_ABORT("SNDbankcreate - MEMORY POINTER WAS NULL.\n");
  Lock lock;
  const int h = FreeHandle();
  const uint64_t table = uint64_t(patches) * (sizeof(uint8_t *) + sizeof(uint32_t));
  // Tested before the first write, so a refusal leaves the caller's memory as it was.
  if (h < 0 || table + 64 > SNDMEMI_room()) return SND_ERR_NOROOM;
  auto *image = static_cast<uint8_t *>(memory);
  std::memcpy(image, kMagic, 4);
  const uint32_t header = 20 + 4 * uint32_t(patches);
  // Version 4, patch count and header size, little endian, with the rest zero. For 300 patches the
  // count is 2C 01 and the size, 1220, is C4 04 00 00.
  const uint8_t head[16] = {4, 0, uint8_t(patches), uint8_t(patches >> 8), uint8_t(header), uint8_t(header >> 8),
                            uint8_t(header >> 16), uint8_t(header >> 24)};
  std::memcpy(image + 4, head, 16);
  std::memset(image + 20, 0, 4 * size_t(patches));
  SndBankHandle &b = gSnd.banks[h];
  b = SndBankHandle{};
  b.image = image;
  b.size = header;
  b.made = 1;
  b.count = uint32_t(patches);
  b.patches = static_cast<uint8_t **>(SNDMEMI_alloc(uint32_t(sizeof(uint8_t *) * patches)));
  // The size is rounded up to a multiple of 8: three patches need 12 bytes and take 16.
  b.patchsizes = static_cast<uint32_t *>(SNDMEMI_alloc(uint32_t((sizeof(uint32_t) * patches + 7) & ~7u)));
  for (int32_t i = 0; i < patches; ++i) {
    b.patches[i] = nullptr;
    b.patchsizes[i] = 0;
  }
  gSnd.bankshutdown = RemoveAll;
  return h;
}

// The handle goes out through the pointer; the return value is 7 or 8 from SNDBANKI_download, or
// an error. The image is used where it lies and rewritten there, so it must stay valid until the
// bank is removed.
int32_t SNDbankadd(int32_t *handle, void *image, uint32_t size) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  if (!handle) SND_ABORT("SNDbankadd - HANDLE POINTER WAS NULL.\n");
  if (!image) SND_ABORT("SNDbankadd - BANK DATA PASSED IN IS NOT A BANK.\n");
  Lock lock;
  auto *bytes = static_cast<uint8_t *>(image);
  // Has to come before SNDBANKI_download, which follows offsets and writes to the data without
  // further range tests.
  if (SNDBANKI_checkimage(bytes, size) < 0) return SND_ERR_BADHANDLE;
  const int h = FreeHandle();
  if (h < 0) SND_ABORT("SNDBANK_... - OUT OF BANK HANDLES.\n");
  uint32_t first = 0, count = 0;
  BankLayout(bytes, size, &first, &count);
  SndBankHandle &b = gSnd.banks[h];
  b = SndBankHandle{};
  b.image = bytes;
  b.base = bytes;
  b.size = size;
  b.count = count;
  gSnd.bankshutdown = RemoveAll;
  *handle = h;
  return SNDBANKI_download(h);
}

// Puts a patch into the first empty slot of a bank made by SNDbankcreate. The patch stays where
// the caller has it and must remain there while it is in the bank.
int32_t SNDbankaddpat(int32_t bank, int32_t *patnum, void *patch, uint32_t size) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  Lock lock;
  if (!ValidBank(bank)) return SND_ERR_BADHANDLE;
  SndBankHandle &b = gSnd.banks[bank];
  if (!b.made) SND_ABORT("SNDbankaddpat - DO NOT ADD PATCHES TO LOADED SOUND BANK.\n");
  if (!patch) SND_ABORT("SNDbankaddpat - PATCH POINTER WAS NULL.\n");
  if (!patnum) SND_ABORT("SNDbankaddpat - PATNUM POINTER WAS NULL.\n");
  uint32_t slot = 0;
  while (slot < b.count && b.patches[slot]) ++slot;
  if (slot >= b.count) return SND_ERR_NOROOM;
  auto *bytes = static_cast<uint8_t *>(patch);
  if (SNDBANKI_checkpatch(bytes, size) < 0) return SND_ERR_BADHANDLE;
  std::vector<const uint8_t *> done;
  gSplitDone = &done;
  // The patch is its own base here, unlike in a loaded bank, where offsets count from the image.
  const int32_t r = SNDBANKI_resolvepatch(bytes, size, bytes, bytes, bytes + size);
  gSplitDone = nullptr;
  // Nothing has been stored yet, so a patch without samples leaves the slot empty.
  if (r < 0) return r;
  b.patches[slot] = bytes;
  b.patchsizes[slot] = size;
  // The image's entry only marks the slot taken: the address is kept above.
  const uint32_t distance = uint32_t(reinterpret_cast<uintptr_t>(bytes) - reinterpret_cast<uintptr_t>(b.image + 20 + 4 * slot));
  // The distance is cut to 32 bits and could come out as 0, which would read as an empty slot.
  const uint32_t mark = distance ? distance : 1;
  std::memcpy(b.image + 20 + 4 * slot, &mark, 4);
  *patnum = int32_t(slot);
  return r;
}

// Frees one handle, or each one in use for -1. The second argument is not used. A loaded image
// stays split in the caller's memory.
int32_t SNDbankremove(int32_t bank, int32_t) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  if (bank == -1) {
    RemoveAll();
    return 0;
  }
  Lock lock;
  if (!ValidBank(bank)) return SND_ERR_BADHANDLE;
  // Voices hold pointers into the bank's curves, envelopes and sample data, so they are stopped
  // before the bank is let go.
  StopVoicesOf(bank, -1);
  SndBankHandle &b = gSnd.banks[bank];
  if (b.made) {
    std::memset(b.image + 20, 0, 4 * size_t(b.count));
    SNDMEMI_free(b.patchsizes);
    SNDMEMI_free(b.patches);
  }
  // Clears the image pointer, which makes the handle free for FreeHandle.
  b = SndBankHandle{};
  return 0;
}

int32_t SNDbankremovepat(int32_t bank, int32_t patnum) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  Lock lock;
  if (!ValidBank(bank)) return SND_ERR_BADHANDLE;
  SndBankHandle &b = gSnd.banks[bank];
  if (!b.made) SND_ABORT("SNDbankremovepat - DO NOT REMOVE PATCHES FROM LOADED SOUND BANK.\n");
  uint32_t size = 0;
  if (!GetPatch(bank, patnum, &size)) return SND_ERR_BADHANDLE;
  // The voices go first because they point into the patch, which the caller may reuse after this
  // call.
  StopVoicesOf(bank, patnum);
  b.patches[patnum] = nullptr;
  b.patchsizes[patnum] = 0;
  std::memset(b.image + 20 + 4 * patnum, 0, 4);
  return 0;
}

// ---- playing ----------------------------------------------------------------------------

namespace {

// Starts a timbre's sample on its voices.
int32_t SNDBANK_play(int voice, const Sample &s, const uint8_t *base, const uint8_t *dataend, uint16_t angle,
                     int32_t send, const SNDPLAYOPTS &o) {
  if (s.version > 1) SND_ABORT("SNDBANK_play - PATCH PLATFORM VERSION OF %i NOT SUPPORTED.\n", s.version);
  // Methods 1 and 2 play through the mixer like method 0.
  const int method = (s.method == 1 || s.method == 2) ? 0 : s.method;
  if (method != 0 && method != 3) SND_ABORT("SNDBANK_play - UNSUPPORTED 3D METHOD.\n");
  if (method == 3 && s.channels != 1) SND_ABORT("SNDBANK_play - DS3D SOUNDS MUST BE MONO.\n");
  const int32_t ls = std::max(s.loopstart, -1), le = std::max(s.loopend, -1);
  SndVoice &v = gSnd.voices[voice];
  const int rep = s.playrep();
  const uint32_t mixrate = gSnd.current.mixrate ? gSnd.current.mixrate : 22050;
  const SndDriver *d = SNDDRV_driver();
  for (int c = 0; c < s.channels; ++c) {
    // The first channel uses the voice itself, the others the voices linked to it.
    const int ch = c == 0 ? voice : v.links[c];
    SndVoice &cv = gSnd.voices[ch];
    cv.rate = uint16_t(s.rate);
    cv.length = uint32_t(s.length);
    cv.kind = 0;
    if (c > 0) cv.channels = uint8_t(s.channels);
    uint16_t a = angle;
    if (s.channels > 1) {
      // Samples with several channels ignore the angle passed in and take fixed angles per
      // channel. The sample's own angles are added except for two channels on stereo output.
      const bool stereoOut = s.channels == 2 && gSnd.current.channels == 2;
      a = uint16_t(uint32_t(gSnd.channelangles[s.channels - 1][c]) + (stereoOut ? 0u : uint32_t(s.angle[c])));
    }
    cv.angle = a;
    uint8_t row[4];
    SNDDRV_pangains(a, row);
    for (int k = 0; k < 4; ++k) cv.gains[k] = row[k] / 127.0f;
    SndChannelStart st{};
    st.rep = rep;
    // A looping LPC sample has no loop decoder: it plays once.
    st.looping = le > 0 && rep != 4;
    st.data = base + ChannelOffset(s, c);
    // Counts to the end of the bank or patch, not of this sample. It is the most a decoder may
    // read, and 0 if the data starts past the end.
    st.databytes = st.data < dataend ? uint32_t(dataend - st.data) : 0;
    st.stretch = s.stretch[c];
    st.stretchbytes = s.stretchlen[c];
    st.length = s.length;
    st.loopstart = ls;
    st.loopend = le;
    st.volume = v.finalvol / 127.0f;
    std::memcpy(st.gains, cv.gains, sizeof st.gains);
    st.timestretch = o.timestretch;
    st.rate = uint16_t(s.rate);
    st.fxsend = float(send) / 127.0f;
    // At pitch 4096, a 22050 Hz sample on a 44100 Hz mixer gives 32768, half of 1 << 16. The
    // 64-bit product avoids overflow, and the result is capped at 8 << 16.
    st.pitchstep = uint32_t(std::min<uint64_t>(uint64_t(v.pitch) * uint32_t(s.rate) * 16 / mixrate, 8u << 16));
    // The cutoff as a fraction of half the mixing rate, at most 1: 11025 at 44100 gives 0.5.
    st.lowpass = std::min(1.0f, float(o.lowpass) / (float(mixrate) / 2.0f));
    st.highpass = o.highpass;
    // A channel the mixer has no room for refuses the sound; the caller
    // stops the channels already started.
    if (d && d->play(ch, st) < 0) return SND_ERR_NOROOM;
  }
  v.channels = uint8_t(s.channels);
  return 0;
}

int32_t SNDBANKI_playtimbre(int bank, int32_t patnum, const Params &p, const uint8_t *sample, const uint8_t *end,
                            const uint8_t *base, const uint8_t *dataend, int32_t patchoffset, const SNDPLAYOPTS &o,
                            int32_t *handle) {
  if (o.pan > 127) SND_ABORT("SNDBANKI_playtimbre - PAN OF %i OUT OF RANGE.\n", o.pan);
  if (o.vol > 127) SND_ABORT("SNDBANKI_playtimbre - VOLUME OF %i OUT OF RANGE.\n", o.vol);
  if (o.fxlevel0 > 127) SND_ABORT("SNDBANKI_playtimbre - FXLEVEL0 OF %i OUT OF RANGE.\n", o.fxlevel0);
  if (o.pitchbend > 127) SND_ABORT("SNDBANKI_playtimbre - PITCH BEND OF %i OUT OF RANGE.\n", o.pitchbend);
  int64_t timbrepan = p.v[12];
  if (p.v[13]) timbrepan += iSNDrandrange(p.v[13]);
  timbrepan = std::clamp<int64_t>(timbrepan, 0, 127);
  Sample s;
  // Read before a voice is asked for, because the allocation needs the channel count.
  ReadSample(sample, end, s);
  const int voice = SNDVOICEI_alloc(s.channels, std::clamp(p.v[6], 0, 255), handle);
  if (voice < 0) return SND_ERR_NOROOM;
  SndVoice &v = gSnd.voices[voice];
  v.panscale = int8_t(std::clamp(p.v[37], -128, 127));
  // Pitch offset in cents: key 72 against a centre of 60 gives 1200, plus the timbre's fine
  // tuning.
  int64_t cents = (int64_t(o.keynum) - p.v[7]) * 100 + p.v[16];
  // The patch offset was drawn once by SNDBANKI_playpatch, so the timbres sharing it are detuned
  // together.
  if (p.v[36]) cents += patchoffset;
  if (p.v[17]) cents += iSNDrandrange(p.v[17]);
  v.basepitch = int32_t(std::clamp<int64_t>(cents, -32768, 32767));
  v.volcurve = Pointer(p, 18);
  v.bendcurve = Pointer(p, 23);
  v.rampslope = 0;
  v.volume = o.vol * 65536;
  v.pan = o.pan;
  int64_t tv = p.v[14];
  if (p.v[15]) tv += iSNDrandrange(p.v[15]);
  // Velocity scales the timbre volume: 100 at velocity 64 gives 50, rounded down.
  v.timbrevol = int16_t(std::clamp<int64_t>(tv, -128, 127) * o.velocity / 127);
  v.timbrepan = uint8_t(timbrepan);
  v.bendrange = int16_t(p.v[10] * 100);
  v.bend = o.pitchbend;
  v.segments = uint8_t(p.v[9]);
  v.envlevel = p.v[28] * 65536;
  v.envelope = Pointer(p, 25);
  iSNDentersegment(voice, 0);
  v.volseq = reinterpret_cast<const int8_t *>(Pointer(p, 29));
  v.volsteps = v.volseq ? uint8_t(p.v[30]) : 0;
  // Starts the sequence at a random step if asked. CheckTimbre made sure the count is at least 1,
  // so the modulo is defined.
  v.volstep = v.volseq && p.v[31] ? uint8_t(iSNDrand() % v.volsteps) : 0;
  v.pitchseq = reinterpret_cast<const int8_t *>(Pointer(p, 32));
  v.pitchsteps = v.pitchseq ? uint8_t(p.v[33]) : 0;
  v.pitchstep = v.pitchseq && p.v[35] ? uint8_t(iSNDrand() % v.pitchsteps) : 0;
  v.pitchdepth = uint16_t(p.v[34] & 255);
  v.optpitch = o.pitchmult;
  v.timestretch = o.timestretch;
  v.bankhandle = uint8_t(bank);
  v.patnum = uint16_t(patnum);
  v.timbresend = uint8_t(std::clamp(p.v[19], 0, 127));
  v.fxlevel = o.fxlevel0;
  v.reserved = uint8_t(p.v[8]);
  v.cachedpitch = 0;
  // Pitch and volume are worked out before SNDBANK_play, which reads v.pitch and v.finalvol to
  // start the channels.
  SNDVOICEI_calcpitch(voice);
  SNDVOICEI_calcvol(voice);
  const uint16_t angle = o.use3d ? o.azimuth : iSNDpanangle(o.pan, v.panscale, int(timbrepan));
  // 16129 is 127 times 127, so three factors of 127 give a send of 127.
  const int32_t send = o.fxlevel0 * v.timbresend * gSnd.busreturn / 16129;
  const int32_t r = SNDBANK_play(voice, s, base, dataend, angle, send, o);
  if (r < 0) {
    // With several channels some may already have started when a later one was refused.
    SNDDRV_stopvoice(voice);
    return r;
  }
  return *handle;
}

}  // namespace

// Plays each timbre whose velocity and key windows fit, and returns the handle of the last one
// started. The patch must have been checked and prepared; tags are read here without new range
// tests.
int32_t SNDBANKI_playpatch(int bank, const uint8_t *patch, uint32_t size, SNDPLAYOPTS *opts) {
  const SNDPLAYOPTS &o = *opts;
  if (o.velocity > 127) SND_ABORT("SNDBANKI_playpatch - VELOCITY OF %i OUT OF RANGE.\n", int(int8_t(o.velocity)));
  if (o.keynum > 127) SND_ABORT("SNDBANKI_playpatch - KEYNUM OF %i OUT OF RANGE.\n", int(int8_t(o.keynum)));
  const SndBankHandle &b = gSnd.banks[bank];
  const uint8_t *base = b.made ? patch : b.base;
  const uint8_t *dataend = b.made ? patch + size : b.image + b.size;
  Params p;
  ResetParams(p, true);
  Lock lock;
  // A group id no sounding voice still carries.
  for (int tries = 0; tries < 256; ++tries) {
    gSnd.groupid = uint8_t(gSnd.groupid + 1);
    if (gSnd.groupid == 0) continue;
    bool used = false;
    for (int i = 0; i < gSnd.nvoices && !used; ++i) used = gSnd.voices[i].state != 0 && gSnd.voices[i].group == gSnd.groupid;
    if (!used) break;
  }
  const uint8_t *end = patch + size;
  const uint8_t *p0 = TagStreamStart(patch);
  const uint8_t *sample = nullptr;
  // This stays the result when no timbre fits the velocity and key.
  int32_t patchoffset = 0, last = SND_ERR_NOROOM;
  int played[kSndMaxVoices];
  int n = 0;
  // Ends a timbre: plays it if it has a sample and both windows, ends included, fit, then resets
  // for the next. A timbre outside its windows is skipped and is no failure.
  auto close = [&]() -> int32_t {
    if (sample && o.velocity >= p.v[1] && o.velocity <= p.v[2] && o.keynum >= p.v[3] && o.keynum <= p.v[4]) {
      int32_t h = 0;
      const int32_t r = SNDBANKI_playtimbre(bank, o.patnum, p, sample, end, base, dataend, patchoffset, o, &h);
      if (r < 0) return r;
      last = h;
      // The low six bits of a handle are the voice number.
      if (n < kSndMaxVoices) played[n++] = h & 63;
    }
    ResetParams(p, false);
    sample = nullptr;
    return 0;
  };
  SndTag t;
  int r;
  int32_t failed = 0;
  while (!failed && (r = iSNDgettag(&p0, end, &t)) > 0) {
    if (t.tag == 252) continue;
    if (t.tag == 253) {
      // Only the position is kept. A later marker in the same timbre replaces it, so the last
      // block is the one played.
      sample = p0;
    } else if (t.tag == 254) {
      failed = close();
    } else if (t.tag < kParams && !sample) {
      p.v[t.tag] = t.value;
      p.at[t.tag] = t.data;
      p.given[t.tag] = true;
      if (t.tag == 36) patchoffset = iSNDrandrange(t.value);
    }
  }
  // A 255 may close the last timbre without a 254.
  if (!failed && sample) failed = close();
  if (failed < 0) {
    // The patch sounds as a whole or not at all, so the timbres started before the failure are
    // stopped.
    for (int k = 0; k < n; ++k)
      if (gSnd.voices[played[k]].state != 0 && gSnd.voices[played[k]].handle != -1)
        SNDDRV_stopvoice(played[k]);
    return failed;
  }
  if (n > 1) {
    for (int k = 0; k < n; ++k) {
      gSnd.voices[played[k]].group = gSnd.groupid;
      // The last timbre leads the group, and its handle is the one returned to the caller.
      gSnd.voices[played[k]].groupmaster = k == n - 1;
    }
  }
  return last;
}

// Writes the bank and patch number into the caller's options; SNDBANKI_playpatch takes the patch
// number from there. The lock spans lookup and start, so the bank cannot be removed in between.
int32_t SNDplay(int32_t bank, int32_t patnum, SNDPLAYOPTS *opts) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  if (!opts) SND_ABORT("SNDplay - PLAYOPTS POINTER WAS NULL.\n");
  Lock lock;
  if (!ValidBank(bank)) return SND_ERR_BADHANDLE;
  uint32_t size = 0;
  const uint8_t *patch = GetPatch(bank, patnum, &size);
  if (!patch) return SND_ERR_BADHANDLE;
  opts->bankhandle = uint8_t(bank);
  opts->patnum = patnum;
  return SNDBANKI_playpatch(bank, patch, size, opts);
}
