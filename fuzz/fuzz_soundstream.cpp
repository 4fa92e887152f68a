// libFuzzer target: a movie's sound stream as the sound streams parse and
// play it. The input is what a movie file holds (header, count, data and
// end chunks among the pictures' chunks), read by a source stream from
// memory and played on the output driver over the null backend, stepped
// here, so every packet the parser hands on is decoded by the mixer.
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "audio/output/snd_output.h"
#include "audio/output/snd_packet_player.h"
#include "audio/snd_internal.h"
#include "platform/audio_out.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"
#include "sys/cora/cora_thread.h"
#include "sys/filesys/filesys.h"

namespace {

constexpr uint32_t kEnd = 0x6C454353;  // "SCEl"

int NotLocked() { return 0; }
// The sound library never gives up on what a file holds: any abort of its
// own is a finding.
void LibraryAborted(const char *) { __builtin_trap(); }
// The source stream ends a request at a chunk it cannot hold without a
// report; any report that reaches the fatal hook is a finding.
void SourceReport(const char *, ...) { __builtin_trap(); }

void StartOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  ERROR_hook = SourceReport;
  THREAD_init(0);
  MEM_init(48u << 20);
  FILESYS_init(10, 10, 10);
  AUDIO_use(AudioBackend::kNull);
  AUDIO_nullsetstepped(true);
  SNDDX_install();
  SNDDXI_setthreaded(false);
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  o.issurfacelocked = NotLocked;
  o.report = LibraryAborted;
  o.voices = 24;
  o.mixrate = 22050;
  o.channels = 2;
  SNDSYS_setopts(&o);
  static std::vector<uint8_t> heap(256000);
  if (SNDSYS_create(heap.data(), int32_t(heap.size())) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartOnce();
  // The input in a block of its own size, so a read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  const int32_t sourceBytes = STREAM_memsize(2, 1, 1) + STREAM_MINRING + 65536;
  std::vector<uint64_t> sourceMemory(size_t(sourceBytes) / 8 + 1);
  STREAM source = STREAM_create(2, 1, 1, sourceMemory.data(), sourceBytes);
  if (!source) __builtin_trap();
  STREAM_setfilter(source, 1, 0, 0, 1);
  const STREAM tap = STREAM_taphandle(source, 1);
  const uint32_t request = STREAM_queuemem(source, bytes.data(), int32_t(bytes.size()), kEnd);
  std::vector<uint8_t> memory(size_t(SNDSTRMI_memsize(2, 30)));
  const int32_t stream = SNDSTRMI_create(nullptr, 2, 30, memory.data(), int32_t(memory.size()), tap);
  if (stream < 0) __builtin_trap();
  const int32_t id = SNDSTRMI_queue(stream, 0, nullptr, request, 2);
  int32_t status[4] = {};
  // Until the request is over (a refused chunk ends it too) and a little
  // after, at most a few seconds of sound.
  for (int pass = 0, after = 0; pass < 600 && after < 20; ++pass) {
    SNDSTRMI_service();
    AUDIO_nullstep(224);
    SNDDXI_pass();
    if (SNDSTRMI_requeststatus(id, status) != 0) __builtin_trap();
    if (status[0] == 3) ++after;
    else std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  AUDIO_takecapture();
  SNDSTRMI_destroy(stream);
  STREAM_destroy(source);
  return 0;
}
