// The sound library's stream player as the movie player uses it: sound
// chunks of a chunk stream (sys/filesys/stream.h) played as they arrive,
// with a play position and a finished state (audio/output/
// snd_packet_player.h plays them). A test may put a backend of its own in
// front, which then also answers SNDinit.
#pragma once

#include <cstdint>

#include "audio/snd_lib.h"
#include "sys/filesys/stream.h"

// What a request reports: state (0 waiting, 1 buffering, 2 playing,
// 3 finished), play position and milliseconds buffered ahead.
enum : int32_t { SNDSTRM_WAITING = 0, SNDSTRM_BUFFERING = 1, SNDSTRM_PLAYING = 2, SNDSTRM_FINISHED = 3 };
enum : int32_t { SND_ERR_UNKNOWNREQUEST = -8, SND_ERR_NOTRUNNING = -10 };

using SNDSTREAM = void *;

struct SndStreamBackend {
  int32_t (*init)(int32_t mode);
  int32_t (*calcmemsize)(int32_t channels, int32_t blocks);
  SNDSTREAM (*createtap)
  (STREAM tap, const SNDPLAYOPTS *options, int32_t channels, int32_t blocks, void *memory, int32_t memorySize);
  int32_t (*queuerequest)(SNDSTREAM stream, int32_t flags, uint32_t streamRequest);
  int32_t (*requeststatus)(int32_t request, int32_t status[4]);
  int32_t (*destroy)(SNDSTREAM stream);
};
// Null removes the backend.
void SND_setstreambackend(const SndStreamBackend *backend);

// While a backend is installed it answers SNDinit: true with its result.
bool SND_streambackendinit(int32_t mode, int32_t *result);
int32_t SNDSTRM_calcmemsize(int32_t requests, int32_t packets);
// Null when there is no sound library.
SNDSTREAM SNDSTRM_createtap(STREAM tap, const SNDPLAYOPTS *options, int32_t requests, int32_t packets, void *memory,
                            int32_t memorySize);
// A request already on the tap's stream, played after prebufferms of it
// are read: a request id >= 0, or a negative error.
int32_t SNDSTRM_queuerequest(SNDSTREAM stream, int32_t prebufferms, uint32_t streamRequest);
int32_t SNDSTRM_requeststatus(int32_t request, int32_t status[4]);
int32_t SNDSTRM_destroy(SNDSTREAM stream);
