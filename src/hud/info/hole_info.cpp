/*
 * Shows the current player's picture, a row of name and score for each listed player, and the
 * stroke, hole and par, then fades the panel out once the mouse has stayed away. The constructor
 * and ResetForHole fill the text buffers, and Draw refreshes most of them, restores the scene
 * under the panel, and paints art and text on the work page while rect_ grows to cover them.
 * Update drives alpha; after each step it copies the result into the background page, and when the
 * panel appears or vanishes it also changes the page mask. The charge art has its own rectangle,
 * chargeRect, and does not fade.
 */
#include "hud/info/hole_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "game/flow/course_selection.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/user_bitmaps.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/shape_file.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_bar.h"
#include "hud/green/green_reader.h"
#include "hud/settings_menu.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/aim_target.h"
#include "hud/player_stats.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "platform/platform.h"
#include "ui/dialog.h"
#include "ui/screen_manager.h"

HoleInfo *gHoleInfoPanel = nullptr;
void (*gHoleInfoRedrawHoleMap)() = nullptr;

namespace {

// One row per display mode, read through HoleInfoLayoutFor, which clamps the mode to 0-4. Modes 1
// and 2 share their numbers, as do 3 and 4, so a change to one row of a pair usually belongs in
// the other too.
constexpr HoleInfoLayout kLayouts[5] = {
    {38, 6, 25, 7, -32, 0, 75, 75, 48, 29, 178, 29, 16, 120, 12, 156, 12, 68, 12},
    {40, 8, 35, 7, -34, 0, 90, 90, 60, 34, 225, 34, 20, 147, 14, 200, 14, 84, 14},
    {40, 8, 35, 7, -34, 0, 90, 90, 60, 34, 225, 34, 20, 147, 14, 200, 14, 84, 14},
    {42, 10, 45, 7, -36, 0, 130, 130, 100, 50, 350, 50, 32, 240, 18, 315, 18, 134, 18},
    {42, 10, 45, 7, -36, 0, 130, 130, 100, 50, 350, 50, 32, 240, 18, 315, 18, 134, 18},
};
constexpr const char *kPanelFonts[5] = {"aurora11.ffn", "aurora14.ffn", "aurora14.ffn", "aurora24.ffn",
                                        "aurora24.ffn"};
// Indexed by the number of listed players less one, so three players use the third entry.
constexpr const char *kBackgrounds[4] = {"scorebga.fsh", "scorebgb.fsh", "scorebgc.fsh", "scorebgd.fsh"};
constexpr uint32_t kShadow = 0xFF000000u;
constexpr uint16_t kRangeMode = 11, kProAmMode = 14;

int32_t Mode() { return std::clamp(gDisplayModeIndex, 0, 4); }
uint16_t GameMode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }
bool ShowsScores() { return gCurrentGame && gCurrentGame->UsesHoleBehaviour() != 0; }
bool CalibrationUp() { return GameParts().calibrationUp && GameParts().calibrationUp(); }

// A player the panel lists: in the game, or out of play but still shown.
GolfPlayer *Seat(int i) {
  if (!gCurrentGame || !gCurrentGame->playerGroup || i < 0 || i >= kGroupPlayers) return nullptr;
  GolfPlayer *p = gCurrentGame->playerGroup->players[i];
  return p && (p->record.flags & (kGolferInUse | kGolferOutOfPlay)) ? p : nullptr;
}
// The seat is not range-checked here: callers pass it through Seat, compare it, or test it before
// indexing an array.
int32_t CurrentSeat() { return gCurrentGame ? gCurrentGame->GetCurrentPlayerIndex() : 0; }

// The green and the fringe, where the green reader stands in for the map.
bool BallOnGreen() {
  const GolfPlayer *p = gCurrentPlayer;
  if (!p) return false;
  // Only the low four bits of surfaceType hold the code compared here; the others are masked off.
  const int32_t code = p->record.ballAnim.ball.surfaceType & 0x0F;
  return code == kSurfaceGreen || code == kSurfaceFringe;
}

// A shot has been played and waits under the after-shot menu for its
// stroke to be counted.
bool StrokePending() { return gAfterShot.afterShotActive != 0 && gReplayBar && gCurrentScreen == gReplayBar; }

JW_FileSpec PicturesFolder() {
  JW_FileSpec spec = *MainArchive();
  JW_AppendFolder(&spec, "PICS");
  return spec;
}

// The user picture's file as the folder spells it, for a name matched
// without regard to case.
bool UserPictureFile(const char *name, char *out, size_t size) {
  // A name longer than 63 characters is cut here, so it can match only a file spelled like the cut
  // form.
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%s", name);
  for (uint32_t i = 0; i < gUserBitmapList.count; ++i) {
    const char *file = gUserBitmapList.GetName(i);
    if (file && strcasecmp(file, wanted) == 0) {
      std::snprintf(out, size, "%s", file);
      return true;
    }
  }
  return false;
}

// The page with the 3-D picture alone: while the game view keeps the HUD
// baked into the background, the page it replaced.
JW_GraphicsWorld *ScenePage() {
  const GameView *view = gCurrentGame ? gCurrentGame->gameView : nullptr;
  const int32_t index = view && view->pageSaved ? view->savedPageIndex : gBackgroundPage;
  return &gPageWorlds[std::clamp(index, 0, 2)];
}

bool Empty(const JW_Rect &r) { return r.right <= r.left || r.bottom <= r.top; }

void Grow(JW_Rect &rect, const JW_Rect &more) {
  if (Empty(more)) return;
  // An empty area takes the new rectangle outright, so a start value of 0,0,0,0 does not stretch
  // the result to the corner of the screen.
  if (Empty(rect))
    rect = more;
  else
    JW_UnionRect(&rect, &more, &rect);
}

// A nonzero toFront copies the area from the work page to the display at once; zero only queues it
// as a dirty rectangle.
void ShowRect(const JW_Rect &rect, int32_t toFront) {
  if (Empty(rect)) return;
  if (toFront)
    JW_CopyWorldRect(gCurrentDisplayWorld, &rect, &gPageWorlds[gWorkPage], &rect);
  else
    JW_AddDirtyRect(&rect);
}

// A brush at its top-left corner with the panel's alpha, clipped; the drawn
// area goes into `drawn`.
void DrawFaded(Brush &b, int32_t left, int32_t top, int32_t alpha, const JW_Rect *clip, JW_Rect &drawn) {
  if (b.valid != 1) return;
  // Blending is switched on only for an alpha below 255 and off again after the draw, so the
  // setting does not outlast this call.
  b.globalAlpha = alpha < 255 ? 1 : 0;
  b.alpha = alpha;
  JW_Rect out;
  BrushDrawScaled(&b, &gPageWorlds[gWorkPage], &out, b.width, b.height, left + b.anchorX, top + b.anchorY, clip);
  b.globalAlpha = 0;
  Grow(drawn, out);
}

// A picture of the pictures folder: the first image of a shape file, or a
// BMP; true when the brush holds it.
bool LoadPicture(Brush &b, JW_FileSpec *folder, const char *name) {
  // The last three letters choose the loader. A false result can still leave something in the
  // brush, for instance when the image loaded but the lock failed, which is why callers follow a
  // failure with FreeBrush.
  const size_t len = std::strlen(name);
  if (len >= 3 && strcasecmp(name + len - 3, "bmp") == 0)
    return BrushLoad(&b, folder, name, 0, 0, 0, 0) == kBrushOk && BrushLock(&b) == 0;
  ShapeFile file;
  if (file.Load(folder, name, 0) != 0) return false;
  const bool ok = file.GetFrameShape(1, &b, 0, 1) == 0 && b.valid == 1 && BrushLock(&b) == 0;
  file.Unload();
  return ok;
}

void FreeBrush(Brush &b) {
  if (b.valid) BrushFree(&b);
  BrushClear(&b);
}

int32_t CountPanelPlayers() {
  int32_t n = 0;
  for (int i = 0; i < kGroupPlayers; ++i)
    if (Seat(i)) ++n;
  return n;
}

}  // namespace

const HoleInfoLayout &HoleInfoLayoutFor(int32_t mode) { return kLayouts[std::clamp(mode, 0, 4)]; }

// With form 1, golfer 5 gives golf05.fsh, while form 2 replaces the fourth letter and gives
// gol205.fsh. Golfers 28 to 34 share one portrait in form 1 only: golfer 30 in form 3 is still
// gol330.fsh. A user picture overrides the form. Since forms 2 and 3 write to out[3], the buffer
// needs more than four bytes.
void HolePortraitName(char *out, size_t size, const char *playerName, size_t nameBytes, uint32_t golferIndex,
                      bool userPicture, int form) {
  if (!out || size == 0) return;
  // The length is bounded by nameBytes and passed as a precision, so the name need not end in a
  // zero byte.
  const int len = static_cast<int>(playerName ? strnlen(playerName, nameBytes) : 0);
  if (userPicture) {
    std::snprintf(out, size, "%.*s.bmp", len, playerName ? playerName : "");
    return;
  }
  if (form == 1 && golferIndex >= 28 && golferIndex <= 34) {
    std::snprintf(out, size, "%s", kSeniorPortrait);
    return;
  }
  std::snprintf(out, size, "golf%02u.fsh", static_cast<unsigned>(golferIndex % 100));
  if (form == 2 || form == 3) out[3] = static_cast<char>('0' + form);
}

HoleInfo::HoleInfo() : UiControl(kUiShown | kUiEnabled, 0, kUiKindHoleInfo, 0, nullptr) {
  SetRect(0, 0, 0, 0);
  players = CountPanelPlayers();
  holeIndex = gCurrentGame ? gCurrentGame->GetCurrentHole() : 0;
  BuildPlayerLines();
  UpdateHoleTexts();
  UpdateStrokeText();

  JW_FileSpec pics = PicturesFolder();
  // The count chooses the background, so players has to be set before this. A panel with no listed
  // player uses the art for one.
  const int32_t count = std::clamp(players, 1, kHoleInfoPlayers);
  if (!LoadPicture(background, &pics, kBackgrounds[count - 1])) FreeBrush(background);
  for (int i = 0; i < kHoleInfoPlayers; ++i)
    if (Seat(i)) SetPortrait(i);
  if (!LoadPicture(charge, &pics, kChargeArt)) FreeBrush(charge);
  if (FnpLoadFont(&font, &gFontsSpec, kPanelFonts[Mode()], 0) != kFnpOk) {
    // A zero font is a working state: Draw then takes gFnpFontSet[1].
    font = 0;
    JW_ReportError(7, false);
  }
  alpha = 255;
  lastHover = 0;
  // Where the mode shows scores, this replaces the totals to par that BuildPlayerLines wrote with
  // the texts of FormatScore.
  UpdateScoreTexts();
}

HoleInfo::~HoleInfo() {
  FreeBrush(background);
  FreeBrush(charge);
  for (int i = 0; i < kHoleInfoPlayers; ++i) {
    FreeBrush(portraits[i]);
    FreeBrush(circles[i]);
  }
  if (font) FnpFreeFont(&font);
  if (gHoleInfoPanel == this) gHoleInfoPanel = nullptr;
}

bool HoleInfo::Usable() const {
  // Draw, Erase, Update and PresentArt begin with this test, so a hidden panel neither paints nor
  // fades.
  return (flags_ & kUiShown) && gHudOverlayFlag == 1 && !CalibrationUp();
}

bool HoleInfo::Charged() const {
  // Tested afresh on each call, so the art follows the current player: when the turn passes to
  // someone whose streakWord is 0, it is no longer drawn.
  const GolfPlayer *p = Seat(CurrentSeat());
  return p && p->record.streakWord != 0 && charge.valid;
}

void HoleInfo::BuildPlayerLines() {
  const uint16_t mode = GameMode();
  int32_t rank = 0;
  GetCurrentHoleHandicapRank(&rank);
  for (int i = 0; i < kHoleInfoPlayers; ++i) {
    names[i][0] = '\0';
    scores[i][0] = '\0';
    GolfPlayer *p = Seat(i);
    if (!p) continue;
    FormatHolePlayerName(names[i], sizeof names[i], p->record.name, sizeof p->record.name,
                         static_cast<int32_t>(p->record.handicap), rank, mode);
    if (!ShowsScores() || !gCurrentGame) continue;
    const CourseSelection &cs = gCurrentGame->courseSelection;
    // The total adds the whole of each earlier round and then the current round from firstHole.
    // With currentRound 2, rounds 0 and 1 count in full and round 2 up to the bound computed
    // below. A round whose call returns nonzero adds nothing.
    int32_t total = 0, part = 0;
    for (int round = 0; round < cs.currentRound && round < kScoreRounds; ++round)
      if (p->record.GetScoreToPar(round, 0, kScoreHoles, &part) == 0) total += part;
    // std::clamp needs its lower bound no greater than its upper one, so firstHole must not exceed
    // kScoreHoles.
    const int to = std::clamp<int>(cs.currentHole, cs.firstHole, kScoreHoles);
    if (cs.currentRound < kScoreRounds && p->record.GetScoreToPar(cs.currentRound, cs.firstHole, to, &part) == 0)
      total += part;
    FormatScoreToPar(scores[i], sizeof scores[i], total);
  }
}

void HoleInfo::UpdateHoleTexts() {
  const uint16_t mode = GameMode();
  const int32_t hole = gCurrentGame ? gCurrentGame->GetCurrentHole() : 0;
  // Holes are counted from 0 inside the game and from 1 on the panel.
  FormatCountText(hole + 1, holeText, sizeof holeText, 1, mode);
  parText[0] = '\0';
  if (mode != kRangeMode) {
    int32_t par = 0;
    GetCurrentHolePar(&par);
    // "Par %d" passes the check below. "Par %d (%s)" has a second percent sign and "100%% %d" has
    // one before the number, so both fall back to the built-in format.
    char format[kInfoTextBytes];
    std::snprintf(format, sizeof format, "%s", GameText("sParStrFmt", 0, "Par %d"));
    // The format comes from the text file: only one number may go in.
    if (std::strstr(format, "%d") && !std::strchr(std::strstr(format, "%d") + 2, '%') &&
        std::strchr(format, '%') == std::strstr(format, "%d"))
      std::snprintf(parText, sizeof parText, format, static_cast<int>(par));
    else
      std::snprintf(parText, sizeof parText, "Par %d", static_cast<int>(par));
  }
}

void HoleInfo::UpdateStrokeText() {
  GolfPlayer *p = Seat(CurrentSeat());
  // Stays 0 when the current seat is empty, so a number is still formatted.
  uint32_t strokes = 0;
  if (p) p->GetHoleStrokes(&strokes, nullptr);
  const bool input = gHudBar && gHudBar->value_ != 0 && gHudInputEnabled;
  const bool replay = gReplayBar && gCurrentScreen == gReplayBar;
  FormatCountText(StrokeNumberShown(static_cast<int32_t>(strokes), input, replay), strokeText, sizeof strokeText, 0,
                  GameMode());
}

void HoleInfo::UpdateScoreTexts() {
  if (!ShowsScores()) return;
  const int32_t current = CurrentSeat();
  for (int i = 0; i < kHoleInfoPlayers; ++i) {
    GolfPlayer *p = Seat(i);
    if (!p) continue;
    uint16_t index = static_cast<uint16_t>(i);
    // Under the after-shot menu the shot just played is not counted yet,
    // but the player's score already owes it: it is counted for the text
    // alone and the hole's words are put back exactly as they were.
    const bool owes = i == current && (p->record.flags & kGolferInUse) && StrokePending();
    uint32_t strokes = 0, putts = 0;
    // The stroke is added only if the old counts could be read, because those counts are what is
    // written back. With 3 strokes and 1 putt stored, the text is made with the extra stroke
    // counted, and then 3 and 1 are stored again. Nothing may leave the loop between AddStroke and
    // SetHoleStrokes, or the extra stroke would stay on the card.
    const bool held = owes && p->GetHoleStrokes(&strokes, &putts) == 0;
    if (held) p->AddStroke(1, 0);
    gCurrentGame->FormatScore(&index, scores[i], sizeof scores[i]);
    if (held) {
      p->record.SetHoleStrokes(gCurrentGame->GetCurrentRound(), gCurrentGame->GetCurrentHole(), strokes, putts);
    }
  }
}

void HoleInfo::RefreshScores() {
  UpdateStrokeText();
  UpdateScoreTexts();
}

// Names are formatted again because they depend on the handicap rank of the hole. Portraits,
// background and the player count are kept from construction.
void HoleInfo::ResetForHole() {
  holeIndex = gCurrentGame ? gCurrentGame->GetCurrentHole() : 0;
  const uint16_t mode = GameMode();
  int32_t rank = 0;
  GetCurrentHoleHandicapRank(&rank);
  for (int i = 0; i < kHoleInfoPlayers; ++i)
    if (GolfPlayer *p = Seat(i))
      FormatHolePlayerName(names[i], sizeof names[i], p->record.name, sizeof p->record.name,
                           static_cast<int32_t>(p->record.handicap), rank, mode);
  UpdateHoleTexts();
  RefreshScores();
}

void HoleInfo::LoadPortrait(int32_t player, const char *name) {
  if (player < 0 || player >= kHoleInfoPlayers) return;
  FreeBrush(portraits[player]);
  FreeBrush(circles[player]);
  // The name is copied after the old brushes are freed; it must not point into
  // portraitNames[player] itself, since snprintf does not allow source and target to overlap.
  std::snprintf(portraitNames[player], sizeof portraitNames[player], "%s", name);
  JW_FileSpec pics = PicturesFolder();
  const size_t len = std::strlen(name);
  bool loaded = false;
  // An ending other than fsh means a user picture: it comes from the user folder under the program
  // folder, and gets the circle from PICS laid over it. If only the circle fails, the picture is
  // shown without one.
  if (len < 3 || strcasecmp(name + len - 3, "fsh") != 0) {
    JW_FileSpec user = gProgramFolderSpec;
    JW_AppendFolder(&user, gUserFolderName);
    char file[kUserBitmapNameBytes];
    if (!UserPictureFile(name, file, sizeof file)) std::snprintf(file, sizeof file, "%s", name);
    loaded = LoadPicture(portraits[player], &user, file);
    if (!LoadPicture(circles[player], &pics, kPortraitCircle)) FreeBrush(circles[player]);
  } else {
    loaded = LoadPicture(portraits[player], &pics, name);
  }
  if (!loaded) {
    FreeBrush(portraits[player]);
    FreeBrush(circles[player]);
    if (!LoadPicture(portraits[player], &pics, kNoPortrait)) FreeBrush(portraits[player]);
    std::snprintf(portraitNames[player], sizeof portraitNames[player], "%s", kNoPortrait);
  }
  // Every picture sits 2 pixels right and 1 down of its box.
  for (Brush *b : {&portraits[player], &circles[player]})
    if (b->valid) {
      b->anchorX -= 2;
      b->anchorY -= 1;
    }
}

void HoleInfo::SetPortraitForm(int32_t player, int form) {
  GolfPlayer *p = Seat(player);
  if (!p) return;
  char name[kInfoTextBytes];
  // With a user picture the three forms lead to the same file, so the variants differ only for
  // golfers shown with game art.
  const bool user = UserPictureExists(p->record.name) != 0;
  HolePortraitName(name, sizeof name, p->record.name, sizeof p->record.name, p->record.golferIndex, user, form);
  LoadPortrait(player, name);
}

void HoleInfo::SetPortrait(int32_t player) { SetPortraitForm(player, 1); }
void HoleInfo::SetPortraitVariant2(int32_t player) { SetPortraitForm(player, 2); }
void HoleInfo::SetPortraitVariant3(int32_t player) { SetPortraitForm(player, 3); }

void HoleInfo::PresentArt() {
  if (!Usable()) return;
  const HoleInfoLayout &l = HoleInfoLayoutFor(Mode());
  JW_Rect drawn{0, 0, 0, 0};
  DrawFaded(background, l.originX + l.backX, l.originY + l.backY, alpha, nullptr, drawn);
  const int32_t seat = CurrentSeat();
  if (seat >= 0 && seat < kHoleInfoPlayers) {
    const int32_t px = l.originX + l.portraitX, py = l.originY + l.portraitY;
    // The clip keeps a picture larger than the portrait box from spilling over the rest of the
    // panel.
    const JW_Rect clip{px, py, px + l.portraitW, py + l.portraitH};
    DrawFaded(portraits[seat], px, py, alpha, &clip, drawn);
    DrawFaded(circles[seat], px, py, alpha, &clip, drawn);
  }
  // Drawing only widens rect_. A text that has become shorter since the last draw is therefore
  // still erased over its old width.
  Grow(rect_, drawn);
  if (Charged()) {
    // Centred on the screen: art 200 wide on a 640 screen starts at 320 - 100 = 220.
    // MarkChargeCells repeats this sum and has to agree with it.
    const int32_t x = static_cast<int32_t>(0.5L * gScreenWidth - 0.5L * charge.width);
    JW_Rect out{0, 0, 0, 0};
    DrawFaded(charge, x, kChargeTop, 255, nullptr, out);
    // Kept out of rect_, so that the mouse over the charge art does not count as being over the
    // panel in HitTest.
    chargeRect = out;
    JW_AddDirtyRect(&chargeRect);
  }
  JW_AddDirtyRect(&rect_);
}

void HoleInfo::Draw(int32_t toFront) {
  if (!Usable() || alpha <= 0) return;
  // The scene has to be put back first: painting a half-transparent panel over its own last copy
  // would make it denser with each draw.
  Erase(0);
  PresentArt();
  UpdateStrokeText();
  UpdateHoleTexts();
  UpdateScoreTexts();
  const HoleInfoLayout &l = HoleInfoLayoutFor(Mode());
  const JW_Handle face = font ? font : gFnpFontSet[1];
  if (face) {
    JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
    // Draws one string at the panel's alpha, adds its box to rect_ and returns that box. An empty
    // string gives a box of no width, which the placing code further down takes as no text before
    // it.
    auto text = [&](int32_t x, int32_t y, const char *s, uint32_t colour) {
      JW_Rect box{x, y, x, y};
      if (!s || !*s) return box;
      FnpSetFont(face, page, kFnpLeft, colour, kShadow, 1, gFnpShadowByMode[Mode()], kShadow);
      FnpSetAlpha(static_cast<uint8_t>(alpha));
      FnpDrawText(x, y, s);
      FnpTextRect(x, y, s, &box, -1, -1);
      Grow(rect_, box);
      return box;
    };
    const int32_t current = CurrentSeat();
    const uint16_t mode = GameMode();
    for (int i = 0; i < kHoleInfoPlayers; ++i) {
      const GolfPlayer *p = Seat(i);
      if (!p) continue;
      const uint32_t colour = HoleLineColour(i, current, players, (p->record.flags & kGolferInUse) != 0);
      const int32_t y = l.originY + i * l.rowStep;
      text(l.originX + l.nameX, y + l.nameY, names[i], colour);
      if (!ShowsScores()) continue;
      const char *score = scores[i];
      // In this mode a player without kGolferRoster has a blank score, and one whose ball is
      // marked inCup shows the pick-up text in place of a number.
      if (mode == kProAmMode) {
        if (!(p->record.flags & kGolferRoster)) score = "";
        else if (p->record.ballAnim.ball.inCup) score = GameText("gProAmPickUpStr", 0, "Picked up");
      }
      text(l.originX + l.scoreX, y + l.scoreY, score, colour);
    }
    // The stroke, the hole and the par read left to right on one line:
    // each starts at its place, or a blank's width after the text before
    // it ends when that one is wider than its place allows ("Hole 14" ran
    // into "Par 4").
    const int32_t holeShift = mode == kRangeMode ? 20 : 0;
    // The font is set here as well because the blank is measured next, and with no player rows
    // drawn the lambda has not yet set it.
    FnpSetFont(face, page, kFnpLeft, 0xFFFFFC17u, kShadow, 1, gFnpShadowByMode[Mode()], kShadow);
    const int32_t gap = FnpTextWidth(" ", 1);
    // For a place of 120 and a gap of 4, a text before it ending at 130 moves the start to 134,
    // while one ending at 100 leaves it at 120.
    auto after = [gap](int32_t place, const JW_Rect &before) {
      return before.right > before.left ? std::max(place, before.right + gap) : place;
    };
    lineRects[0] = text(l.originX + l.strokeX, l.originY + l.strokeY, strokeText, 0xFFFFFC17u);
    lineRects[1] = text(after(l.originX + l.holeX + holeShift, lineRects[0]), l.originY + l.holeY, holeText, 0xFFFFFC17u);
    lineRects[2] = mode != kRangeMode
                       ? text(after(l.originX + l.parX, lineRects[1]), l.originY + l.parY, parText, 0xFFFFFC17u)
                       : JW_Rect{};
    // The font alpha is put back to full so that text drawn later by others does not inherit the
    // panel's fade.
    FnpSetAlpha(255);
  }
  ShowRect(rect_, toFront);
}

void HoleInfo::Erase(int32_t toFront) {
  if (!Usable()) return;
  // The rectangles are kept after the copy, so the same area can be erased again and
  // CopyToBackground still knows what to copy.
  for (const JW_Rect *r : {&rect_, &chargeRect}) {
    if (Empty(*r) || (r == &chargeRect && !Charged())) continue;
    JW_CopyWorldRect(&gPageWorlds[gWorkPage], r, ScenePage(), r);
    ShowRect(*r, toFront);
  }
}

int32_t HoleInfo::HitTest(int32_t x, int32_t y, uint32_t) { return JW_PtInRect(x, y, &rect_) ? 1 : 0; }

void HoleInfo::CopyToBackground() {
  for (const JW_Rect *r : {&rect_, &chargeRect})
    if (!Empty(*r) && (r == &rect_ || Charged()))
      JW_CopyWorldRect(&gPageWorlds[gBackgroundPage], r, &gPageWorlds[gWorkPage], r);
}

void HoleInfo::ShowFully() {
  // Alpha is raised before Draw, which paints nothing at 0, and before RestoreBackground, which
  // returns early when asked to clear at 0.
  alpha = 255;
  Draw(1);
  CopyToBackground();
  RestoreBackground(1);
  alpha = 255;
  lastHover = 0;
}

// Paints nothing itself: the next Draw comes out at full strength, and the next Update starts the
// fade delay from the beginning.
void HoleInfo::Invalidate() {
  alpha = 255;
  lastHover = 0;
}

int32_t HoleInfo::Update() {
  if (!Usable()) return 1;
  const uint32_t now = PLAT_GetTickCount();
  // Zero stands for no time yet, so the delay starts at the first Update and not at tick 0.
  if (lastHover == 0) lastHover = now;
  if (HitTest(gMouseX, gMouseY, 0)) {
    if (alpha < 255) ShowFully();
    lastHover = now;
    return 1;
  }
  // Unsigned subtraction stays right when the tick counter wraps: now = 5 and lastHover =
  // 0xFFFFFFFB give 10. Since lastHover does not move during the fade, once the delay is over each
  // further call takes another step, until alpha reaches 0.
  if (alpha > 0 && now - lastHover >= kHoleInfoFadeDelay) {
    alpha = std::max(alpha - kHoleInfoFadeStep, 0);
    // Each step blends over the scene alone, and the blend becomes what the
    // rest of the HUD erases back to.
    if (alpha > 0) {
      Draw(1);
    } else {
      Erase(1);
    }
    CopyToBackground();
    if (alpha == 0) {
      if (!Empty(chargeRect) && Charged())
        JW_CopyWorldRect(&gPageWorlds[gBackgroundPage], &chargeRect, ScenePage(), &chargeRect);
      // The argument 0 writes 1 into the panel's cells, undoing the 0 that ShowFully put there.
      // What the panel may have covered is then redrawn in the steps below.
      RestoreBackground(0);
      // The aim marker may have stood under the panel.
      if (gAimTargetControl) {
        gAimTargetControl->Erase(0);
        gAimTargetControl->Draw(0);
      }
      // So may the hole map and the open settings menu over it.
      if (GameModeBase::IsPrefBit10Set() && !BallOnGreen()) {
        if (gHoleInfoRedrawHoleMap) gHoleInfoRedrawHoleMap();
        RedrawSettingsStrip(0);
      }
      if (GreenReader *reader = TheGreenReader()) {
        reader->Erase(0);
        reader->Draw(0);
      }
    }
  }
  return 1;
}

// No pixels are copied here, only mask cells are written: 0 when clear is nonzero, 1 when it is
// zero. A fully faded panel may give its cells back but not claim them.
void HoleInfo::RestoreBackground(int32_t clear) {
  if (alpha == 0 && clear == 1) return;
  if (Empty(rect_)) return;
  PageMask &mask = HudPageMask(&gPageWorlds[gWorkPage]);
  const JW_Rect whole{0, 0, mask.width, mask.height};
  JW_Rect cells;
  // JW_MarkRectCells receives the cell array and its width but no height, so the rectangle is cut
  // to the page beforehand.
  JW_IntersectRect(&rect_, &whole, &cells);
  if (!Empty(cells) && !mask.cells.empty()) JW_MarkRectCells(mask.cells.data(), &cells, mask.width, clear ? 0 : 1);
  if (Charged() && !Empty(chargeRect) && !mask.cells.empty()) MarkChargeCells(mask, clear ? 0 : 1);
}

// Only the charge art's own pixels belong to the panel: its keyed
// background lets the scene show through and stays the scene's.
void HoleInfo::MarkChargeCells(PageMask &mask, int32_t set) {
  const JW_Rect whole{0, 0, mask.width, mask.height};
  const SHAPE *image = charge.image;
  const int32_t w = charge.width, h = charge.height;
  // Pixels are read one by one only from an unpacked 8-bit image whose size matches the brush. In
  // other cases the whole drawn rectangle is marked, keyed background included.
  const bool keyed = image && !charge.packed && w > 0 && h > 0 && image->type() == SHAPE_TYPE_8 &&
                     image->width() == w && image->height() == h;
  const size_t rowBytes = keyed ? static_cast<size_t>(SHAPE_rowbytes(image)) : 0;
  // The bytes the loop may reach: the header plus full rows. Art 50 high with 200-byte rows needs
  // the header and 10000 bytes more; an imageRoom of 0 skips the comparison.
  const size_t room = static_cast<size_t>(SHAPE_HEADERSIZE) + rowBytes * static_cast<size_t>(h);
  if (!keyed || rowBytes < static_cast<size_t>(w) || (charge.imageRoom != 0 && room > charge.imageRoom)) {
    JW_Rect cells;
    JW_IntersectRect(&chargeRect, &whole, &cells);
    if (!Empty(cells)) JW_MarkRectCells(mask.cells.data(), &cells, mask.width, set);
    return;
  }
  // The art's top-left corner as the draw placed it.
  const int32_t left = static_cast<int32_t>(0.5L * gScreenWidth - 0.5L * w), top = kChargeTop;
  const uint8_t *pixels = image->data();
  for (int32_t row = 0; row < h; ++row) {
    const int32_t y = top + row;
    // Rows outside the drawn part or the mask are passed over, as are columns below, so cells are
    // written only where the art reached the page.
    if (y < chargeRect.top || y >= chargeRect.bottom || y < 0 || y >= mask.height) continue;
    for (int32_t col = 0; col < w; ++col) {
      const int32_t x = left + col;
      if (x < chargeRect.left || x >= chargeRect.right || x < 0 || x >= mask.width) continue;
      if (pixels[static_cast<size_t>(row) * rowBytes + static_cast<size_t>(col)] == kChargeKey) continue;
      // Right and bottom are exclusive, so this rectangle covers exactly one cell.
      JW_Rect one{x, y, x + 1, y + 1};
      JW_MarkRectCells(mask.cells.data(), &one, mask.width, set);
    }
  }
}

void HoleInfo::RedrawPortrait() {
  if (!(flags_ & kUiShown) || gHudOverlayFlag != 1) return;
  if (!Empty(rect_)) JW_CopyWorldRect(&gPageWorlds[gWorkPage], &rect_, ScenePage(), &rect_);
  PresentArt();
  // The argument 0 leaves the result on the work page with its area queued as dirty; the display
  // is not written here.
  Draw(0);
}

UiControl *MakeHoleInfo() {
  auto *panel = new (std::nothrow) HoleInfo;
  if (!panel) return nullptr;
  // Set only after the constructor has finished, so code that runs during construction does not
  // find this panel through gHoleInfoPanel. The destructor clears the pointer if it still names
  // the same panel.
  gHoleInfoPanel = panel;
  return panel;
}
