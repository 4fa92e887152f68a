// The library's file stack, lowest first:
//
//   handle layer (FILEPC_*): a table of open files, read and written in
//     chunks under one lock per drive; plain files, mapped files and memory
//     handles over archive members. Pages, paths, drives and directories.
//   file system (FILESYS_*, FILE_queue*): one worker thread per device with a
//     priority-ordered queue of operations; callers queue, then wait, poll,
//     call back, cancel and finally collect. Open archives are mapped once;
//     their members open as "archive|member" or by the plain member name.
//   device files (DEVFILE_*): each queued operation as one synchronous call;
//     large reads and writes go in pieces of 8192 bytes.
//   buffered stdio files (SFILE_*): a small reader and writer over stdio.
//
// Host paths carry no drive letters: every path belongs to device 0. The
// sector size comes from statvfs (2048 when unknown); the no-buffering and
// sequential flags are hints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "sys/cora/cora_page.h"

// ---- handle layer ----------------------------------------------------------------

enum : uint32_t {
  FILEPC_READ = 0x001,
  FILEPC_WRITE = 0x002,  // also makes a mapping writable
  FILEPC_SHAREREAD = 0x004,
  FILEPC_SHAREWRITE = 0x008,
  // Creation: neither open an existing file; CREATE alone a new one (it must
  // not exist); both create or replace; TRUNCATE alone empty an existing one.
  FILEPC_CREATE = 0x010,
  FILEPC_TRUNCATE = 0x020,
  FILEPC_NOBUFFER = 0x100,
  FILEPC_SEQUENTIAL = 0x200,
  FILEPC_WRITETHROUGH = 0x400,
  FILEPC_MAPPED = 0x800,  // the whole file mapped; cleared when no view could be made
};

inline constexpr int32_t FILEPC_DEFAULTCHUNK = 16384;
inline constexpr int32_t FILEPC_DEFAULTSECTOR = 2048;
inline constexpr int32_t FILEPC_PATHSIZE = 260;

// The system error of the calling thread's last handle call (an errno value;
// a bad handle sets EBADF). 0 after a call that went well.
int32_t FILEPC_geterror();
void FILEPC_seterror(int32_t error);

// Starts the table with count entries (64 when 0); a table already there is
// shut down first.
void FILEPC_init(int32_t count);
void FILEPC_shutdown();
int32_t FILEPC_ready();

// The chunk size an open uses: 16384 for 0, the sector size when chunk is not
// larger, else chunk rounded up to whole sectors (16384 for sector 0).
int32_t FILEPC_chunksize(int32_t chunk, int32_t sector);
// Bytes per sector of the disk holding path (2048 when it cannot be asked).
int32_t FILEPC_sectorsize(const char *path);

// Handles are the complement of their table index (-1, -2, ...); 0 is none.
int32_t FILEPC_open(const char *name, uint32_t mode, int32_t chunk, int32_t *handle);
int32_t FILEPC_openmemory(const void *address, int32_t size, int32_t device, int32_t chunk,
                          int32_t *handle);
int32_t FILEPC_read(int32_t handle, void *buffer, int32_t count);
// A handle without write access moves nothing; a mapped file never grows.
int32_t FILEPC_write(int32_t handle, const void *buffer, int32_t count);
// Clamps to 0..size; returns 1 (0 for a bad handle).
int32_t FILEPC_seek(int32_t handle, int32_t position);
int32_t FILEPC_tell(int32_t handle);
int32_t FILEPC_close(int32_t handle);
// Only for a file without a view: the end at the current position, then the
// position moves to position.
int32_t FILEPC_setend(int32_t handle, int32_t position);
int32_t FILEPC_info(int32_t handle, uint32_t *mode, int32_t *chunk, int32_t *size);
// Clears the busy byte, so a running read stops after its current chunk;
// returns the old value.
int32_t FILEPC_cancel(int32_t handle);
void *FILEPC_mapaddress(int32_t handle);
int32_t FILEPC_device(int32_t handle);
int32_t FILEPC_lock(int32_t handle);
int32_t FILEPC_unlock(int32_t handle);
int32_t FILEPC_delete(const char *name);

// Paths, drives and directories.
// The absolute, lexically normalised path; on failure the path itself is
// copied and 0 returned.
int32_t FILEPC_fullpath(const char *path, char *buffer, size_t size);
// Cuts a copy of path after its root ("/", "X:\" or "\\server\share\").
void FILEPC_root(const char *path, char *root);
// The drive letter of the disk holding path: host disks have none (0); the
// root of the path is written to root.
int32_t FILEPC_driveofpath(const char *path, char *root);
int32_t FILEPC_driveletter(const char *path);
int32_t FILEPC_drivenumber(const char *path);
// Free bytes for the caller on the disk holding root, saturated at
// 0xFFFFFFFF; 0 on failure.
uint32_t FILEPC_freespace(const char *root);

// Both report through ERROR_hook on failure; getdirectory's buffer holds at
// least 512 bytes.
int32_t setdirectory(const char *path);
int32_t getdirectory(char *buffer);

// ---- file system -----------------------------------------------------------------

enum : int32_t {
  FILEOP_OPEN = 0,
  FILEOP_CLOSE = 1,
  FILEOP_READ = 2,
  FILEOP_WRITE = 3,
  FILEOP_SIZE = 4,
  FILEOP_SETEND = 5,
  FILEOP_EXISTS = 6,
  FILEOP_DELETE = 7,
  FILEOP_MARKER = 8,
  FILEOP_OPENARCHIVE = 9,
  FILEOP_CLOSEARCHIVE = 10,
};

// Open modes of FILE_queueopen.
enum : int32_t {
  FILE_READONLY = 1,  // shared read; a failed open then looks into open archives
  FILE_CREATE = 2,    // read and write, the file must not exist
  FILE_TRUNCATE = 4,  // read and write, emptied (with CREATE: create or replace)
  FILE_MAPPED = 8,
  FILE_UNBUFFERED = 16,
  FILE_SEQUENTIAL = 32,
};

inline constexpr int32_t FILESYS_DEVICES = 32;
// Bytes per operation record when the pool is sized: the pool is the page-
// rounded block of operations x FILEOP_RECORDSIZE, and holds every whole
// record of it.
inline constexpr int32_t FILEOP_RECORDSIZE = 48;

// Called on the device thread when an operation completes; state -1 for a
// cancelled one.
using FILEOP_CALLBACK = void (*)(int32_t id, int32_t state, intptr_t value);
using FILESYS_ATOMICFN = intptr_t (*)(int32_t priority, void *argument);

// Returns 1. Starts the handle layer (handles entries, 64 when 0) and the
// operation pool (operations, 64 when 0); nothing when already started.
int32_t FILESYS_init(int32_t handles, int32_t unused, int32_t operations);
void FILESYS_shutdown();

// Queueing: each returns the operation id, 0 when no record could be had.
// Priority 0..255, smaller first; value goes to the callback.
int32_t FILE_queueopen(const char *name, int32_t mode, int32_t priority, intptr_t value);
int32_t FILE_queueexists(const char *name, int32_t priority, intptr_t value);
int32_t FILE_queuedelete(const char *name, int32_t priority, intptr_t value);
int32_t FILE_queueclose(int32_t handle, int32_t priority, intptr_t value);
int32_t FILE_queuesize(int32_t handle, int32_t priority, intptr_t value);
int32_t FILE_queuesetend(int32_t handle, int32_t position, int32_t priority, intptr_t value);
int32_t FILE_queueread(int32_t handle, int32_t position, void *buffer, int32_t count,
                       int32_t priority, intptr_t value);
int32_t FILE_queuewrite(int32_t handle, int32_t position, const void *buffer, int32_t count,
                        int32_t priority, intptr_t value);
int32_t FILE_queuemarker(int32_t device, int32_t priority, intptr_t value);
int32_t FILE_queueopenarchive(const char *name, int32_t unused, int32_t priority, intptr_t value);
int32_t FILE_queueclosearchive(int32_t archiveid, int32_t priority, intptr_t value);

// 0 queued or running; -1 cancelled; 1 or -2 completed; -3 unknown.
int32_t FILESYS_opstatus(int32_t id);
// Waits until the operation is done; returns its status (-3 for id 0 or a
// device that does not run). The main thread keeps the synchronous tasks
// running while it waits.
int32_t FILESYS_waitop(int32_t id);
// Collects the result and recycles the record; exactly once per operation.
intptr_t FILESYS_completeop(int32_t id);
void FILESYS_callbackop(int32_t id, FILEOP_CALLBACK callback);
// 1 when the operation was cancelled.
int32_t FILESYS_cancelop(int32_t id);
int32_t FILESYS_setoppriority(int32_t id, int32_t priority);
int32_t FILESYS_operror(int32_t id);
intptr_t FILESYS_opuserdata(int32_t id);
int32_t FILESYS_opdevice(int32_t id);
// Runs function(priority, argument) on the calling thread with the device
// reserved: meanwhile its thread starts only operations at priority or more
// urgent.
intptr_t FILESYS_atomic(FILESYS_ATOMICFN function, int32_t device, int32_t priority,
                        void *argument);

// Records on the free list; the device's next sequence number and (tests) a
// way to set it.
int32_t FILESYS_freeops();
uint32_t FILESYS_sequence(int32_t device);
void FILESYS_setsequence(int32_t device, uint32_t sequence);

// Opens path with the handle layer; a name "archive|member" or, with
// searcharchives, a plain name the disk lacks is looked up in the open
// archives. Returns the handle or 0.
int32_t FILE_openpath(const char *path, uint32_t mode, int32_t searcharchives);

int32_t FILESYS_fullpath(const char *name, char *buffer);
int32_t FILE_devicefromname(const char *name);
int32_t FILE_devicefromhandle(int32_t handle);
void *FILE_mapaddress(int32_t handle);
uint32_t FILESYS_logicaldrives();
int32_t FILESYS_driveofpath(const char *path, char *root);
int32_t FILESYS_driveletter(const char *path);
uint32_t FILESYS_freespace(const char *root);
[[noreturn]] void exitprogram();
int32_t registerexit(void (*function)());

// ---- device files ---------------------------------------------------------------

int32_t DEVFILE_open(const char *name, int32_t mode, int32_t priority, int32_t *handle);
int32_t DEVFILE_read(int32_t handle, int32_t position, void *buffer, int32_t count,
                     int32_t priority);
int32_t DEVFILE_write(int32_t handle, int32_t position, const void *buffer, int32_t count,
                      int32_t priority);
int32_t DEVFILE_close(int32_t handle, int32_t priority);
int32_t DEVFILE_size(int32_t handle, int32_t priority);
int32_t DEVFILE_setend(int32_t handle, int32_t position, int32_t priority);
int32_t DEVFILE_exists(const char *name, int32_t priority);
int32_t DEVFILE_delete(const char *name, int32_t priority);
int32_t DEVFILE_openarchive(const char *name, int32_t unused, int32_t priority, int32_t *archiveid);
int32_t DEVFILE_closearchive(int32_t archiveid, int32_t priority);

// ---- buffered stdio files ----------------------------------------------------------

struct SFILE {
  FILE *file;
  int32_t position;
  int32_t size;
  uint8_t *readptr;
  uint8_t *endptr;
  int32_t writing;
  int32_t cleared;
  uint8_t buffer[4096];
};

// "con:..." names use standard input (reading) or output (writing).
SFILE *SFILE_openread(const char *name);
SFILE *SFILE_openwrite(const char *name);
int32_t SFILE_close(SFILE *record);
int32_t SFILE_read(SFILE *record, void *buffer, int32_t count);
int32_t SFILE_seek(SFILE *record, int32_t position);
int32_t SFILE_size(SFILE *record);
int32_t SFILE_tell(SFILE *record);
