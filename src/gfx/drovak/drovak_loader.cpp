// Loading renderer modules, the eight driver slots and the probe of the
// installed module families.
//
// Modules are shared objects in the program's own folder. A name is taken
// as a file of that folder (its ".dll" becomes ".so"); only an absolute path
// is used as given, and only the program (a "!" name) or the person running
// it (DROVAK_DRIVERNAME) gives one. Nothing is looked up on the
// system's search path, so a library planted elsewhere never runs. Every
// module loaded is named on standard error.
#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/cora/display.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/drovak/texchop.h"
#include "sys/cora/cora_dllpath.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_proc.h"

DROVAK_entries DROVAK{};

namespace {

constexpr int kSlotCount = 8;

struct Slot {
  void *module = nullptr;
  DROVAK_entries entries{};
  void (*treset)() = nullptr;  // the module's own texture reset
};

void *gModule = nullptr;
std::string gName;
Slot gSlots[kSlotCount];
int gCurrentSlot = 0;

void (*gModuleTreset)() = nullptr;

// The texture reset passes through here so the staging tiles of the shape
// draws are forgotten with the textures they lived in.
void TresetHook() {
  TEXCHOP_dropstaging();
  if (gModuleTreset) gModuleTreset();
}

intptr_t MissingGetstate(int32_t) { return 0; }
void MissingTfree(uint32_t) {}

bool EndsWithNoCase(const std::string &s, const char *tail) {
  size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

// The base of a module name: the name without a ".dll" or ".so" ending.
std::string BaseName(const char *name) {
  std::string s(name);
  if (EndsWithNoCase(s, ".dll")) s.resize(s.size() - 4);
  else if (EndsWithNoCase(s, ".so")) s.resize(s.size() - 3);
  return s;
}

// The file a module name stands for, or "" when the name may not be loaded.
// A path is taken only when it is absolute or names a file of the program's
// folder (the probe's answers): a relative path would resolve against
// whatever folder the program was started from.
std::string ModulePath(const std::string &base) {
  const std::string folder = DROVAK_libraryfolder();
  std::string file = base + ".so";
  if (file.find('/') == std::string::npos) return folder + file;
  if (file[0] == '/') return file;
  if (file.compare(0, folder.size(), folder) == 0 && file.find('/', folder.size()) == std::string::npos)
    return file;
  return std::string();
}

void *OpenModule(const std::string &path) {
  // dlopen of an empty name would answer the program itself.
  if (path.empty()) return nullptr;
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Resolves every entry; a missing one leaves its pointer null.
void Resolve(void *module, DROVAK_entries &table) {
  void **slots = reinterpret_cast<void **>(&table);
  for (int i = 0; i < DROVAK_ENTRY_COUNT; ++i) slots[i] = dlsym(module, DROVAK_exportnames[i].symbol);
}

template <typename T>
T Entry(void *module, const char *symbol) {
  return reinterpret_cast<T>(dlsym(module, symbol));
}

}  // namespace

bool DROVAK_loaded() { return gModule != nullptr; }

const char *DROVAK_dllname() { return gName.c_str(); }

const char *DROVAK_libraryfolder() {
  static std::string folder;
  const char *path = getdllsearchpath();
  std::string p(path ? path : "");
  size_t cut = p.find_last_of(":/\\");
  folder = cut == std::string::npos ? std::string("./") : p.substr(0, cut + 1);
  return folder.c_str();
}

int DROVAK_opendll(const char *name) {
  if (!name) {
    ERROR_REPORT("DROVAK_opendll - NO LIBRARY SPECIFIED.\n");
    return 0;
  }
  std::string base = BaseName(name);
  std::string path = ModulePath(base);
  void *module = OpenModule(path);
  if (!module) {
    path = ModulePath(base + "z");
    module = OpenModule(path);
  }
  if (!module) {
    const char *why = path.empty() ? "not a file of the program's folder" : dlerror();
    std::fprintf(stderr, "qrl3d: the renderer module %s.so (or %sz.so) could not be loaded from the folder %s: %s\n",
                 base.c_str(), base.c_str(), DROVAK_libraryfolder(), why ? why : "not found");
    return 0;
  }

  DROVAK_entries table{};
  Resolve(module, table);
  void **slots = reinterpret_cast<void **>(&table);
  for (int i = 0; i < DROVAK_ENTRY_COUNT; ++i) {
    if (slots[i]) continue;
    if (&slots[i] == reinterpret_cast<void **>(&table.getstate) ||
        &slots[i] == reinterpret_cast<void **>(&table.tfree))
      continue;
    dlclose(module);
    ERROR_REPORT("DROVAK_opendll - not a 3drvk DLL");
    return 0;
  }
  if (!table.getstate) table.getstate = MissingGetstate;
  if (!table.tfree) table.tfree = MissingTfree;

  gModule = module;
  gModuleTreset = table.treset;
  table.treset = TresetHook;
  DROVAK = table;
  gName = name;
  std::fprintf(stderr, "[DROVAK] renderer module %s\n", path.c_str());
  DROVAK.setstate(DROVAK_STATE_VERSION, DROVAK_INTERFACE_VERSION);
  DROVAKDRIVER_store(gCurrentSlot);
  return 1;
}

void DROVAK_closedll() {
  DROVAK_forgetwindowhook();
  TEXCHOP_dropstaging();
  if (gModule) {
    // No slot may keep entries of a module that is gone.
    for (Slot &slot : gSlots)
      if (slot.module == gModule) slot = Slot{};
    dlclose(gModule);
  }
  gModule = nullptr;
  gModuleTreset = nullptr;
  const int was = gCurrentSlot;
  gCurrentSlot = 0;
  DROVAK = DROVAK_entries{};
  gSlots[was] = Slot{};
}

int DROVAKDRIVER_set(const char *name) {
  DROVAK_closedll();
  if (!name) return 1;
  std::string chosen;
  if (name[0] == '!') {
    chosen = name + 1;
  } else {
    const char *over = std::getenv("DROVAK_DRIVERNAME");
    chosen = (over && *over) ? over : name;
  }
  if (chosen.empty()) return 0;
  if (gCurrentSlot == 0) gCurrentSlot = 1;
  // The remembered name must outlive the caller's string.
  static std::string kept;
  kept = chosen;
  return DROVAK_opendll(kept.c_str());
}

void DROVAKDRIVER_select(int slot) {
  if (slot < 0 || slot >= kSlotCount) slot = 0;
  TEXCHOP_dropstaging();
  DROVAK_forgetwindowhook();
  gCurrentSlot = slot;
  gModule = gSlots[slot].module;
  DROVAK = gSlots[slot].entries;
  gModuleTreset = gSlots[slot].treset;
}

void DROVAKDRIVER_store(int slot) {
  if (slot < 0 || slot >= kSlotCount) slot = 0;
  gSlots[slot].module = gModule;
  gSlots[slot].entries = DROVAK;
  gSlots[slot].treset = gModuleTreset;
}

int DROVAKDRIVER_current() { return gCurrentSlot; }

int DROVAKDRIVER_count() { return kSlotCount; }

int DROVAKDRIVER_probe(const char *basename, char *out, int outSize) {
  if (out && outSize > 0) out[0] = '\0';
  if (!basename) return 0;
  int score = 100;
  // One pass, in the program's folder: the system search path is never
  // asked (see the top of this file).
  const std::string folder = DROVAK_libraryfolder();
  std::string candidates[4];
  int count = 0;
  if (PROCINFO.sse) candidates[count++] = std::string(basename) + "s";
  if (PROCINFO.k3d) candidates[count++] = std::string(basename) + "k";
  candidates[count++] = std::string(basename) + "z";
  candidates[count++] = std::string(basename) + "a";
  void *module = nullptr;
  for (int i = 0; i < count && !module; ++i) {
    std::string file = folder + candidates[i] + ".so";
    if (out && outSize > 0) std::snprintf(out, static_cast<size_t>(outSize), "%s", file.c_str());
    module = OpenModule(file);
    if (module && i == count - 1) score = 50;  // only the "a" build was found
  }
  if (!module) return 0;

  auto about = Entry<const DROVAK_aboutrecord *(*)()>(module, "DROVAK_about");
  auto is = Entry<int32_t (*)()>(module, "DROVAK_is");
  auto setstate = Entry<intptr_t (*)(int32_t, intptr_t)>(module, "DROVAK_setstate");
  int result;
  if (!about || !is || !setstate) {
    result = 10;
  } else {
    int r = is();
    if (r == 0) {
      result = 0;
    } else {
      setstate(DROVAK_STATE_VERSION, DROVAK_INTERFACE_VERSION);
      const DROVAK_aboutrecord *record = about();
      if (!record || record->version != DROVAK_INTERFACE_VERSION) score /= 2;
      const bool fullScreen = (CORA_displayrequest.flags & CORA_DISPLAY_FULLSCREEN) != 0;
      if ((!record || !(record->caps & DROVAK_CAP_WINDOWED)) && !fullScreen) score /= 2;
      result = static_cast<int>(static_cast<int64_t>(score) * r / 100);
    }
  }
  dlclose(module);
  return result;
}

const char *DROVAKDRIVER_find() {
  static char answer[1024];
  answer[0] = '\0';
  const char *over = std::getenv("DROVAK_DRIVERNAME");
  if (over && *over) {
    std::snprintf(answer, sizeof answer, "%s", over);
    return answer;
  }
  static const char *const kFamilies[] = {"tamber2", "hq6", "tamber", "plainpix"};
  int best = 0;
  for (const char *family : kFamilies) {
    char tried[1024];
    int score = DROVAKDRIVER_probe(family, tried, sizeof tried);
    if (score > best) {
      best = score;
      std::snprintf(answer, sizeof answer, "%s", tried);
    }
    if (score >= 100) break;
  }
  return answer;
}
