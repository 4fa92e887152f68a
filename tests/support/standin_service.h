// The stand-in for the online services, one HTTP server on 127.0.0.1 that
// the tests run in their own process and tools/standin runs as a program of
// its own: the account manager (the version it requires, "ValidatePlayer"
// deciphered with the account's password), the tournament-tracking service
// (the 390 chain of scorecard, tournament and course, the scorecards, the
// boards, 401 for an unknown player), the shot service, the statistics
// lines and whatever files are put on it (the VORN service's among them).
// Every request is kept: its line, agent, body and, for the enciphered
// ones, the user and the deciphered payload. Statuses can be scripted per
// path, and a path can stall before it answers.
//
// One request per connection, answered in turn on the server's thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sys/util/des.h"

namespace standin {

inline constexpr const char *kAccountPath = "/isapi/acctmngr.dll?";
inline constexpr const char *kTrackPath = "/isapi/tourtrak.dll?";
inline constexpr const char *kShotPath = "/isapi/shotserv.dll?ReceivePlayerShot";
inline constexpr const char *kStatsPrefix = "/QRLStats";
inline constexpr uint32_t kVersionStamp = 2000120700;

// "%XX" and "+" undone.
inline std::string UrlDecode(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The field of a form body ("a=1&b=2"), undecoded; empty when missing.
inline std::string FormField(const std::string &body, const std::string &name) {
  size_t at = 0;
  while (at <= body.size()) {
    const size_t end = std::min(body.find('&', at), body.size());
    const std::string pair = body.substr(at, end - at);
    if (pair.compare(0, name.size() + 1, name + "=") == 0) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

// The key text the services decipher with: the password over 32 "X"s,
// anything outside 0-9, A-Z and c-y made "X".
inline std::string KeyText(const std::string &password) {
  std::string key(32, 'X');
  std::memcpy(key.data(), password.data(), std::min<size_t>(password.size(), 32));
  for (char &c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'c' && c <= 'y'))) c = 'X';
  return key;
}

// Upper- or lower-case hex pairs; false for anything else.
inline bool FromHex(const std::string &text, std::string &out) {
  if (text.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
      return false;
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
  return true;
}

inline void Put32(std::string &s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
inline uint32_t Get32(const std::string &s, size_t at) {
  if (at + 4 > s.size()) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(s[at + i])} << (8 * i);
  return v;
}

class Server {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::string raw;  // sent instead of a head and body of our making
  };
  // One request as the stand-in saw it.
  struct Seen {
    std::string line, path, agent, body, head;
    std::string user;     // the enciphered requests' user, decoded
    std::string payload;  // their payload, deciphered
    int status = 0;
  };

  explicit Server(uint16_t port = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) return;
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  virtual ~Server() { Stop(); }
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;

  void Stop() {
    if (stopping_.exchange(true)) return;
    wake_.notify_all();
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  uint16_t Port() const { return port_; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

  // ---- what it answers ----
  // A fixed reply for a path (query included); anything unknown is 404.
  void Set(const std::string &path, int status, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[path] = Reply{status, std::move(body), {}};
  }
  void SetRaw(const std::string &path, std::string raw) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[path] = Reply{0, {}, std::move(raw)};
  }
  void Remove(const std::string &path) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.erase(path);
  }
  // The next requests of the path answer these in turn, before anything
  // else would.
  void Script(const std::string &path, std::vector<Reply> replies) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Reply &r : replies) scripts_[path].push_back(std::move(r));
  }
  // Requests of the path wait this long before their answer (0: none).
  void Stall(const std::string &path, int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    stalls_[path] = ms;
  }
  // An account of the account manager and the tracking service. The
  // password is kept as the game sends it: in lower case.
  void AddAccount(const std::string &name, std::string password) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (char &c : password) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    accounts_[name] = password;
  }
  // What the account manager answers to the version query.
  void SetRequiredVersion(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    version_ = std::move(text);
  }

  // ---- what it saw ----
  std::vector<Seen> Seens() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  std::vector<std::string> Bodies() const { return Each(&Seen::body); }
  std::vector<std::string> Requests() const { return Each(&Seen::head); }
  std::vector<std::string> Paths() const { return Each(&Seen::path); }
  std::vector<std::string> Lines() const { return Each(&Seen::line); }
  std::vector<std::string> Agents() const { return Each(&Seen::agent); }
  // The tracking service's commands in the order they came, and the
  // statistics lines as they were decoded.
  std::vector<std::string> TrackCommands() const {
    std::vector<std::string> out;
    for (const std::string &p : Paths())
      if (p.rfind(kTrackPath, 0) == 0) out.push_back(p.substr(std::strlen(kTrackPath)));
    return out;
  }
  std::vector<std::string> StatsLines() const {
    std::vector<std::string> out;
    for (const std::string &p : Paths())
      if (p.rfind(kStatsPrefix, 0) == 0) out.push_back(UrlDecode(p.substr(1)));
    return out;
  }
  // The scorecard record the tracking service keeps for the player.
  std::string Card(const std::string &user) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cards_.find(user);
    return it == cards_.end() ? std::string() : it->second;
  }
  // Called on the server's thread with each request's path, outside the
  // lock and before its reply is sent (set it before the requests it
  // should see).
  void OnRequest(std::function<void(const std::string &path)> call) {
    std::lock_guard<std::mutex> lock(mutex_);
    onRequest_ = std::move(call);
  }
  // Each request, when it is answered (the program writes its log).
  void OnAnswered(void (*hook)(const Seen &, void *), void *user) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = hook;
    hookUser_ = user;
  }

 protected:
  std::vector<std::string> Each(std::string Seen::*field) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const Seen &s : seen_) out.push_back(s.*field);
    return out;
  }

  // The enciphered body: its user and the payload deciphered under the
  // account's password; false for an unknown account or a broken body.
  bool Decipher(Seen &seen, const char *userField, const char *dataField) {
    seen.user = UrlDecode(FormField(seen.body, userField));
    std::string bytes;
    if (!FromHex(FormField(seen.body, dataField), bytes)) return false;
    auto it = accounts_.find(seen.user);
    if (it == accounts_.end()) return false;
    DesDecrypt(KeyText(it->second).c_str(), bytes.data(), bytes.size());
    seen.payload = bytes;
    return true;
  }

  Reply Account(Seen &seen, const std::string &command) {
    if (command == "RequiredVersionNumberZQ1") return Reply{200, version_, {}};
    if (command != "ValidatePlayer") return Reply{404, "", {}};
    if (!Decipher(seen, "UserName", "Data") || seen.payload.size() != 64)
      return Reply{401, "That account is not known here.", {}};
    const std::string name(seen.payload.c_str(), strnlen(seen.payload.data(), 32));
    const std::string password(seen.payload.c_str() + 32, strnlen(seen.payload.data() + 32, 32));
    if (name != seen.user || password != accounts_[seen.user])
      return Reply{401, "The name and password do not match.", {}};
    return Reply{200, "", {}};
  }

  // A leader board of the kept cards (count, then 64-byte entries: name,
  // rank at 44, total at 48, holes played at 56), `entries` long.
  std::string Board(size_t entries) const {
    std::string out(4 + entries * 64, '\0');
    std::vector<std::pair<uint32_t, std::string>> rows;
    for (const auto &[user, card] : cards_) {
      uint32_t total = 0;
      for (size_t h = 0; h < 18; ++h) total += static_cast<uint8_t>(card[44 + h]);
      rows.emplace_back(total, user);
    }
    std::sort(rows.begin(), rows.end());
    const size_t n = std::min(rows.size(), entries);
    Put32(out, 0, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
      const size_t at = 4 + i * 64;
      std::memcpy(out.data() + at, rows[i].second.data(), std::min<size_t>(rows[i].second.size(), 35));
      const std::string &card = cards_.at(rows[i].second);
      uint32_t holes = 0;
      for (size_t h = 0; h < 18; ++h) holes += card[44 + h] ? 1 : 0;
      Put32(out, at + 44, static_cast<uint32_t>(i + 1));
      Put32(out, at + 48, rows[i].first);
      Put32(out, at + 56, holes);
    }
    return out;
  }

  Reply Track(Seen &seen, const std::string &command) {
    if (!Decipher(seen, "user", "data")) return Reply{401, "That player is not registered.", {}};
    const std::string &p = seen.payload;
    if (command == "InitCourse") {
      if (p.size() != 834) return Reply{400, "", {}};
      courses_.insert(p.substr(288, 16));
      return Reply{200, "", {}};
    }
    if (command == "InitTournament") {
      if (p.size() != 108) return Reply{400, "", {}};
      if (!courses_.count(p.substr(48, 16))) return Reply{390, "", {}};
      tournaments_.insert(Get32(p, 64));
      return Reply{200, "", {}};
    }
    if (command == "CheckCourseGUID") return Reply{p.size() == 108 ? 200 : 400, "", {}};
    if (command == "InitScorecard" || command == "UpdateScorecard") {
      if (p.size() != 84) return Reply{400, "", {}};
      if (!tournaments_.count(Get32(p, 36))) return Reply{390, "", {}};
      cards_[seen.user] = p;
      return Reply{200, "", {}};
    }
    if (p.size() != 44) return Reply{400, "", {}};
    if (command == "LeaderBoard") return Reply{200, Board(80), {}};
    if (command == "GroupScores") return Reply{200, Board(4), {}};
    if (command == "MatchLeaderBoard") return Reply{200, Board(110), {}};
    return Reply{404, "", {}};
  }

  // The answer of a request; called with the lock held.
  Reply Answer(Seen &seen) {
    if (auto it = scripts_.find(seen.path); it != scripts_.end() && !it->second.empty()) {
      Reply r = it->second.front();
      it->second.pop_front();
      // A scripted answer still lets the service see who asked.
      if (seen.path.rfind(kAccountPath, 0) == 0) Decipher(seen, "UserName", "Data");
      if (seen.path.rfind(kTrackPath, 0) == 0) Decipher(seen, "user", "data");
      return r;
    }
    if (auto it = replies_.find(seen.path); it != replies_.end()) return it->second;
    if (seen.path.rfind(kAccountPath, 0) == 0) return Account(seen, seen.path.substr(std::strlen(kAccountPath)));
    if (seen.path.rfind(kTrackPath, 0) == 0) return Track(seen, seen.path.substr(std::strlen(kTrackPath)));
    if (seen.path == kShotPath) return Reply{seen.body.size() == 2248 ? 200 : 400, "", {}};
    if (seen.path.rfind(kStatsPrefix, 0) == 0) return Reply{200, "", {}};
    return Reply{404, "", {}};
  }

  void Serve() {
    for (;;) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
        const ssize_t got = ::recv(c, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<size_t>(got));
      }
      const size_t headEnd = request.find("\r\n\r\n");
      Seen seen;
      if (headEnd != std::string::npos) {
        size_t want = 0;
        const size_t cl = request.find("Content-Length: ");
        if (cl != std::string::npos && cl < headEnd) want = std::strtoul(request.c_str() + cl + 16, nullptr, 10);
        seen.body = request.substr(headEnd + 4);
        while (seen.body.size() < want && want <= (1u << 20)) {
          const ssize_t got = ::recv(c, buffer, sizeof buffer, 0);
          if (got <= 0) break;
          seen.body.append(buffer, static_cast<size_t>(got));
        }
      }
      seen.line = request.substr(0, request.find("\r\n"));
      const size_t p0 = seen.line.find(' ') + 1;
      seen.path = seen.line.substr(p0, seen.line.find(' ', p0) - p0);
      const size_t at = request.find("User-Agent: ");
      if (at != std::string::npos) seen.agent = request.substr(at + 12, request.find("\r\n", at) - at - 12);
      seen.head = headEnd == std::string::npos ? request : request.substr(0, headEnd);
      Reply reply;
      int stall = 0;
      std::function<void(const std::string &)> onRequest;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        reply = Answer(seen);
        if (auto it = stalls_.find(seen.path); it != stalls_.end()) stall = it->second;
        seen.status = reply.raw.empty() ? reply.status : 0;
        seen_.push_back(seen);
        if (hook_) hook_(seen, hookUser_);
        onRequest = onRequest_;
      }
      if (onRequest) onRequest(seen.path);
      if (stall > 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(stall), [this] { return stopping_.load(); });
      }
      const std::string head = "HTTP/1.0 " + std::to_string(reply.status) + " X\r\nContent-Length: " +
                               std::to_string(reply.body.size()) + "\r\n\r\n";
      const std::string all = reply.raw.empty() ? head + reply.body : reply.raw;
      size_t sent = 0;
      while (sent < all.size() && !stopping_) {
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
  std::condition_variable wake_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, std::deque<Reply>> scripts_;
  std::map<std::string, int> stalls_;
  std::map<std::string, std::string> accounts_;
  std::string version_ = std::to_string(kVersionStamp);
  std::set<std::string> courses_;
  std::set<uint32_t> tournaments_;
  std::map<std::string, std::string> cards_;
  std::vector<Seen> seen_;
  std::function<void(const std::string &)> onRequest_;
  void (*hook_)(const Seen &, void *) = nullptr;
  void *hookUser_ = nullptr;
};

}  // namespace standin
