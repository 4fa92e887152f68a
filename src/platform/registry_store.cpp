#include "platform/registry_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/platform.h"

namespace {

constexpr const char *kHeader = "qrl3d registry 1";

struct Entry {
  std::string name;  // as first written
  RegValue value;
};
struct Key {
  std::string path;
  std::map<std::string, Entry> values;  // by lower-case name
};

std::mutex gLock;
std::string gFileOverride;
std::map<std::string, Key> gKeys;  // by lower-case path
bool gLoaded = false;
struct stat gLoadedStat {};
bool gDamaged = false;  // the file on disk has lines that are not well formed
// Record lines in the file, and how many of them a rewrite would drop
// (values written again, keys named again, deletions).
size_t gFileLines = 0;
size_t gStaleLines = 0;
bool gOpened = false;          // this file's first use (clean-up and checks) is done
bool gUnwritableSaid = false;  // "nothing will be kept" was said once

// Damaged copies kept beside the store ("<name>.bad.<n>"), the newest ones.
constexpr int kDamagedCopies = 5;
// A rewrite drops stale lines once they outnumber the live ones (and a few).
constexpr size_t kStaleSlack = 64;

std::string Lower(const std::string &s) {
  std::string out(s);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string NormalPath(std::string p) {
  for (char &c : p)
    if (c == '/') c = '\\';
  while (!p.empty() && p.back() == '\\') p.pop_back();
  while (!p.empty() && p.front() == '\\') p.erase(p.begin());
  return p;
}

// Empty when there is no settings folder to keep the file in.
std::string FilePathLocked() {
  if (!gFileOverride.empty()) return gFileOverride;
  const std::string folder = PLAT_ConfigFolder();
  return folder.empty() ? std::string() : folder + "/registry.txt";
}

std::string FolderOf(const std::string &file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// "registry.txt" -> "registry": the stem of the damaged copies' names.
std::string StemOf(const std::string &file) {
  std::string name = file.substr(file.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Escape(const std::string &s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c <= 0x20 || c >= 0x7F || c == '%') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // the writer only writes upper-case digits
}

// The reverse of Escape, for text only Escape can have written: printable
// characters other than space, and "%XX" escapes.
bool Unescape(std::string_view s, std::string *out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c <= 0x20 || c >= 0x7F) return false;
    if (c != '%') {
      *out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    int a = HexDigit(s[i + 1]), b = HexDigit(s[i + 2]);
    if (a < 0 || b < 0) return false;
    *out += static_cast<char>(a * 16 + b);
    i += 2;
  }
  return true;
}

bool ParseHex(std::string_view s, std::vector<uint8_t> *out) {
  if (s.size() % 2) return false;
  out->clear();
  out->reserve(s.size() / 2);
  for (size_t i = 0; i < s.size(); i += 2) {
    int a = HexDigit(s[i]), b = HexDigit(s[i + 1]);
    if (a < 0 || b < 0) return false;
    out->push_back(static_cast<uint8_t>(a * 16 + b));
  }
  return true;
}

bool SameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

Key &KeyLocked(const std::string &path) {
  Key &k = gKeys[Lower(path)];
  if (k.path.empty()) k.path = path;
  return k;
}

std::string HexOf(const std::vector<uint8_t> &data) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// The record lines: "K <path>" names the key the lines after it belong to,
// "V <name> <type> <hex>" sets a value, "D <name>" deletes one. A change is
// appended as a key line and its value line; a rewrite writes each key once.
std::string KeyLine(const std::string &path) { return "K " + Escape(path) + "\n"; }
std::string ValueLine(const Entry &e) {
  return "V " + Escape(e.name) + " " + std::to_string(static_cast<uint32_t>(e.value.type)) + " " +
         HexOf(e.value.data) + "\n";
}
std::string DeleteLine(const std::string &name) { return "D " + Escape(name) + "\n"; }

// Parses one record line into gKeys; false when it is not well formed.
// (Start-up reads every line of the file: no copies that can be spared.)
bool ParseRecordLocked(std::string_view line, Key *&current) {
  if (line.size() < 3 || line[1] != ' ') return false;
  const std::string_view rest = line.substr(2);
  if (line[0] == 'K') {
    std::string path;
    current = nullptr;
    if (!Unescape(rest, &path) || NormalPath(path) != path || path.empty()) return false;
    auto [it, added] = gKeys.try_emplace(Lower(path));
    if (added)
      it->second.path = path;
    else
      ++gStaleLines;  // named again
    current = &it->second;
    return true;
  }
  if (!current) return false;
  if (line[0] == 'D') {
    std::string name;
    if (!Unescape(rest, &name) || name.empty()) return false;
    // The deletion and the value line it undoes.
    gStaleLines += current->values.erase(Lower(name)) ? 2 : 1;
    return true;
  }
  if (line[0] != 'V') return false;
  // V <name> <type> <hex>: exactly three fields.
  const size_t a = rest.find(' ');
  const size_t b = a == std::string::npos ? a : rest.find(' ', a + 1);
  if (b == std::string::npos || rest.find(' ', b + 1) != std::string::npos) return false;
  std::string name;
  const std::string_view typeText = rest.substr(a + 1, b - a - 1);
  RegValue v;
  if (!Unescape(rest.substr(0, a), &name) || name.empty() || !ParseHex(rest.substr(b + 1), &v.data) ||
      (typeText != "1" && typeText != "3" && typeText != "4"))
    return false;
  v.type = static_cast<RegType>(typeText[0] - '0');
  if (v.type == RegType::Number && v.data.size() != 4) return false;
  auto [it, added] = current->values.try_emplace(Lower(name));
  if (added)
    it->second.name = std::move(name);
  else
    ++gStaleLines;  // written again
  it->second.value = std::move(v);
  return true;
}

// Numbers n of the damaged copies "<stem>.bad.<n>" beside the file, in order.
std::vector<unsigned long> DamagedCopies(const std::string &folder, const std::string &stem) {
  std::vector<unsigned long> numbers;
  const std::string prefix = stem + ".bad.";
  if (DIR *d = ::opendir(folder.c_str())) {
    while (dirent *e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
          name.size() > prefix.size() + 9)
        continue;
      const std::string digits = name.substr(prefix.size());
      if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
      numbers.push_back(std::stoul(digits));
    }
    ::closedir(d);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

bool ReadWhole(const std::string &file, std::string *text) {
  text->clear();
  FILE *f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  std::fclose(f);
  return true;
}

// Keeps the damaged text under a name of its own, unless the newest copy
// already holds it (another copy of the game saw the same damage). Returns
// the copy's name, empty when none could be written.
std::string KeepDamagedCopy(const std::string &file, const std::string &text) {
  const std::string folder = FolderOf(file), stem = StemOf(file);
  std::vector<unsigned long> numbers = DamagedCopies(folder, stem);
  auto nameOf = [&](unsigned long n) { return folder + "/" + stem + ".bad." + std::to_string(n); };
  if (!numbers.empty()) {
    std::string newest;
    if (ReadWhole(nameOf(numbers.back()), &newest) && newest == text) return nameOf(numbers.back());
  }
  unsigned long n = numbers.empty() ? 1 : numbers.back() + 1;
  int fd = -1;
  for (int tries = 0; tries < 8 && fd < 0; ++tries, ++n) {
    fd = ::open(nameOf(n).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return {};
  }
  if (fd < 0) return {};
  --n;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  ::close(fd);
  if (done != text.size()) {
    ::unlink(nameOf(n).c_str());
    return {};
  }
  numbers.push_back(n);
  // Only the last few are kept.
  for (size_t i = 0; i + kDamagedCopies < numbers.size(); ++i) ::unlink(nameOf(numbers[i]).c_str());
  return nameOf(n);
}

// Parses the file into gKeys. Lines that are not well formed are dropped and
// reported, and the damaged file is kept under a name of its own; the next
// write then rewrites the file whole.
void ParseLocked(const std::string &text, const std::string &file) {
  gKeys.clear();
  gFileLines = gStaleLines = 0;
  size_t bad = 0;
  Key *current = nullptr;
  size_t pos = 0;
  bool first = true;
  // A file cut short ends in the middle of a line: that line is dropped.
  const bool cut = !text.empty() && text.back() != '\n';
  const size_t whole = cut ? text.rfind('\n') + 1 : text.size();  // npos + 1 = 0
  const std::string_view all(text);
  while (pos < whole) {
    size_t end = all.find('\n', pos);
    std::string_view line = all.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      if (line != kHeader) ++bad;
      continue;
    }
    if (line.empty()) continue;
    if (ParseRecordLocked(line, current))
      ++gFileLines;
    else
      ++bad;
  }
  gDamaged = bad > 0 || cut;
  if (!gDamaged) return;
  const std::string copy = KeepDamagedCopy(file, text);
  std::string what;
  if (bad) what = std::to_string(bad) + (bad == 1 ? " line" : " lines") + " not well formed";
  if (cut) what += std::string(bad ? ", " : "") + "cut short in the middle of a line";
  std::fprintf(stderr, "qrl3d: the settings file %s is damaged (%s); its readable settings are used and %s\n",
               file.c_str(), what.c_str(),
               copy.empty() ? "the damaged file could not be kept"
                            : ("the damaged file is kept as " + copy).c_str());
}

// Lock file beside the store: shared for reading, exclusive for writing.
class FileLock {
 public:
  FileLock(const std::string &file, bool exclusive) {
    if (file.empty()) return;
    std::string lockPath = file + ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;

 private:
  int fd_ = -1;
};

// Says once that nothing will be kept, and why.
void SayUnwritableLocked(const std::string &why) {
  if (gUnwritableSaid) return;
  gUnwritableSaid = true;
  std::fprintf(stderr, "qrl3d: %s: the game runs on, but no setting will be kept\n", why.c_str());
  std::fflush(stderr);
}

std::string FolderProblem(const std::string &folder, int error) {
  return "the settings folder " + folder + " cannot be written (" + std::strerror(error) + ")";
}

// The first use of a store file: tells the user at once when its folder
// cannot be written, and removes the temporaries of rewrites that never
// finished (a run killed mid-write). No writer holds one while we hold the
// exclusive lock, so every one found is stale.
void OpenLocked(const std::string &file) {
  if (gOpened) return;
  gOpened = true;
  if (file.empty()) {
    SayUnwritableLocked("there is no settings folder (HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR are unset)");
    return;
  }
  const std::string folder = FolderOf(file);
  // The cause as it is: a home the user may not write is "permission
  // denied", not the missing folder it left behind.
  if (const int problem = PLAT_FolderProblem(folder)) {
    SayUnwritableLocked(FolderProblem(folder, problem));
    return;
  }
  FileLock fl(file, true);
  const std::string name = file.substr(file.rfind('/') + 1), prefix = name + ".tmp.";
  if (DIR *d = ::opendir(folder.c_str())) {
    while (dirent *e = ::readdir(d)) {
      const std::string entry = e->d_name;
      if (entry.size() > prefix.size() && entry.compare(0, prefix.size(), prefix) == 0 &&
          entry.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
        ::unlink((folder + "/" + entry).c_str());
    }
    ::closedir(d);
  }
}

// Brings gKeys up to date with the file (caller holds gLock and the file lock).
void RefreshLocked() {
  const std::string file = FilePathLocked();
  struct stat st {};
  if (file.empty() || ::stat(file.c_str(), &st) != 0) {
    if (gLoaded && gLoadedStat.st_ino == 0) return;  // still no file
    gKeys.clear();
    gLoaded = true;
    gLoadedStat = {};
    gDamaged = false;
    gFileLines = gStaleLines = 0;
    return;
  }
  if (gLoaded && SameFile(st, gLoadedStat)) return;
  std::string text;
  ReadWhole(file, &text);
  ParseLocked(text, file);
  gLoaded = true;
  gLoadedStat = st;
}

bool WriteAll(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes gKeys to the file whole and atomically: a temporary file, synced,
// then renamed over it (caller holds gLock and the exclusive file lock).
bool RewriteLocked(const std::string &file) {
  std::string text = std::string(kHeader) + "\n";
  size_t lines = 0;
  for (auto &[lk, key] : gKeys) {
    text += KeyLine(key.path);
    ++lines;
    for (auto &[ln, e] : key.values) {
      text += ValueLine(e);
      ++lines;
    }
  }
  const std::string tmp = file + ".tmp." + std::to_string(::getpid());
  // A fresh file of our own: never follow or reuse whatever has the name.
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    errno = e;
    return false;
  }
  ::close(fd);
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    errno = e;
    return false;
  }
  // The rename itself lasts once the folder is synced.
  int dir = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) gLoadedStat = st;
  gDamaged = false;
  gFileLines = lines;
  gStaleLines = 0;
  return true;
}

// Adds the change's lines to the end of the file and syncs them: one short
// write, so a process that dies after the call returns has its change on
// disk, and a crash of the machine mid-write leaves at most a cut last line,
// which the next start reports and drops.
bool AppendLocked(const std::string &file, const std::string &lines) {
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (!WriteAll(fd, lines) || ::fdatasync(fd) != 0) {
    const int e = errno;
    // Take back a partial line rather than leave the file cut.
    if (::ftruncate(fd, gLoadedStat.st_size) != 0) gLoadedStat = {};
    ::close(fd);
    errno = e;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0) gLoadedStat = st;
  ::close(fd);
  return true;
}

// Puts a change on disk: appended to a sound file, or the whole file
// rewritten when there is none yet, it is damaged, or stale lines have piled
// up. A start's burst of writes thus costs at most one rewrite.
// staleAdded: lines of the file the change makes stale.
bool CommitLocked(const std::string &lines, size_t linesAdded, size_t staleAdded) {
  const std::string file = FilePathLocked();
  if (file.empty()) return false;
  const size_t live = gFileLines - gStaleLines;
  const bool rewrite = gLoadedStat.st_ino == 0 || gLoadedStat.st_size == 0 || gDamaged ||
                       gStaleLines + staleAdded > live + kStaleSlack;
  bool ok;
  if (rewrite) {
    ok = RewriteLocked(file);
  } else {
    ok = AppendLocked(file, lines);
    if (ok)
      gFileLines += linesAdded, gStaleLines += staleAdded;
    else
      ok = RewriteLocked(file);  // a file that cannot be opened for writing is replaced
  }
  if (!ok) {
    const int e = errno;
    SayUnwritableLocked(FolderProblem(FolderOf(file), e));
    errno = e;
  }
  return ok;
}

}  // namespace

std::string REGSTORE_FilePath() {
  std::lock_guard<std::mutex> lock(gLock);
  return FilePathLocked();
}

void REGSTORE_UseFile(const std::string &path) {
  std::lock_guard<std::mutex> lock(gLock);
  gFileOverride = path;
  gKeys.clear();
  gLoaded = false;
  gLoadedStat = {};
  gDamaged = false;
  gFileLines = gStaleLines = 0;
  gOpened = false;
  gUnwritableSaid = false;
}

bool REGSTORE_KeyExists(const std::string &keyPath) {
  const std::string path = NormalPath(keyPath);
  std::lock_guard<std::mutex> lock(gLock);
  const std::string file = FilePathLocked();
  OpenLocked(file);
  FileLock fl(file, false);
  RefreshLocked();
  const std::string low = Lower(path);
  if (gKeys.count(low)) return true;
  // A parent of a stored key exists too.
  auto it = gKeys.lower_bound(low + "\\");
  return it != gKeys.end() && it->first.compare(0, low.size() + 1, low + "\\") == 0;
}

bool REGSTORE_CreateKey(const std::string &keyPath) {
  const std::string path = NormalPath(keyPath);
  if (path.empty()) return false;
  std::lock_guard<std::mutex> lock(gLock);
  const std::string file = FilePathLocked();
  OpenLocked(file);
  FileLock fl(file, true);
  RefreshLocked();
  if (gKeys.count(Lower(path))) return true;
  KeyLocked(path);
  return CommitLocked(KeyLine(path), 1, 0);
}

bool REGSTORE_Get(const std::string &keyPath, const std::string &name, RegValue *out) {
  const std::string path = NormalPath(keyPath);
  std::lock_guard<std::mutex> lock(gLock);
  const std::string file = FilePathLocked();
  OpenLocked(file);
  FileLock fl(file, false);
  RefreshLocked();
  auto k = gKeys.find(Lower(path));
  if (k == gKeys.end()) return false;
  auto v = k->second.values.find(Lower(name));
  if (v == k->second.values.end()) return false;
  if (out) *out = v->second.value;
  return true;
}

bool REGSTORE_Set(const std::string &keyPath, const std::string &name, RegType type,
                  const void *data, size_t size) {
  const std::string path = NormalPath(keyPath);
  if (path.empty() || name.empty()) return false;
  if (type != RegType::String && type != RegType::Binary && type != RegType::Number) return false;
  if (type == RegType::Number && size != 4) return false;
  if (size && !data) return false;
  std::lock_guard<std::mutex> lock(gLock);
  const std::string file = FilePathLocked();
  OpenLocked(file);
  FileLock fl(file, true);
  RefreshLocked();
  RegValue v;
  v.type = type;
  v.data.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
  const bool keyKnown = gKeys.count(Lower(path)) != 0;
  Key &k = KeyLocked(path);
  auto [it, added] = k.values.try_emplace(Lower(name), Entry{name, {}});
  it->second.value = std::move(v);
  return CommitLocked(KeyLine(k.path) + ValueLine(it->second), 2,
                      (keyKnown ? 1 : 0) + (added ? 0 : 1));
}

bool REGSTORE_Delete(const std::string &keyPath, const std::string &name) {
  const std::string path = NormalPath(keyPath);
  std::lock_guard<std::mutex> lock(gLock);
  const std::string file = FilePathLocked();
  OpenLocked(file);
  FileLock fl(file, true);
  RefreshLocked();
  auto k = gKeys.find(Lower(path));
  if (k == gKeys.end() || k->second.values.erase(Lower(name)) == 0) return false;
  // The key line, the deletion and the value line it undoes are all stale.
  return CommitLocked(KeyLine(k->second.path) + DeleteLine(name), 2, 3);
}

bool REGSTORE_SetNumber(const std::string &keyPath, const std::string &name, uint32_t value) {
  const uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                         static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return REGSTORE_Set(keyPath, name, RegType::Number, le, 4);
}

bool REGSTORE_SetString(const std::string &keyPath, const std::string &name, const std::string &text) {
  return REGSTORE_Set(keyPath, name, RegType::String, text.c_str(), text.size() + 1);
}
