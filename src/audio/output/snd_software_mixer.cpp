// The output's mixer table over the software mixer: bank samples and the
// packet player's channels play as the mixer's voices, and the packet
// decoders read the packet player's queues.
#include <algorithm>
#include <array>

#include "audio/mixer/mix.h"
#include "audio/output/snd_output.h"
#include "audio/output/snd_packet_player.h"

namespace {

int gOutChannels = 2;
// The representation each packet player's channels play, for the bytes a
// packet of so many frames holds (the stream parser checked them).
std::array<int, kSndMaxPlayers> gPlayerRep{};

// The library's gains come in speaker order (the right speaker, 16384,
// first); the mixer takes them by output channel, left first in stereo.
std::array<float, 4> OutputGains(const float gains[4]) {
  std::array<float, 4> g{gains[0], gains[1], gains[2], gains[3]};
  if (gOutChannels == 2) std::swap(g[0], g[1]);
  return g;
}

void Ended(int voice) { SNDDRV_channelended(voice); }

bool NextPacket(int32_t player, int channel, const uint8_t **data, uint32_t *bytes, uint32_t *frames) {
  if (player < 0 || player >= kSndMaxPlayers) return false;
  if (!SNDPKTPLAY_nextpacket(player, channel, data, frames)) return false;
  // An ADPCM channel's packet begins with its decoder's start state.
  const int rep = gPlayerRep[size_t(player)];
  const uint64_t state = rep == 3 || rep == 10 ? 4 : 0;
  *bytes = uint32_t(std::min<uint64_t>(iSNDchannelbytes(rep, *frames) + state, UINT32_MAX));
  return true;
}

void Consumed(int32_t player, int channel, uint32_t frames) { SNDPKTPLAY_consumed(player, channel, frames); }

uint32_t Outstanding(int32_t player) {
  if (!SNDPKTPLAY_isstarted(player)) return 0;
  const int32_t n = SNDPKTPLAY_framesoutstanding(player);
  return n > 0 ? uint32_t(n) : 0;
}

constexpr MixPacketSource kPackets = {NextPacket, Consumed, Outstanding};

int32_t Init(uint32_t rate, int channels, int voices) {
  gOutChannels = channels;
  if (!MIX_init(rate, voices, channels, channels == 2, Ended)) return SND_ERR_NOROOM;
  MIX_selectcodecs();
  MIX_setpacketsource(&kPackets);
  return 0;
}

void Shutdown() {
  MIX_setpacketsource(nullptr);
  MIX_shutdown();
}

void Settings(int voice, const SndChannelStart &start) {
  MIX_setpitch(voice, start.pitchstep);
  MIX_setlowpass(voice, start.lowpass);
  MIX_sethighpass(voice, start.highpass);
  MIX_setfxsend(voice, start.fxsend);
}

int32_t Play(int voice, const SndChannelStart &start) {
  const auto gains = OutputGains(start.gains);
  if (!MIX_play(voice, start.rep, 1, start.data, start.databytes, start.stretch, start.stretchbytes, start.length,
                start.loopstart, start.loopend, start.volume, gains.data(), float(start.timestretch) / 4096.0f))
    return SND_ERR_NOROOM;
  Settings(voice, start);
  return 0;
}

int32_t PlayPackets(int voice, const SndChannelStart &start, int player, int channel) {
  if (player < 0 || player >= kSndMaxPlayers) return SND_ERR_BADHANDLE;
  gPlayerRep[size_t(player)] = start.rep;
  const auto gains = OutputGains(start.gains);
  if (!MIX_play(voice, start.rep, 0, nullptr, 0, start.stretch, start.stretchbytes, player, channel, 0,
                start.volume, gains.data(), float(start.timestretch) / 4096.0f))
    return SND_ERR_NOROOM;
  Settings(voice, start);
  return 0;
}

void StopChannel(int voice) { MIX_stop(voice); }

void SetVol(int voice, float volume, const float gains[4]) {
  const auto g = OutputGains(gains);
  MIX_setvol(voice, volume, g.data());
}

void SetPitch(int voice, uint32_t step) { MIX_setpitch(voice, step); }
int32_t Position(int voice) { return MIX_position(voice); }
void SetFxSend(int voice, float send) { MIX_setfxsend(voice, send); }

// Stereo is rendered interleaved; mono's one plane is its frames.
void Render(int16_t *out, uint32_t frames) {
  int16_t *outputs[1] = {out};
  MIX_render(outputs, frames);
}

constexpr SndMixer kMixer = {Init,     Shutdown, Play,   PlayPackets, StopChannel,
                             SetVol,   SetPitch, Position, Render,    SetFxSend};

}  // namespace

const SndMixer &SNDMIX_software() { return kMixer; }
