// The online services' stand-in as a program: the account manager, the
// tournament-tracking, shot and statistics services and the VORN service's
// files on 127.0.0.1, until SIGINT or SIGTERM.
//
//   standin --port-file FILE [--port N] [--log FILE] [--account NAME:PASSWORD]...
//           [--version TEXT] [--script PATH=STATUS[:TEXT][,STATUS[:TEXT]]...]...
//           [--stall PATH=MS]... [--file PATH=LOCAL_FILE]... [--vorn [--vorn-holes N]] [--set-hosts]
//
// The port it listens on is written to the port file once it listens. With
// --set-hosts it also points the game's settings at itself: "AccountHost",
// "TourTrakHost", "ShotServerHost" and "VornHost" of "Network" become
// 127.0.0.1:<port> in the settings store the game reads (start it after).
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
#include <sstream>
#include <string>
#include <unistd.h>

#include "standin_round.h"
#include "standin_vorn.h"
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

// The settings of the English game, whose product key is "qrl3d".
bool SetHosts(const std::string &host) {
  RegistryKey::SetProductKeySource([] { return "qrl3d"; });
  RegistryKey key("Network", 1);
  bool ok = key.IsOpen();
  for (const char *name : {"AccountHost", "TourTrakHost", "ShotServerHost", "VornHost"})
    ok = key.SetString(name, host.c_str()) != 0 && ok;
  key.Close();
  return ok;
}

int Usage() {
  std::cerr << "usage: standin --port-file FILE [--port N] [--log FILE] [--account NAME:PASSWORD]...\n"
               "               [--version TEXT] [--script PATH=STATUS[:TEXT][,...]]... [--stall PATH=MS]...\n"
               "               [--file PATH=LOCAL_FILE]... [--vorn [--vorn-holes N]] [--set-hosts]\n";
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
  bool setHosts = false, vorn = false;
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
    if (arg == "--set-hosts" || arg == "--vorn") {
      (arg == "--vorn" ? vorn : setHosts) = true;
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
  for (const Pending &p : settings) {
    if (p.kind == "--account") server.AddAccount(p.a, p.b);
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
  {
    // Written whole under another name first: a reader never sees half.
    const std::string part = portFile + ".part";
    std::ofstream out(part);
    out << server.Port() << "\n";
    out.close();
    if (!out || std::rename(part.c_str(), portFile.c_str()) != 0) {
      std::cerr << "standin: cannot write " << portFile << "\n";
      return 1;
    }
  }
  if (setHosts && !SetHosts(server.Host())) {
    std::cerr << "standin: cannot write the game's settings\n";
    return 1;
  }
  std::cerr << "standin: listening on " << server.Host() << "\n";
  while (!gQuit) usleep(50000);
  server.Stop();
  return 0;
}
