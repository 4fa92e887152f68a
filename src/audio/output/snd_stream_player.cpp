// Sound streams: requests on a source stream whose chunks ("SCHl" header,
// "SCCl" count, "SCDl" data, "SCEl" end) are parsed into packets. Every
// chunk is checked against its own size before anything in it is used; a
// chunk no writer makes stops its stream alone (its requests then read
// finished) and the stream lets the rest of the request pass unread.
#include <algorithm>
#include <cstring>

#include "audio/output/snd_output.h"
#include "audio/output/snd_packet_player.h"

namespace {

// The tags are written as Le32 reads them from a chunk, with the first letter in the low byte.
constexpr uint32_t kHeaderTag = 0x6C484353;  // "SCHl"
constexpr uint32_t kCountTag = 0x6C434353;   // "SCCl"
constexpr uint32_t kDataTag = 0x6C444353;    // "SCDl"
constexpr uint32_t kEndTag = 0x6C454353;     // "SCEl"
constexpr int kMaxRequests = 127;

// pending holds the frames submitted but not yet played, and played those the mixer has reported.
// firstpacket stays -1 until the first data chunk is submitted, which is how a request that has
// made no sound yet is told apart.
struct Request {
  uint32_t source = 0;
  int32_t id = 0;
  int32_t firstpacket = -1;
  int32_t lastsubmit = 0;
  int32_t datarate = 0;
  uint64_t played = 0, total = 0, pending = 0;
  uint32_t packets = 0;
  uint32_t count = 0;
  int32_t prebuffer = 0;
  bool ended = false;  // its end chunk was parsed
};

// Requests stand in the order they were queued: the first is the one whose frames play, those
// before parsing have had their end chunk, and parsing equal to nrequests means no request awaits
// chunks. current is the sound in the player, next the one waiting for it to run out.
struct Stream {
  bool used = false;
  STREAM source = nullptr;  // own stream, or null when borrowed
  STREAM tap = nullptr;
  int32_t player = -1;
  int32_t voice = -1;
  int32_t counter = 0;
  int state = 0;  // 0 idle, 1 playing, 2 restart when the packets run out
  int maxrequests = 0;
  int nrequests = 0;
  int parsing = 0;  // the request whose chunks arrive
  bool draining = false;
  Request requests[kMaxRequests];
  bool hascurrent = false, hasnext = false;
  SNDSTREAMFORMAT current{}, next{};
  SNDSTREAMHEADER currenth{}, nexth{};
  SNDPLAYOPTS options{};
};

Stream gStreams[kSndMaxStreams];
bool gServiceAdded = false;

// The lock has to nest: the service pass holds it while it calls SNDSTRMI_stop or submits a
// packet, and both take it again.
struct Lock {
  Lock() { SNDSERVER_lock(); }
  ~Lock() { SNDSERVER_unlock(); }
};

uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
// Only the low 24 bits are the size, so a word of 0x01000010 means 16 bytes. The size counts the 8
// bytes of tag and size word too.
uint32_t ChunkSize(const uint8_t *c) { return Le32(c + 4) & 0xFFFFFF; }

void FreeHeader(SNDSTREAMHEADER &h) {
  for (auto &s : h.stretch) {
    if (s) SNDMEMI_free(const_cast<uint8_t *>(s));
    s = nullptr;
  }
}

void Release(Stream &s, const uint8_t *chunk) { STREAM_release(s.tap, chunk); }

void ReleaseCallback(const uint8_t *data) {
  // The word before channel 0's data holds the distance back to its chunk,
  // whose tag word now names the request and so the stream.
  const uint32_t back = Le32(data - 4);
  const uint8_t *chunk = data - back;
  // Request ids are a multiple of 256 plus the stream's index, so the low byte finds the stream:
  // id 0x203 belongs to stream 3.
  const int index = int(Le32(chunk) & 0xFF);
  if (index < kSndMaxStreams && gStreams[index].used) Release(gStreams[index], chunk);
}

void RemoveRequest(Stream &s, int i) {
  for (int k = i; k + 1 < s.nrequests; ++k) s.requests[k] = s.requests[k + 1];
  --s.nrequests;
  // parsing keeps pointing at the same request after the shift. When the parsed request itself is
  // removed, the next one slides into its place and the index stands.
  if (s.parsing > i) --s.parsing;
}

void ProgressCallback(int player, uint32_t frames) {
  for (auto &s : gStreams) {
    if (!s.used || s.player != player) continue;
    uint64_t left = frames;
    while (left > 0 && s.nrequests > 0) {
      Request &r = s.requests[0];
      // Frames beyond what the first request has pending pass to the next, but only if the first
      // has ended. With 300 pending in an ended request, a report of 500 finishes it and gives 200
      // to its successor.
      const uint64_t take = std::min(left, r.pending);
      r.pending -= take;
      r.played += take;
      left -= take;
      // Done once its end chunk came and all it brought has played: a
      // request may hold several sounds, each header naming only its own
      // length.
      const bool done = r.ended && r.pending == 0;
      if (!done) break;
      RemoveRequest(s, 0);
    }
    return;
  }
}

int Index(const Stream &s) { return int(&s - gStreams); }

// Stops a stream after a chunk no writer makes: its requests are dropped
// and what still comes from a borrowed source passes unread.
void Refuse(Stream &s, const uint8_t *chunk) {
  // The chunk goes back first, while its source is still running, because the stop may kill that
  // source. draining is set last and stays until a new request is queued.
  Release(s, chunk);
  SNDSTRMI_stop(Index(s));
  s.draining = true;
}

// Reads a header chunk's patch into format and header; false when it is
// not one a writer makes.
bool ParseHeader(const uint8_t *patch, uint32_t size, SNDSTREAMFORMAT &f, SNDSTREAMHEADER &h, uint64_t &total) {
  if (size < 4 || Le16(patch) != 21584 || patch[2] != 0) return false;
  const uint32_t skip = (patch[3] & 2) ? 8 : 4;
  if (skip > size) return false;
  const uint8_t *p = patch + skip, *end = patch + size;
  // These are the values of a header that leaves the tags out. Stretch data is noted in local
  // pointers into the chunk at first, and h receives only copies.
  f = SNDSTREAMFORMAT{22050, 1, 10};
  h = SNDSTREAMHEADER{};
  h.vol = 127;
  h.pan = 64;
  int version = 0, compression = 0, width = 16;
  bool repgiven = false;
  const uint8_t *stretch[4] = {};
  uint32_t stretchsize[4] = {};
  SndTag t;
  int r;
  // The reader gives a positive result per tag and zero at the end. A negative one ends the loop
  // as well and is refused below.
  while ((r = iSNDgettag(&p, end, &t)) > 0) {
    switch (t.tag) {
      case 132: f.rate = uint16_t(t.value); break;
      case 130: f.channels = uint8_t(t.value); break;
      case 160: f.rep = uint8_t(t.value); repgiven = true; break;
      case 128: version = t.value; break;
      case 131: compression = t.value; break;
      case 129: width = t.value; break;
      case 133: total = uint32_t(t.value); break;
      case 6: h.priority = uint8_t(t.value); break;
      case 19: h.fxsend = uint8_t(t.value); break;
      case 10: h.bendrange = uint8_t(t.value); break;
      default:
        if (t.tag >= 156 && t.tag <= 159) h.angles[t.tag - 156] = uint16_t(t.value);
        if (t.tag >= 152 && t.tag <= 155) {
          stretch[t.tag - 152] = t.data;
          stretchsize[t.tag - 152] = t.length;
        }
    }
  }
  if (r < 0 || version < 0 || version > 1 || f.rate < 1000 || f.rate > 48000 || f.channels < 1 || f.channels > 4)
    return false;
  h.version = uint8_t(version);
  // Without a form tag, version 0 derives the form from compression and width. Version 1 keeps the
  // default of 10.
  if (version == 0 && !repgiven) {
    const int rep = iSNDgetsamplerep(compression, width);
    if (rep < 0) return false;
    f.rep = uint8_t(rep);
  }
  if (f.rep != 0 && f.rep != 8 && f.rep != 2 && f.rep != 9 && f.rep != 3 && f.rep != 10 && f.rep != 4) return false;
  // Time-stretch data is copied into the library's heap, when it fits.
  uint32_t need = 0;
  // Sizes are rounded up to multiples of 4, so 5 bytes count as 8.
  for (int c = 0; c < 4; ++c) need += (stretchsize[c] + 3u) & ~3u;
  // The last refusal stands before the first allocation, so a header that fails never leaves
  // copies behind for the caller to free.
  if (need > 0 && need + 64 > SNDMEMI_room()) return false;
  for (int c = 0; c < 4; ++c) {
    if (!stretch[c] || stretchsize[c] == 0) continue;
    auto *copy = static_cast<uint8_t *>(SNDMEMI_alloc(stretchsize[c]));
    std::memcpy(copy, stretch[c], stretchsize[c]);
    h.stretch[c] = copy;
    h.stretchsize[c] = stretchsize[c];
  }
  return true;
}

bool SameFormat(const SNDSTREAMFORMAT &a, const SNDSTREAMFORMAT &b) {
  return a.rate == b.rate && a.channels == b.channels && a.rep == b.rep;
}

// Stretch data is not compared. OnHeader makes up for it by never treating a header that carries
// some as a repeat.
bool SameHeader(const SNDSTREAMHEADER &a, const SNDSTREAMHEADER &b) {
  return a.basepitch == b.basepitch && a.priority == b.priority && a.vol == b.vol && a.pan == b.pan &&
         a.fxsend == b.fxsend && a.bendrange == b.bendrange && a.version == b.version &&
         std::equal(a.angles, a.angles + 4, b.angles);
}

void StartPlayer(Stream &s) {
  const int32_t voice = SNDPKTPLAY_start(s.player, s.current, s.currenth, s.options);
  // A started player owns the header's time-stretch data; a refused one
  // leaves it to the header.
  if (voice >= 0)
    for (auto &p : s.currenth.stretch) p = nullptr;
  s.voice = voice;
  s.state = voice >= 0 ? 1 : 0;
}

bool OnHeader(Stream &s, const uint8_t *chunk, uint32_t size) {
  SNDSTREAMFORMAT f;
  SNDSTREAMHEADER h;
  uint64_t total = 0;
  // A handler may return false only while it still owns the chunk, because Refuse releases it.
  // Past the release below, this one returns only true.
  if (!ParseHeader(chunk + 8, size - 8, f, h, total)) return false;
  Release(s, chunk);
  if (s.parsing < s.nrequests) {
    Request &r = s.requests[s.parsing];
    r.total = total;
    r.datarate = SNDPLATFORM_calcdatarate(f);
  }
  const bool stretched = std::any_of(h.stretch, h.stretch + 4, [](const uint8_t *p) { return p != nullptr; });
  // A repeat of the current sound leaves the player running, so its packets follow without a gap.
  if (s.hascurrent && SameFormat(f, s.current) && SameHeader(h, s.currenth) && !stretched) return true;
  if (s.hascurrent && s.state != 0) {
    // A new sound waits for the frames still queued in the old one.
    if (s.hasnext) FreeHeader(s.nexth);
    s.next = f;
    s.nexth = h;
    s.hasnext = true;
    s.state = 2;
    return true;
  }
  // Reached when an earlier header found no voice: the refused start left the stretch copies with
  // that header, and they are freed before it is overwritten.
  if (s.hascurrent) FreeHeader(s.currenth);
  s.current = f;
  s.currenth = h;
  s.hascurrent = true;
  if (s.state == 0) StartPlayer(s);
  return true;
}

bool Adpcm(int rep) { return rep == 3 || rep == 10; }

// The bytes a channel of frames takes in a chunk: an ADPCM channel's
// blocks come after its decoder's start state.
uint64_t ChannelBytes(int rep, uint32_t frames) { return iSNDchannelbytes(rep, frames) + (Adpcm(rep) ? 4 : 0); }

bool OnData(Stream &s, uint8_t *chunk, uint32_t size) {
  // Twelve bytes cover the tag, the size and the frame count. Data without a header or a request
  // to belong to is refused.
  if (!s.hascurrent || s.parsing >= s.nrequests || size < 12) return false;
  const SNDSTREAMFORMAT &f = s.hasnext ? s.next : s.current;
  const int version = s.hasnext ? s.nexth.version : s.currenth.version;
  const int channels = f.channels;
  const uint32_t frames = Le32(chunk + 8);
  const uint64_t perchannel = ChannelBytes(f.rep, frames);
  SNDPACKET packet{};
  packet.frames = frames;
  if (version == 1) {
    // Version 1 has one offset per channel after the frame count, measured from the end of that
    // table. In stereo the table ends at 20, so an offset of 100 puts the data at 120.
    const uint64_t list = 12 + 4ull * channels;
    if (list > size) return false;
    for (int c = 0; c < channels; ++c) {
      const uint64_t at = list + Le32(chunk + 12 + 4 * c);
      // at is compared first, so that size - at cannot wrap below zero.
      if (at > size || perchannel > size - at) return false;
      packet.data[c] = chunk + at;
    }
  } else {
    // The split knows one or two interleaved channels; ADPCM data holds
    // two start states whatever the channel count.
    if (channels > 2) return false;
    // The two start states take 8 bytes even in mono. With 34 bytes per channel, 30 of them
    // blocks, mono needs 38 bytes and stereo 68.
    const uint64_t need = Adpcm(f.rep) ? 8 + (perchannel - 4) * channels : perchannel * channels;
    if (need > size - 12) return false;
    // The split works inside the chunk and returns the distance from one channel's data to the
    // next. Mono data that is not ADPCM needs no split.
    const uint64_t block = channels > 1 || Adpcm(f.rep)
                               ? uint64_t(SNDSTRMI_deinterleave(chunk + 12, frames, channels, f.rep))
                               : 0;
    for (int c = 0; c < channels; ++c) packet.data[c] = chunk + 12 + block * c;
  }
  // A chunk without frames is valid but makes no packet, and as no release callback would return
  // it, it goes back here.
  if (frames == 0) {
    Release(s, chunk);
    return true;
  }
  // The last refusal comes before the chunk is written to. It also catches data whose header found
  // no voice.
  if (s.state == 2 || s.voice < 0 || !SNDPKTPLAY_isstarted(s.player)) return false;
  Request &r = s.requests[s.parsing];
  // The request names the stream in the chunk's tag word, and channel 0's
  // data finds its chunk by the distance kept just before it.
  const auto id = uint32_t(r.id);
  std::memcpy(chunk, &id, 4);
  const auto back = uint32_t(packet.data[0] - chunk);
  // These four bytes have been read by now. In version 0 they are the frame count at offset 8; in
  // version 1 with an offset of 0 they are the table's last entry.
  std::memcpy(const_cast<uint8_t *>(packet.data[0]) - 4, &back, 4);
  r.pending += frames;
  ++r.packets;
  const int32_t result = SNDPKTPLAY_submit(s.player, packet);
  r.lastsubmit = result;
  // The service pass asks for the ring's free slots before it reads chunks, so a failed submit is
  // treated as fatal and not retried.
  if (result < 0) SND_ABORT("SNDSTRMI_parsedata - ERROR %i SUBMITTING PACKET.\n", int(result));
  if (r.firstpacket < 0) r.firstpacket = result;
  return true;
}

void ServiceStream(Stream &s) {
  // After a refusal nothing is parsed: whatever the tap still delivers is returned at once.
  if (s.draining && s.nrequests == 0) {
    while (uint8_t *c = STREAM_get(s.tap)) STREAM_release(s.tap, c);
    return;
  }
  if (s.nrequests == 0) return;
  if (s.state == 2) {
    // Zero outstanding frames means the old sound has been played to its end, and only then may
    // the formats change.
    if (SNDPKTPLAY_framesoutstanding(s.player) > 0) return;
    FreeHeader(s.currenth);
    s.current = s.next;
    s.currenth = s.nexth;
    // The stretch pointers now belong to currenth. Clearing nexth keeps them from being freed
    // twice.
    s.nexth = SNDSTREAMHEADER{};
    s.hasnext = false;
    // The player still holds the old sound's last packet, and this stop returns it to the source.
    SNDPKTPLAY_stop(s.player);
    StartPlayer(s);
    if (s.voice < 0) {
      // No voice or no room for the next sound: the stream stops there and
      // what is left of it passes unread, as after a chunk it refuses.
      SNDSTRMI_stop(Index(s));
      s.draining = true;
      return;
    }
  }
  if (s.parsing < s.nrequests) {
    Request &r = s.requests[s.parsing];
    // A negative prebuffer holds the request back: none of its chunks are read.
    if (r.prebuffer < 0) return;
    // The data rate is known only after the request's header was parsed, so the first pass reads
    // on without waiting. A borrowed source is not measured.
    if (r.prebuffer > 0 && r.datarate > 0 && s.source) {
      const int64_t buffered = std::min<int64_t>(STREAM_bufferusage(s.source), 4000000);
      const bool finished = STREAM_requeststate(s.source, r.source) == STREAMREQ_READ;
      // Compares buffered milliseconds: 23428 bytes at 23428 bytes per second are 1000 ms. A
      // request that is read completely goes on even if it is shorter than its prebuffer, or it
      // would wait forever.
      if (buffered * 1000 / r.datarate < r.prebuffer && !finished) return;
      // Zero ends the wait for good, so a buffer that later runs low does not pause the request
      // again.
      r.prebuffer = 0;
    }
  }
  // While a sound plays, the free slots limit the chunks read in one pass. Every chunk costs one,
  // even if it makes no packet, and a full ring reads nothing.
  int budget = s.state == 0 ? 10 : SNDPKTPLAY_submitspace(s.player);
  // A new sound's chunks wait until the old one's frames have played.
  while (budget-- > 0 && s.nrequests > 0 && s.state != 2) {
    uint8_t *chunk = STREAM_get(s.tap);
    if (!chunk) break;
    const uint32_t tag = Le32(chunk), size = ChunkSize(chunk);
    // Less than the tag and size words cannot be a chunk, and OnHeader's size - 8 relies on this
    // check.
    if (size < 8) {
      Refuse(s, chunk);
      return;
    }
    bool ok = true;
    switch (tag) {
      case kHeaderTag:
        ok = OnHeader(s, chunk, size);
        break;
      case kDataTag:
        ok = OnData(s, chunk, size);
        break;
      case kCountTag:
        if (size < 12) {
          ok = false;
          break;
        }
        if (s.parsing < s.nrequests) s.requests[s.parsing].count = Le32(chunk + 8);
        Release(s, chunk);
        break;
      case kEndTag:
        Release(s, chunk);
        if (s.parsing < s.nrequests) {
          Request &r = s.requests[s.parsing];
          r.ended = true;
          // A request with nothing left to play is finished now.
          if (r.pending == 0 && r.firstpacket < 0) RemoveRequest(s, s.parsing);
          else ++s.parsing;
        }
        break;
      // Chunks with other tags are skipped, not refused.
      default:
        Release(s, chunk);
    }
    if (!ok) {
      Refuse(s, chunk);
      return;
    }
  }
}

void Service() {
  // The whole pass is put off while the host reports its surface locked. Chunks and prebuffering
  // wait for a later call.
  if (gSnd.opts.issurfacelocked && gSnd.opts.issurfacelocked()) return;
  Lock lock;
  for (auto &s : gStreams)
    if (s.used) ServiceStream(s);
}

void ShutdownStreams() {
  for (int i = 0; i < kSndMaxStreams; ++i)
    if (gStreams[i].used) SNDSTRMI_destroy(i);
}

Stream *Valid(int32_t stream) {
  if (stream < 0 || stream >= kSndMaxStreams || !gStreams[stream].used) return nullptr;
  return &gStreams[stream];
}

}  // namespace

// The last two terms are the player's share and must match the division in SNDPKTPLAY_create, so
// that its capacity comes out as packets. Four requests and 32 packets need 176 + 176 + 768 + 96 =
// 1216 bytes.
int32_t SNDSTRMI_memsize(int32_t requests, int32_t packets) { return 176 + 44 * requests + 24 * packets + 96; }

int32_t SNDSTRM_calcmemsizewithstream(int32_t requests, int32_t packets) {
  return SNDSTRMI_memsize(requests, packets) + STREAM_memsize(requests + 1, 1, 1) + STREAM_MINRING;
}

int32_t SNDSTRMI_create(const SNDPLAYOPTS *options, int32_t requests, int32_t packets, void *memory, int32_t size,
                        STREAM source) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  if (requests < 1 || requests > kMaxRequests)
    SND_ABORT("SNDSTRM_create... - maxrequests OF %i IS OUT OF RANGE. VALID RANGE IS 1..127.\n", int(requests));
  if (!memory) SND_ABORT("SNDSTRM_create... - pmem WAS NULL.\n");
  if (options && options->pitchmult > 0x4000)
    SND_ABORT("SNDSTRM_create... - SNDPLAYOPTS.pitchmult OVER 0x4000 NOT SUPPORTED.\n");
  Lock lock;
  int index = -1;
  for (int i = 0; i < kSndMaxStreams; ++i)
    if (!gStreams[i].used) {
      index = i;
      break;
    }
  if (index < 0) return SND_ERR_NOROOM;
  // The memory is laid out as stream and request records, then the player's share, then the
  // stream's own source. A borrowed source needs no rest; an own one needs at least
  // STREAM_MINRING.
  const int32_t records = 176 + 44 * requests;
  const int32_t playerbytes = 24 * packets + 96;
  const int64_t rest = int64_t(size) - records - playerbytes;
  if ((source && rest < 0) || (!source && rest < STREAM_MINRING))
    SND_ABORT("SNDSTRM_create... - INSUFFICIENT AMOUNT OF MEMORY FOR STREAMING.\n");
  const int32_t player = SNDPKTPLAY_create(ReleaseCallback, ProgressCallback,
                                           static_cast<uint8_t *>(memory) + records, playerbytes);
  if (player < 0) return player;
  Stream &s = gStreams[index];
  s = Stream{};
  s.used = true;
  s.player = player;
  s.maxrequests = requests;
  s.counter = 0;
  if (options) s.options = *options;
  else SNDdefaultplayopts(&s.options);
  if (source) {
    s.tap = source;
  } else {
    s.source = STREAM_create(requests + 1, 1, 1, static_cast<uint8_t *>(memory) + records + playerbytes,
                             int32_t(rest));
    if (!s.source) {
      // The player was made first, so it has to be given back when the source cannot be created.
      SNDPKTPLAY_destroy(player);
      s.used = false;
      return SND_ERR_PLATFORM;
    }
    STREAM_setfilter(s.source, 1, 0, 0, 1);
    STREAM_setgreedylevel(s.source, STREAM_buffersize(s.source) / 3);
    s.tap = STREAM_taphandle(s.source, 1);
  }
  // One service client serves all streams. The first stream adds it, and destroying the last one
  // removes it.
  if (!gServiceAdded) {
    gServiceAdded = true;
    iSNDserveraddclient(Service);
    gSnd.streamshutdown = ShutdownStreams;
  }
  return index;
}

int32_t SNDSTRMI_queue(int32_t stream, int32_t prebufferms, const void *source, uint32_t size, int kind) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  Lock lock;
  Stream *s = Valid(stream);
  if (!s) return SND_ERR_BADHANDLE;
  if (s->nrequests >= s->maxrequests) return SND_ERR_QUEUEFULL;
  uint32_t request = 0;
  if (kind == 2) {
    request = size;
  } else if (!s->source) {
    // File and memory requests need the stream's own source; a borrowed one takes only requests
    // its owner has already queued.
    return SND_ERR_PLATFORM;
  } else if (kind == 0) {
    request = STREAM_queuefile(s->source, static_cast<const char *>(source), 0, kEndTag);
  } else {
    request = STREAM_queuemem(s->source, source, int32_t(size), kEndTag);
  }
  if (kind != 2 && request == 0) return SND_ERR_PLATFORM;
  Request &r = s->requests[s->nrequests++];
  r = Request{};
  r.source = request;
  // Stream 3 hands out ids 3, 259, 515 and so on, which keeps the index in the low byte for
  // ReleaseCallback and the status call. The counter returns to 0 before it could overflow.
  r.id = s->counter + stream;
  s->counter = s->counter > INT32_MAX - 512 ? 0 : s->counter + 256;
  r.prebuffer = prebufferms;
  s->draining = false;
  return r.id;
}

int32_t SNDSTRMI_requeststatus(int32_t request, int32_t status[4]) {
  std::fill(status, status + 4, 0);
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  if (request < 0) return SND_ERR_BADHANDLE;
  Lock lock;
  Stream *s = Valid(request & 0xFF);
  if (!s) return SND_ERR_BADHANDLE;
  int at = -1;
  for (int i = 0; i < s->nrequests; ++i)
    if (s->requests[i].id == request) at = i;
  // An id no longer in the list reads as finished, whether it played out, was dropped by a stop or
  // belonged to a refused stream.
  if (at < 0) {
    status[0] = 3;
    return 0;
  }
  const Request &r = s->requests[at];
  // Until the first packet is submitted the status stays all zero.
  if (r.firstpacket < 0) return 0;
  status[0] = at == 0 ? 2 : 1;
  // Requests behind the first are timed at the waiting sound's rate when there is one. At 22050
  // Hz, 44100 frames read as 2000 ms.
  const uint32_t rate = (at == 0 || !s->hasnext) ? s->current.rate : s->next.rate;
  if (rate == 0) return 0;
  // In 64 bits: a long sound or much buffered cannot overflow.
  auto ms = [rate](uint64_t frames) { return int32_t(std::min<uint64_t>(frames * 1000 / rate, INT32_MAX)); };
  status[1] = ms(r.played);
  // total comes from the last header parsed and may be less than what has played; the time left
  // then reads 0.
  status[2] = ms(r.total > r.played ? r.total - r.played : 0);
  status[3] = ms(r.pending);
  return 0;
}

int32_t SNDSTRMI_stop(int32_t stream) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  Lock lock;
  Stream *s = Valid(stream);
  if (!s) return SND_ERR_BADHANDLE;
  // The player is stopped first, since its release callback returns the chunks to the tap and so
  // needs the source in place. The stream itself stays usable and can take new requests.
  if (SNDPKTPLAY_isstarted(s->player)) SNDPKTPLAY_stop(s->player);
  if (s->source) STREAM_kill(s->source);
  FreeHeader(s->currenth);
  FreeHeader(s->nexth);
  s->currenth = s->nexth = SNDSTREAMHEADER{};
  s->hascurrent = s->hasnext = false;
  s->nrequests = 0;
  s->parsing = 0;
  s->state = 0;
  s->voice = -1;
  return 0;
}

int32_t SNDSTRMI_destroy(int32_t stream) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  Lock lock;
  Stream *s = Valid(stream);
  if (!s) return SND_ERR_BADHANDLE;
  // ReleaseCallback ignores streams not in use, so the packets must come back while used is still
  // set. The source goes last, after everything borrowed from it.
  SNDSTRMI_stop(stream);
  SNDPKTPLAY_destroy(s->player);
  if (s->source) STREAM_destroy(s->source);
  *s = Stream{};
  if (std::none_of(gStreams, gStreams + kSndMaxStreams, [](const Stream &x) { return x.used; }) && gServiceAdded) {
    iSNDserverremoveclient(Service);
    gServiceAdded = false;
    gSnd.streamshutdown = nullptr;
  }
  return 0;
}

void SNDSTRMI_service() { Service(); }

int32_t SNDSTRMI_player(int32_t stream) {
  const Stream *s = Valid(stream);
  return s ? s->player : -1;
}

int32_t SNDSTRMI_voice(int32_t stream) {
  const Stream *s = Valid(stream);
  return s ? s->voice : -1;
}

int32_t SNDSTRM_create(const SNDPLAYOPTS *options, int32_t requests, int32_t packets, void *memory, int32_t size) {
  // A null source makes the stream create its own in the memory left over.
  return SNDSTRMI_create(options, requests, packets, memory, size, nullptr);
}

int32_t SNDSTRM_queuefile(int32_t stream, int32_t prebufferms, const char *name) {
  return SNDSTRMI_queue(stream, prebufferms, name, 0, 0);
}

int32_t SNDSTRM_queuemem(int32_t stream, int32_t prebufferms, const void *address, uint32_t size) {
  return SNDSTRMI_queue(stream, prebufferms, address, size, 1);
}

int32_t SNDSTRM_stop(int32_t stream) { return SNDSTRMI_stop(stream); }
