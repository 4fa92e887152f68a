/*
 * Runs the score card dialog and the statistics page, and lends the same dialog to the saved-game
 * browser as a preview panel. RunScoreScreen builds a ScoreScreen and waits for its result; after
 * the statistics or standings button it opens that page and builds the screen again. The chosen
 * nine and view live in gScoreFrontNine and gScoreShowPutts, written by SetFrontNine and
 * SetPuttsView, so a rebuilt screen opens as it was left. A preview restores the background page
 * instead of drawing a panel, and its button clicks reach it through gPreviewPanel because the
 * buttons belong to the browser.
 */
#include "frontend/scores/score_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "audio/ambience.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/player_group.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/player_stats.h"
#include "hud/settings_menu.h"
#include "scene/anims/anim_list.h"
#include "sys/appstate.h"
#include "sys/pending.h"
#include "ui/controls/help_popup.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "ui/zel_menu.h"

namespace {

constexpr uint32_t kBlue = 0xFF00308F, kGrey = 0xFF5B5B5B, kRed = 0xFFD40139, kBlack = 0xFF000000;
constexpr int32_t kMenuSoundAction = 1, kMenuSoundCancel = 2, kMenuSoundSwitch = 5;
constexpr int32_t kPreviewLeft = 170, kPreviewTop = 208;
constexpr int32_t kCardOffsetX = 18, kCardOffsetY = 105;

enum : uint16_t {
  kModeTournament = 2, kModeSkins = 3, kModeShootOut = 4, kModeInternet = 6, kModePros = 7, kModeFoursomes = 9,
  kModeFourBall = 10, kModeScheduled = 12, kModeTour = 13, kModeProAm = 14,
};

struct Point {
  int32_t x, y;
};
// The buttons' places from the dialog's corner: both optional buttons, one
// or none of them, and the preview's row (from the card's corner).
constexpr Point kBothRow[kScoreButtons] = {{72, 420}, {200, 420}, {310, 420}, {440, 420}, {579, 420}};
// Statistics (390) and standings (379) nearly share a spot because this row is used when at most
// one of them is allowed.
constexpr Point kModalRow[kScoreButtons] = {{72, 420}, {240, 420}, {390, 420}, {379, 420}, {579, 420}};
constexpr Point kPreviewRow[kScoreButtons] = {{120, -48}, {200, -48}, {200, -48}, {200, -48}, {200, -48}};

const char *Or(const char *text, const char *fallback) { return text && *text ? text : fallback; }
// Entries are counted from 1, as the game's text file numbers them.
const char *DialogText(int index, const char *fallback) {
  // Index 104 reads gDialogStr[103]. An index outside the table, a null entry or an empty one
  // gives the fallback.
  return index >= 1 && index <= static_cast<int>(std::size(gDialogStr)) ? Or(gDialogStr[index - 1], fallback)
                                                                        : fallback;
}
const char *HelpText(int index, const char *fallback) {
  return index >= 1 && index <= static_cast<int>(std::size(gScoreDialogHelpText))
             ? Or(gScoreDialogHelpText[index - 1], fallback)
             : fallback;
}

const char *const kFirstFonts[5] = {"aurora12.ffn", "aurora12.ffn", "aurora14.ffn", "aurora14.ffn", "aurora16.ffn"};
// Clamped to 0 to 4 because the result indexes the five-entry font, width and height tables.
int32_t DisplayMode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }

// Without a game the mode is 0, which ShowsViewName accepts and ScoreStandingsMode refuses.
uint16_t Mode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }

// Decides both the view line under the title and, through ScorePuttsAvailable, the strokes/putts
// button, so the two stay in step: the four modes named here have neither.
bool ShowsViewName(uint16_t mode) {
  return mode != kModeSkins && mode != kModeShootOut && mode != kModeFourBall && mode != kModeFoursomes;
}

// The preview panel, for the click of a preview button (the buttons live
// in the browser's list).
ScoreScreen *gPreviewPanel = nullptr;

}  // namespace

bool ScorePuttsAvailable() { return !gCurrentGame || ShowsViewName(Mode()); }

bool ScoreStatsAllowed() {
  GolfPlayer *p = gCurrentGame ? gCurrentGame->GetCurrentPlayerObject() : nullptr;
  return p && (p->record.flags & kGolferSelected) && !(p->record.flags & kGolferRoster);
}

bool ScoreStandingsMode(uint16_t mode) {
  return mode == kModeTournament || mode == kModeInternet || mode == kModePros || mode == kModeScheduled ||
         mode == kModeTour || mode == kModeProAm;
}

ScoreScreen::ScoreScreen(uint32_t frontNine, uint32_t showPutts, uint32_t stats, int32_t k, const char *artName,
                         UiScreen *previewOwner)
    : ZelDialog(k == kScoreScreenPreview ? nullptr : UiArtArchive(), k == kScoreScreenPreview ? nullptr : artName,
                0, 0, 0, kFirstFonts[DisplayMode()], 0, 0),
      kind(k), statsAllowed(stats) {
  gScoreScreenKind = k;
  const bool preview = k == kScoreScreenPreview;
  standingsAllowed = !preview && ScoreStandingsMode(Mode()) ? 1 : 0;
  const Point *row = kModalRow;
  if (preview) {
    x_ = kPreviewLeft, y_ = kPreviewTop;
    gScorecardLeft = kPreviewLeft, gScorecardTop = kPreviewTop;
    helpAnchorX_ = 525, helpAnchorY_ = gScreenHeight - 8;
    row = kPreviewRow;
    gPreviewPanel = this;
  } else {
    // ShowScorecard is handed a font but no position, so the card's corner goes through these
    // globals and has to be set before the first Show.
    gScorecardLeft = x_ + kCardOffsetX, gScorecardTop = y_ + kCardOffsetY;
    if (statsAllowed && standingsAllowed) row = kBothRow;
  }
  if (preview) {
    title[0] = ' ';
  } else if (gCurrentGame) {
    const char *name = gCurrentGame->courseSelection.courseText3;
    size_t n = 0;
    // Copying stops at a caret, at the terminator or at the end of either array. At most 79 bytes
    // go into the 80-byte title, whose zero initialisation supplies the terminator.
    while (n + 1 < sizeof title && n < sizeof gCurrentGame->courseSelection.courseText3 && name[n] &&
           name[n] != '^')
      ++n;
    std::memcpy(title, name, n);
  }
  struct Spec {
    const char *caption;
    int32_t sound;
  } const specs[kScoreButtons] = {
      {DialogText(104, "Back nine"), kMenuSoundSwitch}, {DialogText(81, "Putts"), kMenuSoundSwitch},
      {DialogText(106, "Statistics"), kMenuSoundAction}, {DialogText(107, "Standings"), kMenuSoundAction},
      {DialogText(108, "Close"), kMenuSoundCancel}};
  // Preview buttons join the browser's controls, so their owner is the browser and not this panel;
  // OnButton depends on that.
  UiScreen *list = preview && previewOwner ? previewOwner : this;
  for (int id = 0; id < kScoreButtons; ++id) {
    auto *b = new (std::nothrow) DialogButton(x_ + row[id].x, y_ + row[id].y, specs[id].caption, font2_, list, 0,
                                              kFnpCentre, static_cast<uint16_t>(id), 3, 6, 0, nullptr);
    if (!b) continue;
    b->SetColours(kBlue, kGrey, kRed, kRed);
    if (preview) b->shadowColour_ = 0;
    b->ReleaseSound();
    b->clickSound_ = GetMenuSound(specs[id].sound);
    b->SetAction(OnButton);
    // A button the list refuses is freed and its slot stays null, which is why code using
    // buttons[] tests the entry first.
    if (list->AddControl(b) != 0) {
      delete b;
      continue;
    }
    buttons[id] = b;
  }
  const char *help[kScoreButtons] = {nullptr, nullptr, HelpText(3, "Your statistics"),
                                     HelpText(4, "The standings"), HelpText(5, "Back to the game")};
  for (int id = 2; id < kScoreButtons; ++id)
    if (buttons[id]) SetControlHelp(buttons[id], help[id]);
  // These calls need the buttons to exist. They replace the captions given to buttons 0 and 1 in
  // specs and hide what the mode or player does not get.
  SetFrontNine(frontNine);
  // SetPuttsView takes the view being left, so the flag is inverted: showPutts 1 passes 0, which
  // turns putts on if the mode has them.
  SetPuttsView(showPutts ? 0 : 1);
  ShowStatsButton(statsAllowed);
  ShowStandingsButton(standingsAllowed);
  for (DialogButton *b : buttons)
    if (b) b->SetFocus(0);
  if (preview) {
    // The preview has no dialog loop to end, so it goes without the Close button.
    ShowButton(4, 0);
    EnableButton(4, 0);
  }
}

ScoreScreen::~ScoreScreen() {
  // Cleared only if it still points here, so destroying an old panel does not cut off a newer one.
  if (gPreviewPanel == this) gPreviewPanel = nullptr;
}

void ScoreScreen::SetFrontNine(uint32_t on) {
  gScoreFrontNine = on ? 1 : 0;
  frontNineShown = gScoreFrontNine;
  if (DialogButton *b = buttons[0]) {
    // The caption names the nine a click would bring, not the one on show.
    b->SetCaption(on ? DialogText(105, "Back nine") : DialogText(104, "Front nine"));
    SetControlHelp(b, on ? Or(gScoreDialogHelp_Back9, "Show the back nine") : HelpText(1, "Show the front nine"));
  }
}

void ScoreScreen::SetPuttsView(uint32_t current) {
  const bool available = ScorePuttsAvailable();
  // The argument is the view on show now and the other one is chosen: 0 gives putts, 1 gives
  // strokes. A mode without the switch gets strokes whatever is passed.
  const uint32_t value = current == 0 && available ? 1 : 0;
  gScoreShowPutts = value;
  puttsShown = value;
  ShowButton(1, available);
  EnableButton(1, available);
  if (DialogButton *b = buttons[1]) {
    b->SetCaption(value ? DialogText(81, "Strokes") : DialogText(82, "Putts"));
    SetControlHelp(b, value ? HelpText(2, "Show the strokes") : Or(gScoreDialogHelp_Putts, "Show the putts"));
  }
  if (available && kind != kScoreScreenPreview && gCurrentGame) {
    const char *name = gCurrentGame->courseSelection.courseText3;
    size_t n = 0;
    while (n + 1 < sizeof title && name[n] && name[n] != '^') ++n;
    std::memcpy(title, name, n);
    title[n] = '\0';
  }
}

void ScoreScreen::UpdatePuttsButton() {
  const bool available = ScorePuttsAvailable();
  ShowButton(1, available);
  EnableButton(1, available);
}

void ScoreScreen::ShowStatsButton(uint32_t on) {
  ShowButton(2, on);
  EnableButton(2, on);
}

void ScoreScreen::ShowStandingsButton(uint32_t on) {
  ShowButton(3, on);
  EnableButton(3, on);
}

// An id outside 0 to 4 or a missing button is ignored. Shown and enabled change together, and
// EnableButton forwards here, so disabling a button through it also hides it.
void ScoreScreen::ShowButton(int32_t id, uint32_t on) {
  if (id < 0 || id >= kScoreButtons || !buttons[id]) return;
  buttons[id]->SetShown(on ? 1 : 0, 1);
  buttons[id]->SetEnabled(on ? 1 : 0, 0);
}

void ScoreScreen::EnableButton(int32_t id, uint32_t on) { ShowButton(id, on); }

int32_t ScoreScreen::OnButton(GenericControl *control) {
  if (!control) return 0;
  auto *screen = dynamic_cast<ScoreScreen *>(control->Owner());
  // For a preview button the cast fails, since its owner is the browser, and the registered panel
  // is used. With neither, the click does nothing.
  if (!screen) screen = gPreviewPanel;
  if (!screen) return 0;
  const int32_t id = control->Id();
  switch (id) {
    case 0:
    case 1:
      if (id == 0)
        screen->SetFrontNine(screen->frontNineShown ? 0 : 1);
      else
        screen->SetPuttsView(screen->puttsShown);
      // The setters change only state, title and buttons, so the card must be erased and drawn
      // again to show the new choice.
      screen->Hide(0);
      screen->Show(0);
      // The preview's page belongs to the browser: it draws itself again.
      if (screen->kind == kScoreScreenPreview)
        if (auto *menu = dynamic_cast<ZelMenu *>(gCurrentScreen)) menu->Show(0);
      break;
    case 2:
    case 3:
      // RunScoreScreen opens another page straight after this close and then builds the score
      // screen anew, so redrawing the parent in between is turned off.
      screen->SetRedrawParentOnClose(0);
      screen->EndDialog(id);
      break;
    case 4: screen->EndDialog(4); break;
    default: break;
  }
  return 0;
}

void ScoreScreen::DrawAll(int32_t present) {
  if (hasArt_) {
    ZelDialog::DrawAll(present);
    return;
  }
  // The preview has no panel of its own: the browser's picture is its ground.
  Hide(0);
  // Calls the UiScreen version directly, passing over ZelDialog's own drawing, which belongs to
  // the form with art.
  UiScreen::DrawAll(present);
  if (present)
    JW_UpdateScreen();
  else
    JW_AddDirtyRect(&frame_);
}

void ScoreScreen::Hide(int32_t present) {
  if (kind != kScoreScreenPreview) {
    ZelDialog::Hide(present);
    return;
  }
  // Restores the whole screen and not just the panel, which wipes everything drawn on the work
  // page. That is why a click on a preview button must also have the browser show itself again.
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &gScreenRect, &gPageWorlds[gBackgroundPage], &gScreenRect);
  JW_AddDirtyRect(&gScreenRect);
}

void ScoreScreen::PaintBackground(const JW_Rect *rect, int32_t present) {
  if (kind != kScoreScreenPreview) {
    ZelDialog::PaintBackground(rect, present);
    return;
  }
  RestoreUnderlay(rect, present);
}

void ScoreScreen::RestoreUnderlay(const JW_Rect *rect, int32_t present) {
  if (kind != kScoreScreenPreview) {
    ZelDialog::RestoreUnderlay(rect, present);
    return;
  }
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], rect, &gPageWorlds[gBackgroundPage], rect);
  JW_AddDirtyRect(rect);
}

void ScoreScreen::DrawTitle() {
  if (!title[0] || !font4_) return;
  FnpSetFont(font4_, &gPageWorlds[gWorkPage], kFnpCentre, kBlack, 0, 0, 0, 0);
  const int32_t cx = x_ + width_ / 2;
  FnpDrawText(cx, y_ + 20, title);
  // The title names the view on show, while button 1 names the other: with puttsShown set, the
  // title reads entry 82 and the button entry 81.
  if (ShowsViewName(Mode())) FnpDrawText(cx, y_ + 60, puttsShown ? DialogText(82, "Putts") : DialogText(81, "Strokes"));
}

// The order matters: DrawAll lays the ground, so the title and the card have to follow it or they
// would be painted over. All of it goes to the work page before the screen is updated once at the
// end.
void ScoreScreen::Show(int32_t present) {
  DrawAll(present);
  if (kind != kScoreScreenPreview && title[0]) DrawTitle();
  DrawExtra();
  if (gCurrentGame) ShowScorecard(font1_);
  JW_AddDirtyRect(&frame_);
  if (present) JW_UpdateScreen();
}

int32_t RunScoreScreen(int32_t kind) {
  // The earlier state is kept and put back on the way out, so a caller that had already suspended
  // animations finds them still suspended.
  const uint32_t suspended = AnimationsSuspended();
  SetAnimationsSuspended(1);
  const uint32_t stats = ScoreStatsAllowed() ? 1 : 0;
  gScoreShowPutts = 0;
  // A current hole value of 9 or more opens on the back nine; 8 or less, or no game, opens on the
  // front.
  gScoreFrontNine = gCurrentGame && gCurrentGame->GetCurrentHole() >= 9 ? 0 : 1;
  // This value is returned if the first dialog cannot be allocated, the same as after Escape.
  int32_t result = 1;
  for (;;) {
    auto *screen = new (std::nothrow) ScoreScreen(gScoreFrontNine, gScoreShowPutts, stats, kind, "scoreback.fsh");
    if (!screen) break;
    result = screen->DoModal();
    delete screen;
    // The dialog is already deleted when the page opens, and the next pass builds a new one from
    // the two globals. Results other than 2 and 3 leave the loop.
    if (result == 2) {
      ShowPlayerStatsDialog();
      continue;
    }
    if (result == 3) {
      if (gSettingsMenuSeams.showStandingsFromMenu)
        gSettingsMenuSeams.showStandingsFromMenu();
      else
        NotBuiltYet("ShowStandingsFromMenu");
      continue;
    }
    break;
  }
  SetAnimationsSuspended(suspended);
  // Posted after the loop, so an aborted game is reported once however often the screen was
  // reopened.
  if (gCurrentGame && gCurrentGame->gameAborted) PostGolfMessage(kGolfGameOverClosed, 0);
  return result;
}

void ShowScoreScreen(int32_t kind) {
  if (kind == kScoreScreenNothing) return;
  // The current screen is erased first so that its controls do not show around the dialog.
  if (gCurrentScreen) gCurrentScreen->EraseAll(0);
  RunScoreScreen(kind);
}

// ---- the statistics page ---------------------------------------------------------------

namespace {

constexpr int32_t kStatsWidths[5] = {640, 640, 767, 896, 896};
constexpr int32_t kStatsHeights[5] = {460, 460, 551, 644, 644};

}  // namespace

// The slot is range-checked before GetPlayer sees it, so callers may pass any number.
bool IsStatsEligible(int32_t slot) {
  if (!gCurrentGame || !gCurrentGame->playerGroup || slot < 0 || slot >= kGroupPlayers) return false;
  const GolfPlayer *p = gCurrentGame->playerGroup->GetPlayer(slot);
  if (!p) return false;
  const uint32_t f = p->record.flags;
  return (f & kGolferInUse) && (f & kGolferSelected) && !(f & kGolferRoster);
}

PlayerStatsDialog::PlayerStatsDialog()
    : ZelDialog(UiArtArchive(), "bkdialog.fsh", 0, 0, 0, "aurora16.ffn", kStatsWidths[DisplayMode()],
                kStatsHeights[DisplayMode()]) {
  // A width given with no position leaves the corner at 0: centre it.
  x_ = (gScreenWidth - width_) / 2, y_ = (gScreenHeight - height_) / 2;
  const int32_t m = hasArt_ ? 0 : 6;
  frame_ = {x_ - m, y_ - m, x_ + width_ + m, y_ + height_ + m};
  helpAnchorX_ = frame_.left + (frame_.right - frame_.left) / 2;
  helpAnchorY_ = frame_.bottom - 6;
  SetRedrawParentOnClose(0);
  // 0.0015625 is 1/640, so places are written for a 640-pixel width. A width of 896 gives 1.4,
  // which puts the OK button's 240 at 336.
  scale = static_cast<float>(width_ * 0.0015625);
  title_ = Or(gStatsStr, "Statistics");
  centreTitles_ = 1;
  int eligible = 0;
  shownPlayer = -1;
  for (int i = 0; i < kGroupPlayers; ++i)
    if (IsStatsEligible(i)) {
      ++eligible;
      if (shownPlayer < 0) shownPlayer = i;
    }
  // With nobody eligible the page still opens, on slot 0.
  if (shownPlayer < 0) shownPlayer = 0;
  auto make = [&](int32_t x, const char *caption, uint16_t id) -> DialogButton * {
    auto *b = new (std::nothrow)
        DialogButton(x_ + static_cast<int32_t>(x * scale), y_ + static_cast<int32_t>(415 * scale), caption, font2_,
                     this, 0, kFnpCentre, id, 3, 6, 0, nullptr);
    if (!b) return nullptr;
    b->SetColours(kBlue, kGrey, kRed, kRed);
    b->SetAction(OnButton);
    if (AddControl(b) != 0) {
      delete b;
      return nullptr;
    }
    return b;
  };
  // Next appears only when there are two golfers to switch between; otherwise OK stands alone in
  // the middle, at 320 of 640.
  if (eligible >= 2) {
    okButton = make(240, Or(gOkStr, "OK"), 0);
    nextButton = make(400, Or(gNextStr, "Next"), 1);
  } else {
    okButton = make(320, Or(gOkStr, "OK"), 0);
  }
  if (okButton) okButton->SetFocus(1);
}

void PlayerStatsDialog::Show(int32_t present) {
  DrawAll(0);
  DrawTexts();
  FnpSetFont(font1_, &gPageWorlds[gWorkPage], kFnpLeft, kBlack, 0, 0, 1, 0xFF9E9E9E);
  ShowPlayerStatsFor(shownPlayer, x_ + static_cast<int32_t>(190 * scale), y_ + static_cast<int32_t>(95 * scale),
                     static_cast<int32_t>(17 * scale));
  // With a display world the finished frame is copied straight to it; otherwise it is only marked
  // dirty and appears at the next update.
  if (present && gCurrentDisplayWorld)
    JW_CopyWorldRect(gCurrentDisplayWorld, &frame_, &gPageWorlds[gWorkPage], &frame_);
  else
    JW_AddDirtyRect(&frame_);
}

void PlayerStatsDialog::ShowNextPlayer() {
  // Searches upwards from the slot after the shown one, then wraps to 0. With slots 0 and 2
  // eligible and 2 on show, the first loop finds nothing and the second gives 0. Eligibility is
  // tested afresh on each call, and if no slot passes, the page stays as it is.
  int32_t next = -1;
  for (int i = shownPlayer + 1; i < kGroupPlayers && next < 0; ++i)
    if (IsStatsEligible(i)) next = i;
  for (int i = 0; i < kGroupPlayers && next < 0; ++i)
    if (IsStatsEligible(i)) next = i;
  if (next < 0) return;
  shownPlayer = next;
  Hide(0);
  Show(1);
}

int32_t PlayerStatsDialog::OnButton(GenericControl *control) {
  auto *dialog = control ? dynamic_cast<PlayerStatsDialog *>(control->Owner()) : nullptr;
  if (!dialog) return 0;
  if (control->Id() == 0)
    dialog->EndDialog(0);
  else
    dialog->ShowNextPlayer();
  return 0;
}

int32_t ShowPlayerStatsDialog() {
  auto *dialog = new (std::nothrow) PlayerStatsDialog;
  if (!dialog) return 0;
  const int32_t result = dialog->DoModal();
  delete dialog;
  return result;
}
