// The software renderer module: the 34 entry points of the renderer
// interface, exported as plain C symbols. The program loads this module at
// run time and calls nothing else of it.
//
// Triangles are queued and drawn together, on several threads, as soon as
// anything could see the difference: every entry that reads, shows or
// changes the pages or the textures, sync and flushwindow included, first
// draws what is queued. A clear waits in the queue too, done band by band
// with the triangles drawn after it. Lines and points are drawn at once.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "rd_internal.h"

#define RD_EXPORT extern "C" __attribute__((visibility("default")))

namespace rd {
namespace {

constexpr int32_t kMinTexture = 1;
constexpr int32_t kMaxTexture = 2048;
// Texture memory the module offers, like the memory of a card: the game's
// texture set-up allocates until a request is refused.
constexpr size_t kTextureBudget = 64u << 20;
constexpr int32_t kMaxPages = 3;

const uint32_t kTextureFormats[DROVAK_TEX_COUNT] = {
    0,  // NA
    0,  // INDEX_4
    1,  // INDEX_8
    1,  // ARGB_1555
    1,  // RGB_565
    0,  // RGB_888
    1,  // ARGB_8888
    1,  // ARGB_4444
    1,  // ALPHAINTEN_44
    1,  // ALPHAINDEX_88
    0,  // YUV_8888
    1,  // RGB_555
};

// Entry 0 is not a mode. Every size can be had with and without a depth
// buffer, with up to three pages.
const DROVAK_mode kModes[6] = {
    {},
    {640, 480, 16, DROVAK_TEX_RGB_565, 1, kMaxPages, kMaxPages, 0, 0, 0},
    {800, 600, 16, DROVAK_TEX_RGB_565, 1, kMaxPages, kMaxPages, 0, 0, 0},
    {1024, 768, 16, DROVAK_TEX_RGB_565, 1, kMaxPages, kMaxPages, 0, 0, 0},
    {1280, 1024, 16, DROVAK_TEX_RGB_565, 1, kMaxPages, kMaxPages, 0, 0, 0},
    {1600, 1200, 16, DROVAK_TEX_RGB_565, 1, kMaxPages, kMaxPages, 0, 0, 0},
};

const DROVAK_aboutrecord kAbout = [] {
  DROVAK_aboutrecord a{};
  a.version = DROVAK_INTERFACE_VERSION;
  a.caps = DROVAK_CAP_DEPTHOPTIONAL | DROVAK_CAP_WINDOWED;
  a.minTexWidth = kMinTexture;
  a.maxTexWidth = kMaxTexture;
  a.minTexHeight = kMinTexture;
  a.maxTexHeight = kMaxTexture;
  a.textureFormats = kTextureFormats;
  a.modeCount = 5;
  a.modes = kModes;
  return a;
}();

struct Device {
  const DROVAK_callbacks *callbacks = nullptr;
  void *hwnd = nullptr;
  int32_t windowed = 1;
  bool started = false;
  int32_t selectedDisplay = 0;

  // Mode and pages.
  int32_t mode = 0;
  int32_t width = 0, height = 0, pages = 0, depthKind = 0;
  std::vector<uint16_t> page[kMaxPages];
  int32_t front = 0;  // the page shown
  std::vector<uint16_t> depth;
  int32_t selected = DROVAK_WINDOW_NONE;
  DROVAK_lock lock{};
  bool locked = false;

  // States.
  uint32_t texture = 0;
  int32_t filter = 0, perspective = 1, dither = 0, zWrite = 1, zTest = 1, blend = 0, cull = 0;
  uint32_t key = 0xFF000000u, fogColour = 0;
  const uint8_t *fogTable = nullptr;
  int32_t fog = 0, suspended = 0, version = 0;
  // DROVAK_clip's rectangle; right 0: the whole page.
  int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
  DROVAK_modecallbackfn modeCallback = nullptr;

  // Textures: handle n is textures[n - 1].
  std::vector<Texture> textures;
  size_t textureBytes = 0;
  uint32_t sharedPalette[256] = {};
  uint64_t paletteGeneration = 1;
  // The shared palettes handed over lately, each with the generation it
  // was given: a palette handed over again takes its old generation back,
  // so the textures built with it stay built (the game loads each object's
  // palette before drawing it, and the terrain's after).
  struct KnownPalette {
    uint64_t generation;
    uint32_t colours[256];
  };
  std::vector<KnownPalette> knownPalettes;
  uint64_t lastGeneration = 1;
};

Device gDev;

void Message(int32_t kind, const char *text) {
  if (gDev.callbacks && gDev.callbacks->message) gDev.callbacks->message(kind, text);
}

struct DisplayLock {
  DisplayLock() {
    if (gDev.callbacks && gDev.callbacks->lock) gDev.callbacks->lock(1);
  }
  ~DisplayLock() {
    if (gDev.callbacks && gDev.callbacks->lock) gDev.callbacks->lock(0);
  }
};

void *NativeWindow() {
  if (!gDev.callbacks || !gDev.callbacks->nativewindow || !gDev.hwnd) return nullptr;
  return gDev.callbacks->nativewindow(gDev.hwnd);
}

// Work on the on-screen window runs on the thread that owns it.
struct ScreenJob {
  bool resize;
  const uint16_t *pixels;
  int32_t width, height, pitch;
};

void RunScreenJob(void *argument) {
  const ScreenJob &job = *static_cast<const ScreenJob *>(argument);
  void *native = NativeWindow();
  if (job.resize) ResizePresentation(native, job.width, job.height);
  else PresentPage(native, job.pixels, job.width, job.height, job.pitch);
}

void OnScreen(const ScreenJob &job) {
  // Nothing on screen (headless): no trip to the window thread.
  if (!gDev.callbacks || !gDev.callbacks->nativewindow || !NativeWindow()) return;
  ScreenJob copy = job;
  if (gDev.callbacks->runonwindowthread) gDev.callbacks->runonwindowthread(RunScreenJob, &copy);
  else RunScreenJob(&copy);
}

int32_t HiddenPage() { return gDev.pages > 1 ? (gDev.front + 1) % gDev.pages : gDev.front; }

Texture *FindTexture(uint32_t handle) {
  if (handle == 0 || handle > gDev.textures.size()) return nullptr;
  Texture &t = gDev.textures[handle - 1];
  return t.used ? &t : nullptr;
}

// The colour target of the selected window; an empty target when none (or
// the depth picture, which is not drawn into) is selected.
Target CurrentTarget() {
  Target t;
  if (gDev.mode == 0) return t;
  int32_t index = -1;
  if (gDev.selected == DROVAK_WINDOW_DISPLAY) index = gDev.front;
  if (gDev.selected == DROVAK_WINDOW_HIDDEN) index = HiddenPage();
  if (index < 0) return t;
  t.colour = gDev.page[index].data();
  t.pitch = gDev.width;
  t.width = gDev.width;
  t.height = gDev.height;
  if (!gDev.depth.empty()) {
    t.depth = gDev.depth.data();
    t.depthPitch = gDev.width;
  }
  if (gDev.clipRight > 0) {
    t.clipLeft = gDev.clipLeft, t.clipTop = gDev.clipTop;
    t.clipRight = gDev.clipRight, t.clipBottom = gDev.clipBottom;
  }
  return t;
}

RasterState CurrentState(bool textured) {
  RasterState s;
  if (textured) {
    if (Texture *t = FindTexture(gDev.texture)) {
      s.texture =
          &PrepareTexture(*t, gDev.sharedPalette, gDev.paletteGeneration, gDev.blend == DROVAK_BLEND_KEY, gDev.key);
    }
  }
  s.filter = gDev.filter != 0;
  s.perspective = gDev.perspective != 0;
  s.zTest = gDev.zTest != 0;
  s.zWrite = gDev.zWrite != 0;
  s.blend = gDev.blend;
  s.cull = gDev.cull;
  s.fog = gDev.fog != 0;
  s.fogColour = gDev.fogColour;
  s.fogTable = gDev.fogTable;
  return s;
}

// The 16-bit pixels of a window for readrect / writerect / lock.
uint16_t *WindowPixels(int32_t window) {
  if (gDev.mode == 0) return nullptr;
  switch (window) {
    case DROVAK_WINDOW_DISPLAY:
      return gDev.page[gDev.front].data();
    case DROVAK_WINDOW_HIDDEN:
      return gDev.page[HiddenPage()].data();
    case DROVAK_WINDOW_DEPTH:
      return gDev.depth.empty() ? nullptr : gDev.depth.data();
    default:
      return nullptr;
  }
}

void FreePages() {
  for (auto &p : gDev.page) std::vector<uint16_t>().swap(p);
  std::vector<uint16_t>().swap(gDev.depth);
  gDev.mode = 0;
  gDev.width = gDev.height = gDev.pages = gDev.depthKind = 0;
  gDev.selected = DROVAK_WINDOW_NONE;
  gDev.locked = false;
}

// While the program holds a page locked it may read the pixels at any
// time: triangles drawn then are not left waiting.
int32_t Drawn() {
  if (gDev.locked) FlushTriangles();
  return 1;
}

// True while a clip is set and every vertex lies a row (or a column)
// beyond one of its sides: nothing of the draw could reach the clip, and
// its texture is not even made ready (a scene drawn for a few rows skips
// the rest at little cost).
struct ClipReach {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool active = false;
  ClipReach() {
    if (gDev.clipRight <= 0) return;
    active = true;
    left = float(gDev.clipLeft) - 1.0f, top = float(gDev.clipTop) - 1.0f;
    right = float(gDev.clipRight) + 1.0f, bottom = float(gDev.clipBottom) + 1.0f;
  }
  // The sides every vertex so far lies beyond.
  uint32_t Beyond(const DROVAK_vertex &v) const {
    return (v.x < left ? 1u : 0u) | (v.x > right ? 2u : 0u) | (v.y < top ? 4u : 0u) | (v.y > bottom ? 8u : 0u);
  }
};

bool BeyondClip(std::initializer_list<const DROVAK_vertex *> vertices) {
  const ClipReach clip;
  if (!clip.active) return false;
  uint32_t all = 15;
  for (const DROVAK_vertex *v : vertices) all &= clip.Beyond(*v);
  return all != 0;
}

bool BeyondClip(const DROVAK_vertex *v, const uint32_t *idx, size_t indices) {
  const ClipReach clip;
  if (!clip.active) return false;
  uint32_t all = 15;
  for (size_t i = 0; i < indices && all != 0; ++i) all &= clip.Beyond(v[idx[i]]);
  return all != 0;
}

int32_t DrawTris(int32_t count, const DROVAK_vertex *v, const uint32_t *idx, int per, bool fan) {
  if (count <= 0) return 1;
  if (!v || !idx) return 0;
  Target tg = CurrentTarget();
  if (!tg.colour) return 0;
  if (BeyondClip(v, idx, fan ? size_t(count) + 2 : size_t(count) * size_t(per))) return Drawn();
  RasterState st = CurrentState(true);
  if (fan) {
    // The fan's word is its triangle count: the flat polygons hand over
    // n - 2 for n vertices (and n indices).
    for (int32_t i = 0; i < count; ++i) DrawTriangle(tg, st, v[idx[0]], v[idx[i + 1]], v[idx[i + 2]]);
    return Drawn();
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t *q = idx + static_cast<size_t>(i) * per;
    DrawTriangle(tg, st, v[q[0]], v[q[1]], v[q[2]]);
    if (per == 4) DrawTriangle(tg, st, v[q[0]], v[q[2]], v[q[3]]);
  }
  return Drawn();
}

}  // namespace
}  // namespace rd

using namespace rd;

RD_EXPORT const DROVAK_aboutrecord *DROVAK_about() { return &kAbout; }

RD_EXPORT int32_t DROVAK_is() { return 100; }

RD_EXPORT int32_t DROVAK_init() {
  if (!gDev.callbacks) return 0;
  gDev.started = true;
  ChooseSpanKind();
  Message(1, "[plainpix] software renderer started\n");
  return 1;
}

RD_EXPORT void DROVAK_restore() {
  FlushTriangles();
  DisplayLock held;
  StopWorkers();
  FreePages();
  gDev.started = false;
}

RD_EXPORT void DROVAK_selectdisplay(int32_t which) { gDev.selectedDisplay = which; }

RD_EXPORT int32_t DROVAK_setvideomode(int32_t mode, int32_t pages, int32_t depthKind) {
  FlushTriangles();
  if (!gDev.started || mode < 1 || mode > static_cast<int32_t>(kAbout.modeCount) || pages < 1 ||
      pages > kMaxPages || depthKind < DROVAK_DEPTH_NONE || depthKind > DROVAK_DEPTH_24) {
    Message(1, "[plainpix] video mode refused\n");
    return 0;
  }
  {
    DisplayLock held;
    FreePages();
    const DROVAK_mode &m = kModes[mode];
    const size_t n = static_cast<size_t>(m.width) * m.height;
    for (int32_t i = 0; i < pages; ++i) gDev.page[i].assign(n, 0);
    if (depthKind != DROVAK_DEPTH_NONE) gDev.depth.assign(n, 0xFFFF);
    gDev.mode = mode;
    gDev.width = m.width;
    gDev.height = m.height;
    gDev.pages = pages;
    gDev.depthKind = depthKind;
    gDev.front = 0;
    gDev.clipLeft = gDev.clipTop = gDev.clipRight = gDev.clipBottom = 0;
  }
  // The window stands for the screen, windowed or not: it takes the mode's
  // size, so a game played at 1024 x 768 is seen (and clicked) at that size
  // rather than shrunk into the menus' 800 x 600.
  OnScreen({true, nullptr, gDev.width, gDev.height, 0});
  if (gDev.modeCallback) gDev.modeCallback(DROVAK_MODECODE_SETMODE, mode);
  return 1;
}

// Choosing a window draws nothing and reads nothing: queued triangles keep
// the page they were drawn for, so nothing is flushed. A frame's clear then
// waits for the frame's first triangles and is done band by band on the
// drawing threads, where a flush here left it to the calling thread alone.
RD_EXPORT int32_t DROVAK_window(int32_t number) {
  if (number == DROVAK_WINDOW_NONE) {
    gDev.selected = DROVAK_WINDOW_NONE;
    return 1;
  }
  if (gDev.mode == 0) return 0;
  if (number == DROVAK_WINDOW_DEPTH && gDev.depth.empty()) return 0;
  if (number < DROVAK_WINDOW_DISPLAY || number > DROVAK_WINDOW_DEPTH) return 0;
  gDev.selected = number;
  return 1;
}

RD_EXPORT void DROVAK_clearwindow() {
  FlushTriangles();
  uint16_t *p = WindowPixels(gDev.selected);
  if (!p) return;
  if (gDev.selected == DROVAK_WINDOW_DEPTH) {
    FillLater(p, gDev.width, gDev.height, 0xFFFF);
  } else {
    FillLater(p, gDev.width, gDev.height, 0);
    // A page is cleared with its depth, as every frame starts.
    if (!gDev.depth.empty()) FillLater(gDev.depth.data(), gDev.width, gDev.height, 0xFFFF);
  }
  Drawn();
}

RD_EXPORT void DROVAK_flushwindow() { FlushTriangles(); }

RD_EXPORT int32_t DROVAK_sync(int32_t) {
  FlushTriangles();
  return 1;
}

RD_EXPORT void DROVAK_pageflip() {
  FlushTriangles();
  if (gDev.mode == 0) return;
  {
    DisplayLock held;
    gDev.front = HiddenPage();
  }
  // Shown by the window's own thread, outside the display lock (that thread
  // takes the lock to paint).
  OnScreen({false, gDev.page[gDev.front].data(), gDev.width, gDev.height, gDev.width});
}

RD_EXPORT DROVAK_lock *DROVAK_lockwindow() {
  FlushTriangles();
  uint16_t *p = WindowPixels(gDev.selected);
  if (!p) return nullptr;
  gDev.lock.pixels = p;
  gDev.lock.pitch = gDev.width * 2;
  gDev.lock.format = DROVAK_TEX_RGB_565;
  gDev.lock.width = gDev.width;
  gDev.lock.height = gDev.height;
  gDev.locked = true;
  return &gDev.lock;
}

RD_EXPORT void DROVAK_unlockwindow(DROVAK_lock *lock) {
  FlushTriangles();
  if (lock != &gDev.lock) return;
  gDev.locked = false;
  // What was drawn straight onto the shown page is shown now.
  if (gDev.selected == DROVAK_WINDOW_DISPLAY && gDev.mode != 0)
    OnScreen({false, gDev.page[gDev.front].data(), gDev.width, gDev.height, gDev.width});
}

namespace {
// Copies between the selected window and a packed 16-bit rectangle; the part
// of the rectangle outside the window reads as 0 and is not written.
int32_t CopyRect(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t *out, const uint16_t *in) {
  uint16_t *p = WindowPixels(gDev.selected);
  if (!p || w < 0 || h < 0 || (!out && !in)) return 0;
  // The columns of each row that lie inside the window, worked out once: a
  // frame's read-back is whole rows, copied as such.
  const int64_t left = std::clamp<int64_t>(-static_cast<int64_t>(x), 0, w);
  const int64_t right = std::clamp<int64_t>(static_cast<int64_t>(gDev.width) - x, left, w);
  auto copyRow = [&](int32_t row) {
    const int64_t sy = static_cast<int64_t>(y) + row;
    const size_t o = static_cast<size_t>(row) * w;
    const bool inside = sy >= 0 && sy < gDev.height && right > left;
    if (!inside) {
      if (out) std::fill(out + o, out + o + w, uint16_t{0});
      return;
    }
    uint16_t *px = p + sy * gDev.width + (x + left);
    if (out) {
      std::fill(out + o, out + o + left, uint16_t{0});
      std::memcpy(out + o + left, px, static_cast<size_t>(right - left) * 2);
      std::fill(out + o + right, out + o + w, uint16_t{0});
    } else {
      std::memcpy(px, in + o + left, static_cast<size_t>(right - left) * 2);
    }
  };
  // A frame read back whole (a large page's is megabytes) is copied by the
  // drawing threads too, each a band of rows of its own; a small rectangle
  // costs less than the hand-out.
  constexpr int32_t kBandRows = 32;
  constexpr int64_t kSharedPixels = 256 * 1024;
  if (static_cast<int64_t>(w) * h < kSharedPixels) {
    for (int32_t row = 0; row < h; ++row) copyRow(row);
    return 1;
  }
  ShareWork((h + kBandRows - 1) / kBandRows, [&](int64_t band) {
    const int32_t first = static_cast<int32_t>(band) * kBandRows, last = std::min(h, first + kBandRows);
    for (int32_t row = first; row < last; ++row) copyRow(row);
  });
  return 1;
}
}  // namespace

RD_EXPORT int32_t DROVAK_readrect(int32_t x, int32_t y, int32_t w, int32_t h, void *destination) {
  FlushTriangles();
  return CopyRect(x, y, w, h, static_cast<uint16_t *>(destination), nullptr);
}

RD_EXPORT int32_t DROVAK_writerect(int32_t x, int32_t y, int32_t w, int32_t h, const void *source) {
  FlushTriangles();
  return CopyRect(x, y, w, h, nullptr, static_cast<const uint16_t *>(source));
}

// Draws from here on reach only the rectangle (left, top) to (right,
// bottom), right and bottom outside it; an empty rectangle gives the whole
// page again, as does a new mode. Triangles already drawn keep the clip
// they were drawn with. A scene that needs a few rows of a picture draws
// only those.
RD_EXPORT int32_t DROVAK_clip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right <= left || bottom <= top) {
    gDev.clipLeft = gDev.clipTop = gDev.clipRight = gDev.clipBottom = 0;
    return 1;
  }
  gDev.clipLeft = std::max(left, 0), gDev.clipTop = std::max(top, 0);
  gDev.clipRight = std::max(right, 1), gDev.clipBottom = std::max(bottom, 1);
  return 1;
}

// ---- states ------------------------------------------------------------------

RD_EXPORT intptr_t DROVAK_setstate(int32_t state, intptr_t value) {
  switch (state) {
    case DROVAK_STATE_TEXTURE:
      gDev.texture = FindTexture(static_cast<uint32_t>(value)) ? static_cast<uint32_t>(value) : 0;
      return gDev.texture == static_cast<uint32_t>(value);
    case DROVAK_STATE_FILTER: gDev.filter = value != 0; return 1;
    case DROVAK_STATE_PERSPECTIVE: gDev.perspective = value != 0; return 1;
    case DROVAK_STATE_DITHER: gDev.dither = value != 0; return 1;
    case DROVAK_STATE_ZWRITE: gDev.zWrite = value != 0; return 1;
    case DROVAK_STATE_ZTEST: gDev.zTest = value != 0; return 1;
    case DROVAK_STATE_BLEND:
      if (value < DROVAK_BLEND_OPAQUE || value > DROVAK_BLEND_ALPHA) return 0;
      gDev.blend = static_cast<int32_t>(value);
      return 1;
    case DROVAK_STATE_CULL:
      if (value < 0 || value > 2) return 0;
      gDev.cull = static_cast<int32_t>(value);
      return 1;
    case DROVAK_STATE_KEYCOLOUR: gDev.key = static_cast<uint32_t>(value); return 1;
    case DROVAK_STATE_FOGCOLOUR: gDev.fogColour = static_cast<uint32_t>(value); return 1;
    case DROVAK_STATE_WINDOWED: gDev.windowed = value != 0; return 1;
    case DROVAK_STATE_CALLBACKS:
      gDev.callbacks = reinterpret_cast<const DROVAK_callbacks *>(value);
      return 1;
    case DROVAK_STATE_FOGTABLE: gDev.fogTable = reinterpret_cast<const uint8_t *>(value); return 1;
    case DROVAK_STATE_FOG: gDev.fog = value != 0; return 1;
    case DROVAK_STATE_HWND: gDev.hwnd = reinterpret_cast<void *>(value); return 1;
    case DROVAK_STATE_VERSION: gDev.version = static_cast<int32_t>(value); return value == DROVAK_INTERFACE_VERSION;
    case DROVAK_STATE_POLL: return 0;  // nothing here needs polling
    case DROVAK_STATE_MODECALLBACK:
      gDev.modeCallback = reinterpret_cast<DROVAK_modecallbackfn>(value);
      return 1;
    case DROVAK_STATE_SUSPEND: gDev.suspended = value != 0; return 1;
    default:
      return 0;
  }
}

RD_EXPORT intptr_t DROVAK_getstate(int32_t state) {
  switch (state) {
    case DROVAK_STATE_TEXTURE: return gDev.texture;
    case DROVAK_STATE_FILTER: return gDev.filter;
    case DROVAK_STATE_PERSPECTIVE: return gDev.perspective;
    case DROVAK_STATE_DITHER: return gDev.dither;
    case DROVAK_STATE_ZWRITE: return gDev.zWrite;
    case DROVAK_STATE_ZTEST: return gDev.zTest;
    case DROVAK_STATE_BLEND: return gDev.blend;
    case DROVAK_STATE_CULL: return gDev.cull;
    case DROVAK_STATE_KEYCOLOUR: return static_cast<intptr_t>(gDev.key);
    case DROVAK_STATE_FOGCOLOUR: return static_cast<intptr_t>(gDev.fogColour);
    case DROVAK_STATE_WINDOWED: return gDev.windowed;
    case DROVAK_STATE_CALLBACKS: return reinterpret_cast<intptr_t>(gDev.callbacks);
    case DROVAK_STATE_FOGTABLE: return reinterpret_cast<intptr_t>(gDev.fogTable);
    case DROVAK_STATE_FOG: return gDev.fog;
    case DROVAK_STATE_HWND: return reinterpret_cast<intptr_t>(gDev.hwnd);
    case DROVAK_STATE_VERSION: return gDev.version;
    case DROVAK_STATE_MODECALLBACK: return reinterpret_cast<intptr_t>(gDev.modeCallback);
    case DROVAK_STATE_SUSPEND: return gDev.suspended;
    default:
      return 0;
  }
}

// ---- textures ----------------------------------------------------------------

RD_EXPORT uint32_t DROVAK_talloc(int32_t width, int32_t height, int32_t format, int32_t, int32_t) {
  FlushTriangles();
  if (width < kMinTexture || width > kMaxTexture || height < kMinTexture || height > kMaxTexture ||
      !FormatSupported(format))
    return 0;
  const size_t bytes = static_cast<size_t>(width) * height * BytesPerTexel(format);
  if (gDev.textureBytes + bytes > kTextureBudget) return 0;
  size_t slot = 0;
  while (slot < gDev.textures.size() && gDev.textures[slot].used) ++slot;
  if (slot == gDev.textures.size()) gDev.textures.emplace_back();
  Texture &t = gDev.textures[slot];
  t = Texture{};
  t.used = true;
  t.width = width;
  t.height = height;
  t.format = format;
  t.raw.assign(bytes, 0);
  t.upload = 1;
  gDev.textureBytes += bytes;
  return static_cast<uint32_t>(slot + 1);
}

RD_EXPORT void DROVAK_tfree(uint32_t handle) {
  FlushTriangles();
  Texture *t = FindTexture(handle);
  if (!t) return;
  gDev.textureBytes -= t->raw.size();
  ForgetKeptUploads(*t);
  *t = Texture{};
  if (gDev.texture == handle) gDev.texture = 0;
}

RD_EXPORT void DROVAK_treset() {
  FlushTriangles();
  ForgetAllKeptUploads();
  gDev.textures.clear();
  gDev.textureBytes = 0;
  gDev.texture = 0;
}

RD_EXPORT int32_t DROVAK_tupdate(uint32_t handle, const void *pixels, const uint32_t *palette) {
  // No flush: queued triangles hold the texels as they were built, and the
  // new upload is built (after a flush) when a triangle first uses it.
  if (handle == 0) {
    // The shared palette of INDEX_8 textures.
    if (pixels != nullptr || palette == nullptr) return 0;
    // The game hands the palette over every frame: only a change makes the
    // textures that use it build their texels anew.
    if (std::memcmp(gDev.sharedPalette, palette, sizeof gDev.sharedPalette) == 0) return 1;
    std::memcpy(gDev.sharedPalette, palette, sizeof gDev.sharedPalette);
    auto &known = gDev.knownPalettes;
    for (size_t i = 0; i < known.size(); ++i)
      if (std::memcmp(known[i].colours, palette, sizeof known[i].colours) == 0) {
        gDev.paletteGeneration = known[i].generation;
        // The latest first: the next search finds it soonest.
        std::rotate(known.begin(), known.begin() + ptrdiff_t(i), known.begin() + ptrdiff_t(i) + 1);
        return 1;
      }
    constexpr size_t kKnownPalettes = 64;
    if (known.size() == kKnownPalettes) known.pop_back();
    gDev.paletteGeneration = ++gDev.lastGeneration;
    known.insert(known.begin(), Device::KnownPalette{gDev.paletteGeneration, {}});
    std::memcpy(known.front().colours, palette, sizeof known.front().colours);
    return 1;
  }
  Texture *t = FindTexture(handle);
  if (!t || !pixels) return 0;
  UploadTexels(*t, pixels, palette);
  return 1;
}

RD_EXPORT int32_t DROVAK_settexture(uint32_t handle) {
  return static_cast<int32_t>(DROVAK_setstate(DROVAK_STATE_TEXTURE, static_cast<intptr_t>(handle)));
}

// ---- drawing -----------------------------------------------------------------

RD_EXPORT int32_t DROVAK_drawtri(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c) {
  if (!a || !b || !c) return 0;
  Target tg = CurrentTarget();
  if (!tg.colour) return 0;
  if (BeyondClip({a, b, c})) return Drawn();
  DrawTriangle(tg, CurrentState(true), *a, *b, *c);
  return Drawn();
}

RD_EXPORT int32_t DROVAK_drawquad(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c,
                                  const DROVAK_vertex *d) {
  if (!a || !b || !c || !d) return 0;
  Target tg = CurrentTarget();
  if (!tg.colour) return 0;
  if (BeyondClip({a, b, c, d})) return Drawn();
  RasterState st = CurrentState(true);
  DrawTriangle(tg, st, *a, *b, *c);
  DrawTriangle(tg, st, *a, *c, *d);
  return Drawn();
}

RD_EXPORT int32_t DROVAK_drawtrimesh(int32_t count, const DROVAK_vertex *v, const uint32_t *idx) {
  return DrawTris(count, v, idx, 3, false);
}

RD_EXPORT int32_t DROVAK_drawquadmesh(int32_t count, const DROVAK_vertex *v, const uint32_t *idx) {
  return DrawTris(count, v, idx, 4, false);
}

RD_EXPORT int32_t DROVAK_drawtrifan(int32_t count, const DROVAK_vertex *v, const uint32_t *idx) {
  return DrawTris(count, v, idx, 1, true);
}

RD_EXPORT int32_t DROVAK_drawtristrip(int32_t count, const DROVAK_vertex *v, const uint32_t *idx) {
  if (count <= 0) return 1;
  if (!v || !idx) return 0;
  Target tg = CurrentTarget();
  if (!tg.colour) return 0;
  if (BeyondClip(v, idx, size_t(count))) return Drawn();
  RasterState st = CurrentState(true);
  for (int32_t i = 0; i + 2 < count; ++i) DrawTriangle(tg, st, v[idx[i]], v[idx[i + 1]], v[idx[i + 2]]);
  return Drawn();
}

RD_EXPORT int32_t DROVAK_drawline(const DROVAK_vertex *a, const DROVAK_vertex *b) {
  FlushTriangles();
  if (!a || !b) return 0;
  Target tg = CurrentTarget();
  if (!tg.colour) return 0;
  DrawLine(tg, CurrentState(false), *a, *b);
  return 1;
}

RD_EXPORT int32_t DROVAK_drawlinemesh(int32_t count, const DROVAK_vertex *v, const uint32_t *idx) {
  FlushTriangles();
  if (count <= 0) return 1;
  if (!v || !idx) return 0;
  Target tg = CurrentTarget();
  if (!tg.colour) return 0;
  RasterState st = CurrentState(false);
  for (int32_t i = 0; i < count; ++i) DrawLine(tg, st, v[idx[2 * i]], v[idx[2 * i + 1]]);
  return 1;
}

RD_EXPORT int32_t DROVAK_drawlinestrip(int32_t count, const DROVAK_vertex *v, const uint32_t *idx) {
  FlushTriangles();
  if (count <= 0) return 1;
  if (!v || !idx) return 0;
  Target tg = CurrentTarget();
  if (!tg.colour) return 0;
  RasterState st = CurrentState(false);
  for (int32_t i = 0; i + 1 < count; ++i) DrawLine(tg, st, v[idx[i]], v[idx[i + 1]]);
  return 1;
}

RD_EXPORT int32_t DROVAK_drawpoint(const DROVAK_vertex *a) {
  FlushTriangles();
  if (!a) return 0;
  Target tg = CurrentTarget();
  if (!tg.colour) return 0;
  DrawPoint(tg, CurrentState(false), *a);
  return 1;
}

RD_EXPORT int32_t DROVAK_drawpointmesh(int32_t count, const DROVAK_vertex *v, const uint32_t *idx) {
  FlushTriangles();
  if (count <= 0) return 1;
  if (!v || !idx) return 0;
  Target tg = CurrentTarget();
  if (!tg.colour) return 0;
  RasterState st = CurrentState(false);
  for (int32_t i = 0; i < count; ++i) DrawPoint(tg, st, v[idx[i]]);
  return 1;
}
