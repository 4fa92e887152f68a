#include "platform/platform.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

extern char **environ;

namespace {

std::atomic<int> gHeadlessChoice{-1};

std::mutex gClockLock;
const PlatTestClock *gTestClock = nullptr;

std::mutex gBoxLock;
PlatMessageBoxHook gBoxHook;

bool EnvIsSet(const char *name) {
  const char *v = std::getenv(name);
  return v && *v && std::string(v) != "0";
}

}  // namespace

bool PLAT_IsHeadless() {
  int c = gHeadlessChoice.load();
  if (c < 0) {
    bool headless = EnvIsSet("QRL_HEADLESS") ||
                    (!EnvIsSet("DISPLAY") && !EnvIsSet("WAYLAND_DISPLAY"));
    c = headless ? 1 : 0;
    int expected = -1;
    gHeadlessChoice.compare_exchange_strong(expected, c);
    c = gHeadlessChoice.load();
  }
  return c == 1;
}

void PLAT_ForceHeadless(bool headless) { gHeadlessChoice.store(headless ? 1 : 0); }

// The test clock's functions are copied under the lock and called after it is
// released: they may read the clock themselves, and a thread sleeping on the
// test clock must not shut other threads out of reading it.
static std::function<uint32_t()> TestClockNow() {
  std::lock_guard<std::mutex> lock(gClockLock);
  return gTestClock ? gTestClock->now : nullptr;
}

static std::function<void(uint32_t)> TestClockSleep() {
  std::lock_guard<std::mutex> lock(gClockLock);
  return gTestClock ? gTestClock->sleep : nullptr;
}

uint32_t PLAT_GetTickCount() {
  if (auto now = TestClockNow()) return now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  return static_cast<uint32_t>(ms);
}

void PLAT_Sleep(uint32_t ms) {
  if (auto sleep = TestClockSleep()) {
    sleep(ms);
    return;
  }
  if (ms == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PLAT_SetTestClock(const PlatTestClock *clock) {
  std::lock_guard<std::mutex> lock(gClockLock);
  gTestClock = clock;
}

int PLAT_MessageBox(const char *text, const char *caption, uint32_t type) {
  if (!text) text = "";
  if (!caption) caption = "";
  PlatMessageBoxHook hook;
  {
    std::lock_guard<std::mutex> lock(gBoxLock);
    hook = gBoxHook;
  }
  if (hook) return hook(text, caption, type);

  const uint32_t buttons = type & 0xF;
  int first = PLAT_IDOK, second = PLAT_IDCANCEL;
  const char *firstText = "OK", *secondText = nullptr, *thirdText = nullptr;
  int third = 0;
  if (buttons == PLAT_MB_OKCANCEL) {
    secondText = "Cancel";
  } else if (buttons == PLAT_MB_RETRYCANCEL) {
    first = PLAT_IDRETRY, firstText = "Retry", secondText = "Cancel";
  } else if (buttons == PLAT_MB_YESNO) {
    first = PLAT_IDYES, firstText = "Yes", second = PLAT_IDNO, secondText = "No";
  } else if (buttons == PLAT_MB_ABORTRETRYIGNORE) {
    first = PLAT_IDABORT, firstText = "Abort", second = PLAT_IDRETRY, secondText = "Retry";
    third = PLAT_IDIGNORE, thirdText = "Ignore";
  }

  if (!PLAT_IsHeadless()) {
    SDL_MessageBoxButtonData data[3] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, first, firstText},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, second, secondText ? secondText : ""},
        {0, third, thirdText ? thirdText : ""},
    };
    SDL_MessageBoxData box{};
    const uint32_t icon = type & PLAT_MB_ICONMASK;
    box.flags = icon == PLAT_MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                : icon == PLAT_MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    box.title = caption;
    box.message = text;
    box.numbuttons = thirdText ? 3 : secondText ? 2 : 1;
    box.buttons = data;
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) == 0) return pressed < 0 ? second : pressed;
    // No display after all: fall through to standard error.
  }
  std::fprintf(stderr, "[%s] %s\n", caption, text);
  std::fflush(stderr);
  return first;
}

void PLAT_SetMessageBoxHook(PlatMessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(gBoxLock);
  gBoxHook = std::move(hook);
}

bool PLAT_MessageBoxHookSet() {
  std::lock_guard<std::mutex> lock(gBoxLock);
  return static_cast<bool>(gBoxHook);
}

size_t PLAT_PageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

void *PLAT_PageAlloc(size_t bytes) {
  if (bytes == 0) bytes = 1;
  const size_t page = PLAT_PageSize();
  if (bytes > SIZE_MAX - page) return nullptr;
  const size_t rounded = (bytes + page - 1) / page * page;
  void *p = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void PLAT_PageFree(void *pages, size_t bytes) {
  if (!pages) return;
  if (bytes == 0) bytes = 1;
  const size_t page = PLAT_PageSize();
  munmap(pages, (bytes + page - 1) / page * page);
}

void PLAT_ExitProcess(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

void PLAT_TerminateProcess(int code) {
  std::fflush(nullptr);
  ::_exit(code);
}

uint32_t PLAT_GetProcessId() { return static_cast<uint32_t>(::getpid()); }

// Whether a thread of the process other than its leader has not ended yet.
static bool OtherThreadsLive(uint32_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%u/task", pid);
  std::error_code ec;
  for (const auto &task : std::filesystem::directory_iterator(path, ec)) {
    const std::string name = task.path().filename().string();
    if (name == std::to_string(pid)) continue;
    FILE *f = std::fopen((task.path() / "stat").c_str(), "r");
    if (!f) continue;  // gone meanwhile
    char buf[512];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    const char *state = std::strrchr(buf, ')');
    if (state && state[1] == ' ' && state[2] != 'Z' && state[2] != 'X') return true;
  }
  return false;
}

uint64_t PLAT_ProcessStartTime(uint32_t pid) {
  if (pid == 0) return 0;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
  FILE *f = std::fopen(path, "r");
  if (!f) return 0;
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // The command name may hold blanks and brackets: fields start after the
  // last ')'. The start time is field 22, the 20th after the name.
  const char *p = std::strrchr(buf, ')');
  if (!p) return 0;
  ++p;
  for (int field = 3; field < 22 && *p; ++field) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
  }
  while (*p == ' ') ++p;
  uint64_t start = std::strtoull(p, nullptr, 10);
  // A zombie has ended already, but only once every thread has: the leader
  // shows as a zombie as soon as its own thread is gone, while the others
  // may still be ending and still hold the process's files (its locks).
  const char *state = std::strrchr(buf, ')');
  if (state && state[1] == ' ' && state[2] == 'Z' && !OtherThreadsLive(pid)) return 0;
  return start ? start : 1;
}

bool PLAT_ProcessExists(uint32_t pid, uint64_t startTime) {
  const uint64_t now = PLAT_ProcessStartTime(pid);
  if (now == 0) return false;
  return startTime == 0 || now == startTime;
}

std::string PLAT_ExecutablePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.is_absolute()) return {};
  return exe.string();
}

uint32_t PLAT_SpawnProcess(const std::string &path, const std::vector<std::string> &args) {
  if (path.empty() || path[0] != '/') return 0;
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(path.c_str()));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  // Only the standard streams go over: a lock or file of ours left open in
  // the new program would outlive us there.
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return 0;
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  return failed ? 0 : static_cast<uint32_t>(pid);
}

std::string PLAT_ProgramFolder() {
  if (const char *dir = std::getenv("QRL_PROGRAM_DIR"); dir && *dir) {
    std::string s(dir);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

std::string PLAT_ConfigFolder() {
  std::string dir;
  if (const char *c = std::getenv("QRL_CONFIG_DIR"); c && *c) {
    dir = c;
  } else {
    std::string base;
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x)
      base = x;
    else if (const char *h = std::getenv("HOME"); h && *h)
      base = std::string(h) + "/.config";
    else if (const char *r = std::getenv("XDG_RUNTIME_DIR"); r && *r)
      base = r;  // the user's own runtime folder; never a shared temporary one
    else
      return {};
    dir = base + "/qrl3d";
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Made owner-only when missing; an existing folder keeps the access its
  // owner gave it (one made read-only stays so).
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) {
    const std::filesystem::path parent = std::filesystem::path(dir).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    ::mkdir(dir.c_str(), 0700);
  }
  return dir;
}
