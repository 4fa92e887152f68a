// Which message box a dialog's loop runs, for a test's other thread that
// answers it as a player would: once the box is up and resting for input,
// not after a guessed time. Installed over the modal loops' idle step, it
// does what the stand-in step does (a frame of the screens, the screen
// updated) and notes, on the main thread, the text of the message box on
// top; the other thread reads the note under a lock.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "gfx/jw/jw_graphics.h"
#include "ui/controls/message_box.h"
#include "ui/dialog.h"
#include "ui/screen_manager.h"

namespace boxwatch {

struct Note {
  std::mutex lock;
  std::string shown;  // the text of the box on top at the last idle step, "" for none
};

inline Note &TheNote() {
  static Note note;
  return note;
}

// The idle step with the note: the modal loops rest a few milliseconds
// between looks (a message wakes them at once).
inline int Step() {
  ScreenManagerFrame();
  JW_UpdateScreen();
  const auto *box = dynamic_cast<const GameMessageBox *>(gCurrentScreen);
  Note &n = TheNote();
  std::lock_guard<std::mutex> l(n.lock);
  n.shown = box && box->message_ ? box->message_ : "";
  return 5;
}

// Installs the step (main thread, before the loop runs); Remove puts the
// stand-in back.
inline void Install() {
  {
    Note &n = TheNote();
    std::lock_guard<std::mutex> l(n.lock);
    n.shown.clear();
  }
  SetModalIdleStep(Step);
}
inline void Remove() { SetModalIdleStep(nullptr); }

inline std::string Shown() {
  Note &n = TheNote();
  std::lock_guard<std::mutex> l(n.lock);
  return n.shown;
}

// Waits up to `ms` until the box resting for input is one `wanted` takes
// (given its text): its text, or "" (with a line naming `what` and the box
// shown) when none came.
template <class Wanted>
std::string WaitForBox(const char *what, Wanted wanted, int ms = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const std::string shown = Shown();
    if (!shown.empty() && wanted(shown)) return shown;
    if (std::chrono::steady_clock::now() > end) {
      std::fprintf(stderr, "waited %d ms for %s; the box shown: \"%s\"\n", ms, what, shown.c_str());
      return "";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
// Waits for the box that says `text`.
inline bool WaitForBox(const std::string &text, int ms = 30000) {
  return !WaitForBox(("the box \"" + text + "\"").c_str(), [&](const std::string &s) { return s == text; }, ms).empty();
}

}  // namespace boxwatch
