// The socket wrapper every connection of the game is made of: CSock holds
// one non-blocking socket, its addresses, its last error, its lock and its
// state, and hears about it through its handlers, which run on the
// socket-notification thread (socket_window.h); CStreamSock adds connecting
// (by address or by name), listening, accepting and the paced, piecewise
// send of a stream.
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
#include <memory>
#include <mutex>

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
  // Waits out the rest of the 500 ms since this socket's last send
  // (PLAT_Sleep) and notes the time (PLAT_GetTickCount).
  void PaceSend();
  // Protocol 0 chooses UDP for IP and IPX for IPX.
  int CreateDatagram(int32_t family, int32_t protocol);
  // Binds and registers for read notifications.
  int BindForReceive(const sockaddr *address);
  // Paced; the length sent, or 0 with the error remembered.
  uint32_t SendTo(const void *data, uint32_t length, const sockaddr *address);
  // The datagram's length, or -1 with the error remembered (10040 for one
  // larger than the buffer, whose rest is lost).
  int32_t ReceiveFrom(void *buffer, uint32_t size, sockaddr *from);

  SockHandle Socket() const { return m_socket.load(); }
  int32_t State() const { return m_state.load(); }
  int32_t LastError() const { return m_lastError.load(); }
  int32_t Family() const { return m_family; }

  // Tests and benchmarks only: sends unpaced (a send then costs no time on
  // a test clock).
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
  // Sends all of the data, paced, in pieces no larger than the largest
  // piece 100 ms apart. The length when all went, else 0: the connection
  // failed and OnClose was called with its error.
  uint32_t Send(const void *data, uint32_t length);
  // recv: bytes read, 0 when the peer closed, -1 with the error remembered.
  int32_t Receive(void *buffer, uint32_t size);

 protected:
  // The send under the socket's lock, without OnClose: the caller reports
  // *closeError (non-zero when the connection failed) once no lock of its
  // own is held, since OnClose may delete the object.
  virtual uint32_t SendRaw(const void *data, uint32_t length, int32_t *closeError);
};
