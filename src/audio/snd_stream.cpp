/*
 * Sends each stream player call to one of two places: the installed backend when there is one,
 * else the library's own SNDSTRMI functions. The choice is made afresh on each call, so a stream
 * must be used and destroyed under the same backend setting it was made with. The backend gets the
 * caller's handle untouched, while the library's own side works on indexes that Handle and Index
 * convert.
 */
#include "audio/snd_stream.h"

#include "audio/output/snd_packet_player.h"

namespace {
const SndStreamBackend *gBackend = nullptr;

// A handle is the stream's index plus one, so null stays "none".
SNDSTREAM Handle(int32_t index) { return index >= 0 ? reinterpret_cast<SNDSTREAM>(uintptr_t(index) + 1) : nullptr; }
// Undoes Handle: index 0 travels as 1 and comes back as 0, and a null stream becomes -1.
int32_t Index(SNDSTREAM stream) { return stream ? int32_t(reinterpret_cast<uintptr_t>(stream) - 1) : -1; }
}  // namespace

void SND_setstreambackend(const SndStreamBackend *backend) { gBackend = backend; }

bool SND_streambackendinit(int32_t mode, int32_t *result) {
  if (!gBackend) return false;
  *result = gBackend->init(mode);
  return true;
}

int32_t SNDSTRM_calcmemsize(int32_t requests, int32_t packets) {
  return gBackend ? gBackend->calcmemsize(requests, packets) : SNDSTRMI_memsize(requests, packets);
}

SNDSTREAM SNDSTRM_createtap(STREAM tap, const SNDPLAYOPTS *options, int32_t requests, int32_t packets, void *memory,
                            int32_t memorySize) {
  if (gBackend) return gBackend->createtap(tap, options, requests, packets, memory, memorySize);
  if (!tap) return nullptr;
  return Handle(SNDSTRMI_create(options, requests, packets, memory, memorySize, tap));
}

int32_t SNDSTRM_queuerequest(SNDSTREAM stream, int32_t prebufferms, uint32_t streamRequest) {
  if (gBackend) return gBackend->queuerequest(stream, prebufferms, streamRequest);
  return SNDSTRMI_queue(Index(stream), prebufferms, nullptr, streamRequest, 2);
}

int32_t SNDSTRM_requeststatus(int32_t request, int32_t status[4]) {
  return gBackend ? gBackend->requeststatus(request, status) : SNDSTRMI_requeststatus(request, status);
}

int32_t SNDSTRM_destroy(SNDSTREAM stream) {
  return gBackend ? gBackend->destroy(stream) : SNDSTRMI_destroy(Index(stream));
}
