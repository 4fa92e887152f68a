// The online services' stand-in as a program: the account manager, the
// tournament-tracking, shot and statistics services and the VORN service's
// files on 127.0.0.1, and with --game-server the Internet game server too,
// until SIGINT or SIGTERM.
//
//   standin --port-file FILE [--port N] [--log FILE] [--account NAME:PASSWORD]...
//           [--version TEXT] [--script PATH=STATUS[:TEXT][,STATUS[:TEXT]]...]...
//           [--stall PATH=MS]... [--file PATH=LOCAL_FILE]... [--vorn [--vorn-holes N]]
//           [--game-server] [--set-hosts]
//
// The port it listens on is written to the port file once it listens, and
// on the same line the game server's, when it serves one. The game server
// keeps the lobby's rooms, games and chat and logs in the same accounts
// (--account) as the account manager. With --set-hosts it also points the
// game's settings at itself: "AccountHost", "TourTrakHost", "ShotServerHost"
// and "VornHost" of "Network" become 127.0.0.1:<port> in the settings store
// the game reads, and "GameServerHost" 127.0.0.1:<its port> with
// --game-server, before the port file is written (start the game after);
// when it ends on SIGINT or SIGTERM, each of them that still names it gets
// back the value it had.
// With --vorn it serves the recorded professionals' files: its version,
// message, a games index over the sample courses and the banners; with
// --vorn-holes each game's professional first plays the first N holes of
// its course (the sample data of QRL_PROGRAM_DIR, through the game itself)
// and the pin and shot files of his strokes are served too. The
// log gets one line a request: the status, the request line, the user and
// the deciphered payload in hex.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "standin/game_server.h"
#include "standin_round.h"
#include "standin_vorn.h"
#include "platform/registry_store.h"
#include "support/standin_service.h"
#include "sys/registry_key.h"

namespace {

volatile std::sig_atomic_t gQuit = 0;
void OnSignal(int) { gQuit = 1; }

std::string Hex(const std::string &bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    out += kHex[static_cast<uint8_t>(c) >> 4];
    out += kHex[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

void LogLine(const standin::Server::Seen &seen, void *user) {
  auto *log = static_cast<std::ofstream *>(user);
  *log << seen.status << ' ' << seen.line << " user=" << Hex(seen.user) << " payload=" << Hex(seen.payload)
       << std::endl;
}

constexpr const char *kHostSettings[] = {"AccountHost", "TourTrakHost", "ShotServerHost", "VornHost"};
constexpr const char *kGameServerSetting = "GameServerHost";

// What the player's settings held before the stand-in pointed them at
// itself: put back when it ends, so trying the services on one machine
// leaves the game as it found it.
struct KeptSetting {
  const char *name;
  std::string host;  // what the stand-in set it to
  bool had = false;
  RegValue value;
};

// The settings of the English game, whose product key is "qrl3d": the
// services' at `host`, the game server's at `gameServerHost` when it runs.
bool SetHosts(const std::string &host, const std::string &gameServerHost, std::vector<KeptSetting> &kept) {
  RegistryKey::SetProductKeySource([] { return "qrl3d"; });
  RegistryKey key("Network", 1);
  bool ok = key.IsOpen();
  auto set = [&](const char *name, const std::string &value) {
    KeptSetting k{name, value};
    k.had = REGSTORE_Get(key.Path(), name, &k.value);
    kept.push_back(std::move(k));
    ok = key.SetString(name, value.c_str()) != 0 && ok;
  };
  for (const char *name : kHostSettings) set(name, host);
  if (!gameServerHost.empty()) set(kGameServerSetting, gameServerHost);
  key.Close();
  return ok;
}

// Each setting that still names the stand-in gets its former value back (or
// none, as it had); one the player changed meanwhile stays as it is.
bool RestoreHosts(const std::vector<KeptSetting> &kept) {
  const std::string path = RegistryKey::KeyPathFor("Network");
  bool ok = true;
  for (const KeptSetting &k : kept) {
    RegValue now;
    if (!REGSTORE_Get(path, k.name, &now) || now.type != RegType::String) continue;
    // Stored with its terminating zero.
    const std::string text(reinterpret_cast<const char *>(now.data.data()),
                           strnlen(reinterpret_cast<const char *>(now.data.data()), now.data.size()));
    if (text != k.host) continue;
    ok = (k.had ? REGSTORE_Set(path, k.name, k.value.type, k.value.data.data(), k.value.data.size())
                : REGSTORE_Delete(path, k.name)) &&
         ok;
  }
  return ok;
}

int Usage() {
  std::cerr << "usage: standin --port-file FILE [--port N] [--log FILE] [--account NAME:PASSWORD]...\n"
               "               [--version TEXT] [--script PATH=STATUS[:TEXT][,...]]... [--stall PATH=MS]...\n"
               "               [--file PATH=LOCAL_FILE]... [--vorn [--vorn-holes N]] [--game-server]\n"
               "               [--set-hosts]\n";
  return 2;
}

bool Split(const std::string &arg, char at, std::string &a, std::string &b) {
  const size_t i = arg.find(at);
  if (i == std::string::npos || i == 0) return false;
  a = arg.substr(0, i);
  b = arg.substr(i + 1);
  return true;
}

bool ReadFile(const std::string &name, std::string &out) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  out = all.str();
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  std::string portFile, logFile;
  int port = 0, vornHoles = 0;
  bool setHosts = false, vorn = false, gameServer = false;
  struct Pending {
    std::string kind, a, b;
  };
  std::vector<Pending> settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    }
    if (arg == "--set-hosts" || arg == "--vorn" || arg == "--game-server") {
      (arg == "--vorn" ? vorn : arg == "--game-server" ? gameServer : setHosts) = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    std::string a, b;
    if (arg == "--port-file") {
      portFile = value;
    } else if (arg == "--port") {
      port = std::atoi(value.c_str());
    } else if (arg == "--vorn-holes") {
      vornHoles = std::atoi(value.c_str());
    } else if (arg == "--log") {
      logFile = value;
    } else if (arg == "--version") {
      settings.push_back({arg, value, ""});
    } else if ((arg == "--account" && Split(value, ':', a, b)) || ((arg == "--script" || arg == "--stall" ||
                                                                    arg == "--file") && Split(value, '=', a, b))) {
      settings.push_back({arg, a, b});
    } else {
      return Usage();
    }
  }
  if (portFile.empty() || port < 0 || port > 65535 || vornHoles < 0 || vornHoles > 18) return Usage();

  standin::Server server(static_cast<uint16_t>(port));
  if (server.Port() == 0) {
    std::cerr << "standin: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  if (vorn) standin::PutVornFiles(server);
  if (vorn && vornHoles > 0) {
    // Played before the port is told: a round asked for finds them there.
    const std::vector<standin::VornIndexGame> games = standin::VornIndexGames();
    if (games.empty()) {
      std::cerr << "standin: the games index names no sample course\n";
      return 1;
    }
    for (const standin::VornIndexGame &g : games) {
      std::vector<standin::VornFile> files = standin::RecordVornRound(g, vornHoles);
      if (files.empty()) {
        std::cerr << "standin: the round on " << g.course << " could not be played\n";
        return 1;
      }
      for (standin::VornFile &f : files) server.Set(f.path, 200, std::move(f.body));
    }
  }
  // The game server: on a port of its own, its log not kept (nobody reads
  // it, and it would grow for as long as the stand-in runs).
  std::unique_ptr<gameserver::GameServer> games;
  if (gameServer) {
    games = std::make_unique<gameserver::GameServer>();
    if (games->Port() == 0) {
      std::cerr << "standin: the game server cannot listen on 127.0.0.1\n";
      return 1;
    }
    games->KeepLog(false);
  }
  for (const Pending &p : settings) {
    if (p.kind == "--account") server.AddAccount(p.a, p.b);
    if (p.kind == "--account" && games) games->AddAccount(p.a, p.b);
    if (p.kind == "--version") server.SetRequiredVersion(p.a);
    if (p.kind == "--stall") server.Stall(p.a, std::atoi(p.b.c_str()));
    if (p.kind == "--file") {
      std::string body;
      if (!ReadFile(p.b, body)) {
        std::cerr << "standin: cannot read " << p.b << "\n";
        return 1;
      }
      server.Set(p.a, 200, body);
    }
    if (p.kind == "--script") {
      std::vector<standin::Server::Reply> replies;
      std::stringstream list(p.b);
      std::string one;
      while (std::getline(list, one, ',')) {
        standin::Server::Reply r;
        r.status = std::atoi(one.c_str());
        if (const size_t colon = one.find(':'); colon != std::string::npos) r.body = one.substr(colon + 1);
        replies.push_back(r);
      }
      server.Script(p.a, replies);
    }
  }
  std::ofstream log;
  if (!logFile.empty()) {
    log.open(logFile, std::ios::app);
    if (!log) {
      std::cerr << "standin: cannot write " << logFile << "\n";
      return 1;
    }
    server.OnAnswered(LogLine, &log);
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::vector<KeptSetting> kept;
  const std::string gameServerHost = games ? games->HostText() : "";
  if (setHosts && !SetHosts(server.Host(), gameServerHost, kept)) {
    RestoreHosts(kept);
    std::cerr << "standin: cannot write the game's settings\n";
    return 1;
  }
  {
    // The port file says the stand-in is ready: it comes once the settings
    // point at it. Written whole under another name first: a reader never
    // sees half.
    const std::string part = portFile + ".part";
    std::ofstream out(part);
    out << server.Port();
    if (games) out << ' ' << games->Port();
    out << "\n";
    out.close();
    if (!out || std::rename(part.c_str(), portFile.c_str()) != 0) {
      std::cerr << "standin: cannot write " << portFile << "\n";
      if (setHosts) RestoreHosts(kept);
      return 1;
    }
  }
  std::cerr << "standin: listening on " << server.Host() << "\n";
  if (games) std::cerr << "standin: the game server listens on " << gameServerHost << "\n";
  while (!gQuit) usleep(50000);
  server.Stop();
  if (games) games->Stop();
  if (setHosts && !RestoreHosts(kept)) {
    std::cerr << "standin: cannot put the game's host settings back as they were\n";
    return 1;
  }
  return 0;
}
