#include "ui/screen_manager.h"

#include "audio/sound_service.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "scene/anim_list.h"
#include "sys/pending.h"

UiScreen *gCurrentScreen = nullptr;
uint32_t gScreenInputOn = 1;

namespace {
uint32_t gLastMusicUpdate = 0;
bool gMusicUpdated = false;
}  // namespace

void ScreenManagerFrame() {
  ServiceSounds(1);
  if (gCurrentScreen) gCurrentScreen->Update();
  AnimFrame();
  // The global time-out check of a shown game comes with the UI framework.
  NotBuiltYet("ScreenManagerFrame: time-out check");
  const uint32_t now = PLAT_GetTickCount();
  if (!gMusicUpdated || now - gLastMusicUpdate >= 10001) {
    gMusicUpdated = true;
    gLastMusicUpdate = now;
    if (gMusicSource) gMusicSource->Update();
  }
}

void ScreenManagerMouseMove(int x, int y, int flags) {
  if (gScreenInputOn && gCurrentScreen) gCurrentScreen->MouseMove(x, y, flags);
}

void ScreenManagerMouseDown(int x, int y, int flags) {
  if (gScreenInputOn && gCurrentScreen) gCurrentScreen->MouseDown(x, y, flags);
}

void ScreenManagerMouseUp(int x, int y, int button) {
  if (gScreenInputOn && gCurrentScreen) gCurrentScreen->MouseUp(x, y, button);
}

void ScreenManagerKeyDown(uint32_t code) {
  if (gScreenInputOn && gCurrentScreen) gCurrentScreen->KeyDown(code);
}

void ScreenManagerKeyUp(uint32_t code) {
  switch (code) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT:
    case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_DELETE: case VK_F1:
      code |= 0x100;
      break;
    default:
      if (code >= 'A' && code <= 'Z') code = code - 'A' + 'a';
      break;
  }
  if (gScreenInputOn && gCurrentScreen) gCurrentScreen->KeyUp(code);
}

void RunDeferredClick(uint32_t id, intptr_t control) {
  if (gCurrentScreen) gCurrentScreen->RunDeferredClick(id, control);
}
