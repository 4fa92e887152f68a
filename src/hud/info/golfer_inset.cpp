/*
 * Places and draws the current player's golfer picture from a table of records indexed by seat and
 * page. Update has to run first for a seat: it loads the seat's four pages once, and later calls
 * only work out position, scale and depth again. Draw picks the page of the present swing, reloads
 * that record when its animation differs, and paints it on the work page; Erase copies the
 * background over it. The gGolferFigure callback, installed by the constructor, hands the same
 * record to other drawing code, so currentPage and loaded decide what both of them see.
 */
#include "hud/info/golfer_inset.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/swing_anims.h"
#include "game/records/golfer_record.h"
#include "game/records/golfer_roster.h"
#include "game/records/golfer_swing.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/hud_bar.h"
#include "scene/anims/golfer_figure.h"
#include "scene/view.h"
#include "sys/appstate.h"

GolferInset *gGolferInsetPanel = nullptr;

namespace {

int32_t CurrentSeat() {
  const int32_t p = gCurrentGame ? gCurrentGame->GetCurrentPlayerIndex() : 0;
  // A seat outside 0-3 becomes 0, so the result can index loaded and records directly.
  return p >= 0 && p < kInsetPlayers ? p : 0;
}

InsetRecord &RecordOf(InsetRecord *records, int32_t player, int32_t page) {
  // The seats of one page lie together: player 2 on page 1 is entry 2 + 4 * 1 = 6.
  return records[player + kInsetPlayers * page];
}

bool FullWidthView() { return gMainView.width >= gScreenWidth; }

bool FigureOfCurrentPlayer(GolferFigure &out) {
  const GolferInset *inset = gGolferInsetPanel;
  const InsetRecord *r = inset ? inset->GetPlayerRecord() : nullptr;
  if (!r || r->sprite.brush.valid != 1) return false;
  // The image is lent, not copied: it points into the panel's record and ends when that record is
  // freed or loaded again.
  out.image = &r->sprite.brush;
  out.x = r->sprite.x;
  out.y = r->sprite.y;
  out.scale = r->sprite.scale;
  out.depth = r->depth;
  return true;
}

}  // namespace

uint16_t InsetSoftwareDepth(float z, bool fullWidth) {
  if (z >= 350.0f) return 0xFFFE;
  if (!(z > 0.0f)) return 0x8000;  // behind the eye, or no depth at all
  // The range 0 to 350 maps onto 15 bits with bit 0 cleared: z = 175 gives 175 * 65536 / 700 =
  // 0x4000, or 0xC000 in a full-width view, where the top bit is set.
  int64_t d = static_cast<int64_t>(z * 65536.0f) / 700;
  d &= ~int64_t{1};
  if (fullWidth) d |= 0x8000;
  return static_cast<uint16_t>(d);
}

uint16_t InsetNearerDepth(uint16_t depth) {
  return depth >= kInsetDepthStep ? static_cast<uint16_t>(depth - kInsetDepthStep) : uint16_t{1};
}

int32_t InsetScale(float pixels, int32_t reference, int32_t keep) {
  if (reference <= 0) return keep;
  // The result is 16.16: 80 pixels over a reference of 160 gives 32768, a half. Heights under
  // kInsetMinPixels count as 8.
  const double dy = std::max<double>(pixels, kInsetMinPixels);
  // A golfer right beside the eye is drawn at the largest scale the word holds.
  return static_cast<int32_t>(std::min(dy / reference * 65536.0, 2147483647.0));
}

int32_t InsetPageOf(uint32_t a) {
  switch (a) {
    case 0: return 0;
    case 2: return 1;
    case 4: return 2;
    case 6: case 8: return 3;
    default: return 0;
  }
}

GolferInset::GolferInset(uint32_t flags) : UiControl(flags, kGolferInsetId, kUiKindGolferInset, 0, nullptr) {
  SetRect(-1, -1, -1, -1);
  gGolferFigure = FigureOfCurrentPlayer;
}

GolferInset::~GolferInset() {
  for (InsetRecord &r : records) FreeRecord(r);
  if (gGolferInsetPanel == this) gGolferInsetPanel = nullptr;
  // The callback is withdrawn only when no other panel is registered, hence the test after the
  // pointer above is cleared.
  if (!gGolferInsetPanel) gGolferFigure = nullptr;
}

// Scale is left alone, because LoadRecord passes the old one on as the value to keep when the
// swing table has no height.
void GolferInset::FreeRecord(InsetRecord &r) {
  if (r.sprite.brush.valid) BrushFree(&r.sprite.brush);
  BrushClear(&r.sprite.brush);
  r.sprite.decoded = 0;
}

void GolferInset::ForgetPlayers() {
  // The pictures stay in memory until the next Update, whose LoadRecord calls free them before
  // loading.
  for (uint32_t &l : loaded) l = 0;
}

int32_t GolferInset::AnimationPage() const {
  uint32_t a = ChooseSwingAnimation(kNoShotResult);
  if (a >= 10) a = GetGolfer15Offset(a);
  return InsetPageOf(a);
}

uint16_t GolferInset::DepthFor(const GolferRecord &g, bool nearerStep) const {
  Vec3 camera{};
  ViewWorldToCamera(&gMainView, g.position, camera);
  const float z = camera.z;
  if (gHardware3DMode) return static_cast<uint16_t>(DistanceToZ16(z, FullWidthView() ? 1 : 3));
  const uint16_t d = InsetSoftwareDepth(z, FullWidthView());
  return nearerStep ? InsetNearerDepth(d) : d;
}

void GolferInset::Place(InsetRecord &r, const GolferRecord &g, uint32_t animation) const {
  const Vec3 feet = g.position;
  // The height is 16.16. Without a roster entry it is 0, head and feet fall on the same pixel, and
  // InsetScale works from its floor.
  const float height = IsRosterGolfer(g.golferIndex)
                           ? static_cast<float>(GolferRoster.golferInfo[g.golferIndex].height) / 65536.0f
                           : 0.0f;
  const Vec3 head{feet.x, feet.y, feet.z + height};
  ViewPixel b{}, a{};
  ViewWorldToScreen(&gMainView, feet, b);
  ViewWorldToScreen(&gMainView, head, a);
  const float dy = std::fabs(static_cast<float>(a.y - b.y));
  const SwingEntry *e = RosterSwingEntry(g.golferIndex, animation / 2, animation % 2);
  r.sprite.scale = InsetScale(dy, e ? e->imageHeight : 0, r.sprite.scale);
  r.sprite.x = b.x;
  r.sprite.y = b.y;
}

void GolferInset::LoadRecord(GolferRecord &g, int32_t page, uint32_t animation) {
  if (page < 0 || page >= kInsetPages) return;
  // The record belongs to the current seat, whoever g is, so g has to be the current player's
  // record.
  InsetRecord &r = RecordOf(records, CurrentSeat(), page);
  FreeRecord(r);
  r.sprite.frame = 1;
  r.sprite.frameCount = 1;
  r.sprite.world = &gPageWorlds[gWorkPage];
  r.sprite.shapes = nullptr;
  r.sprite.depthWindow = nullptr;
  if (r.sprite.scale == 0) r.sprite.scale = 0x10000;
  // A golfer without the images of this swing still stands at the ball, in
  // the address of his page's swing, or of his first.
  r.sprite.decoded = 0;
  // The first picture that loads wins: page 2 with animation 5 tries 5, then 4, then 0.
  for (uint32_t id : {animation, static_cast<uint32_t>(2 * page), 0u})
    if (!r.sprite.decoded && LoadSwingFirstFrame(g.golferIndex, id, &r.sprite.brush) == 0) r.sprite.decoded = 1;
  if (!r.sprite.decoded) BrushClear(&r.sprite.brush);
  Place(r, g, animation);
  r.depth = DepthFor(g, true);
  // The animation asked for is stored even if a substitute was loaded; otherwise Draw would see a
  // mismatch and reload on each call.
  r.animation = animation;
}

void GolferInset::Update(GolferRecord &g) {
  const int32_t p = CurrentSeat();
  if (GameModeBase::IsPrefBit12Set()) currentPage = AnimationPage();
  if (loaded[p]) {
    const bool nearer = !(gCurrentGame && gCurrentGame->IsRangeGame2());
    const uint16_t depth = DepthFor(g, nearer);
    for (int32_t k = 0; k < kInsetPages; ++k) {
      InsetRecord &r = RecordOf(records, p, k);
      Place(r, g, r.animation);
      r.depth = depth;
    }
    return;
  }
  for (int32_t k = 0; k < kInsetPages; ++k) LoadRecord(g, k, static_cast<uint32_t>(2 * k));
  loaded[p] = 1;
  // With -1, GetPlayerRecord returns null until Draw chooses a page, unless preference bit 12 sets
  // one right here.
  currentPage = -1;
  lastAnimation = -1;
  if (GameModeBase::IsPrefBit12Set()) currentPage = AnimationPage();
}

const InsetRecord *GolferInset::GetPlayerRecord() const {
  const int32_t p = CurrentSeat();
  if (currentPage < 0 || currentPage >= kInsetPages || !loaded[p]) return nullptr;
  return &records[p + kInsetPlayers * currentPage];
}

void GolferInset::Draw(int32_t toFront, int32_t force) {
  const bool shown = (flags_ & kUiShown) != 0;
  // With preference bit 12 set, a hidden panel still goes on to refresh its record and page, but
  // its figure is not painted.
  if (!GameModeBase::IsPrefBit12Set() && !shown) return;
  if (value_ != 0 && force == 0) return;
  const int32_t p = CurrentSeat();
  GolfPlayer *player = gCurrentPlayer;
  if (!loaded[p] || !player) return;
  const uint32_t a = ChooseSwingAnimation(kNoShotResult);
  const int32_t k = AnimationPage();
  if (RecordOf(records, p, k).animation != a) LoadRecord(player->record, k, a);
  lastAnimation = static_cast<int32_t>(a);

  // The balls go in first, so the golfer stands in front of them.
  if (gCurrentGame && gCurrentGame->playerGroup)
    for (GolfPlayer *other : gCurrentGame->playerGroup->players)
      if (other && (other->record.flags & kGolferInUse) && !(other->record.flags & kGolferOutOfPlay))
        other->record.ballAnim.DrawInMainView(nullptr, nullptr);

  InsetRecord &r = RecordOf(records, p, k);
  JW_SetSpriteOptions(&r.sprite, &gPageWorlds[gWorkPage], nullptr, force);
  if (shown && r.sprite.brush.valid == 1) {
    JW_Rect drawn{-1, -1, -1, -1};
    // A failed or empty draw keeps the previous rect_, which is also the area Erase restores.
    if (JW_DrawSpriteScaled(&r.sprite, &drawn, nullptr) == 0 && drawn.right > drawn.left) rect_ = drawn;
  }
  currentPage = k;
  if (rect_.right <= rect_.left || rect_.bottom <= rect_.top) return;
  if (toFront)
    JW_CopyWorldRect(gCurrentDisplayWorld, &rect_, &gPageWorlds[gWorkPage], &rect_);
  else
    JW_AddDirtyRect(&rect_);
}

void GolferInset::Erase(int32_t toFront) {
  if (!gHudBar || gHudBar->value_ == 0 || !loaded[CurrentSeat()] || !(flags_ & kUiShown)) return;
  if (rect_.right <= rect_.left || rect_.bottom <= rect_.top) return;
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &rect_, &gPageWorlds[gBackgroundPage], &rect_);
  if (toFront)
    JW_CopyWorldRect(gCurrentDisplayWorld, &rect_, &gPageWorlds[gWorkPage], &rect_);
  else
    JW_AddDirtyRect(&rect_);
}

UiControl *MakeGolferInset() {
  // The panel starts enabled but without kUiShown, so its figure is not painted until that flag is
  // set.
  auto *inset = new (std::nothrow) GolferInset(kUiEnabled);
  if (!inset) return nullptr;
  gGolferInsetPanel = inset;
  return inset;
}
