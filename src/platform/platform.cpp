#include "platform/platform.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <thread>

#include "platform/winmsg.h"

extern char **environ;

namespace {

std::atomic<int> gHeadlessChoice{-1};

std::mutex gClockLock;
const PlatTestClock *gTestClock = nullptr;

std::mutex gBoxLock;
PlatMessageBoxHook gBoxHook;

// The display library shows its box in a forked process of its own and
// waits for it. That process must die with us (a box left on screen by a
// killed game, holding what it inherited), and a quit signal must be able to
// close it: it notes its id where the signal handler can read it.
std::atomic<bool> gBoxShowing{false};
std::atomic<bool> gExiting{false};
std::atomic<pid_t> *gBoxChild = nullptr;  // in memory shared with the child
pid_t gBoxParent = 0;

void BoxChildAfterFork() {
  if (!gBoxShowing.load()) return;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != gBoxParent) ::_exit(1);  // the game ended while we forked
  if (gBoxChild) gBoxChild->store(::getpid());
}

void PrepareBoxChild() {
  static std::once_flag once;
  std::call_once(once, [] {
    void *page = ::mmap(nullptr, sizeof(std::atomic<pid_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) gBoxChild = new (page) std::atomic<pid_t>(0);
    ::pthread_atfork(nullptr, nullptr, BoxChildAfterFork);
  });
  gBoxParent = ::getpid();
  if (gBoxChild) gBoxChild->store(0);
}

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

std::string PLAT_WrapBoxText(std::string_view text, size_t columns) {
  if (columns == 0) columns = 1;
  std::string out;
  size_t lineStart = 0;  // in text
  while (lineStart <= text.size()) {
    const size_t end = std::min(text.find('\n', lineStart), text.size());
    std::string_view line = text.substr(lineStart, end - lineStart);
    while (line.size() > columns) {
      // The last blank that keeps the line within the width; else the first
      // after it, so a long word (a path) is never cut.
      size_t cut = line.rfind(' ', columns);
      if (cut == std::string_view::npos || cut == 0) cut = line.find(' ', columns);
      if (cut == std::string_view::npos) break;
      out.append(line.substr(0, cut));
      out += '\n';
      line.remove_prefix(cut);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    out.append(line);
    if (end == text.size()) break;
    out += '\n';
    lineStart = end + 1;
  }
  return out;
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

  // Once the player asked the game to end, no box holds the end up: the
  // text goes to standard error and the game ends in order (exit 0), as when
  // the signal closes a box on screen.
  auto endAsAsked = [&] {
    std::fprintf(stderr, "[%s] %s\nqrl3d: asked to quit with this box up: the game ends\n", caption, text);
    std::fflush(stderr);
    if (!gExiting.load()) PLAT_ExitProcess(PLAT_EXIT_OK);
    return second;  // already ending: the box's cancel, and the end goes on
  };
  if (PLAT_QuitSignalled()) return endAsAsked();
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
    const std::string lines = PLAT_WrapBoxText(text, kPlatBoxColumns);
    box.message = lines.c_str();
    box.numbuttons = thirdText ? 3 : secondText ? 2 : 1;
    box.buttons = data;
    int pressed = 0;
    PrepareBoxChild();
    gBoxShowing.store(true);
    const int shown = SDL_ShowMessageBox(&box, &pressed);
    gBoxShowing.store(false);
    if (gBoxChild) gBoxChild->store(0);
    // Closed by a quit signal: the game ends as the player asked, in order
    // (the settings are kept), whatever the box was about.
    if (PLAT_QuitSignalled()) return endAsAsked();
    if (shown == 0) return pressed < 0 ? second : pressed;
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

void PLAT_CloseBoxOnQuit() {
  if (!gBoxShowing.load() || !gBoxChild) return;
  const pid_t child = gBoxChild->load();
  if (child > 0) ::kill(child, SIGKILL);
}

void PLAT_ExitProcess(int code) {
  gExiting.store(true);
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

namespace {

std::string Trimmed(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string Env(const char *name) {
  const char *v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

// Makes a missing folder owner-only (its parents as needed, with the
// default access); an existing folder keeps the access its owner gave it (one
// made read-only stays so). True when the folder is there and ours to write.
bool EnsureOwnFolder(const std::string &dir) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) {
    const std::filesystem::path parent = std::filesystem::path(dir).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    ::mkdir(dir.c_str(), 0700);
  }
  return PLAT_FolderProblem(dir) == 0;
}

}  // namespace

int PLAT_FolderProblem(const std::string &folder) {
  if (folder.empty()) return ENOENT;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
  }
  if (errno != ENOENT) return errno;
  // Missing: the cause is the nearest folder above that could not take it
  // (a file where a folder should be, or one the user may not write).
  std::filesystem::path up = std::filesystem::path(folder).parent_path();
  while (!up.empty()) {
    if (::stat(up.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
      return ::access(up.c_str(), W_OK | X_OK) == 0 ? ENOENT : errno;
    }
    if (errno != ENOENT) return errno;
    if (up == up.parent_path()) break;
    up = up.parent_path();
  }
  return ENOENT;
}

std::string PLAT_ConfigFolder() {
  if (std::string c = Env("QRL_CONFIG_DIR"); !c.empty()) {
    const std::string dir = Trimmed(c);
    EnsureOwnFolder(dir);
    return dir;
  }
  // The usual place first; the user's own runtime folder when that one
  // cannot be had (HOME is a file, or a home the user may not write). Never
  // a shared temporary folder.
  std::vector<std::string> places;
  if (std::string x = Env("XDG_CONFIG_HOME"); !x.empty())
    places.push_back(Trimmed(x) + "/qrl3d");
  else if (std::string h = Env("HOME"); !h.empty())
    places.push_back(Trimmed(h) + "/.config/qrl3d");
  if (std::string r = Env("XDG_RUNTIME_DIR"); !r.empty()) places.push_back(Trimmed(r) + "/qrl3d");
  for (const std::string &dir : places)
    if (EnsureOwnFolder(dir)) return dir;
  // None can be written: the first is named, and the store says why.
  return places.empty() ? std::string() : places.front();
}

std::string PLAT_DataFolder() {
  std::string base = Env("XDG_DATA_HOME");
  if (base.empty()) {
    const std::string home = Env("HOME");
    if (home.empty()) return {};
    base = Trimmed(home) + "/.local/share";
  }
  return Trimmed(base) + "/qrl3d";
}

bool PLAT_MakeDataFolder(const std::string &dir) { return !dir.empty() && EnsureOwnFolder(dir); }

std::string PLAT_DataFolderProblemText() {
  const std::string dir = PLAT_DataFolder();
  if (dir.empty()) return "there is no data folder (HOME and XDG_DATA_HOME are unset)";
  if (PLAT_MakeDataFolder(dir)) return {};
  const int problem = PLAT_FolderProblem(dir);
  return "the data folder " + dir + " cannot be written (" + std::strerror(problem ? problem : EACCES) + ")";
}
