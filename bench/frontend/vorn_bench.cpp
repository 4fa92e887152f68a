// The recorded professionals' service as the front end meets it: a games
// index of 500 lines decoded as it arrives (beside memcpy of its 479,000
// bytes), and the wait screen's load of a banner index naming 50 banners
// from a server on 127.0.0.1, every picture fetched, written, loaded and
// deleted (beside the same 51 GETs by the bare HTTP helper, bodies to
// files).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "frontend/vorn/vorn_files.h"
#include "frontend/vorn/wait_screen.h"
#include "game/online/vorn_game.h"
#include "game/online/services/vorn_http.h"
#include "menu_bench.h"
#include "sys/datafolders.h"
#include "ui/busy_pump.h"
#include "vorn_banner_writer.h"

namespace {

// 500 games, each its 956 digits and a CR LF.
std::string GamesIndex() {
  static const char *kDigits = "0123456789ABCDEF";
  std::string text;
  // A fixed seed makes the text identical on every call, so the decode and the memcpy benchmarks
  // work on the same bytes.
  uint32_t seed = 99;
  for (size_t g = 0; g < kVornMaxGames; ++g) {
    for (size_t i = 0; i < kVornGameBytes; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Takes bits 16 to 23 of the generator, because the lowest bits of such a sequence repeat
      // after very short periods.
      const uint8_t b = static_cast<uint8_t>(seed >> 16);
      // High half first: a byte of 0x3A is written as "3A".
      text += kDigits[b >> 4];
      text += kDigits[b & 15];
    }
    text += "\r\n";
  }
  return text;
}

// Pieces as a reply arrives.
constexpr size_t kPiece = 4096;

void BM_VornGamesIndexDecode(benchmark::State &state) {
  const std::string text = GamesIndex();
  for (auto _ : state) {
    // A new reader in each pass, so no games or half-read line carry over from the pass before.
    VornGamesReader reader;
    // The 479,000 bytes go in as 117 pieces, the last of 3,864 bytes. A line is 958 bytes with its
    // CR LF, so the first piece ends 264 digits into the fifth line and the reader has to carry an
    // unfinished line from one Feed to the next.
    for (size_t at = 0; at < text.size(); at += kPiece) reader.Feed(text.data() + at, std::min(kPiece, text.size() - at));
    if (reader.Games().size() != kVornMaxGames) {
      state.SkipWithError("the index did not decode");
      return;
    }
    benchmark::DoNotOptimize(reader.Games().data());
  }
  // Counts the bytes of text, not the decoded bytes, so that the rate compares directly with the
  // memcpy benchmark's.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_VornGamesIndexDecode);

void BM_VornGamesIndexMemcpy(benchmark::State &state) {
  const std::string text = GamesIndex();
  // Allocated before the loop, so only the copying is timed.
  std::vector<char> out(text.size());
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += kPiece)
      std::memcpy(out.data() + at, text.data() + at, std::min(kPiece, text.size() - at));
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the copied bytes as read, so that it cannot drop the copies.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_VornGamesIndexMemcpy);

// A one-request-per-connection HTTP/1.0 server on 127.0.0.1 over fixed
// replies; anything else is 404.
class LoopbackServer {
 public:
  // If bind or listen fails, the constructor returns with port_ still 0 and no thread started.
  // Callers must therefore check Up() before they use Host().
  explicit LoopbackServer(std::map<std::string, std::string> replies) : replies_(std::move(replies)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays zero from the initialiser, which lets the system choose a free one;
    // getsockname then reads back the number chosen.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd_, 64) != 0) return;
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
    port_ = ntohs(a.sin_port);
    // Started last, once the socket listens and the port is known. The thread only reads replies_,
    // which nothing changes afterwards, so no lock is needed.
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Serve leaves its loop when accept fails on the shut-down socket. The join keeps replies_
    // alive until the thread has finished with it, and is skipped if the constructor never started
    // one.
    if (thread_.joinable()) thread_.join();
  }
  bool Up() const { return port_ != 0; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  // Connections are answered one after another on a single thread; those that arrive meanwhile
  // wait in the listen queue.
  void Serve() {
    for (;;) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buffer[2048];
      // A request may arrive in several parts, so reading goes on until the blank line that ends
      // the headers, the peer's close or an error, or 8192 bytes.
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
        const ssize_t got = ::recv(c, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<size_t>(got));
      }
      // The path lies between the first two spaces: for "GET /b/3.fsh HTTP/1.0", p0 is 4 and the
      // path is "/b/3.fsh". With no space at all, find gives npos, p0 wraps to 0 and the whole
      // text is looked up, which ends in a 404.
      const size_t p0 = request.find(' ') + 1;
      const std::string path = request.substr(p0, request.find(' ', p0) - p0);
      const auto it = replies_.find(path);
      const std::string body = it == replies_.end() ? std::string() : it->second;
      const std::string reply = std::string(it == replies_.end() ? "HTTP/1.0 404 X" : "HTTP/1.0 200 OK") +
                                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
      // send may accept only part of the reply, so the rest is offered again. MSG_NOSIGNAL turns a
      // connection the client has closed into an error return instead of a signal that would end
      // the program.
      for (size_t sent = 0; sent < reply.size();) {
        const ssize_t n = ::send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(c);
    }
  }

  std::map<std::string, std::string> replies_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

// The menus' start and the data folders (the banners' download folder).
bool Start(benchmark::State &state) {
  if (!benchsupport::StartMenus(state)) return false;
  static const bool folders = SetUpDataFolders() == 0;
  if (!folders) state.SkipWithError("no data folders");
  return folders;
}

// The index and its 50 pictures, two looks by turns.
std::map<std::string, std::string> BannerReplies(std::vector<std::string> &paths) {
  std::map<std::string, std::string> replies;
  std::string index = "/i\n60000\n";
  // The index must stay first: the bare helper benchmark reads paths[0] into memory and fetches
  // the entries from 1 onwards to a file.
  paths = {"/i"};
  for (size_t k = 0; k < kMaxBanners; ++k) {
    const std::string picture = "/b/" + std::to_string(k) + ".fsh";
    const std::vector<uint8_t> bytes = VornBannerFile(static_cast<int>(k));
    replies[picture].assign(bytes.begin(), bytes.end());
    // For k = 7 the line reads "/b/7.fsh 0 0 /l 1"; its first field must equal the key in replies,
    // or the server answers 404.
    index += picture + " 0 0 /l 1\n";
    paths.push_back(picture);
  }
  replies["/i"] = index;
  return replies;
}

void BM_WaitScreenLoads50Banners(benchmark::State &state) {
  if (!Start(state)) return;
  std::vector<std::string> paths;
  LoopbackServer server(BannerReplies(paths));
  if (!server.Up()) {
    state.SkipWithError("no loopback server");
    return;
  }
  gVornServiceHost = server.Host();
  gVornGame = VornGameRecord{};
  // The three bytes are "/i" and its terminating zero, the same path under which BannerReplies
  // stores the index.
  std::memcpy(reinterpret_cast<uint8_t *>(&gVornGame) + vorn_entry::kBannerPathAt, "/i", 3);
  OpenWaitScreen();
  StopBusyPump();  // the loads run here, as the pump runs them
  if (!gWaitScreen) {
    state.SkipWithError("no wait screen");
    return;
  }
  for (auto _ : state) {
    // Empties the table first so that each pass loads all the banners again; the clearing is timed
    // as well.
    ClearBanners();
    LoadBanners();
  }
  size_t loaded = 0;
  // Counted before CloseWaitScreen, while the screen's table can still be read.
  for (const WaitBanner &b : gWaitScreen->table_) loaded += b.loaded;
  // Raised just for the close and lowered again, so that a later run does not begin with a quit
  // already requested.
  gWaitQuitRequested = 1;
  CloseWaitScreen();
  gWaitQuitRequested = 0;
  gVornServiceHost.clear();
  if (loaded != kMaxBanners) state.SkipWithError("not every banner was loaded");
  state.counters["banners"] = static_cast<double>(loaded);
}
BENCHMARK(BM_WaitScreenLoads50Banners)->Unit(benchmark::kMillisecond);

void BM_BareHelper51Gets(benchmark::State &state) {
  if (!Start(state)) return;
  std::vector<std::string> paths;
  LoopbackServer server(BannerReplies(paths));
  if (!server.Up()) {
    state.SkipWithError("no loopback server");
    return;
  }
  gVornServiceHost = server.Host();
  JW_FileSpec folder = gProgramFolderSpec;
  JW_CreateFolder(&folder, gTempFolderName);
  JW_CreateFolder(&folder, "VORN");
  char file[600] = {};
  JW_GetFilePath(&folder, "bare.fsh", file, sizeof file);
  for (auto _ : state) {
    VornInternet *handle = VornOpenInternet("WAITSCREEN");
    // Zeroed in each pass and offered to the helper one byte short, which keeps a terminating zero
    // at the end.
    char text[kBannerIndexBytes] = {};
    bool ok = VornGetHttp(handle, paths[0].c_str(), text, sizeof text - 1, 0) == 200;
    for (size_t k = 1; k < paths.size() && ok; ++k) {
      ok = VornReadHttpReply(handle, paths[k].c_str(), file) == 200;
      // Every picture reuses the one file name, so deleting it makes each GET create its file
      // afresh and adds a delete per picture, as in the banner load.
      JW_DeleteFile(&folder, "bare.fsh");
    }
    // Closed before the result is examined, so a failed pass releases its handle too.
    VornCloseInternet(handle);
    if (!ok) {
      state.SkipWithError("a GET failed");
      // Leaves only the loop, so the service host is still cleared below.
      break;
    }
  }
  gVornServiceHost.clear();
}
BENCHMARK(BM_BareHelper51Gets)->Unit(benchmark::kMillisecond);

}  // namespace
