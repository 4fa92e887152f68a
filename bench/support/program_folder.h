// The program folder a benchmark reads the sample data from. Every benchmark
// program works in a private copy of it, made before its first benchmark
// (RunBenchmarks): the game writes its preferences, load log, saved shots,
// profiles and schedules into the program folder, and those writes must
// neither change the build's folder nor carry one benchmark's state into the
// next run. The copy is of QRL_PROGRAM_DIR when it is set, else of the
// build's own folder; the read-only sample data (DATA) is one link to the
// real folder, so a course load lists and opens the real files at the real
// folder's speed (a link per file made every listing resolve each file),
// and the programs are linked, not copied. QRL_PROGRAM_DIR names the copy
// from then on.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace benchsupport {

inline const char *ProgramFolder() {
  const char *set = std::getenv("QRL_PROGRAM_DIR");
  return set && *set ? set : "";
}

namespace detail {

// The files and folders RemoveAtExit takes away, and the removal: its list
// is made before the removal is registered, so it outlives it.
inline std::vector<std::string> &RemovedAtExit() {
  static std::vector<std::string> paths;
  return paths;
}

inline void RemoveAll() {
  std::error_code ignored;
  for (const std::string &path : RemovedAtExit()) std::filesystem::remove_all(path, ignored);
}

}  // namespace detail

// A file or folder a benchmark made for the run (in the temporary folder),
// removed when the program ends.
inline void RemoveAtExit(const std::filesystem::path &path) {
  detail::RemovedAtExit().push_back(path.string());
  static const bool registered = std::atexit(detail::RemoveAll) == 0;
  (void)registered;
}

namespace detail {

// The source's tree under `to`: folders made, DATA and executables linked,
// the rest copied. False with a message on the first failure.
inline bool CopyProgramTree(const std::filesystem::path &from, const std::filesystem::path &to) {
  namespace fs = std::filesystem;
  std::error_code e;
  fs::create_directories(to, e);
  for (auto it = fs::recursive_directory_iterator(from, e); !e && it != fs::recursive_directory_iterator();
       it.increment(e)) {
    const fs::path relative = fs::relative(it->path(), from, e);
    if (e) break;
    const fs::path target = to / relative;
    if (relative == "DATA") {
      fs::create_directory_symlink(fs::absolute(it->path()), target, e);
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory(e)) {
      fs::create_directories(target, e);
      continue;
    }
    const bool program = (fs::status(it->path(), e).permissions() & fs::perms::owner_exec) != fs::perms::none;
    if (program)
      fs::create_symlink(fs::absolute(it->path()), target, e);
    else
      fs::copy_file(it->path(), target, e);
  }
  if (e) std::fprintf(stderr, "benchmarks: cannot copy the program folder %s: %s\n", from.c_str(), e.message().c_str());
  return !e;
}

}  // namespace detail

// Makes the private copy of the program folder (removed at exit) and points
// QRL_PROGRAM_DIR at it. False when the source is missing or the copy failed.
inline bool UsePrivateProgramFolder(const char *buildFolder) {
  namespace fs = std::filesystem;
  const char *set = std::getenv("QRL_PROGRAM_DIR");
  const fs::path source = set && *set ? set : buildFolder;
  std::error_code e;
  if (source.empty() || !fs::is_directory(source, e)) {
    std::fprintf(stderr, "benchmarks: no program folder at %s\n", source.c_str());
    return false;
  }
  const fs::path copy = fs::temp_directory_path() / ("qrl_bench_program." + std::to_string(getpid()));
  fs::remove_all(copy, e);
  RemoveAtExit(copy);
  if (!detail::CopyProgramTree(source, copy)) return false;
  setenv("QRL_PROGRAM_DIR", copy.c_str(), 1);
  return true;
}

}  // namespace benchsupport
