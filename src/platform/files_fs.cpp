#include "platform/files_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/files_config.h"
#include "platform/platform.h"

namespace {

// ---- roots -----------------------------------------------------------------

// The tables below are never destroyed: the preferences are saved through
// this layer while the process ends, after ordinary globals may be gone.
std::mutex gRootsMutex;
std::optional<std::vector<PlatFilesRoot>> &TestRoots() {
  static auto *roots = new std::optional<std::vector<PlatFilesRoot>>();
  return *roots;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string_view s) {
  std::string r(s);
  for (char &c : r) c = Lower(c);
  return r;
}

std::vector<PlatFilesRoot> DefaultRoots() {
  std::vector<PlatFilesRoot> roots;
  PlatFilesRoot hd;
  hd.letter = 'C';
  hd.kind = PlatRootKind::Fixed;
  hd.path = PLAT_ProgramFolder();
  const char *label = std::getenv("QRL_DISK_LABEL");
  hd.label = (label && *label) ? label : "QRL3D";
  if (hd.label.size() > kPlatMaxLabel) hd.label.resize(kPlatMaxLabel);
  // The program folder may be a read-only install and is lost with the
  // build: what the game writes goes to the player's own data folder.
  hd.writable = PLAT_DataFolder();
  if (hd.writable == hd.path) hd.writable.clear();
  roots.push_back(hd);
  std::string disc = PLAT_FilesConfiguredDiscFolder();
  if (!disc.empty()) {
    PlatFilesRoot d;
    d.letter = 'D';
    d.kind = PlatRootKind::Disc;
    d.path = disc;
    roots.push_back(d);
  }
  return roots;
}

std::optional<PlatFilesRoot> FindRoot(char letter) {
  letter = Upper(letter);
  for (const auto &r : PLAT_FilesRoots())
    if (Upper(r.letter) == letter) return r;
  return std::nullopt;
}

// Says once per folder why a configured disc folder holds no disc: a player
// who set the folder up would otherwise see only "no disc" prompts.
void NoteNoDiscLabel(const std::string &root, const char *why) {
  static std::mutex lock;
  static auto *told = new std::vector<std::string>();
  std::lock_guard<std::mutex> hold(lock);
  if (std::find(told->begin(), told->end(), root) != told->end()) return;
  told->push_back(root);
  std::fprintf(stderr, "qrl3d: the disc folder %s %s; no disc is in the drive\n", root.c_str(),
               why);
}

// The first line of the disc's label file, trimmed; false when the folder is
// not there, the label file is missing or unreadable, or the label is empty
// (an empty label is no disc).
bool ReadDiscLabel(const std::string &root, std::string &label) {
  struct stat st{};
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::ifstream in(root + "/" + kPlatDiscLabelFile);
  if (!in) {
    NoteNoDiscLabel(root, "has no readable label file \".label\"");
    return false;
  }
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  size_t b = line.find_first_not_of(" \t");
  line = (b == std::string::npos) ? std::string() : line.substr(b);
  if (line.empty()) {
    NoteNoDiscLabel(root, "has an empty label in \".label\"");
    return false;
  }
  if (line.size() > kPlatMaxLabel) line.resize(kPlatMaxLabel);
  label = line;
  return true;
}

// ---- name cache ------------------------------------------------------------

struct DirCache {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  bool racy = true;  // scanned too close to the last change to trust a miss
  std::unordered_map<std::string, std::string> byLower;  // first in sorted order wins
};

std::mutex gCacheMutex;
std::unordered_map<std::string, DirCache> &Cache() {
  static auto *cache = new std::unordered_map<std::string, DirCache>();
  return *cache;
}

bool SameTime(const timespec &a, const timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int ScanDir(const std::string &dir, const struct stat &st, DirCache &cache) {
  std::vector<PlatDirEntry> entries;
  int err = PLAT_FilesList(dir, entries);
  if (err) return err;
  cache = DirCache{};
  cache.dev = st.st_dev;
  cache.ino = st.st_ino;
  cache.mtime = st.st_mtim;
  // A folder changed within the last two seconds may change again without
  // its time stamp moving (coarse file-system clocks): then a miss is checked
  // again by a fresh scan instead of being trusted.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  cache.racy = (now.tv_sec - st.st_mtim.tv_sec) < 2;
  for (const auto &e : entries) cache.byLower.emplace(LowerCopy(e.name), e.name);
  return 0;
}

std::string Join(const std::string &dir, const std::string &name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Finds the entry of dir that matches name without regard to case.
// 0 and the actual spelling, or ENOENT / another errno.
int MatchInDir(const std::string &dir, const std::string &name, std::string &actual) {
  struct stat st{};
  if (::stat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  const std::string key = LowerCopy(name);
  std::lock_guard<std::mutex> lock(gCacheMutex);
  auto it = Cache().find(dir);
  bool fresh = false;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // A racy scan is redone once the folder has been quiet long enough, so the
  // cache settles on a snapshot it can trust.
  if (it == Cache().end() || it->second.dev != st.st_dev || it->second.ino != st.st_ino ||
      !SameTime(it->second.mtime, st.st_mtim) ||
      (it->second.racy && now.tv_sec - st.st_mtim.tv_sec >= 2)) {
    DirCache c;
    if (int err = ScanDir(dir, st, c)) return err;
    it = Cache().insert_or_assign(dir, std::move(c)).first;
    fresh = true;
  }
  for (int pass = 0; pass < 2; ++pass) {
    auto hit = it->second.byLower.find(key);
    if (hit != it->second.byLower.end()) {
      // An unchanged folder scanned well after its last change is trusted;
      // otherwise the entry is checked before it is used.
      struct stat est{};
      if (!it->second.racy || ::lstat(Join(dir, hit->second).c_str(), &est) == 0) {
        actual = hit->second;
        return 0;
      }
    } else if (!it->second.racy || fresh) {
      return ENOENT;
    }
    if (fresh) return ENOENT;
    DirCache c;
    if (int err = ScanDir(dir, st, c)) return err;
    it->second = std::move(c);
    fresh = true;
  }
  return ENOENT;
}

// Splits rel into components; refuses "..".
int SplitRel(std::string_view rel, std::vector<std::string> &parts) {
  std::string cur;
  auto flush = [&]() -> int {
    if (cur.empty() || cur == ".") {
      cur.clear();
      return 0;
    }
    if (cur == "..") return EACCES;
    parts.push_back(cur);
    cur.clear();
    return 0;
  };
  for (char c : rel) {
    if (c == '\\' || c == '/' || c == '|') {
      if (int e = flush()) return e;
    } else if (c == '\0') {
      return EINVAL;
    } else {
      cur.push_back(c);
    }
  }
  return flush();
}

void SortEntries(std::vector<PlatDirEntry> &entries) {
  std::sort(entries.begin(), entries.end(), [](const PlatDirEntry &a, const PlatDirEntry &b) {
    const size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
      char x = Lower(a.name[i]), y = Lower(b.name[i]);
      if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
  });
}

void ForgetParent(const std::string &path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return;
  PLAT_FilesForget(slash == 0 ? std::string("/") : path.substr(0, slash));
}

}  // namespace

// ---- roots -----------------------------------------------------------------

void PLAT_FilesSetRoots(const std::vector<PlatFilesRoot> &roots) {
  std::lock_guard<std::mutex> lock(gRootsMutex);
  if (roots.empty())
    TestRoots().reset();
  else
    TestRoots() = roots;
}

std::vector<PlatFilesRoot> PLAT_FilesRoots() {
  {
    std::lock_guard<std::mutex> lock(gRootsMutex);
    if (TestRoots()) return *TestRoots();
  }
  return DefaultRoots();
}

bool PLAT_FilesVolumeLabel(char letter, std::string &label) {
  auto root = FindRoot(letter);
  if (!root) return false;
  if (root->kind == PlatRootKind::Disc) return ReadDiscLabel(root->path, label);
  if (!PLAT_IsFolder(root->path)) return false;
  label = root->label;
  return true;
}

bool PLAT_FilesIsDiscDrive(char letter) {
  auto root = FindRoot(letter);
  return root && root->kind == PlatRootKind::Disc;
}

bool PLAT_FilesRootPath(char letter, std::string &path) {
  auto root = FindRoot(letter);
  if (!root) return false;
  path = root->path;
  return true;
}

char PLAT_FilesProgramDrive() {
  const std::string program = PLAT_ProgramFolder();
  for (const auto &r : PLAT_FilesRoots())
    if (r.kind == PlatRootKind::Fixed && r.path == program) return Upper(r.letter);
  return 'C';
}

// ---- resolution ------------------------------------------------------------

int PLAT_FilesResolve(const std::string &root, std::string_view rel, bool lastMayBeNew,
                      std::string &out) {
  std::vector<std::string> parts;
  if (int e = SplitRel(rel, parts)) return e;
  // The common case costs one call: the path exists as written.
  std::string direct = root;
  for (const auto &p : parts) direct = Join(direct, p);
  struct stat st{};
  if (::lstat(direct.c_str(), &st) == 0) {
    out = direct;
    return 0;
  }
  std::string cur = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = (i + 1 == parts.size());
    std::string actual;
    int err = MatchInDir(cur, parts[i], actual);
    if (err == ENOENT && last && lastMayBeNew) {
      actual = parts[i];
    } else if (err) {
      return err;
    }
    cur = Join(cur, actual);
    if (cur.size() >= 4096) return ENAMETOOLONG;
  }
  out = cur;
  return 0;
}

void PLAT_FilesForget(const std::string &hostDir) {
  std::lock_guard<std::mutex> lock(gCacheMutex);
  Cache().erase(hostDir);
}

void PLAT_FilesForgetAll() {
  std::lock_guard<std::mutex> lock(gCacheMutex);
  Cache().clear();
}

int PLAT_FilesList(const std::string &hostDir, std::vector<PlatDirEntry> &out) {
  out.clear();
  DIR *d = ::opendir(hostDir.c_str());
  if (!d) return errno;
  while (dirent *e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    PlatDirEntry entry;
    entry.name = e->d_name;
    entry.hidden = e->d_name[0] == '.';
    if (e->d_type == DT_DIR) {
      entry.isDir = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st{};
      entry.isDir = ::stat(Join(hostDir, entry.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  SortEntries(out);
  return 0;
}

// ---- plain file calls ------------------------------------------------------

int PLAT_FileOpen(const std::string &path, int how, int32_t &handle) {
  int flags = O_CLOEXEC;
  switch (how) {
    case PLAT_OPEN_WRITE_NEW: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case PLAT_OPEN_READ_WRITE: flags |= O_RDWR; break;
    case PLAT_OPEN_CREATE_NEW: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    default: flags |= O_RDONLY; break;
  }
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return errno;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  if (fd < 3) {  // keep 0 free for "not open"
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int err = errno;
    ::close(fd);
    if (moved < 0) return err;
    fd = moved;
  }
  if (flags & O_CREAT) ForgetParent(path);
  handle = fd;
  return 0;
}

int PLAT_FileClose(int32_t handle) {
  if (handle < 3) return EBADF;
  return ::close(handle) == 0 ? 0 : errno;
}

// Reads or writes until count bytes moved, the end of the file, or an error
// (a short count when some bytes moved before it, else -1).
template <typename Byte, typename Op>
static int64_t TransferAll(int32_t handle, Byte *p, size_t count, Op op) {
  if (handle < 3) {
    errno = EBADF;
    return -1;
  }
  size_t done = 0;
  while (done < count) {
    ssize_t n = op(handle, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done ? static_cast<int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t PLAT_FileRead(int32_t handle, void *buffer, size_t count) {
  return TransferAll(handle, static_cast<char *>(buffer), count,
                     [](int fd, char *at, size_t n) { return ::read(fd, at, n); });
}

int64_t PLAT_FileWrite(int32_t handle, const void *buffer, size_t count) {
  return TransferAll(handle, static_cast<const char *>(buffer), count,
                     [](int fd, const char *at, size_t n) { return ::write(fd, at, n); });
}

int PLAT_FileSeek(int32_t handle, int64_t offset, int whence, int64_t &pos) {
  if (handle < 3) return EBADF;
  int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
  if (w < 0) return EINVAL;
  off_t r = ::lseek(handle, static_cast<off_t>(offset), w);
  if (r < 0) return errno;
  pos = r;
  return 0;
}

int PLAT_FileSize(int32_t handle, int64_t &size) {
  if (handle < 3) return EBADF;
  struct stat st{};
  if (::fstat(handle, &st) != 0) return errno;
  size = st.st_size;
  return 0;
}

int PLAT_FileSync(int32_t handle) {
  if (handle < 3) return EBADF;
  return ::fsync(handle) == 0 ? 0 : errno;
}

int PLAT_FileTakeModeOf(int32_t handle, const std::string &path) {
  if (handle < 3) return EBADF;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (::fchown(handle, st.st_uid, st.st_gid) != 0) {
    // Only the superuser may give a file away; anyone else keeps the mode.
  }
  return ::fchmod(handle, st.st_mode & 07777) == 0 ? 0 : errno;
}

int PLAT_FileDelete(const std::string &path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
  if (::unlink(path.c_str()) != 0) return errno;
  ForgetParent(path);
  return 0;
}

int PLAT_FileRename(const std::string &from, const std::string &to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  ForgetParent(from);
  ForgetParent(to);
  return 0;
}

int PLAT_MakeFolder(const std::string &path) {
  if (::mkdir(path.c_str(), 0755) != 0) return errno;
  ForgetParent(path);
  return 0;
}

bool PLAT_IsFolder(const std::string &path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PLAT_IsFile(const std::string &path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint32_t PLAT_FilesSystemError(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return 112;
    case EEXIST: return 80;
    case ENODEV:
    case ENXIO:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return 15;
    case EACCES:
    case EPERM:
    case EROFS: return 5;
    case EISDIR: return 5;
    case ENAMETOOLONG: return 206;
    case EINVAL: return 87;
    default: return 31;  // a device failure of some other kind
  }
}

namespace {
PlatDiskOperationsSource gDiskSource = nullptr;
}

bool PLAT_FilesDiskOperations(uint32_t &total) { return gDiskSource && gDiskSource(total); }

void PLAT_FilesSetDiskOperationsSource(PlatDiskOperationsSource source) { gDiskSource = source; }

// ---- drives with a writable folder ----------------------------------------

namespace {

// Marks a root's file the player deleted: a hidden entry beside where the
// writable copy would be, so the root's copy is not read again.
constexpr std::string_view kGonePrefix = ".gone.";

std::string GoneMark(const std::string &dir, const std::string &name) {
  return Join(dir, std::string(kGonePrefix) + LowerCopy(name));
}

std::string RelOf(const std::vector<std::string> &parts, size_t count) {
  std::string rel;
  for (size_t i = 0; i < count; ++i) {
    rel += '/';
    rel += parts[i];
  }
  return rel;
}

std::string BaseName(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when the writable folder marks the entry parts[] as deleted.
bool IsGone(const std::string &writable, const std::vector<std::string> &parts) {
  if (parts.empty()) return false;
  std::string dir;
  if (PLAT_FilesResolve(writable, RelOf(parts, parts.size() - 1), false, dir) != 0) return false;
  struct stat st{};
  return ::lstat(GoneMark(dir, parts.back()).c_str(), &st) == 0;
}

// The writable folder's path for parts[], its folders made as the root has
// them; the last component may be new (spelt as an existing entry of either
// folder when there is one).
int CreatePath(const PlatFilesRoot &root, const std::vector<std::string> &parts, std::string &out) {
  if (!PLAT_MakeDataFolder(root.writable)) {
    const int problem = PLAT_FolderProblem(root.writable);
    return problem ? problem : EACCES;
  }
  std::string cur = root.writable;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::string actual;
    int err = MatchInDir(cur, parts[i], actual);
    if (err == ENOENT) {
      std::string theirs;
      const bool inRoot = PLAT_FilesResolve(root.path, RelOf(parts, i + 1), false, theirs) == 0;
      if (!last && !(inRoot && PLAT_IsFolder(theirs))) return ENOENT;  // a folder neither has
      actual = inRoot ? BaseName(theirs) : parts[i];
      if (!last) {
        err = PLAT_MakeFolder(Join(cur, actual));
        if (err && err != EEXIST) return err;
      }
    } else if (err) {
      return err;
    }
    if (last) ::unlink(GoneMark(cur, actual).c_str());  // written anew: no longer gone
    cur = Join(cur, actual);
    if (cur.size() >= 4096) return ENAMETOOLONG;
  }
  out = cur;
  return 0;
}

// Copies a root's file to where the writable folder keeps it, through a
// temporary file, so a failed copy leaves nothing that passes for the file.
int CopyUp(const std::string &from, const std::string &to) {
  int32_t in = 0, out = 0;
  if (int err = PLAT_FileOpen(from, PLAT_OPEN_READ, in)) return err;
  const std::string temp = to + ".copy";
  if (int err = PLAT_FileOpen(temp, PLAT_OPEN_WRITE_NEW, out)) {
    PLAT_FileClose(in);
    return err;
  }
  std::vector<char> buffer(1 << 16);
  int err = 0;
  for (;;) {
    const int64_t n = PLAT_FileRead(in, buffer.data(), buffer.size());
    if (n < 0) {
      err = errno ? errno : EIO;
      break;
    }
    if (n == 0) break;
    if (PLAT_FileWrite(out, buffer.data(), static_cast<size_t>(n)) != n) {
      err = errno ? errno : EIO;
      break;
    }
  }
  PLAT_FileClose(in);
  if (!err) err = PLAT_FileSync(out);
  const int closed = PLAT_FileClose(out);
  if (!err) err = closed;
  if (!err) err = PLAT_FileRename(temp, to);
  if (err) PLAT_FileDelete(temp);
  return err;
}

}  // namespace

int PLAT_FilesResolveOn(char letter, std::string_view rel, PlatFileUse use, std::string &out) {
  const auto root = FindRoot(letter);
  if (!root) return ENODEV;
  if (root->writable.empty())
    return PLAT_FilesResolve(root->path, rel, use == PlatFileUse::Create || use == PlatFileUse::Locate, out);
  std::vector<std::string> parts;
  if (int e = SplitRel(rel, parts)) return e;
  if (use == PlatFileUse::Create) return CreatePath(*root, parts, out);
  // The player's copy first; the root's unless the player deleted it.
  if (PLAT_FilesResolve(root->writable, rel, false, out) == 0) return 0;
  std::string theirs;
  int err = IsGone(root->writable, parts) ? ENOENT : PLAT_FilesResolve(root->path, rel, false, theirs);
  if (err == 0 && use == PlatFileUse::Update && !PLAT_IsFolder(theirs)) {
    if ((err = CreatePath(*root, parts, out)) != 0) return err;
    return CopyUp(theirs, out);
  }
  if (err == 0) {
    out = theirs;
    return 0;
  }
  if (use == PlatFileUse::Locate && err == ENOENT) return CreatePath(*root, parts, out);
  return err;
}

int PLAT_FilesListOn(char letter, std::string_view rel, std::vector<PlatDirEntry> &out) {
  out.clear();
  const auto root = FindRoot(letter);
  if (!root) return ENODEV;
  std::string dir;
  if (root->writable.empty()) {
    if (int err = PLAT_FilesResolve(root->path, rel, false, dir)) return err;
    return PLAT_FilesList(dir, out);
  }
  std::vector<PlatDirEntry> mine, theirs;
  std::string myDir, theirDir;
  const int myErr = PLAT_FilesResolve(root->writable, rel, false, myDir) == 0 && PLAT_IsFolder(myDir)
                        ? PLAT_FilesList(myDir, mine)
                        : ENOENT;
  int theirErr = PLAT_FilesResolve(root->path, rel, false, theirDir);
  if (theirErr == 0) theirErr = PLAT_FilesList(theirDir, theirs);
  if (myErr && theirErr) return theirErr;
  std::unordered_map<std::string, bool> seen;  // lower-case names taken, or gone
  for (auto &e : mine) {
    if (e.name.compare(0, kGonePrefix.size(), kGonePrefix) == 0) {
      seen.emplace(e.name.substr(kGonePrefix.size()), true);
      continue;
    }
    seen.emplace(LowerCopy(e.name), true);
    out.push_back(std::move(e));
  }
  for (auto &e : theirs)
    if (seen.emplace(LowerCopy(e.name), true).second) out.push_back(std::move(e));
  SortEntries(out);
  return 0;
}

int PLAT_FilesDeleteOn(char letter, std::string_view rel) {
  const auto root = FindRoot(letter);
  if (!root) return ENODEV;
  std::string mine, theirs;
  if (root->writable.empty()) {
    if (int err = PLAT_FilesResolve(root->path, rel, false, mine)) return err;
    return PLAT_FileDelete(mine);
  }
  std::vector<std::string> parts;
  if (int e = SplitRel(rel, parts)) return e;
  if (parts.empty()) return EISDIR;
  const bool haveMine = PLAT_FilesResolve(root->writable, rel, false, mine) == 0;
  const bool haveTheirs =
      !IsGone(root->writable, parts) && PLAT_FilesResolve(root->path, rel, false, theirs) == 0;
  if (!haveMine && !haveTheirs) return ENOENT;
  if (haveMine)
    if (int err = PLAT_FileDelete(mine)) return err;
  if (haveTheirs) {
    if (PLAT_IsFolder(theirs)) return EISDIR;
    std::string at;
    if (int err = CreatePath(*root, parts, at)) return err;
    const size_t slash = at.find_last_of('/');
    int32_t mark = 0;
    if (int err = PLAT_FileOpen(GoneMark(at.substr(0, slash), BaseName(at)), PLAT_OPEN_WRITE_NEW, mark))
      return err;
    PLAT_FileClose(mark);
  }
  return 0;
}
