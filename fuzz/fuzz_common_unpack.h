// Shared body of the packed-data fuzz targets: run one decoder over the input
// with a destination of the size a loader would allocate (capped at 256 KB,
// so a huge claimed size meets a small destination and must be refused).
//
// Seeds (members packed by the data tool's packers) are in fuzz/corpus/unpack:
//   ./build-fuzz/fuzz/fuzz_unpack30 -max_total_time=600 work/ fuzz/corpus/unpack
#pragma once

#include <cstddef>
#include <cstdint>

#include "sys/archive/unpack.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define QRL_FUZZ_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QRL_FUZZ_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef QRL_FUZZ_POISON
#define QRL_FUZZ_POISON(p, n) ((void)(p), (void)(n))
#define QRL_FUZZ_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

using FuzzDecoder = uint32_t (*)(const uint8_t *, size_t, uint8_t *, size_t, bool);

inline void FuzzOneDecoder(FuzzDecoder decoder, const uint8_t *data, size_t size) {
  const uint32_t u = unpackedsize(data, size);
  constexpr size_t kCap = size_t{256} << 10;
  const size_t room = UNPACK_destsize(u) < kCap ? UNPACK_destsize(u) : kCap;
  // One buffer serves every input (a fresh 256 KB block per input spends the
  // run in the kernel). The destination sits at its end and the bytes before
  // it are poisoned, so a write past the destination still hits a redzone
  // and one before it a poisoned byte. Left unset on purpose: the sanitizer
  // checks bounds, not contents.
  alignas(8) static uint8_t buffer[kCap];
  uint8_t *out = buffer + (kCap - room);
  QRL_FUZZ_POISON(buffer, kCap - room);
  decoder(data, size, out, room, true);
  decoder(data, size, nullptr, 0, false);
  QRL_FUZZ_UNPOISON(buffer, kCap - room);
}
