/*
 * Counts a turn's seconds down from a start tick and paints them on a clock face with a plate and
 * a caption. Start records the tick, Update repaints when the seconds left differ from those last
 * shown, and reaching zero only raises timedOut; OnTimeOut has to be called to count the
 * infraction, tell the other machines and apply the penalty. IsRunning gates counting, drawing and
 * erasing alike. Draw leaves the painted area in rect_ for Erase to restore from the background
 * page. LoadArt stops the clock, so it must come before Start.
 */
#include "hud/clock/shot_clock.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/modes/four_ball.h"
#include "game/online/internet_player.h"
#include "gfx/cora/blit.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_art.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/util/util.h"
#include "ui/dialog.h"
#include "ui/game_text.h"

ShotClock *TheShotClock() { return dynamic_cast<ShotClock *>(gShotClockPanel); }
ShotClockServices gShotClockServices;

namespace {

constexpr uint16_t kPracticeMode = 1, kRangeMode = 11;
constexpr uint16_t kInternetModeA = 6, kInternetModeB = 7;
constexpr uint32_t kInfractionMessageSize = 8;  // code, then one word (0)

int32_t Mode() { return std::clamp(gDisplayModeIndex, 0, 4); }

bool IsEmpty(const JW_Rect &r) { return r.right <= r.left || r.bottom <= r.top; }

constexpr JW_Rect kNoRect{0, 0, 0, 0};

void Join(JW_Rect &into, const JW_Rect &r) {
  if (IsEmpty(r)) return;
  // An empty area is replaced, not merged: a union with {0, 0, 0, 0} would stretch the result to
  // the screen's top left corner.
  if (IsEmpty(into)) {
    into = r;
    return;
  }
  into = {std::min(into.left, r.left), std::min(into.top, r.top), std::max(into.right, r.right),
          std::max(into.bottom, r.bottom)};
}

uint32_t Now() {
  const uint32_t now = PLAT_GetTickCount();
  // Zero is reserved in startTick for a stopped clock and in lastTick for no update yet, so a tick
  // count of 0 is passed on as 1.
  return now == 0 ? 1 : now;
}

int32_t CurrentSeat() {
  const GameModeBase *game = gCurrentGame;
  if (!game || !gCurrentPlayer) return -1;
  const uint16_t seat = game->IndexOfPlayer(gCurrentPlayer);
  return seat < kShotClockPlayers ? seat : -1;
}

void LoadFont(JW_Handle *font, const char *name) {
  if (FnpLoadFont(font, &gFontsSpec, name, 0) != kFnpOk) {
    *font = 0;
    JW_ReportError(static_cast<JW_Error>(7), false);
  }
}

void Present(const JW_Rect &r, int32_t present) {
  if (IsEmpty(r)) return;
  if (present)
    JW_CopyWorldRect(gCurrentDisplayWorld, &r, &gPageWorlds[gWorkPage], &r);
  else
    JW_AddDirtyRect(&r);
}

// The texts of the infraction counts 1-5, with what the game says when the
// text file has none.
const char *InfractionText(uint32_t count) {
  switch (count) {
    case 1: return gFirstShotClockInfraction ? gFirstShotClockInfraction : "ran out of time: a warning.";
    case 2: return gSecondShotClockInfraction ? gSecondShotClockInfraction : "ran out of time again: a last warning.";
    case 3: return gThirdShotClockInfraction ? gThirdShotClockInfraction : "ran out of time: one penalty stroke.";
    case 4: return gFourthShotClockInfraction ? gFourthShotClockInfraction : "ran out of time: two penalty strokes.";
    default: return gFifthShotClockInfraction ? gFifthShotClockInfraction : "ran out of time once too often.";
  }
}

void TellOtherMachines() {
  if (!CommManagerExists() || !gGameComm.sendGameData) return;
  uint8_t message[kInfractionMessageSize] = {};
  const uint32_t code = kGolfShotClockInfraction;
  // The code is written lowest byte first. The second word stays 0, so the message carries no
  // seat.
  for (int i = 0; i < 4; ++i) message[i] = static_cast<uint8_t>(code >> (8 * i));
  gGameComm.sendGameData(message, kInfractionMessageSize);
}

// The page that holds the 3-D view alone while the game view keeps its
// frame with the HUD as the background; null while it keeps none.
JW_GraphicsWorld *ScenePageUnderHud() {
  const GameView *view = gCurrentGame ? gCurrentGame->gameView : nullptr;
  if (!view || !view->pageSaved) return nullptr;
  return &gPageWorlds[std::clamp<int32_t>(view->savedPageIndex, 0, 2)];
}

// The fifth infraction takes the player out of the round.
void Disqualify(GameModeBase &game, GolfPlayer &player, int32_t seat) {
  StartTimeout(nullptr, 0);
  if (game.IsNetworkGame()) {
    const uint16_t mode = game.GetGameMode(0);
    if (mode == kInternetModeA || mode == kInternetModeB) {
      PostGolfMessage(kGolfDiscardCheckpoint, 0);
      // The tournament service hears that this round ends unfinished.
      if (InterNetPlayer *online = CurrentInternetPlayer()) online->SendRoundState(kRoundQuit);
    }
    PostGolfMessage(kGolfQuitGame, 0);
    return;
  }
  // A pair's holes stay with the partner who plays on.
  if (game.passHolesToPartner) game.passHolesToPartner(game, seat);
  // The flag is set before the players are counted, so the count below already sees this player as
  // out. The round ends only when nobody is left.
  player.record.flags |= kGolferOutOfPlay;
  const PlayerGroup *group = game.playerGroup;
  if (!group || group->CountActivePlayers() == 0) PostGolfMessage(kGolfQuitGame, 0);
}

}  // namespace

ShotClock::ShotClock() {
  kind_ = kUiKindShotClock;
  BrushClear(&plate);
  for (Brush &b : faces) BrushClear(&b);
  faceRect = plateRect = kNoRect;
  rect_ = kNoRect;
}

ShotClock::~ShotClock() {
  BrushFree(&plate);
  for (Brush &b : faces) BrushFree(&b);
  FnpFreeFont(&digitFont);
  FnpFreeFont(&labelFont);
  if (gShotClockPanel == this) gShotClockPanel = nullptr;
}

int16_t ShotClock::LoadArt() {
  // The brushes are freed before they are loaded, so this can run again after a change of display
  // mode. A frame that fails leaves a cleared brush and the others still load.
  BrushFree(&plate);
  BrushClear(&plate);
  for (Brush &b : faces) {
    BrushFree(&b);
    BrushClear(&b);
  }
  if (ShapeFile *art = GetHudArtFile(kHudArtShotClockSlot)) {
    if (art->GetFrameShape(1, &plate, 0, 1) != 0 || BrushLock(&plate) != 0) {
      BrushFree(&plate);
      BrushClear(&plate);
    }
    for (uint32_t k = 0; k < kShotClockFaces; ++k)
      if (art->GetFrameShape(2 + k, &faces[k], 0, 1) != 0 || BrushLock(&faces[k]) != 0) {
        BrushFree(&faces[k]);
        BrushClear(&faces[k]);
      }
  }
  const ShotClockLayout &l = kShotClockLayout[Mode()];
  FnpFreeFont(&digitFont);
  FnpFreeFont(&labelFont);
  LoadFont(&digitFont, l.digitFont);
  LoadFont(&labelFont, l.captionFont);
  startTick = lastTick = timedOut = copiedToBack = 0;
  shownSeconds = kShotClockNone;
  return digitFont && labelFont ? 0 : 7;
}

void ShotClock::Start() {
  startTick = Now();
  // With no last tick the first Update measures no pause, and with no shown seconds it finds a
  // difference and paints at once.
  lastTick = 0;
  shownSeconds = kShotClockNone;
  timedOut = 0;
}

// timedOut is left as it is, so IsTimedOut still answers for the turn after the clock has stopped.
// Start, LoadArt and OnTimeOut clear it.
void ShotClock::Stop() {
  shownSeconds = kShotClockNone;
  startTick = 0;
  lastTick = 0;
}

// Draw and Erase ask this too, so once it turns false neither of them touches the page, and digits
// already painted are not removed by Erase.
bool ShotClock::IsRunning() const {
  GameModeBase *game = gCurrentGame;
  const GolfPlayer *player = gCurrentPlayer;
  if (!game || !player || startTick == 0) return false;
  if (!game->IsLocalPlayersTurn() || !(player->record.flags & kGolferSelected)) return false;
  if (!(flags_ & kUiShown) || !gHudInputEnabled) return false;
  const uint16_t mode = game->GetGameMode(0);
  return mode != kPracticeMode && mode != kRangeMode;
}

void ShotClock::SetBackWindow(JW_GraphicsWorld *window, uint16_t value) {
  backWindow = window;
  backValue = value;
  // A new window has no plain clock in it yet, so the next Draw or Erase puts one there.
  copiedToBack = 0;
}

uint32_t ShotClock::RemainingSeconds() const {
  const uint32_t allowed = gCurrentGame ? gCurrentGame->shotClockSeconds : 60;
  if (startTick == 0) return allowed;
  // Started seconds do not count as used: with 60 allowed, 12,999 ms give 12 used and 48 left. The
  // unsigned subtraction also holds when the tick counter wraps.
  const uint32_t used = (Now() - startTick) / 1000;
  return used >= allowed ? 0 : allowed - used;
}

int32_t ShotClock::Update() {
  const uint32_t now = Now();
  const uint32_t delta = lastTick == 0 ? 0 : now - lastTick;
  // This is recorded while the clock runs as well, or the first delta of a pause would include all
  // the time played before it.
  lastTick = now;
  // A dialog's time is not the player's: the clock stands under it.
  if (gDialogOpen || !IsRunning()) {
    // The clock stands still while the player may not swing.
    if (startTick != 0) startTick += delta;
    return 1;
  }
  const uint32_t remaining = RemainingSeconds();
  if (remaining != shownSeconds) {
    shownSeconds = remaining;
    // The old digits have to go before the new ones are drawn. Only Draw presents, so the screen
    // does not show the gap between them.
    Erase(0);
    Draw(1);
  }
  if (shownSeconds == 0 && !timedOut) timedOut = 1;
  return 1;
}

void ShotClock::Draw(int32_t present) {
  if (!IsRunning()) return;
  shownSeconds = RemainingSeconds();
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  const ShotClockLayout &l = kShotClockLayout[Mode()];
  const int32_t seat = CurrentSeat();
  const uint32_t count = seat >= 0 ? gCurrentGame->GetShotClockInfractions(static_cast<uint32_t>(seat)) : 0;
  // Frames begin at 2 and the array at 0: no infractions give frame 2 and faces[0], nine give
  // frame 7 and faces[5]. Without a valid seat the count is 0.
  Brush &face = faces[FaceFrame(count) - 2];
  BrushDrawClipped(&face, page, l.faceX, l.faceY, &faceRect, nullptr);
  rect_ = kNoRect;
  Join(rect_, faceRect);
  const int32_t plateX = l.faceX + l.plateDx, plateY = l.faceY + l.plateDy;
  BrushDrawClipped(&plate, page, plateX, plateY, &plateRect, nullptr);
  Join(rect_, plateRect);
  if (labelFont && gShotClockString) {
    FnpSetFont(labelFont, page, kFnpCentre, kShotClockWhite, 0, 0, 1, 0xFF000000u);
    // The caption is centred on the plate as it was drawn; if that area is empty, the layout
    // position stands in, so the text still appears.
    const int32_t cx = !IsEmpty(plateRect) ? (plateRect.left + plateRect.right) / 2 : plateX;
    const int32_t cy = (!IsEmpty(plateRect) ? plateRect.top : plateY) + l.captionDy;
    FnpDrawText(cx, cy, gShotClockString);
    JW_Rect caption;
    FnpTextRect(cx, cy, gShotClockString, &caption, -1, -1);
    Join(rect_, caption);
  }
  const uint32_t allowed = gCurrentGame ? gCurrentGame->shotClockSeconds : 60;
  // The limit also keeps kShotClockNone from being written as a number. Seconds are not split into
  // minutes: 7 gives :07 and 75 gives :75.
  if (digitFont && shownSeconds <= allowed) {
    char digits[16];
    std::snprintf(digits, sizeof digits, ":%02u", shownSeconds);
    shownColour = DigitColour(shownSeconds);
    FnpSetFont(digitFont, page, kFnpCentre, shownColour, 0, 0, 0, 0);
    const int32_t cx = !IsEmpty(faceRect) ? (faceRect.left + faceRect.right) / 2 : l.faceX;
    const int32_t cy = (!IsEmpty(faceRect) ? faceRect.top : l.faceY) + l.digitsDy;
    FnpDrawText(cx, cy, digits);
    JW_Rect text;
    FnpTextRect(cx, cy, digits, &text, -1, -1);
    Join(rect_, text);
  }
  Present(rect_, present);
  CopyToBack();
}

void ShotClock::CopyToBack() {
  if (!backWindow || copiedToBack) return;
  // The plate and the face with no infractions, without digits, go into the
  // kept page once: erasing the digits then leaves a plain clock, not the
  // seconds the page was kept with. The digits reach past the face's ring
  // and show through its glass: the view alone goes under it first.
  if (JW_GraphicsWorld *scene = ScenePageUnderHud(); scene && scene != backWindow && !IsEmpty(rect_))
    JW_CopyWorldRect(backWindow, &rect_, scene, &rect_);
  const ShotClockLayout &l = kShotClockLayout[Mode()];
  // This area is not kept: rect_ must go on describing what Draw painted on the work page, digits
  // and caption included.
  JW_Rect drawn;
  BrushDrawClipped(&faces[0], backWindow, l.faceX, l.faceY, &drawn, nullptr);
  BrushDrawClipped(&plate, backWindow, l.faceX + l.plateDx, l.faceY + l.plateDy, &drawn, nullptr);
  copiedToBack = 1;
}

void ShotClock::Erase(int32_t present) {
  if (!IsRunning() || IsEmpty(rect_)) return;
  // The plain clock must be in the kept page before the copy below, which may read from that same
  // page.
  CopyToBack();
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &rect_, &gPageWorlds[gBackgroundPage], &rect_);
  Present(rect_, present);
}

void ShotClock::OnTimeOut() {
  GameModeBase *game = gCurrentGame;
  GolfPlayer *player = gCurrentPlayer;
  // Both are reset before the early return, so one late shot is not counted again even when no
  // seat is found.
  shownSeconds = kShotClockNone;
  timedOut = 0;
  const int32_t seat = CurrentSeat();
  if (!game || !player || seat < 0) return;
  game->IncShotClockInfractions(static_cast<uint32_t>(seat));
  TellOtherMachines();
  // The message goes over the clean picture of the round.
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &gScreenRect, &gPageWorlds[gBackgroundPage], &gScreenRect);
  if (gCurrentDisplayWorld) JW_CopyWorldRect(gCurrentDisplayWorld, &gScreenRect, &gPageWorlds[gWorkPage], &gScreenRect);
  // The count is read after the increment, so a first offence gives 1. Above 5 there is no message
  // and no further penalty.
  const uint32_t count = game->GetShotClockInfractions(static_cast<uint32_t>(seat));
  if (count > 5) {
    if (gShotClockServices.refreshHoleInfo) gShotClockServices.refreshHoleInfo(seat);
    return;
  }
  char text[256];
  std::snprintf(text, sizeof text, "%s %s", player->record.name, InfractionText(count));
  if (gShotClockServices.showMessage) gShotClockServices.showMessage(text);
  if (count < 5) {
    // The strokes add up: a player at four infractions has taken 1 + 2 = 3 in all. They are added
    // before the refresh, so the panel can show the new total.
    if (count == 3) player->AddStroke(1, 0);
    if (count == 4) player->AddStroke(2, 0);
    if (gShotClockServices.refreshHoleInfo) gShotClockServices.refreshHoleInfo(seat);
    return;
  }
  Disqualify(*game, *player, seat);
}

UiControl *MakeShotClock() {
  ShotClock *clock = new (std::nothrow) ShotClock;
  if (!clock) return nullptr;
  gShotClockPanel = clock;
  // The result is not checked, because Draw leaves out text whose font is missing and the
  // countdown needs no art.
  clock->LoadArt();
  return clock;
}

void UpdateShotClock() {
  // The chat field calls this too. A second call in the same frame does no harm to the count,
  // since Update measures only the time since the previous call.
  if (ShotClock *clock = TheShotClock()) clock->Update();
}
