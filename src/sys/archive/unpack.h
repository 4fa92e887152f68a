// Packed data: the header every packed block starts with, and the decoders
// for the game's packing methods.
//
// Header: byte 0 is the method code (bit 0 a flag), byte 1 the marker 0xFB or
// '2', then the unpacked size as a 3-byte big-endian number. With the flag
// set, methods 0x10, 0x30-0x34 and 0x46 (the latter only as 0x47 0xFB) carry a
// further 3-byte field first and the size moves to offset 5.
//
// Packed members come from archives, and users add courses, so no decoder
// trusts its input: each one is given the length of the packed block and the
// capacity of the destination, checks every count, copy and table against
// them and fails (returns 0) instead of reading or writing outside. Valid
// data decode byte for byte. Callers make the destination
// UNPACK_destsize(unpackedsize(...)) bytes, the size the game's loaders have
// always used; no decoder writes past the unpacked size except method 0x4A,
// whose last control may run a few bytes over into that slack.
#pragma once

#include <cstddef>
#include <cstdint>

// Method codes (bit 0 cleared).
enum : uint8_t {
  UNPACK_LZ = 0x10,        // byte-oriented LZ77 with literal runs
  UNPACK_BLOCKS = 0x18,    // 16-bit image in 4 x 4 blocks of two colours
  UNPACK_HUFF = 0x30,      // canonical Huffman with a run escape
  UNPACK_HUFF_D1 = 0x32,   // the same over one level of byte differences
  UNPACK_HUFF_D2 = 0x34,   // the same over two levels
  UNPACK_PAIRS = 0x46,     // byte-pair substitution
  UNPACK_RUNS = 0x4A,      // byte runs and nibble-packed bytes
};

enum : uint8_t {
  UNPACK_MARK = 0xFB,      // marker byte: packed
  UNPACK_MARK_ALT = '2',   // the other marker: packed (no running sums)
};

// The unpacked size of packed data, 0 when the block is not packed by one of
// the listed methods or too short to hold its header.
uint32_t unpackedsize(const void *source, size_t sourceLength);

// Destination bytes a caller allocates for data of the given unpacked size:
// the size plus the decoders' slack (u + (u & 3) + 4).
constexpr size_t UNPACK_destsize(uint32_t unpacked) {
  return size_t{unpacked} + (unpacked & 3u) + 4u;
}

// Decodes a packed block into destination (capacity bytes). Returns the
// unpacked size, or 0 when the data are not packed, the destination is
// smaller than the unpacked size or the stream is corrupt. On 0 for data that
// are not packed nothing is written; a corrupt stream may leave part of the
// output written.
uint32_t unpackdata(const void *source, size_t sourceLength, void *destination,
                    size_t capacity);

// The decoders behind unpackdata. With decode false they only return the
// unpacked size (read as unpackedsize does) and touch no destination.
uint32_t unpacktype10(const uint8_t *source, size_t sourceLength, uint8_t *destination,
                      size_t capacity, bool decode);
uint32_t unpacktype18(const uint8_t *source, size_t sourceLength, uint8_t *destination,
                      size_t capacity, bool decode);
uint32_t unpacktype30(const uint8_t *source, size_t sourceLength, uint8_t *destination,
                      size_t capacity, bool decode);
uint32_t unpacktype46(const uint8_t *source, size_t sourceLength, uint8_t *destination,
                      size_t capacity, bool decode);
uint32_t unpacktype4a(const uint8_t *source, size_t sourceLength, uint8_t *destination,
                      size_t capacity, bool decode);
