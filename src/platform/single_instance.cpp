#include "platform/single_instance.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/winmsg.h"

namespace {

std::mutex gLock;
int gLockFd = -1;
bool gListening = false;

// Empty without a config folder.
std::string InFolder(const char *name) {
  const std::string folder = PLAT_ConfigFolder();
  return folder.empty() ? folder : folder + "/" + name;
}
std::string LockPath() { return InFolder("instance.lock"); }
std::string RequestPath() { return InFolder("instance.fifo"); }

// A shell folder window that happens to carry the title does not count.
void ShowByTitle(const std::string &title) {
  PlatHwnd w = PLAT_FindWindow(nullptr, title.c_str());
  if (!w) return;
  char cls[50];
  PLAT_GetClassName(w, cls, sizeof cls);
  if (std::strcmp(cls, "CabinetWClass") == 0) return;
  PLAT_ShowWindow(w, SW_SHOWMAXIMIZED);
  PLAT_SetForegroundWindow(w);
}

void Listen(int fd) {
  std::string pending;
  char buf[256];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    pending.append(buf, static_cast<size_t>(n));
    if (pending.size() > 4096) pending.clear();  // nonsense: drop it
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (line.rfind("show\t", 0) == 0) ShowByTitle(line.substr(5));
    }
  }
  ::close(fd);
}

// A process forked from ours (a library's message box runs in one) must not
// keep the lock: killed with us or not, it would make every later start
// think a copy runs. Closing the child's descriptor leaves ours locked.
std::atomic<int> gForkedLockFd{-1};
void CloseLockInChild() {
  const int fd = gForkedLockFd.load();
  if (fd >= 0) ::close(fd);
}

// The holder written into the lock file: "<process id> <start time>".
void WriteHolder(int fd) {
  char line[64];
  const uint32_t pid = PLAT_GetProcessId();
  const int n = std::snprintf(line, sizeof line, "%u %llu\n", pid,
                              static_cast<unsigned long long>(PLAT_ProcessStartTime(pid)));
  if (::ftruncate(fd, 0) == 0 && n > 0) {
    const ssize_t written = ::pwrite(fd, line, static_cast<size_t>(n), 0);
    (void)written;  // the holder is a hint for a later start; the lock is what counts
  }
}

// True when the lock file names a game that still runs (or names none that
// can be read: then the lock is taken at its word).
bool HolderRuns(int fd) {
  char line[64] = {};
  const ssize_t n = ::pread(fd, line, sizeof line - 1, 0);
  if (n <= 0) return true;
  unsigned pid = 0;
  unsigned long long start = 0;
  if (std::sscanf(line, "%u %llu", &pid, &start) != 2 || pid == 0) return true;
  return PLAT_ProcessExists(pid, start);
}

int OpenLock(const std::string &path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

bool PLAT_InstanceLockAcquire() {
  std::lock_guard<std::mutex> lock(gLock);
  if (gLockFd >= 0) return true;
  const std::string path = LockPath();
  if (path.empty()) return true;  // no config folder: nothing to guard with
  int fd = OpenLock(path);
  if (fd < 0) return true;  // a folder that cannot be written (the store says so)
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Held, but by no running game (a process that inherited the lock and
    // outlived the copy that took it): a fresh lock file takes its place.
    if (HolderRuns(fd)) {
      ::close(fd);
      return false;
    }
    ::close(fd);
    ::unlink(path.c_str());
    fd = OpenLock(path);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return false;
    }
    std::fprintf(stderr, "qrl3d: the lock %s was held by no running copy of the game: taken over\n",
                 path.c_str());
  }
  WriteHolder(fd);
  gLockFd = fd;
  static std::once_flag atFork;
  std::call_once(atFork, [] { ::pthread_atfork(nullptr, nullptr, CloseLockInChild); });
  gForkedLockFd.store(fd);
  if (!gListening) {
    const std::string fifo = RequestPath();
    if (::mkfifo(fifo.c_str(), 0600) == 0 || errno == EEXIST) {
      struct stat st {};
      if (::stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        // Opened for reading and writing, before anyone can ask, so the pipe
        // never reports its end while no second copy has it open.
        int pipe = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        if (pipe >= 0) {
          gListening = true;
          std::thread(Listen, pipe).detach();
        }
      }
    }
  }
  return true;
}

bool PLAT_InstanceRequestShow(const char *title) {
  const std::string path = RequestPath();
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  std::string name = title ? title : "";
  for (char &c : name)
    if (c == '\n') c = ' ';
  const std::string line = "show\t" + name + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return ok;
}

void PLAT_InstanceLockRelease() {
  std::lock_guard<std::mutex> lock(gLock);
  gForkedLockFd.store(-1);
  if (gLockFd >= 0) ::close(gLockFd);
  gLockFd = -1;
}
