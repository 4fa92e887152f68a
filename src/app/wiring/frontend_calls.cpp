// The front end's import table and the ways back to the menus as the
// program fills them: the display switch, the keyboard filter, the
// showcase movie, the relaunch and the network layer's shut-down are the
// program's; the in-game options dialogs and the preferences screen are the
// front end's; the golf flow and the screen manager return through the
// front end.
#include "app/activation.h"
#include "app/display_setup.h"
#include "app/startup.h"
#include "app/winmain.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/main_menu.h"
#include "frontend/options/game_options_dialog.h"
#include "frontend/options/play_options_dialog.h"
#include "frontend/options/preferences_screen.h"
#include "frontend/options/sound_prefs_dialog.h"
#include "frontend/pregame_seams.h"
#include "audio/commentary/commentary_queue.h"
#include "game/flow/current_game.h"
#include "hud/settings_menu.h"
#include "net/comm.h"
#include "scene/anims/anim_list.h"
#include "sys/pending.h"
#include "ui/controls/detail_options.h"
#include "ui/screen_manager.h"

void InstallFrontEndCalls() {
  FrontEndServices services;
  services.setMenuDisplay = [] {
    SetDisplayResolution(1, 0);
    ApplyDisplayMode(1, 2);
  };
  services.setKeyboardFilter = SetKeyboardFilter;
  services.playShowcaseMovie = [](const char *name, int32_t, int32_t) -> int32_t {
    return PlayMoviesInMovieMode({name});
  };
  services.relaunchProgram = [] { return static_cast<int32_t>(RelaunchProgram()); };
  SetFrontEndServices(&services);
  // Backing out of a network game's golfer choice closes the network layer.
  PreGameServices pregame;
  pregame.destroyCommLayer = DestroyCommLayer;
  pregame.connectionType = GetConnectionType;
  SetPreGameServices(&pregame);

  static const ScreenManagerLinks links = {
      [] { AnimFrame(); },
      [] {
        if (gCurrentGame) gCurrentGame->ReleaseHoleData();
      },
      ExitGameToMenus,
      FadeCommentary,
  };
  SetScreenManagerLinks(&links);
  SetMainMenuOpener([] { OpenMainMenu(nullptr); });
  SetPreferencesOpener(OpenPreferencesScreen);
  // The in-game options: the icon bar's and the settings menu's entries.
  gSettingsMenuSeams.runGameOptionsDialog = [] { return RunGameOptionsDialog() != 0; };
  gSettingsMenuSeams.runPlayOptionsDialog = [] { RunPlayOptionsDialog(); };
  gSettingsMenuSeams.runPreferencesDialog = [] { RunPreferencesDialog(); };
}
