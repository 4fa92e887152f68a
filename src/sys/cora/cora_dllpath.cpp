#include "sys/cora/cora_dllpath.h"

#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/platform.h"

const char *getdllsearchpath() {
  static std::string path;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string file = "qrl3d";
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
      std::string exe(buffer, static_cast<size_t>(n));
      size_t slash = exe.find_last_of('/');
      file = slash == std::string::npos ? exe : exe.substr(slash + 1);
    }
    path = PLAT_ProgramFolder() + "/" + file;
  });
  return path.c_str();
}
