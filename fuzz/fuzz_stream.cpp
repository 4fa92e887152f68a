// libFuzzer target: the framed stream's receiving state machine, fed what a
// peer could send, cut into reads of 1 to 4096 bytes (what one read of the
// socket gives). The first byte seeds the read sizes; the rest is the
// stream.
#include <cstdint>
#include <cstring>

#include "net/sockets/stream_socket.h"
#include "sys/jw/jw_mem.h"

namespace {

class Checked : public StreamSocket {
 public:
  void OnMessage(uint32_t frameId, void *body) override {
    // Every delivered body is a block of the manager within its id's cap,
    // and all of it can be read.
    const uint32_t length = JW_MemGetPtrSize(body);
    if (!body || length > FrameLimit(frameId)) __builtin_trap();
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum += static_cast<const uint8_t *>(body)[i];
    asm volatile("" : : "r"(sum));
    JW_MemFreePtr(body);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  uint32_t cut = 0x9E3779B9u ^ data[0];
  Checked s;
  for (size_t at = 1; at < size;) {
    cut = cut * 1103515245u + 12345u;
    // Mostly short reads, so headers and bodies are split everywhere.
    const uint32_t step = 1 + (cut >> 8) % ((cut & 0x80) ? 4096 : 16);
    const uint32_t take = static_cast<uint32_t>(size - at < step ? size - at : step);
    // Each read in a buffer of its own size, so a read past it is caught.
    uint8_t *read = new uint8_t[take];
    std::memcpy(read, data + at, take);
    const int32_t refused = s.TakeBytes(read, take);
    delete[] read;
    if (refused) break;
    at += take;
  }
  return 0;
}
