/*
 * Moves a golf ball along its replayed shot and draws it with its shadow, trail and pitch mark, in
 * 2-D or through the 3-D renderer. Update erases the last pictures, copies the replay's position
 * and state into the ball, starts sounds and effects, then draws the main and inset views.
 * ComputeScreenRects fills the rectangles and depth words that drawing uses; 2-D drawing then
 * stores what it really covered, and the next Erase works from those same fields.
 * PrepareBallImages must have loaded the image banks and textures before there is anything to
 * draw.
 */
#include "scene/anims/ball_anim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "course/physics/ball_links.h"
#include "course/physics/phys_world.h"
#include "course/physics/point_events.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/modes/driving_range.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_sprite.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_file.h"
#include "hud/hud_art.h"
#include "hud/shot/replay_buffer.h"
#include "scene/anims/ground_effects.h"
#include "scene/anims/sprite_anim.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_prims.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "sys/appstate.h"

// Both are null while the texture manager is inactive and after FreeBallImages, so drawing has to
// allow for a missing texture.
TextureRecord *gBallTexture = nullptr;
TextureRecord *gShadowTexture = nullptr;

// Sizes 1-16 in the 64 x 64 ball texture: the large sizes along the top
// rows, the small ones packed to their right.
const BallPlacement kBallPlacements[kBallImageSizes] = {
    {34, 14, 35, 15, 0, 0}, {36, 14, 37, 15, 1, 1}, {38, 14, 40, 16, 1, 1}, {41, 14, 44, 17, 2, 2},
    {45, 14, 49, 18, 2, 2}, {50, 14, 55, 19, 3, 3}, {56, 14, 62, 20, 3, 3}, {16, 16, 23, 23, 4, 4},
    {24, 16, 32, 24, 4, 4}, {0, 20, 9, 29, 5, 5},   {33, 20, 43, 30, 5, 5}, {44, 21, 55, 32, 6, 6},
    {16, 0, 28, 12, 6, 6},  {29, 0, 42, 13, 7, 7},  {43, 0, 57, 14, 7, 7},  {0, 0, 15, 15, 8, 8},
};
// The rough images lie in the lower half of the texture.
const BallPlacement kRoughPlacements[kBallImageSizes] = {
    {34, 46, 35, 47, 0, 0}, {36, 46, 37, 47, 1, 1}, {38, 46, 40, 48, 1, 1}, {41, 46, 44, 49, 2, 2},
    {45, 46, 49, 50, 2, 2}, {50, 46, 55, 51, 3, 3}, {56, 46, 62, 52, 3, 3}, {16, 48, 23, 55, 4, 4},
    {24, 48, 32, 56, 4, 4}, {0, 52, 9, 61, 5, 5},   {33, 52, 43, 62, 5, 5}, {44, 53, 55, 63, 6, 6},
    {16, 32, 28, 44, 6, 6}, {29, 32, 42, 45, 7, 7}, {43, 32, 57, 46, 7, 7}, {0, 32, 15, 47, 8, 8},
};

namespace {

// Byte offsets into BallState, read through State(). They are tied to that structure's layout:
// moving a field there without changing the number here makes these tests read the wrong byte.
enum : int {
  kLieByte = 0,
  kConditionByte = 2,
  kRestingByte = 3,
  kHoledByte = 4,
  kFlightEndedByte = 5,
  kObjectHitByte = 10,
  kAirborneByte = 14,
  kContactCountByte = 16,
  kPitchMarkByte = 19,
  kWaterSpotByte = 21,
};
constexpr uint8_t kGreenLie = 7, kFringeLie = 11;

BallAnimLink gStandInBallLink;
BallAnimLink *gBallLink = &gStandInBallLink;

const uint8_t *State(const BallState &ball) { return reinterpret_cast<const uint8_t *>(&ball); }
// The lie is the low four bits of its byte; the upper bits are dropped. A byte of 0x27 gives 7,
// which counts as green.
uint8_t Lie(const BallState &ball) { return State(ball)[kLieByte] & 0x0F; }
bool OnGreenOrFringe(const BallState &ball) { return Lie(ball) == kGreenLie || Lie(ball) == kFringeLie; }

JW_GraphicsWorld &CurrentPage() { return gPageWorlds[gWorkPage]; }

JW_Rect ViewportOf(const ViewProjection *view) {
  // No view means the whole screen, so a caller can use the result as a clip rectangle without a
  // test.
  if (!view) return gScreenRect;
  return {view->originX, view->originY, view->originX + view->width, view->originY + view->height};
}

bool Empty(const JW_Rect &r) { return r.left >= r.right || r.top >= r.bottom; }

void Grow(JW_Rect *into, const JW_Rect &r) {
  if (Empty(r)) return;
  // A left and right of -1 mark a rectangle that holds nothing yet. It is replaced rather than
  // joined, since a union with it would stretch the result to the screen corner.
  if (into->left == -1 && into->right == -1)
    *into = r;
  else
    JW_UnionRect(into, &r, into);
}

// Draws frame `frame` of a bank with its top-left corner at (left, top),
// only where the depth image lies at or behind the word. The drawn
// rectangle, or the unset one.
JW_Rect DrawBankFrame(ShapeFile &bank, uint32_t frame, JW_GraphicsWorld *page, int32_t left, int32_t top,
                      uint16_t depthWord, const JW_Rect &clip) {
  // The word struct is needed because a function of the same name, called below, hides the type.
  struct JW_Sprite sprite {};
  // Frames are numbered from 1, so a frame equal to frameCount is the last valid one.
  if (bank.frameCount < frame || !page) return gNullRect;
  if (JW_Sprite(page, &bank, int32_t(frame), &sprite, 0x10000, 0, 0, page->depthWindow, depthWord, 0, 0, 0) != 0)
    return gNullRect;
  // The sprite is positioned by its anchor, so the anchor is added to the wanted corner: left 100
  // with an anchorX of 4 gives 104.
  const JW_Point at{left + sprite.brush.anchorX, top + sprite.brush.anchorY};
  JW_SetSpritePosition(&sprite, &at);
  JW_Rect drawn = gNullRect;
  if (JW_DrawSpriteScaled(&sprite, &drawn, &clip) != 0) return gNullRect;
  return drawn;
}

// The renderer's depth (0..1) of a 3-D depth word.
float WordDepth(uint32_t word) { return float(word & 0xFFFF) / 65535.0f; }

// The word depends on the renderer and on whether the view is as wide as the screen, so a main
// view and a narrower inset get different words for the same distance.
uint16_t FullViewDepthWord(const ViewProjection *view, float depth) {
  if (gHardware3DMode) return uint16_t(DistanceToZ16(depth, view->width == gScreenWidth ? 1 : 3));
  return OverlayAnim::SoftwareDepthWord(depth, view->width == gScreenWidth);
}

}  // namespace

BallAnimLink &BallLink() { return *gBallLink; }
void SetBallAnimLink(BallAnimLink *link) { gBallLink = link ? link : &gStandInBallLink; }

// ---- the banks ---------------------------------------------------------------------------------

namespace {

// The banks loaded by name when the in-game art does not hold them.
ShapeFile gOwnBallBanks[kBallBankKinds];
constexpr const char *kBallBankNames[kBallBankKinds] = {"swball.fsh", "swshadow.fsh", "swrough.fsh", "hwballs.fsh"};
constexpr int32_t kBallBankArtSlot[kBallBankKinds] = {0, 1, 2, 4};
// Checks at compile time that both tables mean the same file for each kind. Reordering
// kHudArtFiles stops the build instead of quietly showing the wrong picture.
static_assert(std::string_view(kHudArtFiles[kBallBankArtSlot[kBallBank]]) == kBallBankNames[kBallBank] &&
              std::string_view(kHudArtFiles[kBallBankArtSlot[kBallShadowBank]]) == kBallBankNames[kBallShadowBank] &&
              std::string_view(kHudArtFiles[kBallBankArtSlot[kBallRoughBank]]) == kBallBankNames[kBallRoughBank] &&
              std::string_view(kHudArtFiles[kBallBankArtSlot[kBallHardwareBank]]) == kBallBankNames[kBallHardwareBank]);

// A texture of `size` x `size` texels from frame `frame` of the 3-D bank,
// in the billboards' format (clear where the image is clear).
TextureRecord *MakeBallTexture(ShapeFile &bank, uint32_t frame, int32_t size, uint32_t key, TextureRecord **slot) {
  // The picture is built in a shared staging image: entry 3 serves sizes up to 32, such as the
  // 16-texel shadow, and entry 2 larger ones, such as the 64-texel ball.
  SHAPE *stage = gBillboardImages[size <= 32 ? 3 : 2];
  if (!stage || bank.frameCount < frame) return nullptr;
  Brush image{};
  const uint8_t held = gAnimIn3DMode;
  // The drawing layer reads this global, so it is forced to 3-D just for fetching the frame and
  // put back right after. PrepareBallImages may run while the list is in 2-D mode.
  gAnimIn3DMode = 1;
  const int16_t status = bank.GetFrameShape(frame, &image, 0, 1);
  gAnimIn3DMode = held;
  TextureRecord *record = nullptr;
  if (status == 0 && BrushLock(&image) == 0 && image.image && SHAPE_depth(image.image) == 8) {
    // The image's own colour table comes first; the brush's table is the fallback.
    const SHAPE *clut = SHAPE_clut(image.image) ? SHAPE_clut(image.image) : image.clut;
    uint32_t palette[256];
    ClutColours(clut, palette);
    const HardwareTextureSettings t = HardwareTextures();
    const bool paletted = t.billboardFormat == DROVAK_TEX_ALPHAINDEX_88 || t.billboardFormat == DROVAK_TEX_INDEX_8;
    auto *texels = reinterpret_cast<uint16_t *>(stage->data());
    // The frame may be smaller than the texture, and the staging image may still hold an earlier
    // picture. Zeroing keeps those remains out of the uncovered texels.
    std::fill(texels, texels + size * size, uint16_t{0});
    // A larger frame is cropped to the texture. The full image width is still passed as the source
    // stride, so the rows stay aligned.
    const int32_t w = std::min(image.image->width(), size), h = std::min(image.image->height(), size);
    ConvertPixelsTo16(image.image->data(), w, h, image.image->width(), palette, t.billboardFormat, paletted ? 0 : 1,
                      texels, size, size);
    // The staging image is given the texture's size just for the creation call. The old side is
    // restored below, because other textures are built in the same image.
    const int32_t side = stage->width();
    stage->setwidth(size);
    stage->setheight(size);
    record = CreateTextureFromShape(stage, size, t.billboardFormat, t.billboardFlags, key, 1,
                                    paletted ? palette : nullptr, slot);
    stage->setwidth(side);
    stage->setheight(side);
    BrushUnlock(&image);
  }
  // Runs on the failure paths too, so the brush is released whether or not a texture was made.
  BrushFree(&image);
  return record;
}

}  // namespace

ShapeFile &BallBankFile(int kind) {
  kind = std::clamp(kind, 0, kBallBankKinds - 1);
  // The in-game art wins when it holds frames. Otherwise the caller gets this file's own bank,
  // which is empty until PrepareBallImages fills it.
  if (ShapeFile *art = GetHudArtFile(kBallBankArtSlot[kind]); art && art->frameCount > 0) return *art;
  return gOwnBallBanks[kind];
}

// Can be called again at little cost: it loads only empty banks and rebuilds only textures that
// are no longer current. The three software banks come first in both modes; the hardware bank and
// its textures are needed only with 3-D hardware. The first load error is returned at once.
JW_Error PrepareBallImages() {
  for (int kind = kBallBank; kind <= kBallRoughBank; ++kind)
    if (BallBankFile(kind).frameCount == 0)
      if (const JW_Error error = OverlayAnim::LoadImages(&gOwnBallBanks[kind], kBallBankNames[kind]); error != 0)
        return error;
  if (!gHardware3DMode) return 0;
  ShapeFile &hardware = BallBankFile(kBallHardwareBank);
  // A bank without frames can only be this file's own, as BallBankFile skips empty art, so the
  // load does not write into the in-game art.
  if (hardware.frameCount == 0)
    if (const JW_Error error = OverlayAnim::LoadImages(&hardware, kBallBankNames[kBallHardwareBank]); error != 0)
      return error;
  if (!TextureManagerIsActive()) {
    // The pointers are dropped so that nothing draws with textures from before the manager
    // stopped.
    gBallTexture = gShadowTexture = nullptr;
    return 0;
  }
  // Frame 1 of the hardware bank becomes the ball texture that holds all the sizes, and frame 2
  // the small shadow.
  if (!TextureIsCurrent(gBallTexture, kBallTextureKey))
    gBallTexture = MakeBallTexture(hardware, 1, 64, kBallTextureKey, &gBallTexture);
  if (!TextureIsCurrent(gShadowTexture, kShadowTextureKey))
    gShadowTexture = MakeBallTexture(hardware, 2, 16, kShadowTextureKey, &gShadowTexture);
  return 0;
}

void FreeBallImages() {
  // Unloads only the banks loaded here; those of the in-game art belong to their own file set.
  for (ShapeFile &f : gOwnBallBanks) f.Unload();
  gBallTexture = gShadowTexture = nullptr;
}

// The second argument makes no difference: smooth and rough banks use the same numbering, with
// sizes below 1 or above 16 brought to the nearest end.
uint32_t BallBankImage(int32_t size, bool) { return uint32_t(std::clamp(size, 1, kBallImageSizes)); }
uint32_t BallShadowImage(int32_t size) { return uint32_t(std::clamp(size, 1, kBallImageSizes)); }

bool BallUsesRoughImages(const BallState &ball) {
  const uint8_t *s = State(ball);
  // A moving ball uses the smooth images whatever its lie, so the picture does not change while it
  // rolls through rough.
  if (!s[kRestingByte]) return false;
  const uint8_t lie = Lie(ball);
  return lie == 3 || lie == 4 || (s[kConditionByte] & 1) || s[kHoledByte];
}

int32_t BallPixelSize(const ViewProjection *view, const Vec3 &point, ViewPointF *out, bool adjust) {
  ViewPointF foot{}, above{};
  view->WorldToScreenF(point, foot);
  view->WorldToScreenF(Vec3{point.x, point.y, point.z + 1.0f}, above);
  // Screen y grows downward, so the point one yard up has the smaller y and the difference is
  // positive. It gives the scale at this exact distance.
  const float pixelsPerYard = foot.y - above.y;
  // Diameter times scale, enlarged by 15 percent. With a radius of 0.02 and 100 pixels per yard
  // this is 2 * 0.02 * 100 * 1.15 = 4.6, returned as 4.
  const float size = 2.0f * gBallAero.radius * pixelsPerYard * 1.15f;
  // Moves a shadow's point to the left and down by an amount that grows with the size: a size of 8
  // shifts it by -3 and +2.
  if (adjust) {
    foot.x -= size * 0.25f + 1.0f;
    foot.y += size * 0.25f;
  }
  if (out) *out = foot;
  // Written as a negated comparison so that a NaN also ends at 16 instead of reaching the integer
  // conversion.
  if (!(size < 16.0f)) return 16;
  // The fraction is cut off, so a distant ball can give 0. BallScreenRect and the image pickers
  // raise that to 1, keeping it visible.
  return int32_t(size);
}

JW_Rect BallScreenRect(const ViewProjection *view, const ViewPointF &point, int32_t size, bool shadow,
                       const BallPlacement *placement, JW_Rect *subRect) {
  size = std::max(size, 1);
  if (shadow) {
    // The shadow is three quarters of the ball's size wide and a quarter high. Size 16 gives
    // halves of 6 and 2, a 12 x 4 rectangle; size 1 gives 0 and 0, and the max calls below still
    // leave one pixel.
    const int32_t halfW = int32_t(0.75f * float(size) * 0.5f + 0.5f), halfH = int32_t(0.25f * float(size) * 0.5f + 0.5f);
    const int32_t x = int32_t(point.x), y = int32_t(point.y);
    const JW_Rect r = {x - halfW, y - halfH, x + std::max(halfW, 1), y + std::max(halfH, 1)};
    const JW_Rect port = ViewportOf(view);
    JW_Rect clipped;
    JW_IntersectRect(&r, &port, &clipped);
    // A shadow outside the view becomes the null rectangle, which callers recognise with Empty and
    // do not draw.
    return Empty(clipped) ? gNullRect : clipped;
  }
  size = std::min(size, kBallImageSizes);
  if (placement) {
    // Sizes start at 1 and the table at 0. The size was limited to 16 just above, so the index
    // stays inside the table.
    const BallPlacement &p = placement[size - 1];
    // The hot spot puts the picture around the point. Size 16 has a hot spot of 8, so left is x -
    // 16 + 8 = x - 8; the edges 0 and 15 are inclusive, which gives a width of 16.
    const int32_t left = int32_t(point.x) - size + p.hotX, top = int32_t(point.y) - size + p.hotY;
    if (subRect) *subRect = {p.left, p.top, p.right, p.bottom};
    return {left, top, left + p.right - p.left + 1, top + p.bottom - p.top + 1};
  }
  const int32_t left = int32_t(point.x - float(size) * 0.5f), top = int32_t(point.y - float(size) * 0.5f);
  return {left, top, left + size, top + size};
}

void DrawDepthTestedLine(JW_GraphicsWorld *page, float x0, float y0, float x1, float y1, int32_t width,
                         uint16_t colour, uint16_t depthWord, JW_Rect *touched) {
  if (!page || !page->window || !page->depthWindow) return;
  WINDOW &w = *page->window;
  const WINDOW &d = *page->depthWindow;
  width = std::max(width, 1);
  // Clip the line to the page (Liang-Barsky) before stepping it: the ends
  // may lie far off screen.
  const float minX = 0.0f, minY = 0.0f, maxX = float(w.width - 1), maxY = float(w.height - 1);
  float t0 = 0.0f, t1 = 1.0f;
  const float dx = x1 - x0, dy = y1 - y0;
  // One pair per page edge: left, right, top, bottom. A negative p means the line enters across
  // that edge, a positive one that it leaves.
  const float p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - minX, maxX - x0, y0 - minY, maxY - y0};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this edge, so it lies wholly inside or wholly outside it; dividing
    // by p would be a division by zero.
    if (p[i] == 0.0f) {
      if (q[i] < 0.0f) return;
      continue;
    }
    // The fraction of the line at which it meets the edge. From x = -320 to 320 the left edge
    // gives -320 / -640 = 0.5, so t0 becomes 0.5 and drawing starts at x = 0.
    const float r = q[i] / p[i];
    if (p[i] < 0.0f)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    if (t0 > t1) return;
  }
  int32_t ax = int32_t(std::lround(x0 + t0 * dx)), ay = int32_t(std::lround(y0 + t0 * dy));
  const int32_t bx = int32_t(std::lround(x0 + t1 * dx)), by = int32_t(std::lround(y0 + t1 * dy));
  const int32_t sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
  // Integer line stepping: ey is kept negative, and error tells which axis has fallen behind.
  const int32_t ex = std::abs(bx - ax), ey = -std::abs(by - ay);
  int32_t error = ex + ey;
  // The block starts half a width before the point: width 3 covers -1 to +1, width 4 covers -2 to
  // +1. The loops limit it to the page, as clipping handled only the centre line.
  const int32_t half = width / 2;
  for (;;) {
    // A width x width block per step.
    for (int32_t y = std::max(ay - half, 0); y < std::min(ay - half + width, w.height); ++y) {
      auto *row = reinterpret_cast<uint16_t *>(w.pixels + y * w.pitch);
      const auto *zrow = reinterpret_cast<const uint16_t *>(d.pixels + y * d.pitch);
      for (int32_t x = std::max(ax - half, 0); x < std::min(ax - half + width, w.width); ++x)
        if (zrow[x] >= depthWord) row[x] = colour;
    }
    if (touched)
      Grow(touched, JW_Rect{std::max(ax - half, 0), std::max(ay - half, 0), std::min(ax - half + width, w.width),
                            std::min(ay - half + width, w.height)});
    // Tested after drawing, so the end point is included and a line of no length still draws one
    // block.
    if (ax == bx && ay == by) break;
    // Both tests use the value from before either step, so one pass can move along both axes and
    // make a diagonal step.
    const int32_t e2 = 2 * error;
    if (e2 >= ey) {
      error += ey;
      ax += sx;
    }
    if (e2 <= ex) {
      error += ex;
      ay += sy;
    }
  }
}

void DrawBallTrail(BallAnim &anim, ViewProjection *view, int32_t ballSize, uint16_t depthWord, JW_Rect *touched) {
  const uint8_t *s = State(anim.ball);
  // The tail comes from the replay, which follows the current player's shot, so other balls get no
  // trail.
  if (!ReplayIsPlaying() || !gCurrentPlayer || &gCurrentPlayer->record.ballAnim != &anim) return;
  if (!BallLink().TrailAllowed()) return;
  // The trail belongs to clean flight: it ends with the first ground contact or object hit.
  if (!s[kAirborneByte] || s[kRestingByte] || s[kObjectHitByte] || s[kContactCountByte]) return;
  const bool counted = BallLink().ShotCounted();
  const Vec3 tail = ReplayGetPositionAt(counted ? -100 : -70);
  ViewPixel head{}, back{};
  // A depth of zero or less lies behind the camera, where the projected pixel means nothing.
  if (ViewWorldToScreen(view, anim.ball.position, head) <= 0.0f) return;
  if (ViewWorldToScreen(view, tail, back) <= 0.0f) return;
  // Also protects the division by length below, which would be zero for two equal pixels.
  if (head.x == back.x && head.y == back.y) return;
  if (anim.in3D) {
    // A tapered quad from the tail (1 pixel) to the head (half the ball),
    // across the direction of travel, fading toward the tail.
    const float dx = float(head.x - back.x), dy = float(head.y - back.y), length = std::hypot(dx, dy);
    // Unit vector at right angles to the travel: dx 3 and dy 4 have length 5 and give (-0.8, 0.6).
    // Scaled by the half widths it offsets the quad's corners to either side.
    const float nx = -dy / length, ny = dx / length;
    const float headHalf = float(std::max(ballSize / 2, 1)) * 0.5f, tailHalf = 0.5f;
    const uint32_t grey = 0x00808080u;
    // The top byte is the opacity. A counted shot has the stronger head (0xC0 against 0x80) and
    // the fainter tail (0x10 against 0x20).
    const uint32_t headColour = (counted ? 0xC0000000u : 0x80000000u) | grey;
    const uint32_t tailColour = (counted ? 0x10000000u : 0x20000000u) | grey;
    const float z = WordDepth(depthWord);
    const DROVAK_vertex q[4] = {MakeVertex(float(back.x) - nx * tailHalf, float(back.y) - ny * tailHalf, z, tailColour),
                                MakeVertex(float(back.x) + nx * tailHalf, float(back.y) + ny * tailHalf, z, tailColour),
                                MakeVertex(float(head.x) + nx * headHalf, float(head.y) + ny * headHalf, z, headColour),
                                MakeVertex(float(head.x) - nx * headHalf, float(head.y) - ny * headHalf, z, headColour)};
    if (DROVAK_loaded() && DROVAK.drawquad) {
      DROVAK.setstate(DROVAK_STATE_TEXTURE, 0);
      DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
      DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
      // Blending goes back to opaque so that later drawing does not inherit it.
      DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
    }
    return;
  }
  const uint16_t colour = counted ? 0xE71C : 0xC618;  // light grey over the scene
  // The trail's area is joined into touched; the caller keeps it as the ball's rectangle, so
  // erasing the ball also removes the trail.
  DrawDepthTestedLine(&CurrentPage(), float(back.x), float(back.y),
                      float(head.x), float(head.y), std::max(ballSize / 2, 1), colour, depthWord, touched);
}

// ---- BallAnim --------------------------------------------------------------------------------

BallAnim::BallAnim() { Reset(); }

void BallAnim::Reset() {
  ball = BallState();
  // Has to come before the view is set, because the base Reset clears it to null.
  AnimObject::Reset();
  view = gPrimaryView;
  secondView = gSecondaryView;
  cupSoundDone = objectSoundDone = foreDone = reactionDone = groundEffectDone = pitchMarkDone = waterSpotDone = 0;
  contactSoundDone = 1;
  ballDrawn = insetBallDrawn = shadowDrawn = insetShadowDrawn = 0;
  ballRect = insetBallRect = shadowRect = insetShadowRect = gNullRect;
  inFlight = holedOut = 0;
  insetEffect = mainEffect = nullptr;
  aimedAtHazard = 0;
  flightTick = 0;
}

bool BallAnim::IsCurrentPlayersBall() const { return gCurrentPlayer && &gCurrentPlayer->record.ballAnim == this; }

void BallAnim::SetView(ViewProjection *newView) {
  // Every active golfer's ball follows the view, so that the other balls on
  // the hole are drawn where this one is.
  if (gCurrentGame && gCurrentGame->playerGroup)
    for (int i = 0; i < kGroupPlayers; ++i) {
      GolfPlayer *p = gCurrentGame->playerGroup->GetPlayer(i);
      if (!p || &p->record.ballAnim == this) continue;
      // Calls the base version by name. The ball's own SetView would walk the group again and come
      // back to this ball without end. The flag test is the one IsVisible uses for the current
      // player.
      if ((p->record.flags & 1) && !(p->record.flags & 0x40)) p->record.ballAnim.AnimObject::SetView(newView);
    }
  AnimObject::SetView(newView);
  secondView = gSecondaryView;
  PrepareBallImages();
}

void BallAnim::SetSecondView(ViewProjection *newView) {
  secondView = newView;
  PrepareBallImages();
}

void BallAnim::Set3DMode(uint32_t flag) {
  // Worked out before the base call, which overwrites in3D; afterwards a change into 3-D could no
  // longer be seen.
  const uint32_t entering = flag && !in3D;
  AnimObject::Set3DMode(flag);
  if (entering) PrepareBallImages();
}

// Pausing alone does not stop a ball in flight: it stays due while drawWhilePaused is set.
uint32_t BallAnim::IsDue(uint32_t) { return inFlight && (!paused || drawWhilePaused) ? 1 : 0; }

void BallAnim::Launch() {
  ReplayRewind();
  cupSoundDone = objectSoundDone = foreDone = reactionDone = groundEffectDone = pitchMarkDone = waterSpotDone = 0;
  insetEffect = mainEffect = nullptr;
  // The mask keeps the upper four bits of the surface detail, the part compared with the
  // out-of-bounds codes. A hole code of 0xFF counts as none.
  const uint8_t aim = TerrainSurfaceDetailAt(gShotAimPoint.x, gShotAimPoint.y) & 0xF0;
  aimedAtHazard = aim == kSurfOB || (gHoleOBCode1 != 0xFF && aim == gHoleOBCode1) ||
                          (gHoleOBCode2 != 0xFF && aim == gHoleOBCode2)
                      ? 1
                      : 0;
  ball.SetVelocity(Vec3{});
  ball.UpdatePhase();
  BallLink().ShowBackspinMarker();
  inFlight = 1;
}

// Ends the flight, so IsDue answers 0 from here on. Besides the list, Update calls this itself
// once the replay has run past its end.
void BallAnim::OnRemove() {
  inFlight = groundEffectDone = waterSpotDone = holedOut = 0;
  flightTick = 0;
  insetEffect = mainEffect = nullptr;
}

void BallAnim::ShowOnHoleMap() {
  if (BallLink().HoleMapTracksBall()) BallLink().TrackBallOnHoleMap(ball.position);
}

uint32_t BallAnim::IsVisible() {
  if (gCurrentPlayer) {
    const uint32_t flags = gCurrentPlayer->record.flags;
    if (!(flags & 1) || (flags & 0x40)) return 0;
  }
  const uint8_t *s = State(ball);
  // A ball holed and at rest, in the water or marked holed out is hidden; for the rest the link
  // has the final word.
  if ((s[kRestingByte] && s[kHoledByte]) || s[kWaterSpotByte] || holedOut) return 0;
  return BallLink().BallShown(*this) ? 1 : 0;
}

JW_Error BallAnim::Update(uint32_t *done, uint32_t now) {
  *done = 0;
  if (frozen) return 0;
  // In a normal 2-D frame the list has erased already and the cleared flags make this a no-op.
  // UpdateAll does not erase, so the old pictures must go here, before new rectangles replace the
  // old ones.
  Erase();
  // Points into the ball itself, so the tests further down see the state that the replay copies
  // in, not the one from before the step.
  const uint8_t *s = State(ball);
  if (inFlight) {
    flightTick = now;
    ReplaySetPlaying(1);
    // The step comes before the reads below, which take the replay's current position, state and
    // spin.
    ReplayStep(now);
    ball.SetPosition(ReplayCurrentPosition());
    ball.SetVelocity(Vec3{});
    ball.CopyShotRecord(ReplayCurrentState());
    ball.SetSpinVector(ReplayCurrentVector2());
    // Skipping to the end leaves out the landing sounds and the crowd's reaction but still moves
    // and draws the ball.
    if (!gAnimSkipToEnd) {
      LandingSounds(*this, s);
      if (!reactionDone && BallLink().ReactionAllowed() &&
          (s[kFlightEndedByte] || ReplayTicksPastEnd(now) >= 0)) {
        // Uses the replay's last state, so the reaction already suits a holed shot while the
        // current state may not say so yet.
        BallLink().UpdatePositionalSounds(ReplayLastState()[kHoledByte]);
        reactionDone = 1;
      }
    }
    uint32_t kind = 0;
    if (ShouldStartGroundEffect(*this, &kind)) StartBallGroundEffect(*this, kind);
    ShowOnHoleMap();
    const bool putter = gCurrentPlayer && gCurrentPlayer->record.club == kPutterClub;
    // The putter is excluded, so a rolled ball leaves no mark, and the ball must have come to
    // rest.
    if (OnGreenOrFringe(ball) && !pitchMarkDone && !putter && s[kRestingByte] && s[kPitchMarkByte]) LeavePitchMark();
  } else if (in3D && IsCurrentPlayersBall()) {
    ShowOnHoleMap();
  }
  DrawInMainView(nullptr, nullptr);
  if (BallLink().InsetShown()) DrawInSecondView(nullptr, nullptr);
  startTick = now;
  *done = IsFinished();
  // Comes after done was set from IsFinished, because OnRemove clears the flight state.
  if (inFlight && ReplayTicksPastEnd(now) > 0) OnRemove();
  if (!waterSpotDone && s[kWaterSpotByte] && !s[kAirborneByte] && view) {
    ViewPixel pixel{};
    ViewWorldToScreen(view, ball.position, pixel);
    BallLink().WaterSpot(pixel);
    waterSpotDone = 1;
  }
  return 0;
}

void BallAnim::ComputeScreenRects(ViewProjection *inView, bool inset) {
  const uint8_t *s = State(ball);
  Vec3 ground = ball.position;
  // In the air the shadow lies on the terrain below the ball. At rest the ball's own height is
  // used, so both share one point.
  if (!s[kRestingByte]) ground.z = TerrainHeightAt(ground.x, ground.y);
  ViewPointF ballPoint{}, shadowPoint{};
  const int32_t ballSize = BallPixelSize(inView, ball.position, &ballPoint, false);
  const int32_t shadowSize = BallPixelSize(inView, ground, &shadowPoint, true);
  // The inset view has its own rectangles, depths and drawn flags. Mixing the two sets would make
  // Erase restore the wrong place.
  JW_Rect &b = inset ? insetBallRect : ballRect;
  JW_Rect &sh = inset ? insetShadowRect : shadowRect;
  b = BallScreenRect(inView, ballPoint, ballSize, false, nullptr, nullptr);
  sh = BallScreenRect(inView, shadowPoint, shadowSize, true, nullptr, nullptr);
  ViewPixel pixel{};
  const float ballDepthYards = ViewWorldToScreen(inView, ball.position, pixel);
  const float groundDepthYards = ViewWorldToScreen(inView, ground, pixel);
  uint32_t bw = FullViewDepthWord(inView, ballDepthYards), sw = FullViewDepthWord(inView, groundDepthYards);
  // Off the green both words move two steps nearer. The low 15 bits stop at 1 and the top bit is
  // kept: 0x8005 becomes 0x8003, while 0x8002 becomes 0x8001 instead of borrowing from the top
  // bit.
  if (!OnGreenOrFringe(ball)) {
    // In front of the ground they lie on.
    bw = (bw & 0x7FFF) > 2 ? bw - 2 : (bw & 0x8000) | 1;
    sw = (sw & 0x7FFF) > 2 ? sw - 2 : (sw & 0x8000) | 1;
  }
  (inset ? insetBallDepth : ballDepth) = bw;
  (inset ? insetShadowDepth : shadowDepth) = sw;
}

void BallAnim::DrawGreenMarker(ViewProjection *inView, bool inset, JW_GraphicsWorld *page) {
  ViewPointF point{};
  const int32_t size = std::max(BallPixelSize(inView, ball.position, &point, false), 1);
  // The marker is kept in the ball's fields although it comes from the shadow bank, so Erase needs
  // no special case for it.
  JW_Rect &r = inset ? insetBallRect : ballRect;
  ViewPixel pixel{};
  const uint16_t word = FullViewDepthWord(inView, ViewWorldToScreen(inView, ball.position, pixel));
  const JW_Rect place = BallScreenRect(inView, point, size, false, nullptr, nullptr);
  r = DrawBankFrame(BallBankFile(kBallShadowBank), BallShadowImage(size), page, place.left, place.top, word, ViewportOf(inView));
  (inset ? insetBallDepth : ballDepth) = word;
  if (!Empty(r)) {
    JW_AddDirtyRect(&r);
    (inset ? insetBallDrawn : ballDrawn) = 1;
  }
}

namespace {

// The ball's picture of a size through the renderer: its placement in the
// 3-D ball texture (the rough one's in the rough), at the depth word.
void DrawBallTexture(const ViewProjection *view, const ViewPointF &point, int32_t size, bool rough, uint32_t depthWord,
                     const JW_Rect &clip) {
  if (!gBallTexture) return;
  JW_Rect sub{};
  const JW_Rect r = BallScreenRect(view, point, size, false, rough ? kRoughPlacements : kBallPlacements, &sub);
  // Turns texel positions of the 64 x 64 layout into texture coordinates. With an extent of 1.0,
  // texel 16 maps to 0.25. The right and bottom edges are inclusive, hence the + 1 below.
  const float uScale = TextureUExtent(gBallTexture) / 64.0f, vScale = TextureVExtent(gBallTexture) / 64.0f;
  DrawTexturedRectClipped(r, WordDepth(depthWord), gBallTexture, clip, 0xFFFFFFFFu, float(sub.left) * uScale,
                          float(sub.top) * vScale, float(sub.right + 1) * uScale, float(sub.bottom + 1) * vScale);
}

}  // namespace

void BallAnim::DrawHardware(ViewProjection *inView, bool inset) {
  if (!inView || !IsVisible()) return;
  ComputeScreenRects(inView, inset);
  const JW_Rect clip = ViewportOf(inView);
  const uint32_t bw = inset ? insetBallDepth : ballDepth, sw = inset ? insetShadowDepth : shadowDepth;
  const JW_Rect &sh = inset ? insetShadowRect : shadowRect;
  ViewPointF point{};
  const int32_t size = std::max(BallPixelSize(inView, ball.position, &point, false), 1);
  // Another player's ball at rest on the green: its flat marker.
  if (!IsCurrentPlayersBall() && gCurrentPlayer && State(ball)[kRestingByte] && OnGreenOrFringe(ball)) {
    const JW_Rect place = BallScreenRect(inView, point, size, false, nullptr, nullptr);
    DrawSpriteClipped(place, WordDepth(bw), gShadowTexture, clip, 0xFFFFFFFFu, 0);
    return;
  }
  const bool rough = BallUsesRoughImages(ball);
  // The rough pictures are drawn without a separate shadow.
  if (!rough && !Empty(sh)) DrawSpriteClipped(sh, WordDepth(sw), gShadowTexture, clip, 0xFF505050u, 0);
  DrawBallTexture(inView, point, size, rough, bw, clip);
  // The trail appears in the main view only. Nothing is erased in 3-D, so no touched area is
  // collected.
  if (!inset) DrawBallTrail(*this, inView, size, uint16_t(bw), nullptr);
}

JW_Error BallAnim::DrawInView(ViewProjection *inView, bool inset, JW_GraphicsWorld *page) {
  if (!inView || !IsVisible()) return 0;
  if (in3D) {
    DrawHardware(inView, inset);
    return 0;
  }
  if (!IsCurrentPlayersBall() && gCurrentPlayer && State(ball)[kRestingByte] && OnGreenOrFringe(ball)) {
    DrawGreenMarker(inView, inset, page);
    return 0;
  }
  if (!page) page = &CurrentPage();
  // Checked before the rectangles are computed, so the stored ones stay as they were.
  if (!page->window) return 0;  // no page to draw into (no display)
  ComputeScreenRects(inView, inset);
  const JW_Rect clip = ViewportOf(inView);
  JW_Rect &b = inset ? insetBallRect : ballRect;
  JW_Rect &sh = inset ? insetShadowRect : shadowRect;
  const uint16_t bw = uint16_t(inset ? insetBallDepth : ballDepth), sw = uint16_t(inset ? insetShadowDepth : shadowDepth);
  const bool rough = BallUsesRoughImages(ball);
  // Read while b still holds the computed square; below it is replaced by the area really drawn,
  // which clipping may have narrowed.
  const int32_t size = std::max(b.right - b.left, 1);
  if (!rough && !Empty(sh)) {
    const int32_t shadowSize = BallPixelSize(inView, ball.position, nullptr, true);
    // Stores the drawn area in place of the computed one. The drawn flag is set only when pixels
    // were covered, so Erase leaves an unseen shadow alone.
    sh = DrawBankFrame(BallBankFile(kBallShadowBank), BallShadowImage(shadowSize), page, sh.left, sh.top, sw, clip);
    if (!Empty(sh)) {
      JW_AddDirtyRect(&sh);
      (inset ? insetShadowDrawn : shadowDrawn) = 1;
    }
  }
  ShapeFile &bank = BallBankFile(rough ? kBallRoughBank : kBallBank);
  JW_Rect drawnBall = DrawBankFrame(bank, BallBankImage(size, rough), page, b.left, b.top, bw, clip);
  // The trail widens drawnBall before it is stored, so the dirty rectangle and the next Erase take
  // in both.
  if (!inset) DrawBallTrail(*this, inView, size, bw, &drawnBall);
  b = drawnBall;
  if (!Empty(b)) {
    JW_AddDirtyRect(&b);
    (inset ? insetBallDrawn : ballDrawn) = 1;
  }
  return 0;
}

JW_Error BallAnim::DrawInMainView(JW_GraphicsWorld *, JW_GraphicsWorld *destinationPage) {
  // In 3-D mode the scene renderer draws the main view's ball.
  if (in3D) return 0;
  return DrawInView(view, false, destinationPage);
}

JW_Error BallAnim::DrawInSecondView(JW_GraphicsWorld *, JW_GraphicsWorld *destinationPage) {
  return DrawInView(secondView, true, destinationPage);
}

void DrawBallMarks(ViewProjection *view, uint32_t mode3D, const ShotMark *marks, uint32_t count) {
  if (!view || !marks || count == 0 || !gCurrentPlayer) return;
  JW_GraphicsWorld *page = &CurrentPage();
  if (!mode3D && !page->window) return;  // no page to draw into (no display)
  if (mode3D) PrepareBallImages();
  const JW_Rect clip = ViewportOf(view);
  // A scratch ball reused for each mark. It is not put in the list; it just lends its state and
  // rectangle calculation.
  BallAnim anim;
  for (uint32_t i = 0; i < count; ++i) {
    const ShotMark &mark = marks[i];
    anim.ball.SetPosition(Vec3{mark.position[0], mark.position[1], mark.position[2]});
    // Must come before ComputeScreenRects, which reads the resting and lie bytes from the copied
    // record.
    anim.ball.CopyShotRecord(mark.shotRecord);
    anim.ComputeScreenRects(view, false);
    Vec3 ground = anim.ball.position;
    if (!State(anim.ball)[kRestingByte]) ground.z = TerrainHeightAt(ground.x, ground.y);
    // Only a ball whose ground point is in the view.
    ViewPixel pixel{};
    if (ViewWorldToScreen(view, ground, pixel) <= 0.0f || Empty(anim.shadowRect)) continue;
    ViewPointF ballPoint{}, shadowPoint{};
    const int32_t shadowSize = BallPixelSize(view, ground, &shadowPoint, true);
    int32_t size = BallPixelSize(view, anim.ball.position, &ballPoint, false);
    // Keeps the shadow visible around the ball: with both at 5 the ball shrinks to 3, and with a
    // shadow of 2 it stops at 1.
    if (size >= shadowSize) size = std::max(shadowSize - 2, 1);
    const bool rough = BallUsesRoughImages(anim.ball);
    if (mode3D) {
      DrawSpriteClipped(anim.shadowRect, WordDepth(anim.shadowDepth), gShadowTexture, clip, 0xFF505050u, 0);
      DrawBallTexture(view, ballPoint, size, rough, anim.ballDepth, clip);
      continue;
    }
    JW_Rect shadow = DrawBankFrame(BallBankFile(kBallShadowBank), BallShadowImage(shadowSize), page, anim.shadowRect.left,
                                   anim.shadowRect.top, uint16_t(anim.shadowDepth), clip);
    // Only reported as dirty. No drawn flag outlives the call, so Erase does not take marks away
    // again.
    if (!Empty(shadow)) JW_AddDirtyRect(&shadow);
    const JW_Rect place = BallScreenRect(view, ballPoint, size, false, nullptr, nullptr);
    JW_Rect drawn = DrawBankFrame(BallBankFile(rough ? kBallRoughBank : kBallBank), BallBankImage(size, rough), page,
                                  place.left, place.top, uint16_t(anim.ballDepth), clip);
    if (!Empty(drawn)) JW_AddDirtyRect(&drawn);
  }
}

void BallAnim::LeavePitchMark() {
  pitchMarkDone = 1;
  // A ball without a view of its own leaves its mark in the main view.
  ViewProjection *markView = view ? view : &gMainView;
  ViewPointF foot{}, above{};
  markView->WorldToScreenF(ball.position, foot);
  markView->WorldToScreenF(Vec3{ball.position.x, ball.position.y, ball.position.z + 0.05f}, above);
  // The mark is as large as 0.05 yards at this distance plus one pixel, limited to 1 to 16: at 70
  // pixels per yard that is 3.5, cut to 3, and the size is 4.
  const int32_t size = std::clamp(int32_t(foot.y - above.y) + 1, 1, kBallImageSizes);
  ViewPixel pixel{};
  const float depth = ViewWorldToScreen(markView, ball.position, pixel);
  uint16_t word = FullViewDepthWord(markView, depth);
  if (!in3D) {
    word &= 0xFFFE;
    if (markView == &gMainView) word |= 0x8000;
    // Stamped into the clean page, so that the mark stays.
    JW_GraphicsWorld &clean = gPageWorlds[markView == &gMainView ? gBackgroundPage : gSparePage];
    // A copy of the page record, so the work page's depth image can be attached for the depth test
    // without changing the clean page's own record.
    JW_GraphicsWorld stamp = clean;
    stamp.depthWindow = CurrentPage().depthWindow;
    const JW_Rect r = BallScreenRect(markView, foot, size, false, nullptr, nullptr);
    DrawBankFrame(BallBankFile(kBallShadowBank), BallShadowImage(size), &stamp, r.left, r.top, word, ViewportOf(markView));
  } else {
    const JW_Rect r = BallScreenRect(markView, foot, size, false, nullptr, nullptr);
    DrawSpriteClipped(r, WordDepth(word), gShadowTexture, ViewportOf(markView), 0xFF000000u, 0);
  }
  // The mark is also recorded by position, independent of the pixels just drawn.
  gPointEventList.Add(ball.position, 1);
}

JW_Error BallAnim::Erase() {
  // 3-D frames are drawn anew, and a frozen ball has to keep its picture.
  if (frozen || in3D) return 0;
  const WINDOW *depthWindow = CurrentPage().depthWindow;
  if (!depthWindow) return 0;
  const auto *depthPixels = reinterpret_cast<const uint16_t *>(depthWindow->pixels);
  // Pairs each picture's rectangle with its flag and depth word, so one loop serves all four. The
  // main shadow's rectangle is one pixel larger to the right and below.
  struct Part {
    JW_Rect rect;
    uint32_t *drawnFlag;
    uint32_t word;
  } parts[4] = {{{shadowRect.left, shadowRect.top, shadowRect.right + 1, shadowRect.bottom + 1}, &shadowDrawn, shadowDepth},
                {ballRect, &ballDrawn, ballDepth},
                {insetShadowRect, &insetShadowDrawn, insetShadowDepth},
                {insetBallRect, &insetBallDrawn, insetBallDepth}};
  for (Part &p : parts) {
    if (!*p.drawnFlag) continue;
    // The background goes back through the same depth image and word that the picture was drawn
    // with, so scenery in front of the ball is treated the same way in both steps.
    JW_DrawImageRect16(&CurrentPage(), &gPageWorlds[gBackgroundPage], p.rect.left, p.rect.top, p.rect.right,
                       p.rect.bottom, depthPixels, uint16_t(p.word));
    JW_AddDirtyRect(&p.rect);
    *p.drawnFlag = 0;
  }
  return 0;
}
