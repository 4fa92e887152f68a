/*
 * Builds, enters, refreshes and tears down the in-game screen and its HUD pieces. The pieces come
 * from a table of factories and hooks, each tested for null before use, and are kept in globals
 * that Make fills only when empty. EnterGameScreen builds the screen the first time and afterwards
 * resets and redraws the one it has. A failed build and TearDownGameScreen both end in
 * ReleaseBuild, which clears the piece globals so that a later entry can make new ones.
 */
#include "hud/game_screen.h"

#include <algorithm>
#include <new>

#include "course/overlay_shapes.h"
#include "game/flow/current_game.h"
#include "game/flow/player_group.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "hud/game_view.h"
#include "hud/hud_art.h"
#include "hud/hud_bar.h"
#include "hud/hud_seams.h"
#include "hud/shot/replay_buffer.h"
#include "hud/wind_panel.h"
#include "scene/scene_services.h"
#include "sys/archive/archive_mount.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

uint32_t gHudInputEnabled = 0;
uint32_t gHudShown = 0;
uint32_t gChatLinesShown = 0;
uint32_t gHudOverlayFlag = 1;
WINDOW *gTextStrips[2] = {};

UiControl *gAimTargetObject = nullptr;
UiControl *gHoleMap = nullptr;
UiControl *gGreenReader = nullptr;
UiControl *gGolferInset = nullptr;
UiControl *gChatPanel = nullptr;
UiControl *gShotClockPanel = nullptr;
UiControl *gHoleInfo = nullptr;
GamePanelSet gGamePanelSet;

namespace {

void ReleaseBuild();

const GameScreenParts kNoParts{};
// Never null: it starts at the empty table and SetGameScreenParts puts that table back when given
// null, so the code here reads through it without a test.
const GameScreenParts *gParts = &kNoParts;

int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, kInterfaceArtModes - 1); }

constexpr uint32_t kHudTextColour = 0xFF5B5B5B;

// Adds the piece the factory makes when there is none yet; null stays null.
template <typename... A>
UiControl *Make(UiControl *&global, UiControl *(*factory)(A...), A... args) {
  // An existing piece is returned as it is and the factory's arguments are ignored.
  if (!global && factory) global = factory(args...);
  return global;
}

// An absent hook is reported by name instead of being skipped silently.
void Hook(void (*hook)(), const char *name) {
  if (hook)
    hook();
  else
    NotBuiltYet(name);
}

// The status line of the attract demo, centred on the bottom line.
void DrawAttractStatus() {
  const char *text = gMenuBarString[14];
  if (!text || !gFnpFontSet[1]) return;
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  FnpSetFont(gFnpFontSet[1], page, kFnpLeft, 0xFFFFFFFF, 0, 0, 0, 0);
  const int32_t height = FnpLineHeight();
  const JW_Rect line{0, gScreenHeight - height, gScreenWidth, gScreenHeight};
  // The line is restored first so that a new text does not pile up on the old one.
  RestoreScreenRect(&line);
  // The font is set to left alignment, so x is the text's left edge: on a screen 800 wide, a text
  // of 200 starts at 400 - 100 = 300.
  FnpDrawText(gScreenWidth / 2 - FnpTextWidth(text, 255) / 2, gScreenHeight - height, text);
}

void MakeTextStrips() {
  int32_t line = 146;
  if (Mode() <= 2) {
    FnpSetFont(gFnpFontSet[1], nullptr, 0, kHudTextColour, 0, 0, 0, 0);
    line = gFnpFontSet[1] ? FnpLineHeight() : 0;
  } else if (gDisplayModeIndex >= 4) {
    line = 182;
  }
  // A line of 146 gives 233 and one of 182 gives 291, as the cast drops the fraction. With no font
  // loaded the line is 0, and the lower bound keeps the height at 1.
  const int32_t height = std::max<int32_t>(1, static_cast<int32_t>(line * 1.6));
  for (WINDOW *&strip : gTextStrips)
    if (!strip) strip = WINDOW_trycreate(gScreenWidth, height, 16, 1);
}

}  // namespace

GameScreen::~GameScreen() = default;

// The pointer is kept, not a copy, so the table must live as long as it is installed.
void SetGameScreenParts(const GameScreenParts *parts) { gParts = parts ? parts : &kNoParts; }
const GameScreenParts &GameParts() { return *gParts; }

// ---- building --------------------------------------------------------------------------------------

int16_t GamePanelSet::CreateGamePanels(UiScreen *screen, uint32_t info, uint32_t chat) {
  withInfo = info;
  withChat = chat;
  int16_t result = 0;
  if (!gHudBar) {
    gHudBar = new (std::nothrow) HudBar;
    if (!gHudBar) return 2;
    if (gHudBar->Build() != 0) {
      delete gHudBar;
      return 2;
    }
  }
  screen->AddControl(gHudBar);

  // The chat panel is made only for a network game with more than one active player.
  if (chat && gCurrentGame && gCurrentGame->IsNetworkGame() && gCurrentGame->playerGroup &&
      gCurrentGame->playerGroup->CountActivePlayers() > 1)
    if (UiControl *panel = Make(gChatPanel, gParts->chatPanel)) screen->AddControl(panel);

  // This may turn the shot clock on, so it has to run before the test below that decides whether a
  // clock panel is made.
  if (info && gCurrentGame) {
    const uint16_t mode = gCurrentGame->GetGameMode(0);
    if ((mode == 6 || mode == 7) && gParts->internetShotExchangeReady &&
        gParts->internetShotExchangeReady()) gCurrentGame->SetShotClockOn(true);
  }
  if (gCurrentGame && gCurrentGame->IsShotClockOn())
    if (UiControl *clock = Make(gShotClockPanel, gParts->shotClock)) screen->AddControl(clock);
  if (UiControl *hole = Make(gHoleInfo, gParts->holeInfo)) screen->AddControl(hole);
  return result;
}

// Returns 0 or an error code. On an error it only unmounts its archive; what was already built
// stays in the globals for the caller to release.
int16_t InitGameScreen() {
  JW_FileSpec *folder = &gInterfaceArtSpec[Mode()];
  const uint8_t *before = gArchiveMount.archive;
  MountArchiveChecked(kHudArtArchive, folder);
  // The pointer is compared with the one from before the mount, so an archive that was already
  // mounted is not unmounted by done.
  const bool mounted = gArchiveMount.archive && gArchiveMount.archive != before;
  const auto done = [&](int16_t error) {
    if (mounted) UnmountArchive();
    return error;
  };

  if (LoadHudArt(folder) != 0) return done(2);
  LoadFontSet(&gFontsSpec);
  LoadOverlayShapes(folder);

  auto *screen = new (std::nothrow) GameScreen;
  // Stored before Init is checked, so that ReleaseBuild can find and delete a screen whose Init
  // failed.
  gGameScreen = screen;
  if (!screen || screen->Init(12) != 0) return done(2);
  screen->keyboardNav_ = 0;
  screen->stackingOrder_ = 1;

  // The aim target is made before the other pieces but added to the screen after them, further
  // down.
  screen->aimTarget = Make(gAimTargetObject, gParts->aimTarget);
  if (int16_t error = gGamePanelSet.CreateGamePanels(gGameScreen, 1, 1)) return done(error);

  // A braced list is evaluated from left to right, so the pieces are made and then added in the
  // order written.
  for (UiControl *piece : {Make(gHoleMap, gParts->holeMap), Make(gGreenReader, gParts->greenReader),
                           Make(gGolferInset, gParts->golferInset)})
    if (piece) gGameScreen->AddControl(piece);
  // The replay bar is not a control of this screen, which is why ReleaseBuild deletes it
  // separately.
  if (!gReplayBar && gParts->replayBar) gReplayBar = gParts->replayBar();
  if (gAimTargetObject) gGameScreen->AddControl(gAimTargetObject);
  done(0);

  // The HUD counts as shown and open to input only after the whole build has succeeded;
  // GameButton::IsUsable depends on both flags.
  gHudInputEnabled = gHudShown = gChatLinesShown = 1;
  FnpSetFont(gFnpFontSet[1], &gPageWorlds[gWorkPage], kFnpCentre, kHudTextColour, 0, 0, 0, 0);
  MakeTextStrips();
  ReplaySetPlaying(0);
  return 0;
}

void EnterGameScreen() {
  if (!gGameScreen) {
    if (const int16_t error = InitGameScreen(); error != 0) {
      // A half-made build is released before the error is reported, so gGameScreen is null again
      // and the next entry starts from scratch.
      ReleaseBuild();
      JW_ReportError(static_cast<JW_Error>(error), false);
      return;
    }
    gCurrentScreen = gGameScreen;
    gGameScreen->ShowAllControls(0);
    gGameScreen->EnableAllControls(0);
  } else {
    if (const int16_t error = ResetGameScreenPanels(); error != 0)
      JW_ReportError(static_cast<JW_Error>(error), false);
    if (gGolferInset) {
      // The inset is shown first and hidden again at once when the preference bit is set.
      gGolferInset->SetShown(1, 1);
      if (GameModeBase::IsPrefBit12Set()) gGolferInset->SetShown(0, 1);
    }
    if (gWindPanel) gWindPanel->Show(1);
    // The view is presented before the controls are drawn, so they end up on top of it.
    if (gCurrentGame && gCurrentGame->gameView) gCurrentGame->gameView->Present();
    gCurrentScreen = gGameScreen;
    gGameScreen->DrawAll(0);
    if (gAttractDemo) DrawAttractStatus();
  }
  if (gChatPanel && gParts->resetChatLines) gParts->resetChatLines(gChatPanel);
  if (gChatPanel && gParts->reopenChatInput) gParts->reopenChatInput(gChatPanel);
}

int16_t ResetGameScreenPanels() {
  ResetHoleInfo();
  HideHoleInfo();
  UpdateShotPanels(0);
  return 0;
}

void RefreshGameScreen(int32_t presentAll, int32_t forceInset, int32_t hideInset, int32_t viewOption) {
  Hook(gParts->detachFlag, "FlagAnim::Detach");
  const bool low = GameModeBase::IsPrefBit12Set() != 0;
  // An open chat input is closed, and the screen's capture mode ended, before the new frame is
  // rendered.
  if (gCurrentGame && gCurrentGame->IsNetworkGame() && gChatPanel) {
    if (gParts->closeChatInput) gParts->closeChatInput(gChatPanel);
    if (gCurrentScreen) gCurrentScreen->ClearCaptureMode();
  }
  GameView *gameView = gCurrentGame ? gCurrentGame->gameView : nullptr;
  // The saved page is restored before the view is rendered anew.
  if (gameView) gameView->RestoreSavedPage();
  // The render and the control are decided separately: with forceInset and hideInset both 1, the
  // view is rendered with inset true while the golfer inset control stays hidden.
  const bool inset = forceInset || !low;
  if (gCurrentGame) gCurrentGame->RenderView(inset, viewOption != 0);
  // The fresh frame covers the whole page: the bar's strip and art go back
  // into it before the present bakes the HUD, as a turn's first frame has
  // them; the present draws only the bar's pieces.
  if (gHudBar && gHudBar->value_ == 0 && (gHudBar->Flags() & kUiShown) && gHudOverlayFlag == 1) gHudBar->DrawBar(0);
  if (gGolferInset) {
    if (gParts->updateGolferInset) gParts->updateGolferInset(gGolferInset);
    gGolferInset->SetShown(inset && !hideInset ? 1 : 0, 1);
  }
  if (gameView) gameView->Present();
  RedrawHudOverlays(0);
  // The aim goes over the finished frame as a turn draws it: the frame
  // drawn anew has none.
  if (gAimTargetObject) gAimTargetObject->Draw(0);
  if (presentAll) PresentFullScreen();
}

namespace {

// Everything a build made goes; the current screen is cleared only where it
// was the in-game screen or the replay bar.
void ReleaseBuild() {
  if (gReplayBar) {
    // The chat panel can sit in the replay bar as well as in the game screen. It is taken out of
    // each before that screen is deleted, so that neither touches it and it can be deleted once on
    // its own.
    if (gChatPanel) gReplayBar->RemoveControl(gChatPanel);
    if (gCurrentScreen == gReplayBar) gCurrentScreen = nullptr;
    delete gReplayBar;
    gReplayBar = nullptr;
  }
  if (gGameScreen) {
    if (gCurrentScreen == gGameScreen) gCurrentScreen = nullptr;
    // The chat panel is deleted on its own below.
    if (gChatPanel && gGameScreen->RemoveControl(gChatPanel)) --gChatPanel->refCount_;
    delete gGameScreen;
    gGameScreen = nullptr;
  }
  // These pointers are only cleared, not deleted here. Left set, they would make the next build's
  // Make calls hand back old pieces.
  gHoleMap = gGreenReader = gAimTargetObject = nullptr;
  gGolferInset = gShotClockPanel = gHoleInfo = nullptr;
  delete gChatPanel;
  gChatPanel = nullptr;
  gMessagePanel = nullptr;
  // The art goes after the screens and the chat panel, since panels hold pointers to shapes, such
  // as eraseMask.
  FreeOverlayShapes();
  FreeHudArt();
  for (WINDOW *&strip : gTextStrips) {
    if (strip) WINDOW_destroy(strip);
    strip = nullptr;
  }
  FreeHudPageMasks();
  gHudShown = gHudInputEnabled = gChatLinesShown = 0;
}

}  // namespace

void TearDownGameScreen() {
  if (gCurrentGame && gCurrentGame->gameView) gCurrentGame->gameView->RestoreSavedPage();
  // ReleaseBuild knows only the replay bar and the game screen, so another screen left as the
  // current one is deleted here. Such a screen must be on the heap and have no other owner.
  if (gCurrentScreen && gCurrentScreen != gReplayBar && gCurrentScreen != gGameScreen) {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
  }
  ReleaseBuild();
  gCurrentScreen = nullptr;
  ReleaseGreenGrid();
  Hook(gParts->resetCameraMovers, "ResetCameraMovers");
}

// ---- the panels' operations ---------------------------------------------------------------------

void UpdateShotPanels(int32_t redraw) {
  if (!gHudBar) return;
  // Each refresh needs both the piece and its hook. The redraw choice reaches the lie and distance
  // pieces, while the shot bar's caption gets a fixed 1.
  if (gHudBar->lieInfo && gParts->refreshLieInfo) gParts->refreshLieInfo(gHudBar->lieInfo, redraw);
  if (gHudBar->distanceInfo && gParts->refreshDistanceInfo)
    gParts->refreshDistanceInfo(gHudBar->distanceInfo, redraw);
  if (gHudBar->shotBar && gParts->captionShotType) gParts->captionShotType(gHudBar->shotBar, 1);
}

void RedrawLieOrHudBar() {
  if (!gHudBar) return;
  // With a nonzero value only the lie piece is drawn; with 0 the whole bar is.
  if (gHudBar->value_ != 0) {
    if (gHudBar->lieInfo) gHudBar->lieInfo->Draw(0);
  } else {
    gHudBar->Draw(0);
  }
}

// The hole information and the bar are handled independently, so either may be absent. The bar's
// value is set back to 0 before its background is saved from the work page.
void RestoreHudAfterShot() {
  if (gHoleInfo) {
    gHoleInfo->SetValue(0);
    ViewPanels().ShowHoleInfo(1);
  }
  if (gHudBar) {
    gHudBar->SetValue(0);
    gHudBar->SaveBackground(&gPageWorlds[gWorkPage], 0);
  }
}

void HideHoleInfo() {
  // The hole information exists only if the table has a factory for it, so these helpers do
  // nothing without it.
  if (gHoleInfo) gHoleInfo->SetShown(0, 0);
}
void DrawHoleInfo() {
  if (gHoleInfo) gHoleInfo->Draw(0);
}
void ResetHoleInfo() {
  if (gHoleInfo && gParts->resetHoleInfo) gParts->resetHoleInfo(gHoleInfo);
}
