/*
 * Builds the main menu, starts the idle demo, and gives other front-end screens their helpers for
 * captions, buttons, lists and background copying. OpenMainMenu deletes the old screen, makes a
 * MainMenuScreen, stores it in gMainMenuScreen and gCurrentScreen and fills it with controls,
 * whose actions lead on to FrontEnd(), LaunchGame, the movie or the way out. While the menu is up,
 * Update weighs gFrameTick against demoDeadline_ and gLastInputTick; once both waits are over it
 * prepares a practice game and posts a click of gPlayNowButton, so demo and player start a game by
 * the same road.
 */
#include "frontend/main_menu.h"

#include <new>

#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "frontend/credits.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/game_seams.h"
#include "game/mode_factory.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/cmdline.h"
#include "sys/datafolders.h"
#include "sys/frame_due.h"
#include "sys/golf_prefs.h"
#include "sys/trace_stage.h"
#include "sys/util/rand.h"
#include "ui/controls/image_button.h"
#include "ui/controls/message_box.h"
#include "ui/controls/push_button.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

MainMenuScreen *gMainMenuScreen = nullptr;
GenericControl *gPlayNowButton = nullptr;

namespace {

constexpr int kTitleFont = 20;     // aurora45
constexpr int kSubtitleFont = 9;   // aurora18
constexpr int kButtonFont = 13;    // aurora26
constexpr int kTextStyleFont = 4;  // aurora11
constexpr int kHoles = 18;

// Each button says in the trace that it was the one pressed: the main road
// checks that a click lands on the button drawn under it.
int32_t GameModeScreen(GenericControl *) {
  TraceStage("main menu: New Game");
  FrontEnd().openGameModeScreen();
  return 0;
}
int32_t NetworkPlay(GenericControl *) {
  TraceStage("main menu: Online Games");
  FrontEnd().startNetworkPlay(0);
  return 0;
}
int32_t TeamCup(GenericControl *) {
  TraceStage("main menu: Team Cup");
  FrontEnd().openTeamCup();
  return 0;
}
int32_t SavedGames(GenericControl *) {
  TraceStage("main menu: Saved Games");
  FrontEnd().openSavedGames();
  return 0;
}
int32_t Preferences(GenericControl *) {
  TraceStage("main menu: Options");
  FrontEnd().openPreferences();
  return 0;
}

// The table in OpenMainMenu points at the caption and help variables, not at their texts, so the
// texts are read when the buttons are made.
struct MenuButton {
  int32_t x, y;
  const char *const *caption;
  uint8_t align;
  ControlAction action;
  const char *const *help;
  int helpIndex;  // counted from 1 in a help array, 0 for a single text
};

}  // namespace

void HideFrontEndScreen() {
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  JW_GraphicsWorld *background = &gPageWorlds[gBackgroundPage];
  if (page->window && background->window) {
    // Other screens hide through here with no main menu alive; the line is then 8 rows above the
    // bottom, 592 on a screen 600 high.
    const int32_t anchor = gMainMenuScreen ? gMainMenuScreen->helpAnchorY_ : gScreenHeight - 8;
    const JW_Rect above = {0, 0, gScreenWidth, anchor};
    JW_CopyWorldRect(page, &above, background, &above);
  }
  JW_AddDirtyRect(&gScreenRect);
}

void CopyBackgroundToPage() {
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  JW_GraphicsWorld *background = &gPageWorlds[gBackgroundPage];
  if (page->window && background->window) JW_CopyWorldRect(page, &gScreenRect, background, &gScreenRect);
}

PushButton *AddMenuButton(ZelMenu *menu, int32_t x, int32_t y, const char *caption, int sizeFont, uint8_t alignment,
                          const char *help) {
  auto *b = new (std::nothrow) PushButton(x, y, caption, menu->SizeFont(sizeFont), menu, 0, alignment, 0, 3,
                                          kUiEnabled | kUiShown, 0, nullptr);
  if (!b) return nullptr;
  // Goes before the assignment, which overwrites clickSound_.
  b->ReleaseSound();
  b->clickSound_ = GetMenuSound(1);
  // A button the menu refuses is still ours and is deleted here; after a success this code must
  // not delete it.
  if (menu->AddControl(b) != 0) {
    delete b;
    return nullptr;
  }
  if (help) menu->SetControlHelp(b, help, -1, -1);
  return b;
}

PushButton *AddMenuText(ZelMenu *menu, int32_t x, int32_t y, const char *caption, int sizeFont, uint8_t alignment,
                        const MenuColours &c, int32_t (*action)(GenericControl *), const char *help) {
  PushButton *b = AddMenuButton(menu, x, y, caption, sizeFont, alignment, help);
  if (!b) return nullptr;
  b->SetColours(c.normal, c.disabled, c.focused, c.pressed);
  b->SetAction(action);
  return b;
}

TreeListBox *AddMenuList(ZelMenu *menu, int32_t x, int32_t y, int32_t rows, int32_t width, int32_t pitch, int sizeFont,
                         uint32_t style, uint32_t flags, const MenuColours &c, ListAction action, const char *help) {
  auto *list = new (std::nothrow) TreeListBox(x, y, rows, menu->SizeFont(sizeFont), menu, style, 0, 0, kUiKindListBox,
                                              flags, kStyleOwnItemText, 0);
  if (!list) return nullptr;
  if (menu->AddControl(list) != 0) {
    delete list;
    return nullptr;
  }
  // Colours, width and row height are set once the menu has taken the list, so a refused list is
  // dropped before any of this work.
  list->SetColours(c.normal, c.disabled, c.focused, c.pressed);
  list->SetWidth(width);
  list->SetRowHeight(pitch);
  list->activateOnArrows_ = 1;
  list->SetListAction(action);
  list->ReleaseSound();
  list->clickSound_ = GetMenuSound(1);
  menu->SetControlHelp(list, help, -1, -1);
  return list;
}

void AddMainMenuHotspot(ZelMenu *menu) {
  auto *logo = new (std::nothrow) HotspotButton(menu, kUiKeyEscape, 0, 3, kUiEnabled | kUiShown, 0, nullptr);
  if (!logo) return;
  logo->SetRect(50, 20, 260, 190);
  // The action deletes gCurrentScreen, normally the very menu that holds this button, so nothing
  // may use the button after its click.
  logo->SetAction(OpenMainMenu);
  if (menu->AddControl(logo) != 0)
    delete logo;
  else
    menu->SetControlHelp(logo, gGoMainMenuHelp, -1, -1);
}

MainMenuScreen::MainMenuScreen() : ZelMenu("bgmain.dct", "logoanim.fsh", -4, -16, MainArchive(), 0, 0) {
  if (gCurrentGame) gCurrentGame->SelectCourseByName();
  GetCourseVideoSpec();
  // The first demo is at least a minute off even if the last input is long past: a menu made at
  // tick 100000 waits until after 160000.
  demoDeadline_ = gFrameTick + kDemoIdleMs;
  CopyBackgroundToPage();
  leftRightNav_ = 1;
}

// The menu pointer is cleared only if it still names this screen. The button pointer goes too, so
// that PlayNowClicked and StartAttractDemo never meet a button of a deleted menu.
MainMenuScreen::~MainMenuScreen() {
  if (gMainMenuScreen == this) gMainMenuScreen = nullptr;
  gPlayNowButton = nullptr;
}

void MainMenuScreen::Show(int32_t) { ZelMenu::Show(0); }

void MainMenuScreen::Hide(int32_t) { HideFrontEndScreen(); }

int32_t MainMenuScreen::OnKeyDown(uint32_t key) {
  // The base menu has the first say; Escape and Enter get their meaning here only when it left the
  // key unused.
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEscape) {
    // On yes this deletes the current screen, which is this one, so no member may be touched after
    // it.
    ConfirmQuit(nullptr);
    return 1;
  }
  if (key == kUiKeyEnter) {
    FrontEnd().openGameModeScreen();
    return 1;
  }
  return 0;
}

int32_t MainMenuScreen::TryAttractDemo() {
  if (!gCurrentGame || !gCurrentGame->playerGroup) return -1;
  const uint32_t golfer = gCurrentGame->playerGroup->PickUnusedRosterGolfer(1);
  // The course files are asked for only when the golfer's file is there, as && stops at the first
  // failure.
  if (EnsureGolferFile(static_cast<int>(golfer), false, false, true) && EnsureCourseFiles(false))
    return static_cast<int32_t>(golfer);
  return -1;
}

// Relies on TryAttractDemo having just found gCurrentGame and its player group, since neither is
// checked again. The players and course selection must be set before CreateGameForMode, which
// takes them over.
void MainMenuScreen::StartAttractDemo(uint32_t golfer) {
  FrontEnd().stopAmbienceAndMusic();
  PlayerGroup *group = gCurrentGame->playerGroup;
  // Clears the in-use bit of each player present, before the demo golfer is put in place 0.
  for (int i = 0; i < kGroupPlayers; ++i)
    if (GolfPlayer *p = group->GetPlayer(i)) p->record.flags &= ~kGolferInUse;
  gCurrentGame->courseSelection.SetCurrentPlayerIndex(0);
  GolferRecord record;
  CreateGolferFromRoster(golfer, 0, &record);
  if (GolfPlayer *first = group->GetPlayer(0)) {
    first->InitFromGolfer(golfer, &record);
    first->record.flags &= ~kGolferOutOfPlay;
  }
  GolferRecord::Release(&record);
  // The practice game takes the players, course and holes over.
  CreateGameForMode(kModePractice);
  // Read again, because the game in gCurrentGame before the call is not the one to set up from
  // here on.
  GameModeBase *game = gCurrentGame;
  if (!game) return;
  game->SetComputerSkill(kDemoSkill);
  // Holes count from 0 to 17. A draw of 40 gives 40 % 18 = 4: mask 1 << 4 = 16, current and first
  // hole 4, one hole to play.
  const uint16_t hole = static_cast<uint16_t>(Rand15() % kHoles);
  FrontEnd().setPracticeHoleMask(game, 1u << hole);
  game->courseSelection.currentHole = hole;
  game->courseSelection.firstHole = hole;
  game->courseSelection.holeCount = 1;
  // Posted, not called, so that Update returns before the click is handled and the launch does not
  // run inside it.
  if (gPlayNowButton)
    PLAT_PostMessage(gQueueWindow, kDeferredClickMessage, kDeferredClickId, gPlayNowButton->ClickHandle());
}

int32_t MainMenuScreen::Update() {
  if (gDisplayDowngraded) {
    // Cleared before the box opens, so an Update that runs while it is up does not open a second
    // one.
    gDisplayDowngraded = 0;
    ShowMessageBox(gVideoDowngradedStr, 1, 0, nullptr, 0, nullptr);
  }
  // Two waits must be over: the deadline and a full minute without input. The signed difference
  // survives a wrap of the tick counter: deadline 0xFFFFFF00 and tick 0x00000100 give 0x200, 512
  // ticks past.
  if (!gAttractDemo && !gNoAttractDemo && static_cast<int32_t>(gFrameTick - demoDeadline_) > 0 &&
      gFrameTick - gLastInputTick > kDemoIdleMs) {
    const int32_t golfer = TryAttractDemo();
    if (golfer >= 0) {
      // Set before the set-up begins, so that later updates skip both demo blocks.
      gAttractDemo = 1;
      StartAttractDemo(static_cast<uint32_t>(golfer));
      return 1;
    }
    // A failed try costs another minute; without this the files would be looked for on each
    // update.
    demoDeadline_ = gFrameTick + kDemoIdleMs;
  }
  if (!gAttractDemo && !gNoAttractDemo) {
    // The first tick at which both tests above can pass; the + 1 is there because they ask for
    // more than, not equal to. Last input 10000 and deadline 65000 give 70001; last input 2000
    // gives 62001, so 65001 is taken.
    const uint32_t idleEnds = gLastInputTick + kDemoIdleMs + 1;
    FrameDueAt(static_cast<int32_t>(idleEnds - demoDeadline_) > 0 ? idleEnds : demoDeadline_ + 1);
  }
  return ZelMenu::Update();
}

int32_t OpenMainMenu(GenericControl *) {
  JW_WaitForClick();
  FrontEnd().startShellMusic();
  FrontEnd().applyMusicPrefs();
  // Must come before the new menu is made and stored: the destructor of an old main menu clears
  // gPlayNowButton and would wipe the new button's pointer.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  auto *menu = new (std::nothrow) MainMenuScreen;
  if (!menu) return 0;
  gMainMenuScreen = menu;
  gCurrentScreen = menu;
  FnpSetFont(menu->SizeFont(kTextStyleFont), &gPageWorlds[gWorkPage], kFnpLeft, 0xFF000000u, 0, 0, 1, 0xFF9E9E9Eu);

  const uint32_t shown = kUiEnabled | kUiShown;
  // Takes over a ready-made button. False means that it is null or already deleted, so the caller
  // must not use it then.
  auto add = [menu](PushButton *button, const char *help) {
    if (!button) return false;
    button->ReleaseSound();
    button->clickSound_ = GetMenuSound(1);
    if (menu->AddControl(button) != 0) {
      delete button;
      return false;
    }
    if (help) menu->SetControlHelp(button, help, -1, -1);
    return true;
  };
  if (auto *title = new (std::nothrow) PushButton(775, 75, gStrMainMenu, menu->SizeFont(kTitleFont), menu, 0,
                                                  kFnpRight, 0, 3, shown, 0, nullptr)) {
    title->SetColours(0xFF00308F, 0xFF9E9E9E, 0xFFD40139, 0xFF00308F);
    add(title, nullptr);
  }
  if (auto *subtitle = new (std::nothrow) PushButton(775, 152, gStrChooseFromList, menu->SizeFont(kSubtitleFont),
                                                     menu, 0, kFnpRight, 0, 3, shown, 0, nullptr)) {
    subtitle->SetColours(0xFF5B5B5B, 0xFF5B5B5B, 0xFFD40139, 0xFF5B5B5B);
    subtitle->shadowColour_ = 0xFFFFFFFF;
    add(subtitle, nullptr);
  }
  const MenuButton buttons[] = {
      {779, 273, &gStrPlayNow, kFnpRight, PlayNowClicked, gMainMenuHelp, 1},
      {780, 311, &gStrNewGame, kFnpRight, GameModeScreen, gMainMenuHelp, 2},
      {777, 349, &gStrOnlineGames, kFnpRight, NetworkPlay, gMainMenuHelp, 3},
      {767, 387, &gStrKelmCup, kFnpRight, TeamCup, gMainMenuHelp, 4},
      {751, 425, &gStrSavedGames, kFnpRight, SavedGames, gMainMenuHelp, 5},
      {730, 463, &gStrInsideKVSports, kFnpRight, PlayShowcaseMovie, gMainMenuHelp, 6},
      {702, 501, &gStrOptions, kFnpRight, Preferences, &gPreferHelp, 0},
      {12, 555, &gStrExit, kFnpLeft, ConfirmQuit, &gQuitHelp, 0},
  };
  for (const MenuButton &b : buttons) {
    auto *button = new (std::nothrow)
        PushButton(b.x, b.y, *b.caption, menu->SizeFont(kButtonFont), menu, 0, b.align, 0, 3, shown, 0, nullptr);
    if (!button) continue;
    button->SetColours(kButtonNormalColour, kButtonDisabledColour, kButtonFocusedColour, kButtonPressedColour);
    button->SetAction(b.action);
    // Index 3 picks help[2] of an array; index 0 reads the single text that help points at.
    const char *help = b.helpIndex ? b.help[b.helpIndex - 1] : *b.help;
    // add comes first in the test, so a deleted button is never remembered as Play Now.
    if (add(button, help) && b.action == PlayNowClicked) gPlayNowButton = button;
  }
  menu->Show(0);
  JW_AddDirtyRect(&gScreenRect);
  FrontEnd().setKeyboardFilter(1);
  TraceStage("main menu");
  return 0;
}

int32_t PlayNowClicked(GenericControl *control) {
  // Traced only for the menu's own button; a call with another control, or null, launches without
  // the line.
  if (control && control == gPlayNowButton) TraceStage("main menu: Play Now");
  return LaunchGame(control);
}

int32_t ConfirmQuit(GenericControl *) {
  TraceStage("main menu: Exit");
  // Answer 1 leaves the menu as it was; another answer goes on to quit.
  if (ShowMessageBox(gSureQuitStr, 2, 0, nullptr, 0, nullptr) == 1) return 0;
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  FadeOutAllSounds(300);
  gQuitRequested = 1;
  gGolfPrefs.Save();
  CleanTempGolferFolder(false);
  RunCredits();
  return 0;
}

int32_t PlayShowcaseMovie(GenericControl *) {
  static constexpr const char *kMovie = "xsell_NA.wve";
  TraceStage("main menu: Behind the Game");
  JW_WaitForClick();
  // Asks for the disc until the movie is found or the prompt returns 27. The loop can end either
  // way, hence the second look below.
  JW_FileSpec spec{};
  while (!FindMovieFile(kMovie, &spec))
    if (PromptForDisc(true) == 27) break;
  if (!FindMovieFile(kMovie, &spec)) return 0;
  // The music stops only once the movie is found, so giving up at the prompt leaves it playing.
  FrontEnd().stopShellMusic();
  FrontEnd().playShowcaseMovie(kMovie, 640, 480);
  FrontEnd().startShellMusic();
  // The movie may have covered the menu, so the whole screen is marked for drawing again.
  JW_AddDirtyRect(&gScreenRect);
  return 0;
}
