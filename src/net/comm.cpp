#include "net/comm.h"

#include <arpa/inet.h>

#include <cstring>

#include "game/online/services/service_hosts.h"
#include "game/online/services/vorn_http.h"
#include "sys/registry_key.h"

namespace {

// The game server's host is the setting "GameServerHost" of the "Network"
// settings unless the command line named one; the online services' hosts
// are read at start (service_hosts.h) and the command line replaces them.
std::string gGameServerHost;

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

// Reset, a service's host goes back to its setting (else "localhost").
int SetServiceHost(std::string &host, const char *setting, int reset, const char *text) {
  if (reset) {
    host = ServiceHostSetting(setting);
    return 1;
  }
  const size_t n = text ? std::strlen(text) : 0;
  if (n < 1 || n > 128) return 0;
  host.assign(text, n);
  return 1;
}

}  // namespace

int SetGameServerHost(int reset, const char *text) { return SetHost(gGameServerHost, reset, text); }
int SetTourTrakHost(int reset, const char *text) { return SetServiceHost(gTourTrakServiceHost, "TourTrakHost", reset, text); }
int SetShotServerHost(int reset, const char *text) { return SetServiceHost(gShotServiceHost, "ShotServerHost", reset, text); }
std::string GameServerHost() { return gGameServerHost.empty() ? DefaultGameServerHost() : gGameServerHost; }
uint32_t LanAddressSetting() {
  RegistryKey key("Network", 1);
  char text[32] = {};
  const int got = key.GetString("LanAddress", text, sizeof text);
  key.Close();
  in_addr a{};
  if (!got || text[sizeof text - 1] != '\0' || inet_pton(AF_INET, text, &a) != 1) return 0;
  return ntohl(a.s_addr);
}
std::string TourTrakHost() { return gTourTrakServiceHost; }
std::string ShotServerHost() { return gShotServiceHost; }
int SetVornHost(int reset, const char *text) { return SetServiceHost(gVornServiceHost, "VornHost", reset, text); }
std::string VornHost() { return gVornServiceHost; }
