/*
 * Wraps Linux file calls for saving, reading back, copying and retiring whole files, and for
 * describing the drive they sit on. No state is kept between calls: each one works from its path
 * or buffer argument. Writers share one retry loop and count a write as good when the data, the
 * flush and the close all succeed. Readers take the time text from the descriptor they opened, so
 * time and content belong to the same file.
 */
#include "platform/checkpoint_disk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Filesystems that are not a disk of this machine.
bool IsNetworkFilesystem(long type) {
  // The cast drops sign extension, so magics with the top bit set, such as 0xFF534D42, still match
  // where long is 32 bits.
  switch (static_cast<uint32_t>(type)) {
    case 0x6969u:      // NFS
    case 0x517Bu:      // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
    case 0x564C:       // NCP
    case 0x65735546u:  // FUSE
      return true;
    default:
      return false;
  }
}

// Sole owner of a descriptor; copying is deleted because two owners would close the same number
// twice.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  // Closes now and reports whether the close went well.
  bool Close() {
    const int f = fd;
    // Cleared before closing, so the destructor cannot close a number the system may have handed
    // out again.
    fd = -1;
    return f < 0 || ::close(f) == 0;
  }
};

// Example: 300 s gives 3000000000 units, so high is 0 and low wraps to -1294967296, written
// "0-1294967296". A text that would be cut short counts as failure.
bool FormatTime(const struct stat &st, char *out, size_t outSize) {
  const int64_t units = static_cast<int64_t>(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
  const auto high = static_cast<int32_t>(static_cast<uint64_t>(units) >> 32);
  const auto low = static_cast<int32_t>(static_cast<uint32_t>(units));
  const int n = std::snprintf(out, outSize, "%ld%ld", static_cast<long>(high), static_cast<long>(low));
  return n > 0 && static_cast<size_t>(n) < outSize;
}

bool WriteLoop(int fd, const uint8_t *p, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes written counts as failure, since retrying could loop forever.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool CKDISK_Query(const char *folder, CheckpointDiskInfo *out) {
  struct statfs fs {};
  if (!folder || !out || ::statfs(folder, &fs) != 0) return false;
  *out = CheckpointDiskInfo{};
  out->fixedDisk = IsNetworkFilesystem(fs.f_type) ? 0 : 1;
  int fsid[2];
  static_assert(sizeof fsid == sizeof fs.f_fsid);
  std::memcpy(fsid, &fs.f_fsid, sizeof fsid);
  // Multiplying one half makes the order of the halves matter, which a plain xor would lose.
  out->serial = static_cast<uint32_t>(fsid[0]) ^ (static_cast<uint32_t>(fsid[1]) * 0x9E3779B1u);
  out->bytesPerSector = fs.f_bsize > 0 && fs.f_bsize <= (1 << 20) ? static_cast<uint32_t>(fs.f_bsize) : 0;
  // Counts are in filesystem blocks and saturate: 0x100000001 is reported as 0xFFFFFFFF, not
  // wrapped to 1.
  out->freeClusters = static_cast<uint32_t>(fs.f_bavail > 0xFFFFFFFFu ? 0xFFFFFFFFu : fs.f_bavail);
  out->totalClusters = static_cast<uint32_t>(fs.f_blocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : fs.f_blocks);
  out->maxComponentLength = static_cast<uint32_t>(fs.f_namelen);
  std::snprintf(out->fileSystemName, sizeof out->fileSystemName, "%lx", static_cast<unsigned long>(fs.f_type));
  return true;
}

void *CKDISK_AllocLocked(size_t size) {
  if (size == 0) return nullptr;
  void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap signals failure with MAP_FAILED, which is not null.
  if (p == MAP_FAILED) return nullptr;
  (void)::mlock(p, size);  // a refused lock leaves the buffer usable
  return p;
}

// Needs the size given at allocation, because the mapping's length is not stored anywhere.
void CKDISK_FreeLocked(void *buffer, size_t size) {
  if (!buffer) return;
  ::munlock(buffer, size);
  ::munmap(buffer, size);
}

bool CKDISK_Exists(const char *path) {
  struct stat st {};
  return path && *path && ::stat(path, &st) == 0;
}

int64_t CKDISK_FileSize(const char *path) {
  struct stat st {};
  if (!path || !*path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

// O_TRUNC empties an existing file at open, so after a false return the old content may be gone.
bool CKDISK_WriteWhole(const char *path, const void *buffer, size_t size, bool direct) {
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  int fd = -1;
  bool unbuffered = false;
  if (direct) {
    fd = ::open(path, flags | O_DIRECT, 0600);
    unbuffered = fd >= 0;
  }
  if (fd < 0) fd = ::open(path, flags | O_SYNC, 0600);
  if (fd < 0) return false;
  Fd file(fd);
  const auto *p = static_cast<const uint8_t *>(buffer);
  bool ok = WriteLoop(fd, p, size);
  if (!ok && unbuffered) {
    // The filesystem took the flag but refuses the transfer: write again
    // through the cache, synchronously.
    file.Close();
    // Truncates again and restarts from the first byte, dropping whatever the direct attempt
    // managed to write.
    Fd again(::open(path, flags | O_SYNC, 0600));
    if (again.fd < 0) return false;
    ok = WriteLoop(again.fd, p, size) && ::fsync(again.fd) == 0;
    return again.Close() && ok;
  }
  // O_DIRECT alone does not promise that metadata or the drive's own cache is flushed.
  ok = ok && ::fsync(fd) == 0;
  return file.Close() && ok;
}

bool CKDISK_TimeText(const char *path, char *out, size_t outSize) {
  Fd file(::open(path, O_RDONLY | O_CLOEXEC));
  struct stat st {};
  return file.fd >= 0 && ::fstat(file.fd, &st) == 0 && FormatTime(st, out, outSize);
}

int CKDISK_ReadExact(const char *path, void *buffer, size_t size, char *timeText, size_t timeSize) {
  Fd file(::open(path, O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return 1;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !FormatTime(st, timeText, timeSize)) return 2;
  auto *p = static_cast<uint8_t *>(buffer);
  size_t left = size;
  while (left > 0) {
    const ssize_t n = ::read(file.fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended early; the buffer may then be partly filled.
    if (n <= 0) return 2;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

bool CKDISK_Copy(const char *from, const char *to) {
  Fd in(::open(from, O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return false;
  // The source is read completely before the temporary is opened, so a read error leaves the
  // destination untouched.
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  for (;;) {
    const ssize_t n = ::read(in.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  const std::string temp = std::string(to) + ".tmp";
  Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (out.fd < 0) return false;
  const bool ok = WriteLoop(out.fd, bytes.data(), bytes.size()) && ::fsync(out.fd) == 0;
  // Flush and close come before the rename, so the destination name switches to finished content
  // in one step.
  if (!out.Close() || !ok || ::rename(temp.c_str(), to) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// A file that is already missing counts as deleted.
bool CKDISK_Delete(const char *path) { return path && *path && (::unlink(path) == 0 || errno == ENOENT); }

bool CKDISK_SetAside(const char *path, int keep) {
  if (!path || !*path || !CKDISK_Exists(path)) return false;
  const std::string file = path;
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
  const std::string prefix = (slash == std::string::npos ? file : file.substr(slash + 1)) + ".bad.";
  std::vector<unsigned long> numbers;
  if (DIR *d = ::opendir(folder.c_str())) {
    while (dirent *e = ::readdir(d)) {
      const std::string name = e->d_name;
      // Limits the suffix to one to nine characters, so stoul cannot overflow.
      if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 || name.compare(0, prefix.size(), prefix) != 0)
        continue;
      const std::string digits = name.substr(prefix.size());
      if (digits.find_first_not_of("0123456789") == std::string::npos) numbers.push_back(std::stoul(digits));
    }
    ::closedir(d);
  }
  // Numeric order puts 10 after 9: the back is the highest number, the front the oldest copy.
  std::sort(numbers.begin(), numbers.end());
  auto nameOf = [&](unsigned long n) { return folder + "/" + prefix + std::to_string(n); };
  unsigned long n = numbers.empty() ? 1 : numbers.back() + 1;
  // A link never replaces a copy another run set aside at the same moment.
  bool moved = false;
  for (int tries = 0; tries < 8 && !moved; ++tries, ++n) {
    // The hard link gives the file a second name, so removing the first one below keeps the
    // content. If the name is taken, the next number is tried.
    if (::link(path, nameOf(n).c_str()) == 0) {
      moved = true;
      numbers.push_back(n);
    } else if (errno != EEXIST) {
      break;
    }
  }
  ::unlink(path);
  // With copies 3, 4, 5 and keep 2, number 3 goes. A negative keep removes nothing; zero removes
  // the new copy too.
  while (keep >= 0 && numbers.size() > static_cast<size_t>(keep)) {
    ::unlink(nameOf(numbers.front()).c_str());
    numbers.erase(numbers.begin());
  }
  return moved;
}
