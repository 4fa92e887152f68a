// The packet player: a ring of submitted packets per player, fed to the
// mixer channel by channel, and the sound streams built on it, which parse
// the chunks of a chunk stream (sys/filesys/stream.h) into packets and
// report each request's progress so a movie can clock its pictures by its
// sound.
#pragma once

#include <cstdint>

#include "audio/snd_lib.h"
#include "sys/filesys/stream.h"

inline constexpr int kSndMaxPlayers = 16;
inline constexpr int kSndMaxStreams = 16;
inline constexpr int kSndMaxPackets = 256;  // a player's ring never grows beyond

// Stream format: rate, channels, representation.
struct SNDSTREAMFORMAT {
  uint16_t rate;
  uint8_t channels;
  uint8_t rep;
};

struct SNDSTREAMHEADER {
  int16_t basepitch;
  uint8_t priority, vol, pan, fxsend, bendrange, version;
  uint16_t angles[4];
  const uint8_t *stretch[4];
  uint32_t stretchsize[4];
};

struct SNDPACKET {
  uint32_t frames;
  const uint8_t *data[4];
};

// The release callback gets a spent packet's channel-0 data; the progress
// callback the frames the mixer played of the player's master channel.
using SndPacketRelease = void (*)(const uint8_t *data);
using SndPacketProgress = void (*)(int player, uint32_t frames);

int32_t SNDPKTPLAY_create(SndPacketRelease release, SndPacketProgress progress, void *memory, int32_t size);
int32_t SNDPKTPLAY_destroy(int32_t id);
int32_t SNDPKTPLAY_start(int32_t id, const SNDSTREAMFORMAT &format, const SNDSTREAMHEADER &header,
                         const SNDPLAYOPTS &options);
int32_t SNDPKTPLAY_submit(int32_t id, const SNDPACKET &packet);
int32_t SNDPKTPLAY_submitspace(int32_t id);
int32_t SNDPKTPLAY_framesoutstanding(int32_t id);
int32_t SNDPKTPLAY_stop(int32_t id);
bool SNDPKTPLAY_isstarted(int32_t id);
// Mixer side: the channel's next packet (false when none is queued), and
// frames of it played.
bool SNDPKTPLAY_nextpacket(int32_t id, int channel, const uint8_t **data, uint32_t *frames);
void SNDPKTPLAY_consumed(int32_t id, int channel, uint32_t frames);

// Bytes per second of a format.
int32_t SNDPLATFORM_calcdatarate(const SNDSTREAMFORMAT &format);

// ---- streams -----------------------------------------------------------------------------

// Bytes of stream, request and packet records for requests and packets.
int32_t SNDSTRMI_memsize(int32_t requests, int32_t packets);
int32_t SNDSTRM_calcmemsizewithstream(int32_t requests, int32_t packets);
// A stream on a caller's source tap (borrowed) or on a source of its own
// made in the memory (source null): its handle 0..15, SND_ERR_NOROOM when
// 16 exist, SND_ERR_NOTCREATED without the library.
int32_t SNDSTRMI_create(const SNDPLAYOPTS *options, int32_t requests, int32_t packets, void *memory, int32_t size,
                        STREAM source);
// kind 0 a file, 1 a memory block (source names it, size its bytes; each
// followed by an end chunk), 2 a request already on the source (size is
// its id). The request id, SND_ERR_QUEUEFULL, -1 when the source refused.
int32_t SNDSTRMI_queue(int32_t stream, int32_t prebufferms, const void *source, uint32_t size, int kind);
int32_t SNDSTRMI_requeststatus(int32_t request, int32_t status[4]);
int32_t SNDSTRMI_stop(int32_t stream);
int32_t SNDSTRMI_destroy(int32_t stream);
// The calls under their own names, on a stream of the stream's own source
// (SNDSTRM_create) and its file and memory requests.
int32_t SNDSTRM_create(const SNDPLAYOPTS *options, int32_t requests, int32_t packets, void *memory, int32_t size);
int32_t SNDSTRM_queuefile(int32_t stream, int32_t prebufferms, const char *name);
int32_t SNDSTRM_queuemem(int32_t stream, int32_t prebufferms, const void *address, uint32_t size);
int32_t SNDSTRM_stop(int32_t stream);
// The stream service pass (a library service client; tests run it).
void SNDSTRMI_service();
// A stream's packet player, -1 when none; its voice handle, -1 when stopped.
int32_t SNDSTRMI_player(int32_t stream);
int32_t SNDSTRMI_voice(int32_t stream);
