#include "net/comm.h"

#include <cstring>

#include "game/online/vorn_http.h"
#include "sys/registry_key.h"

namespace {

// The built-in default hosts belong to the network layer's settings, which
// are not built yet: until then the default is empty (no server). The game
// server's is the setting "GameServerHost" of the "Network" settings.
std::string gGameServerHost, gTourTrakHost, gShotServerHost;

std::string DefaultGameServerHost() {
  RegistryKey key("Network", 1);
  char text[129] = {};
  const int got = key.GetString("GameServerHost", text, sizeof text);
  key.Close();
  if (got && text[0] && text[sizeof text - 1] == '\0') return text;
  return "localhost";
}

int SetHost(std::string &host, int reset, const char *text) {
  if (reset) {
    host.clear();
    return 1;
  }
  const size_t n = text ? std::strlen(text) : 0;
  if (n < 1 || n > 128) return 0;
  host.assign(text, n);
  return 1;
}

}  // namespace

int SetGameServerHost(int reset, const char *text) { return SetHost(gGameServerHost, reset, text); }
int SetTourTrakHost(int reset, const char *text) { return SetHost(gTourTrakHost, reset, text); }
int SetShotServerHost(int reset, const char *text) { return SetHost(gShotServerHost, reset, text); }
std::string GameServerHost() { return gGameServerHost.empty() ? DefaultGameServerHost() : gGameServerHost; }
std::string TourTrakHost() { return gTourTrakHost; }
std::string ShotServerHost() { return gShotServerHost; }
int SetVornHost(int reset, const char *text) { return SetHost(gVornServiceHost, reset, text); }
std::string VornHost() { return gVornServiceHost; }
