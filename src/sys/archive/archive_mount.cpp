// Archive mounting and archive-backed file access. See archive_mount.h.
#include "sys/archive/archive_mount.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>

#include "sys/archive/archive_seams.h"
#include "sys/archive/bigfile.h"
#include "sys/archive/unpack.h"

// Serves file reads from an archive image in memory and falls back to the disk for names the image
// lacks. ArchiveOpen either points the one shared member cursor at the member's bytes or returns a
// real file handle, and the read, size and close calls tell the two apart by the handle value. The
// whole-file loader runs open, size, read and close in that order; mounting, unpacking and the
// text reader are built on it. Since the cursor is shared, a member has to be read to its end or
// given up before the next one is opened.
ArchiveMount gArchiveMount;
ArchiveMount gSavedArchiveMount;

namespace {

// The member opened from the mounted archive: its bytes and the read cursor.
struct OpenMember {
  const uint8_t *start = nullptr;
  const uint8_t *cursor = nullptr;
  const uint8_t *end = nullptr;
};
OpenMember gMember;
OpenMember gSavedMember;  // the member open in the saved archive

constexpr uint32_t kLoadFlags = 8;

// Looks a name up in the mounted archive without reporting a miss (the
// caller falls back to the disk).
const uint8_t *FindMember(const char *name, uint32_t *size) {
  if (gArchiveMount.archive == nullptr || name == nullptr) return nullptr;
  // BIG_locatedata reports a miss while this flag is nonzero. The earlier value is put back rather
  // than 1, so reporting that was already off stays off.
  const int32_t report = BIG_reporterrors;
  BIG_reporterrors = 0;
  const uint8_t *data = BIG_locatedata(gArchiveMount.archive, gArchiveMount.length, name, size);
  BIG_reporterrors = report;
  return data;
}

}  // namespace

int16_t MountArchive(JW_FileSpec *spec, const char *name, void *buffer, uint32_t bufferSize) {
  // The current mount moves aside before the load, so the new archive's own name is looked up on
  // disk and not inside the old archive. When the load then fails, the old archive stays in the
  // saved level until UnmountArchive brings it back.
  if (gArchiveMount.archive != nullptr) {
    gSavedArchiveMount = gArchiveMount;
    gSavedMember = gMember;
    gArchiveMount = ArchiveMount{};
    gMember = OpenMember{};
  }
  uint32_t size = 0;
  uint8_t *image = LoadArchiveFile(spec, name, buffer, bufferSize, kLoadFlags, &size);
  if (image == nullptr) {
    return JW_ERR_FILENOTFOUND;
  }
  gArchiveMount.archive = image;
  gArchiveMount.length = size;
  // An image in the caller's buffer is not freed by the unmount, so that buffer has to stay valid
  // as long as the archive is mounted.
  gArchiveMount.owned = buffer == nullptr;
  gMember = OpenMember{};
  return JW_ERR_NONE;
}

void UnmountArchive() {
  if (gArchiveMount.owned && gArchiveMount.archive != nullptr) {
    const JW_Error error = JW_MemFreePtr(const_cast<uint8_t *>(gArchiveMount.archive));
    if (error != JW_ERR_NONE) {
      JW_ReportError(error, true);
    }
  }
  // A member left open in the saved archive reads on where it stopped.
  gArchiveMount = gSavedArchiveMount;
  gMember = gSavedMember;
  // Without this clearing, a later unmount would restore the same image again after it had been
  // freed.
  gSavedArchiveMount = ArchiveMount{};
  gSavedMember = OpenMember{};
}

JW_FileHandle ArchiveOpen(JW_FileSpec *spec, const char *name) {
  ArchiveIdleCursor();
  if (name == nullptr) return kJW_NoFile;
  uint32_t size = 0;
  if (const uint8_t *data = FindMember(name, &size)) {
    // Members share one handle value, so opening this one while another is open redirects reads
    // through the earlier handle to these bytes.
    gMember = OpenMember{data, data, data + size};
    return kArchiveMemberHandle;
  }
  // A null spec limits the search to the mounted archive.
  if (spec == nullptr) return kJW_NoFile;
  JW_FileHandle handle = kJW_NoFile;
  if (JW_OpenFile(spec, name, JW_OPEN_READ, &handle) != JW_ERR_NONE) {
    return kJW_NoFile;
  }
  return handle;
}

int16_t ArchiveRead(JW_FileHandle handle, void *buffer, int32_t count) {
  ArchiveIdleCursor();
  // Tested before the cast to size_t below, where a negative count would become a huge one and
  // copy everything that is left.
  if (count < 0) return JW_ERR_READ;
  if (handle == kArchiveMemberHandle) {
    if (gMember.cursor == nullptr) return JW_ERR_READ;
    const size_t left = static_cast<size_t>(gMember.end - gMember.cursor);
    const size_t n = static_cast<size_t>(count) < left ? static_cast<size_t>(count) : left;
    if (n != 0) std::memcpy(buffer, gMember.cursor, n);
    // The cursor moves even on a short read: with 10 bytes left, a request for 16 copies 10,
    // leaves the cursor at the end and returns JW_ERR_READ.
    gMember.cursor += n;
    return n == static_cast<size_t>(count) ? JW_ERR_NONE : JW_ERR_READ;
  }
  if (handle == kJW_NoFile) return JW_ERR_READ;
  return JW_ReadFile(handle, buffer, count) == count ? JW_ERR_NONE : JW_ERR_READ;
}

int64_t ArchiveFileSize(JW_FileHandle handle) {
  if (handle == kArchiveMemberHandle) {
    // An empty member gives 0, because its start still points into the image; -1 means that no
    // member is open.
    return gMember.start == nullptr ? -1 : gMember.end - gMember.start;
  }
  if (handle == kJW_NoFile) return -1;
  int64_t size = 0;
  if (JW_GetFileSize64(handle, &size) != JW_ERR_NONE) return -1;
  return size;
}

void ArchiveClose(JW_FileHandle handle) {
  if (handle == kArchiveMemberHandle) {
    gMember = OpenMember{};
  } else if (handle != kJW_NoFile) {
    JW_CloseFile(handle);
  }
}

uint8_t *LoadArchiveFile(JW_FileSpec *spec, const char *name, void *buffer, uint32_t bufferSize,
                         uint32_t flags, uint32_t *size) {
  const JW_FileHandle handle = ArchiveOpen(spec, name);
  if (handle == kJW_NoFile) return nullptr;
  const int64_t bytes = ArchiveFileSize(handle);
  uint8_t *data = static_cast<uint8_t *>(buffer);
  // The reads and the blocks take 32-bit sizes: a larger file fails here
  // rather than loading as a truncated or empty one.
  if (bytes < 0 || bytes > INT32_MAX ||
      (buffer != nullptr && static_cast<uint64_t>(bytes) > bufferSize)) {
    ArchiveClose(handle);
    return nullptr;
  }
  if (buffer == nullptr) {
    // An empty file still gets a one-byte block, so that a null result can only mean failure.
    data = static_cast<uint8_t *>(
        JW_MemTryAllocPtr(bytes == 0 ? 1u : static_cast<uint32_t>(bytes), flags));
    if (data == nullptr) {
      ArchiveClose(handle);
      return nullptr;
    }
  }
  if (ArchiveRead(handle, data, static_cast<int32_t>(bytes)) != JW_ERR_NONE) {
    ArchiveClose(handle);
    // Only a block allocated here is released. A caller's buffer is left alone and may already
    // hold part of the data.
    if (buffer == nullptr) JW_MemFreePtr(data);
    return nullptr;
  }
  ArchiveClose(handle);
  if (size != nullptr) *size = static_cast<uint32_t>(bytes);
  return data;
}

uint8_t *LoadArchiveFileUnpacked(JW_FileSpec *spec, const char *name, void *buffer,
                                 uint32_t bufferSize, uint32_t flags, uint32_t *size) {
  uint32_t packedSize = 0;
  // The exclusive or flips the kLoadFlags bit, so the temporary packed block is allocated with the
  // opposite setting of that bit from the destination: flags 8 become 0, and 0 becomes 8.
  uint8_t *packed = LoadArchiveFile(spec, name, nullptr, 0, flags ^ kLoadFlags, &packedSize);
  if (packed == nullptr) return nullptr;
  const uint32_t unpacked = unpackedsize(packed, packedSize);
  const size_t destSize = UNPACK_destsize(unpacked);
  uint8_t *dest = static_cast<uint8_t *>(buffer);
  size_t capacity = bufferSize;
  // A destination size beyond 32 bits cannot be passed to the allocator; dest then stays null and
  // the failure branch below cleans up.
  if (unpacked != 0 && dest == nullptr && destSize <= UINT32_MAX) {
    dest = static_cast<uint8_t *>(JW_MemTryAllocPtr(static_cast<uint32_t>(destSize), flags));
    capacity = destSize;
  }
  if (unpacked == 0 || dest == nullptr ||
      unpackdata(packed, packedSize, dest, capacity) == 0) {
    if (buffer == nullptr && dest != nullptr) JW_MemFreePtr(dest);
    JW_MemFreePtr(packed);
    return nullptr;
  }
  JW_MemFreePtr(packed);
  if (size != nullptr) *size = static_cast<uint32_t>(destSize);
  return dest;
}

// ---- text reader -----------------------------------------------------------

ArchiveTextReader *ArchiveTextReader::Open(JW_FileSpec *spec, const char *name, bool unpack) {
  // Raw storage is taken first and the reader is constructed only after the text has loaded, so a
  // failed load frees the block without a destructor call.
  void *block = JW_MemTryAllocPtr(sizeof(ArchiveTextReader), 0);
  if (block == nullptr) return nullptr;
  uint32_t size = 0;
  uint8_t *data = unpack ? LoadArchiveFileUnpacked(spec, name, nullptr, 0, kLoadFlags, &size)
                         : LoadArchiveFile(spec, name, nullptr, 0, kLoadFlags, &size);
  if (data == nullptr) {
    JW_MemFreePtr(block);
    return nullptr;
  }
  auto *reader = new (block) ArchiveTextReader;
  reader->data = data;
  reader->cursor = data;
  reader->end = data + size;
  reader->size = size;
  reader->line[0] = '\0';
  return reader;
}

const char *ArchiveTextReader::ReadLine() {
  ArchiveIdleCursor();
  // One byte is kept for the terminator. A line of 1500 characters with its newline comes back as
  // 1023 characters and then 477, and only the second piece ends in the newline.
  const size_t room = sizeof line - 1;
  const uint8_t *limit = static_cast<size_t>(end - cursor) < room ? end : cursor + room;
  const uint8_t *p = cursor;
  // A zero byte ends the text: the zero tail behind loaded data and the
  // unpacker's slack are not lines.
  while (p < limit && *p != 0) {
    if (*p++ == '\n') break;
  }
  const size_t len = static_cast<size_t>(p - cursor);
  // The cursor has not moved here, so further calls keep returning null until Rewind.
  if (len == 0) return nullptr;
  std::memcpy(line, cursor, len);
  line[len] = '\0';
  cursor += len;
  return line;
}

void ArchiveTextReader::Rewind() { cursor = data; }

void ArchiveTextReader::Close(ArchiveTextReader *reader) {
  if (reader == nullptr) return;
  // The text goes first because its address is held in the reader. The destructor is called by
  // hand to match the placement new in Open.
  JW_MemFreePtr(reader->data);
  reader->~ArchiveTextReader();
  JW_MemFreePtr(reader);
}

// ---- lookups by extension and by path --------------------------------------

char *FindArchiveMemberByExtension(const char *extension, char *name, size_t nameSize) {
  if (gArchiveMount.archive == nullptr || extension == nullptr || name == nullptr ||
      nameSize == 0) {
    return nullptr;
  }
  const uint32_t count = BIG_count(gArchiveMount.archive, gArchiveMount.length);
  for (uint32_t i = 0; i < count; ++i) {
    // Each lookup walks the directory again from its start. The count comes from the archive
    // header, so the loop also ends at the first index the walk cannot reach.
    const char *entry = BIG_findentry(gArchiveMount.archive, gArchiveMount.length, nullptr,
                                      static_cast<int32_t>(i), nullptr, nullptr);
    if (entry == nullptr) break;
    const char *dot = std::strrchr(entry, '.');
    if (dot == nullptr) continue;
    const char *a = dot;
    const char *b = extension;
    // Testing only a for its end is enough: if the extension ends first, its zero byte differs
    // from the character in a and stops the loop. Both must then be at their end, so ".tx" does
    // not match ".txt".
    while (*a != '\0' && std::tolower(static_cast<unsigned char>(*a)) ==
                             std::tolower(static_cast<unsigned char>(*b))) {
      ++a;
      ++b;
    }
    if (*a == '\0' && *b == '\0') {
      const size_t len = std::strlen(entry);
      // A matching name that does not fit with its terminator ends the search; later members are
      // not tried.
      if (len >= nameSize) return nullptr;
      std::memcpy(name, entry, len + 1);
      return name;
    }
  }
  return nullptr;
}

JW_Handle LoadPackedFileByPath(const char *path, void *destination, uint32_t capacity) {
  ArchiveIdleCursor();
  if (path == nullptr) return 0;
  const char *slash = std::strrchr(path, '\\');
  const char *name = slash != nullptr ? slash + 1 : path;

  uint32_t packedSize = 0;
  const uint8_t *packed = FindMember(name, &packedSize);
  // Set only when the packed bytes are a block loaded here. A member's bytes belong to the mounted
  // image and must not be freed, so the cleanup below tests this pointer and not packed.
  uint8_t *fromDisk = nullptr;
  if (packed == nullptr) {
    JW_FileSpec spec{};
    if (JW_GetAppFolderSpec(&spec) != JW_ERR_NONE) return 0;
    if (slash != nullptr) {
      const size_t folderLength = static_cast<size_t>(slash - path);
      char folder[sizeof spec.folder];
      if (folderLength >= sizeof folder) return 0;
      std::memcpy(folder, path, folderLength);
      folder[folderLength] = '\0';
      // A path whose only backslash is its first character has no folder text, and the spec stays
      // at the program folder.
      if (folderLength != 0) JW_SetFolder(&spec, folder);
    }
    fromDisk = LoadArchiveFile(&spec, name, nullptr, 0, 0, &packedSize);
    if (fromDisk == nullptr) return 0;
    packed = fromDisk;
  }

  const uint32_t unpacked = unpackedsize(packed, packedSize);
  const size_t destSize = UNPACK_destsize(unpacked);
  JW_Handle handle = 0;
  uint8_t *dest = static_cast<uint8_t *>(destination);
  size_t room = capacity;
  if (dest == nullptr && unpacked != 0 && destSize <= UINT32_MAX) {
    handle = JW_MemNewHandle(static_cast<uint32_t>(destSize), 0);
    dest = static_cast<uint8_t *>(JW_MemLockHandle(handle));
    room = destSize;
  }
  if (unpacked == 0 || dest == nullptr || unpackdata(packed, packedSize, dest, room) == 0) {
    if (handle != 0) JW_MemDisposeHandle(handle);
    if (fromDisk != nullptr) JW_MemFreePtr(fromDisk);
    return 0;
  }
  if (fromDisk != nullptr) JW_MemFreePtr(fromDisk);
  // The size is nonzero after the test above, so it cannot be taken for the failure value 0.
  if (handle == 0) return unpacked;  // the caller's destination holds the data
  JW_MemUnlockHandle(handle);
  return handle;
}
