// Typed text and the keys that answer boxes, from SDL's own events on a
// started display, through the library window's thread as the game gets
// them: text input starts while the text-input dialog's edit box has the
// focus, a name typed as UTF-8 text lands in it with its Latin-1 letters
// (any other character refused), Enter answers the dialog and Escape
// cancels it; Enter answers a one-button box and Escape cancels a question.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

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
// box has started text input (or has run a moment, when it takes none).
template <class Box, class Typist>
int32_t WhileTyping(Box box, Typist typist, bool wantsText) {
  std::thread t([&] {
    if (wantsText)
      sdlroad::WaitFor([] { return PLAT_TextInputActive(); });
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    typist();
  });
  const int32_t result = box();
  t.join();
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
                                       [&] { events.Key(SDL_SCANCODE_RETURN); }, false);
    const int32_t question = WhileTyping([] { return ShowMessageBox("Quit this game?", 2, 0, nullptr, 0, nullptr); },
                                         [&] { events.Key(SDL_SCANCODE_ESCAPE); }, false);
    // A box without an edit box takes no text: text input stayed off.
    const bool textOff = !PLAT_TextInputActive();
    std::fprintf(stderr, "notice %d question %d text off %d\n", notice, question, textOff ? 1 : 0);
    return notice == 0 && question == 1 && textOff;
  });
}

}  // namespace
