// Shared body of the packed-data fuzz targets: run one decoder over the input
// with a destination of the size a loader would allocate (capped at 256 KB,
// so a huge claimed size meets a small destination and must be refused).
//
// Seeds (members packed by the data tool's packers) are in fuzz/corpus/unpack:
//   ./build-fuzz/fuzz/fuzz_unpack30 -max_total_time=600 work/ fuzz/corpus/unpack
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sys/archive/unpack.h"

using FuzzDecoder = uint32_t (*)(const uint8_t *, size_t, uint8_t *, size_t, bool);

inline void FuzzOneDecoder(FuzzDecoder decoder, const uint8_t *data, size_t size) {
  const uint32_t u = unpackedsize(data, size);
  constexpr size_t kCap = size_t{256} << 10;
  const size_t room = UNPACK_destsize(u) < kCap ? UNPACK_destsize(u) : kCap;
  // Left unset on purpose: the sanitizer checks bounds, not contents.
  std::unique_ptr<uint8_t[]> out(new uint8_t[room]);
  decoder(data, size, out.get(), room, true);
  decoder(data, size, nullptr, 0, false);
}
