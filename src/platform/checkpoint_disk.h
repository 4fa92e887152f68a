// The disk calls behind the game's checkpoint files: what the drive of a
// folder is, a locked page-aligned buffer, one whole-file write that is on
// the disk when it returns, an exact read, a file's last-write time as text,
// a copy that never leaves a half-written destination, and a delete.
//
// Paths are host paths. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct CheckpointDiskInfo {
  uint32_t fixedDisk = 0;        // a local disk (not a network share)
  uint32_t serial = 0;           // the filesystem id, folded to 32 bits
  uint32_t bytesPerSector = 0;   // the filesystem's block size
  uint32_t sectorsPerCluster = 1;
  uint32_t freeClusters = 0;
  uint32_t totalClusters = 0;
  uint32_t maxComponentLength = 0;
  uint32_t fileSystemFlags = 0;
  char fileSystemName[32] = {};
};
// False when the folder's filesystem cannot be asked.
bool CKDISK_Query(const char *folder, CheckpointDiskInfo *out);

// Page-aligned, zeroed, locked in memory where the system allows it (a
// refused lock is no error); null when it cannot be had.
void *CKDISK_AllocLocked(size_t size);
void CKDISK_FreeLocked(void *buffer, size_t size);

bool CKDISK_Exists(const char *path);
// The file's length, -1 when it cannot be asked.
int64_t CKDISK_FileSize(const char *path);
// Creates or replaces the file with exactly size bytes and makes them
// durable: unbuffered (O_DIRECT) when asked and the filesystem takes it,
// else synchronous writes and a flush.
bool CKDISK_WriteWhole(const char *path, const void *buffer, size_t size, bool direct);
// The file's last-write time as 100-ns units written "%ld%ld": the high and
// then the low 32 bits, each signed. False when the file cannot be opened.
bool CKDISK_TimeText(const char *path, char *out, size_t outSize);
// Opens the file, takes its time text and reads exactly size bytes. 0 read,
// 1 the file cannot be opened, 2 it opened but is shorter or unreadable.
int CKDISK_ReadExact(const char *path, void *buffer, size_t size, char *timeText, size_t timeSize);
// Copies from over to (a temporary beside to, then a rename).
bool CKDISK_Copy(const char *from, const char *to);
bool CKDISK_Delete(const char *path);
// Sets a file that was read but refused aside as "<path>.bad.<n>" (n one
// past the highest there), so it is not offered again but can still be
// looked at; only the newest `keep` such copies stay. False when the file
// could not be moved (it is then deleted, never offered again either).
bool CKDISK_SetAside(const char *path, int keep);
