#include "platform/files_config.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "platform/registry_store.h"

namespace {

std::string Trim(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

namespace {
std::mutex gMutex;
std::chrono::steady_clock::time_point gAsked;
bool gHaveAsked = false;
std::string &Cached() {
  static std::string &cached = *new std::string();  // kept through the process's end
  return cached;
}
}  // namespace

void PLAT_FilesForgetDiscFolder() {
  std::lock_guard<std::mutex> lock(gMutex);
  gHaveAsked = false;
}

std::string PLAT_FilesConfiguredDiscFolder() {
  if (const char *dir = std::getenv("QRL_DISC_DIR"); dir && *dir) return Trim(dir);
  // The store is asked at most twice a second: every file access looks the
  // drives up, and a disc folder set in the store is not changed that often.
  std::lock_guard<std::mutex> lock(gMutex);
  std::string &cached = Cached();
  const auto now = std::chrono::steady_clock::now();
  if (!gHaveAsked || now - gAsked > std::chrono::milliseconds(500)) {
    RegValue v;
    cached.clear();
    if (REGSTORE_Get("Platform", "Disc Folder", &v) && v.type == RegType::String) {
      std::string text(v.data.begin(), v.data.end());
      while (!text.empty() && text.back() == '\0') text.pop_back();
      cached = text.empty() ? text : Trim(text);
    }
    gAsked = now;
    gHaveAsked = true;
  }
  return cached;
}
