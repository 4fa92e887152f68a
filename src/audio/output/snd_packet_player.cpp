/*
 * Keeps a fixed table of packet players, each a ring that a caller fills and the mixer empties one
 * channel at a time. Starting a player claims one voice per channel and starts each of them in the
 * mixer. Each channel then finds its next packet from its own count of packets left, while one
 * master channel alone decides when a packet is released and how many frames have played. A player
 * must be created, then started, before packets are submitted, and stopping it hands back what the
 * ring still holds.
 */
#include <algorithm>
#include <cstring>

#include "audio/output/snd_output.h"
#include "audio/output/snd_packet_player.h"

namespace {

struct Packet {
  int32_t id;
  uint32_t frames;
  const uint8_t *data[4];
};

// No read index is stored: a channel's next packet lies queued[c] slots behind write, so the
// channels can stand at different packets of one ring. inring also counts the packet the master
// channel still plays.
struct Player {
  bool used = false, started = false;
  int32_t voice = -1;  // handle
  int first = -1;      // the voices of the channels
  int voices[4] = {-1, -1, -1, -1};
  int32_t nextid = 0;
  uint32_t queued[4] = {0, 0, 0, 0};  // per channel: packets not yet taken
  int capacity = 0;
  int master = 0;
  int32_t oldest = -1;  // ring index of the packet the master channel holds
  int write = 0;
  int inring = 0;       // packets submitted and not released
  uint64_t framesqueued = 0, framesgiven = 0;
  SndPacketRelease release = nullptr;
  SndPacketProgress progress = nullptr;
  SNDSTREAMFORMAT format{};
  const uint8_t *stretch[4] = {};
  // Only the first capacity slots are used, and the indices wrap at capacity, not at the array's
  // size.
  Packet ring[kSndMaxPackets];
};

Player gPlayers[kSndMaxPlayers];

struct Lock {
  Lock() { SNDSERVER_lock(); }
  ~Lock() { SNDSERVER_unlock(); }
};

// Callers use the returned reference without a check, so an id out of range or not in use has to
// end in the abort here.
Player &Get(int32_t id, const char *call) {
  if (id < 0 || id >= kSndMaxPlayers || !gPlayers[id].used) SND_ABORT("%s - INVALID PACKET PLAYER %i.\n", call, id);
  return gPlayers[id];
}

// The pointers are cleared as they are freed, so a second call finds nothing left to free.
void FreeStretch(Player &p) {
  for (auto &s : p.stretch) {
    if (s) SNDMEMI_free(const_cast<uint8_t *>(s));
    s = nullptr;
  }
}

}  // namespace

int32_t SNDPKTPLAY_create(SndPacketRelease release, SndPacketProgress progress, void *memory, int32_t size) {
  if (!memory || size < 96 + 24 * 8) SND_ABORT("SNDPKTPLAY_create - SPACE FOR AT LEAST 8 PACKETS IS REQUIRED.\n");
  for (int i = 0; i < kSndMaxPlayers; ++i) {
    Player &p = gPlayers[i];
    if (p.used) continue;
    p = Player{};
    p.used = true;
    // The memory is only measured: packets live in the player's own ring. The minimum of 96 + 24 *
    // 8 = 288 bytes gives 8 slots, and a larger block gives at most kSndMaxPackets.
    p.capacity = std::min((size - 96) / 24, kSndMaxPackets);
    p.release = release;
    p.progress = progress;
    return i;
  }
  return SND_ERR_NOROOM;
}

int32_t SNDPKTPLAY_destroy(int32_t id) {
  Player &p = Get(id, "SNDPKTPLAY_destroy");
  // This has to come before used is cleared, because stop looks the player up through Get, which
  // aborts on an unused one.
  if (p.started) SNDPKTPLAY_stop(id);
  p.used = false;
  return 0;
}

int32_t SNDPKTPLAY_start(int32_t id, const SNDSTREAMFORMAT &format, const SNDSTREAMHEADER &header,
                         const SNDPLAYOPTS &options) {
  Player &p = Get(id, "SNDPKTPLAY_start");
  // Restarting a running player first returns its old packets and frees its old stretch data.
  // nextid is not reset, so packet ids run on across restarts.
  if (p.started) SNDPKTPLAY_stop(id);
  iSNDcheckplayopts(&options);
  const int channels = std::clamp<int>(format.channels, 1, 4);
  int32_t handle = -1;
  const int first = SNDVOICEI_alloc(channels, 101, &handle);
  if (first < 0) return SND_ERR_NOROOM;
  SndVoice &v = gSnd.voices[first];
  v.basepitch = header.basepitch;
  v.volume = options.vol * 65536;
  v.pan = options.pan;
  v.timbrevol = int16_t(header.vol);
  v.timbrepan = header.pan;
  v.timbresend = std::min<uint8_t>(header.fxsend, 127);
  v.bendrange = int16_t(header.bendrange * 100);
  v.bend = options.pitchbend;
  v.segments = 0;
  v.envelope = nullptr;
  v.envlevel = 127 * 65536;
  iSNDentersegment(first, 0);
  v.optpitch = options.pitchmult;
  v.timestretch = options.timestretch;
  v.fxlevel = options.fxlevel0;
  v.cachedpitch = 0;
  v.rate = format.rate;
  SNDVOICEI_calcpitch(first);
  SNDVOICEI_calcvol(first);
  // The mix rate divides the pitch step below, so a zero rate is replaced first.
  const uint32_t mixrate = gSnd.current.mixrate ? gSnd.current.mixrate : 22050;
  const bool stereoOut = channels == 2 && gSnd.current.channels == 2;
  p.format = format;
  p.first = first;
  p.master = 0;
  for (int c = 0; c < channels; ++c) {
    const int ch = c == 0 ? first : v.links[c];
    p.voices[c] = ch;
    // The master is the channel with the highest voice number. A mixer that renders voices in
    // rising order reaches it last, when the other channels have already moved off the packet its
    // next step releases. With voices 5 and 9 the master is channel 1.
    if (ch > p.voices[p.master]) p.master = c;
    SndVoice &cv = gSnd.voices[ch];
    cv.rate = format.rate;
    cv.length = 0;
    cv.kind = 0;
    cv.channels = uint8_t(channels);
    // This angle stands for mono only. With more channels each takes its angle from the table, and
    // the header's own angles are added except for stereo on a stereo output.
    uint16_t a = options.use3d ? options.azimuth : iSNDpanangle(options.pan, 1, header.pan);
    if (channels > 1)
      a = uint16_t(uint32_t(gSnd.channelangles[channels - 1][c]) + (stereoOut ? 0u : uint32_t(header.angles[c])));
    cv.angle = a;
    uint8_t row[4];
    SNDDRV_pangains(a, row);
    for (int k = 0; k < 4; ++k) cv.gains[k] = row[k] / 127.0f;
    p.stretch[c] = header.stretch[c];
    SndChannelStart st{};
    st.rep = format.rep;
    st.stretch = header.stretch[c];
    st.volume = v.finalvol / 127.0f;
    std::memcpy(st.gains, cv.gains, sizeof st.gains);
    st.timestretch = options.timestretch;
    st.rate = format.rate;
    // 16129 is 127 * 127, so both levels at 127 give a send of 1.0.
    st.fxsend = float(options.fxlevel0 * v.timbresend) / 16129.0f;
    // The step is 16.16 source frames per output frame. A pitch of 4096 with equal rates gives
    // 4096 * 16 = 65536, which is 1.0. The product is taken in 64 bits and capped at 8.0.
    st.pitchstep = uint32_t(std::min<uint64_t>(uint64_t(v.pitch) * format.rate * 16 / mixrate, 8u << 16));
    st.lowpass = 1.0f;
    if (SNDDRV_playpackets(ch, st, id, c) < 0) {
      // The mixer has no room for a channel: nothing plays, and the
      // time-stretch data stays its header's.
      SNDDRV_stopvoice(first);
      std::fill(p.stretch, p.stretch + 4, nullptr);
      return SND_ERR_NOROOM;
    }
  }
  p.voice = handle;
  p.started = true;
  p.oldest = -1;
  p.write = 0;
  p.inring = 0;
  std::fill(p.queued, p.queued + 4, 0u);
  p.framesqueued = p.framesgiven = 0;
  return handle;
}

int32_t SNDPKTPLAY_submit(int32_t id, const SNDPACKET &packet) {
  Lock lock;
  Player &p = Get(id, "SNDPKTPLAY_submit");
  if (!p.started) SND_ABORT("SNDPKTPLAY_submit - DO NOT SUBMIT PACKETS BEFORE STARTING.\n");
  // One slot stays free, so a capacity of 8 holds 7 packets, the playing one included.
  // SNDPKTPLAY_submitspace must use the same rule.
  if (p.inring >= p.capacity - 1) return SND_ERR_QUEUEFULL;
  Packet &k = p.ring[p.write];
  k.id = p.nextid;
  // Ids wrap to 0 and never turn negative, since a negative result means an error to the caller.
  p.nextid = p.nextid == INT32_MAX ? 0 : p.nextid + 1;
  k.frames = packet.frames;
  std::copy(packet.data, packet.data + 4, k.data);
  for (int c = 0; c < p.format.channels; ++c) ++p.queued[c];
  p.framesqueued += packet.frames;
  ++p.inring;
  p.write = (p.write + 1) % p.capacity;
  return k.id;
}

int32_t SNDPKTPLAY_submitspace(int32_t id) {
  Lock lock;
  Player &p = Get(id, "SNDPKTPLAY_submitspace");
  if (!p.started) SND_ABORT("SNDPKTPLAY_submitspace - DO NOT CALL BEFORE SNDPKTPLAY_start.\n");
  return p.capacity - 1 - p.inring;
}

int32_t SNDPKTPLAY_framesoutstanding(int32_t id) {
  Lock lock;
  Player &p = Get(id, "SNDPKTPLAY_framesoutstanding");
  if (!p.started) SND_ABORT("SNDPKTPLAY_framesoutstanding - DO NOT CALL BEFORE SNDPKTPLAY_start.\n");
  // Adds the frames the master channel has not taken yet to those it took but has not reported as
  // played. Reaching zero means the sound has run out, though the last packet may still sit in the
  // ring.
  return int32_t(std::min<uint64_t>(p.framesqueued + p.framesgiven, INT32_MAX));
}

bool SNDPKTPLAY_isstarted(int32_t id) { return id >= 0 && id < kSndMaxPlayers && gPlayers[id].started; }

int32_t SNDPKTPLAY_stop(int32_t id) {
  Lock lock;
  Player &p = Get(id, "SNDPKTPLAY_stop");
  if (!p.started) SND_ABORT("SNDPKTPLAY_stop - DO NOT CALL BEFORE SNDPKTPLAY_start.\n");
  // The voices are stopped before packets and stretch data are given back, because the mixer plays
  // from both.
  if (iSNDvoiceofhandle(p.voice) >= 0) SNDDRV_stopvoice(p.first);
  // Every packet still in the ring goes back to its owner, so a borrowed
  // source is never left holding chunks nobody releases.
  int at = p.oldest >= 0 ? p.oldest : (p.write - p.inring + p.capacity) % p.capacity;
  // If the master has taken nothing yet, the walk starts inring slots behind write. With write 2,
  // inring 5 and capacity 8 that is slot 5, then 6, 7, 0 and 1.
  for (int n = 0; n < p.inring; ++n, at = (at + 1) % p.capacity)
    if (p.release) p.release(p.ring[at].data[0]);
  FreeStretch(p);
  p.started = false;
  p.voice = -1;
  p.inring = 0;
  p.oldest = -1;
  p.framesqueued = p.framesgiven = 0;
  std::fill(p.queued, p.queued + 4, 0u);
  return 0;
}

bool SNDPKTPLAY_nextpacket(int32_t id, int channel, const uint8_t **data, uint32_t *frames) {
  if (id < 0 || id >= kSndMaxPlayers) return false;
  Player &p = gPlayers[id];
  // A starved master channel leaves here before any release, so its last packet stays held until
  // another is taken or the player stops.
  if (!p.started || channel < 0 || channel >= p.format.channels || p.queued[channel] == 0) return false;
  // With write 3, five packets queued and capacity 8, the slot is (3 - 5 + 8) % 8 = 6.
  const int at = (p.write - int(p.queued[channel]) + p.capacity) % p.capacity;
  --p.queued[channel];
  if (channel == p.master) {
    // Taking a new packet proves the previous one spent. The ring stops counting it before the
    // callback runs.
    if (p.oldest >= 0) {
      const int spent = p.oldest;
      p.oldest = -1;
      --p.inring;
      if (p.release) p.release(p.ring[spent].data[0]);
    }
    p.oldest = at;
    // The frames move from queued to given, so their sum is unchanged until they are played. The
    // minimum keeps the unsigned count from wrapping below zero.
    p.framesqueued -= std::min<uint64_t>(p.framesqueued, p.ring[at].frames);
    p.framesgiven += p.ring[at].frames;
  }
  *data = p.ring[at].data[channel];
  *frames = p.ring[at].frames;
  return true;
}

void SNDPKTPLAY_consumed(int32_t id, int channel, uint32_t frames) {
  if (id < 0 || id >= kSndMaxPlayers) return;
  Player &p = gPlayers[id];
  // Only the master's frames count, otherwise a stereo sound would advance its clock twice.
  if (!p.started || channel != p.master) return;
  p.framesgiven -= std::min<uint64_t>(p.framesgiven, frames);
  if (p.progress) p.progress(id, frames);
}

int32_t SNDPLATFORM_calcdatarate(const SNDSTREAMFORMAT &f) {
  // 64 bits are needed: the largest rate and channel count times 136 would overflow 32. For
  // example 22050 Hz stereo in form 10 gives 44100 * 136 / 256 = 23428 bytes per second.
  const int64_t base = int64_t(f.rate) * f.channels;
  switch (f.rep) {
    case 0:
    case 8:
      return int32_t(base * 2);
    case 2:
    case 9:
      return int32_t(base);
    case 3:
    case 10:
      return int32_t(base * 136 / 256);
    case 4:
      return int32_t(base * 51 / 256);
    default:
      SND_ABORT("SNDPLATFORM_calcdatarate - UNRECOGNIZED SAMPLE REPRESENTATION %i.\n", f.rep);
  }
}
