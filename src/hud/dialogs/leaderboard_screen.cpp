/*
 * Builds, draws and runs the dialog that the modes' boards derive from. Show draws the controls,
 * the title and then the derived class's body on the work page, and passes on the area they cover.
 * Drawing the title records how far its lines reach, and erasing uses that record to clear text
 * that ran past the art. PrepareBoardOverGame puts the round's picture on the work page first;
 * RunBoardOverGame then holds the animations, sets any time limit and runs the board. The caller
 * keeps ownership of the board throughout.
 */
#include "hud/dialogs/leaderboard_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "game/flow/current_game.h"
#include "game/flow/mode_services.h"
#include "game/modes/result_dialogs.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "scene/anims/anim_list.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"

namespace {

constexpr const char *kBoardFont = "aurora16.ffn";
constexpr const char *kTitleFonts[5] = {"aurora24.ffn", "aurora24.ffn", "aurora24.ffn", "aurora28.ffn",
                                        "aurora28.ffn"};

// The clamp keeps the display mode within the five entries of kTitleFonts, whatever the index
// holds.
int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }

// The choice rests on the first six letters of the name: "leader" selects the main archive, while
// any other name, or none, selects the interface art.
JW_FileSpec *ArtArchive(const char *name) {
  return name && std::strncmp(name, "leader", 6) == 0 ? MainArchive() : UiArtArchive();
}

// On failure the handle is set to 0, which the boards' text helpers take as a sign to draw
// nothing, so a missing font costs the text and not the dialog.
void LoadFont(JW_Handle *font, const char *name) {
  if (FnpLoadFont(font, &gFontsSpec, name, 0) != kFnpOk) {
    *font = 0;
    JW_ReportError(static_cast<JW_Error>(7), false);
  }
}

// An empty string counts as missing too, so a button never ends up with a blank caption when a
// fallback is given.
const char *Text(const char *text, const char *fallback) { return text && *text ? text : fallback; }

}  // namespace

// Keeps at most 129 characters and always ends the title with a terminator; a null text empties
// it. The text must not be the title itself, because the first byte is cleared before the text is
// read.
void SetTitleText(char (&title)[kLeaderboardTitleBytes], const char *text) {
  title[0] = '\0';
  if (!text) return;
  size_t n = 0;
  while (n + 1 < sizeof title && text[n] && text[n] != '^') ++n;
  std::memcpy(title, text, n);
  title[n] = '\0';
}

void FormatTitle(char (&title)[kLeaderboardTitleBytes], const char *format, const char *name) {
  // The format is a text of the game's file, checked to hold one "%s".
  char joined[kLeaderboardTitleBytes * 4];
  // The larger buffer takes the joined text first, so the cut at "^" applies to the format as well
  // as the name. A null format leaves the name alone as the title.
  std::snprintf(joined, sizeof joined, format ? format : "%s", name ? name : "");
  SetTitleText(title, joined);
}

bool GameHasTurnOrder() { return gCurrentGame && gCurrentGame->IsNetworkGame() != 0; }

void PostBoardClosed() { CloseGameDialog(); }

LeaderboardScreen::LeaderboardScreen(uint32_t pending, uint32_t k, const char *artName, int32_t width,
                                     int32_t height)
    : ZelDialog(ArtArchive(artName), artName, 0, 0, 0, kBoardFont, width, height), pendingMessage(pending), kind(k) {
  // The whole comma chain hangs on the one condition: a width was asked for and the base left the
  // dialog at 0. Without art the frame reaches 6 beyond the dialog on each side. A dialog 480 wide
  // on a 640 screen gets x_ 80 and a frame from 74 to 566, or from 80 to 560 with art.
  if (width && !x_) x_ = (gScreenWidth - width_) / 2, frame_.left = x_ - (hasArt_ ? 0 : 6), frame_.right = frame_.left + width_ + (hasArt_ ? 0 : 12);
  // The same for the vertical axis, tested separately because a caller may give just one of the
  // two sizes.
  if (height && !y_) y_ = (gScreenHeight - height_) / 2, frame_.top = y_ - (hasArt_ ? 0 : 6), frame_.bottom = frame_.top + height_ + (hasArt_ ? 0 : 12);
  // The same font is loaded twice, since the destructor frees the two handles separately.
  LoadFont(&rowFont, kBoardFont);
  LoadFont(&headerFont, kBoardFont);
  SetFont3(kTitleFonts[Mode()]);
  SetFont4(kTitleFonts[Mode()]);
  title_ = title;
  titleX_ = 180;
  titleY_ = 64;
  centreTitles_ = 0;
  // Off by default; RunBoardOverGame turns it on for boards that must put the round's picture
  // back.
  SetHideOnClose(0);
  SetRedrawParentOnClose(0);
}

LeaderboardScreen::~LeaderboardScreen() {
  FnpFreeFont(&rowFont);
  FnpFreeFont(&headerFont);
}

void LeaderboardScreen::DrawTitle() {
  // Emptied first, so a board whose title has since been cleared doesn't keep claiming the old
  // title's area.
  titleRect_ = {};
  if (!title[0] || !font4_) return;
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  FnpSetFont(font4_, page, kFnpCentre, titleColour_, 0, 0, 0, 0);
  const int32_t cx = x_ + width_ / 2;
  // A line wider than the art (a long event and course name) runs past the
  // board's edges: what it covers is the board's too, put back when it
  // closes.
  auto line = [&](int32_t y, int32_t width) {
    const JW_Rect covered{cx - width / 2 - 1, y - 2, cx + width / 2 + 2, y + FnpLineHeight() + 2};
    // The first line sets the area and a second one extends it.
    if (titleRect_.right <= titleRect_.left)
      titleRect_ = covered;
    else
      JW_UnionRect(&titleRect_, &covered, &titleRect_);
  };
  // The split needs the dash and the space together, so a hyphen inside a word doesn't break the
  // line. "Final - Old Course" becomes "Final " at 20 and "Old Course" at 60.
  const char *split = std::strstr(title, "- ");
  if (!split) {
    line(y_ + 20, FnpDrawText(cx, y_ + 20, title));
    return;
  }
  line(y_ + 20, FnpDrawTextN(cx, y_ + 20, title, static_cast<int32_t>(split - title)));
  line(y_ + 60, FnpDrawText(cx, y_ + 60, split + 2));
}

// The frame alone when no title was recorded. Otherwise the union with the title is clipped to the
// screen, because a long line can run past the screen's edge.
JW_Rect LeaderboardScreen::Covered() const {
  if (titleRect_.right <= titleRect_.left) return frame_;
  JW_Rect both{}, clipped{};
  JW_UnionRect(&frame_, &titleRect_, &both);
  JW_IntersectRect(&both, &gScreenRect, &clipped);
  return clipped;
}

// Lends the base class a wider frame for one call, so that its erase reaches the title's lines,
// then restores the real one. Without the restore the frame would stay widened.
void LeaderboardScreen::EraseAll(int32_t present) {
  const JW_Rect frame = frame_;
  frame_ = Covered();
  ZelDialog::EraseAll(present);
  frame_ = frame;
}

void LeaderboardScreen::Show(int32_t present) {
  DrawAll(0);
  DrawTitle();
  Paint();
  // Has to come after DrawTitle, which sets the area of the title's lines.
  const JW_Rect covered = Covered();
  if (present)
    JW_CopyWorldRect(gCurrentDisplayWorld, &covered, &gPageWorlds[gWorkPage], &covered);
  else
    JW_AddDirtyRect(&covered);
}

int32_t LeaderboardScreen::DoModal() {
  done_ = 0;
  return ZelDialog::DoModal();
}

// At the full 640 by 480 size this gives left 70, top 22, width 570 and height 418.
ListRect LeaderboardScreen::GetListRect() const { return {x_ + 70, y_ + 22, width_ - 70, height_ - 62}; }

// Positions count from the board's corner, and a null action closes the dialog. Returns null if
// the button can't be made or the dialog refuses it; a refused button is deleted here, while an
// accepted one is left to the dialog.
DialogButton *LeaderboardScreen::AddDialogButton(int32_t x, int32_t y, const char *caption, uint8_t alignment,
                                                 uint16_t id, int32_t (*action)(GenericControl *)) {
  auto *button = new (std::nothrow)
      DialogButton(x_ + x, y_ + y, caption ? caption : "", font2_, this, 0, alignment, id, 0, kUiEnabled | kUiShown,
                   0, nullptr);
  if (!button) return nullptr;
  button->SetColours(kDialogButtonColours[0], kDialogButtonColours[1], kDialogButtonColours[2],
                     kDialogButtonColours[3]);
  button->SetActive(1, 0);
  button->SetAction(action ? action : EndDialogWithButtonId);
  if (AddControl(button) != 0) {
    delete button;
    return nullptr;
  }
  return button;
}

DialogButton *LeaderboardScreen::AddButton(int32_t x, int32_t y, int32_t (*action)(GenericControl *)) {
  return AddDialogButton(x, y, Text(gDialogStr[113], "Continue"), kFnpCentre, 1, action);
}
DialogButton *LeaderboardScreen::AddNextPageButton(int32_t x, int32_t y, int32_t (*action)(GenericControl *)) {
  return AddDialogButton(x, y, Text(gDialogStr[108], "Next page"), kFnpLeft, 3, action);
}
DialogButton *LeaderboardScreen::AddSaveButton(int32_t x, int32_t y, int32_t (*action)(GenericControl *)) {
  return AddDialogButton(x, y, Text(gDialogStr[120], "Save"), kFnpLeft, 4, action);
}
DialogButton *LeaderboardScreen::AddQuitButton(int32_t x, int32_t y, int32_t (*action)(GenericControl *)) {
  return AddDialogButton(x + (IsLanguageFrench() ? 20 : 0), y, Text(gDialogStr[107], "Quit"), kFnpLeft, 5, action);
}

// The service is optional and runs before the copy. The copy replaces the whole work page, so
// anything drawn there earlier is lost; call this before the board is shown.
void PrepareBoardOverGame() {
  if (gModeServices.prepareModalDialog) gModeServices.prepareModalDialog();
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &gScreenRect, &gPageWorlds[gBackgroundPage], &gScreenRect);
  JW_AddDirtyRect(&gScreenRect);
}

int32_t RunBoardOverGame(LeaderboardScreen &board, uint32_t timeoutMs) {
  // The earlier state is put back at the end instead of plain zero, so that animations held by the
  // caller stay held.
  const uint32_t suspended = AnimationsSuspended();
  SetAnimationsSuspended(1);
  // Closed by its button or by its time, the board puts back the round's
  // picture it was drawn over (PrepareBoardOverGame left it on the
  // background page): whatever comes next, a player watching another's
  // turn sees nothing redrawn until that turn moves, and the HUD of a turn
  // that starts goes over the round, not over a board that is gone.
  board.SetHideOnClose(1);
  // The time limit applies only while a network game is still going on; in other cases the board
  // waits to be closed.
  if (timeoutMs && GameHasTurnOrder() && gCurrentGame && !gCurrentGame->gameAborted) {
    board.timeout_ = timeoutMs;
    // 1 is also the id of the Continue button.
    board.defaultResult_ = 1;
  }
  const int32_t result = board.DoModal();
  SetAnimationsSuspended(suspended);
  return result;
}
