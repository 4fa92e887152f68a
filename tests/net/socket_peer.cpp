// The other machine of the socket tests: connects to the port given by the
// name "localhost" and sends back every frame it receives, checking that
// each arrived whole, in the order of the plan and on the notification
// thread. Exits 0 when the listener closes the connection after the whole
// plan went both ways; 2 on a connect failure, 3 on a wrong frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>

#include "net/sockets/socket_window.h"
#include "net/sockets/stream_socket.h"
#include "socket_frames.h"
#include "sys/jw/jw_mem.h"

namespace {

std::mutex gLock;
std::condition_variable gChanged;
int gResult = -1;

void Finish(int result) {
  std::lock_guard<std::mutex> lock(gLock);
  if (gResult < 0) gResult = result;
  gChanged.notify_all();
}

class EchoSocket : public StreamSocket {
 public:
  void OnConnect(int32_t error) override {
    StreamSocket::OnConnect(error);
    if (error) {
      std::fprintf(stderr, "socket_peer: connect failed: %d\n", error);
      Finish(2);
    }
  }
  void OnMessage(uint32_t frameId, void *body) override {
    const auto &plan = sockettest::FramePlan();
    const uint32_t length = JW_MemGetPtrSize(body);
    bool right = OnSocketWindowThread() && m_next < plan.size() && plan[m_next].id == frameId &&
                 plan[m_next].length == length;
    if (right && length) right = sockettest::FrameBody(m_next, length) ==
                                  std::vector<uint8_t>(static_cast<uint8_t *>(body), static_cast<uint8_t *>(body) + length);
    if (!right) {
      std::fprintf(stderr, "socket_peer: frame %zu (id %u, %u bytes) is not the plan's\n", m_next, frameId, length);
      JW_MemFreePtr(body);
      Finish(3);
      return;
    }
    ++m_next;
    const int sent = SendMessage(frameId, length, body);
    JW_MemFreePtr(body);
    if (!sent) Finish(3);
  }
  void OnClose(int32_t error) override { Finish(m_next == sockettest::FramePlan().size() ? 0 : 3); }

 private:
  size_t m_next = 0;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: socket_peer PORT\n");
    return 2;
  }
  CSock::SetPacingForTest(false);
  if (!CreateSocketWindow()) return 2;
  EchoSocket socket;
  if (!socket.CreateStream(kFamilyIP, 0) ||
      !socket.ConnectByName("localhost", static_cast<uint16_t>(std::atoi(argv[1]))))
    return 2;
  int result;
  {
    std::unique_lock<std::mutex> lock(gLock);
    gChanged.wait(lock, [] { return gResult >= 0; });
    result = gResult;
  }
  socket.Close();
  StopSocketWindow();
  return result;
}
