#include "sys/pending.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace {
std::mutex gLock;
std::vector<std::string> gLog;
std::set<std::string> gSaid;
constexpr size_t kLogLimit = 4096;  // the idle step calls some every frame
}  // namespace

void NotBuiltYet(const char *service) {
  if (!service) return;
  static const bool trace = [] {
    const char *v = std::getenv("QRL_TRACE");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  std::lock_guard<std::mutex> lock(gLock);
  if (gLog.size() < kLogLimit) gLog.emplace_back(service);
  if (trace && gSaid.insert(service).second)
    std::fprintf(stderr, "qrl3d: %s is not built yet\n", service);
}

std::vector<std::string> NotBuiltLog() {
  std::lock_guard<std::mutex> lock(gLock);
  return gLog;
}

void ClearNotBuiltLog() {
  std::lock_guard<std::mutex> lock(gLock);
  gLog.clear();
}
