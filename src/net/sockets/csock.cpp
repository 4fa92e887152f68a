#include "net/sockets/csock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/sockets/winsock_error.h"
#include "platform/platform.h"
#include "sys/cora/cora_print.h"

namespace {

std::atomic<bool> gPacing{true};

uint32_t AddressLengthOf(int32_t family) { return family == kFamilyIPX ? 14 : 16; }

}  // namespace

void CSock::SetPacingForTest(bool on) { gPacing = on; }

CSock::CSock() : m_lastSend(PLAT_GetTickCount()) {}

CSock::~CSock() {
  CancelHostLookups(this);
  Close();
  WaitForSocketHandler(this);
}

void CSock::OnReceive(int32_t) {}
void CSock::OnSend(int32_t) {}
void CSock::OnAccept(int32_t) {}
void CSock::OnConnect(int32_t error) {
  if (error == 0) m_state = kConnected;
}
void CSock::OnClose(int32_t) {}
void CSock::OnHostResolved(int32_t, uint32_t) {}

int CSock::FailWith(const char *call, int32_t error) {
  m_lastError = error;
  // A socket with nothing to read or no room to write is the usual state of
  // a non-blocking socket, not worth a line.
  if (error != WSAEWOULDBLOCK) debugprint(PRINT_CONNECTION, "CSock::%s - %s\n", call, WinsockErrorText(error));
  return 0;
}

int CSock::Fail(const char *call) { return FailWith(call, WinsockErrorFromErrno(errno)); }

bool CSock::WaitReady(short events, int ms) const {
  pollfd p{m_socket.load(), events, 0};
  for (;;) {
    const int n = poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    // A socket not connected (yet, or any more) reads as hung up and
    // writable: that is not a socket ready for a send.
    return n > 0 && (p.revents & events) && !(p.revents & (POLLHUP | POLLERR | POLLNVAL));
  }
}

int CSock::Create(int32_t family, int32_t type, int32_t protocol) {
  // There is no IPX on this system: the LAN game over IPX reports it as
  // the network would.
  if (family != kFamilyIP) return FailWith("Create", WSAEAFNOSUPPORT);
  const int fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) return Fail("Create");
  const int size = kBufferSize;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  m_socket = fd;
  m_family = family;
  m_type = type;
  m_protocol = protocol;
  m_addressLength = static_cast<int32_t>(AddressLengthOf(family));
  m_state = kCreated;
  return 1;
}

int CSock::Close() {
  const SockHandle fd = m_socket.load();
  if (fd != kInvalidSocket) {
    // The registration goes first, and with it any handler still running
    // for it on the notification thread: after this no notification
    // reaches the object.
    UnregisterSocket(fd);
    // A send waiting for room gives up on this.
    m_state = kClosed;
    // A send in progress on another thread ends before the descriptor goes:
    // its number may be given to a new socket at once, which would get the
    // rest of the frame. Taken after the registration, since a handler may
    // send.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_socket.load() == fd) {
      // What waits for its turn goes now, as far as the socket takes it: a
      // game withdrawn or a farewell sent just before the close still
      // leaves.
      FlushLocked(true);
      m_queue.clear();
      m_queuedBytes = 0;
      const linger abortive{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
      m_socket = kInvalidSocket;
      close(fd);
    }
  }
  m_state = kClosed;
  return 1;
}

int CSock::Bind(const sockaddr *address) {
  if (bind(m_socket.load(), address, sizeof(sockaddr_in)) != 0) return Fail("Bind");
  return 1;
}

int CSock::SetOption(int32_t level, int32_t name, const void *value, uint32_t length) {
  if (setsockopt(m_socket.load(), level, name, value, length) != 0) return Fail("SetOption");
  return 1;
}

int CSock::GetOption(int32_t level, int32_t name, void *value, uint32_t *length) {
  socklen_t got = *length;
  if (getsockopt(m_socket.load(), level, name, value, &got) != 0) return Fail("GetOption");
  *length = got;
  return 1;
}

int CSock::GetLocalAddress(sockaddr *out) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(m_socket.load(), reinterpret_cast<sockaddr *>(&address), &length) != 0)
    return Fail("GetLocalAddress");
  std::memcpy(m_localAddress, &address, sizeof m_localAddress);
  if (out) std::memcpy(out, &address, sizeof address);
  return 1;
}

int CSock::GetPeerAddress(sockaddr *out) const {
  if (out) std::memcpy(out, m_peerAddress, sizeof m_peerAddress);
  return 1;
}

int CSock::AsyncSelect(uint32_t events) {
  if (!RegisterSocketEvents(m_socket.load(), events, &CSock::SocketEvent, this))
    return FailWith("AsyncSelect", WSAENOBUFS);
  return 1;
}

uint32_t CSock::PaceSend(uint32_t gap) {
  const uint32_t now = PLAT_GetTickCount();
  const uint32_t since = now - m_lastSend;
  if (since < gap) return gap - since;
  m_lastSend = now;
  return 0;
}

void CSock::OnTimer() {}

void CSock::SetTimer(uint32_t ms) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_timerSet = true;
  m_timerDue = PLAT_GetTickCount() + ms;
  ScheduleLocked();
}

uint32_t CSock::QueuedBytes() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return static_cast<uint32_t>(m_queuedBytes);
}

void CSock::CloseAfterSend() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_closeAfterSend = true;
  FlushLocked();
}

bool CSock::QueueLocked(const void *data, uint32_t length, const sockaddr_in *to, int32_t *report) {
  *report = 0;
  if (m_failed) return false;
  if (length == 0) return true;
  if (m_queuedBytes + length > kQueueLimit) {
    // A peer that leaves this much unread is gone for the game: the
    // notification thread closes it as lost.
    m_failed = WSAENOBUFS;
    FailWith("Send", m_failed);
    m_queue.clear();
    m_queuedBytes = 0;
    ScheduleLocked();
    return false;
  }
  const auto *bytes = static_cast<const uint8_t *>(data);
  const bool paced = gPacing.load();
  const uint32_t piece = !to && m_largestPiece ? m_largestPiece : length;
  uint32_t at = 0;
  const SockHandle fd = m_socket.load();
  // A stream with nothing waiting sends its first piece straight from the
  // caller's bytes once its turn has come: only what the socket does not
  // take is copied into the queue.
  if (!to && m_queue.empty() && fd != kInvalidSocket && PaceSend(paced ? kPaceMs : 0) == 0) {
    const uint32_t n = std::min(piece, length);
    ssize_t sent;
    do {
      sent = send(fd, bytes, n, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0 && errno != EWOULDBLOCK && errno != ENOBUFS) {
      m_failed = WinsockErrorFromErrno(errno);
      FailWith("Send", m_failed);
      *report = m_failed;
      return false;
    }
    const uint32_t went = sent > 0 ? static_cast<uint32_t>(sent) : 0;
    if (went < n) {
      // The rest goes as the socket takes it (FlushLocked notes the stall).
      Outgoing o;
      o.bytes.assign(bytes + went, bytes + n);
      o.gap = paced ? kPaceMs : 0;
      o.started = true;
      m_queue.push_back(std::move(o));
      m_queuedBytes += n - went;
    } else {
      m_stalled = false;
    }
    at = n;
  }
  for (; at < length; at += piece) {
    Outgoing o;
    const uint32_t n = std::min(piece, length - at);
    o.bytes.assign(bytes + at, bytes + at + n);
    o.gap = !paced ? 0 : at == 0 ? kPaceMs : CStreamSock::kPieceGapMs;
    if (to) {
      o.hasAddress = true;
      o.to = *to;
    }
    m_queue.push_back(std::move(o));
    m_queuedBytes += n;
  }
  *report = FlushLocked();
  return *report == 0;
}

int32_t CSock::FlushLocked(bool unpaced) {
  const SockHandle fd = m_socket.load();
  if (m_failed) return m_failed;
  if (fd == kInvalidSocket) return 0;
  while (!m_queue.empty()) {
    Outgoing &o = m_queue.front();
    if (!o.started) {
      if (unpaced)
        m_lastSend = PLAT_GetTickCount();
      else if (PaceSend(o.gap) != 0)
        break;
      o.started = true;
    }
    const ssize_t n = o.hasAddress ? sendto(fd, o.bytes.data(), o.bytes.size(), MSG_NOSIGNAL,
                                            reinterpret_cast<const sockaddr *>(&o.to), sizeof o.to)
                                   : send(fd, o.bytes.data() + o.sent, o.bytes.size() - o.sent, MSG_NOSIGNAL);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      // The peer is slow or the system short of buffers: the same bytes
      // go again once the socket takes more.
      if (error == EWOULDBLOCK || error == ENOBUFS) {
        if (!m_stalled) {
          m_stalled = true;
          m_stallSince = PLAT_GetTickCount();
        }
        if (!unpaced) SocketWriteBlocked(fd);
        break;
      }
      if (o.hasAddress) {
        // A datagram is best effort: one that cannot go is dropped, the
        // socket stays.
        FailWith("SendTo", WinsockErrorFromErrno(error));
        m_queuedBytes -= o.bytes.size();
        m_queue.pop_front();
        continue;
      }
      m_failed = WinsockErrorFromErrno(error);
      FailWith("Send", m_failed);
      m_queue.clear();
      m_queuedBytes = 0;
      return m_failed;
    }
    o.sent = o.hasAddress ? static_cast<uint32_t>(o.bytes.size()) : o.sent + static_cast<uint32_t>(n);
    if (o.sent < o.bytes.size()) continue;
    // A whole send gone is progress; a few bytes taken now and then is
    // not, or a peer that trickles would hold its place for ever.
    m_stalled = false;
    m_queuedBytes -= o.bytes.size();
    m_queue.pop_front();
  }
  if (m_queue.empty()) m_stalled = false;
  if (m_queue.empty() && m_closeAfterSend && m_type == kSockStream) {
    m_closeAfterSend = false;
    shutdown(fd, SHUT_WR);
  }
  if (!unpaced) ScheduleLocked();
  return 0;
}

void CSock::ScheduleLocked() {
  const SockHandle fd = m_socket.load();
  if (fd == kInvalidSocket || m_state.load() == kClosed) return;
  bool any = false;
  uint32_t due = 0;
  const auto consider = [&](uint32_t at) {
    if (!any || static_cast<int32_t>(at - due) < 0) due = at;
    any = true;
  };
  if (m_failed && !m_failReported) consider(PLAT_GetTickCount());
  if (!m_failed && !m_queue.empty()) {
    if (!m_queue.front().started) consider(m_lastSend + m_queue.front().gap);
    if (m_stalled && m_type == kSockStream) consider(m_stallSince + kStallMs);
  }
  if (m_timerSet) consider(m_timerDue);
  if (!any) {
    ClearSocketTimer(fd);
    return;
  }
  // A socket that only sends (a datagram socket nobody reads from) is
  // registered for its timer alone.
  if (!SetSocketTimer(fd, due) && RegisterSocketEvents(fd, 0, &CSock::SocketEvent, this)) SetSocketTimer(fd, due);
}

void CSock::OnDue() {
  int32_t lost = 0;
  bool timer = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_socket.load() == kInvalidSocket) return;
    const int32_t error = FlushLocked();
    const uint32_t now = PLAT_GetTickCount();
    if (!error && m_stalled && m_type == kSockStream && static_cast<int32_t>(now - (m_stallSince + kStallMs)) >= 0) {
      // The peer took nothing for that long: the others do not wait on
      // it, and neither does the game.
      m_failed = WSAETIMEDOUT;
      FailWith("Send", m_failed);
      m_queue.clear();
      m_queuedBytes = 0;
    }
    if (m_failed && !m_failReported) {
      m_failReported = true;
      lost = m_failed;
    }
    if (m_timerSet && static_cast<int32_t>(now - m_timerDue) >= 0) {
      m_timerSet = false;
      timer = true;
    }
    if (!lost) ScheduleLocked();
  }
  if (lost) {
    Close();
    OnClose(lost);
    return;
  }
  if (timer) OnTimer();
}

int CSock::CreateDatagram(int32_t family, int32_t protocol) {
  if (protocol == 0) protocol = family == kFamilyIPX ? kProtoIPX : kProtoUDP;
  return Create(family, kSockDatagram, protocol);
}

int CSock::BindForReceive(const sockaddr *address) {
  if (!Bind(address)) return 0;
  return AsyncSelect(kDatagramEvents);
}

uint32_t CSock::SendTo(const void *data, uint32_t length, const sockaddr *address) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_socket.load() == kInvalidSocket) {
    FailWith("SendTo", WSAENOTSOCK);
    return 0;
  }
  sockaddr_in to{};
  std::memcpy(&to, address, sizeof to);
  int32_t report = 0;
  if (!QueueLocked(data, length, &to, &report)) return 0;
  return length;
}

int32_t CSock::ReceiveFrom(void *buffer, uint32_t size, sockaddr *from) {
  sockaddr_in sender{};
  socklen_t length = sizeof sender;
  const SockHandle fd = m_socket.load();
  ssize_t n;
  do {
    n = recvfrom(fd, buffer, size, MSG_TRUNC, reinterpret_cast<sockaddr *>(&sender), &length);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) SocketReadDone(fd);
    errno = error;
    Fail("ReceiveFrom");
    return -1;
  }
  SocketReadDone(fd);
  if (from) std::memcpy(from, &sender, sizeof sender);
  if (static_cast<size_t>(n) > size) {
    FailWith("ReceiveFrom", WSAEMSGSIZE);
    return -1;
  }
  return static_cast<int32_t>(n);
}

void CSock::SocketEvent(SockHandle socket, uint32_t event, int32_t error, void *object) {
  auto *self = static_cast<CSock *>(object);
  if (!self || self->m_socket.load() != socket) return;
  switch (event) {
    case FD_READ: self->OnReceive(error); break;
    case FD_WRITE: self->OnSend(error); break;
    case FD_ACCEPT: self->OnAccept(error); break;
    case FD_CONNECT: self->OnConnect(error); break;
    case FD_CLOSE: self->OnClose(error); break;
    case FD_DUE: self->OnDue(); break;
    default: break;
  }
}

// ---- the stream half ---------------------------------------------------------

CStreamSock::CStreamSock() { m_state = kStreamConstructed; }

int CStreamSock::CreateStream(int32_t family, int32_t protocol) {
  if (protocol == 0) protocol = family == kFamilyIPX ? kProtoSPX : kProtoTCP;
  m_largestPiece = family == kFamilyIPX ? kSpxPiece : kTcpPiece;
  return Create(family, kSockStream, protocol);
}

int CStreamSock::Connect(const sockaddr *address) {
  const SockHandle fd = m_socket.load();
  std::memcpy(m_peerAddress, address, sizeof m_peerAddress);
  // Connecting first and registering after: an unconnected socket reads as
  // hung up, which would be taken for a close.
  if (connect(fd, address, sizeof(sockaddr_in)) != 0 && errno != EINPROGRESS && errno != EINTR)
    return Fail("Connect");
  m_state = kConnecting;
  if (!AsyncSelect(kConnectEvents)) return 0;
  SocketConnectStarted(fd);
  return 1;
}

int CStreamSock::ConnectByName(const char *host, uint16_t port) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  std::memcpy(m_peerAddress, &peer, sizeof peer);
  if (!m_lookupBuffer) m_lookupBuffer = std::make_unique<uint8_t[]>(kLookupBufferSize);
  const uint32_t lookup = LookupHostAsync(
      host, m_lookupBuffer.get(), kLookupBufferSize,
      [](int32_t error, uint32_t length, void *object) { static_cast<CSock *>(object)->OnHostResolved(error, length); },
      this);
  if (!lookup) return FailWith("ConnectByName", WSANO_RECOVERY);
  m_state = kConnecting;
  return 1;
}

void CStreamSock::OnHostResolved(int32_t error, uint32_t length) {
  if (error != 0) {
    OnConnect(error);
    return;
  }
  uint32_t address;
  if (!m_lookupBuffer || !LookupFirstAddress(m_lookupBuffer.get(), length, &address)) {
    OnConnect(WSAHOST_NOT_FOUND);
    return;
  }
  sockaddr_in peer;
  std::memcpy(&peer, m_peerAddress, sizeof peer);
  std::memcpy(&peer.sin_addr, &address, 4);
  if (!Connect(reinterpret_cast<const sockaddr *>(&peer))) OnConnect(m_lastError.load());
}

int CStreamSock::Listen(int32_t backlog) {
  if (listen(m_socket.load(), backlog) != 0) return Fail("Listen");
  if (!AsyncSelect(kListenEvents)) return 0;
  m_state = kListening;
  return 1;
}

int CStreamSock::Accept(CStreamSock *socket, sockaddr *out) {
  const SockHandle listener = m_socket.load();
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  int fd;
  do {
    fd = accept4(listener, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  const int error = errno;
  SocketReadDone(listener);
  if (fd < 0) {
    errno = error;
    return Fail("Accept");
  }
  const int size = kBufferSize;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  std::memcpy(socket->m_peerAddress, &peer, sizeof peer);
  if (out) std::memcpy(out, &peer, sizeof peer);
  socket->m_socket = fd;
  socket->m_family = m_family;
  socket->m_type = m_type;
  socket->m_protocol = m_protocol;
  socket->m_addressLength = m_addressLength;
  socket->m_largestPiece = m_largestPiece;
  socket->m_state = kConnected;
  // A connection that would never be heard from is no connection.
  if (!socket->AsyncSelect(kAcceptedEvents)) {
    socket->Close();
    return FailWith("Accept", WSAENOBUFS);
  }
  return 1;
}

uint32_t CStreamSock::SendRaw(const void *data, uint32_t length, int32_t *closeError) {
  *closeError = 0;
  const int32_t state = m_state.load();
  if (state != kConnected && !(state == kConnecting && WaitReady(POLLOUT, kConnectingWaitMs))) {
    FailWith("Send", WSAENOTCONN);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_socket.load() == kInvalidSocket) {  // closed while this send waited for the lock
    FailWith("Send", WSAENOTCONN);
    return 0;
  }
  int32_t report = 0;
  if (!QueueLocked(data, length, nullptr, &report)) {
    // A failure the send itself met is told by its caller; one of a queue
    // the peer let grow, by the notification thread.
    if (report && !m_failReported) {
      m_failReported = true;
      *closeError = report;
    }
    return 0;
  }
  return length;
}

uint32_t CStreamSock::Send(const void *data, uint32_t length) {
  int32_t closeError = 0;
  const uint32_t sent = SendRaw(data, length, &closeError);
  if (closeError) OnClose(closeError);
  return sent;
}

int32_t CStreamSock::Receive(void *buffer, uint32_t size) {
  const int32_t state = m_state.load();
  if (state != kConnected && !(state == kConnecting && WaitReady(POLLIN, kConnectingWaitMs))) {
    FailWith("Receive", WSAENOTCONN);
    return -1;
  }
  const SockHandle fd = m_socket.load();
  ssize_t n;
  do {
    n = recv(fd, buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) SocketReadDone(fd);
    errno = error;
    Fail("Receive");
    return -1;
  }
  // Data may remain: report the socket again. After the peer's close there
  // is nothing more to hear.
  if (n > 0) SocketReadDone(fd);
  return static_cast<int32_t>(n);
}
