// The in-game screen: while a round is shown it is the interface's current
// screen and holds every in-game control. Entering a round builds it once
// (the HUD art, the fonts, the aim target, the HUD bar with its panels, the
// hole map, the green reader, the golfer inset and the replay bar); the next
// holes only reset and redraw it; the end of the round tears it all down.
//
// The HUD pieces that are built elsewhere come from the factories of
// GameScreenParts; a factory that is not there (or answers null) leaves its
// piece out, which is no failure.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "ui/screen_manager.h"
#include "ui/ui_screen.h"

class UiControl;
class HudBar;
struct WINDOW;

class GameScreen : public UiScreen {
 public:
  ~GameScreen() override;
  UiControl *aimTarget = nullptr;  // gAimTargetObject
};

// gGameScreen and gReplayBar (ui/screen_manager.h) hold the screen and the
// replay bar while they exist.
extern uint32_t gHudInputEnabled;  // the HUD panels take input (a swing clears it)
extern uint32_t gHudShown;         // the in-game interface is built and up
extern uint32_t gChatLinesShown;   // the chat panel's timed lines may show
// Set by the player's frame: 1 while the player addresses the ball, 0 while
// the shot plays; the HUD bar draws only while it is 1.
extern uint32_t gHudOverlayFlag;
// The two work strips of the shot banners: screen-wide, 1.6 HUD lines high.
extern WINDOW *gTextStrips[2];

// The objects of the in-game screen built by other parts of the interface.
// Each factory makes its piece (with its art) or answers null; the meter's
// adds itself and its buttons to the bar. The operations act on the pieces
// that exist and may be null.
struct GameScreenParts {
  UiControl *(*aimTarget)();
  UiControl *(*holeMap)();
  UiControl *(*greenReader)();
  UiControl *(*golferInset)();
  UiScreen *(*replayBar)();
  UiControl *(*chatPanel)();
  UiControl *(*shotClock)();
  UiControl *(*holeInfo)();
  UiControl *(*swingMeter)(HudBar *bar);
  UiControl *(*shotBar)(HudBar *bar);
  UiControl *(*iconButton)(HudBar *bar, int32_t kind);
  UiControl *(*settingsMenu)(HudBar *bar);
  UiControl *(*rangeLieMenu)(HudBar *bar);
  UiControl *(*lieInfo)(HudBar *bar);
  UiControl *(*distanceInfo)(HudBar *bar);
  // The hole information panel back to the hole's start.
  void (*resetHoleInfo)(UiControl *holeInfo);
  // The lie and distance panels refresh; the shot bar re-captions its shot type.
  void (*refreshLieInfo)(UiControl *lieInfo, int32_t redraw);
  void (*refreshDistanceInfo)(UiControl *distanceInfo, int32_t redraw);
  void (*captionShotType)(UiControl *shotBar, int32_t redraw);
  // The golfer inset follows the current player; the chat panel's input
  // line closes and its line state resets.
  void (*updateGolferInset)(UiControl *inset);
  void (*closeChatInput)(UiControl *chat);
  void (*resetChatLines)(UiControl *chat);
  // An input line the game closed (a shot, a dialog) opens again.
  void (*reopenChatInput)(UiControl *chat);
  // The swing meter: a calibration screen is up; its key; its face and the
  // shot bar's club art into a page's mask layer (page null: the drawing
  // page's, put back).
  int32_t (*calibrationUp)();
  void (*meterKey)(UiControl *meter, uint32_t key);
  void (*meterFaceMask)(UiControl *meter, JW_GraphicsWorld *page, int32_t flag);
  void (*clubArtMask)(UiControl *shotBar, JW_GraphicsWorld *page, int32_t flag);
  // The Internet modes' shot exchange is connected and has more than one
  // row (the shot clock is turned on for it).
  int32_t (*internetShotExchangeReady)();
  // The flag animation lets go of the view; the camera movers go back to
  // their start (both recorded as not built while absent).
  void (*detachFlag)();
  void (*resetCameraMovers)();
  // The settings menu: its list is open; the list fires its entry; the
  // range lie menu fires.
  int32_t (*settingsListOpen)(UiControl *menu);
  void (*fireSettingsList)(UiControl *menu);
  void (*fireRangeLieMenu)(UiControl *menu);
};
// Null puts back the empty set (every piece left out).
void SetGameScreenParts(const GameScreenParts *parts);
const GameScreenParts &GameParts();

// The pieces, null while not built.
extern UiControl *gAimTargetObject;  // the aim target (gAimTarget is the ball's aim point)
extern UiControl *gHoleMap;
extern UiControl *gGreenReader;
extern UiControl *gGolferInset;
extern UiControl *gChatPanel;
extern UiControl *gShotClockPanel;
extern UiControl *gHoleInfo;

// Which panels the last CreateGamePanels made.
struct GamePanelSet {
  uint32_t withInfo = 0;
  uint32_t withChat = 0;
  // Adds the HUD bar, the chat panel (with a turn order and more than one
  // active player), the shot clock (with the shot-clock option) and the hole
  // information panel to the screen. 0, or 2 when memory ran out.
  int16_t CreateGamePanels(UiScreen *screen, uint32_t info, uint32_t chat);
};
extern GamePanelSet gGamePanelSet;

// 0, or 2 when memory ran out; a missing art file ends the program.
int16_t InitGameScreen();
void EnterGameScreen();
int16_t ResetGameScreenPanels();
void RefreshGameScreen(int32_t presentAll, int32_t forceInset, int32_t hideInset, int32_t viewOption);
void TearDownGameScreen();
void UpdateShotPanels(int32_t redraw);
void RedrawLieOrHudBar();
void RestoreHudAfterShot();
void HideHoleInfo();
void DrawHoleInfo();
void ResetHoleInfo();
