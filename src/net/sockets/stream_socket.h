// The framed message stream every TCP (or SPX) connection of the game
// speaks, and the datagram socket of the LAN broadcasts.
//
// A frame is an 8-byte header, body length (u32) and frame id (u32), both
// little-endian, followed by the body. Frame ids: 0 lobby message, 1 control
// message, 2 game data. No writer sends a lobby message above 1 MiB or a
// control message or game data above 64 KiB: a header announcing more, or
// an unknown id, closes the connection before anything is allocated.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "net/sockets/csock.h"

class StreamSocket : public CStreamSock {
 public:
  enum : uint32_t { kFrameLobby = 0, kFrameControl = 1, kFrameGameData = 2 };
  static constexpr uint32_t kHeaderSize = 8;
  static constexpr uint32_t kSmallFrame = 16384;  // bodies up to this go in one send with their header
  static constexpr uint32_t kReceiveBufferSize = 4096;
  static constexpr uint32_t kReadsPerWake = 8;  // a busy peer leaves the others their turn
  static constexpr uint32_t kLobbyFrameLimit = 1u << 20;
  static constexpr uint32_t kFrameLimit = 64u * 1024;

  StreamSocket();
  ~StreamSocket() override;

  // Sends one frame, whole (queued: it never waits for the peer): 1, or 0
  // when the connection failed (OnClose has heard why, or hears it on the
  // notification thread). Frames sent from several threads never
  // interleave.
  int SendMessage(uint32_t frameId, uint32_t length, const void *body);
  // Reads what arrived and hands each whole frame to OnMessage, in order.
  // The peer's close comes as OnClose(10058), a reset as OnClose(10054), a
  // refused frame as Close and OnClose(the reason).
  void OnReceive(int32_t error) override;
  // One whole frame. The body is a pointer block of the memory manager
  // (JW_MemGetPtrSize gives its length, 0 for an empty body) and belongs to
  // the receiver, who frees it with JW_MemFreePtr. The receiver may close or
  // delete the socket.
  virtual void OnMessage(uint32_t frameId, void *body);

  // The receiving state machine over bytes read from the connection: 0 when
  // all were taken (or the socket was closed or deleted by OnMessage), or
  // the error the stream was refused with; a refused stream takes nothing
  // more.
  int32_t TakeBytes(const uint8_t *bytes, uint32_t count);
  // The largest body a frame id may carry; 0 for an unknown id.
  static uint32_t FrameLimit(uint32_t frameId);

 private:
  enum : uint32_t { kExpectHeader = 0, kReadingHeader = 1, kReadingBody = 2, kRefused = 3 };

  uint32_t m_receiveState = kExpectHeader;
  uint32_t m_missing = 0;
  uint8_t m_header[kHeaderSize] = {};
  uint32_t m_writePos = 0;
  uint8_t *m_body = nullptr;
  int32_t m_refusedWith = 0;
  bool *m_gone = nullptr;  // set by the destructor while a walk delivers
  uint8_t m_receiveBuffer[kReceiveBufferSize];
};

class DatagramSocket : public CSock {
 public:
  static constexpr uint32_t kDatagramBufferSize = 1024;

  ~DatagramSocket() override;
  // Reads one datagram and hands it to OnMessage.
  void OnReceive(int32_t error) override;
  // One datagram: its bytes in a pointer block of the memory manager owned
  // by the receiver (JW_MemFreePtr), their number and the sender.
  virtual void OnMessage(void *data, uint32_t length, const sockaddr_in &from);

 private:
  uint8_t m_buffer[kDatagramBufferSize];
};
