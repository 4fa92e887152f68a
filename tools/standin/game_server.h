// A stand-in for the Internet game server on 127.0.0.1 (any free port),
// made of plain sockets and a thread of its own so it shares nothing with
// the client it serves. It keeps rooms by course key, answers the hello,
// the lobby (1, 2, 3, 4, 11, 12, 13, 14) with player lists (7), record
// chunks (8), presences (14), announcements (15: a hosted game gets a game
// id, a tournament outside any group forms a group, from 500, and the
// host of a game added to a tournament's group gets 9 with the group; a host
// listening on every address gets its connection's), chat (13) and the
// occupancy list (37), and logs in (30, 32) against one stored password,
// or the named account's once accounts are added: 5 and 9 when it matches,
// 5 with a text when not, then the verdict either way (31 for form 30, 33
// for form 32; a refusal with its text and a status to type again); the
// games a host announced leave when its connection closes (its groups
// stay). A connection whose frame claims more than any message holds is
// closed.
// Tests script the rest: notices (16), a reconnect request (35), raw bytes,
// a stop. The stand-in program (standin --game-server) serves it as it is.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gameserver {

struct Received {
  int client;  // the connection's number, from 1
  uint32_t type;
  std::vector<uint8_t> body;
};

class GameServer {
 public:
  explicit GameServer(std::string password = "birdie42");
  ~GameServer();
  GameServer(const GameServer &) = delete;
  GameServer &operator=(const GameServer &) = delete;

  uint16_t Port() const { return port_; }
  // "127.0.0.1:port", as the game-server host setting takes it.
  std::string HostText() const;

  // Records the server holds for a room (course key), sent in chunks of
  // `perChunk` records on a refresh.
  void AddRoomRecord(const uint8_t key[16], const std::vector<uint8_t> &record);
  void SetChunkSize(uint32_t perChunk);
  // An account to log in as: from the first, a login takes only the password
  // of the account it names, in lower case as the game sends it.
  void AddAccount(const std::string &name, const std::string &password);
  // Whether the messages that arrive are kept for Log and WaitFor (they are
  // unless told otherwise; a server that runs for hours keeps none).
  void KeepLog(bool keep);

  // Sends to every connection (0) or one: a frame with this body.
  void Send(int client, const std::vector<uint8_t> &body);
  // Bytes as they stand, header and all (a malformed stream).
  void SendRaw(int client, const std::vector<uint8_t> &bytes);
  void SendNotice(int client, const std::string &text);
  void AskReconnect(int client);
  // Closes every connection and the listener.
  void Stop();

  // Waits until `count` messages of `type` arrived (any client); false on
  // the time limit.
  bool WaitFor(uint32_t type, size_t count = 1, int ms = 20000);
  std::vector<Received> Log();
  int Connections();

 private:
  struct Client {
    int fd;
    int number;
    std::vector<uint8_t> in;
    uint8_t room[16];
    bool inRoom = false;
    std::vector<uint8_t> player;  // its hello's PlayerInfo
  };
  void Run();
  void Take(Client &c, uint32_t type, const std::vector<uint8_t> &body);
  void SendLocked(Client &c, const std::vector<uint8_t> &body);
  void Login(Client &c, const std::vector<uint8_t> &body, bool keyed);

  std::string password_;
  std::map<std::string, std::string> accounts_;
  bool keepLog_ = true;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Client> clients_;
  std::vector<Received> log_;
  struct RoomRecord {
    uint8_t key[16];
    std::vector<uint8_t> record;
    int host = 0;  // the connection that hosts the game
  };
  // A host's connection gone: its games (not the groups it formed) leave
  // the rooms.
  void DropGamesOf(int client);
  std::vector<RoomRecord> records_;
  uint32_t perChunk_ = 100;
  uint32_t nextGameId_ = 1000;
  uint32_t nextGroupId_ = 500;
  int connections_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace gameserver
