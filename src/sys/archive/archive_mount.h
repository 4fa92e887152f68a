// Archive mounting and archive-backed file access. While an archive is
// mounted every open first looks for a member of that name in it and reads
// the member from memory; only a name the archive lacks is opened on disk.
// One archive is mounted at a time, with one saved level so a loader can
// mount a second archive for a moment and go back to the first.
//
// Main thread only: the mount state and the member cursor are single globals,
// so one member can be read at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

// The handle that stands for the member opened from the mounted archive.
inline constexpr JW_FileHandle kArchiveMemberHandle = -3;

// Mount state.
struct ArchiveMount {
  const uint8_t *archive = nullptr;  // whole archive image, or null
  uint32_t length = 0;               // bytes of the image
  bool owned = false;                // allocated by the mount, freed by the unmount
};
extern ArchiveMount gArchiveMount;
extern ArchiveMount gSavedArchiveMount;

// Loads the named file whole and mounts it; a mounted archive becomes the
// saved level first (overwriting the one saved before). With a buffer the
// file is loaded there (bufferSize bytes at most) and stays the caller's.
// 0, or 7 when loading failed (then nothing is mounted; the saved level
// stays).
int16_t MountArchive(JW_FileSpec *spec, const char *name, void *buffer = nullptr,
                     uint32_t bufferSize = 0);
// Frees an owned image (a failed release is fatal), then the saved level
// becomes current (a member that was open in it reads on where it stopped)
// and the saved level is cleared.
void UnmountArchive();

// -3 for a member of the mounted archive, a file handle, or 0.
JW_FileHandle ArchiveOpen(JW_FileSpec *spec, const char *name);
// 0, or 28 when fewer than count bytes could be read (from a member: the
// bytes up to its end are copied, then 28).
int16_t ArchiveRead(JW_FileHandle handle, void *buffer, int32_t count);
// Size of the file or of the open member; -1 when it cannot be had (no file,
// a failed size query). Sizes are 64-bit here: the loaders refuse a file too
// large for their 32-bit blocks instead of taking it for an empty one.
int64_t ArchiveFileSize(JW_FileHandle handle);
void ArchiveClose(JW_FileHandle handle);

// Loads a whole file (a member or a disk file). Without a buffer a block is
// allocated with the flags (JW_MemTryAllocPtr; release it with
// JW_MemFreePtr); with one, a file larger than bufferSize fails. The bytes
// behind the data of an allocated block read as zero. Null on any failure, a
// short read or a file of 2 GiB or more included. size receives the file's
// size.
uint8_t *LoadArchiveFile(JW_FileSpec *spec, const char *name, void *buffer, uint32_t bufferSize,
                         uint32_t flags, uint32_t *size);
// Loads a packed file and unpacks it. The destination holds
// UNPACK_destsize(unpacked size) bytes (a given buffer at most bufferSize);
// size receives that destination size. Null when the file is missing, not
// packed, or fails to unpack.
uint8_t *LoadArchiveFileUnpacked(JW_FileSpec *spec, const char *name, void *buffer,
                                 uint32_t bufferSize, uint32_t flags, uint32_t *size);

// Reads a text file (plain or packed) line by line.
struct ArchiveTextReader {
  uint8_t *data;     // the loaded text, owned by the reader
  uint8_t *cursor;   // next character
  uint8_t *end;      // data + size
  uint32_t size;     // loaded size
  char line[1024];   // the last line returned, zero-terminated

  // Null when the file cannot be loaded (or unpacked, with unpack set).
  static ArchiveTextReader *Open(JW_FileSpec *spec, const char *name, bool unpack);
  // The next line with its "\n", cut into pieces of at most 1023
  // characters; null at the end of the text (its end, or a zero byte).
  const char *ReadLine();
  void Rewind();
  // Releases the text and the reader.
  static void Close(ArchiveTextReader *reader);
};

// The name of the first member of the mounted archive whose text from its
// last "." on equals extension (given with its dot) without regard to case,
// copied into name (nameSize bytes); null when none or nothing is mounted.
char *FindArchiveMemberByExtension(const char *extension, char *name, size_t nameSize);

// Loads a packed file by path: the member named by the text after the last
// "\" of the mounted archive, else the file at that path under the program
// folder's drive, and unpacks it. Without a destination it returns a handle
// of UNPACK_destsize(unpacked size) bytes holding the unpacked data; with one
// (capacity bytes) it unpacks there and returns the unpacked size. 0 on
// failure, and only then.
JW_Handle LoadPackedFileByPath(const char *path, void *destination = nullptr,
                               uint32_t capacity = 0);
