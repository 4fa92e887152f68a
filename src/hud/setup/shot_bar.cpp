#include "hud/setup/shot_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "course/physics/club_tables.h"
#include "game/computer/plan_status_display.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/shape_file.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_bar.h"
#include "hud/info/info_panels.h"
#include "hud/setup/aggr_safe.h"
#include "hud/setup/club_selector.h"
#include "hud/setup/spin_selector.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "scene/anims/anim_list.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

const char *const kClubLabels[kShotBarClubs] = {"D",  "D2", "s3w", "3w", "1i", "2i", "5w", "3i", "4i", "7w", "5i",
                                                "9w", "6i", "7i",  "8i", "9i", "pw", "aw", "sw", "lw", "P"};

ShotBar *gShotBar = nullptr;
ShotTypeList *gShotTypeList = nullptr;
ClubList *gClubList = nullptr;
JW_Rect gClubFrameRect{};
char gClubText[kClubTextBytes] = {};
uint32_t gSavedShotType = 1;
ShotSetupSeams gShotSetupSeams;

namespace {

constexpr const char *kFrameArt = "gridwind.fsh";
constexpr int32_t kKeyEscape = 27;

int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }
JW_Handle HudFont() { return gFnpFontSet[kShotBarFontSize[Mode()] - 1]; }
bool CalibrationUp() { return GameParts().calibrationUp && GameParts().calibrationUp(); }
GolfPlayer *Player() { return gCurrentPlayer; }
bool LocalHuman() { return Player() && (Player()->record.flags & kGolferSelected); }
bool TurnComplete() { return !gCurrentGame || gCurrentGame->IsLocalPlayersTurn(); }
bool MeterShown() { return gSwingMeter && gSwingMeter->IsShown(); }

void CloseChatInput() {
  if (gMessagePanel && gMessagePanel->IsChatInputOpen()) gMessagePanel->CloseInputLine();
}

void RedrawOverlays() {
  RestoreScreenRect(nullptr);
  RedrawHudOverlays(0);
}

const char *Text(const char *const *array, int index, int count) {
  return index >= 1 && index <= count && array[index - 1] ? array[index - 1] : "";
}
const char *ShotTypeText(int n) { return Text(gShotTypeText, n, 10); }
const char *ClubHelp(int n) { return Text(gClubHelpText, n, 22); }

void SetHelp(HelpPopup *control, const char *text) {
  if (!control || control->helpText_ == text) return;
  if (PopupHelpOwner() == control) HidePopupHelp();
  control->helpText_ = text;
}

float BallToAim(const GolferRecord &record) {
  const Vec3 d = Vec3Subtract(gShotAimPoint, record.ballAnim.ball.position);
  const float sum = d.x * d.x + d.y * d.y + d.z * d.z;
  return sum < 0.0f ? 0.0f : std::sqrt(sum);
}

bool InBag(uint32_t bag, int club) { return club >= 0 && club < kShotBarClubs && (bag >> club & 1u); }

void GroupOf(int club, int *group, int *row) {
  for (int g = 0; g < 4; ++g)
    for (int r = 0; r < kClubGroups[g].count; ++r)
      if (kClubGroups[g].clubs[r] == club) {
        *group = g;
        *row = r;
        return;
      }
  *group = *row = -1;
}

}  // namespace

// ---- rules ----------------------------------------------------------------------------------------

int32_t ShotTypeRow(uint32_t shotType) {
  for (int32_t row = 1; row < 9; ++row)
    if (kShotTypeOfRow[row] == shotType) return row;
  return 0;
}

int32_t RoundToNearest5(int32_t v) {
  static constexpr int32_t kC[10] = {0, -1, -2, 2, 1, 0, -1, -2, 2, 1};
  if (v < 0) return -RoundToNearest5(-v);
  return v + kC[v % 10];
}

int32_t PuttingScaleFeet(float yards) {
  const float feet = 3.0f * yards;
  for (int32_t s : {4, 8, 20, 40, 80})
    if (static_cast<float>(s) >= feet) return s;
  return 160;
}

int32_t ClubYards(int club, const GolferRecord &record) {
  const int type = static_cast<int>(record.shotType);
  int yards = GetClubMaxDistance(club, record.shaft, type);
  if (type != 4 && type != 5 && type != 6) yards = RoundToNearest5(yards);
  return yards;
}

int32_t FormatClubYardage(int club, const GolferRecord &record, char *out, size_t size) {
  if (!out || size == 0) return 1;
  if (club == kShotBarPutter) {
    std::snprintf(out, size, "%d'", static_cast<int>(PuttingScaleFeet(BallToAim(record))));
    return 1;
  }
  std::snprintf(out, size, "%dy", static_cast<int>(ClubYards(club, record)));
  return 1;
}

int32_t FormatClubText(int club, const GolferRecord &record, char *out, size_t size) {
  if (!out || size == 0) return 1;
  const char *label = club >= 0 && club < kShotBarClubs ? kClubLabels[club] : "";
  char yardage[16];
  FormatClubYardage(club, record, yardage, sizeof yardage);
  std::snprintf(out, size, "%s %s", label, yardage);
  return 1;
}

int StepClubInBag(int club, uint32_t bag, int direction) {
  int group = 0, row = 0;
  GroupOf(club, &group, &row);
  if (group < 0) return club;
  for (;;) {
    if (direction > 0) {
      if (--row < 0) {
        if (++group > 3) return club;
        row = kClubGroups[group].count - 1;
      }
    } else {
      if (++row >= kClubGroups[group].count) {
        if (--group < 0) return club;
        row = 0;
      }
    }
    const int c = kClubGroups[group].clubs[row];
    if (InBag(bag, c)) return c;
  }
}

int PunchRowClub(int a, int b) { return a == b || a + b < 16 ? a : b; }

// ---- the frame ----------------------------------------------------------------------------------

NineSliceFrame::NineSliceFrame() {
  for (Brush &b : brushes) BrushClear(&b);
}

NineSliceFrame::~NineSliceFrame() { Free(); }

void NineSliceFrame::Free() {
  for (Brush &b : brushes) {
    if (b.valid) BrushFree(&b);
    BrushClear(&b);
  }
}

bool NineSliceFrame::Load(const char *name) {
  Free();
  ShapeFile art;
  if (art.Load(&gInterfaceArtSpec[Mode()], name, 0) != kShapeFileOk) return false;
  bool all = true;
  for (uint32_t f = 1; f <= 9; ++f) {
    Brush &b = brushes[f - 1];
    // The file hands its last frame for any past its count: a short file
    // lacks the frames it does not hold.
    if (f > art.frameCount || art.GetFrameShape(f, &b, 0, 1) != 0 || BrushLock(&b) != 0 || !b.image) {
      if (b.valid) BrushFree(&b);
      BrushClear(&b);
      all = false;
    }
  }
  art.Unload();
  return all;
}

bool NineSliceFrame::Measurable() const {
  // The tile counts divide by the top edge's width and the left edge's
  // height; the edge sizes come from four more brushes.
  for (int k : {4, 5, 6, 7})
    if (!brushes[k].valid || brushes[k].width <= 0 || brushes[k].height <= 0) return false;
  return true;
}

void NineSliceFrame::Layout(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  reqLeft = x0, reqTop = y0, reqRight = x1, reqBottom = y1;
  x = x0, y = y0;
  if (!Measurable()) {
    right = x1, bottom = y1;
    rows = columns = 0;
    innerWidth = std::max(0, x1 - x0), innerHeight = std::max(0, y1 - y0);
    return;
  }
  leftWidth = brushes[6].width, rightWidth = brushes[5].width;
  topHeight = brushes[4].height, bottomHeight = brushes[7].height;
  const double across = static_cast<double>(x1 - rightWidth - x0 - leftWidth) / brushes[4].width;
  const double down = static_cast<double>(y1 - bottomHeight - y0 - topHeight) / brushes[6].height;
  columns = std::max(0, static_cast<int32_t>(std::floor(across)));
  rows = std::max(0, static_cast<int32_t>(std::floor(down)));
  right = x + leftWidth + columns * brushes[4].width + rightWidth;
  bottom = y + topHeight + rows * brushes[6].height + bottomHeight;
  innerWidth = right - rightWidth - leftWidth - x;
  innerHeight = bottom - bottomHeight - topHeight - y;
}

// ---- the text buttons ---------------------------------------------------------------------------

ShotBarTextButton::ShotBarTextButton(int32_t x, int32_t y, const char *caption, JW_Handle font, UiScreen *owner,
                                     uint8_t alignment)
    : PushButton(x, y, caption, font, owner, 0, alignment, 0, 0, kUiEnabled | kUiShown, 0, nullptr) {
  SetColours(kShotBarTextColour, kShotBarDisabledColour, kShotBarFocusedColour, kShotBarPressedColour);
  shadowColour_ = 0xFF000000;
  anchorX_ = -1;
  helpStyle_ |= kHelpStatusLine;
}

int32_t ShotBarTextButton::IsActive() { return Enabled() ? PushButton::IsActive() : 0; }

void ShotBarTextButton::Erase(int32_t present) {
  // The caption may have been re-fitted since it was drawn: what it covered
  // then goes too.
  JW_Rect r = rect_;
  if (drawn.right > drawn.left && drawn.bottom > drawn.top) {
    if (r.right > r.left && r.bottom > r.top)
      JW_UnionRect(&r, &drawn, &r);
    else
      r = drawn;
  }
  drawn = {};
  if (r.right <= r.left || r.bottom <= r.top) return;
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &r, &gPageWorlds[gBackgroundPage], &r);
  if (present)
    JW_CopyWorldRect(gCurrentDisplayWorld, &r, &gPageWorlds[gWorkPage], &r);
  else
    JW_AddDirtyRect(&r);
}

void ShotBarTextButton::Draw(int32_t present) {
  if (!Enabled()) return;
  if (stripRight > stripLeft) {
    JW_Rect strip{stripLeft, rect_.top, stripRight, rect_.bottom};
    JW_CopyWorldRect(&gPageWorlds[gWorkPage], &strip, &gPageWorlds[gBackgroundPage], &strip);
    JW_AddDirtyRect(&strip);
  }
  PushButton::Draw(present);
  drawn = rect_;
}

bool ClubTextButton::Enabled() { return ShotBar::IsEnabled(); }

bool ShotTypeButton::Enabled() {
  if (!(flags_ & kUiShown)) return false;
  if (!gShotBar) return false;
  // The bar's conditions with this button's own visibility for the bar's.
  const uint32_t kept = gShotBar->flags_;
  gShotBar->flags_ |= kUiShown;
  const bool on = ShotBar::IsEnabled();
  gShotBar->flags_ = kept;
  return on;
}

namespace {

int32_t ClubTextAction(GenericControl *) {
  if (!LocalHuman() || !TurnComplete()) return 0;
  ToggleClubList(gClubList == nullptr);
  return 0;
}

int32_t ClubListAction(TreeListItem *item) {
  if (!item) return 0;
  SelectClubFromList(static_cast<int>(item->userData));
  RefreshAimIfPlayerTurn();
  if (GolfPlayer *p = Player()) p->keepShotSetup = 1;
  return 0;
}

void EraseList(TreeListBox *list, int32_t present) {
  if (list->Owner()) {
    list->TreeListBox::Erase(present);
    if (gSwingMeter) {
      gSwingMeter->Refresh(0);
      // The meter comes back over the club's text that stands on its ring
      // (the club and its yards): it goes over it again, or the open list
      // leaves nothing of it but the tail of its last letter.
      if (gShotBar) gShotBar->DrawClubTextOn(gSwingMeter->rect_);
    }
    return;
  }
  JW_Rect r = list->rect_;
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &r, &gPageWorlds[gBackgroundPage], &r);
  JW_AddDirtyRect(&r);
}

void StyleList(TreeListBox *list) {
  list->SetColours(kShotBarTextColour, kShotBarDisabledColour, kShotBarFocusedColour, kShotBarPressedColour);
  list->shadowColour_ = 0xFF000000;
}

}  // namespace

// ---- the lists ----------------------------------------------------------------------------------

ShotTypeList::ShotTypeList(int32_t x, int32_t y, JW_Handle font, UiScreen *owner, int32_t rowGap)
    : TreeListBox(x, y, kShotTypeRows, font, owner, kListNoScrollBar, 0, 0, kUiKindListBox, 0, 8, 0) {
  StyleList(this);
  // The display mode's gap is the rows' pitch (the list's place is reckoned
  // from it), never closer than the font's lines.
  SetRowHeight(std::max(rowGap, rowHeight_));
}

int32_t ShotTypeList::OnKeyDown(uint32_t key) {
  // Hidden, its keys are the other pieces' of the bar.
  if (!(flags_ & kUiShown)) return 0;
  if (key == kKeyEscape) {
    CloseShotTypeList();
    return 1;
  }
  return TreeListBox::OnKeyDown(key);
}

int32_t ShotTypeList::OnMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  if ((flags_ & kUiShown) && !JW_PtInRect(x, y, &rect_)) CloseShotTypeList();
  return TreeListBox::OnMouseUp(x, y, buttons);
}

void ShotTypeList::Erase(int32_t present) { EraseList(this, present); }

ClubList::ClubList(int32_t x, int32_t y, int32_t rows, JW_Handle font, UiScreen *owner, int32_t rowGap)
    : TreeListBox(x, y, rows, font, owner, kListNoScrollBar, 0, 0, kUiKindListBox,
                  kUiEnabled | kUiShown, 8 | kStyleOwnItemText, 0) {
  StyleList(this);
  SetRowHeight(std::max(rowGap, rowHeight_));
  helpText_ = ClubHelp(3);
  SetListAction(ClubListAction);
}

int32_t ClubList::OnKeyDown(uint32_t key) {
  if (!(flags_ & kUiShown)) return 0;
  if (key == kKeyEscape) {
    ToggleClubList(false);
    return 1;
  }
  return TreeListBox::OnKeyDown(key);
}

void ClubList::Erase(int32_t present) { EraseList(this, present); }

// ---- the panel ----------------------------------------------------------------------------------

ShotBar::ShotBar() {
  SetKeyNavigation(0);
  clubTextHook = &ShotBar::FormatCurrentClubText;
}

ShotBar::~ShotBar() {
  CloseClubList();
  frame.Free();
  if (gShotBar == this) gShotBar = nullptr;
  gShotTypeList = nullptr;  // released with the children
  clubTextHook = nullptr;
}

bool ShotBar::IsEnabled() {
  ShotBar *bar = gShotBar;
  return bar && (bar->flags_ & kUiShown) && gHudShown && LocalHuman() && TurnComplete() && MeterShown() &&
         !gDialogOpen && gHudOverlayFlag == 1 && gHudInputEnabled;
}

void ShotBar::FormatCurrentClubText() {
  GolfPlayer *p = Player();
  if (!p) return;
  FormatClubText(p->record.club, p->record, gClubText, sizeof gClubText);
  if (ShotBar *bar = gShotBar) {
    if (bar->clubTextButton) bar->clubTextButton->FitToCaption();
    if (bar->shotTypeButton) bar->shotTypeButton->FitToCaption();
  }
}

void ShotBar::KeepCaptionsApart() {
  if (!clubTextButton || !shotTypeButton) return;
  // The text row of the strip is the distance panel's and the club's, and
  // the meter's ring comes down through it: the shot type stands on the
  // line just above the strip, ending a gap left of the ring there, where
  // the meter's art is clear and a click on the caption reaches it.
  int32_t width = 0, line = 0;
  if (JW_Handle font = HudFont()) {
    FnpSetFont(font, nullptr, kFnpLeft, kShotBarTextColour, 0, 0, 1, 0xFF000000);
    const char *caption = shotTypeButton->Caption() ? shotTypeButton->Caption() : "";
    width = FnpTextWidth(caption, static_cast<int32_t>(std::strlen(caption)));
    line = FnpLineHeight();
  }
  const int32_t height = std::max(line, clubTextButton->rect_.bottom - clubTextButton->rect_.top);
  // The shadow takes a row more below the text.
  const int32_t top = HudStripTop(gScreenHeight) - height - 2;
  int32_t right = gScreenWidth - 1;
  if (gSwingMeter) right = std::min(right, gSwingMeter->ArtLeftOnRows(top, top + height + 2));
  right -= kCaptionGap;
  shotTypeButton->SetCaptionPos(std::max(right - (width - width / 2), width / 2), top);
  PlaceShotTypeList();
}

void ShotBar::PlaceShotTypeList() {
  if (!gShotTypeList || !shotTypeButton) return;
  // The list opens above its caption, its last row a row's gap above the
  // caption's line as it was on the strip: the caption has risen above the
  // strip, and the list rises with it, so that the open list leaves the
  // caption it came from readable.
  const int32_t gap = kShotListRowGap[Mode()];
  const int32_t S = static_cast<int32_t>(static_cast<long double>(0.86f) * hudRight);
  const int32_t x = static_cast<int32_t>(S - static_cast<long double>(0.1f) * gScreenWidth);
  const int32_t captionTop = shotTypeButton->rect_.top;
  const int32_t lift = std::max(0, HudStripTop(gScreenHeight) - captionTop);
  int32_t y = static_cast<int32_t>(static_cast<long double>(0.95f) * gScreenHeight - 11.0L * gap) - lift;
  gShotTypeList->SetOrigin(x, y);
  // Its frame too stays off the caption, whatever the fonts' sizes.
  if (gShotTypeList->rect_.bottom > captionTop) {
    y -= gShotTypeList->rect_.bottom - captionTop;
    gShotTypeList->SetOrigin(x, y);
  }
}

int16_t ShotBar::Build() {
  const int32_t mode = Mode();
  // 1: the club icon at the screen's corner.
  hudRight = gHudBar ? gHudBar->anchorX : gScreenWidth - 1;
  hudBottom = gHudBar ? gHudBar->anchorY : gScreenHeight - 1;
  clubButton = new (std::nothrow) ClubButton;
  if (clubButton) {
    int32_t px = hudRight, py = hudBottom;
    clubButton->Place(px, py);
  }
  // 2: the club frame, laid out to its art and moved into the corner.
  const int32_t w = kClubFrameWidth[mode], h = kClubFrameHeight[mode];
  gClubFrameRect = {0, 0, w, h};
  if (frame.Load(kFrameArt) && frame.Measurable()) {
    frame.Layout(0, 0, w, h);
    const int32_t w2 = frame.right - frame.x, h2 = frame.bottom - frame.y;
    const int32_t X = static_cast<int32_t>(static_cast<long double>(0.95f) * hudRight);
    const int32_t Y = static_cast<int32_t>(static_cast<long double>(0.95f) * hudBottom);
    frame.Layout(X - w2, Y - h2, X, Y);
    gClubFrameRect = {X - w2, Y - h2, X, Y};
  }
  // 3: the arrows and the group boxes.
  constexpr uint32_t kKinds[6] = {8, 11, 21, 20, 19, 18};
  for (int k = 0; k < 6; ++k) {
    auto *piece = new (std::nothrow) ClubSelector(kKinds[k]);
    if (!piece) continue;
    int32_t px = gClubFrameRect.right, py = gClubFrameRect.bottom;
    piece->Place(px, py);
    pieces[k] = piece;
    AddChild(piece);
  }
  // 4: the text row sits in the middle of what is left below the frame.
  JW_Handle font = HudFont();
  int32_t line = 0;
  if (font) {
    FnpSetFont(font, nullptr, kFnpLeft, kShotBarTextColour, 0, 0, 1, 0xFF000000);
    line = FnpLineHeight();
  }
  const int32_t textY = gClubFrameRect.bottom +
                        static_cast<int32_t>(static_cast<uint32_t>(gScreenHeight - gClubFrameRect.bottom - line) / 2);
  if (clubButton) AddChild(clubButton);
  // 5: the club text ends where the arrows begin.
  const int32_t clubX = static_cast<int32_t>(gClubFrameRect.right -
                                             static_cast<long double>(0.05f) * gScreenHeight * static_cast<long double>(0.25f));
  FormatCurrentClubText();
  clubTextButton = new (std::nothrow) ClubTextButton(clubX, textY, gClubText, font, &Children(), 4);
  if (clubTextButton) {
    clubTextButton->stripLeft = clubTextButton->stripRight = clubX;
    clubTextButton->SetAction(ClubTextAction);
    clubTextButton->helpText_ = ClubHelp(3);
    AddChild(clubTextButton);
  }
  // 6: the shot-type list above the caption.
  const int32_t gap = kShotListRowGap[mode];
  const int32_t S = static_cast<int32_t>(static_cast<long double>(0.86f) * hudRight);
  const int32_t listX = static_cast<int32_t>(S - static_cast<long double>(0.1f) * gScreenWidth);
  const int32_t listY = static_cast<int32_t>(static_cast<long double>(0.95f) * gScreenHeight - 11.0L * gap);
  auto *list = new (std::nothrow) ShotTypeList(listX, listY, font, &Children(), gap);
  if (list) {
    for (int n = 1; n <= kShotTypeRows; ++n) list->AddItem(ShotTypeText(n), n - 1, nullptr);
    list->helpText_ = gShotTypesHelpText;
    list->SetListAction(OnShotTypeChosen);
  }
  // 7: the caption button, centred on S.
  shotTypeButton = new (std::nothrow) ShotTypeButton(S, textY, "Full Swing", font, &Children(), 1);
  if (shotTypeButton) {
    shotTypeButton->stripLeft = shotTypeButton->stripRight = S;
    shotTypeButton->SetAction(OpenShotTypeList);
    shotTypeButton->helpText_ = gShotTypesHelpText;
    AddChild(shotTypeButton);
  }
  // 8
  if (list) {
    gShotTypeList = list;
    AddChild(list);
    list->SetShown(0, 0);
  }
  UpdateShotTypeCaption(0);
  return 0;
}

int32_t ShotBar::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  if (!IsEnabled() || CalibrationUp()) return 0;
  if (ControlPanel::OnMouseDown(x, y, buttons)) return 1;
  if (gClubList) {
    ToggleClubList(false);
    return 1;
  }
  return 0;
}

int32_t ShotBar::OnKeyDown(uint32_t key) {
  // Only an open list takes keys: the rest of the HUD keeps the arrows.
  if (!IsEnabled() || !(ShotTypeListShown() || gClubList)) return 0;
  return ControlPanel::OnKeyDown(key);
}

int32_t ShotBar::OnMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  if (!IsEnabled() || CalibrationUp()) return 0;
  return ControlPanel::OnMouseUp(x, y, buttons);
}

void ShotBar::Draw(int32_t present) {
  if (!IsEnabled()) return;
  Erase(present);
  DrawClubBaseArt();
  if (clubTextButton) SetHelp(clubTextButton, ClubHelp(gClubList ? 6 : 3));
  ControlPanel::Draw(present);
  // Drawn while the view composes its frame, the captions go into its
  // background; drawn over a baked background they do not.
  const GameView *view = gCurrentGame ? gCurrentGame->gameView : nullptr;
  if (!view || !view->pageSaved) RememberCaptions();
}

void ShotBar::Erase(int32_t present) {
  if (IsEnabled()) ControlPanel::Erase(present);
}

int32_t ShotBar::HasFocus() { return IsEnabled() ? ControlPanel::HasFocus() : 0; }
int32_t ShotBar::IsActive() { return IsEnabled() ? ControlPanel::IsActive() : 0; }

namespace {

const char *ShotTypeCaptionFor(const GolfPlayer *p) {
  const char *caption = ShotTypeText(ShotTypeRow(p ? p->record.shotType : 1) + 1);
  return *caption ? caption : "Full Swing";
}

}  // namespace

bool ShotBar::RebakeForNewCaptions() {
  // Once the game view baked the HUD into its background, an erase would
  // bring the old captions back: the view composes the frame again instead.
  GameView *view = gCurrentGame ? gCurrentGame->gameView : nullptr;
  if (!view || !view->pageSaved || !gHudBar || gHudBar->value_ == 0 || !IsEnabled()) return false;
  // An open list would be baked with them; its closing composes the frame.
  if (ShotTypeListShown() || gClubList) return false;
  const char *type = ShotTypeCaptionFor(Player());
  if (std::strcmp(bakedClubText, gClubText) == 0 && bakedShotType == type) return true;
  if (clubTextButton) clubTextButton->SetCaption(gClubText);
  if (shotTypeButton) shotTypeButton->SetCaption(type);
  KeepCaptionsApart();
  // The frame the view composes is the drawing page's: it gets the view's
  // own frame back first, without the HUD drawn over it since.
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &gScreenRect, &gPageWorlds[view->savedPageIndex], &gScreenRect);
  view->Present();
  RememberCaptions();
  return true;
}

void ShotBar::DrawClubTextOn(const JW_Rect &area) {
  // The shot type's caption stands left of the ring, clear of it.
  if (!clubTextButton) return;
  JW_Rect common;
  JW_IntersectRect(&clubTextButton->rect_, &area, &common);
  if (common.right > common.left && common.bottom > common.top) clubTextButton->Draw(0);
}

void ShotBar::RememberCaptions() {
  std::snprintf(bakedClubText, sizeof bakedClubText, "%s", gClubText);
  bakedShotType = ShotTypeCaptionFor(Player());
}

void ShotBar::Refresh() {
  if (RebakeForNewCaptions()) return;
  if (clubTextButton) {
    clubTextButton->Erase(0);
    clubTextButton->SetCaption(gClubText);
    clubTextButton->Draw(0);
  }
  UpdateShotTypeCaption(1);
}

void ShotBar::UpdateShotTypeCaption(int32_t redraw) {
  if (!shotTypeButton) return;
  if (redraw && RebakeForNewCaptions()) return;
  if (redraw) shotTypeButton->Erase(0);
  shotTypeButton->SetCaption(ShotTypeCaptionFor(Player()));
  KeepCaptionsApart();
  if (redraw) shotTypeButton->Draw(0);
}

void ShotBar::DrawClubBaseArt() {
  const SHAPE *base = ClubArt::Shape(1);
  if (!base || !(flags_ & kUiShown)) return;
  WINDOW_set(gPageWorlds[gWorkPage].window);
  SHAPE_blend(base, hudRight - base->anchorx(), hudBottom - base->anchory());
  WINDOW_unset();
}

void ShotBar::DrawClubBaseArtTo(JW_GraphicsWorld *page, int32_t flag) {
  const SHAPE *base = ClubArt::Shape(1);
  if (!base || !IsEnabled() || SHAPE_depth(base) != 8) return;
  if (rect_.left == -1 && rect_.top == -1 && rect_.right == -1 && rect_.bottom == -1) return;
  // The art's values go into the page's mask layer, so the renderer leaves
  // the pixels under it alone; without a page the drawing page's is put back.
  PageMask &mask = HudPageMask(page ? page : &gPageWorlds[gWorkPage]);
  JW_BlitClipped8(base->data(), static_cast<int16_t>(base->width()), static_cast<int16_t>(base->height()),
                  static_cast<int16_t>(hudRight - base->anchorx()), static_cast<int16_t>(hudBottom - base->anchory()),
                  mask.art.data(), static_cast<int16_t>(mask.width), static_cast<int16_t>(mask.height),
                  page ? 0 : 1);
  (void)flag;
}

// ---- operations ---------------------------------------------------------------------------------

void RefreshAimIfPlayerTurn() {
  if (LocalHuman() && TurnComplete() && gAimTargetControl) gAimTargetControl->Reset(0, 0, 0, 1);
}

void CloseClubList() {
  ClubList *list = gClubList;
  if (!list) return;
  gClubList = nullptr;
  if (gShotBar) gShotBar->RemoveChild(list);
  delete list;
}

void OpenClubList() {
  CloseClubList();
  GolfPlayer *p = Player();
  if (!p || !gShotBar) return;
  const GolferRecord &r = p->record;
  int n = 0;
  for (int c = 0; c < kShotBarClubs; ++c) n += InBag(r.clubBag, c) ? 1 : 0;
  const int32_t gap = kShotListRowGap[Mode()];
  const int32_t x = static_cast<int32_t>(static_cast<long double>(0.88f) * gScreenWidth);
  const int32_t y = static_cast<int32_t>(static_cast<long double>(0.95f) * gScreenHeight - static_cast<long double>(gap) * (n + 1));
  auto *list = new (std::nothrow) ClubList(x, y, std::max(n, 1), HudFont(), &gShotBar->Children(), gap);
  if (!list) return;
  TreeListItem *current = nullptr;
  for (int g = 3; g >= 0; --g)
    for (int row = 0; row < kClubGroups[g].count; ++row) {
      const int c = kClubGroups[g].clubs[row];
      if (!InBag(r.clubBag, c)) continue;
      char text[kClubLabelBytes + 8];
      if (c == kShotBarPutter) {
        std::snprintf(text, sizeof text, "%s", ShotTypeText(9));
      } else {
        // The yards the bar shows for the club: the golfer's shaft and the
        // shot type count in both, so the bag and the bar never disagree.
        std::snprintf(text, sizeof text, "%s %3dy", kClubLabels[c], static_cast<int>(ClubYards(c, r)));
      }
      TreeListItem *item = list->AddItem(text, c, nullptr);
      if (c == r.club) current = item;
    }
  if (current) current->Select();
  gClubList = list;
  gShotBar->AddChild(list);
  list->rect_.left -= 5;
  list->rect_.right -= 5;
  list->SetOrigin(list->rect_.left, list->rect_.top);
  // The rows step by the font's line where it is taller than the mode's gap:
  // the list rises by what that adds, so that it ends where rows at the
  // gap's pitch end, above the strip and the club's text.
  const int32_t over = list->listBottom_ - list->listTop_ - 2 - gap * std::max(n, 1);
  if (over > 0) list->SetOrigin(list->listLeft_, list->listTop_ - over);
  list->SetShown(1, 1);
}

void ToggleClubList(bool open) {
  if (gShotTypeList && (gShotTypeList->Flags() & kUiShown)) {
    gShotTypeList->SetShown(0, 1);
    gShotTypeList->SetFocus(0);
  }
  CloseChatInput();
  if (gShotBar && gShotBar->clubTextButton) SetHelp(gShotBar->clubTextButton, ClubHelp(open ? 6 : 3));
  if (open)
    OpenClubList();
  else
    CloseClubList();
  if (gShotBar) gShotBar->SetKeyNavigation(0);
  RedrawOverlays();
}

bool ShotTypeListShown() { return gShotTypeList && (gShotTypeList->Flags() & kUiShown); }

int32_t OpenShotTypeList(GenericControl *) {
  if (!gHudInputEnabled || CalibrationUp() || !gShotTypeList) return 0;
  CloseChatInput();
  if (gClubList) {
    CloseClubList();
    RedrawOverlays();
  }
  const GolfPlayer *p = Player();
  if (TreeListItem *row = gShotTypeList->FindItemByData(ShotTypeRow(p ? p->record.shotType : 1))) row->Select();
  if (gShotBar && gShotBar->shotTypeButton) gShotBar->shotTypeButton->SetAction(CloseShotTypeList);
  // Hidden, the list takes no keys: it is enabled only while shown.
  gShotTypeList->SetFlagBits(kUiEnabled, 1);
  gShotTypeList->SetFocus(1);
  gShotTypeList->SetShown(1, 1);
  SetAnimationsSuspended(1);
  RedrawOverlays();
  return 0;
}

int32_t CloseShotTypeList(GenericControl *) {
  if (!gShotTypeList) return 0;
  gShotTypeList->Erase(0);
  gShotTypeList->SetShown(0, 0);
  gShotTypeList->SetFlagBits(kUiEnabled, 0);
  gShotTypeList->SetFocus(0);
  gShotTypeList->selected_ = nullptr;
  if (gShotBar) {
    gShotBar->UpdateShotTypeCaption(1);
    if (gShotBar->shotTypeButton) gShotBar->shotTypeButton->SetAction(OpenShotTypeList);
  }
  SetAnimationsSuspended(0);
  return 0;
}

void CloseShotBarPopups() {
  const bool open = ShotTypeListShown() || gClubList;
  if (ShotTypeListShown()) CloseShotTypeList();
  CloseClubList();
  // With nothing open nothing was covered: the swing's own redraw follows.
  if (open) RedrawOverlays();
}

void SelectClubFromList(int club) {
  GolfPlayer *p = Player();
  if (!p) return;
  p->record.SetClub(club);
  ShotBar::UpdateClubText();
  CloseClubList();
  if (gShotBar) gShotBar->SetKeyNavigation(0);
  RedrawOverlays();
}

void StepClub(int direction) {
  GolfPlayer *p = Player();
  if (!p) return;
  const int to = StepClubInBag(p->record.club, p->record.clubBag, direction);
  if (to != p->record.club) SelectClubFromList(to);
}

namespace {

// The aim starts again from the point it had, as a new shot's does.
void RestartAim(GolfPlayer &p) {
  AimTarget *aim = gAimTargetControl;
  if (!aim) return;
  aim->Erase(0);
  const uint32_t kept = aim->placingByClick;
  aim->placingByClick = 0;
  const Vec3 point = gShotAimPoint;
  aim->BeginShot(p.record.ballAnim.ball, point, &p.record, 1);
  aim->placingByClick = kept;
}

// Full top spin, as far as the club allows.
void SetTopBackSpinFull() { SetMeterTopBackSpin(-50.0f); }

// Rows 0, 3, 4, 7 and 8 leave a shot type that already has their value.
bool Keeps(int32_t row, uint32_t type) {
  return (row == 0 || row == 3 || row == 4 || row == 7 || row == 8) && kShotTypeOfRow[row] == type;
}

}  // namespace

void ChooseShotTypeRow(int32_t row) {
  GolfPlayer *p = Player();
  if (!p || row < 0 || row >= kShotTypeRows) return;
  GolferRecord &r = p->record;
  // 1
  if (r.golferIndex == 15 && LocalHuman() && TurnComplete() && gShotSetupSeams.redrawPortrait)
    gShotSetupSeams.redrawPortrait();
  ResetAggrSafeChoice();
  if (row <= 8) {
    // 2
    if (!Keeps(row, r.shotType)) {
      switch (row) {
        case 0: {
          r.SetShotType(1);
          GolferShotRecord g = MakeShotRecord(r);
          r.SetClub(IsClubUsableFromLie(g, static_cast<uint8_t>(r.ballAnim.ball.surfaceType << 4), BallToAim(r), 1));
          p->keepShotSetup = 0;
          break;
        }
        case 1: case 2:
          r.SetShotType(kShotTypeOfRow[row]);
          SetTopBackSpinFull();
          break;
        case 3: case 4: case 7: case 8: {
          static constexpr int kRowClub[9] = {0, 0, 0, 16, 13, 0, 0, 10, 20};
          r.SetShotType(kShotTypeOfRow[row]);
          if (row != 8) r.SetClub(GolferRecord::PrevClubInBag(kRowClub[row], &r));
          p->keepShotSetup = 1;
          break;
        }
        case 5: {
          const int a = GolferRecord::PrevClubInBag(8, &r), b = GolferRecord::NextClubInBag(8, &r);
          r.SetClub(PunchRowClub(a, b));
          r.SetShotType(10);
          SetTopBackSpinFull();
          break;
        }
        case 6: {
          const int kept = r.club;
          const int wedge = GolferRecord::PrevClubInBag(19, &r);
          if (wedge < 16 || wedge > 19) {
            r.club = static_cast<uint8_t>(kept);
            break;
          }
          r.SetClub(wedge);
          r.SetShotType(11);
          break;
        }
        default: break;
      }
    }
    RestartAim(*p);
  } else {
    // 3
    r.SetShotType(0);
    if (gAimTargetControl) gAimTargetControl->Erase(0);
    p->keepShotSetup = 0;
    const ViewProjection saved = gMainView;
    p->PlayComputerShot();
    ViewPixel at{};
    const float depth = ViewWorldToScreen(&saved, gShotAimPoint, at);
    if (depth > 0.0f && at.x >= 0 && at.y >= 0 && at.x < gScreenWidth && at.y < gScreenHeight)
      gMainView = saved;
    else
      RefreshGameScreen(1, 0, 0, 1);
  }
  // 4
  if (gAimTargetControl) gAimTargetControl->Reset(0, 0, 0, 1);
  UpdateShotPanels(0);
  RedrawLieOrHudBar();
  CloseShotTypeList();
}

int32_t OnShotTypeChosen(TreeListItem *item) {
  if (!item) return 0;
  ChooseShotTypeRow(static_cast<int32_t>(item->userData));
  return 0;
}

UiControl *MakeShotBar() {
  auto *bar = new (std::nothrow) ShotBar;
  if (!bar) return nullptr;
  gShotBar = bar;
  bar->InitChildren(23);
  bar->Build();
  return bar;
}
