#include "audio/music/music_source.h"
#include "frontend/frontend_seams.h"

#include "audio/ambience.h"
#include "frontend/cup/kelmar_cup_screens.h"
#include "frontend/game_mode_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/options/preferences_screen.h"
#include "frontend/practice_screen.h"
#include "frontend/scores/saved_games_screen.h"
#include "game/events/season_tour.h"
#include "game/flow/current_game.h"
#include "game/game_seams.h"
#include "game/modes/stroke_game.h"
#include "game/records/checkpoint.h"
#include "game/modes/team_cup.h"
#include "game/records/saved_games.h"
#include "sys/pending.h"

namespace {

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// the table. An entry added to FrontEndServices has to be set here and also passed to fill in
// SetFrontEndServices, or a partly filled table would leave it null.
FrontEndServices StandIns() {
  FrontEndServices s;
  s.setMenuDisplay = [] { NotBuiltYet("SetMenuDisplay"); };
  s.setKeyboardFilter = [](int) { NotBuiltYet("SetKeyboardFilter"); };
  // The saved-game writer saves the current game: another game is made
  // current for the save and the current one put back after it.
  s.saveGameToFile = [](GameModeBase *game, JW_FileSpec *folder, const char *name) -> int16_t {
    // No game answers 0, the same as a good save, and the file is left untouched. WriteLastGame
    // relies on this when there is no current game.
    if (!game) return 0;
    GameModeBase *const current = gCurrentGame;
    gCurrentGame = game;
    const int16_t error = SaveGameToFile(folder, name);
    // The swap has to be undone whatever the save answered, so the error is held and returned
    // after it.
    gCurrentGame = current;
    return error;
  };
  s.loadGameFromFile = LoadGameFromFile;
  s.setPracticeHoleMask = [](GameModeBase *game, uint32_t mask) {
    // A game of another kind fails the cast and the mask is dropped silently.
    if (auto *practice = dynamic_cast<PracticeGame *>(game)) practice->practiceHoleMask = mask;
  };
  s.startShellMusic = StartShellMusic;
  s.stopShellMusic = StopShellMusic;
  s.startCupMusic = StartKelmarCupMusic;
  s.applyMusicPrefs = [] {
    if (gMusicSource) gMusicSource->ApplyPrefs();
  };
  s.checkGameMusic = [] {
    if (gMusicSource) gMusicSource->CheckEnabled();
  };
  s.stopAmbienceAndMusic = StopAmbienceAndMusic;
  s.startRangeAmbience = StartRangeAmbience;
  s.openGolferSelect = [](int32_t) { OpenGolferSelect(nullptr); };
  s.openGameModeScreen = [] { OpenGameModeScreen(nullptr); };
  // An interrupted Internet round is offered before anything else there.
  s.startNetworkPlay = StartNetworkPlay;
  s.openTeamCup = [] { OpenKelmarCupCourseScreen(); };
  s.openSavedGames = [] { OpenSavedGamesScreen(nullptr); };
  s.openPreferences = OpenPreferencesScreen;
  s.openPracticeScreen = [](int32_t returnFlag) { OpenPracticeScreen(nullptr, static_cast<uint32_t>(returnFlag)); };
  s.openDrivingRangeScreen = [](int32_t returnFlag) {
    OpenDrivingRangeScreen(nullptr, static_cast<uint32_t>(returnFlag));
  };
  s.openCupScreen = OpenKelmarCupScreenFor;
  s.restartExtraMatch = StartKelmarCupPlayoff;
  // Without a cup the way back is the main menu's.
  s.cupMatchNumber = []() -> int32_t {
    const KelmarCupMatch *cup = CurrentCup();
    // ShowFrontEndAfterGame compares this number with its fixed limits to choose the next screen.
    return cup ? cup->currentMatch : kCupMatches;
  };
  s.cupExtraMatch = []() -> int32_t {
    const KelmarCupMatch *cup = CurrentCup();
    return cup && cup->playoff ? 1 : 0;
  };
  // A season started from the menus checks every qualifying event's
  // courses first: a missing one is asked for before the career begins.
  s.prepareSeasonEvent = [](GameModeBase *game) -> const char * {
    auto *season = dynamic_cast<QRLTourEvent *>(game);
    // Null means "can be played", so a game that is not a season event passes and the question
    // loop in LaunchGame ends at its first test.
    return season ? season->PrepareSeasonEvent(1) : nullptr;
  };
  s.playShowcaseMovie = [](const char *, int32_t, int32_t) -> int32_t {
    NotBuiltYet("PlayShowcaseMovie");
    return 0;
  };
  s.relaunchProgram = []() -> int32_t {
    NotBuiltYet("RelaunchProgram");
    return 0;
  };
  return s;
}

FrontEndServices gServices = StandIns();

}  // namespace

// The reference is to the live table, so one kept across a SetFrontEndServices call sees the new
// entries.
const FrontEndServices &FrontEnd() { return gServices; }

void SetFrontEndServices(const FrontEndServices *services) {
  // Built anew on each call, so entries of a set installed earlier do not survive into the next
  // one.
  const FrontEndServices standIns = StandIns();
  // The table is copied, so the caller's struct may go away after the call; the functions it
  // points to must stay valid.
  gServices = services ? *services : standIns;
  if (!services) return;
  // Every null entry takes its stand-in: a caller fills only what it has.
  auto fill = [](auto &slot, auto standIn) {
    if (!slot) slot = standIn;
  };
  fill(gServices.setMenuDisplay, standIns.setMenuDisplay);
  fill(gServices.setKeyboardFilter, standIns.setKeyboardFilter);
  fill(gServices.saveGameToFile, standIns.saveGameToFile);
  fill(gServices.loadGameFromFile, standIns.loadGameFromFile);
  fill(gServices.setPracticeHoleMask, standIns.setPracticeHoleMask);
  fill(gServices.startShellMusic, standIns.startShellMusic);
  fill(gServices.stopShellMusic, standIns.stopShellMusic);
  fill(gServices.startCupMusic, standIns.startCupMusic);
  fill(gServices.applyMusicPrefs, standIns.applyMusicPrefs);
  fill(gServices.checkGameMusic, standIns.checkGameMusic);
  fill(gServices.stopAmbienceAndMusic, standIns.stopAmbienceAndMusic);
  fill(gServices.startRangeAmbience, standIns.startRangeAmbience);
  fill(gServices.openGolferSelect, standIns.openGolferSelect);
  fill(gServices.openGameModeScreen, standIns.openGameModeScreen);
  fill(gServices.startNetworkPlay, standIns.startNetworkPlay);
  fill(gServices.openTeamCup, standIns.openTeamCup);
  fill(gServices.openSavedGames, standIns.openSavedGames);
  fill(gServices.openPreferences, standIns.openPreferences);
  fill(gServices.openPracticeScreen, standIns.openPracticeScreen);
  fill(gServices.openDrivingRangeScreen, standIns.openDrivingRangeScreen);
  fill(gServices.openCupScreen, standIns.openCupScreen);
  fill(gServices.restartExtraMatch, standIns.restartExtraMatch);
  fill(gServices.cupMatchNumber, standIns.cupMatchNumber);
  fill(gServices.cupExtraMatch, standIns.cupExtraMatch);
  fill(gServices.prepareSeasonEvent, standIns.prepareSeasonEvent);
  fill(gServices.playShowcaseMovie, standIns.playShowcaseMovie);
  fill(gServices.relaunchProgram, standIns.relaunchProgram);
}
