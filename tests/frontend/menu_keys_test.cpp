// The main menu from SDL's own events, through the library window's thread
// into the main loop and the modal loop as the game gets them: Escape asks
// whether to quit, a second Escape cancels the question in its own loop,
// and Enter then opens the game-mode screen; Enter on the question quits;
// the film's disc prompt and the wait for the disc that follows it answer
// the pointer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "course/course_catalogue.h"
#include "frontend/frontend_seams.h"
#include "frontend/main_menu.h"
#include "game/flow/current_game.h"
#include "support/box_watch.h"
#include "support/sdl_road.h"
#include "sys/cmdline.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "ui/zel_menu.h"
#include "ui_display_fixture.h"

namespace {

std::vector<std::string> gCalls;

class MenuKeys : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    PLAT_SetTestClock(nullptr);  // SDL and the library window's thread keep real time
    SetLanguage(1);
    ASSERT_EQ(AllocCourseCatalogue(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    gCalls.clear();
    FrontEndServices s;
    s.openGameModeScreen = [] { gCalls.push_back("game mode"); };
    SetFrontEndServices(&s);
    gCurrentGame = new GameModeBase;
    gNoAttractDemo = 1;
    gQuitRequested = 0;
  }
  void TearDown() override {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    DeleteMenuLight();
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gNoAttractDemo = 0;
    SetFrontEndServices(nullptr);
    FreeCourseCatalogue();
    FreeAllStrings();
    uitest::OnDisplay::TearDown();
  }
};

TEST_F(MenuKeys, EscapeAsksToQuitASecondEscapeCancelsAndEnterGoesOn) {
  sdlroad::InFreshProcess([] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;  // no SDL video here: nothing to drive
    OpenMainMenu(nullptr);
    sdlroad::Events events(window);
    events.Key(SDL_SCANCODE_ESCAPE);
    events.Key(SDL_SCANCODE_ESCAPE);
    events.Key(SDL_SCANCODE_RETURN);
    RunMainLoop(120);
    const bool stayed = gQuitRequested == 0 && gCurrentScreen == gMainMenuScreen;
    std::fprintf(stderr, "quit %u menu %d calls %zu\n", gQuitRequested, gCurrentScreen == gMainMenuScreen ? 1 : 0,
                 gCalls.size());
    return stayed && gCalls == std::vector<std::string>{"game mode"};
  });
}

// Enter answers "Are you sure you want to quit?" as its Yes does: the
// game quits (after the credits, which a click ends). A box that let
// Enter pass would still be up for the Escape that follows, which cancels.
TEST_F(MenuKeys, EnterAnswersTheQuitQuestionWithYes) {
  sdlroad::InFreshProcess([] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;
    OpenMainMenu(nullptr);
    sdlroad::Events events(window);
    events.Key(SDL_SCANCODE_ESCAPE);
    events.Key(SDL_SCANCODE_RETURN);
    events.Click(2, 2);
    events.Key(SDL_SCANCODE_ESCAPE);
    RunMainLoop(120);
    std::fprintf(stderr, "quit %u calls %zu\n", gQuitRequested, gCalls.size());
    return gQuitRequested == 1 && gCalls.empty();
  });
}

// "Behind the Game" without its film asks for the disc; after OK the game
// looks for it in a box of its own that says so and still answers the
// pointer: its Cancel ends the wait (and the prompt) at once, where the
// wait running out after its 15 seconds would ask for the disc again.
TEST_F(MenuKeys, TheDiscWaitShowsItselfAndItsCancelEndsItAtOnce) {
  sdlroad::InFreshProcess([] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;
    InstallBusyCursorCalls();
    boxwatch::Install();
    OpenMainMenu(nullptr);
    sdlroad::Events events(window);
    std::atomic<bool> looked{false}, askedAgain{false}, over{false};
    std::thread player([&] {
      // Whatever box is up when the player gives up, Escape ends it, and
      // the prompt with it.
      auto escape = [&] {
        for (int i = 0; i < 120 && !over; ++i) {
          events.Key(SDL_SCANCODE_ESCAPE);
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
      };
      // The prompt's OK (its first button) once it is up, then the wait
      // box's Cancel once that is up.
      const std::string prompt = boxwatch::WaitForBox("the disc prompt", [](const std::string &) { return true; });
      if (prompt.empty()) return escape();
      events.Click(320, 470);
      if (boxwatch::WaitForBox("the wait for the disc", [&](const std::string &s) { return s != prompt; }).empty())
        return escape();
      looked = true;
      events.Click(400, 470);
      // Asked again (the wait ran out), the player cancels the prompt.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!over && std::chrono::steady_clock::now() < end) {
        if (boxwatch::Shown() == prompt) {
          askedAgain = true;
          return escape();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    PlayShowcaseMovie(nullptr);
    over = true;
    player.join();
    boxwatch::Remove();
    std::fprintf(stderr, "wait box seen %d; asked again %d; menu %d\n", looked ? 1 : 0, askedAgain ? 1 : 0,
                 gCurrentScreen == gMainMenuScreen ? 1 : 0);
    return looked && !askedAgain && gCurrentScreen == gMainMenuScreen;
  });
}

TEST_F(MenuKeys, TheWaitBoxSaysWhatItWaitsForUntilItIsOver) {
  OpenMainMenu(nullptr);
  static std::string shown;
  static int looks = 0;
  shown.clear();
  looks = 0;
  const int32_t result = RunWaitBox("Looking for the disc in the drive...", [] {
    if (auto *box = dynamic_cast<GameMessageBox *>(gCurrentScreen)) shown = box->message_ ? box->message_ : "";
    return ++looks == 3;
  }, 15000);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(shown, "Looking for the disc in the drive...");
  EXPECT_EQ(gCurrentScreen, gMainMenuScreen);
}

}  // namespace
