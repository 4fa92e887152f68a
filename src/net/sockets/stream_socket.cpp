#include "net/sockets/stream_socket.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "net/sockets/winsock_error.h"
#include "sys/cora/cora_print.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/byte_order.h"

StreamSocket::StreamSocket() = default;

StreamSocket::~StreamSocket() {
  // Closed here, while the object is still whole: a handler running on the
  // notification thread is waited for before the frame state goes.
  CancelHostLookups(this);
  Close();
  // A handler that closed the socket itself may still be running.
  WaitForSocketHandler(static_cast<CSock *>(this));
  if (m_gone) *m_gone = true;
  JW_MemFreePtr(m_body);
}

uint32_t StreamSocket::FrameLimit(uint32_t frameId) {
  switch (frameId) {
    case kFrameLobby: return kLobbyFrameLimit;
    case kFrameControl:
    case kFrameGameData: return kFrameLimit;
    default: return 0;
  }
}

int StreamSocket::SendMessage(uint32_t frameId, uint32_t length, const void *body) {
  uint8_t header[kHeaderSize];
  byteorder::PutU32(header, length);
  byteorder::PutU32(header + 4, frameId);
  int32_t closeError = 0;
  bool whole;
  if (length > kSmallFrame) {
    // Header and body under the socket's lock together: a frame sent from
    // another thread meanwhile would land between them.
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    whole = SendRaw(header, kHeaderSize, &closeError) == kHeaderSize &&
            SendRaw(body, length, &closeError) == length;
  } else {
    // Header and body in one send, out of a buffer of this call's own: a
    // socket's sends never wait on another socket's.
    uint8_t frame[kHeaderSize + kSmallFrame];
    std::memcpy(frame, header, kHeaderSize);
    if (length) std::memcpy(frame + kHeaderSize, body, length);
    whole = SendRaw(frame, kHeaderSize + length, &closeError) == kHeaderSize + length;
  }
  // Reported with no lock held: the owner may delete the socket.
  if (closeError) OnClose(closeError);
  return whole ? 1 : 0;
}

void StreamSocket::OnMessage(uint32_t, void *body) { JW_MemFreePtr(body); }

int32_t StreamSocket::TakeBytes(const uint8_t *bytes, uint32_t count) {
  if (m_receiveState == kRefused) return m_refusedWith;
  // A read in progress (OnReceive) already watches for the socket's
  // deletion: it learns of it through the same flag.
  bool gone = false;
  bool *const outer = m_gone;
  bool *const watch = outer ? outer : &gone;
  m_gone = watch;
  uint32_t at = 0;
  for (;;) {
    if (m_receiveState == kExpectHeader) {
      m_missing = kHeaderSize;
      m_writePos = 0;
      m_receiveState = kReadingHeader;
    }
    if (m_receiveState == kReadingBody && m_missing == 0) {
      uint8_t *body = m_body;
      m_body = nullptr;
      m_receiveState = kExpectHeader;
      OnMessage(byteorder::GetU32(m_header + 4), body);
      if (*watch) return 0;
      // Closed by its owner: what else this read held goes nowhere.
      if (m_state.load() == kClosed) break;
      continue;
    }
    if (at == count) break;
    const uint32_t take = std::min(m_missing, count - at);
    if (m_receiveState == kReadingHeader) {
      std::memcpy(m_header + m_writePos, bytes + at, take);
    } else {
      std::memcpy(m_body + m_writePos, bytes + at, take);
    }
    at += take;
    m_writePos += take;
    m_missing -= take;
    if (m_receiveState == kReadingHeader && m_missing == 0) {
      const uint32_t length = byteorder::GetU32(m_header);
      const uint32_t frameId = byteorder::GetU32(m_header + 4);
      const uint32_t limit = FrameLimit(frameId);
      int32_t refused = 0;
      if (frameId > kFrameGameData)
        refused = WSAEINVAL;
      else if (length > limit)
        refused = WSAEMSGSIZE;
      else if (!(m_body = static_cast<uint8_t *>(JW_MemTryAllocPtr(length, 0))))
        refused = WSAENOBUFS;
      if (refused) {
        debugprint(PRINT_CONNECTION, "StreamSocket - frame %u of %u bytes refused: %s\n", frameId, length,
                   WinsockErrorText(refused));
        m_receiveState = kRefused;
        m_refusedWith = refused;
        m_gone = outer;
        return refused;
      }
      m_missing = length;
      m_writePos = 0;
      m_receiveState = kReadingBody;
    }
  }
  m_gone = outer;
  return 0;
}

void StreamSocket::OnReceive(int32_t) {
  // One wake reads on, up to kReadsPerWake reads, while a frame is half
  // read (its rest is on its way) or a read filled the whole buffer (more
  // may wait); it ends at a frame's end or when the socket has nothing
  // more. A large frame's body is read straight into its block, as much of
  // it as has come, instead of a buffer's worth a read.
  bool gone = false;
  m_gone = &gone;
  for (uint32_t reads = 0; reads < kReadsPerWake; ++reads) {
    const bool intoBody = m_receiveState == kReadingBody && m_body != nullptr && m_missing > kReceiveBufferSize;
    const uint32_t asked = intoBody ? m_missing : kReceiveBufferSize;
    const int32_t n = Receive(intoBody ? m_body + m_writePos : m_receiveBuffer, asked);
    if (n <= 0) {
      // Told with the watch gone: the owner may delete the socket. Nothing
      // to read (yet) is no news: the next data wakes the socket again.
      m_gone = nullptr;
      if (n == 0)
        OnClose(WSAESHUTDOWN);
      else if (LastError() == WSAECONNRESET)
        OnClose(WSAECONNRESET);
      return;
    }
    int32_t refused = 0;
    if (intoBody) {
      const uint32_t got = std::min(static_cast<uint32_t>(n), m_missing);
      m_writePos += got;
      m_missing -= got;
      // A finished body goes to its owner through the state machine.
      if (m_missing == 0) TakeBytes(nullptr, 0);
    } else {
      refused = TakeBytes(m_receiveBuffer, static_cast<uint32_t>(n));
    }
    // Deleted by OnMessage: nothing of the object may be touched.
    if (gone) return;
    if (refused) {
      m_gone = nullptr;
      Close();
      OnClose(refused);
      return;
    }
    if (m_state.load() == kClosed) break;  // closed by its owner
    const bool halfRead = m_receiveState == kReadingBody || (m_receiveState == kReadingHeader && m_writePos > 0);
    if (!halfRead && (intoBody || static_cast<uint32_t>(n) < asked)) break;
  }
  m_gone = nullptr;
}

// ---- datagrams ---------------------------------------------------------------

DatagramSocket::~DatagramSocket() { Close(); }

void DatagramSocket::OnReceive(int32_t) {
  sockaddr_in from{};
  const int32_t n = ReceiveFrom(m_buffer, kDatagramBufferSize, reinterpret_cast<sockaddr *>(&from));
  if (n < 0) return;
  void *block = JW_MemTryAllocPtr(static_cast<uint32_t>(n), 0);
  if (!block) {
    debugprint(PRINT_CONNECTION, "DatagramSocket - a datagram of %d bytes dropped: no memory\n", n);
    return;
  }
  std::memcpy(block, m_buffer, static_cast<size_t>(n));
  OnMessage(block, static_cast<uint32_t>(n), from);
}

void DatagramSocket::OnMessage(void *data, uint32_t, const sockaddr_in &) { JW_MemFreePtr(data); }
