// libFuzzer target: the BMP reader on any input, as a loaded file.
#include <cstring>

#include "gfx/shapes/bmp_reader.h"
#include "sys/jw/jw_mem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  JW_Handle file = JW_MemNewHandle(uint32_t(size), 0);
  if (file == 0) return 0;
  std::memcpy(JW_MemLockHandle(file), data, size);
  JW_MemUnlockHandle(file);
  if (JW_Handle shape = BmpDecode(file)) JW_MemDisposeHandle(shape);
  return 0;
}
