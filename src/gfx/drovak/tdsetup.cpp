/*
 * Keeps one in-memory choice of renderer module and display size, started from the stored
 * preferences and written out only on request. TDSETUP_Init has to come first: it finds the module
 * files, then picks the stored renderer from among them. The getters and setters work on that
 * shared state until TDSETUP_Release clears it. Display sizes are asked of the selected module
 * itself, which is opened and closed again for each such query. Callers can reach the calls
 * through a function table whose entries are replaceable one by one.
 */
#include "gfx/drovak/tdsetup.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"
#include "sys/appstate.h"
#include "sys/reg_prefs.h"

namespace {

struct Renderer {
  const char *name;
  const char *file;
  // Decides what TDSETUP_SaveSettings writes: only a hardware renderer also stores its driver name
  // and enumeration flag.
  bool hardware;
};
constexpr Renderer kRenderers[] = {
    {kTDSetupSoftwareName, "plainpixz.so", false},
    {kTDSetupHardwareName, "hq7z.so", true},
};
// Bounds every walk over the display mode names, widths and heights, so those tables need at least
// this many entries.
constexpr int kModeNames = 5;

struct State {
  bool ready = false;
  std::string folder;
  // Points into kRenderers, which is static, so the pointers stay valid when the state is reset.
  std::vector<const Renderer *> installed;
  const Renderer *renderer = nullptr;
  std::string resolution;
} gState;

// Searches the installed modules only, ignoring case: "HQ" finds "hq", but a renderer whose file
// was not found at Init counts as unknown.
const Renderer *FindRenderer(const char *name) {
  if (!name) return nullptr;
  for (const Renderer *r : gState.installed)
    if (strcasecmp(r->name, name) == 0) return r;
  return nullptr;
}

// Returns the table's own spelling rather than the caller's, so the stored resolution is always
// one of the mode names.
const char *FindModeName(const char *text) {
  if (!text) return nullptr;
  for (int k = 0; k < kModeNames; ++k)
    if (gDisplayModeNames[k] && strcasecmp(gDisplayModeNames[k], text) == 0) return gDisplayModeNames[k];
  return nullptr;
}

// Copies the texts as a list ended by an empty text, as many as fit.
int CopyList(const std::vector<std::string> &texts, char *buffer, size_t size) {
  if (!buffer || size == 0) return kTDSetupNotReady;
  size_t at = 0;
  int result = kTDSetupOk;
  for (const std::string &t : texts) {
    // The text, its zero and the list's closing zero must fit.
    if (at + t.size() + 2 > size) {
      result = kTDSetupTooSmall;
      break;
    }
    std::memcpy(buffer + at, t.c_str(), t.size() + 1);
    at += t.size() + 1;
  }
  buffer[at] = '\0';
  return result;
}

// Cuts the text to size - 1 characters and always ends it: "Software" in 5 bytes becomes "Soft"
// with kTDSetupTooSmall.
int CopyText(const std::string &text, char *buffer, size_t size) {
  if (!buffer || size == 0) return kTDSetupNotReady;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n == text.size() ? kTDSetupOk : kTDSetupTooSmall;
}

// The display sizes a module offers: its 16-bit modes that can be set,
// read from the module's own table without making it the renderer in use.
int OfferedSizes(const Renderer *r, std::vector<std::string> *out) {
  const std::string path = gState.folder + r->file;
  // RTLD_LOCAL keeps the module's symbols from resolving references in libraries loaded later.
  void *module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!module) return kTDSetupNoModule;
  using About = const DROVAK_aboutrecord *(*)();
  auto about = reinterpret_cast<About>(dlsym(module, "DROVAK_about"));
  const DROVAK_aboutrecord *a = about ? about() : nullptr;
  int result = kTDSetupNoModule;
  if (a && a->modes) {
    result = kTDSetupOk;
    // A module's table is its own: a count beyond reason is not believed.
    const uint32_t count = a->modeCount < 64 ? a->modeCount : 0;
    for (int k = 0; k < kModeNames; ++k) {
      bool offered = false;
      // Entry 0 of the module's table is not looked at; its modes run from 1 to modeCount
      // inclusive. Stopping at the first match lists a size once even if several modes have it.
      for (uint32_t n = 1; n <= count && !offered; ++n) {
        const DROVAK_mode &m = a->modes[n];
        offered = m.available && (m.bitsPerPixel == 15 || m.bitsPerPixel == 16) &&
                  m.width == kDisplayModeWidth[k] && m.height == kDisplayModeHeight[k];
      }
      if (offered) out->push_back(gDisplayModeNames[k]);
    }
  }
  // The table belongs to the module, so it must not be read past this point; the collected names
  // are copies.
  dlclose(module);
  return result;
}

// The renderer the program starts with, as its start reads the settings.
const Renderer *StoredRenderer() {
  uint32_t acceleration = 0, enumeration = 1;
  char driver[33] = "hq";
  const bool hardware = ReadRegPref(kRegHardwareAcceleration, &acceleration) == 0 && acceleration != 0;
  // A failed read counts as enumeration on, whereas a failed read of the acceleration setting
  // counts as off.
  if (ReadRegPref(kRegDriverEnumeration, &enumeration) != 0) enumeration = 1;
  ReadRegPrefString(kRegDrovakDriver, driver, sizeof driver);
  if (hardware && enumeration != 0)
    if (const Renderer *r = FindRenderer(driver)) return r;
  if (const Renderer *r = FindRenderer(kTDSetupSoftwareName)) return r;
  return gState.installed.empty() ? nullptr : gState.installed.front();
}

std::string StoredResolution() {
  uint32_t mode = 1;
  // An unreadable or out-of-range index becomes mode 1, which keeps the table access below in
  // bounds.
  if (ReadRegPref(kRegGameScreenResolution, &mode) != 0 || mode >= kModeNames) mode = 1;
  return gDisplayModeNames[mode];
}

const TDSetupCalls kLibrary = {TDSETUP_Init,           TDSETUP_GetRenderOptions,     TDSETUP_GetCurrentRenderer,
                               TDSETUP_GetCurrentResolution, TDSETUP_SetCurrentRenderer, TDSETUP_GetResolutionOptions,
                               TDSETUP_SetCurrentResolution, TDSETUP_SaveSettings,   TDSETUP_Release};
TDSetupCalls gCalls = kLibrary;

}  // namespace

int TDSETUP_Init(const char *programFolder) {
  gState = State{};
  // The modules are the renderer loader's: its folder, whatever path the
  // caller names.
  (void)programFolder;
  // File names are appended to the folder without a separator, so the folder text has to end in
  // one.
  gState.folder = DROVAK_libraryfolder();
  for (const Renderer &r : kRenderers)
    if (::access((gState.folder + r.file).c_str(), R_OK) == 0) gState.installed.push_back(&r);
  // Set even when no module was found: Init then answers kTDSetupNoModule, but the renderer list
  // can still be read, as an empty one.
  gState.ready = true;
  // Needs the installed list filled above, because FindRenderer searches nothing else.
  gState.renderer = StoredRenderer();
  gState.resolution = StoredResolution();
  return gState.renderer ? kTDSetupOk : kTDSetupNoModule;
}

int TDSETUP_GetRenderOptions(char *buffer, size_t size) {
  if (!gState.ready) {
    CopyText("", buffer, size);
    return kTDSetupNotReady;
  }
  std::vector<std::string> names;
  for (const Renderer *r : gState.installed) names.push_back(r->name);
  return CopyList(names, buffer, size);
}

int TDSETUP_GetCurrentRenderer(char *buffer, size_t size) {
  if (!gState.ready || !gState.renderer) {
    CopyText("", buffer, size);
    return kTDSetupNotReady;
  }
  return CopyText(gState.renderer->name, buffer, size);
}

int TDSETUP_GetCurrentResolution(char *buffer, size_t size) {
  if (!gState.ready) {
    CopyText("", buffer, size);
    return kTDSetupNotReady;
  }
  return CopyText(gState.resolution, buffer, size);
}

// Changes the selection in memory only. The resolution stays as it was and is not checked against
// the new module's sizes.
int TDSETUP_SetCurrentRenderer(const char *name) {
  if (!gState.ready || !name) return kTDSetupNotReady;
  const Renderer *r = FindRenderer(name);
  if (!r) return kTDSetupUnknown;
  gState.renderer = r;
  return kTDSetupOk;
}

int TDSETUP_GetResolutionOptions(char *buffer, size_t size) {
  if (!gState.ready || !gState.renderer) {
    CopyText("", buffer, size);
    return kTDSetupNotReady;
  }
  std::vector<std::string> sizes;
  const int offered = OfferedSizes(gState.renderer, &sizes);
  const int copied = CopyList(sizes, buffer, size);
  // A module failure outranks a short buffer; the buffer has been given a well-formed list in
  // either case.
  return offered != kTDSetupOk ? offered : copied;
}

// Accepts any known mode name, whether or not the selected module offers that size.
int TDSETUP_SetCurrentResolution(const char *text) {
  if (!gState.ready || !text) return kTDSetupNotReady;
  const char *name = FindModeName(text);
  if (!name) return kTDSetupUnknown;
  gState.resolution = name;
  return kTDSetupOk;
}

int TDSETUP_SaveSettings() {
  if (!gState.ready || !gState.renderer) return kTDSetupNotReady;
  const Renderer &r = *gState.renderer;
  // Results are gathered with |= so that one failed write does not keep the later ones from being
  // tried.
  int failed = 0;
  failed |= WriteRegPref(kRegHardwareAcceleration, r.hardware ? 1 : 0);
  // Choosing software leaves the stored driver name and enumeration flag untouched.
  if (r.hardware) {
    failed |= WriteRegPrefString(kRegDrovakDriver, r.name);
    failed |= WriteRegPref(kRegDriverEnumeration, 1);
  }
  failed |= WriteRegPrefString(kRegDrovakResolution, gState.resolution.c_str());
  return failed ? kTDSetupWriteFailed : kTDSetupOk;
}

// A second call in a row finds nothing ready and answers kTDSetupNotReady.
int TDSETUP_Release() {
  const bool was = gState.ready;
  gState = State{};
  return was ? kTDSetupOk : kTDSetupNotReady;
}

const TDSetupCalls &TDSetup() { return gCalls; }

void SetTDSetupCalls(const TDSetupCalls *calls) {
  // Starting from the library's table means a null entry in the caller's table keeps the library's
  // call, and nothing survives from an earlier replacement.
  gCalls = kLibrary;
  if (!calls) return;
  auto fill = [](auto &slot, auto given) {
    if (given) slot = given;
  };
  fill(gCalls.init, calls->init);
  fill(gCalls.getRenderOptions, calls->getRenderOptions);
  fill(gCalls.getCurrentRenderer, calls->getCurrentRenderer);
  fill(gCalls.getCurrentResolution, calls->getCurrentResolution);
  fill(gCalls.setCurrentRenderer, calls->setCurrentRenderer);
  fill(gCalls.getResolutionOptions, calls->getResolutionOptions);
  fill(gCalls.setCurrentResolution, calls->setCurrentResolution);
  fill(gCalls.saveSettings, calls->saveSettings);
  fill(gCalls.release, calls->release);
}
