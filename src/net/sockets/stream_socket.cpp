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
  bool gone = false;
  m_gone = &gone;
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
      if (gone) return 0;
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
        m_gone = nullptr;
        return refused;
      }
      m_missing = length;
      m_writePos = 0;
      m_receiveState = kReadingBody;
    }
  }
  m_gone = nullptr;
  return 0;
}

void StreamSocket::OnReceive(int32_t) {
  // A large frame's body is read straight into its block, as much of it as
  // has come, instead of a buffer's worth a wake.
  const bool intoBody = m_receiveState == kReadingBody && m_body != nullptr && m_missing > kReceiveBufferSize;
  const int32_t n = intoBody ? Receive(m_body + m_writePos, m_missing) : Receive(m_receiveBuffer, kReceiveBufferSize);
  if (n < 0) {
    if (LastError() == WSAECONNRESET) OnClose(WSAECONNRESET);
    return;
  }
  if (n == 0) {
    OnClose(WSAESHUTDOWN);
    return;
  }
  if (intoBody) {
    const uint32_t got = std::min(static_cast<uint32_t>(n), m_missing);
    m_writePos += got;
    m_missing -= got;
    // A finished body goes to its owner through the state machine.
    if (m_missing == 0) TakeBytes(nullptr, 0);
    return;
  }
  const int32_t refused = TakeBytes(m_receiveBuffer, static_cast<uint32_t>(n));
  if (refused) {
    Close();
    OnClose(refused);
  }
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
