#include "platform/files_config.h"

#include <cstdlib>

std::string PLAT_FilesConfiguredDiscFolder() {
  if (const char *dir = std::getenv("QRL_DISC_DIR"); dir && *dir) {
    std::string s(dir);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  return {};
}
