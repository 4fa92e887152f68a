// Streams: a sequence of chunked data, read from files or memory in the
// background into a ring buffer the caller supplies, and handed to consumers
// (taps) chosen by each chunk's id through a list of filters. Reading runs on
// the file system's device threads: each completed read queues the next,
// until the ring is full or the request's end chunk has arrived. Consumers
// take chunks in order with STREAM_get and give them back with
// STREAM_release, which frees ring space and restarts a blocked stream.
//
// A chunk: id (4 bytes; any value but 0xFFFFFFFF and 0xFFFFFFFE), size of the
// whole chunk (4 bytes, little-endian, header included, 8..0xFFFFFF and not
// above the ring's size), then the payload. Chunks are delivered in place.
#pragma once

#include <cstddef>
#include <cstdint>

using STREAM = void *;  // the handle of a stream or of one of its taps

inline constexpr uint32_t STREAM_TAG = 0x4D525453;  // "STRM"
inline constexpr uint32_t STREAM_RELEASEDID = 0xFFFFFFFE;
inline constexpr uint32_t STREAM_WRAPID = 0xFFFFFFFF;
// Room above STREAM_memsize the ring needs at the least.
inline constexpr int32_t STREAM_MINRING = 24576;

enum : int32_t { STREAM_IDLE = 0, STREAM_READING = 1, STREAM_BLOCKED = 2 };
enum : int32_t {
  STREAMREQ_FREE = 0,
  STREAMREQ_QUEUED = 1,
  STREAMREQ_ACTIVE = 2,
  STREAMREQ_READ = 3,
  STREAMREQ_CANCELLED = 4,
};
// Filter taps that drop a chunk: quietly, or with a report.
enum : int32_t { STREAM_DROPTAP = -1, STREAM_ABORTTAP = -2 };

// Bytes the header, requests, filters and taps take; the buffer must exceed
// this by at least STREAM_MINRING.
int32_t STREAM_memsize(int32_t requests, int32_t filters, int32_t taps);
STREAM STREAM_create(int32_t requests, int32_t filters, int32_t taps, void *buffer,
                     int32_t buffersize);
int32_t STREAM_setfilter(STREAM handle, int32_t filter, uint32_t mask, uint32_t value,
                         int32_t tap);
void STREAM_setpriority(STREAM handle, int32_t priority, int32_t greedypriority);
void STREAM_setgreedylevel(STREAM handle, int32_t level);
void STREAM_setgreedystate(STREAM handle, int32_t state);

// The request id, 0 when no request record is free. A memory request of
// length 0 runs up to and including the first chunk whose id is endid.
uint32_t STREAM_queuefile(STREAM handle, const char *name, int32_t offset, uint32_t endid);
uint32_t STREAM_queuemem(STREAM handle, const void *address, int32_t length, uint32_t endid);
void STREAM_cancelrequest(STREAM handle, uint32_t requestid);
void STREAM_kill(STREAM handle);
void STREAM_destroy(STREAM handle);

// The tap's oldest chunk (its first byte), null when none waits.
uint8_t *STREAM_get(STREAM tap);
void STREAM_release(STREAM tap, const void *chunk);

STREAM STREAM_taphandle(STREAM handle, int32_t n);
int32_t STREAM_tapnum(STREAM tap);
int32_t STREAM_gettable(STREAM tap);
int32_t STREAM_state(STREAM handle);
int32_t STREAM_isendofstream(STREAM tap);
int32_t STREAM_buffersize(STREAM handle);
int32_t STREAM_bufferusage(STREAM handle);
uint32_t STREAM_taprequestid(STREAM tap);
int32_t STREAM_requeststate(STREAM handle, uint32_t requestid);
