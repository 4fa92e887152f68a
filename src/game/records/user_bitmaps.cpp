#include "game/records/user_bitmaps.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"

UserBitmapList gUserBitmapList;

namespace {

// A file of the list: "*.bmp" (the extension in any case) whose name before
// the extension is not exactly "amask".
bool Listed(const char *file) {
  const size_t n = std::strlen(file);
  if (n < 4 || strcasecmp(file + n - 4, ".bmp") != 0) return false;
  return !(n == 9 && std::strncmp(file, "amask", 5) == 0);
}

// Walks the folder's plain files; f(name) for each listed one.
template <class F>
void ForEachListed(JW_FileSpec &folder, F f) {
  char file[kUserBitmapNameBytes];
  for (int index = 1; JW_GetIndexedFile(&folder, file, sizeof file, index) == 0; ++index)
    if (Listed(file)) f(file);
}

}  // namespace

void UserBitmapList::Build() {
  count = 0;
  names.reset();
  JW_FileSpec folder = gProgramFolderSpec;
  if (JW_AppendFolder(&folder, gUserFolderName) != 0 || !JW_FolderExists(&folder)) return;
  ForEachListed(folder, [this](const char *) { ++count; });
  if (count == 0) return;
  names.reset(new (std::nothrow) char[static_cast<size_t>(count) * kUserBitmapNameBytes]());
  if (!names) return;
  // A file that appeared since the count is left out.
  uint32_t filled = 0;
  ForEachListed(folder, [&](const char *file) {
    if (filled < count)
      std::memcpy(names.get() + static_cast<size_t>(filled++) * kUserBitmapNameBytes, file,
                  strnlen(file, kUserBitmapNameBytes - 1));
  });
}
