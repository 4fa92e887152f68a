/*
 * Moves the saved records' bytes to and from a file; a reader's first short read latches, so a
 * caller can read every field and check Error once at the end.
 */
#include "game/events/field_io.h"

#include <cstring>

#include "sys/jw/jw_error.h"

int16_t FieldOut::WriteTo(JW_FileHandle file) const {
  const auto n = static_cast<int32_t>(bytes.size());
  return JW_WriteFile(file, bytes.data(), n) == n ? 0 : static_cast<int16_t>(JW_ERR_WRITE);
}

void FieldIn::Raw(void *p, size_t n) {
  // After a failure the file is not touched again, and the memset also clears a partly filled
  // buffer.
  if (ok && JW_ReadFile(file, p, static_cast<int32_t>(n)) == static_cast<int32_t>(n)) return;
  ok = false;
  std::memset(p, 0, n);
}

uint32_t FieldIn::U32() {
  uint8_t b[4];
  Raw(b, 4);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

uint16_t FieldIn::U16() {
  uint8_t b[2];
  Raw(b, 2);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

int16_t FieldIn::Error() const { return ok ? 0 : static_cast<int16_t>(JW_ERR_READ); }
