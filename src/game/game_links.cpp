// What the game answers the ball, the course loader and the data-folder
// lookup: each asks the current game (gCurrentGame) and its player on turn;
// with no game, the answers are those of a game that has not started.
#include <string>

#include "course/ball_links.h"
#include "course/course_load.h"
#include "course/terrain.h"
#include "game/current_game.h"
#include "game/golf_player.h"
#include "sys/datafolders.h"

namespace {

class GameBallLink final : public BallGameLink {
 public:
  void GetPinPosition(Vec3 &out) override {
    if (gCurrentGame)
      gCurrentGame->GetPinPosition(&out);
    else
      CellCenterPoint(gHolePinCells[0], out);
  }
  CourseConditions GetConditions() override {
    CourseConditions c;
    if (const GolferRecord *r = Record()) {
      c.fairwayFirmness = r->fairwaySetting;
      c.greenSpeed = r->greenSetting;
      c.rough = r->lieSetting;
    }
    return c;
  }
  void GetTargetPoint(Vec3 &out) override { GetPinPosition(out); }
  void GetAimTargetPoint(Vec3 &out) override { out = gShotAimPoint; }
  bool ScatterOff() override { return gPlanningShot != 0; }
  int WindSetting() override {
    const GolferRecord *r = Record();
    return r ? r->windSetting : 0;
  }
  bool WindGusty() override {
    const GolferRecord *r = Record();
    return r && r->gustSetting != 0;
  }
  int PinIndex() override { return gCurrentGame ? gCurrentGame->courseSelection.pinSet : 0; }

 private:
  static const GolferRecord *Record() { return gCurrentPlayer ? &gCurrentPlayer->record : nullptr; }
};

class GameCourseLink final : public CourseLoadLink {
 public:
  int32_t GetGameSeed() override { return gCurrentGame ? static_cast<int32_t>(gCurrentGame->GetGameSeed()) : 0; }
  int32_t IsDrivingRange() override { return gCurrentGame ? static_cast<int32_t>(gCurrentGame->IsDrivingRange()) : 0; }
  int32_t IsRangeGame0() override { return gCurrentGame ? static_cast<int32_t>(gCurrentGame->IsRangeGame0()) : 0; }
  int32_t IsRangeGame1() override { return gCurrentGame ? static_cast<int32_t>(gCurrentGame->IsRangeGame1()) : 0; }
  int32_t IsRangeGame2() override { return gCurrentGame ? static_cast<int32_t>(gCurrentGame->IsRangeGame2()) : 0; }
  int32_t GetGameMode() override { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }
  int16_t GetPinIndex() override { return gCurrentGame ? static_cast<int16_t>(gCurrentGame->courseSelection.pinSet) : 0; }
  void SetPinIndex(int16_t pin) override {
    if (gCurrentGame && pin >= 0 && pin < 4) gCurrentGame->courseSelection.pinSet = static_cast<uint16_t>(pin);
  }
  bool AllowsCancel() override { return gCurrentGame && gCurrentGame->mayCancel; }
  void OnDiscPromptCancelled() override {
    if (!gCurrentGame) return;
    gCurrentGame->quitFlag = 1;
    gCurrentGame->turnInProgress = 0;
  }
  bool IsNetworkGame() override { return gCurrentGame && gCurrentGame->IsNetworkGame(); }
};

GameBallLink gBallLink;
GameCourseLink gCourseLink;

const CourseSelection *Selection() { return gCurrentGame ? &gCurrentGame->courseSelection : nullptr; }

}  // namespace

void InstallGameModeLinks() {
  SetBallGameLink(&gBallLink);
  SetCourseLoadLink(&gCourseLink);
  DataFolderServices &services = GetDataFolderServices();
  services.gameInPlay = [] { return gCurrentGame && gCurrentGame->gameActive; };
  services.replaceUnavailableGolfers = [](int *golfer) {
    if (!gCurrentGame) return false;
    if (!golfer) return gCurrentGame->ValidateGolferIndices(nullptr);
    if (*golfer < 0) return false;
    uint32_t g = static_cast<uint32_t>(*golfer);
    const bool changed = gCurrentGame->ValidateGolferIndices(&g);
    *golfer = static_cast<int>(g);
    return changed;
  };
  services.currentCourseFolder = [](std::string &folder) {
    const CourseSelection *s = Selection();
    if (!s) return false;
    folder = s->courseFullName;
    return true;
  };
  services.loadCurrentCourseNames = [] {
    return gCurrentGame && gCurrentGame->courseSelection.LoadCourseNames(gCurrentGame->courseSelection.courseIndex);
  };
  services.currentCourseName = [](std::string &name) {
    const CourseSelection *s = Selection();
    if (!s) return false;
    name = s->courseText3;
    return true;
  };
}
