// The VORN service as the tests meet it: a small HTTP server on 127.0.0.1,
// the pin and shot files it serves, and a professional's round recorded
// by playing it on the sample course.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "course/physics/ball_state.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/online/vorn_game.h"
#include "hud/shot/shot_meter.h"
#include "support/golf_harness.h"
#include "sys/util/rand.h"

namespace testsupport {

// A one-request-per-connection HTTP server on 127.0.0.1 with a port of the
// system's choosing: each path answers its status and body; anything else
// is 404. It keeps the request lines, agents and bodies it saw. A reply
// with a raw text sends that text instead (a head of its own making).
class TestHttpServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::string raw;
  };

  TestHttpServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) return;
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TestHttpServer() { Stop(); }

  void Stop() {
    if (stopping_.exchange(true)) return;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  void Set(const std::string &path, int status, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[path] = Reply{status, std::move(body), {}};
  }
  void SetRaw(const std::string &path, std::string raw) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[path] = Reply{0, {}, std::move(raw)};
  }
  std::vector<std::string> Bodies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bodies_;
  }
  std::vector<std::string> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  void Remove(const std::string &path) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.erase(path);
  }
  std::vector<std::string> Paths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paths_;
  }
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::vector<std::string> Agents() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return agents_;
  }
  // Called on the server's thread with each request's path, before its
  // reply is sent (set it before the requests it should see).
  void OnRequest(std::function<void(const std::string &path)> call) {
    std::lock_guard<std::mutex> lock(mutex_);
    onRequest_ = std::move(call);
  }

 private:
  void Serve() {
    for (;;) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
        const ssize_t got = ::recv(c, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<size_t>(got));
      }
      const size_t headEnd = request.find("\r\n\r\n");
      std::string body;
      if (headEnd != std::string::npos) {
        size_t want = 0;
        const size_t cl = request.find("Content-Length: ");
        if (cl != std::string::npos && cl < headEnd) want = std::stoul(request.substr(cl + 16));
        body = request.substr(headEnd + 4);
        while (body.size() < want && want <= (1u << 20)) {
          const ssize_t got = ::recv(c, buffer, sizeof buffer, 0);
          if (got <= 0) break;
          body.append(buffer, static_cast<size_t>(got));
        }
      }
      const std::string line = request.substr(0, request.find("\r\n"));
      const size_t p0 = line.find(' ') + 1;
      const std::string path = line.substr(p0, line.find(' ', p0) - p0);
      std::string agent;
      const size_t at = request.find("User-Agent: ");
      if (at != std::string::npos) agent = request.substr(at + 12, request.find("\r\n", at) - at - 12);
      Reply reply{404, "", {}};
      std::function<void(const std::string &)> onRequest;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
        paths_.push_back(path);
        agents_.push_back(agent);
        bodies_.push_back(body);
        requests_.push_back(headEnd == std::string::npos ? request : request.substr(0, headEnd));
        if (auto it = replies_.find(path); it != replies_.end()) reply = it->second;
        onRequest = onRequest_;
      }
      if (onRequest) onRequest(path);
      const std::string head = "HTTP/1.0 " + std::to_string(reply.status) + " X\r\nContent-Length: " +
                               std::to_string(reply.body.size()) + "\r\n\r\n";
      const std::string all = reply.raw.empty() ? head + reply.body : reply.raw;
      size_t sent = 0;
      while (sent < all.size()) {
        const ssize_t n = ::send(c, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(c);
    }
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::function<void(const std::string &)> onRequest_;
  std::vector<std::string> paths_, lines_, agents_, bodies_, requests_;
};

inline std::string Bytes(const void *data, size_t n) { return std::string(static_cast<const char *>(data), n); }

inline std::string PinFile(uint32_t cell) {
  const uint8_t b[4] = {static_cast<uint8_t>(cell), static_cast<uint8_t>(cell >> 8), static_cast<uint8_t>(cell >> 16),
                        static_cast<uint8_t>(cell >> 24)};
  return Bytes(b, 4);
}


inline std::string ShotFile(const RemoteShotRecord &r) {
  uint8_t b[kVornShotBytes];
  r.Write(b);
  return Bytes(b, sizeof b);
}


// The professional's strokes, recorded as a shooter records a stroke for
// the other machines: the view, club and conditions, the ball at the launch
// with the flight's contacts, the wind, the shot type and the meter. Kept
// per hole, with the pin each hole was played to.
struct RecordedRound {
  std::map<int, std::vector<std::string>> shots;
  std::map<int, int32_t> pins;
  std::map<int, uint32_t> strokes;
};

// One person plays `holes` holes of the sample course from `first` with the
// scripted swing; every stroke he plays is recorded.
inline RecordedRound RecordRound(GolfHarness &harness, const char *name, int first, int holes) {
  static RecordedRound *round = nullptr;
  static uint32_t (*flight)(BallState &, float) = nullptr;
  RecordedRound recorded;
  round = &recorded;
  flight = gShotServices.recordBallFlight;
  gShotServices.recordBallFlight = [](BallState &ball, float dt) {
    RemoteShotRecord r;
    r.messageId = 0;
    const GolferRecord &golfer = gCurrentPlayer->record;
    const CourseSelection &cs = gCurrentGame->courseSelection;
    if (gShotServices.mainViewEye) gShotServices.mainViewEye(r.eye, r.heading);
    r.club = static_cast<uint8_t>(golfer.club);
    r.fairwaySetting = golfer.fairwaySetting;
    r.greenSetting = golfer.greenSetting;
    r.windSetting = golfer.windSetting;
    r.lieSetting = golfer.lieSetting;
    r.ball = ball;
    r.windDirection = static_cast<uint32_t>(CurrentWindDirection());
    r.shotType = golfer.shotType;
    r.shotPower = gPowerMeter.swingPower;
    r.accuracyError = gPowerMeter.accuracyError;
    const uint32_t duration = flight(ball, dt);
    r.ball.CopyContacts(ball);
    round->shots[cs.currentHole].push_back(ShotFile(r));
    round->pins[cs.currentHole] = gHolePinCells[cs.pinSet < 4 ? cs.pinSet : 0];
    return duration;
  };
  delete gCurrentGame;
  gCurrentGame = nullptr;
  gRandomIndex = 30;
  gRandomIndexB = 5;
  if (!CreateGameForMode(0)) return recorded;
  GameModeBase *game = gCurrentGame;
  GolferRecord &r = game->playerGroup->players[0]->record;
  r.flags |= kGolferInUse | kGolferSelected;
  std::snprintf(r.name, sizeof r.name, "%s", name);
  r.clubBag = kRosterClubBag;
  CourseSelection &cs = game->courseSelection;
  EXPECT_TRUE(cs.SetCurrentCourse(0, "HARROW"));
  cs.firstHole = cs.currentHole = static_cast<uint16_t>(first);
  cs.holeCount = static_cast<uint16_t>(holes);
  cs.roundCount = 1;
  cs.currentRound = 0;
  cs.pinSet = 0;
  game->StartGame();
  harness.Pump(1000000);
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  for (int h = first; h < first + holes; ++h) r.GetHoleStrokes(0, static_cast<uint16_t>(h), &recorded.strokes[h], nullptr);
  gShotServices.recordBallFlight = flight;
  delete gCurrentGame;
  gCurrentGame = nullptr;
  harness.trace.clear();
  return recorded;
}

}  // namespace testsupport
