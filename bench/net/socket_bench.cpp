// The framed stream's figures: the receiving state machine over a stream cut
// at random points beside a plain copy of the same bytes in the same reads;
// a 16-byte frame's round trip over 127.0.0.1 through two stream sockets and
// the notification thread, unpaced (beside BM_BarrierRoundTrip_PlainSockets,
// the same exchange over plain sockets); a 30,000-byte frame's round trip
// beside plain TCP sockets with the same framing, with the system's buffers
// and with the 16,000-byte buffers every game socket is given; and the paced
// rate a connection really gets.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "net/sockets/socket_window.h"
#include "net/sockets/stream_socket.h"
#include "plain_sockets.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/byte_order.h"

namespace {

// A recorded session's worth of frames: mostly small control and game
// messages, some lobby pages, a few large blocks.
struct CutStream {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> reads;  // the size of each read
  CutStream() {
    std::mt19937 random(77);
    const uint32_t sizes[] = {8, 26, 60, 200, 754, 4000, 7500, 30000};
    while (bytes.size() < (4u << 20)) {
      const uint32_t length = sizes[random() % 8];
      const uint32_t id = length > 16384 ? 0 : random() % 3;
      uint8_t header[8];
      byteorder::PutU32(header, length);
      byteorder::PutU32(header + 4, id);
      bytes.insert(bytes.end(), header, header + 8);
      for (uint32_t i = 0; i < length; ++i) bytes.push_back(static_cast<uint8_t>(random()));
    }
    for (size_t at = 0; at < bytes.size();) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(1 + random() % 4096, bytes.size() - at));
      reads.push_back(n);
      at += n;
    }
  }
};

const CutStream &Stream() {
  static const CutStream s;
  return s;
}

class Discard : public StreamSocket {
 public:
  uint64_t messages = 0;
  void OnMessage(uint32_t, void *body) override {
    ++messages;
    JW_MemFreePtr(body);
  }
};

void BM_StreamReceive_RandomSplits(benchmark::State &state) {
  const CutStream &s = Stream();
  for (auto _ : state) {
    Discard d;
    const uint8_t *p = s.bytes.data();
    for (uint32_t n : s.reads) {
      if (d.TakeBytes(p, n) != 0) {
        state.SkipWithError("the stream was refused");
        return;
      }
      p += n;
    }
    benchmark::DoNotOptimize(d.messages);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
}
BENCHMARK(BM_StreamReceive_RandomSplits);

// The floor: the same bytes copied in the same reads into a buffer.
void BM_StreamReceive_Memcpy(benchmark::State &state) {
  const CutStream &s = Stream();
  std::vector<uint8_t> into(s.bytes.size());
  for (auto _ : state) {
    const uint8_t *p = s.bytes.data();
    uint8_t *q = into.data();
    for (uint32_t n : s.reads) {
      std::memcpy(q, p, n);
      p += n;
      q += n;
    }
    benchmark::DoNotOptimize(into.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
}
BENCHMARK(BM_StreamReceive_Memcpy);

// Two stream sockets of this process over 127.0.0.1: the accepted one
// sends every frame back; the connecting one counts the answers.
class Echo : public StreamSocket {
 public:
  void OnMessage(uint32_t frameId, void *body) override {
    SendMessage(frameId, JW_MemGetPtrSize(body), body);
    JW_MemFreePtr(body);
  }
};
class Counting : public StreamSocket {
 public:
  std::mutex lock;
  std::condition_variable changed;
  uint64_t answers = 0;
  bool connected = false;
  void OnConnect(int32_t error) override {
    StreamSocket::OnConnect(error);
    std::lock_guard<std::mutex> l(lock);
    connected = error == 0;
    changed.notify_all();
  }
  void OnMessage(uint32_t, void *body) override {
    JW_MemFreePtr(body);
    {
      std::lock_guard<std::mutex> l(lock);
      ++answers;
    }
    // Told with the lock let go: the waiter does not wake onto a held lock.
    changed.notify_all();
  }
  bool Wait(uint64_t count) {
    std::unique_lock<std::mutex> l(lock);
    return changed.wait_for(l, std::chrono::seconds(10), [&] { return answers >= count; });
  }
};
class Listener : public StreamSocket {
 public:
  std::unique_ptr<Echo> echo;
  std::atomic<bool> accepted{false};
  void OnAccept(int32_t) override {
    auto e = std::make_unique<Echo>();
    if (Accept(e.get(), nullptr)) {
      echo = std::move(e);
      accepted = true;
    }
  }
};

struct Link {
  Listener listener;
  Counting client;
  bool Open() {
    if (!CreateSocketWindow()) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!listener.CreateStream(kFamilyIP, 0) || !listener.Bind(reinterpret_cast<sockaddr *>(&a)) ||
        !listener.Listen(1) || !listener.GetLocalAddress(reinterpret_cast<sockaddr *>(&a)))
      return false;
    if (!client.CreateStream(kFamilyIP, 0) || !client.Connect(reinterpret_cast<sockaddr *>(&a))) return false;
    {
      std::unique_lock<std::mutex> l(client.lock);
      if (!client.changed.wait_for(l, std::chrono::seconds(10), [&] { return client.connected; })) return false;
    }
    for (int i = 0; i < 1000 && !listener.accepted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return listener.accepted;
  }
  ~Link() {
    client.Close();
    if (listener.echo) listener.echo->Close();
    listener.Close();
    StopSocketWindow();
  }
};

void BM_FrameRoundTrip_StreamSocket(benchmark::State &state) {
  CSock::SetPacingForTest(false);
  {
    Link link;
    if (!link.Open()) {
      state.SkipWithError("no connection over 127.0.0.1");
    } else {
      uint8_t body[16] = {};
      uint64_t sent = 0;
      for (auto _ : state) {
        if (!link.client.SendMessage(StreamSocket::kFrameGameData, sizeof body, body) || !link.client.Wait(++sent)) {
          state.SkipWithError("the echo did not come back");
          break;
        }
      }
    }
  }
  CSock::SetPacingForTest(true);
}
BENCHMARK(BM_FrameRoundTrip_StreamSocket)->UseRealTime();

// A 30,000-byte lobby frame's round trip over the same link, unpaced,
// beside BM_LargeFrameRoundTrip_PlainSockets: the same frames, header and
// body, echoed over plain TCP sockets that read them whole; and beside
// BM_LargeFrameRoundTrip_PlainSocketsGameBuffers, the same plain sockets
// with the game's 16,000-byte buffers, on which loopback carries such a
// frame several times slower whoever reads it.
constexpr uint32_t kLargeFrame = 30000;

void BM_LargeFrameRoundTrip_StreamSocket(benchmark::State &state) {
  CSock::SetPacingForTest(false);
  {
    Link link;
    if (!link.Open()) {
      state.SkipWithError("no connection over 127.0.0.1");
    } else {
      std::vector<uint8_t> body(kLargeFrame, 0x5A);
      uint64_t sent = 0;
      for (auto _ : state) {
        if (!link.client.SendMessage(StreamSocket::kFrameLobby, kLargeFrame, body.data()) || !link.client.Wait(++sent)) {
          state.SkipWithError("the echo did not come back");
          break;
        }
      }
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * (kLargeFrame + 8));
    }
  }
  CSock::SetPacingForTest(true);
}
BENCHMARK(BM_LargeFrameRoundTrip_StreamSocket)->UseRealTime();

using benchsupport::ReadAll;
using benchsupport::WriteAll;

// `buffers` 0 leaves the system's send and receive buffers; otherwise both
// ends get that size before they connect, as CSock::Create gives its own.
void LargeFramesOverPlainSockets(benchmark::State &state, int buffers) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int a = socket(AF_INET, SOCK_STREAM, 0);
  if (buffers)
    for (int fd : {listener, a}) {
      setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffers, sizeof buffers);
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffers, sizeof buffers);
    }
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof at;
  if (bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || listen(listener, 1) != 0) {
    close(a);
    close(listener);
    return state.SkipWithError("no listener");
  }
  getsockname(listener, reinterpret_cast<sockaddr *>(&at), &n);
  if (connect(a, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0) {
    close(a);
    close(listener);
    return state.SkipWithError("no connection");
  }
  const int b = accept(listener, nullptr, nullptr);
  // Each side reads the header, then the body its length gives.
  auto readFrame = [](int fd, std::vector<uint8_t> &frame) {
    if (!ReadAll(fd, frame.data(), 8)) return false;
    const uint32_t length = byteorder::GetU32(frame.data());
    if (length > frame.size() - 8) return false;
    return ReadAll(fd, frame.data() + 8, length);
  };
  std::thread echo([b, readFrame] {
    std::vector<uint8_t> frame(8 + kLargeFrame);
    while (readFrame(b, frame))
      if (!WriteAll(b, frame.data(), frame.size())) return;
  });
  std::vector<uint8_t> frame(8 + kLargeFrame, 0x5A);
  byteorder::PutU32(frame.data(), kLargeFrame);
  byteorder::PutU32(frame.data() + 4, StreamSocket::kFrameLobby);
  for (auto _ : state) {
    if (!WriteAll(a, frame.data(), frame.size()) || !readFrame(a, frame)) {
      state.SkipWithError("the echo did not come back");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * (kLargeFrame + 8));
  shutdown(a, SHUT_RDWR);
  echo.join();
  close(a);
  close(b);
  close(listener);
}

void BM_LargeFrameRoundTrip_PlainSockets(benchmark::State &state) { LargeFramesOverPlainSockets(state, 0); }
BENCHMARK(BM_LargeFrameRoundTrip_PlainSockets)->UseRealTime();

// The same with the game's buffers: what the connection itself allows a
// stream socket.
void BM_LargeFrameRoundTrip_PlainSocketsGameBuffers(benchmark::State &state) {
  LargeFramesOverPlainSockets(state, static_cast<int>(CSock::kBufferSize));
}
BENCHMARK(BM_LargeFrameRoundTrip_PlainSocketsGameBuffers)->UseRealTime();

// What pacing leaves a connection: one send every half second, so about two
// small frames a second whatever the network could carry.
void BM_PacedFrames_StreamSocket(benchmark::State &state) {
  Link link;
  if (!link.Open()) {
    state.SkipWithError("no connection over 127.0.0.1");
    return;
  }
  uint8_t body[16] = {};
  uint64_t sent = 0;
  for (auto _ : state) {
    if (!link.client.SendMessage(StreamSocket::kFrameGameData, sizeof body, body)) {
      state.SkipWithError("the send failed");
      break;
    }
    ++sent;
  }
  state.SetItemsProcessed(static_cast<int64_t>(sent));
}
BENCHMARK(BM_PacedFrames_StreamSocket)->Iterations(4)->UseRealTime();

}  // namespace
