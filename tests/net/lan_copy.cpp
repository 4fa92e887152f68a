// Another copy of the game on the LAN, for the session tests: lan_copy
// ADDRESS PORT KEY. It takes ADDRESS as its own (a settings folder of its
// own), enters the lobby view of the course key made of the byte KEY, prints
// "ready" once its entry has gone out, waits until it hears another copy or
// a line comes on its input, chats, hosts a game, prints "hosted" once its
// chat and its game have gone out and, when its input closes, withdraws the
// game and leaves. It sends unpaced, so what it says has gone out has left
// its socket when it says so.
// Then it prints what it heard: "own presence", "presence ADDRESS PRESENT",
// "game ADDRESS ANNOUNCED", "chat TEXT". Exits 0, 2 when the LAN could not
// be opened.
#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "net/session/lan_session.h"
#include "net/session/session_events.h"
#include "net/sockets/csock.h"
#include "net/sockets/socket_window.h"
#include "sys/jw/jw_mem.h"
#include "sys/registry_key.h"

namespace {

std::string Dotted(uint32_t hostOrder) {
  in_addr a{htonl(hostOrder)};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

// Takes the events that waited; true when one came from another copy.
bool Drain(const LanSession &s, std::string &report) {
  bool other = false;
  SessionEvent e{};
  while (PopSessionEvent(e)) {
    auto *b = reinterpret_cast<const uint8_t *>(e.data);
    if (e.code == kNetEvLobbyPresence) {
      const uint32_t id = WireGet32(b + 16);
      if (id == s.OwnId()) {
        report += "own presence\n";
      } else {
        report += "presence " + Dotted(id) + " " + std::to_string(WireGet32(b + 8)) + "\n";
        other = true;
      }
    } else if (e.code == kNetEvGameListChange) {
      report += "game " + Dotted(WireGet32(b + 12)) + " " + std::to_string(WireGet32(b + 8)) + "\n";
    } else if (e.code == kNetEvLobbyChat) {
      report += std::string("chat ") + reinterpret_cast<const char *>(b) + "\n";
    }
    if (SessionEventHasBlock(e.code)) FreeSessionData(reinterpret_cast<void *>(e.data));
  }
  return other;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: lan_copy ADDRESS PORT KEY\n");
    return 1;
  }
  // A settings folder of its own, so its address is its own: the test's
  // QRL_CONFIG_DIR, which wins over every other choice, is replaced too, or
  // this copy's address would be written into the test's own settings.
  std::string folder = (std::filesystem::temp_directory_path() / "lan_copy.XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  setenv("QRL_CONFIG_DIR", folder.c_str(), 1);
  {
    RegistryKey key("Network", 1);
    key.SetString("LanAddress", argv[1]);
    key.Close();
  }
  LanTcpSession::SetPortForTest(static_cast<uint16_t>(std::atoi(argv[2])));
  const uint8_t keyByte = static_cast<uint8_t>(std::atoi(argv[3]));
  if (CreateSocketWindow() != 1) return 2;
  CSock::SetPacingForTest(false);
  auto s = std::make_unique<LanTcpSession>();
  if (!s->Init()) return 2;
  std::string report;
  LobbyBlock lobby{};
  WireText(lobby.bytes + LobbyBlock::kCourseNameAt, LobbyBlock::kCourseNameBytes, "Pinewood Links");
  std::memset(lobby.bytes + LobbyBlock::kCourseKeyAt, keyByte, LobbyBlock::kCourseKeyBytes);
  s->EnterLobby(lobby);
  // Unpaced, the entry's presence has left in the call; its own line is
  // posted by the call too (a copy's own broadcasts are dropped when they
  // come back), and "ready" follows it.
  bool other = false;
  const auto heard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (report.find("own presence\n") == std::string::npos && std::chrono::steady_clock::now() < heard) {
    other = Drain(*s, report) || other;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (report.find("own presence\n") == std::string::npos) {
    std::fprintf(stderr, "lan_copy: its own presence never came back\n");
    return 3;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  // It goes on once it hears another copy, or once the test says so on its
  // input (a copy alone in its view hears no one): a minute at most.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!other && std::chrono::steady_clock::now() < end) {
    other = Drain(*s, report);
    pollfd in{0, POLLIN, 0};
    if (!other && poll(&in, 1, 20) > 0) {
      char c[64];
      if (read(0, c, sizeof c) >= 0) break;
    }
  }
  const std::string chat = "Anyone for nine holes?";
  s->SendLobbyChat(chat.c_str());
  SessionRecord game{};
  WireText(game.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, "Sunday Fourball");
  std::memset(game.bytes + SessionRecord::kCourseKeyAt, keyByte, SessionRecord::kCourseKeyBytes);
  WirePut16(game.bytes + SessionRecord::kAddressAt, AF_INET);
  WirePut16(game.bytes + SessionRecord::kAddressAt + 2, htons(45000));
  s->HostGame(game);
  // "hosted" once its chat line and its game have gone out (the own line
  // is posted when the chat leaves).
  const auto heardChat = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (report.find("chat " + chat + "\n") == std::string::npos && std::chrono::steady_clock::now() < heardChat) {
    Drain(*s, report);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("hosted\n");
  std::fflush(stdout);

  for (;;) {
    Drain(*s, report);
    pollfd in{0, POLLIN, 0};
    if (poll(&in, 1, 50) > 0) {
      char c[64];
      if (read(0, c, sizeof c) <= 0) break;
    }
  }
  s->StopHosting();
  s->Shutdown();
  Drain(*s, report);
  s.reset();
  StopSocketWindow();
  std::fputs(report.c_str(), stdout);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
