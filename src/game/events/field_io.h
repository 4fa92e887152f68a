// Little-endian field-by-field forms of the tournament field's saved
// records: a writer that collects the bytes and hands them to the file in
// one write, and a reader that takes them from the file one field at a time
// and remembers the first failure (a short read leaves the fields read so
// far and zeros after them).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sys/jw/jw_file.h"

struct FieldOut {
  std::vector<uint8_t> bytes;
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U32(uint32_t v) { bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
  void U16(uint16_t v) { bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)}); }
  void Raw(const void *p, size_t n) {
    bytes.insert(bytes.end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
  }
  // 0, or the porting layer's write error.
  int16_t WriteTo(JW_FileHandle file) const;
};

struct FieldIn {
  explicit FieldIn(JW_FileHandle f) : file(f) {}
  JW_FileHandle file;
  bool ok = true;
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint32_t U32();
  uint16_t U16();
  void Raw(void *p, size_t n);
  // 0, or the porting layer's read error after a short read.
  int16_t Error() const;
};
