#include "audio/snd_stream.h"

namespace {
const SndStreamBackend *gBackend = nullptr;
}

void SND_setstreambackend(const SndStreamBackend *backend) { gBackend = backend; }

bool SND_streambackendinit(int32_t mode, int32_t *result) {
  if (!gBackend) return false;
  *result = gBackend->init(mode);
  return true;
}

int32_t SNDSTRM_calcmemsize(int32_t channels, int32_t blocks) {
  return gBackend ? gBackend->calcmemsize(channels, blocks) : 0;
}

SNDSTREAM SNDSTRM_createtap(STREAM tap, const SNDPLAYOPTS *options, int32_t channels, int32_t blocks, void *memory,
                            int32_t memorySize) {
  return gBackend ? gBackend->createtap(tap, options, channels, blocks, memory, memorySize) : nullptr;
}

int32_t SNDSTRM_queuerequest(SNDSTREAM stream, int32_t flags, uint32_t streamRequest) {
  return gBackend ? gBackend->queuerequest(stream, flags, streamRequest) : SND_ERR_NOTRUNNING;
}

int32_t SNDSTRM_requeststatus(int32_t request, int32_t status[4]) {
  return gBackend ? gBackend->requeststatus(request, status) : SND_ERR_NOTRUNNING;
}

int32_t SNDSTRM_destroy(SNDSTREAM stream) { return gBackend ? gBackend->destroy(stream) : SND_ERR_NOTRUNNING; }
