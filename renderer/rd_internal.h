// Inside the software renderer module: its device, pages, textures and the
// rasteriser. Nothing here is seen by the program, which only talks to the
// module through the exported entry points.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/drovak/drovak.h"

namespace rd {

// ---- textures ----------------------------------------------------------------

// A texture's texels expanded to ARGB, as the pixel loops read them. Keyed
// texels get alpha 0 and the keyed flag. Rows are `stride` (width + 1)
// texels apart and each ends with a copy of its first texel, and a copy of
// the first row follows the last: a filtered sample's four texels are then
// two pairs side by side, read as two loads, wherever the texture repeats.
struct TexelImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  std::vector<uint32_t> argb;
  std::vector<uint8_t> keyed;      // laid out as argb, then three spare bytes (read four at a time)
  bool keyedClear = true;          // no flag is set (a build without the key writes none)
  // Each row's first and last texel whose alpha is not 0 (first > last when
  // the whole row is clear): a blended span of nearest texels along one row
  // draws nothing outside them, and skips the pixels there.
  struct Shown {
    int32_t first, last;
  };
  std::vector<Shown> rowShown;
  // What the texels were built from.
  uint64_t builtUpload = 0;
  uint64_t builtPalette = 0;
  uint32_t builtKey = 0;
  bool builtValid = false;
};

struct Texture {
  bool used = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = DROVAK_TEX_NA;
  std::vector<uint8_t> raw;        // texels as uploaded, tightly packed
  bool hasOwnPalette = false;
  uint32_t palette[256] = {};      // per-texture palette of INDEX_8 / ALPHAINDEX_88 uploads
  // The texels without the colour key and with it: a scene draws the same
  // texture keyed and not (an object and its shadow), and each build is
  // kept, so switching costs nothing. Held apart from the texture, so that
  // a new upload is built into another image while queued triangles still
  // read the old one (see PrepareTexture).
  std::unique_ptr<TexelImage> plain, keyedImage;
  uint64_t upload = 0;  // a number no other upload of any texture had
  uint64_t rawHash = 0;  // of the texels of the last tupdate (none yet: false)
  bool rawHashed = false;
  // Earlier uploads with their builds, the latest first: a record that
  // takes several images in turn (the scenery's strips share one) gets an
  // image back without building it again when it returns.
  struct Kept {
    uint64_t hash = 0;
    uint64_t upload = 0;
    std::vector<uint8_t> raw;
    bool hasOwnPalette = false;
    std::unique_ptr<uint32_t[]> palette;  // the texture's own, when it has one
    std::unique_ptr<TexelImage> plain, keyedImage;
  };
  std::vector<Kept> kept;
};

bool FormatSupported(int32_t format);
int BytesPerTexel(int32_t format);
// The texels of the current upload, palette and key, built when they are
// not yet. An image that queued triangles may still read is not built over:
// it waits, unchanged, until they are drawn, and the texture builds into a
// spare one.
const TexelImage &PrepareTexture(Texture &tex, const uint32_t *sharedPalette, uint64_t paletteGeneration,
                                 bool keyOn, uint32_t key);
// Called by FlushTriangles once the queue is drawn: the images set aside
// for it become spares.
void ReleaseRetiredImages();
// A tupdate of `t`: the texels (and a paletted texture's own palette) become
// the texture's, from an earlier upload it keeps when they match one.
void UploadTexels(Texture &t, const void *pixels, const uint32_t *palette);
// A texture freed or reset: its kept uploads no longer count.
void ForgetKeptUploads(Texture &t);
void ForgetAllKeptUploads();

// ---- the rasteriser ----------------------------------------------------------

struct Target {
  uint16_t *colour = nullptr;  // RGB 565 pixels
  int32_t pitch = 0;           // in pixels
  int32_t width = 0;
  int32_t height = 0;
  uint16_t *depth = nullptr;   // null: no depth buffer
  int32_t depthPitch = 0;      // in entries
  // The part of the page draws reach (DROVAK_clip): pixels left of
  // clipLeft, above clipTop, or at or past clipRight or clipBottom are
  // left alone. Rows are cut whole, so a row inside draws exactly the
  // pixels it draws without the clip.
  int32_t clipLeft = 0, clipTop = 0;
  int32_t clipRight = INT32_MAX, clipBottom = INT32_MAX;
};

struct RasterState {
  const TexelImage *texture = nullptr;  // prepared; null = untextured
  bool filter = false;
  bool perspective = true;
  bool zTest = true;
  bool zWrite = true;
  int32_t blend = DROVAK_BLEND_OPAQUE;
  int32_t cull = 0;
  bool fog = false;
  uint32_t fogColour = 0;
  const uint8_t *fogTable = nullptr;  // 64 bytes
};

// The pixel loops in use: sixteen pixels at a time where the processor has
// AVX-512, eight where it has AVX2, else one at a time; all give the same
// pixels. Chosen when the module starts; QRL_RENDERER_LANES in the
// environment caps the width (1 keeps the plain loop, 8 the eight-pixel
// one; the tests compare them).
enum { kSpanPlain, kSpanAvx2, kSpanAvx512 };
void ChooseSpanKind();
// The loops chosen (the textures' builds follow it too).
int SpanKindChosen();

// Draws the triangles waiting in the queue (see DrawTriangle). Every entry
// point that reads, shows or changes the pages or the textures calls it
// first.
void FlushTriangles();
// True while queued triangles wait or are being drawn.
bool TrianglesQueued();

// Fills `height` rows of `width` pixels (tightly packed) with `value` before
// the triangles queued after it: the fill waits in the queue too, and the
// bands of rows are filled just before the triangles are drawn into them,
// so a frame's triangles find the page's lines already at hand.
void FillLater(uint16_t *pixels, int32_t width, int32_t height, uint16_t value);

// Queues one triangle, drawn by the next FlushTriangles (or before it, by
// the drawing threads, once enough waits) with the top-left
// fill rule: a pixel (integer centre) on an edge belongs to the triangle
// only when the edge is a top or a left edge, so triangles sharing an edge
// never both draw a pixel of it.
void DrawTriangle(const Target &target, const RasterState &state, const DROVAK_vertex &a,
                  const DROVAK_vertex &b, const DROVAK_vertex &c);
// A one-pixel line from a up to (not including) b.
void DrawLine(const Target &target, const RasterState &state, const DROVAK_vertex &a,
              const DROVAK_vertex &b);
void DrawPoint(const Target &target, const RasterState &state, const DROVAK_vertex &a);

// ---- drawing threads ---------------------------------------------------------

// Runs job(0) .. job(count - 1) on the module's drawing threads and the
// calling thread, in no set order, and returns when every one has run.
void ShareWorkCall(int64_t count, void (*call)(void *, int64_t), void *context);
template <typename Job>
void ShareWork(int64_t count, const Job &job) {
  ShareWorkCall(count, [](void *c, int64_t i) { (*static_cast<const Job *>(c))(i); },
                const_cast<void *>(static_cast<const void *>(&job)));
}
// Hands job(0) .. job(count - 1) to the drawing threads alone and returns at
// once, the calling thread going on with its own work; false, with nothing
// handed out, when the module has no drawing threads. `context` lasts until
// WaitForSharedWork, which has the calling thread take the jobs left and
// returns when every one has run (ShareWork and StopWorkers wait so first).
bool ShareWorkLaterCall(int64_t count, void (*call)(void *, int64_t), void *context);
// True while jobs handed out by ShareWorkLaterCall have not all run.
bool SharedWorkBusy();
void WaitForSharedWork();
// Ends the drawing threads (they start again on the next shared triangle).
void StopWorkers();

inline uint16_t Pack565(uint32_t argb) {
  return static_cast<uint16_t>(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F));
}
inline uint32_t Expand565(uint16_t p) {
  uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// ---- presentation ------------------------------------------------------------

// Shows a 565 page in the library window when it is a real window; headless
// (or with no window) the page simply stays in memory.
// `nativeWindow` is what the library's native-window callback answered for
// the library window handle (an SDL_Window), or null.
void PresentPage(void *nativeWindow, const uint16_t *pixels, int32_t width, int32_t height, int32_t pitch);
// Gives a windowed library window the mode's client size.
void ResizePresentation(void *nativeWindow, int32_t width, int32_t height);

}  // namespace rd
