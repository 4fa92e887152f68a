// The source decoders: bank samples played once or in a loop, and packet
// streams, for the 8-bit, 16-bit and ADPCM forms. Each reads no further
// than the data it was given.
#include <algorithm>
#include <cstring>

#include "audio/mixer/lpc.h"
#include "audio/mixer/mix_internal.h"
#include "audio/snd_internal.h"

namespace {

// Turns stored or streamed sound data into float samples behind the MixFilter process call.
// MIXI_newsource builds a filter over one stretch of memory and picks a one-shot or looping
// process function; MIXI_newpacket builds one that pulls packets through the shared gPackets
// callbacks as it runs dry. ADPCM comes in blocks of 15 bytes for 28 samples, so both kinds keep a
// decoded block in carry and the decoder state in prev between calls.
enum Form { kPcm8, kPcm16, kAdpcm };

// LPC, rep 4, has to be dealt with before this is called, as the default would take it for 8-bit
// samples.
Form FormOf(int rep) {
  switch (rep) {
    case 7:
    case 8:
    case 0:
      return kPcm16;
    case 10:
    case 3:
      return kAdpcm;
    default:  // 9, and the forms the table sends to the 8-bit row
      return kPcm8;
  }
}

// Positions and loop points count samples, not bytes, and loopend is the last sample played.
// MIXI_newsource does not set pos, saved or the carry fields, so it depends on MIXI_newfilter
// returning them as zero.
struct Source : MixFilter {
  Form form;
  const uint8_t *data;
  int32_t pos, length, loopstart, loopend;
  bool looping;
  // ADPCM: the state, the decoded block the last request did not use up,
  // and the state saved at the block that holds the loop start.
  float prev[2];
  float carry[28];
  int32_t carrypos, carryend;
  bool saved;
  float loopprev[2];
};

void Pcm(Form form, const uint8_t *data, int32_t from, int32_t n, float *out) {
  if (form == kPcm16)
    gMixKernels.pcm16(data + 2 * size_t(from), uint32_t(n), out);
  else
    SNDDEC_pcm8(data + from, uint32_t(n), out);
}

// Delivers up to n samples from s.pos onwards, stopping at end; the samples
// delivered.
int32_t AdpcmRead(Source &s, float *out, int32_t n, int32_t end) {
  int32_t done = 0;
  const int32_t lsblock = s.loopstart / 28;
  while (done < n && s.pos < end) {
    // Leftovers go first: a request of 40 from sample 0 takes block 0 straight to out, decodes
    // block 1 into carry and copies 12, leaving 16 for the next call.
    if (s.carrypos < s.carryend) {
      const int32_t k = std::min({s.carryend - s.carrypos, n - done, end - s.pos});
      std::memcpy(out + done, s.carry + s.carrypos, sizeof(float) * size_t(k));
      s.carrypos += k;
      s.pos += k;
      done += k;
      continue;
    }
    const int32_t block = s.pos / 28;
    // The state must be kept before this block is decoded, since decoding moves prev on and each
    // later pass starts from these values.
    if (s.looping && !s.saved && block == lsblock) {
      s.saved = true;
      s.loopprev[0] = s.prev[0];
      s.loopprev[1] = s.prev[1];
    }
    int32_t whole = s.pos % 28 == 0 ? std::min(n - done, end - s.pos) / 28 : 0;
    // A run of whole blocks stops short of the loop start's block so that the save above gets its
    // turn. With loopstart 100 that is block 3, so a run from sample 0 is cut to 84 samples.
    if (s.looping && !s.saved && lsblock >= block) whole = std::min(whole, lsblock - block);
    if (whole > 0) {
      SNDDEC_adpcm(s.data + 15 * size_t(block), uint32_t(whole), out + done, s.prev);
      s.pos += 28 * whole;
      done += 28 * whole;
      continue;
    }
    SNDDEC_adpcm(s.data + 15 * size_t(block), 1, s.carry, s.prev);
    s.carrypos = s.pos % 28;
    s.carryend = 28;
  }
  return done;
}

int32_t OneShot(MixFilter *f, int32_t frames, float *out, float *) {
  Source &s = *static_cast<Source *>(f);
  if (s.pos >= s.length) return -1;
  int32_t n;
  if (s.form == kAdpcm) {
    n = AdpcmRead(s, out, frames, s.length);
  } else {
    n = std::min(frames, s.length - s.pos);
    Pcm(s.form, s.data, s.pos, n, out);
    s.pos += n;
  }
  // The end inside a request: the rest is silence, and the next call ends.
  if (n < frames) {
    std::memset(out + n, 0, sizeof(float) * size_t(frames - n));
    s.pos = s.length;
  }
  return frames;
}

// Plays from the start of the data to loopend, then repeats loopstart to loopend without end, so
// it returns the full frames. Each pass moves on because MIXI_newsource keeps loopstart at or
// below loopend.
int32_t Looping(MixFilter *f, int32_t frames, float *out, float *) {
  Source &s = *static_cast<Source *>(f);
  int32_t done = 0;
  while (done < frames) {
    const int32_t end = s.loopend + 1;
    int32_t n;
    if (s.form == kAdpcm) {
      n = AdpcmRead(s, out + done, frames - done, end);
    } else {
      n = std::min(frames - done, end - s.pos);
      Pcm(s.form, s.data, s.pos, n, out + done);
      s.pos += n;
    }
    done += n;
    if (s.pos >= end) {
      s.pos = s.loopstart;
      if (s.form == kAdpcm) {
        // Back to the loop start's block with the state it was decoded with.
        s.prev[0] = s.loopprev[0];
        s.prev[1] = s.loopprev[1];
        // Decoding has to begin at a block's start, so the samples before the loop start are
        // decoded and skipped: loopstart 100 lies in block 3, which starts at 84, so carrypos
        // becomes 16. prev is then ready for block 4.
        SNDDEC_adpcm(s.data + 15 * size_t(s.loopstart / 28), 1, s.carry, s.prev);
        s.carrypos = s.loopstart % 28;
        s.carryend = 28;
      }
    }
  }
  return done;
}

int32_t Position(const MixFilter *f) { return static_cast<const Source *>(f)->pos; }

// ---- packet streams -----------------------------------------------------------------------

const MixPacketSource *gPackets = nullptr;

struct Packet : MixFilter {
  int rep;
  int32_t player;
  int channel;
  const uint8_t *data;
  uint32_t bytes, frames, read;
  // Samples delivered by the last call, without padding, passed to consumed at the start of the
  // next one.
  uint32_t reported;
  int32_t played;
  float prev[2];
  float carry[28];
  int32_t carrypos, carryend;
  uint32_t blocks, block;
  LpcDecoder *lpc;  // the LPC form only
  float *lpcframe;
  int32_t lpcpos;
};

// Starts a packet: false when its data cannot hold what it claims.
bool Begin(Packet &p, const uint8_t *data, uint32_t bytes, uint32_t frames) {
  p.data = data;
  p.bytes = bytes;
  p.frames = frames;
  p.read = 0;
  p.carrypos = p.carryend = 0;
  p.block = 0;
  switch (FormOf(p.rep)) {
    case kPcm16:
      p.frames = std::min(frames, bytes / 2);
      break;
    case kPcm8:
      p.frames = std::min(frames, bytes);
      break;
    case kAdpcm:
      if (bytes < 4) return false;
      // An ADPCM packet opens with two signed 16-bit little-endian values, the state its first
      // block is decoded from.
      p.prev[0] = float(int16_t(uint16_t(data[0] | data[1] << 8)));
      p.prev[1] = float(int16_t(uint16_t(data[2] | data[3] << 8)));
      p.blocks = (bytes - 4) / 15;
      // Only whole blocks count: 70 bytes leave 66 after the state, so 4 blocks and at most 112
      // samples, whatever frames says. FillPcm relies on this cap to stay inside the packet.
      p.frames = std::min<uint64_t>(frames, uint64_t(p.blocks) * 28);
      break;
  }
  return true;
}

int32_t FillPcm(Packet &p, float *out, int32_t n) {
  const Form form = FormOf(p.rep);
  if (form != kAdpcm) {
    const int32_t k = int32_t(std::min<uint32_t>(uint32_t(n), p.frames - p.read));
    Pcm(form, p.data, int32_t(p.read), k, out);
    p.read += uint32_t(k);
    return k;
  }
  int32_t done = 0;
  while (done < n && p.read < p.frames) {
    if (p.carrypos >= p.carryend) {
      SNDDEC_adpcm(p.data + 4 + 15 * size_t(p.block++), 1, p.carry, p.prev);
      p.carrypos = 0;
      p.carryend = 28;
    }
    const int32_t k =
        int32_t(std::min<uint32_t>({uint32_t(n - done), uint32_t(p.carryend - p.carrypos), p.frames - p.read}));
    std::memcpy(out + done, p.carry + p.carrypos, sizeof(float) * size_t(k));
    p.carrypos += k;
    p.read += uint32_t(k);
    done += k;
  }
  return done;
}

int32_t FillLpc(Packet &p, float *out, int32_t n) {
  int32_t done = 0;
  while (done < n && p.read < p.frames) {
    if (p.lpcpos >= kLpcFrame) {
      // A frame that runs out of the packet's bits is silence.
      if (!LPC_decodeframe(*p.lpc, p.lpcframe)) std::memset(p.lpcframe, 0, sizeof(float) * kLpcFrame);
      p.lpcpos = 0;
    }
    const int32_t k = std::min({n - done, kLpcFrame - p.lpcpos, int32_t(p.frames - p.read)});
    std::memcpy(out + done, p.lpcframe + p.lpcpos, sizeof(float) * size_t(k));
    p.lpcpos += k;
    p.read += uint32_t(k);
    done += k;
  }
  return done;
}

// Fills one request from as many packets as it takes. Returns 0, not -1, when nothing came, so the
// stream is not taken as ended; when some came, the rest is silence.
int32_t PacketProcess(MixFilter *f, int32_t frames, float *out, float *) {
  Packet &p = *static_cast<Packet *>(f);
  if (p.reported && gPackets && gPackets->consumed) gPackets->consumed(p.player, p.channel, p.reported);
  p.reported = 0;
  int32_t done = 0;
  while (done < frames) {
    if (!p.data || p.read >= p.frames) {
      const uint8_t *data = nullptr;
      uint32_t bytes = 0, n = 0;
      if (!gPackets || !gPackets->nextpacket || !gPackets->nextpacket(p.player, p.channel, &data, &bytes, &n) || !data)
        break;
      if (p.rep == 4) {
        if (bytes == 0) continue;
        // A first byte of 0 carries on the stream; another starts a new one.
        if (data[0] == 0)
          LPC_continue(*p.lpc, data + 1, data + bytes);
        else if (!LPC_start(*p.lpc, data + 1, data + bytes))
          continue;
        p.data = data;
        p.bytes = bytes;
        p.frames = n;
        p.read = 0;
      } else if (!Begin(p, data, bytes, n)) {
        continue;
      }
    }
    const int32_t k = p.rep == 4 ? FillLpc(p, out + done, frames - done) : FillPcm(p, out + done, frames - done);
    // A packet of no samples also gives 0, but read has then reached frames, so the loop goes on
    // to the next packet.
    if (k <= 0 && p.read < p.frames) break;
    done += k;
  }
  p.reported = uint32_t(done);
  p.played += done;
  if (done == 0) return 0;
  if (done < frames) std::memset(out + done, 0, sizeof(float) * size_t(frames - done));
  return frames;
}

int32_t PacketPosition(const MixFilter *f) { return static_cast<const Packet *>(f)->played; }

void PacketRelease(MixFilter *f) {
  Packet &p = *static_cast<Packet *>(f);
  if (p.lpcframe) MIXI_free(p.lpcframe);
  if (p.lpc) MIXI_free(p.lpc);
}

}  // namespace

// Keeps the pointer, not a copy, so the source must stay valid while packet filters run.
void MIX_setpacketsource(const MixPacketSource *source) { gPackets = source; }
const MixPacketSource *MIXI_packetsource() { return gPackets; }

MixFilter *MIXI_newsource(int rep, int playtype, bool looping, const uint8_t *data, uint32_t bytes, int32_t length,
                          int32_t loopstart, int32_t loopend) {
  (void)playtype;
  // A looping LPC sample has no loop decoder: it is played once.
  if (rep == 4) return MIXI_newlpc(data, bytes, length);
  if (!data) length = 0;
  const Form form = FormOf(rep);
  // Never past the data given, whatever the length claims.
  const uint64_t room = form == kPcm16 ? bytes / 2 : form == kPcm8 ? bytes : uint64_t(bytes / 15) * 28;
  length = int32_t(std::min<uint64_t>(uint64_t(std::max(length, 0)), room));
  auto *s = static_cast<Source *>(MIXI_newfilter(sizeof(Source), 4));
  if (!s) return nullptr;
  s->form = form;
  s->data = data;
  s->length = length;
  // Looping reads at least one sample a pass, so an empty sample must go to OneShot, which ends at
  // once.
  s->looping = looping && length > 0;
  // loopend comes first because loopstart is clamped to it. With length 1000, loop points 1100 and
  // 1200 both become 999, a loop of one sample.
  s->loopend = std::clamp(loopend, 0, std::max(length - 1, 0));
  s->loopstart = std::clamp(loopstart, 0, s->loopend);
  s->process = s->looping ? Looping : OneShot;
  s->position = Position;
  return s;
}

MixFilter *MIXI_newpacket(int rep, int32_t player, int channel) {
  auto *p = static_cast<Packet *>(MIXI_newfilter(sizeof(Packet), 4));
  if (!p) return nullptr;
  // Folds rep to one number per form, which FormOf maps back to the same form; 4 is tested first
  // since FormOf has no case for it.
  p->rep = rep == 4 ? 4 : FormOf(rep) == kPcm16 ? 8 : FormOf(rep) == kAdpcm ? 10 : 9;
  p->player = player;
  p->channel = channel;
  p->process = PacketProcess;
  p->position = PacketPosition;
  p->release = PacketRelease;
  if (p->rep == 4) {
    p->lpc = LPC_new();
    p->lpcframe = static_cast<float *>(MIXI_alloc(sizeof(float) * kLpcFrame));
    p->lpcpos = kLpcFrame;
    if (!p->lpc || !p->lpcframe) {
      MIXI_freefilter(p);
      return nullptr;
    }
  }
  return p;
}

uint32_t MIXI_sourcebytes() {
  const uint32_t lpc = MIXI_allocbytes(sizeof(LpcDecoder)) + MIXI_allocbytes(sizeof(float) * kLpcFrame);
  // The most one source can take from the heap. The LPC cost is added to Packet because a packet
  // filter may own a decoder and a frame buffer.
  return std::max({MIXI_allocbytes(sizeof(Source)), MIXI_allocbytes(sizeof(Packet)) + lpc, MIXI_lpcsourcebytes()});
}
