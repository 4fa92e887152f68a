// The program folder a benchmark reads the sample data from: QRL_PROGRAM_DIR
// when it is set, else the build's own. Include only where the program's
// CMake gives QRL_BENCH_PROGRAM_DIR.
#pragma once

#include <cstdlib>

namespace benchsupport {

inline const char *ProgramFolder() {
  static const char *folder = [] {
    const char *set = std::getenv("QRL_PROGRAM_DIR");
    if (set && *set) return set;
    setenv("QRL_PROGRAM_DIR", QRL_BENCH_PROGRAM_DIR, 1);
    return QRL_BENCH_PROGRAM_DIR;
  }();
  return folder;
}

}  // namespace benchsupport
