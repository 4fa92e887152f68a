/*
 * Lets the player set up a golfer's bag: which clubs it holds, and the range and trajectory of
 * each. The constructor copies the golfer's record into per-club arrays, the click handlers change
 * those arrays, and OnClubSelectOk writes them back and saves the profile. Range and shape buttons
 * exist per visible row, not per club, so a button's club is topRow_ plus its row, and Update
 * reassigns the rows when the list scrolls. Carry distances are plain text drawn by Show, so Hide
 * has to wipe the table before Show draws it again.
 */
#include "frontend/golfer/club_select_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "audio/sound_object.h"
#include "course/physics/club_tables.h"
#include "frontend/game_launch.h"
#include "frontend/golfer/golfer_edit_screen.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/main_menu.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/shell_anim.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/shot/round_to_5.h"
#include "platform/winmsg.h"
#include "scene/anims/anim_list.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/trace_stage.h"
#include "ui/controls/image_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

ClubSelectScreen *gClubSelectScreen = nullptr;
TreeListBox *gClubBagList = nullptr;

namespace {

constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr int32_t kRowTop = 245, kRowStep = 25;
constexpr int32_t kRangeX = 388, kShapeX = 321, kShapeTop = 241;
constexpr int32_t kCarryX[3] = {686, 590, 489};  // full, three-quarter and half swing
constexpr MenuColours kButtonColours = {0xFF00308F, 0xFF5B5B5B, 0xFFD40139, 0xFFD40139};
constexpr MenuColours kListColours = {0xFF00308F, 0xFF5B5B5B, 0xFFD40139, 0xFF6C000E};
constexpr uint32_t kTitleColour = 0xFF00308F, kTitleShadow = 0xFF9E9E9E;
constexpr uint32_t kSubtitleColour = 0xFF5B5B5B, kSubtitleShadow = 0xFFFFFFFF;
constexpr uint32_t kTableColour = 0xFF000000;
// Covers the carry figures and the club count, which Hide wipes. The headings lie above its top
// edge of 230, so the constructor needs to draw them only once.
constexpr JW_Rect kTableArea = {150, 230, 755, 540};
// Range index 0 stands for 100% and each index takes off 5, so 10% is index 18. The two
// conversions below rely on this order.
constexpr const char *kRangeValues[kClubRanges + 2] = {
    "",    "100%", "95%", "90%", "85%", "80%", "75%", "70%", "65%", "60%", "55%",
    "50%", "45%",  "40%", "35%", "30%", "25%", "20%", "15%", "10%", nullptr};
// The step of one range index, as the stored words have always been worked out.
constexpr float kRangeStep = 0.05f;
constexpr float kPercent = 0.01f;

// Points into the edited golfer itself, not a copy, so a write through it changes that golfer at
// once. Null when no golfer is being edited.
GolferRecord *Record() { return gEditGolferPlayer ? &gEditGolferPlayer->record : nullptr; }

// A failed load is reported and gives handle 0, which DrawText and the destructor both skip, so
// the screen still opens without that font.
JW_Handle LoadScreenFont(const char *name) {
  JW_Handle font = 0;
  if (FnpLoadFont(&font, &gFontsSpec, name, 0) != kFnpOk) {
    font = 0;
    JW_ReportError(7, false);
  }
  return font;
}

// The shadow of the two headings grows with the display mode.
int32_t HeadingShadow() {
  constexpr int32_t kShadow[5] = {1, 1, 2, 2, 3};
  return gDisplayModeIndex >= 0 && gDisplayModeIndex < 5 ? kShadow[gDisplayModeIndex] : 1;
}

void DrawText(JW_Handle font, int32_t x, int32_t y, const char *text, uint8_t align, uint32_t colour, int32_t shadow,
              uint32_t shadowColour) {
  if (!font || !text) return;
  FnpSetFont(font, &gPageWorlds[gWorkPage], align, colour, 1, 0, shadow, shadowColour);
  FnpDrawText(x, y, text);
}

// Hide must come first: it restores the background under the table, and without that the new
// figures would be drawn over the old ones.
void Redraw() {
  if (!gClubSelectScreen) return;
  gClubSelectScreen->Hide(0);
  gClubSelectScreen->Show(0);
}

// Copies the bag flags into the list items, whose highlight marks the clubs in the bag. Needed
// after each change to inBag_, because the items hold their own copy.
void RefreshBagRows() {
  ClubSelectScreen *s = gClubSelectScreen;
  if (!s || !gClubBagList) return;
  for (TreeListItem *i = gClubBagList->Items(); i; i = i->next)
    if (i->row >= 0 && i->row < kBagClubs) i->highlight = s->inBag_[i->row];
  gClubBagList->Draw(0);
}

}  // namespace

int32_t ClubRangeIndexOfWord(uint32_t word) {
  // Truncation picks the index: 94 gives 0.06 * 20 = 1.2, so index 1. kPercent as a float lies
  // just under 0.01, which puts exact steps slightly above their index: 95 gives about 1.0000004,
  // also 1. Words over 100 come out negative and clamp to 0; word 0 gives 20 and clamps to the
  // last index.
  const auto index = static_cast<int32_t>((1.0 - static_cast<double>(kPercent) * word) * 20.0);
  return std::clamp(index, 0, kClubRanges - 1);
}

uint32_t ClubDistanceWordOfIndex(int32_t index) {
  // kRangeStep as a float lies just over 0.05, so the cast lands one below the percentage on the
  // button: index 1 gives 94.9999999 and is stored as 94, index 18 as 9. ClubRangeIndexOfWord
  // turns both back into the same index, so the pair must be changed together.
  return static_cast<uint32_t>((1.0 - index * static_cast<double>(kRangeStep)) * 100.0);
}

void FormatCarry(int32_t club, int32_t rangeIndex, int32_t fullDistance, int32_t column, char *out, size_t size) {
  if (!out || size == 0) return;
  // The cast drops the fraction before any rounding: index 2 with a full distance of 200 gives
  // 179, and the steps below work from that.
  const auto d = static_cast<int32_t>((1.0 - rangeIndex * static_cast<double>(kRangeStep)) * 100.0 *
                                      static_cast<double>(kPercent) * fullDistance);
  // The putter is shown in feet, three to the yard, and ignores the column, so its three figures
  // are the same.
  if (club == kBagPutter) {
    std::snprintf(out, size, "%dft", RoundToNearest5(d * 3));
    return;
  }
  // A result of 0 after rounding is shown as "< 5yd" instead of a zero distance.
  const int32_t v = RoundToNearest5(ScaleDistanceByShotType(d, column));
  if (v)
    std::snprintf(out, size, gModelGameStrings[9] ? gModelGameStrings[9] : "%d", v);
  else
    std::snprintf(out, size, "< 5yd");
}

void FormatClubCarry(int32_t club, int32_t column, char *out, size_t size) {
  ClubSelectScreen *s = gClubSelectScreen;
  if (!out || size == 0) return;
  // Cleared first, so a club outside the bag or a closed screen leaves an empty string for the
  // caller to draw.
  out[0] = '\0';
  if (!s || club < 0 || club >= kBagClubs) return;
  // The club's own full distance: the golfer's strength is the range chosen here.
  FormatCarry(club, s->rangeIndex_[club], GetClubRecord(club, 0, 1).maxDistance, column, out, size);
}

// Gives each row's button the range of the club now beside it; with top 3, row 0 shows club 3.
// Rows past the last club and the putter's row are switched off, as the putter has no range to
// choose.
void ShowClubRanges(int32_t top) {
  ClubSelectScreen *s = gClubSelectScreen;
  if (!s) return;
  for (int r = 0; r < kClubRows; ++r) {
    ChoiceButton *b = s->rangeButtons_[r];
    const int32_t club = top + r;
    if (!b) continue;
    if (club < 0 || club >= kBagClubs || club == kBagPutter) {
      b->SetActive(0, 0);
      continue;
    }
    b->SetIndex(s->rangeIndex_[club]);
    b->SetActive(1, 0);
  }
}

void ShowClubShapes(int32_t top) {
  ClubSelectScreen *s = gClubSelectScreen;
  if (!s) return;
  for (int r = 0; r < kClubRows; ++r) {
    RadioButton *b = s->shapeButtons_[r];
    const int32_t club = top + r;
    if (!b) continue;
    if (club < 0 || club >= kBagClubs || club == kBagPutter) {
      b->SetActive(0, 0);
      continue;
    }
    const int32_t y = kShapeTop + kRowStep * r;
    // The art frames count from 1 and the shape index from 0. All three button states get the same
    // frame, so the picture keeps its shape when focused or pressed.
    const int32_t frame = s->shapeIndex_[club] + 1;
    b->SetNormalArt("traj-b.fsh", kShapeX, y, kAnimLoop, 0, frame);
    b->SetFocusArt("traj-c.fsh", kShapeX, y, kAnimLoop, 0, frame);
    b->SetPressedArt("traj-e.fsh", kShapeX, y, kAnimLoop, 0, frame);
    b->SetActive(1, 0);
  }
}

int32_t OnClubBagRowClicked(TreeListItem *item) {
  ClubSelectScreen *s = gClubSelectScreen;
  if (!s || !item || !gClubBagList) return 0;
  // Drops the list's own selection, so a row shows only whether its club is in the bag.
  gClubBagList->selected_ = nullptr;
  const int32_t c = item->row;
  if (c < 0 || c >= kBagClubs || c == kBagPutter) return 0;  // the putter never leaves the bag
  // The limit is checked only when a club is being added, so a full bag can still be reduced.
  if (!s->inBag_[c] && s->clubsInBag_ >= kBagMaxClubs) {
    ShowModalMessage(gTooManyClubsStr, nullptr, nullptr, nullptr);
    Redraw();
    return 0;
  }
  s->inBag_[c] ^= 1;
  s->clubsInBag_ += s->inBag_[c] ? 1 : -1;
  RefreshBagRows();
  Redraw();
  return 0;
}

int32_t OnClubRangeChanged(GenericControl *button) {
  ClubSelectScreen *s = gClubSelectScreen;
  auto *b = static_cast<ChoiceButton *>(button);
  if (!s || !b) return 0;
  const int32_t club = s->topRow_ + b->id_;
  // The button has already stepped to its new value when this runs. The redraw that follows is
  // what updates the carry figures, which depend on this index.
  if (club >= 0 && club < kBagClubs) s->rangeIndex_[club] = static_cast<int32_t>(b->GetIndex());
  Redraw();
  return 0;
}

int32_t OnClubShapeClicked(GenericControl *button) {
  ClubSelectScreen *s = gClubSelectScreen;
  if (!s || !button) return 0;
  // Clearing the checked style lets the radio button act as a plain push button that can be
  // clicked repeatedly.
  button->style_ &= ~kStyleChecked;
  const int32_t club = s->topRow_ + button->id_;
  if (club < 0 || club >= kBagClubs) return 0;
  int32_t &shape = s->shapeIndex_[club];
  // A left click steps forward; the keyboard steps back.
  if (PLAT_GetAsyncKeyState(VK_LBUTTON) != 0)
    shape = shape >= kClubShapes - 1 ? 0 : shape + 1;
  else
    shape = shape <= 0 ? kClubShapes - 1 : shape - 1;
  ShowClubShapes(s->topRow_);
  Redraw();
  return 0;
}

int32_t OnClubSelectOk(GenericControl *) {
  ClubSelectScreen *s = gClubSelectScreen;
  GolferRecord *r = Record();
  if (!s || !r) return 0;
  // The row handler refuses a club beyond the limit, but the constructor counts whatever the
  // record holds, so a golfer can arrive here with too many.
  if (s->clubsInBag_ > kBagMaxClubs) {
    ShowModalMessage(gTooManyClubsStr, nullptr, nullptr, nullptr);
    Redraw();
    return 0;
  }
  // Clears only the bits of the known clubs; higher bits of the word keep their value.
  uint32_t bag = r->clubBag & ~((1u << kBagClubs) - 1);
  for (int c = 0; c < kBagClubs; ++c) {
    // The record stores shapes around zero: index 2 is stored as 0 and index 0 as -2. The
    // constructor adds the 2 back.
    r->SetClubShape(c, s->shapeIndex_[c] - 2);
    r->SetClubDistance(c, ClubDistanceWordOfIndex(s->rangeIndex_[c]));
    if (s->inBag_[c]) bag |= 1u << c;
  }
  r->clubBag = bag;
  // A golfer not yet named has no files: the bag stays with the working
  // golfer, and the editor's Continue writes it with the rest.
  if (!IsProfileName(r->name)) return OnClubSelectBack(nullptr);
  // The record in memory already holds the new bag at this point. If the save fails, the player
  // stays on this screen and can press OK again.
  if (SaveGolferProfile(gEditGolferPlayer) != 0) {
    ShowModalMessage(gGolferDiskErrStr, nullptr, nullptr, nullptr);
    Redraw();
    return 0;
  }
  return OnClubSelectBack(nullptr);
}

// Writes nothing to the record, so when called without OK the edits in the screen's arrays are
// dropped.
int32_t OnClubSelectBack(GenericControl *) {
  // Back to the editor as the player left it.
  if (ReturnToGolferEditor()) return 0;
  char name[16] = {};
  if (GolferRecord *r = Record()) std::snprintf(name, sizeof name, "%s", r->name);
  return OpenGolferEditor(name, 0);
}

int32_t OpenClubSelect(GenericControl *) {
  const uint32_t suspended = AnimationsSuspended();
  SetAnimationsSuspended(1);
  JW_WaitForClick();
  // The old screen must go before the new one is built: the destructor clears gClubBagList
  // unconditionally, so a later delete of another club screen would wipe the new list's pointer.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  auto *screen = new (std::nothrow) ClubSelectScreen;
  if (screen) {
    gClubSelectScreen = screen;
    gCurrentScreen = screen;
    screen->Show(0);
    JW_AddDirtyRect(&gScreenRect);
    TraceStage("club select");
  }
  SetAnimationsSuspended(suspended);
  return 0;
}

ClubSelectScreen::ClubSelectScreen() : ZelMenu("clubselectback.dct", nullptr, 0, 0, MainArchive(), 0, 0) {
  DeleteMenuLight();
  gClubSelectScreen = this;
  auto *logo = new (std::nothrow) HotspotButton(this, kUiKeyEscape, 0, 3, kShown, 0, nullptr);
  if (logo) {
    logo->SetRect(50, 20, 260, 190);
    logo->SetAction(OpenMainMenu);
    if (AddControl(logo) != 0)
      delete logo;
    else
      SetControlHelp(logo, gGoMainMenuHelp, -1, -1);
  }
  titleFont_ = LoadScreenFont("aurora45.ffn");
  subtitleFont_ = LoadScreenFont("aurora18.ffn");
  tableFont_ = LoadScreenFont("aurora14.ffn");
  // The background has to be on the page before the headings, or it would cover them.
  CopyBackgroundToPage();
  const int32_t shadow = HeadingShadow();
  DrawText(titleFont_, 775, 75, gStrCustomizeClubs, kFnpRight, kTitleColour, shadow, kTitleShadow);
  DrawText(subtitleFont_, 775, 152, gModelGameStrings[1], kFnpRight, kSubtitleColour, shadow, kSubtitleShadow);
  constexpr int32_t kHeadingX[6] = {200, 305, 388, 493, 599, 690};
  for (int i = 0; i < 6; ++i)
    DrawText(SizeFont(kFont18), kHeadingX[i], 208, gModelGameStrings[2 + i], kFnpLeft, kTableColour, 0, 0);

  GolferRecord *r = Record();
  for (int c = 0; c < kBagClubs; ++c) {
    // Bit c of the word is club c. Without a golfer the bag starts empty, with full range and
    // shape index 2 for each club.
    inBag_[c] = r && (r->clubBag >> c & 1) ? 1 : 0;
    clubsInBag_ += static_cast<int32_t>(inBag_[c]);
    rangeIndex_[c] = ClubRangeIndexOfWord(r ? r->GetClubDistance(c) : 100);
    shapeIndex_[c] = std::clamp(r ? r->GetClubShape(c) + 2 : 2, 0, kClubShapes - 1);
  }

  gClubBagList = new (std::nothrow)
      TreeListBox(150, kRowTop, kClubRows, tableFont_, this, 0x1A0, 0, 0, kUiKindListBox, kUiEnabled, kStyleOwnItemText, 0);
  if (gClubBagList && AddControl(gClubBagList) != 0) {
    delete gClubBagList;
    gClubBagList = nullptr;
  }
  if (gClubBagList) {
    gClubBagList->SetWidth(110);
    gClubBagList->SetRowHeight(kRowStep);
    gClubBagList->SetColours(kListColours.normal, kListColours.disabled, kListColours.focused, kListColours.pressed);
    gClubBagList->shadowColour_ = 0;
    SetControlHelp(gClubBagList, gClubSelectionStr, -1, -1);
    for (int c = 0; c < kBagClubs; ++c) {
      const char *text = c == 2 ? gModelGameStrings[0] : ClubNames[c];
      if (TreeListItem *item = gClubBagList->AddItem(text ? text : "", c, nullptr)) {
        item->highlight = inBag_[c];
        // A disabled row matches the handler, which ignores clicks on the putter.
        if (c == kBagPutter) item->SetEnabled(0);
      }
    }
    gClubBagList->SetListAction(OnClubBagRowClicked);
    gClubBagList->SetShown(1, 1);
    topRow_ = gClubBagList->topRow_;
  }

  for (int row = 0; row < kClubRows; ++row) {
    // The id is the row, not the club; the handlers add topRow_ to it. The row step equals the
    // list's row height, which keeps the buttons level with their clubs.
    auto *b = new (std::nothrow) ChoiceButton(kRangeX, kRowTop + kRowStep * row, kRangeValues, tableFont_, this, 0,
                                              static_cast<uint16_t>(row), kShown, kListColours.normal,
                                              kListColours.normal);
    if (b && AddControl(b) != 0) {
      delete b;
      b = nullptr;
    }
    rangeButtons_[row] = b;
    if (!b) continue;
    b->SetColours(kListColours.normal, kListColours.disabled, kListColours.focused, kListColours.pressed);
    b->shadowColour_ = 0;
    b->SetAction(OnClubRangeChanged);
    SetControlHelp(b, gClubRangeHelp, -1, -1);
  }
  ShowClubRanges(topRow_);
  for (int row = 0; row < kClubRows; ++row) {
    // Starts without art; ShowClubShapes supplies it once all rows exist.
    auto *b = new (std::nothrow) RadioButton(this, nullptr, 0, static_cast<uint16_t>(row), 3, kShown, nullptr);
    if (b && AddControl(b) != 0) {
      delete b;
      b = nullptr;
    }
    shapeButtons_[row] = b;
    if (!b) continue;
    b->SetAction(OnClubShapeClicked);
    SetControlHelp(b, gClubTrajectoryHelp, -1, -1);
  }
  ShowClubShapes(topRow_);

  if (PushButton *ok = AddMenuText(this, 780, 555, gDialogStr[120], kFont26, kFnpRight, kButtonColours, OnClubSelectOk,
                                   gContinueHelp))
    ok->SetActive(1, 0);
  if (PushButton *back = AddMenuText(this, 12, 555, gGameDialogStrings[12], kFont26, kFnpLeft, kButtonColours,
                                     OnClubSelectBack, gCancelHelp)) {
    back->clickSound_ = GetMenuSound(2);
    back->SetActive(1, 0);
  }
}

ClubSelectScreen::~ClubSelectScreen() {
  for (JW_Handle *f : {&titleFont_, &subtitleFont_, &tableFont_})
    if (*f) FnpFreeFont(f);
  if (gClubSelectScreen == this) gClubSelectScreen = nullptr;
  gClubBagList = nullptr;
}

int32_t ClubSelectScreen::OnKeyDown(uint32_t key) {
  // The base menu gets the key first, so Esc and Enter act here only when it has not used them.
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEscape) {
    OnClubSelectBack(nullptr);
    return 1;
  }
  if (key == kUiKeyEnter) {
    OnClubSelectOk(nullptr);
    return 1;
  }
  return 0;
}

int32_t ClubSelectScreen::Update() {
  // Scrolling is noticed by comparing top rows on each update. topRow_ must change before the
  // rest, since Show and the button handlers use it to find the club.
  if (gClubBagList && gClubBagList->topRow_ != topRow_) {
    topRow_ = gClubBagList->topRow_;
    ShowClubRanges(topRow_);
    ShowClubShapes(topRow_);
    Hide(0);
    Show(0);
  }
  return ZelMenu::Update();
}

void ClubSelectScreen::Show(int32_t) {
  ZelMenu::Show(0);
  char text[64];
  for (int r = 0; r < kClubRows; ++r) {
    const int32_t club = topRow_ + r;
    if (club < 0 || club >= kBagClubs) break;
    // Counts down to draw from left to right: half swing at 489, three-quarter at 590, full at
    // 686.
    for (int column = 2; column >= 0; --column) {
      FormatClubCarry(club, column, text, sizeof text);
      DrawText(tableFont_, kCarryX[column], kRowTop + kRowStep * r, text, kFnpLeft, kTableColour, 0, 0);
    }
  }
  std::snprintf(text, sizeof text, gModelGameStrings[8] ? gModelGameStrings[8] : "%d", clubsInBag_);
  DrawText(tableFont_, 188, 520, text, kFnpLeft, kTableColour, 0, 0);
}

void ClubSelectScreen::Hide(int32_t) {
  ZelMenu::Hide(0);
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &kTableArea, &gPageWorlds[gBackgroundPage], &kTableArea);
  JW_AddDirtyRect(&kTableArea);
}
