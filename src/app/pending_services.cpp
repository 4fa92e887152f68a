#include "app/pending_services.h"

#include <cstdio>
#include <cstdlib>

#include "audio/sound_service.h"
#include "game/current_game.h"
#include "game/golfer_roster.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "net/comm.h"
#include "platform/winmsg.h"
#include "scene/scene_services.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "platform/platform.h"
#include "sys/util/rand.h"
#include "sys/reg_prefs.h"
#include "sys/cora/cora_error.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

// ---- game objects -------------------------------------------------------------------

void CreateUserBitmapList() { NotBuiltYet("ListUserBitmaps"); }

int16_t StartupSequence() {
  NotBuiltYet("StartupSequence: keyboard filter and FPU word");
  RandomSeedFromTicks();
  std::srand(PLAT_GetTickCount());
  if (SetUpDataFolders() != 0) JW_ShowErrorBox(gFilesMissing, true);
  InitBuiltInGolfers();
  NotBuiltYet("StartupSequence: course catalogue, schedules");
  gGolfPrefs.Load();
  gGolfPrefs.Save();
  NotBuiltYet("StartupSequence: music, sounds, intro, game, menus");
  return 0;
}

void ShutdownSequence() {
  static bool done = false;
  if (done) return;
  if (gMusicSource) gMusicSource->Stop();
  NotBuiltYet("ShutdownSequence: CD and MP3 players");
  gGolfPrefs.Save();
  NotBuiltYet("ShutdownSequence: profiles, fonts, scorecard, catalogue");
  DestroyCommLayer();
  JW_RestoreSystemCursor();
  JW_DisposeDisplay();
  ReleaseOverlayBuffers();
  if (gCurrentGame) {
    delete gCurrentGame;
    gCurrentGame = nullptr;
  }
  NotBuiltYet("ShutdownSequence: hole map and green grid");
  if (gCurrentScreen) {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
  }
  NotBuiltYet("ShutdownSequence: menu light, wind data");
  ReleaseSoundSets();
  SoundShutdown();
  NotBuiltYet("ShutdownSequence: computer golfer");
  done = true;
}

// The start-up palette: the 16 VGA text colours, a 6 x 6 x 6 colour cube
// and a grey ramp.
namespace {
struct PaletteBuilder {
  uint8_t rgb[768] = {};
  constexpr PaletteBuilder() {
    const uint8_t vga[16][3] = {{0, 0, 0},          {0, 0, 0xA8},       {0, 0xA8, 0},
                                {0, 0xA8, 0xA8},    {0xA8, 0, 0},       {0xA8, 0, 0xA8},
                                {0xA8, 0x54, 0},    {0xA8, 0xA8, 0xA8}, {0x54, 0x54, 0x54},
                                {0x54, 0x54, 0xFC}, {0x54, 0xFC, 0x54}, {0x54, 0xFC, 0xFC},
                                {0xFC, 0x54, 0x54}, {0xFC, 0x54, 0xFC}, {0xFC, 0xFC, 0x54},
                                {0xFC, 0xFC, 0xFC}};
    int i = 0;
    for (; i < 16; ++i)
      for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = vga[i][c];
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b, ++i) {
          rgb[i * 3] = static_cast<uint8_t>(r * 51);
          rgb[i * 3 + 1] = static_cast<uint8_t>(g * 51);
          rgb[i * 3 + 2] = static_cast<uint8_t>(b * 51);
        }
    for (int k = 0; i < 256; ++i, ++k) {
      const uint8_t v = static_cast<uint8_t>(k * 255 / 23);
      rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = v;
    }
  }
};
constexpr PaletteBuilder kBuilt;
}  // namespace

const uint8_t *StartupPalette() { return kBuilt.rgb; }
