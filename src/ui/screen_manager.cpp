/*
 * Passes the main window's input and the per-frame step to the current screen. Each input entry
 * asks Gate first; pointer events then also stop at the busy cursor, while keys do not. A press or
 * key-down next goes through the chat and attract demo checks, and only what is left reaches the
 * screen. The screens, the chat panel and the lock are shared globals that may be null or change
 * during a call, so they are tested again at each use.
 */
#include "ui/screen_manager.h"

#include <cstring>
#include <type_traits>

#include "audio/commentary/commentary_queue.h"
#include "audio/sound_service.h"
#include "game/flow/current_game.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "scene/anims/anim_list.h"
#include "sys/frame_due.h"
#include "sys/pending.h"
#include "sys/util/util.h"
#include "ui/controls/edit_box.h"
#include "ui/ui_thread_check.h"

UiScreen *gCurrentScreen = nullptr;
uint32_t gInputLocked = 0;
uint32_t gAttractDemo = 0;
uint32_t gLastMusicUpdate = 0;
ChatPanel *gMessagePanel = nullptr;
UiScreen *gGameScreen = nullptr;
UiScreen *gReplayBar = nullptr;

namespace {

constexpr uint32_t kMusicServiceMs = 10000;
constexpr uint32_t kCommentaryFadeMs = 150;

// Entries follow the field order of ScreenManagerLinks. The first and last run working functions,
// while the two in the middle only report through NotBuiltYet.
const ScreenManagerLinks kStandIns = {
    [] { AnimFrame(); },
    [] { NotBuiltYet("ReleaseHoleData"); },
    [](int32_t) { NotBuiltYet("ExitGameToMenus"); },
    FadeCommentary,
};
ScreenManagerLinks gLinks = kStandIns;


// The input gate: the demo lifts the lock; otherwise a lock drops the event.
bool Gate() {
  // The lock is cleared, not just ignored, so input stays open after the demo until something sets
  // the lock again.
  if (gAttractDemo) {
    gInputLocked = 0;
    return true;
  }
  return !gInputLocked;
}

// The chat panel comes first while its input line is open over the in-game
// screen or the replay bar.
bool ChatFirst() {
  // The null test of gCurrentScreen matters: an absent gGameScreen or gReplayBar is null too and
  // would otherwise compare equal to it.
  return GameShown() && gMessagePanel && gCurrentScreen &&
         (gCurrentScreen == gGameScreen || gCurrentScreen == gReplayBar) && gMessagePanel->IsChatInputOpen();
}

// Typed text has somewhere to go: the chat line is open, or an edit box
// that takes keys has the current screen's focus.
bool WantsText() {
  if (ChatFirst()) return true;
  // The cast gives null both for no focus control and for one that is not an edit box.
  auto *edit = gCurrentScreen ? dynamic_cast<EditBox *>(gCurrentScreen->FocusControl()) : nullptr;
  return edit && edit->IsActive() && !(edit->editFlags_ & kEditCaretOff);
}

// Both callers return straight after this, so the event that ends the demo is not also handed to a
// screen.
void EndAttractDemo() {
  StartTimeout(nullptr, 0);
  gLinks.closeGameView();
  gLinks.exitGameToMenus(0);
}

// Adds 256 to the listed keys so that they match the key-down codes: Page Up is 33 and becomes
// 289, Delete 46 becomes 302, F1 112 becomes 368. Codes with the Alt offset lie above 'Z' and pass
// unchanged.
uint32_t MapKeyUp(uint32_t code) {
  switch (code) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT:
    case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_DELETE: case VK_F1:
      return code + 0x100;
    default:
      return code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code;
  }
}

}  // namespace

// The table is copied, so the caller's struct need not outlive the call.
void SetScreenManagerLinks(const ScreenManagerLinks *links) { gLinks = links ? *links : kStandIns; }
bool ScreenManagerLinksAreStandIns() {
  // A byte comparison is only valid without padding, which the assertion guarantees at compile
  // time.
  static_assert(std::has_unique_object_representations_v<ScreenManagerLinks>);
  return std::memcmp(&gLinks, &kStandIns, sizeof gLinks) == 0;
}

void ScreenManagerFrame() {
  UiCheckOwner();
  ServiceSounds(1);
  if (gCurrentScreen) gCurrentScreen->Update();
  // Asked again each frame after the update, so a focus change made there switches text input in
  // the same frame.
  PLAT_SetTextInput(WantsText());
  if (GameShown() && gCurrentScreen) {
    gLinks.animFrame();
    CheckTimeout();
  }
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x2000 it
  // gives 8448.
  const uint32_t now = PLAT_GetTickCount();
  if (now - gLastMusicUpdate > kMusicServiceMs) {
    if (gMusicSource) gMusicSource->Update();
    gLastMusicUpdate = now;
  }
  // The extra millisecond matches the strict comparison above: after a service at 5000 the next
  // one runs at 15001, not at 15000.
  if (gMusicSource) FrameDueAt(gLastMusicUpdate + kMusicServiceMs + 1);
}

void ScreenManagerMouseMove(int32_t x, int32_t y, uint32_t buttons) {
  if (!Gate() || JW_IsBusyCursorOn() || !gCurrentScreen) return;
  // The arrow comes back only when no control took the move, so a control that answers non-zero
  // keeps the cursor it chose.
  if (!gCurrentScreen->OnMouseMove(x, y, buttons)) JW_SetArrowCursor();
}

void ScreenManagerMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  if (!Gate() || JW_IsBusyCursorOn()) return;
  // A press the panel does not take closes its input line, and then still goes on to the checks
  // below.
  if (ChatFirst() && !gMessagePanel->OnMouseDown(x, y, buttons)) gMessagePanel->CloseInputLine();
  if (gAttractDemo && GameShown()) {
    EndAttractDemo();
    return;
  }
  if (gCurrentScreen) gCurrentScreen->OnMouseDown(x, y, buttons);
}

void ScreenManagerMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  if (!Gate() || JW_IsBusyCursorOn()) return;
  if (gCurrentScreen) gCurrentScreen->OnMouseUp(x, y, buttons);
}

void ScreenManagerKeyDown(uint32_t key) {
  if (!Gate()) return;
  // An open chat line swallows the key whatever the panel answers, so typing does not set off the
  // screen's hotkeys.
  if (ChatFirst()) {
    gMessagePanel->OnKeyDown(key);
    return;
  }
  if (gAttractDemo && GameShown()) {
    gLinks.fadeCommentary(kCommentaryFadeMs);
    EndAttractDemo();
    return;
  }
  if (gCurrentScreen) gCurrentScreen->OnKeyDown(key);
}

void ScreenManagerKeyUp(uint32_t virtualKey) {
  if (!Gate()) return;
  const uint32_t key = MapKeyUp(virtualKey);
  if (GameShown() && gMessagePanel) {
    if (!gCurrentScreen) return;
    if (ChatFirst()) {
      gMessagePanel->OnKeyUp(key);
      return;
    }
  }
  if (gCurrentScreen) gCurrentScreen->OnKeyUp(key);
}
