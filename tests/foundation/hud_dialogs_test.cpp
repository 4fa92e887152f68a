// The dialogs the in-game settings menu opens, reached as a player reaches
// them: SDL's own clicks on the settings icon and on the menu's row, the
// dialog closed by its key, with every link the program installs and a
// person's turn on the sample course's first tee. Once a dialog has closed
// the HUD is whole again: the bar's strip and art, the club and its yards,
// the arrows and the shot type, and the golfer at the ball, as they were
// before it opened.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <string>

#include "../display/display_test_util.h"
#include "app/program_links.h"
#include "app/winmain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "hud/game_screen.h"
#include "hud/dialogs/leaderboard_screen.h"
#include "hud/dialogs/standings_view.h"
#include "hud/game_view.h"
#include "hud/hud_bar.h"
#include "hud/hud_test_start.h"
#include "hud/icon_bar.h"
#include "gfx/font/fnp.h"
#include "hud/shot/swing_meter.h"
#include "hud/info/info_panels.h"
#include "hud/settings_menu.h"
#include "hud/setup/shot_bar.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/replay_bar.h"
#include "ui/controls/help_popup.h"
#include "ui/controls/message_box.h"
#include "platform/winmsg.h"
#include "support/drop_click.h"
#include "support/golf_harness.h"
#include "support/png_image.h"
#include "support/program_round.h"
#include "support/scratch_program.h"
#include "support/sdl_road.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_file.h"
#include "ui/dialog.h"
#include "ui/screen_manager.h"

namespace {

// The player's hand while a dialog's own loop runs: Escape, once, when the
// dialog is up (its loop's idle step finds it there).
sdlroad::Events *gHand = nullptr;
int gEscapes = 0;
int DialogIdleStep() {
  if (gHand && gCurrentGame && gCurrentGame->modalDialog && gEscapes == 0) {
    ++gEscapes;
    gHand->Key(SDL_SCANCODE_ESCAPE);
  }
  return IdleFrame();
}

testsupport::RgbImage WorkPageArea(const JW_Rect &r) {
  const WINDOW *w = gPageWorlds[gWorkPage].window;
  return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels + r.top * w->pitch + 2 * r.left),
                                 r.right - r.left, r.bottom - r.top, w->pitch / 2);
}

// The player's hand at a board over the round: the board's picture taken
// at its loop's first frame and at its tenth, then a click on its Close
// button (the button of id 1), once.
struct BoardLook {
  int frames = 0;
  bool clicked = false;
  JW_Rect frame{};
  testsupport::RgbImage first, tenth;
};
BoardLook gBoard;
int BoardIdleStep() {
  auto *board = dynamic_cast<LeaderboardScreen *>(gCurrentScreen);
  if (gHand && board && !gBoard.clicked) {
    ++gBoard.frames;
    gBoard.frame = board->Frame();
    if (gBoard.frames == 1) gBoard.first = WorkPageArea(gBoard.frame);
    if (gBoard.frames == 10) {
      gBoard.tenth = WorkPageArea(gBoard.frame);
      for (UiControl *c = board->FirstControl(); c; c = board->NextControl()) {
        auto *button = dynamic_cast<DialogButton *>(c);
        if (!button || button->Id() != 1) continue;
        gHand->Click((button->rect_.left + button->rect_.right) / 2, (button->rect_.top + button->rect_.bottom) / 2);
        gBoard.clicked = true;
        break;
      }
    }
  }
  return IdleFrame();
}

class HudDialogs : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    scratch_ = std::make_unique<testsupport::ScratchProgramFolder>("huddialogs");
    testsupport::PlayThroughTheProgram(harness_);
    harness_.clock = 0x9E3779B9u;  // far from 0
  }
  void TearDown() override {
    if (gGameScreen) TearDownGameScreen();
    gCurrentScreen = nullptr;
    StopHudDisplay();
    scratch_.reset();
    dtest::Display::TearDown();
  }
  // A person's turn on the first tee; false when the turn does not wait on
  // the player.
  bool StartTurn(bool programBegins = false) {
    HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
    if (!game) return false;
    GolfPlayer *p = game->playerGroup->players[0];
    p->record.flags |= kGolferInUse | kGolferSelected;
    harness_.scriptedSwings = harness_.standInShots = false;  // the turn waits on its golfer
    // Begun by the program, the turn sets its aim up and draws it.
    if (programBegins) harness_.forwarded.push_back(FlowCall::kBeginTurn);
    game->StartGame();
    harness_.Pump(200000);
    return GameShown() && gGameScreen && gCurrentScreen == gGameScreen;
  }
  // A turn whose shot bar has its shot-type caption and list; says why not.
  bool StartTurnWithShotTypeCaption() {
    if (StartTurn() && gShotBar && gShotBar->shotTypeButton && gShotTypeList) return true;
    std::fprintf(stderr, "no turn with the shot bar\n");
    return false;
  }
  void Frames(int frames) {
    for (int i = 0; i < frames; ++i) RunMainLoop(1);
  }
  static testsupport::RgbImage Area(const JW_Rect &r) { return WorkPageArea(r); }
  // The main loop's steps until `done`: the messages that came dispatched,
  // else an idle frame. A dialog's own loop runs inside, and no frame count
  // ends it with a quit as one of RunMainLoop's would. A wait that fails
  // says which messages it dispatched.
  // A loaded machine runs a sanitizer build's frames slowly: the bound is
  // well past what a player's dialog takes, well within the test's limit.
  static bool DispatchUntil(const std::function<bool()> &done) {
    constexpr int kBoundMs = 20000;
    std::string seen;
    int idles = 0;
    const bool reached = sdlroad::WaitFor([&] {
      PlatMsg m;
      if (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        if (m.hwnd == 0) m.hwnd = gQueueWindow;
        PLAT_DispatchMessage(&m);
        if (m.message == kDeferredClickMessage) ++gClicksRun;
        char line[96];
        std::snprintf(line, sizeof line, " %#x after %d idle frames, the menu %s;", m.message, idles,
                      gSettingsMenu && gSettingsMenu->IsOpen() ? "open" : "shut");
        seen += line;
        idles = 0;
      } else {
        IdleFrame();
        ++idles;
      }
      return done();
    }, kBoundMs);
    if (!reached) std::fprintf(stderr, "dispatched:%s then %d idle frames\n", seen.c_str(), idles);
    return reached;
  }
  // The controls' clicks run (their actions run from a message posted once
  // the click's sound has ended, and drop the clicks and keys that came
  // before them).
  static inline int gClicksRun = 0;
  // A click on the middle of a rectangle, its messages dispatched until
  // `done`.
  static bool ClickOn(sdlroad::Events &events, const JW_Rect &r, const std::function<bool()> &done) {
    events.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return DispatchUntil(done);
  }

  GolfHarness harness_;
  std::unique_ptr<testsupport::ScratchProgramFolder> scratch_;
};

// Each entry's dialog, closed by Escape (which the dialogs take as their
// OK), with the menu opened as a player opens it: by the settings icon and
// by the I key, whose handler the program installs with the bar's (it once
// hid the bar's club part, the club, its yards, the arrows and the shot
// type, for the rest of the round). The page's HUD afterwards against the
// page before the menu opened, and the aim drawn again over the frame
// drawn afresh; so too after the menu's Close row, which opens nothing.
TEST_F(HudDialogs, TheHudIsWholeAfterEachSettingsDialogCloses) {
  sdlroad::InFreshProcess([&] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;  // no SDL video here: nothing to drive
    if (!StartTurn(true) || !gSettingsMenu || !gAimTargetControl || !gShotBar) {
      std::fprintf(stderr, "no turn with the settings menu, the shot bar and the aim\n");
      return false;
    }
    sdlroad::Events events(window);
    SetModalIdleStep(DialogIdleStep);
    Frames(10);
    const JW_Rect band{0, 500, 800, 600};  // the strip, the bar's art, the shot bar, the meter
    // The aim is set up and drawn over the frame (this test's frames draw
    // no sky and cover its line: its drawn flag says it is on the page).
    if (!gAimTargetControl->drawn) {
      std::fprintf(stderr, "no aim drawn at the turn\n");
      return false;
    }
    bool whole = true;
    // Play options last: the aim it leaves is not this test's (see below).
    // The Close row opens nothing: the menu's own close brings the aim back
    // (the aim's ribbon once stayed gone after it).
    const std::pair<bool, int32_t> runs[] = {{false, kEntryClose},       {true, kEntryClose},
                                             {false, kEntryGameOptions}, {false, kEntryCamera},
                                             {true, kEntryGameOptions},  {true, kEntryCamera},
                                             {false, kEntryPlayOptions}, {true, kEntryPlayOptions}};
    for (const auto &[byKey, entry] : runs) {
      const testsupport::RgbImage before = Area(band);
      IconBarButton *icon = FindIconBarButton(kIconSettings);
      if (!icon) return false;
      const auto open = [] { return gSettingsMenu->IsOpen() != 0; };
      if (byKey) events.Key(SDL_SCANCODE_I);
      if (!(byKey ? DispatchUntil(open) : ClickOn(events, icon->rect_, open))) {
        std::fprintf(stderr, "entry %d: the menu did not open by the %s\n", entry, byKey ? "I key" : "icon");
        return false;
      }
      TreeListItem *row = gSettingsMenu->list->FindItemByData(entry);
      if (!row) return false;
      JW_Rect r;
      row->GetRowRect(&r);
      // The row's dialog runs its own loop from the release; the hand
      // presses Escape once it is up.
      gHand = &events;
      gEscapes = 0;
      const int escapes = entry == kEntryClose ? 0 : 1;
      // The row's click run too: the next click or key, sent before it,
      // would be dropped (a player's comes long after).
      const int clicksRun = gClicksRun;
      const bool closed = ClickOn(events, r, [escapes, clicksRun] {
        return gClicksRun > clicksRun && gEscapes == escapes && !gSettingsMenu->IsOpen() &&
               gCurrentScreen == gGameScreen;
      });
      Frames(20);
      const double psnr = testsupport::Psnr(before, Area(band));
      const bool aimDrawn = gAimTargetControl->drawn != 0;
      const bool barShown = (gShotBar->Flags() & kUiShown) != 0;
      std::fprintf(stderr,
                   "entry %d by the %s: %d Escape, %s, the HUD %.1f dB from before, the aim %s, the shot bar %s\n",
                   entry, byKey ? "I key" : "icon", gEscapes,
                   closed ? "closed" : "the menu or its dialog not closed, or the game's screen not back", psnr,
                   aimDrawn ? "drawn" : "gone", barShown ? "shown" : "hidden");
      // The play options' OK plans the shot again and leaves the aim
      // undrawn; the bar is what is looked at there.
      whole = whole && closed && psnr >= 40.0 && (aimDrawn || entry == kEntryPlayOptions) && barShown;
    }
    return whole;
  });
}

// The shot type under the bar's club text takes a person's click: the
// list opens above it, leaving the caption whole, a click on a row chooses
// it and the caption then reads the row's type. The caption once lay under
// the distance panel's icons and over its texts, and once it stood above
// the strip the open list's frame came down over its right half.
TEST_F(HudDialogs, TheShotTypeCaptionOpensItsListAndReadsTheChosenRow) {
  sdlroad::InFreshProcess([&] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;  // no SDL video here: nothing to drive
    if (!StartTurnWithShotTypeCaption()) return false;
    sdlroad::Events events(window);
    Frames(10);
    // The caption turns the pressed colour while its list is open; the
    // list's frame (all it draws) stays above it.
    const JW_Rect type = gShotBar->shotTypeButton->rect_;
    if (!ClickOn(events, type, [] { return ShotTypeListShown(); })) {
      std::fprintf(stderr, "the caption's click opened no list\n");
      return false;
    }
    Frames(5);
    const JW_Rect list = gShotTypeList->rect_;
    std::fprintf(stderr, "the list %d,%d-%d,%d, the caption %d,%d-%d,%d\n", list.left, list.top, list.right,
                 list.bottom, type.left, type.top, type.right, type.bottom);
    if (list.bottom > type.top || list.top < 0) return false;
    TreeListItem *row = gShotTypeList->FindItemByData(4);  // the half swing's row
    if (!row) return false;
    JW_Rect r;
    row->GetRowRect(&r);
    const GolfPlayer *p = gCurrentPlayer;
    const bool chosen = ClickOn(events, r, [] { return !ShotTypeListShown(); });
    Frames(10);
    const char *caption = gShotBar->shotTypeButton->Caption();
    std::fprintf(stderr, "closed %d, shot type %u, caption \"%s\"\n", chosen, p ? p->record.shotType : 0u,
                 caption ? caption : "");
    return chosen && p && p->record.shotType == kShotTypeOfRow[4] && caption &&
           std::string(caption) == gShotTypeText[4];
  });
}

// A shot type with a narrower caption than the one it replaces ("Stinger"
// for "Full Swing"), chosen from the list: once the list has closed, the
// old caption's place beside the new one shows the view's own frame where
// the bar does not stand, with none of the old letters left there. (A frame
// composed again from the drawing page once baked them back in.)
TEST_F(HudDialogs, ANarrowerShotTypeCaptionLeavesNoneOfTheOldOne) {
  sdlroad::InFreshProcess([&] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;  // no SDL video here: nothing to drive
    if (!StartTurnWithShotTypeCaption()) return false;
    sdlroad::Events events(window);
    Frames(10);
    const char *before = gShotBar->shotTypeButton->Caption();
    const JW_Rect old = gShotBar->shotTypeButton->rect_;
    if (!before || std::string(before) != "Full Swing" || !ClickOn(events, old, [] { return ShotTypeListShown(); })) {
      std::fprintf(stderr, "the caption \"%s\" opened no list\n", before ? before : "");
      return false;
    }
    Frames(5);
    TreeListItem *row = gShotTypeList->FindItemByData(5);
    if (!row) return false;
    JW_Rect r;
    row->GetRowRect(&r);
    if (!ClickOn(events, r, [] { return !ShotTypeListShown(); })) return false;
    Frames(10);
    const char *caption = gShotBar->shotTypeButton->Caption();
    const JW_Rect now = gShotBar->shotTypeButton->rect_;
    std::fprintf(stderr, "\"%s\" %d,%d-%d,%d for \"%s\" %d,%d-%d,%d\n", caption ? caption : "", now.left, now.top,
                 now.right, now.bottom, before, old.left, old.top, old.right, old.bottom);
    if (!caption || std::string(caption) != gShotTypeText[5] || now.right - now.left >= old.right - old.left)
      return false;
    // Beside the new caption and off the bar (its strip and its art) the old
    // caption's place shows the view's own frame, kept under the HUD.
    const GameView *view = gCurrentGame ? gCurrentGame->gameView : nullptr;
    if (!view || !view->pageSaved || !gHudBar) return false;
    const WINDOW *shown = gPageWorlds[gWorkPage].window, *clean = gPageWorlds[view->savedPageIndex].window;
    const auto inside = [](const JW_Rect &r, int32_t x, int32_t y) {
      return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    // The bar's art, drawn centred on the bar's anchor: its clear pixels are 255.
    const SHAPE *art = gHudBar->barArt.image;
    if (!art || SHAPE_depth(art) != 8) return false;
    const int32_t artLeft = gHudBar->anchorX - art->anchorx(), artTop = gHudBar->anchorY - art->anchory();
    const JW_Rect artAt{artLeft, artTop, artLeft + art->width(), artTop + art->height()};
    const auto onArt = [&](int32_t x, int32_t y) {
      return inside(artAt, x, y) &&
             art->data()[static_cast<size_t>(y - artAt.top) * SHAPE_rowbytes(art) + (x - artAt.left)] != 255;
    };
    int looked = 0, stale = 0;
    for (int32_t y = old.top; y < old.bottom; ++y)
      for (int32_t x = old.left; x < old.right; ++x) {
        if (inside(now, x, y) || inside(gHudBar->stripRect, x, y) || onArt(x, y)) continue;
        ++looked;
        const auto at = [x, y](const WINDOW *w) {
          return reinterpret_cast<const uint16_t *>(w->pixels + y * w->pitch)[x];
        };
        if (at(shown) != at(clean)) ++stale;
      }
    std::fprintf(stderr, "%d of %d pixels beside the new caption are not the view's\n", stale, looked);
    // A good part of the old caption's own place is looked at, not a corner.
    return looked >= (now.left - old.left) * (old.bottom - old.top) / 3 && stale == 0;
  });
}

// The bag's list opened over the bar, by the C key and by a click on the
// club's text: the list stands above the text, and the text (the club and
// its yards, over the swing meter's ring) stays as it was. The list's erase
// once brought the meter back over it, leaving only the tail of its last
// letter below the ring.
TEST_F(HudDialogs, TheClubTextStaysWholeUnderTheOpenBagList) {
  sdlroad::InFreshProcess([&] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;  // no SDL video here: nothing to drive
    if (!StartTurn() || !gShotBar || !gShotBar->clubTextButton || !gSwingMeter) {
      std::fprintf(stderr, "no turn with the shot bar and the meter\n");
      return false;
    }
    sdlroad::Events events(window);
    Frames(10);
    bool whole = true;
    for (const bool byKey : {true, false}) {
      // The text with its shadow and the tails of its letters.
      const JW_Rect t = gShotBar->clubTextButton->rect_;
      const JW_Rect text{t.left - 2, t.top - 2, t.right + 3, t.bottom + 6};
      const testsupport::RgbImage before = Area(text);
      const auto open = [] { return gClubList != nullptr; };
      if (byKey) events.Key(SDL_SCANCODE_C);
      if (!(byKey ? DispatchUntil(open) : ClickOn(events, t, open))) {
        std::fprintf(stderr, "no bag list by the %s\n", byKey ? "C key" : "click");
        return false;
      }
      // The pointer off the text, which it would light.
      SDL_Event away{};
      away.type = SDL_MOUSEMOTION;
      away.motion.windowID = SDL_GetWindowID(window);
      away.motion.x = 400, away.motion.y = 300;
      SDL_PushEvent(&away);
      Frames(5);
      const JW_Rect list = gClubList->rect_;
      const double psnr = testsupport::Psnr(before, Area(text));
      std::fprintf(stderr, "by the %s: the list %d,%d-%d,%d, the text %d,%d-%d,%d %.1f dB from before\n",
                   byKey ? "C key" : "click", list.left, list.top, list.right, list.bottom, t.left, t.top, t.right,
                   t.bottom, psnr);
      // The text drawn again over the meter's ring after the list's erase
      // is the one drawn before, but for the shadow's edge off the ring
      // (drawn twice there); without it the place is the ring alone.
      whole = whole && list.bottom <= t.top && psnr >= 25.0;
      events.Key(SDL_SCANCODE_ESCAPE);
      if (!DispatchUntil([] { return gClubList == nullptr; })) return false;
      Frames(5);
    }
    return whole;
  });
}

// The score card opened from its icon and closed with the pointer gone
// elsewhere: the icon's focus and its tip ("Score card") go with the card,
// and stay gone however long the pointer rests where it is.
sdlroad::Events *gCardHand = nullptr;
int gCardSteps = 0;
int CardIdleStep() {
  if (gCardHand && gCurrentGame && gCurrentGame->modalDialog) {
    if (gCardSteps == 0) {
      SDL_Event e{};  // the pointer away from the icon, over the view
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = SDL_GetWindowID(sdlroad::ShowLibraryWindow());
      e.motion.x = 400, e.motion.y = 300;
      SDL_PushEvent(&e);
    } else if (gCardSteps == 20) {
      gCardHand->Key(SDL_SCANCODE_ESCAPE);
    }
    ++gCardSteps;
  }
  return IdleFrame();
}

TEST_F(HudDialogs, TheScoreCardsTipGoesWithTheCard) {
  sdlroad::InFreshProcess([&] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;  // no SDL video here: nothing to drive
    IconBarButton *icon = StartTurn() ? FindIconBarButton(kIconScoreCard) : nullptr;
    if (!icon) {
      std::fprintf(stderr, "no turn with the score card's icon\n");
      return false;
    }
    sdlroad::Events events(window);
    Frames(10);
    gCardHand = &events;
    gCardSteps = 0;
    SetModalIdleStep(CardIdleStep);
    const bool closed = ClickOn(events, icon->rect_, [] { return gCardSteps > 20 && !gCurrentGame->modalDialog; });
    // Long past the tip's delay, the pointer still.
    for (int i = 0; i < 30; ++i) {
      harness_.clock += 200;
      Frames(1);
    }
    std::fprintf(stderr, "closed %d, icon focused %d, tip %s\n", closed, icon->HasFocus(),
                 PopupHelpOwner() == icon ? "the icon's" : PopupHelpOwner() ? "another's" : "none");
    return closed && !icon->HasFocus() && PopupHelpOwner() != icon;
  });
}

// The landing close-up drawn beside the aim and taken away again (a new
// aim takes it away): its place shows the view as before, and still does
// once a piece standing there (the green reader) is erased from the page
// kept under the HUD, which had the close-up, its frame and shadow in it.
TEST_F(HudDialogs, TheLandingCloseUpLeavesNothingBehind) {
  ASSERT_TRUE(StartTurn(true));
  AimTarget *aim = gAimTargetControl;
  ASSERT_NE(aim, nullptr);
  gGolfPrefs.SetField28(1);
  Frames(5);
  const JW_Rect page{0, 0, gScreenWidth, gScreenHeight};
  const testsupport::RgbImage before = Area(page);
  aim->DrawLandingInset();
  ASSERT_EQ(aim->insetStale, 0u) << "no close-up drawn";
  JW_Rect r = aim->insetCovered;
  JW_UnionRect(&r, &aim->insetRect, &r);
  JW_IntersectRect(&r, &page, &r);
  ASSERT_GT(r.right - r.left, 20);
  const auto part = [&](const testsupport::RgbImage &whole) {
    testsupport::RgbImage out;
    out.width = r.right - r.left, out.height = r.bottom - r.top;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int c = 0; c < 3; ++c) out.rgb.push_back(whole.rgb[(static_cast<size_t>(y) * whole.width + x) * 3 + c]);
    return out;
  };
  EXPECT_LT(testsupport::Psnr(part(before), Area(r)), 30.0) << "the close-up shows";
  aim->RemoveLandingInset();
  EXPECT_GE(testsupport::Psnr(part(before), Area(r)), 40.0) << "the view back where the close-up was";
  RestoreScreenRect(&r);
  EXPECT_GE(testsupport::Psnr(part(before), Area(r)), 40.0) << "the page under the HUD without the close-up";
}

// The tee shot played (the script's swing through the meter), the second
// turn waits on its golfer: the bar over the new frame is whole, its strip's
// top edge along the whole art, and the distance panel shows the new
// distances once, not over the last shot's: as the whole frame drawn afresh
// shows it.
TEST_F(HudDialogs, TheNextTurnsBarIsWholeAndItsTextsStandAlone) {
  // A program of its own: the round plays a stroke with every link
  // installed, as a fresh start has them.
  sdlroad::InFreshProcess([&] {
    HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
    if (!game) return false;
    GolfPlayer *p = game->playerGroup->players[0];
    p->record.flags |= kGolferInUse | kGolferSelected;
    harness_.standInShots = false;
    harness_.scriptedSwings = true;
    harness_.onCall = [this](FlowCall call) {
      // The second turn is the person's, begun by the program.
      if (call == FlowCall::kBeginTurn && harness_.shotsPlayed >= 1 && harness_.scriptedSwings) {
        harness_.scriptedSwings = false;
        harness_.forwarded.push_back(FlowCall::kBeginTurn);
      }
    };
    game->StartGame();
    harness_.Pump(200000);
    harness_.onCall = nullptr;
    if (harness_.shotsPlayed != 1 || !GameShown() || !gGameScreen || gCurrentScreen != gGameScreen || !gHudBar) {
      std::fprintf(stderr, "no second turn waiting (%d shots)\n", harness_.shotsPlayed);
      return false;
    }
    Frames(5);
    const JW_Rect band{0, 545, gScreenWidth, gScreenHeight};  // the strip, its top edge, the panels' texts
    const testsupport::RgbImage turn = Area(band);
    RefreshGameScreen(0, 0, 0, 1);
    Frames(5);
    const double psnr = testsupport::Psnr(turn, Area(band));
    std::fprintf(stderr, "the second turn's bar %.1f dB from the whole frame drawn afresh\n", psnr);
    return psnr >= 40.0;
  });
}

// The shot saved from the after-shot menu: its name box, then the box that
// says where it went. Once both have closed the screen is the one the menu
// stood on, the shot's last picture with its HUD, not a new turn's frame
// over it. The player answers whatever waits on him: both boxes, and the
// drop's inset with a click where it first allows, should the shot end in
// the water (the choice waits for a click, as the game's does).
double gSaveShotPsnr = -1.0;
bool gShotSaved = false;
int AnswerSaveShotBoxes() {
  if (auto *input = dynamic_cast<TextInputDialog *>(gCurrentScreen); input && !input->Done())
    input->EndDialog(0);
  else if (auto *box = dynamic_cast<GameMessageBox *>(gCurrentScreen); box && !box->Done())
    box->EndDialog(1);
  testsupport::ClickFirstAllowedDropPoint();
  return 0;
}

TEST_F(HudDialogs, TheSaveShotBoxesLeaveTheAfterShotScreenAsItWas) {
  ASSERT_EQ(JW_GetAppFolderSpec(&gProgramFolderSpec), 0);
  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  game->forcedMode = 0;
  game->SetFastPlay(false);  // the after-shot menu waits on its player
  static void (*countdown)(uint32_t) = nullptr;
  countdown = gAfterShotSeams.startCountdown;
  gSaveShotPsnr = -1.0;
  gShotSaved = false;
  gAfterShotSeams.startCountdown = [](uint32_t) {
    if (gSaveShotPsnr < 0.0) {
      const JW_Rect page{0, 0, gScreenWidth, gScreenHeight};
      const testsupport::RgbImage before = Area(page);
      ChooseSaveShot();
      gShotSaved = gAfterShot.saveShotAllowed == 0;  // a saved shot is not offered again
      gSaveShotPsnr = testsupport::Psnr(before, Area(page));
    }
    if (gLastAfterShotItems.on[kItemContinue]) ChooseContinue();
    else if (gLastAfterShotItems.on[kItemDrop]) ChooseDrop();
    else if (gLastAfterShotItems.on[kItemStrokeAndDistance]) ChooseStrokeAndDistance();
  };
  SetModalIdleStep(AnswerSaveShotBoxes);
  game->StartGame();
  harness_.Pump(200000);
  gAfterShotSeams.startCountdown = countdown;
  SetModalIdleStep(nullptr);
  ASSERT_GE(gSaveShotPsnr, 0.0) << "no after-shot menu";
  EXPECT_TRUE(gShotSaved);
  EXPECT_GE(gSaveShotPsnr, 40.0) << "the screen the menu stood on";
}

// The distance panel at the after-shot menu, by itself: it shows the shot's
// texts, the distance left to the pin by the flag and the shot's length by
// the ball, in its place on the strip, and at its widest ("888 yds" twice)
// its texts end left of the meter's ring, which comes down over the panel's
// right end ("263 yds" ran under it at 800 x 600); erased, it goes with no
// text of it left there and leaves the bar under it, the strip, the art
// and the ring, as the bar drawn whole without the panel (the erase put
// back the view alone, a hole in the strip).
struct AfterShotPanel {
  bool seen = false;
  int32_t mode = -1, secondFrame = -1;
  std::string first, second, wantFirst, wantSecond;
  JW_Rect rect{};
  int inkShown = 0, inkErased = 0;
  // Yellow pixels at or right of the ring's left end, less a pixel for the
  // texts' shadow, on their rows: the texts as shown, then at their widest.
  int inkUnderRing = 0, widestUnderRing = 0, widestInk = 0;
  int32_t widestRight = 0, ringLeft = 0;  // the widest texts' box, shadows and all
  // Pixels under the erased panel that differ from the bar drawn whole.
  int barDiffers = -1;
  JW_Rect restored{};
};
AfterShotPanel gPanelSeen;

// The panel's ink: its texts' yellow.
bool Yellow(const uint8_t *p) { return p[0] > 200 && p[1] > 200 && p[2] < 90; }
int YellowPixels(const testsupport::RgbImage &im) {
  int n = 0;
  for (size_t i = 0; i + 2 < im.rgb.size(); i += 3) n += Yellow(&im.rgb[i]);
  return n;
}

// The yellow pixels of the area r within a pixel (the texts' shadow) of
// the meter's art on r's rows, or right of it.
int YellowUnderRing(const JW_Rect &r) {
  const testsupport::RgbImage im = WorkPageArea(r);
  const int32_t ring = gSwingMeter->ArtLeftOnRows(r.top, r.bottom);
  int n = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      n += r.left + x + 1 >= ring && Yellow(&im.rgb[(static_cast<size_t>(y) * im.width + x) * 3]);
  return n;
}

int DifferingPixels(const testsupport::RgbImage &a, const testsupport::RgbImage &b) {
  int n = 0;
  for (size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3)
    n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
  return n;
}

TEST_F(HudDialogs, TheAfterShotDistancePanelShowsTheShotAndGoesWithItsTexts) {
  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  game->forcedMode = 0;
  game->SetFastPlay(false);  // the after-shot menu waits on its player
  static void (*countdown)(uint32_t) = nullptr;
  countdown = gAfterShotSeams.startCountdown;
  gPanelSeen = AfterShotPanel{};
  gAfterShotSeams.startCountdown = [](uint32_t) {
    DistanceInfo *d = gDistanceInfo;
    if (!gPanelSeen.seen && d && gSwingMeter) {
      AfterShotPanel &s = gPanelSeen;
      s.seen = true;
      s.mode = d->mode, s.secondFrame = d->secondFrame;
      s.first = d->firstText, s.second = d->secondText;
      char want[kInfoTextBytes];
      FormatDistanceText(want, sizeof want, kDistanceToPin, nullptr);
      s.wantFirst = want;
      FormatDistanceText(want, sizeof want, kDistanceLastShot, nullptr);
      s.wantSecond = want;
      s.rect = d->rect_;
      // Left of the meter's art, which a long shot's length reaches.
      JW_Rect left = s.rect;
      left.right = std::min(left.right, gSwingMeter->ArtLeftOnRows(s.rect.top, s.rect.bottom));
      const testsupport::RgbImage shown = Area(left);
      s.inkShown = YellowPixels(shown);
      s.inkUnderRing = YellowUnderRing(s.rect);
      // At its widest.
      char widest[kInfoTextBytes];
      FormatDistanceValue(widest, sizeof widest, 888.0f, kDistanceToPin, 0, 1);
      d->Erase(0);
      std::snprintf(d->firstText, sizeof d->firstText, "%s", widest);
      std::snprintf(d->secondText, sizeof d->secondText, "%s", widest);
      d->Draw(0);
      s.widestInk = YellowPixels(Area(d->rect_));
      s.widestUnderRing = YellowUnderRing(d->rect_);
      s.widestRight = d->rect_.right;
      s.ringLeft = gSwingMeter->ArtLeftOnRows(d->rect_.top, d->rect_.bottom);
      // Erased: the bar under it as the bar drawn whole without the panel,
      // the ring too where the panel's rectangle runs under it (as it does
      // where the club icon leaves the panel too little room to move).
      JW_Rect both = s.rect;
      JW_UnionRect(&both, &d->rect_, &both);
      both.right = std::max(both.right, s.ringLeft + gScreenWidth / 25);
      d->rect_ = both;
      d->Erase(0);
      const testsupport::RgbImage erased = Area(both);
      d->SetShown(0, 0);
      ViewPanels().DrawHudBar(0);
      const testsupport::RgbImage whole = Area(both);
      d->SetShown(1, 0);
      s.barDiffers = DifferingPixels(erased, whole);
      s.restored = both;
      d->Update(2);
      d->Draw(0);
      d->Erase(0);
      s.inkErased = YellowPixels(Area(left));
      d->Draw(0);
    }
    if (gLastAfterShotItems.on[kItemContinue]) ChooseContinue();
    else if (gLastAfterShotItems.on[kItemDrop]) ChooseDrop();
    else if (gLastAfterShotItems.on[kItemStrokeAndDistance]) ChooseStrokeAndDistance();
  };
  SetModalIdleStep(AnswerSaveShotBoxes);
  game->StartGame();
  harness_.Pump(200000);
  gAfterShotSeams.startCountdown = countdown;
  SetModalIdleStep(nullptr);
  const AfterShotPanel &s = gPanelSeen;
  ASSERT_TRUE(s.seen) << "no after-shot menu";
  EXPECT_EQ(s.mode, 2);
  EXPECT_EQ(s.secondFrame, 2) << "the ball's icon by the shot's length";
  EXPECT_EQ(s.first, s.wantFirst);
  EXPECT_EQ(s.second, s.wantSecond);
  EXPECT_NE(s.second.find("yds"), std::string::npos) << s.second;
  // Its place, or a few pixels left of it where the ring leaves the texts
  // too little room.
  const int32_t x = static_cast<int32_t>(static_cast<long double>(0.64f) * gScreenWidth);
  EXPECT_LE(s.rect.left, x);
  EXPECT_GE(s.rect.left, x - gScreenWidth / 50);
  EXPECT_EQ(s.rect.top, static_cast<int32_t>(static_cast<long double>(0.95f) * gScreenHeight));
  EXPECT_LE(s.rect.right, gScreenWidth);
  EXPECT_LE(s.rect.bottom, gScreenHeight);
  EXPECT_GT(s.inkShown, 20);
  EXPECT_EQ(s.inkUnderRing, 0) << s.second << " under the meter's ring";
  EXPECT_GT(s.widestInk, s.inkShown / 2);
  EXPECT_EQ(s.widestUnderRing, 0) << "the widest texts under the meter's ring";
  EXPECT_LE(s.widestRight, s.ringLeft) << "the widest texts' shadows under the meter's ring";
  EXPECT_EQ(s.inkErased, 0) << "texts left where the panel was";
  EXPECT_EQ(s.barDiffers, 0) << "the bar under the erased panel (" << s.restored.left << "," << s.restored.top << "-"
                             << s.restored.right << "," << s.restored.bottom << ") is not the bar drawn whole";
}

// Pixels of two pictures of the screen that differ in the rows top to
// bottom, left and right of the columns left to right.
int DifferingBeside(const testsupport::RgbImage &a, const testsupport::RgbImage &b, int top, int bottom, int left,
                    int right) {
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, a.height); ++y)
    for (int x = 0; x < a.width; ++x) {
      if (x >= left && x < right) continue;
      const size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
      n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    }
  return n;
}

// The standings looked at in mid-turn, closed with a click on Close: the
// board stands whole over the round while it is up, and once closed the
// round is as it was, at once, before anything else draws (a network
// player watching another's turn has nothing that redraws it), the title
// too where a long event name ran past the board's art; the click that
// closed it moved neither the aim nor the club.
TEST_F(HudDialogs, TheStandingsOverATurnStandWholeAndLeaveNothingOnceClosed) {
  sdlroad::InFreshProcess([&] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;  // no SDL video here: nothing to drive
    if (!StartTurn() || !gCurrentPlayer) {
      std::fprintf(stderr, "no turn\n");
      return false;
    }
    sdlroad::Events events(window);
    Frames(10);
    const JW_Rect page{0, 0, gScreenWidth, gScreenHeight};
    const testsupport::RgbImage before = Area(page);
    const GolfPlayer *p = gCurrentPlayer;
    const uint8_t club = p->record.club;
    const Vec3 aim = gShotAimPoint;
    std::snprintf(gCurrentGame->courseSelection.courseText4, sizeof gCurrentGame->courseSelection.courseText4, "%s",
                  "The Harrow Glen Invitational of the Old Oaks Parkland Society");
    gHand = &events;
    gBoard = {};
    SetModalIdleStep(BoardIdleStep);
    ShowStandingsFromMenuNow();
    const testsupport::RgbImage closed = Area(page);
    Frames(20);
    const testsupport::RgbImage later = Area(page);
    SetModalIdleStep(nullptr);
    gHand = nullptr;
    if (!gBoard.clicked) {
      std::fprintf(stderr, "the board's Close was not clicked (%d frames)\n", gBoard.frames);
      return false;
    }
    const JW_Rect &f = gBoard.frame;
    testsupport::RgbImage under{f.right - f.left, f.bottom - f.top, {}};
    for (int32_t y = f.top; y < f.bottom; ++y)
      under.rgb.insert(under.rgb.end(), before.rgb.begin() + (static_cast<ptrdiff_t>(y) * before.width + f.left) * 3,
                       before.rgb.begin() + (static_cast<ptrdiff_t>(y) * before.width + f.right) * 3);
    const double drawn = testsupport::Psnr(under, gBoard.first), kept = testsupport::Psnr(gBoard.first, gBoard.tenth);
    // The title's first line, 20 pixels below the art's top edge, ran past
    // both its sides.
    const int title = DifferingBeside(before, closed, f.top + 14, f.top + 54, f.left, f.right);
    const double restored = testsupport::Psnr(before, closed), after = testsupport::Psnr(before, later);
    const bool moved = p->record.club != club || std::memcmp(&aim, &gShotAimPoint, sizeof aim) != 0;
    std::fprintf(stderr,
                 "board over the round %.1f dB, its tenth frame %.1f dB from its first; closed %.1f dB (%d pixels "
                 "of the title's row beside the art) and 20 frames on %.1f dB from before; club %u -> %u, aim %s\n",
                 drawn, kept, restored, title, after, club, p->record.club, moved ? "moved" : "kept");
    return drawn < 20.0 && kept >= 40.0 && restored >= 40.0 && title == 0 && after >= 40.0 && !moved;
  });
}

}  // namespace
