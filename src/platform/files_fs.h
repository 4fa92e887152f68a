// The file system as the game sees it: drive letters with volume labels,
// folder paths written with "\" (or "|"), and names matched without regard
// to case, as the game's data names are written in mixed case.
//
// Drives are a table of labelled roots. By default:
//   C:  the program folder (fixed), label QRL_DISK_LABEL or "QRL3D".
//   D:  the game disc (removable): a folder named by QRL_DISC_DIR, else by
//       the registry store's value "Disc Folder" under "Platform". The disc is
//       "in the drive" while that folder exists and carries the label file
//       ".label" (its first line is the volume label).
// Tests may replace the table.
//
// Plain POSIX file calls sit here too, so nothing above the platform layer
// talks to the operating system directly. Errors come back as the operating
// system's errno values; PLAT_FilesSystemError turns them into the system
// error numbers the porting layer maps to its own codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- labelled roots ---------------------------------------------------------

enum class PlatRootKind : uint8_t { Fixed, Disc };

struct PlatFilesRoot {
  char letter = 'C';          // 'A'..'Z', stored upper case
  PlatRootKind kind = PlatRootKind::Fixed;
  std::string path;           // host folder of the root
  std::string label;          // fixed roots: the label; disc roots: read from the label file
  // Fixed roots: the folder that takes every write below the root and is
  // read before it (the user's data folder), so the root itself is never
  // written; empty: the root is written in place.
  std::string writable;
};

// Name of the label file at the root of a disc folder.
inline constexpr const char *kPlatDiscLabelFile = ".label";
inline constexpr size_t kPlatMaxLabel = 11;

// Replaces the table (tests). An empty vector goes back to the default table.
void PLAT_FilesSetRoots(const std::vector<PlatFilesRoot> &roots);
// The table as it stands now (the default one is rebuilt from the
// environment and the registry store on every call, so a disc folder
// configured while the game runs is seen at the next probe).
std::vector<PlatFilesRoot> PLAT_FilesRoots();

// Label of the volume in a drive. False when there is no such drive or no
// volume in it (a disc folder without its label file, or with an empty
// label: that folder is named once on standard error). Never prompts.
bool PLAT_FilesVolumeLabel(char letter, std::string &label);
// True for a removable (disc) drive.
bool PLAT_FilesIsDiscDrive(char letter);
// Host folder of a drive's root; false when there is no such drive.
bool PLAT_FilesRootPath(char letter, std::string &path);
// Letter of the drive that holds the program folder.
char PLAT_FilesProgramDrive();

// ---- path resolution -------------------------------------------------------

// Turns a path below a root ("\DATA\Menus\x.fsh", "|" and "/" also separate)
// into a host path, matching every component without regard to case. With
// lastMayBeNew the last component need not exist (it keeps the caller's
// spelling unless a differently cased entry exists). ".." is never accepted
// and "." and empty components are skipped, so nothing escapes the root.
// Returns 0 or an errno value (ENOENT, ENOTDIR, ENAMETOOLONG, EACCES...).
int PLAT_FilesResolve(const std::string &root, std::string_view rel, bool lastMayBeNew,
                      std::string &out);

// Forgets what the name cache knows of a folder (after a change made here;
// changes made behind the game's back are noticed through the folder's
// modification time).
void PLAT_FilesForget(const std::string &hostDir);
// Empties the whole name cache.
void PLAT_FilesForgetAll();

struct PlatDirEntry {
  std::string name;
  bool isDir = false;
  bool hidden = false;  // names beginning with "."
};
// Entries of a folder without "." and "..", sorted by name without regard to
// case (ties by exact bytes), so numbering of entries is the same everywhere.
int PLAT_FilesList(const std::string &hostDir, std::vector<PlatDirEntry> &out);

// How a path below a drive is used: resolved through the drive's writable
// folder when it has one.
enum class PlatFileUse : uint8_t {
  Read,    // an existing entry: the writable folder's, else the root's
  Create,  // written anew (the last component may be new): always in the
           // writable folder, its folders made there as the root spells them
  Update,  // an existing file changed in place: first copied to the
           // writable folder when only the root has it
  Locate,  // a path handed on: the existing entry's (as Read), else Create's
};
// Resolves a path below drive letter for that use. Returns 0 or an errno
// value (as PLAT_FilesResolve; the writable folder's own problem, EACCES or
// ENOTDIR, when it cannot be made). A file the player deleted that the root
// still holds stays gone.
int PLAT_FilesResolveOn(char letter, std::string_view rel, PlatFileUse use, std::string &out);
// The entries of a folder below drive letter, as PLAT_FilesList: with a
// writable folder, its entries and the root's (the writable one's first,
// deleted ones left out).
int PLAT_FilesListOn(char letter, std::string_view rel, std::vector<PlatDirEntry> &out);
// Deletes a file below drive letter: the writable folder's copy, and a copy
// the root holds is marked gone there (the root is never written).
int PLAT_FilesDeleteOn(char letter, std::string_view rel);

// ---- plain file calls (host paths, errno results) --------------------------

enum : int {
  PLAT_OPEN_READ = 1,        // existing file, read only
  PLAT_OPEN_WRITE_NEW = 2,   // create or truncate, write only
  PLAT_OPEN_READ_WRITE = 3,  // existing file, read and write
  PLAT_OPEN_CREATE_NEW = 4,  // must not exist, read and write
};
// Opens a file; the handle is never 0, 1 or 2 (0 means "not open" above).
int PLAT_FileOpen(const std::string &path, int how, int32_t &handle);
int PLAT_FileClose(int32_t handle);
// Reads up to count bytes (retrying short reads); the bytes read, or -1 with errno.
int64_t PLAT_FileRead(int32_t handle, void *buffer, size_t count);
int64_t PLAT_FileWrite(int32_t handle, const void *buffer, size_t count);
// whence 0 begin, 1 current, 2 end; errno result.
int PLAT_FileSeek(int32_t handle, int64_t offset, int whence, int64_t &pos);
int PLAT_FileSize(int32_t handle, int64_t &size);
int PLAT_FileSync(int32_t handle);
// Gives an open file the mode (and, where allowed, the owner and group) of
// the file at path, so a file written in another's place keeps what its
// owner set. 0, or the errno of a failed stat or mode change.
int PLAT_FileTakeModeOf(int32_t handle, const std::string &path);
int PLAT_FileDelete(const std::string &path);
int PLAT_FileRename(const std::string &from, const std::string &to);
// Creates a folder; 0 when created, EEXIST when something is already there.
int PLAT_MakeFolder(const std::string &path);
bool PLAT_IsFolder(const std::string &path);
bool PLAT_IsFile(const std::string &path);

// errno value -> the system error number the porting layer maps
// (2 not found, 3 path not found, 6 bad handle, 8 no memory, 21 not ready,
// 80 exists, 112 disk full, 5 access denied ...).
uint32_t PLAT_FilesSystemError(int err);

// Reads and writes of the disks since start, for the disk-activity sampler.
// False when the system gives no such count (the default: the game then
// never thinks the disk busy).
bool PLAT_FilesDiskOperations(uint32_t &total);
// Tests hand in their own count (nullptr goes back to none).
using PlatDiskOperationsSource = bool (*)(uint32_t &total);
void PLAT_FilesSetDiskOperationsSource(PlatDiskOperationsSource source);
