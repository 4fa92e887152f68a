// A comm layer for tests: the game's machines linked over TCP on 127.0.0.1,
// one process per machine. It does what the game asks of the network
// layer's comm manager (send to one machine, send to all with this machine
// included, send a block, this machine's id, close one machine's
// connection, the game started, a machine's address, the layer destroyed)
// and delivers what arrives as the real comm thread does: every message a
// golf message posted to the queue window, marked as from the network with
// the sender's id taken from the connection (a block's first word as well),
// in the block, sender or parameter form of its code; a closed connection
// posts 0x702 with the machine's id; while the game's dialog flag is set
// messages are held back in a MessageQueue and replayed afterwards, and
// 0x717 and 0x72e are answered at once (0x716 with 0x730, 0x72f).
//
// The host has id 1 and accepts the others, who get 2, 3, ... in the order
// they connect. Frames on the wire: u32 data length, then the data (code,
// parameter, further bytes); lengths above kMaxFrameData close the link.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class MessageQueue;

struct LoopbackTiming {
  uint32_t checkIntervalMs = 3000;
  uint32_t checkTries = 30;
  uint32_t waitIntervalMs = 15000;
  uint32_t waitTries = 6;
};

class LoopbackComm {
 public:
  static constexpr uint32_t kMaxFrameData = 4096;
  static constexpr uint32_t kLoopbackAddress = 0x7F000001;

  LoopbackComm();
  ~LoopbackComm();
  LoopbackComm(const LoopbackComm &) = delete;
  LoopbackComm &operator=(const LoopbackComm &) = delete;

  // The host: listens on 127.0.0.1 (port chosen by the system) and
  // answers the port; 0 on failure.
  uint16_t Listen();
  // The host: waits for `peers` machines to join (false after timeoutMs).
  bool AcceptPeers(int peers, int timeoutMs);
  // A joiner: connects to the host and learns its id (false on failure).
  bool Join(uint16_t port, int timeoutMs);
  // Starts delivering and installs the game's comm calls (gGameComm) and
  // the timing.
  void Start(const LoopbackTiming &timing);
  // DestroyCommLayer: the connections closed, the threads stopped, the
  // held messages freed, the game's comm calls removed. Safe to repeat.
  void Shutdown();

  uint32_t LocalId() const { return localId_; }
  std::vector<uint32_t> PeerIds() const;
  bool GameStarted() const { return gameStarted_; }
  // What this machine sent, in order: each message's code and its first
  // value (a block's second word).
  std::vector<std::pair<uint32_t, uint32_t>> SentLog() const;

  // The send operations the game's calls land in.
  void SendTo(uint32_t netId, uint32_t code, uint32_t value);
  void SendToAll(uint32_t code, uint32_t value);
  void SendData(uint32_t netId, const void *data, uint32_t size);  // netId 0: to all
  void CloseConnection(uint32_t netId);

  static LoopbackComm *current;

 private:
  struct Link {
    int fd = -1;
    uint32_t id = 0;
    bool droppedByUs = false;
    std::mutex writeLock;
    std::thread reader;
  };
  struct Arrival {
    uint32_t sender = 0;  // 0: a notice of the layer itself
    std::vector<uint8_t> data;
  };

  void ReadLoop(Link *link);
  void CommLoop();
  void Deliver(uint32_t sender, const std::vector<uint8_t> &data);
  void Dispatch(void *block, bool system);
  void Push(Arrival arrival);
  bool WriteFrame(Link *link, const void *data, uint32_t size);
  Link *Find(uint32_t id);

  int listenFd_ = -1;
  uint32_t localId_ = 0;
  uint32_t nextId_ = 2;
  bool gameStarted_ = false;
  std::vector<Link *> links_;
  mutable std::mutex linksLock_;
  std::mutex arrivalsLock_;
  std::condition_variable arrivalsReady_;
  std::deque<Arrival> arrivals_;
  std::atomic<bool> stopping_{false};
  std::thread commThread_;
  MessageQueue *held_ = nullptr;
  mutable std::mutex sentLock_;
  std::vector<std::pair<uint32_t, uint32_t>> sent_;
};
