#include "platform/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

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
bool gDamaged = false;  // the file on disk has unreadable lines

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

std::string FilePathLocked() {
  return gFileOverride.empty() ? PLAT_ConfigFolder() + "/registry.txt" : gFileOverride;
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
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string &s, std::string *out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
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

bool ParseHex(const std::string &s, std::vector<uint8_t> *out) {
  if (s.size() % 2) return false;
  out->clear();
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

// Parses the file into gKeys. Unreadable lines are dropped from memory but
// remembered, so the original can be kept before it is replaced.
void ParseLocked(const std::string &text, const std::string &file) {
  gKeys.clear();
  size_t bad = 0;
  Key *current = nullptr;
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      first = false;
      if (line != kHeader) ++bad;
      continue;
    }
    if (line.empty()) continue;
    if (line.size() > 2 && line[0] == 'K' && line[1] == ' ') {
      std::string path;
      if (!Unescape(line.substr(2), &path) || NormalPath(path).empty()) {
        ++bad;
        current = nullptr;
        continue;
      }
      current = &KeyLocked(NormalPath(path));
      continue;
    }
    if (line.size() > 2 && line[0] == 'V' && line[1] == ' ' && current) {
      // V <name> <type> <hex>
      size_t a = line.find(' ', 2);
      size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
      std::string name, typeText = b == std::string::npos ? "" : line.substr(a + 1, b - a - 1);
      RegValue v;
      if (b == std::string::npos || !Unescape(line.substr(2, a - 2), &name) || name.empty() ||
          !ParseHex(line.substr(b + 1), &v.data) ||
          (typeText != "1" && typeText != "3" && typeText != "4")) {
        ++bad;
        continue;
      }
      v.type = static_cast<RegType>(std::stoul(typeText));
      if (v.type == RegType::Number && v.data.size() != 4) {
        ++bad;
        continue;
      }
      current->values[Lower(name)] = Entry{name, std::move(v)};
      continue;
    }
    ++bad;
  }
  gDamaged = bad > 0;
  if (gDamaged)
    std::fprintf(stderr, "qrl3d: the settings file %s is damaged (%zu unreadable lines); "
                 "its readable settings are used and the original is kept as registry.bad\n",
                 file.c_str(), bad);
}

// Lock file beside the store: shared for reading, exclusive for writing.
class FileLock {
 public:
  FileLock(const std::string &file, bool exclusive) {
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

// Brings gKeys up to date with the file (caller holds gLock and the file lock).
void RefreshLocked() {
  const std::string file = FilePathLocked();
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    if (gLoaded && gLoadedStat.st_ino == 0) return;  // still no file
    gKeys.clear();
    gLoaded = true;
    gLoadedStat = {};
    gDamaged = false;
    return;
  }
  if (gLoaded && SameFile(st, gLoadedStat)) return;
  std::string text;
  if (FILE *f = std::fopen(file.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  ParseLocked(text, file);
  gLoaded = true;
  gLoadedStat = st;
}

bool CopyFile(const std::string &from, const std::string &to) {
  FILE *in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  ::unlink(to.c_str());
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fclose(in);
    return false;
  }
  char buf[4096];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
    if (::write(fd, buf, n) != static_cast<ssize_t>(n)) ok = false;
  std::fclose(in);
  ::close(fd);
  return ok;
}

// Writes gKeys to the file atomically (caller holds gLock and the exclusive
// file lock).
bool SaveLocked() {
  const std::string file = FilePathLocked();
  if (gDamaged) {
    CopyFile(file, file.substr(0, file.rfind('/') + 1) + "registry.bad");
    gDamaged = false;
  }
  std::string text = std::string(kHeader) + "\n";
  static const char hex[] = "0123456789ABCDEF";
  for (auto &[lk, key] : gKeys) {
    text += "K " + Escape(key.path) + "\n";
    for (auto &[ln, e] : key.values) {
      text += "V " + Escape(e.name) + " " + std::to_string(static_cast<uint32_t>(e.value.type)) + " ";
      for (uint8_t b : e.value.data) {
        text += hex[b >> 4];
        text += hex[b & 15];
      }
      text += "\n";
    }
  }
  const std::string tmp = file + ".tmp." + std::to_string(::getpid());
  // A fresh file of our own: never follow or reuse whatever has the name.
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  ::fchmod(fd, 0600);
  ::fsync(fd);
  ::close(fd);
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) gLoadedStat = st;
  return true;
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
}

bool REGSTORE_KeyExists(const std::string &keyPath) {
  const std::string path = NormalPath(keyPath);
  std::lock_guard<std::mutex> lock(gLock);
  FileLock fl(FilePathLocked(), false);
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
  FileLock fl(FilePathLocked(), true);
  RefreshLocked();
  if (gKeys.count(Lower(path))) return true;
  KeyLocked(path);
  return SaveLocked();
}

bool REGSTORE_Get(const std::string &keyPath, const std::string &name, RegValue *out) {
  const std::string path = NormalPath(keyPath);
  std::lock_guard<std::mutex> lock(gLock);
  FileLock fl(FilePathLocked(), false);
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
  FileLock fl(FilePathLocked(), true);
  RefreshLocked();
  RegValue v;
  v.type = type;
  v.data.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
  Key &k = KeyLocked(path);
  auto it = k.values.find(Lower(name));
  if (it == k.values.end())
    k.values[Lower(name)] = Entry{name, std::move(v)};
  else
    it->second.value = std::move(v);
  return SaveLocked();
}

bool REGSTORE_Delete(const std::string &keyPath, const std::string &name) {
  const std::string path = NormalPath(keyPath);
  std::lock_guard<std::mutex> lock(gLock);
  FileLock fl(FilePathLocked(), true);
  RefreshLocked();
  auto k = gKeys.find(Lower(path));
  if (k == gKeys.end() || k->second.values.erase(Lower(name)) == 0) return false;
  return SaveLocked();
}

bool REGSTORE_SetNumber(const std::string &keyPath, const std::string &name, uint32_t value) {
  const uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                         static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return REGSTORE_Set(keyPath, name, RegType::Number, le, 4);
}

bool REGSTORE_SetString(const std::string &keyPath, const std::string &name, const std::string &text) {
  return REGSTORE_Set(keyPath, name, RegType::String, text.c_str(), text.size() + 1);
}
