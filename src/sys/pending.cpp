/*
 * Logs the names of called services and prints trace lines on standard error. One mutex guards the
 * log and both sets of names already told. The log is filled whether or not tracing is on; the
 * printing needs QRL_TRACE.
 */
#include "sys/pending.h"
#include "sys/trace_stage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {
std::mutex gLock;
std::vector<std::string> gLog;
std::set<std::string> gSaid;
constexpr size_t kLogLimit = 4096;  // the idle step calls some every frame
std::set<std::string> gStages;

bool Tracing() {
  // The environment is read once, on the first call. Unset, empty or exactly "0" means off.
  static const bool trace = [] {
    const char *v = std::getenv("QRL_TRACE");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  return trace;
}
}  // namespace

void NotBuiltYet(const char *service) {
  if (!service) return;
  const bool trace = Tracing();
  std::lock_guard<std::mutex> lock(gLock);
  if (gLog.size() < kLogLimit) gLog.emplace_back(service);
  if (trace && gSaid.insert(service).second)
    std::fprintf(stderr, "qrl3d: %s is not built yet\n", service);
}

std::vector<std::string> NotBuiltLog() {
  std::lock_guard<std::mutex> lock(gLock);
  return gLog;
}

// gSaid is kept, so a service already reported is not printed again after a clear.
void ClearNotBuiltLog() {
  std::lock_guard<std::mutex> lock(gLock);
  gLog.clear();
}

void TraceStage(const char *stage) { TraceStageOnce(stage, stage); }

void TraceBox(const char *kind, const char *text) {
  if (!kind || !text || !Tracing()) return;
  std::string said = std::string(kind) + " " + text;
  for (char &c : said)
    if (c == '\n' || c == '\r') c = ' ';
  // TraceStageOnce locks gLock itself and the mutex is not recursive, so it must not be held here.
  TraceStageOnce(said.c_str(), said.c_str());
}

void TraceStageOnce(const char *name, const char *text) {
  if (!name || !text || !Tracing()) return;
  std::lock_guard<std::mutex> lock(gLock);
  if (gStages.insert(name).second) {
    std::fprintf(stderr, "qrl3d: stage %s\n", text);
    std::fflush(stderr);
  }
}
