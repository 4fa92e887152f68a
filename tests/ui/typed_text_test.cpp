// Typed text and the keys that answer boxes, from SDL's own events on a
// started display, through the library window's thread as the game gets
// them: text input starts while the text-input dialog's edit box has the
// focus, a name typed as UTF-8 text lands in it with its Latin-1 letters
// (any other character refused), Enter answers the dialog and Escape
// cancels it; Enter answers a one-button box and Escape cancels a question.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "support/box_watch.h"
#include "support/sdl_road.h"
#include "ui/controls/message_box.h"
#include "ui_display_fixture.h"

namespace {

class TypedText : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    PLAT_SetTestClock(nullptr);  // the library window's thread and SDL keep real time
  }
};

// Runs a modal box on this thread while `typist` types on another, once the
// box has started text input, or (a box that takes none) once the box
// saying `says` rests for input.
template <class Box, class Typist>
int32_t WhileTyping(Box box, Typist typist, bool wantsText, const char *says = nullptr) {
  boxwatch::Install();
  std::thread t([&] {
    const bool up = wantsText ? sdlroad::WaitFor([] { return PLAT_TextInputActive(); }, 30000)
                              : boxwatch::WaitForBox(says ? says : "");
    if (!up) std::fprintf(stderr, "the box never came up for typing\n");
    // Typed all the same: the keys end the box, or the test's checks say
    // what came instead.
    typist();
  });
  const int32_t result = box();
  t.join();
  boxwatch::Remove();
  return result;
}

TEST_F(TypedText, ANameTypedAsTextLandsInTheEditBoxAndEnterAnswersTheDialog) {
  sdlroad::InFreshProcess([] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;  // no SDL video here: nothing to drive
    sdlroad::Events events(window);
    char name[32] = "Old name";
    const int32_t result = WhileTyping(
        [&] { return RunTextInputDialog("Name this shot", name, sizeof name, nullptr); },
        [&] {
          events.Text("Zo\xC3\xAB");      // Zoë: ë is Latin-1 0xEB
          events.Text("\xE5\x90\x8D");    // a CJK letter: no font has it, refused
          events.Text(" K");
          events.Key(SDL_SCANCODE_BACKSPACE);
          events.Text("B");
          events.Key(SDL_SCANCODE_RETURN);
        },
        true);
    std::fprintf(stderr, "result %d typed %s\n", result, sdlroad::Hex(name).c_str());
    return result == 0 && std::strcmp(name, "Zo\xEB B") == 0;
  });
}

TEST_F(TypedText, EscapeCancelsTheDialogAndLeavesTheBufferAsItWas) {
  sdlroad::InFreshProcess([] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;
    sdlroad::Events events(window);
    char name[32] = "Kept";
    const int32_t result = WhileTyping(
        [&] { return RunTextInputDialog("Name this shot", name, sizeof name, nullptr); },
        [&] {
          events.Text("Lost");
          events.Key(SDL_SCANCODE_ESCAPE);
        },
        true);
    std::fprintf(stderr, "result %d buffer %s\n", result, name);
    return result == 1 && std::strcmp(name, "Kept") == 0;
  });
}

TEST_F(TypedText, EnterAnswersANoticeAndEscapeCancelsAQuestion) {
  sdlroad::InFreshProcess([] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;
    sdlroad::Events events(window);
    const int32_t notice = WhileTyping([] { return ShowMessageBox("The game was saved.", 1, 1, nullptr, 0, nullptr); },
                                       [&] { events.Key(SDL_SCANCODE_RETURN); }, false, "The game was saved.");
    const int32_t question = WhileTyping([] { return ShowMessageBox("Quit this game?", 2, 0, nullptr, 0, nullptr); },
                                         [&] { events.Key(SDL_SCANCODE_ESCAPE); }, false, "Quit this game?");
    // A box without an edit box takes no text: text input stayed off.
    const bool textOff = !PLAT_TextInputActive();
    std::fprintf(stderr, "notice %d question %d text off %d\n", notice, question, textOff ? 1 : 0);
    return notice == 0 && question == 1 && textOff;
  });
}

}  // namespace
