/*
 * Joins the program folder and the executable's file name into a path kept in static storage,
 * under a lock while it is rebuilt.
 */
#include "sys/cora/cora_dllpath.h"

#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/platform.h"

const char *getdllsearchpath() {
  static std::mutex lock;
  static std::string file;
  static std::string path;
  std::lock_guard<std::mutex> hold(lock);
  // Looked up once; "qrl3d" remains when the link cannot be read.
  if (file.empty()) {
    file = "qrl3d";
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
      std::string exe(buffer, static_cast<size_t>(n));
      size_t slash = exe.find_last_of('/');
      file = slash == std::string::npos ? exe : exe.substr(slash + 1);
    }
  }
  // The folder is asked each time: QRL_PROGRAM_DIR may point elsewhere.
  path = PLAT_ProgramFolder() + "/" + file;
  return path.c_str();
}
