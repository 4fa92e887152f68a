// The socket wrapper every connection of the game is made of: CSock holds
// one non-blocking socket, its addresses, its last error, its lock and its
// state, and hears about it through its handlers, which run on the
// socket-notification thread (socket_window.h); CStreamSock adds connecting
// (by address or by name), listening, accepting and the paced, piecewise
// send of a stream.
//
// Sends never wait: what a socket is given to send is queued with it and
// goes out at the pace below, on the calling thread when it may go at once
// and otherwise on the notification thread when its time comes or the
// socket takes more. No thread ever sleeps for another's peer: a peer whose
// connection lets no send (piece) through whole for kStallMs, or leaves
// more than kQueueLimit bytes waiting, is closed as lost (OnClose with
// WSAETIMEDOUT or WSAENOBUFS, on the notification thread).
//
// Addresses are socket addresses of 16 bytes (family, port and address in
// network order for IP). Errors are the game's network error numbers
// (winsock_error.h). IPX and SPX (family 6) keep their 14-byte addresses
// but cannot be created on this system: Create fails with 10047.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "net/sockets/socket_window.h"

constexpr int32_t kFamilyIP = 2;
constexpr int32_t kFamilyIPX = 6;
constexpr int32_t kSockStream = 1;
constexpr int32_t kSockDatagram = 2;
constexpr int32_t kProtoTCP = 6;
constexpr int32_t kProtoUDP = 17;
constexpr int32_t kProtoIPX = 1000;
constexpr int32_t kProtoSPX = 1256;

class CSock {
 public:
  enum State : int32_t {
    kNew = 0,
    kCreated = 1,
    kStreamConstructed = 2,
    kConnecting = 3,
    kConnected = 4,
    kListening = 5,
    kClosed = 6,
  };
  static constexpr uint32_t kBufferSize = 16000;  // send and receive buffers of every socket
  static constexpr uint32_t kPaceMs = 500;        // at most one send a socket in this time
  static constexpr uint32_t kStallMs = 10000;     // a connection that takes nothing this long is lost
  // What may wait to be sent on one socket: four of the largest frames (a
  // lobby's list of 1 MiB).
  static constexpr uint32_t kQueueLimit = 4u << 20;

  CSock();
  // Closes the socket (and drops its look-ups): no notification reaches a
  // deleted object. A class that overrides the handlers closes the socket
  // and waits for its handler (WaitForSocketHandler) in its own destructor:
  // by the time this one runs, a handler still running would no longer
  // reach the overrides.
  virtual ~CSock();
  CSock(const CSock &) = delete;
  CSock &operator=(const CSock &) = delete;

  // The handlers, called on the notification thread with the event's error.
  virtual void OnReceive(int32_t error);
  virtual void OnSend(int32_t error);
  virtual void OnAccept(int32_t error);
  // The base sets the state to connected when the error is 0.
  virtual void OnConnect(int32_t error);
  virtual void OnClose(int32_t error);
  virtual void OnHostResolved(int32_t error, uint32_t length);
  // The time asked for with SetTimer has come (notification thread).
  virtual void OnTimer();

  // 1 on success; 0 with the error remembered.
  int Create(int32_t family, int32_t type, int32_t protocol);
  // Unregisters and closes abortively (the peer hears a reset). Returns 1.
  int Close();
  int Bind(const sockaddr *address);
  // Socket options at this system's levels and names.
  int SetOption(int32_t level, int32_t name, const void *value, uint32_t length);
  int GetOption(int32_t level, int32_t name, void *value, uint32_t *length);
  int GetLocalAddress(sockaddr *out);
  int GetPeerAddress(sockaddr *out) const;
  int AsyncSelect(uint32_t events);
  // Whether this socket may send now, `gap` ms (500 for a send, 100 for
  // the next piece of one) after its last: 0, and the time noted
  // (PLAT_GetTickCount); else the ms still to wait. Nothing sleeps.
  uint32_t PaceSend(uint32_t gap = kPaceMs);
  // OnTimer once `ms` have passed (a later call replaces the time); the
  // socket must be registered (AsyncSelect).
  void SetTimer(uint32_t ms);
  // The bytes given to send that have not gone yet.
  uint32_t QueuedBytes();
  // Once all that is queued has gone, the sending half is shut (the peer
  // reads the end after the last byte); the object stays until closed.
  void CloseAfterSend();
  // Protocol 0 chooses UDP for IP and IPX for IPX.
  int CreateDatagram(int32_t family, int32_t protocol);
  // Binds and registers for read notifications.
  int BindForReceive(const sockaddr *address);
  // Queued and paced; the length, or 0 with the error remembered.
  uint32_t SendTo(const void *data, uint32_t length, const sockaddr *address);
  // The datagram's length, or -1 with the error remembered (10040 for one
  // larger than the buffer, whose rest is lost).
  int32_t ReceiveFrom(void *buffer, uint32_t size, sockaddr *from);

  SockHandle Socket() const { return m_socket.load(); }
  int32_t State() const { return m_state.load(); }
  int32_t LastError() const { return m_lastError.load(); }
  int32_t Family() const { return m_family; }

  // Tests and benchmarks only: sends unpaced (one goes as soon as the
  // socket takes it).
  static void SetPacingForTest(bool on);

  // The registered handler: routes a notification to the object's handler;
  // one for a socket the object no longer holds is dropped.
  static void SocketEvent(SockHandle socket, uint32_t event, int32_t error, void *object);

 protected:
  // Remembers the error of the last failed call (errno); returns 0.
  int Fail(const char *call);
  int FailWith(const char *call, int32_t error);
  // Waits up to `ms` for the socket to become readable or writable.
  bool WaitReady(short events, int ms) const;
  // Queues bytes to send (a stream's in pieces of m_largestPiece at most;
  // a datagram whole, to `to`) and sends what may go now. Under m_lock.
  // False when nothing more goes on the connection; *report is then the
  // error its caller tells (0 when the notification thread tells it).
  bool QueueLocked(const void *data, uint32_t length, const sockaddr_in *to, int32_t *report);
  // Sends what may go now and asks the notification thread for the rest.
  // `unpaced` sends all the socket takes (the socket is closing). 0, or
  // the error that ended the connection. Under m_lock.
  int32_t FlushLocked(bool unpaced = false);
  // The notification thread's turn (FD_DUE): the queue, the stall, the
  // timer. May close the socket and report OnClose, after which the object
  // may be gone.
  void OnDue();

  std::atomic<SockHandle> m_socket{kInvalidSocket};
  uint8_t m_localAddress[16] = {};
  std::unique_ptr<uint8_t[]> m_lookupBuffer;
  int32_t m_family = 0;
  int32_t m_type = 0;
  int32_t m_protocol = 0;
  int32_t m_addressLength = 0;
  std::atomic<int32_t> m_lastError{0};
  std::recursive_mutex m_lock;
  std::atomic<int32_t> m_state{kNew};
  uint32_t m_lastSend = 0;
  uint8_t m_peerAddress[16] = {};
  uint32_t m_largestPiece = 0;

 protected:
  struct Outgoing {
    std::vector<uint8_t> bytes;
    uint32_t sent = 0;
    uint32_t gap = 0;  // after the socket's last send, before this one starts
    bool started = false;
    bool hasAddress = false;
    sockaddr_in to{};
  };
  void ScheduleLocked();
  std::deque<Outgoing> m_queue;  // under m_lock
  uint64_t m_queuedBytes = 0;
  int32_t m_failed = 0;        // the error the connection ended with; nothing more goes
  bool m_failReported = false;  // OnClose heard it
  uint32_t m_stallSince = 0;   // when the socket last took nothing, while m_stalled
  bool m_stalled = false;
  bool m_closeAfterSend = false;
  bool m_timerSet = false;
  uint32_t m_timerDue = 0;
};

class CStreamSock : public CSock {
 public:
  static constexpr uint32_t kTcpPiece = 100000;
  static constexpr uint32_t kSpxPiece = 20000;
  static constexpr uint32_t kPieceGapMs = 100;       // between the pieces of one send
  static constexpr int kConnectingWaitMs = 3000;     // a send or read while still connecting
  static constexpr uint32_t kLookupBufferSize = 1024;

  CStreamSock();

  // Protocol 0 chooses TCP (pieces of 100000 bytes) for IP and SPX (20000)
  // for IPX.
  int CreateStream(int32_t family, int32_t protocol);
  // Starts connecting (state 3): 1; 0 with the error remembered. The end
  // comes as OnConnect.
  int Connect(const sockaddr *address);
  // Looks the host up, then connects to the port; the end comes as
  // OnConnect (11001 for a name that does not resolve). 0 when the look-up
  // could not be started.
  int ConnectByName(const char *host, uint16_t port);
  void OnHostResolved(int32_t error, uint32_t length) override;
  int Listen(int32_t backlog);
  // Takes a waiting connection into `socket` (state 4, registered for read
  // and close); 1, or 0 with the error remembered.
  int Accept(CStreamSock *socket, sockaddr *out);
  // Queues all of the data, paced, in pieces no larger than the largest
  // piece 100 ms apart. The length when it was taken, else 0: the
  // connection failed (OnClose was called with its error) or is lost.
  uint32_t Send(const void *data, uint32_t length);
  // recv: bytes read, 0 when the peer closed, -1 with the error remembered.
  int32_t Receive(void *buffer, uint32_t size);

 protected:
  // The send (queued) under the socket's lock, without OnClose: the caller
  // reports *closeError (non-zero when the connection failed) once no lock
  // of its own is held, since OnClose may delete the object.
  virtual uint32_t SendRaw(const void *data, uint32_t length, int32_t *closeError);
};
