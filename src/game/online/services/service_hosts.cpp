/*
 * Fills the four service hosts from the "Network" settings, every read passing through Setting,
 * which answers kDefaultServiceHost when the key is not open, the value cannot be read or its
 * length is refused.
 */
#include "game/online/services/service_hosts.h"

#include <cstring>

#include "game/online/services/account_service.h"
#include "game/online/services/vorn_http.h"
#include "sys/registry_key.h"

std::string gTourTrakServiceHost = kDefaultServiceHost;
std::string gShotServiceHost = kDefaultServiceHost;

bool ServiceHostTextUsable(const char *text) {
  if (!text) return false;
  // Counting stops at 129, so a text of 128 characters passes while one with no end inside that
  // span is refused without reading further.
  const size_t n = strnlen(text, kServiceHostMax + 1);
  return n >= 1 && n <= kServiceHostMax;
}

namespace {

std::string Setting(RegistryKey &key, const char *name) {
  if (!key.IsOpen()) return kDefaultServiceHost;
  // One more byte than the longest host: a longer value fills the buffer
  // and is refused.
  char text[kServiceHostMax + 2] = {};
  if (!key.GetString(name, text, sizeof text)) return kDefaultServiceHost;
  text[sizeof text - 1] = '\0';
  return ServiceHostTextUsable(text) ? std::string(text) : std::string(kDefaultServiceHost);
}

}  // namespace

std::string ServiceHostSetting(const char *name) {
  RegistryKey key("Network", 1);
  std::string host = Setting(key, name);
  key.Close();
  return host;
}

void LoadServiceHosts() {
  RegistryKey key("Network", 1);
  gAccountHost = Setting(key, "AccountHost");
  gTourTrakServiceHost = Setting(key, "TourTrakHost");
  gShotServiceHost = Setting(key, "ShotServerHost");
  gVornServiceHost = Setting(key, "VornHost");
  key.Close();
}
