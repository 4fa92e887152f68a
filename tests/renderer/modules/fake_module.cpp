// A small renderer module for the loader tests. Compile-time switches leave
// entries out or change what it answers, so one source gives every module
// the tests need.
#include <cstdint>
#include <cstring>

#include "gfx/drovak/drovak.h"

#ifndef FAKE_IS
#define FAKE_IS 100
#endif
#ifndef FAKE_VERSION
#define FAKE_VERSION 107
#endif
#ifndef FAKE_CAPS
#define FAKE_CAPS 0x30
#endif
#ifndef FAKE_MAX_TEXTURE
#define FAKE_MAX_TEXTURE 256
#endif

// C linkage keeps each name unmangled, so a lookup by plain string finds it, and default
// visibility keeps it exported even when the module is built with hidden symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Zeroed at load, so a state reads as 0 until it is set. Entries are as wide as a pointer, since a
// state such as the fog table carries an address.
intptr_t gStates[256];

// MakeAbout hands out the address of this table, not a copy, so it must keep static storage.
const uint32_t kFormats[DROVAK_TEX_COUNT] = {0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0};

// Modes for the mode-matching tests.
const DROVAK_mode kModes[] = {
    {},
    {640, 480, 16, DROVAK_TEX_RGB_565, 1, 3, 3, 0, 0, 0},
    {640, 480, 32, DROVAK_TEX_RGB_565, 1, 3, 3, 0, 0, 0},
    {800, 600, 16, DROVAK_TEX_RGB_565, 0, 3, 3, 0, 0, 0},
    {800, 600, 8, DROVAK_TEX_RGB_565, 1, 3, 3, 0, 0, 0},
    {1024, 768, 16, DROVAK_TEX_RGB_565, 1, 3, 1, 0, 0, 0},
};

DROVAK_aboutrecord MakeAbout() {
  DROVAK_aboutrecord a{};
  a.version = FAKE_VERSION;
  a.caps = FAKE_CAPS;
  a.minTexWidth = a.minTexHeight = 1;
  a.maxTexWidth = a.maxTexHeight = FAKE_MAX_TEXTURE;
  a.textureFormats = kFormats;
  // Counts the filled records alone: kModes holds six, the first of them zeroed, so the five
  // counted here sit at indices 1 to 5. Adding a mode means raising this number too.
  a.modeCount = 5;
  a.modes = kModes;
  return a;
}
// Built while the module loads; DROVAK_about returns this same address on each call, and the
// pointer dies when the module is unloaded.
const DROVAK_aboutrecord kAbout = MakeAbout();
}  // namespace

EXPORT const DROVAK_aboutrecord *DROVAK_about() { return &kAbout; }
EXPORT void DROVAK_clearwindow() {}
EXPORT int32_t DROVAK_clip(int32_t, int32_t, int32_t, int32_t) { return 0; }
EXPORT int32_t DROVAK_drawline(const DROVAK_vertex *, const DROVAK_vertex *) { return 1; }
EXPORT int32_t DROVAK_drawlinemesh(int32_t, const DROVAK_vertex *, const uint32_t *) { return 1; }
EXPORT int32_t DROVAK_drawlinestrip(int32_t, const DROVAK_vertex *, const uint32_t *) { return 1; }
#ifndef FAKE_NO_DRAWPOINT
EXPORT int32_t DROVAK_drawpoint(const DROVAK_vertex *) { return 1; }
#endif
EXPORT int32_t DROVAK_drawpointmesh(int32_t, const DROVAK_vertex *, const uint32_t *) { return 1; }
EXPORT int32_t DROVAK_drawquad(const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *,
                               const DROVAK_vertex *) {
  return 1;
}
EXPORT int32_t DROVAK_drawquadmesh(int32_t, const DROVAK_vertex *, const uint32_t *) { return 1; }
EXPORT int32_t DROVAK_drawtri(const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *) { return 1; }
EXPORT int32_t DROVAK_drawtrifan(int32_t, const DROVAK_vertex *, const uint32_t *) { return 1; }
EXPORT int32_t DROVAK_drawtrimesh(int32_t, const DROVAK_vertex *, const uint32_t *) { return 1; }
EXPORT int32_t DROVAK_drawtristrip(int32_t, const DROVAK_vertex *, const uint32_t *) { return 1; }
EXPORT void DROVAK_flushwindow() {}
EXPORT int32_t DROVAK_init() { return 1; }
#ifndef FAKE_NO_IS
EXPORT int32_t DROVAK_is() { return FAKE_IS; }
#endif
EXPORT DROVAK_lock *DROVAK_lockwindow() { return nullptr; }
EXPORT void DROVAK_pageflip() {}
// The destination buffer is left untouched, so a caller sees whatever it held before.
EXPORT int32_t DROVAK_readrect(int32_t, int32_t, int32_t, int32_t, void *) { return 0; }
EXPORT void DROVAK_restore() {}
EXPORT void DROVAK_selectdisplay(int32_t) {}
// An index outside 0 to 255 is dropped silently: state 256 stores nothing and the call still
// returns 1. The result is never the previous value.
EXPORT intptr_t DROVAK_setstate(int32_t state, intptr_t value) {
  if (state >= 0 && state < 256) gStates[state] = value;
  return 1;
}
#ifndef FAKE_NO_GETSTATE
// Repeats the range check of DROVAK_setstate, so a state that was dropped there reads back as 0
// here.
EXPORT intptr_t DROVAK_getstate(int32_t state) { return (state >= 0 && state < 256) ? gStates[state] : 0; }
#endif
EXPORT int32_t DROVAK_settexture(uint32_t) { return 1; }
EXPORT int32_t DROVAK_setvideomode(int32_t, int32_t, int32_t) { return 1; }
EXPORT int32_t DROVAK_sync(int32_t) { return 1; }
// Each allocation succeeds with the same handle, 1, so two textures can't be told apart by id.
EXPORT uint32_t DROVAK_talloc(int32_t, int32_t, int32_t, int32_t, int32_t) { return 1; }
#ifndef FAKE_NO_TFREE
EXPORT void DROVAK_tfree(uint32_t) {}
#endif
EXPORT void DROVAK_treset() {}
EXPORT int32_t DROVAK_tupdate(uint32_t, const void *, const uint32_t *) { return 1; }
EXPORT void DROVAK_unlockwindow(DROVAK_lock *) {}
EXPORT int32_t DROVAK_window(int32_t) { return 1; }
EXPORT int32_t DROVAK_writerect(int32_t, int32_t, int32_t, int32_t, const void *) { return 0; }
