// The sound library's stream player as the movie player uses it: sound
// chunks of a chunk stream (sys/cora/stream.h) played as they arrive, with a
// play position and a finished state. The calls go to a backend; until the
// sound library is there, none is installed and SNDinit fails, so movies
// play silent on the tick counter. Tests install a backend of their own.
#pragma once

#include <cstdint>

#include "sys/filesys/stream.h"

// Play options: volumes 0..4096, priority, looping.
struct SNDPLAYOPTS {
  int32_t volume = 4096;
  int32_t pan = 0;
  int32_t pitch = 4096;
  int32_t priority = 50;
  int32_t loop = 0;
};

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

// >= 0 when sound can run; -1 asks for the library's default format.
int32_t SNDinit(int32_t mode);
int32_t SNDdefaultplayopts(SNDPLAYOPTS *options);
int32_t SNDSTRM_calcmemsize(int32_t channels, int32_t blocks);
// Null when there is no sound library.
SNDSTREAM SNDSTRM_createtap(STREAM tap, const SNDPLAYOPTS *options, int32_t channels, int32_t blocks, void *memory,
                            int32_t memorySize);
// A request id >= 0, or a negative error.
int32_t SNDSTRM_queuerequest(SNDSTREAM stream, int32_t flags, uint32_t streamRequest);
int32_t SNDSTRM_requeststatus(int32_t request, int32_t status[4]);
int32_t SNDSTRM_destroy(SNDSTREAM stream);
