// The golfers' own pictures: the BMP files a person put in the "USER"
// folder under the program's folder, listed once at start-up. The golfer
// editor offers them; a record keeps the chosen file name in pictureFile.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

inline constexpr uint32_t kUserBitmapNameBytes = 260;

class UserBitmapList {
 public:
  // Lists the folder's "*.bmp" files, leaving out the brushes' alpha mask
  // ("amask", case kept), in the order the folder lists them.
  void Build();
  // Entry index (a NUL-terminated file name with its extension), or null
  // when nothing was found. Callers stay below count.
  const char *GetName(uint32_t index) const {
    return names ? names.get() + static_cast<size_t>(index) * kUserBitmapNameBytes : nullptr;
  }

  std::unique_ptr<char[]> names;
  uint32_t count = 0;
};

extern UserBitmapList gUserBitmapList;
