// libFuzzer target: one movie frame chunk (header and coded data), decoded
// as its id says against a grey reference frame.
#include <vector>

#include "gfx/movie/mad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  MadFrameHeader h{};
  if (!MadReadFrameHeader(data, size, h) || !MadSizeValid(h.width, h.height)) return 0;
  if (h.width * h.height > 320 * 240) return 0;  // keeps runs quick; larger frames decode alike
  const size_t words = size_t(h.width / 2) * size_t(h.height);
  std::vector<uint32_t> reference(words, 0x40404040u), out(words);
  MadFrame frame;
  MadFrameStart(frame, data + kMadFrameHeaderSize, h.size - kMadFrameHeaderSize, h.scale, h.id == kMadKeyId, h.width,
                h.height, out.data(), reference.data());
  MadDecodeFrame(frame);
  return 0;
}
