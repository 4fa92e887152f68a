// The plain mixer: 16-bit and 8-bit samples and packet streams, stepped in
// 16.16 with linear interpolation, scaled by volume, speaker gains and the
// master volume. Other sample forms stay silent here.
#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/output/snd_output.h"
#include "audio/output/snd_packet_player.h"

namespace {

// A player of 0 or more marks a packet channel, which pulls its data from that player. A negative
// one marks a sample channel, which reads start.data.
struct Channel {
  bool active = false;
  SndChannelStart start{};
  float volume = 0;
  float gains[4] = {0, 0, 0, 0};
  uint32_t step = 0;
  uint64_t position = 0;  // 16.16 within the sample or the current packet
  // packet mode
  int player = -1, channel = 0;
  const uint8_t *packet = nullptr;
  uint32_t packetframes = 0;
};

std::vector<Channel> gChannels;
std::vector<float> gMix;
int gOutChannels = 2;

// Speakers come in angle order, the right one (16384) first; the output is
// interleaved left first.
int Speaker(int outChannel) { return gOutChannels == 2 ? 1 - outChannel : outChannel; }

// Eight-bit samples are scaled by 256 to the 16-bit range, so -128 becomes -32768. Sixteen-bit
// ones are put together from two bytes, low byte first, whatever the alignment of the data.
float Sample(const Channel &c, const uint8_t *data, uint32_t i) {
  if (c.start.rep == 9 || c.start.rep == 2) return float(int8_t(data[i])) * 256.0f;
  return float(int16_t(uint16_t(data[2 * i] | data[2 * i + 1] << 8)));
}

bool Renders(int rep) { return rep == 0 || rep == 8 || rep == 2 || rep == 9; }

int32_t Init(uint32_t, int channels, int voices) {
  gChannels.assign(size_t(std::max(voices, 1)), Channel{});
  gOutChannels = channels;
  // Room for 44100 stereo frames. Render grows the buffer when a call needs more.
  gMix.assign(size_t(44100) * 2, 0.0f);
  return 0;
}

void Shutdown() {
  gChannels.clear();
  gMix.clear();
}

void Start(Channel &c, const SndChannelStart &start) {
  // The full reset drops the position, packet and player of the voice's last sound. PlayPackets
  // therefore has to set player and channel after calling Start.
  c = Channel{};
  c.active = true;
  c.start = start;
  c.volume = start.volume;
  std::copy(start.gains, start.gains + 4, c.gains);
  c.step = start.pitchstep;
}

void Play(int voice, const SndChannelStart &start) {
  if (voice < 0 || size_t(voice) >= gChannels.size()) return;
  Start(gChannels[size_t(voice)], start);
}

void PlayPackets(int voice, const SndChannelStart &start, int player, int channel) {
  if (voice < 0 || size_t(voice) >= gChannels.size()) return;
  Channel &c = gChannels[size_t(voice)];
  Start(c, start);
  c.player = player;
  c.channel = channel;
}

void StopChannel(int voice) {
  // A stopped channel is not reported through SNDDRV_channelended; only a sample that runs out is.
  if (voice >= 0 && size_t(voice) < gChannels.size()) gChannels[size_t(voice)].active = false;
}

void SetVol(int voice, float volume, const float gains[4]) {
  if (voice < 0 || size_t(voice) >= gChannels.size()) return;
  gChannels[size_t(voice)].volume = volume;
  std::copy(gains, gains + 4, gChannels[size_t(voice)].gains);
}

void SetPitch(int voice, uint32_t step) {
  if (voice >= 0 && size_t(voice) < gChannels.size()) gChannels[size_t(voice)].step = step;
}

int32_t Position(int voice) {
  if (voice < 0 || size_t(voice) >= gChannels.size()) return -1;
  const Channel &c = gChannels[size_t(voice)];
  // Gives whole source frames. Packet channels and idle voices have no position and read -1.
  return c.active && c.player < 0 ? int32_t(c.position >> 16) : -1;
}

// One channel's frames into the float mix; false when its sample ended.
bool RenderSample(Channel &c, uint32_t frames, float scale) {
  const auto length = uint32_t(std::max(c.start.length, 0));
  // A loop counts only when both ends lie inside the sample; otherwise it plays once to its end.
  const bool loops = c.start.looping && c.start.loopend >= c.start.loopstart && c.start.loopstart >= 0 &&
                     uint32_t(c.start.loopend) < length;
  for (uint32_t f = 0; f < frames; ++f) {
    auto i = uint32_t(c.position >> 16);
    if (loops && i > uint32_t(c.start.loopend)) {
      const uint64_t lo = uint64_t(c.start.loopstart) << 16, hi = (uint64_t(c.start.loopend) + 1) << 16;
      // loopend is inclusive, so a loop from 100 to 199 is 100 frames long and position 205.5
      // becomes 105.5. The remainder also covers a step longer than the whole loop.
      c.position = lo + (c.position - hi) % (hi - lo);
      i = uint32_t(c.position >> 16);
    }
    if (i >= length) return false;
    const float a = Sample(c, c.start.data, i);
    // The last frame has no neighbour to blend with, so it is held.
    const float b = i + 1 < length ? Sample(c, c.start.data, i + 1) : a;
    const float s = (a + (b - a) * float(c.position & 0xFFFF) / 65536.0f) * scale;
    for (int k = 0; k < gOutChannels; ++k) gMix[size_t(f) * gOutChannels + k] += s * c.gains[Speaker(k)];
    c.position += c.step;
  }
  return true;
}

// A packet channel in a form this mixer cannot decode still moves on in
// silence, so a stream's clock runs.
void RenderPackets(Channel &c, uint32_t frames, float scale, bool audible) {
  uint64_t used = 0;  // source frames taken in this render
  for (uint32_t f = 0; f < frames; ++f) {
    // A loop, since a packet can be empty or shorter than what the step overshot. The excess
    // carries over: position 1002.5 in a packet of 1000 frames goes on at 2.5 in the next.
    while (!c.packet || (c.position >> 16) >= c.packetframes) {
      if (c.packet) {
        c.position -= uint64_t(c.packetframes) << 16;
        // The pointer is dropped before the next packet is asked for, as that call may release the
        // old data.
        c.packet = nullptr;
      }
      const uint8_t *data = nullptr;
      uint32_t n = 0;
      if (!SNDPKTPLAY_nextpacket(c.player, c.channel, &data, &n)) {
        // Starved: wait for the next packet where the sound stopped.
        c.position = 0;
        // Frames taken before the queue ran dry still have to be reported, or the stream's clock
        // would fall behind.
        if (used) SNDPKTPLAY_consumed(c.player, c.channel, uint32_t(used));
        return;
      }
      c.packet = data;
      c.packetframes = n;
    }
    if (audible) {
      const float s = Sample(c, c.packet, uint32_t(c.position >> 16)) * scale;
      for (int k = 0; k < gOutChannels; ++k) gMix[size_t(f) * gOutChannels + k] += s * c.gains[Speaker(k)];
    }
    const uint64_t before = c.position >> 16;
    c.position += c.step;
    // Counts whole source frames crossed, not output frames. A step of 1.5 from 0 adds 1 and then
    // 2.
    used += (c.position >> 16) - before;
  }
  if (used) SNDPKTPLAY_consumed(c.player, c.channel, uint32_t(used));
}

void Render(int16_t *out, uint32_t frames) {
  const size_t n = size_t(frames) * gOutChannels;
  if (gMix.size() < n) gMix.resize(n);
  // Only the part this call uses is cleared; the buffer may be longer.
  std::fill(gMix.begin(), gMix.begin() + long(n), 0.0f);
  const float master = float(gSnd.mastervol) / 127.0f;
  for (size_t v = 0; v < gChannels.size(); ++v) {
    Channel &c = gChannels[v];
    if (!c.active) continue;
    const float scale = c.volume * master;
    if (c.player >= 0) {
      RenderPackets(c, frames, scale, Renders(c.start.rep));
    } else if (!Renders(c.start.rep)) {
      // A sample in a form not rendered here stays active without moving, so it never reports an
      // end.
      continue;
    } else if (!RenderSample(c, frames, scale)) {
      // The channel is marked idle before the report, so a sound started on this voice during the
      // call is not switched off again afterwards.
      c.active = false;
      SNDDRV_channelended(int(v));
    }
  }
  // The mix is added to what the caller already has in out, then rounded and clamped: 30000 +
  // 10000 ends at 32767.
  for (size_t i = 0; i < n; ++i)
    out[i] = int16_t(std::clamp(std::lrint(out[i] + gMix[i]), long(-32768), long(32767)));
}

constexpr SndMixer kMixer = {Init, Shutdown, Play, PlayPackets, StopChannel, SetVol, SetPitch, Position, Render};

}  // namespace

const SndMixer &SNDMIX_standin() { return kMixer; }
