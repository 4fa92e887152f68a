/*
 * Turns a file spec and a file name into a host path and runs the platform's file calls on it.
 * Nearly all calls that take a name go through HostPath, which finds the drive carrying the spec's
 * label, refuses any ".." and asks the platform for the path. The drive found is written back into
 * the spec, and the calls that list or delete by drive letter rely on that having happened first.
 * Platform errors are mapped to porting-layer codes, and many failures also leave their code in a
 * per-thread variable for JW_LastFileError. Record streams run on a file or a memory cursor, and a
 * separate sampler turns a running count of disk operations into a rate for the idle wait.
 */
#include "sys/jw/jw_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files_fs.h"
#include "platform/platform.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"

namespace {

// Each thread has its own value. A success does not clear it, except that creating, opening and
// copying set it to 0 on entry, so read it straight after the call that failed.
thread_local int16_t gLastFileError = 0;

// Stores the code and hands it back, so a failing path is a single return. Calls that return a
// code without it, such as JW_GetFilePath, leave the last error as it was.
int16_t Fail(int16_t code) {
  gLastFileError = code;
  return code;
}

// Two mappings in a row: errno to a system error number, then that number to a porting-layer code.
int16_t FromErrno(int err) { return JW_MapSystemError(PLAT_FilesSystemError(err)); }

// ASCII letters only, independent of the locale; all other bytes compare as they are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLabel(const char (&a)[12], const std::string &b) {
  // strnlen, because a label may fill all 12 bytes and then has no terminator.
  size_t n = strnlen(a, sizeof a);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Cuts the text to fit and reports nothing. A 12-byte destination takes at most 11 characters and
// the zero. A null source gives an empty string; a null or zero-sized destination is left alone.
void CopyBounded(const char *src, char *dst, size_t dstSize) {
  if (!dst || dstSize == 0) return;
  size_t n = src ? strnlen(src, dstSize - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// Tries one drive: when its label equals the spec's, the drive becomes the
// spec's drive root.
bool TryDrive(JW_FileSpec *spec, char letter) {
  // A zero letter stands for "no drive". The spec is written only after the labels match, so a
  // failed try leaves its drive root unchanged.
  if (!letter) return false;
  std::string label;
  if (!PLAT_FilesVolumeLabel(letter, label)) return false;
  if (!SameLabel(spec->volumeLabel, label)) return false;
  spec->driveRoot[0] = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
  spec->driveRoot[1] = ':';
  spec->driveRoot[2] = '\\';
  spec->driveRoot[3] = '\0';
  return true;
}

// The name and extension of a file name: drive and folder parts are dropped.
std::string PlainFileName(const char *name) {
  if (!name) return {};
  std::string s(name);
  // The last separator of any kind decides: "SAVES|A.DAT" gives "A.DAT". A name that ends in a
  // separator gives an empty string, which HostPath refuses.
  size_t cut = s.find_last_of("\\/:|");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

// True when a folder path holds a ".." component.
bool ClimbsOut(std::string_view rel) {
  size_t start = 0;
  // Whole components are compared, so "A..B" passes. "\A\.." splits into "", "A" and "..", and the
  // third is a hit. The test is <= so that an empty last component is looked at too; the step to
  // end + 1 then ends the loop.
  while (start <= rel.size()) {
    size_t end = rel.find_first_of("\\/|", start);
    if (end == std::string_view::npos) end = rel.size();
    if (rel.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Host path of spec's folder, optionally with a file name in it, for that
// use (what the game writes lands in the player's data folder).
// 0, 8 when the volume is missing, or a mapped error.
int16_t HostPath(JW_FileSpec *spec, const char *name, PlatFileUse use, std::string &out) {
  // This has to come first: it fills in driveRoot, which the lines below read. A null spec earns
  // the same 8 as a missing volume.
  if (!spec || !JW_ResolveVolume(spec)) return 8;
  std::string root;
  if (!PLAT_FilesRootPath(spec->driveRoot[0], root)) return 8;
  std::string rel(spec->folder, strnlen(spec->folder, sizeof spec->folder));
  if (name) {
    std::string file = PlainFileName(name);
    // Without this, a name such as "DATA\" would quietly stand for the folder itself.
    if (file.empty() || file == "." || file == "..") return 7;
    rel += '\\';
    rel += file;
  }
  // JW_SetFolder and JW_AppendFolder store a ".." without complaint, so the joined path is checked
  // here, at the time of use.
  if (ClimbsOut(rel)) return 7;  // nothing outside the root is reachable
  int err = PLAT_FilesResolveOn(spec->driveRoot[0], rel, use, out);
  return err ? FromErrno(err) : 0;
}

// Builds folder text in a scratch buffer; false when it does not fit.
bool StoreFolder(JW_FileSpec *spec, const std::string &folder) {
  // The test is >= to leave room for the terminator: 259 characters fit in the 260 bytes, 260 do
  // not. On failure the spec keeps its old folder.
  if (folder.size() >= sizeof spec->folder) return false;
  std::string f = folder;
  std::replace(f.begin(), f.end(), '|', '\\');
  std::memcpy(spec->folder, f.c_str(), f.size() + 1);
  return true;
}

// The folder listing as the system gives it for a folder below a drive's
// root: "." and ".." first, then the entries sorted by name. (The program
// folder plays a drive's root here, but the indexed calls count their
// entries as they always did in a folder of its own.)
bool ListFolder(JW_FileSpec *spec, std::vector<PlatDirEntry> &entries, int16_t &err) {
  std::string dir;
  // The path itself is not used afterwards. The call is made to resolve the drive letter the
  // listing needs and to refuse a folder with "..".
  err = HostPath(spec, nullptr, PlatFileUse::Read, dir);
  if (err) return false;
  std::vector<PlatDirEntry> listed;
  const std::string rel(spec->folder, strnlen(spec->folder, sizeof spec->folder));
  if (int e = PLAT_FilesListOn(spec->driveRoot[0], rel, listed)) {
    err = FromErrno(e);
    return false;
  }
  entries.clear();
  // These two hold places 0 and 1. The callers' loops count on both being marked as folders.
  entries.push_back({".", true, false});
  entries.push_back({"..", true, false});
  entries.insert(entries.end(), listed.begin(), listed.end());
  return true;
}

// The tick and total of the last accepted sample, and the operations per second worked out between
// the last two.
struct DiskSampler {
  bool started = false;
  uint32_t lastTick = 0;
  uint32_t lastTotal = 0;
  uint32_t rate = 0;
};
DiskSampler gDisk;
void (*gDiskWaitService)() = nullptr;

}  // namespace

// ---- volumes and file specs --------------------------------------------

int JW_ResolveVolume(JW_FileSpec *spec) {
  if (!spec) return 0;
  // The drive found last time goes first, so the usual case costs one label query. Its label is
  // still read again, which is how a changed disc is noticed.
  if (spec->driveRoot[0] && TryDrive(spec, spec->driveRoot[0])) return 1;
  if (TryDrive(spec, gProgramFolderSpec.driveRoot[0])) return 1;
  if (TryDrive(spec, gDiscRootSpec.driveRoot[0])) return 1;
  std::vector<char> letters;
  for (const auto &root : PLAT_FilesRoots()) letters.push_back(root.letter);
  std::sort(letters.begin(), letters.end());
  // Letters below 'C' are left out of this search; such a drive can match only through the three
  // tries above. Sorting makes the lowest letter win when two drives carry the same label.
  for (char letter : letters)
    if (letter >= 'C' && TryDrive(spec, letter)) return 1;
  // Forgets the old drive, so a caller never finds a root here that does not carry the label.
  spec->driveRoot[0] = '\0';
  return 0;
}

int16_t JW_FindGameCdDrive(char label[12]) {
  // Takes the first disc drive that has a MORVEK folder in its root and a readable label. A drive
  // that fails any step is passed over rather than ending the search, and label stays untouched
  // when the result is 8.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!PLAT_FilesIsDiscDrive(letter)) continue;
    std::string root, found, vol;
    if (!PLAT_FilesRootPath(letter, root)) continue;
    if (PLAT_FilesResolve(root, "MORVEK", false, found) != 0 || !PLAT_IsFolder(found)) continue;
    if (!PLAT_FilesVolumeLabel(letter, vol)) continue;
    CopyBounded(vol.c_str(), label, 12);
    return 0;
  }
  return 8;
}

int16_t JW_SetVolumeLabel(JW_FileSpec *spec, const char *label) {
  // driveRoot may still name the old label's drive. That does no harm, since JW_ResolveVolume
  // compares the label again before using it.
  CopyBounded(label, spec->volumeLabel, sizeof spec->volumeLabel);
  return 0;
}

int16_t JW_CopyName(const char *source, char *dest, size_t destSize) {
  CopyBounded(source, dest, destSize);
  return 0;
}

int16_t JW_GetFolderName(const JW_FileSpec *spec, char *buffer, size_t bufferSize) {
  // A folder longer than the buffer is cut and the result is still 0.
  CopyBounded(spec->folder, buffer, bufferSize);
  return 0;
}

int16_t JW_SetFolder(JW_FileSpec *spec, const char *path) {
  std::string p = path ? path : "";
  // Keeps the rule that a folder begins with a separator: "DATA" becomes "\DATA", and a null or
  // empty path becomes "\", the root.
  std::string folder = (!p.empty() && (p[0] == '|' || p[0] == '\\')) ? p : "\\" + p;
  return StoreFolder(spec, folder) ? 0 : 1;
}

int16_t JW_AppendFolder(JW_FileSpec *spec, const char *component) {
  std::string folder(spec->folder, strnlen(spec->folder, sizeof spec->folder));
  std::string c = component ? component : "";
  // Exactly one separator ends up at the joint. "\GAME" with "DATA" gains one; "\GAME" with
  // "|DATA" uses the bar, which StoreFolder turns into "\"; "\" with "|DATA" drops its own first,
  // giving "\DATA".
  const bool endsSep = !folder.empty() && folder.back() == '\\';
  const bool barFirst = !c.empty() && c[0] == '|';
  if (!endsSep && !barFirst) folder += '\\';
  if (endsSep && barFirst) folder.pop_back();
  folder += c;
  return StoreFolder(spec, folder) ? 0 : 1;
}

int16_t JW_GetFilePath(JW_FileSpec *spec, const char *name, char *buffer, size_t bufferSize) {
  std::string path;
  if (int16_t e = HostPath(spec, name, PlatFileUse::Locate, path)) return e;
  // Refused rather than cut, because a shortened path could name a different file.
  if (!buffer || path.size() >= bufferSize) return 7;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 0;
}

int16_t JW_GetAppFolderSpec(JW_FileSpec *spec) {
  // Clearing the whole spec also supplies the terminator behind the three drive root characters
  // set below.
  std::memset(spec, 0, sizeof *spec);
  const char letter = PLAT_FilesProgramDrive();
  std::string root;
  if (!PLAT_FilesRootPath(letter, root)) return 7;
  spec->folder[0] = '\\';
  spec->driveRoot[0] = letter;
  spec->driveRoot[1] = ':';
  spec->driveRoot[2] = '\\';
  std::string label;
  // A drive without a readable label gives 8, yet the folder and drive root are already filled in
  // by then.
  if (!PLAT_FilesVolumeLabel(letter, label)) {
    spec->volumeLabel[0] = '\0';
    return 8;
  }
  CopyBounded(label.c_str(), spec->volumeLabel, sizeof spec->volumeLabel);
  return 0;
}

bool JW_IsPlainName(const char *name) {
  if (!name || !*name) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "\\/|:") == nullptr;
}

int16_t JW_AppendPlainFolder(JW_FileSpec *spec, const char *name) {
  // Checked before anything is joined, so a refused name leaves the folder as it was.
  if (!JW_IsPlainName(name)) return 7;
  return JW_AppendFolder(spec, name);
}

// ---- folders and enumeration ------------------------------------------------

bool JW_FolderExists(JW_FileSpec *spec) {
  std::string dir;
  // A missing volume, a refused path and any other error all read as "not there".
  if (HostPath(spec, nullptr, PlatFileUse::Read, dir) != 0) return false;
  return PLAT_IsFolder(dir);
}

int16_t JW_GetIndexedFolder(JW_FileSpec *spec, char *name, size_t nameSize, int index) {
  std::vector<PlatDirEntry> entries;
  int16_t err = 0;
  // Callers see two failures only: 8 for a missing volume and 7 for everything else, including an
  // index past the end.
  if (!ListFolder(spec, entries, err)) return err == 8 ? 8 : 7;
  // Past "." and "..": the folders whose names have no extension ("*.").
  // ("." and ".." have dots, so the pattern passes them over too.)
  int seen = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto &e = entries[i];
    if (!e.isDir || e.name.find('.') != std::string::npos) continue;
    // Counting starts at 1, so an index of 0 or less finds nothing. With folders "A", "B.X" and
    // "C", index 2 gives "C", because "B.X" is not counted.
    if (++seen == index) {
      CopyBounded(e.name.c_str(), name, nameSize);
      return 0;
    }
  }
  return 7;
}

int16_t JW_GetIndexedFile(JW_FileSpec *spec, char *name, size_t nameSize, int index) {
  std::vector<PlatDirEntry> entries;
  int16_t err = 0;
  if (!ListFolder(spec, entries, err)) return err == 8 ? 8 : 7;
  if (index < 0 || entries.empty()) return 7;
  // Index 0 is a case of its own: it gives the first entry of the listing, which is ".", although
  // that is a folder.
  if (index == 0) {
    CopyBounded(entries[0].name.c_str(), name, nameSize);
    return 0;
  }
  int seen = 0;
  for (size_t i = 1; i < entries.size(); ++i) {
    const auto &e = entries[i];
    if (e.isDir || e.hidden) continue;
    if (++seen == index) {
      CopyBounded(e.name.c_str(), name, nameSize);
      return 0;
    }
  }
  return 7;
}

int16_t JW_ListFiles(JW_FileSpec *spec, std::vector<std::string> &names) {
  // Emptied first, so a failed call leaves no names from an earlier one.
  names.clear();
  std::vector<PlatDirEntry> entries;
  int16_t err = 0;
  if (!ListFolder(spec, entries, err)) return err == 8 ? 8 : 7;
  // The same filter and order as in JW_GetIndexedFile, so names[0] is its index 1. A change to one
  // has to be made to the other.
  for (size_t i = 1; i < entries.size(); ++i)
    if (!entries[i].isDir && !entries[i].hidden) names.push_back(entries[i].name);
  return 0;
}

int16_t JW_CreateFolder(JW_FileSpec *spec, const char *name) {
  // The folder stays appended to the spec even when the creation below fails.
  if (int16_t e = JW_AppendFolder(spec, name)) return Fail(e);
  std::string dir;
  if (int16_t e = HostPath(spec, nullptr, PlatFileUse::Create, dir)) return Fail(e);
  int err = PLAT_MakeFolder(dir);
  // EEXIST alone is not enough: a plain file may hold the name, and then the call fails.
  if (err == 0 || (err == EEXIST && PLAT_IsFolder(dir))) return 0;
  return Fail(FromErrno(err));
}

// ---- files -------------------------------------------------------------------

int16_t JW_DeleteFile(JW_FileSpec *spec, const char *name) {
  if (!JW_IsPlainName(name)) return Fail(7);
  std::string path;
  // As in ListFolder, the path is not used; the call settles the drive letter and refuses "..".
  int16_t e = HostPath(spec, name, PlatFileUse::Read, path);
  // With the volume gone there is nothing to delete, which counts as success.
  if (e == 8) return 0;
  if (e) return Fail(e);
  std::string rel(spec->folder, strnlen(spec->folder, sizeof spec->folder));
  rel += '\\';
  // Added whole, without PlainFileName; the check at the top has already ruled out separators.
  rel += name;
  int err = PLAT_FilesDeleteOn(spec->driveRoot[0], rel);
  return err ? Fail(FromErrno(err)) : 0;
}

bool JW_FileExists(JW_FileSpec *spec, const char *name) {
  std::string path;
  // Any error in finding the path reads as false, and so does a folder of that name.
  if (HostPath(spec, name, PlatFileUse::Read, path) != 0) return false;
  return PLAT_IsFile(path);
}

int16_t JW_CreateFile(JW_FileSpec *spec, const char *name, uint32_t type, uint32_t creator,
                      int32_t unused, JW_FileHandle *handle) {
  (void)type;
  (void)creator;
  (void)unused;
  gLastFileError = 0;
  std::string path;
  int16_t e = HostPath(spec, name, PlatFileUse::Create, path);
  if (e == 8) return Fail(8);
  // Apart from a missing volume, each failure returns 10 and the finer reason waits in
  // JW_LastFileError. A caller that must tell "already exists" from a full disk has to ask there.
  if (e) {
    gLastFileError = e;
    return 10;
  }
  int32_t h = 0;
  int err = PLAT_FileOpen(path, PLAT_OPEN_CREATE_NEW, h);
  if (err) {
    gLastFileError = FromErrno(err);
    return 10;
  }
  *handle = h;
  return 0;
}

int16_t JW_OpenFile(JW_FileSpec *spec, const char *name, int mode, JW_FileHandle *handle) {
  gLastFileError = 0;
  // Unknown modes fall back to reading, the one mode that changes nothing on disk.
  if (mode != JW_OPEN_WRITE && mode != JW_OPEN_READ_WRITE) mode = JW_OPEN_READ;
  std::string path;
  // The use decides which path the platform picks, and the open mode below decides what happens to
  // the file there. The two must agree, or a write could be aimed at a path looked up for reading.
  const PlatFileUse use = mode == JW_OPEN_WRITE        ? PlatFileUse::Create
                          : mode == JW_OPEN_READ_WRITE ? PlatFileUse::Update
                                                       : PlatFileUse::Read;
  if (int16_t e = HostPath(spec, name, use, path)) return Fail(e);
  const int how = mode == JW_OPEN_WRITE        ? PLAT_OPEN_WRITE_NEW
                  : mode == JW_OPEN_READ_WRITE ? PLAT_OPEN_READ_WRITE
                                               : PLAT_OPEN_READ;
  int32_t h = 0;
  if (int err = PLAT_FileOpen(path, how, h)) return Fail(FromErrno(err));
  *handle = h;
  return 0;
}

int16_t JW_CloseFile(JW_FileHandle handle) {
  // Worth checking after writes: a system may report a delayed write error only at the close.
  int err = PLAT_FileClose(handle);
  return err ? Fail(FromErrno(err)) : 0;
}

int16_t JW_GetFileSize64(JW_FileHandle handle, int64_t *size) {
  int64_t s = 0;
  if (int err = PLAT_FileSize(handle, s)) return Fail(FromErrno(err));
  *size = s;
  return 0;
}

int16_t JW_GetFileSize(JW_FileHandle handle, int32_t *size) {
  int64_t s = 0;
  if (int16_t e = JW_GetFileSize64(handle, &s)) return e;
  // 2147483647 bytes still fit; one more fails.
  if (s > INT32_MAX) return Fail(1);
  *size = static_cast<int32_t>(s);
  return 0;
}

int32_t JW_ReadFile(JW_FileHandle handle, void *buffer, int32_t count) {
  if (count <= 0 || !buffer) return 0;
  int64_t n = PLAT_FileRead(handle, buffer, static_cast<size_t>(count));
  // An error and the end of the file both give 0, and neither sets the last error. Callers that
  // need all the bytes compare the result with count.
  return n < 0 ? 0 : static_cast<int32_t>(n);
}

int32_t JW_WriteFile(JW_FileHandle handle, const void *buffer, int32_t count) {
  if (count <= 0 || !buffer) return 0;
  int64_t n = PLAT_FileWrite(handle, buffer, static_cast<size_t>(count));
  return n < 0 ? 0 : static_cast<int32_t>(n);
}

int16_t JW_SetFilePos(JW_FileHandle handle, int mode, int32_t offset) {
  int64_t pos = 0;
  // The mode goes to the platform unchanged, so the JW_SEEK_ values have to stay equal to the ones
  // it expects. Every failure here is 30, whatever its cause.
  if (mode < 0 || mode > 2) return Fail(30);
  return PLAT_FileSeek(handle, offset, mode, pos) ? Fail(30) : 0;
}

namespace {

// Writes all bytes to an open file, syncs and closes it: 0, or the errno of
// the first step that failed (EIO for a short write).
int WriteWhole(int32_t h, const void *bytes, int32_t count) {
  int err = 0;
  // Cleared so that a short write which sets no errno can be told from a real error and reported
  // as EIO.
  errno = 0;
  if (count && PLAT_FileWrite(h, bytes, static_cast<size_t>(count)) != count) {
    err = errno ? errno : EIO;
  }
  if (!err) err = PLAT_FileSync(h);
  // Closed on every path, so the caller must not use the handle again. An earlier error wins over
  // one from the close.
  const int closed = PLAT_FileClose(h);
  return err ? err : closed;
}

}  // namespace

int16_t JW_ReplaceFile(JW_FileSpec *spec, const char *name, const void *bytes, int32_t count,
                       int *systemError) {
  int dummy = 0;
  int &cause = systemError ? *systemError : dummy;
  cause = 0;
  // Zero bytes with a null pointer are allowed and leave an empty file.
  if (count < 0 || (count && !bytes)) return 1;
  std::string path;
  if (int16_t e = HostPath(spec, name, PlatFileUse::Create, path)) return Fail(e);
  // In the same folder, since a rename cannot cross from one file system to another.
  const std::string temp = path + ".new";
  const bool exists = PLAT_IsFile(path);
  int32_t h = 0;
  if (int err = PLAT_FileOpen(temp, PLAT_OPEN_WRITE_NEW, h)) {
    cause = err;
    // A folder the player may not write (a read-only install): the file is
    // rewritten where it stands, which keeps its owner and mode as well. Any
    // other failure (a full disk...) leaves the file alone.
    if (!exists || (err != EACCES && err != EPERM)) return Fail(FromErrno(err));
    if (int open = PLAT_FileOpen(path, PLAT_OPEN_WRITE_NEW, h)) {
      cause = open;
      return Fail(FromErrno(open));
    }
    cause = WriteWhole(h, bytes, count);
    return cause ? Fail(29) : 0;
  }
  // Done before the rename, so the file has its old mode from the moment it takes the name.
  if (exists) PLAT_FileTakeModeOf(h, path);
  // The data is synced in here, before the rename; the other order could leave the name on a file
  // whose bytes never reached the disk.
  cause = WriteWhole(h, bytes, count);
  int16_t result = cause ? 29 : 0;
  if (!result) {
    if (int err = PLAT_FileRename(temp, path)) {
      cause = err;
      result = FromErrno(err);
    }
  }
  if (result) {
    // The old file has not been touched at this point; only the temporary goes.
    PLAT_FileDelete(temp);
    return Fail(result);
  }
  return 0;
}

int JW_CopyFile(JW_FileSpec *source, JW_FileSpec *dest, const char *name) {
  gLastFileError = 0;
  JW_FileHandle in = 0, out = 0;
  if (JW_OpenFile(source, name, JW_OPEN_READ, &in) != 0) return 0;
  // Returns before the clean-up below, so a destination that was already there is not deleted.
  if (JW_CreateFile(dest, name, 0, 0, 0, &out) != 0) {
    JW_CloseFile(in);
    return 0;
  }
  std::vector<uint8_t> buf(4096);
  bool ok = true;
  for (;;) {
    int64_t n = PLAT_FileRead(in, buf.data(), buf.size());
    if (n < 0) {
      gLastFileError = 28;
      ok = false;
      break;
    }
    if (n == 0) break;
    if (JW_WriteFile(out, buf.data(), static_cast<int32_t>(n)) != n) {
      gLastFileError = 10;
      ok = false;
      break;
    }
    // A short read is taken as the end. 10000 bytes arrive as 4096, 4096 and 1808 and stop here;
    // 8192 bytes need a third read, which gives 0.
    if (static_cast<size_t>(n) < buf.size()) break;
  }
  JW_CloseFile(in);
  if (JW_CloseFile(out) != 0) ok = false;
  if (!ok) {
    // The destination was made by this copy; half of it is of no use to
    // anyone and would later pass for a finished copy.
    const int16_t keep = gLastFileError;
    // Both files are closed by now. The name is reduced first because JW_DeleteFile refuses a
    // folder part, which the open and create calls ignored.
    JW_DeleteFile(dest, PlainFileName(name).c_str());
    // The closes and the delete may have stored failures of their own; this restores the code
    // noted before the delete.
    gLastFileError = keep;
  }
  return ok ? 1 : 0;
}

int16_t JW_LastFileError() { return gLastFileError; }

// ---- record streams -----------------------------------------------------------

int JW_FileStreamOp(int op, void *target, void *buffer, int32_t count) {
  // A skip moves no data and needs no buffer. A count of 0 is let through.
  if (!target || count < 0 || (count > 0 && !buffer && op != JW_STREAM_FILE_SKIP)) return 0;
  switch (op) {
    case JW_STREAM_FILE_READ:
      // All or nothing for the caller, though a short read has already moved the file position.
      return JW_ReadFile(*static_cast<JW_FileHandle *>(target), buffer, count) == count ? 1 : 0;
    case JW_STREAM_FILE_WRITE:
      return JW_WriteFile(*static_cast<JW_FileHandle *>(target), buffer, count) == count ? 1 : 0;
    case JW_STREAM_MEM_WRITE:
    case JW_STREAM_MEM_READ: {
      auto *cur = static_cast<JW_MemCursor *>(target);
      // Compares the room left instead of adding count to pos, which could run past the end of the
      // address range. With 6 bytes left, a count of 6 passes and 7 fails with the cursor unmoved.
      if (!cur->pos || cur->end < cur->pos || cur->end - cur->pos < count) return 0;
      if (op == JW_STREAM_MEM_WRITE) {
        // Takes pos by reference and moves it on itself.
        MemStreamWrite(cur->pos, buffer, static_cast<uint32_t>(count));
      } else {
        // MemStreamRead wants a pointer to const by reference, so it moves this copy, and pos has
        // to be advanced by hand.
        const uint8_t *read = cur->pos;
        MemStreamRead(read, buffer, static_cast<uint32_t>(count));
        cur->pos += count;
      }
      return 1;
    }
    case JW_STREAM_FILE_SKIP:
      return JW_SetFilePos(*static_cast<JW_FileHandle *>(target), JW_SEEK_CURRENT, count) == 0 ? 1
                                                                                               : 0;
    default:
      return 0;
  }
}

// ---- disk-activity sampler ------------------------------------------------------

void JW_SampleDiskActivity() {
  const uint32_t now = PLAT_GetTickCount();
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is
  // 0x200, or 512 ms.
  const uint32_t elapsed = now - gDisk.lastTick;
  if (gDisk.started && elapsed <= 1000) return;
  uint32_t total = 0;
  // Nothing is stored on failure, so the next call tries again against the old baseline.
  if (!PLAT_FilesDiskOperations(total)) return;
  // The first sample only sets the baseline: a total counted since the
  // machine started says nothing about the last second.
  if (gDisk.started && elapsed > 0)
    gDisk.rate = static_cast<uint32_t>(static_cast<uint64_t>(total - gDisk.lastTotal) * 1000u / elapsed);
  gDisk.started = true;
  gDisk.lastTotal = total;
  gDisk.lastTick = now;
}

bool JW_DiskBusy() { return gDisk.rate > 4; }

void JW_WaitForDiskIdle(float seconds) {
  const uint32_t start = PLAT_GetTickCount();
  // Zero seconds means no time limit: the wait lasts until the disk is idle. A negative value
  // gives a limit of 0 and ends after one turn.
  const uint32_t limit = seconds > 0 ? static_cast<uint32_t>(seconds * 1000.0f) : 0;
  do {
    // The loop tests at its end, so the service runs at least once even on an idle disk.
    if (gDiskWaitService) gDiskWaitService();
    PLAT_Sleep(0);
    if (seconds != 0 && PLAT_GetTickCount() - start >= limit) break;
    JW_SampleDiskActivity();
  } while (JW_DiskBusy());
}

void JW_SetDiskWaitService(void (*service)()) { gDiskWaitService = service; }

// The wait service stays set.
void JW_ResetDiskActivity() { gDisk = DiskSampler{}; }
