// The porting layer's synchronous file access. Every file is named by a
// file spec (volume label + folder + the drive last found for that
// label) and a plain file name. The drive is looked up by label before each
// access, so a file spec made for the game disc keeps working whichever
// drive the disc sits in.
//
// Results are porting-layer error codes (0 = success) unless said otherwise.
// Folder components may use "|" for "\"; a component beginning with "|" is
// joined without adding a separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct JW_FileSpec {
  char volumeLabel[12];  // compared without regard to case
  char folder[260];      // "\MORVEK\DATA": no drive, begins with "\"
  char driveRoot[4];     // "X:\" of the drive last found for the label, or ""
};
static_assert(sizeof(JW_FileSpec) == 12 + 260 + 4, "labels, folders and roots keep their sizes");

// A file handle: a positive value of the platform layer; 0 is "not open",
// and -3 is kept free for the archive layer's member handle.
using JW_FileHandle = int32_t;
inline constexpr JW_FileHandle kJW_NoFile = 0;

enum : int {
  JW_OPEN_READ = 1,        // existing file
  JW_OPEN_WRITE = 2,       // create always, truncating
  JW_OPEN_READ_WRITE = 3,  // existing file
};

enum : int { JW_SEEK_BEGIN = 0, JW_SEEK_CURRENT = 1, JW_SEEK_END = 2 };

// Volumes and file specs.
int JW_ResolveVolume(JW_FileSpec *spec);               // 1 found, 0 not
int16_t JW_FindGameCdDrive(char label[12]);            // 0 or 8
int16_t JW_SetVolumeLabel(JW_FileSpec *spec, const char *label);
int16_t JW_CopyName(const char *source, char *dest, size_t destSize);
int16_t JW_GetFolderName(const JW_FileSpec *spec, char *buffer, size_t bufferSize);
int16_t JW_SetFolder(JW_FileSpec *spec, const char *path);
int16_t JW_AppendFolder(JW_FileSpec *spec, const char *component);
int16_t JW_GetAppFolderSpec(JW_FileSpec *spec);
// The host path of a file in the spec's folder (for the library's own file
// calls): 0, 8 when the volume is missing, 7 when the path does not fit.
int16_t JW_GetFilePath(JW_FileSpec *spec, const char *name, char *buffer, size_t bufferSize);

// A component that came from outside the game's own code (a saved game, a
// network record, a player's typing) must be one plain name: not empty, not
// "." or "..", no "\", "/", "|" or ":" in it. Appending it refuses anything
// else with 7 and leaves the file spec as it was.
bool JW_IsPlainName(const char *name);
int16_t JW_AppendPlainFolder(JW_FileSpec *spec, const char *name);

// Folders and enumeration.
bool JW_FolderExists(JW_FileSpec *spec);
int16_t JW_GetIndexedFolder(JW_FileSpec *spec, char *name, size_t nameSize, int index);
int16_t JW_GetIndexedFile(JW_FileSpec *spec, char *name, size_t nameSize, int index);
// Every file JW_GetIndexedFile gives from index 1 on, in its order, from one
// listing of the folder; 0 or its error.
int16_t JW_ListFiles(JW_FileSpec *spec, std::vector<std::string> &names);
// Appends name to the spec's folder (the spec is changed) and creates it:
// 0 when created or already a folder, 8 when the volume is missing, else the
// error of the failed creation.
int16_t JW_CreateFolder(JW_FileSpec *spec, const char *name);

// Files. Only the name and extension of a file name are used: a folder part
// in it is ignored. Deleting is the exception: it takes a plain name only
// (JW_IsPlainName) and refuses anything else with 7, so a listed name that
// holds a "\" can never delete the file its last part names.
int16_t JW_DeleteFile(JW_FileSpec *spec, const char *name);
bool JW_FileExists(JW_FileSpec *spec, const char *name);
int16_t JW_CreateFile(JW_FileSpec *spec, const char *name, uint32_t type, uint32_t creator,
                      int32_t unused, JW_FileHandle *handle);
int16_t JW_OpenFile(JW_FileSpec *spec, const char *name, int mode, JW_FileHandle *handle);
int16_t JW_CloseFile(JW_FileHandle handle);
// The size as the game's 32-bit calls take it: a file of 2 GiB or more fails
// (1) and leaves size as it was. JW_GetFileSize64 gives any size.
int16_t JW_GetFileSize(JW_FileHandle handle, int32_t *size);
int16_t JW_GetFileSize64(JW_FileHandle handle, int64_t *size);
int32_t JW_ReadFile(JW_FileHandle handle, void *buffer, int32_t count);   // bytes read
int32_t JW_WriteFile(JW_FileHandle handle, const void *buffer, int32_t count);  // bytes written
int16_t JW_SetFilePos(JW_FileHandle handle, int mode, int32_t offset);
// Replaces name in the spec's folder with the bytes given, through a
// temporary file and a rename, so a crash mid-write leaves the old file; the
// new file keeps the old one's mode (and owner, where allowed). When the
// folder cannot take the temporary (a read-only install) but the file itself
// can be written, the bytes are written over it in place. systemError, when
// given, receives the errno behind a failure (0 when there is none).
int16_t JW_ReplaceFile(JW_FileSpec *spec, const char *name, const void *bytes, int32_t count,
                       int *systemError = nullptr);
// 1 on success, 0 on failure (an existing destination makes it fail; a
// destination left half written is removed).
int JW_CopyFile(JW_FileSpec *source, JW_FileSpec *dest, const char *name);
// The porting-layer code of the last failure of this layer's calls (11 when
// a file to be created already existed; 0 after a call that succeeded in
// creating or opening), as the golfer copy needs to tell "already there" from
// a real failure.
int16_t JW_LastFileError();

// Record streams: one reader works on a file and on a memory buffer.
// Memory transfers run on a cursor that knows its end.
struct JW_MemCursor {
  uint8_t *pos;
  uint8_t *end;
};
enum : int {
  JW_STREAM_FILE_READ = 0,   // target: JW_FileHandle*
  JW_STREAM_FILE_WRITE = 1,  // target: JW_FileHandle*
  JW_STREAM_MEM_WRITE = 2,   // target: JW_MemCursor*; buffer -> cursor
  JW_STREAM_MEM_READ = 3,    // target: JW_MemCursor*; cursor -> buffer
  JW_STREAM_FILE_SKIP = 4,   // target: JW_FileHandle*; count bytes forward
};
// 1 on success, 0 on failure (a short transfer, a transfer past the end of a
// memory cursor, an unknown operation).
int JW_FileStreamOp(int op, void *target, void *buffer, int32_t count);

// Disk-activity sampler (the idle step runs it).
void JW_SampleDiskActivity();
bool JW_DiskBusy();  // more than 4 operations per second
void JW_WaitForDiskIdle(float seconds);
// What the disk wait runs each turn (the sound service); none by default.
void JW_SetDiskWaitService(void (*service)());
// Forgets the sampler's state (tests).
void JW_ResetDiskActivity();
