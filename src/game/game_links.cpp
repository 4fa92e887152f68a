// What the game answers the ball, the course loader and the data-folder
// lookup: each asks the current game (gCurrentGame) and its player on turn;
// with no game, the answers are those of a game that has not started.
#include <string>

#include "course/course_load.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/game_course_link.h"
#include "sys/datafolders.h"

namespace {

class GameBallLink final : public BallGameLink {
 public:
  // With no game running, the pin is the centre of the first entry in gHolePinCells.
  void GetPinPosition(Vec3 &out) override {
    if (gCurrentGame)
      gCurrentGame->GetPinPosition(&out);
    else
      CellCenterPoint(gHolePinCells[0], out);
  }
  CourseConditions GetConditions() override {
    // With no player on turn, c keeps the defaults that CourseConditions gives itself.
    CourseConditions c;
    if (const GolferRecord *r = Record()) {
      c.fairwayFirmness = r->fairwaySetting;
      c.greenSpeed = r->greenSetting;
      c.rough = r->lieSetting;
    }
    return c;
  }
  // The target is the pin itself; the point the player aims at is answered separately by
  // GetAimTargetPoint.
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
  bool IsBallOnGreenOrFringe() override { return gCurrentPlayer && gCurrentPlayer->IsBallOnGreenOrFringe() != 0; }
  bool CurrentBallAltModel() override { return gCurrentPlayer && gCurrentPlayer->record.ballAnim.ball.altModel != 0; }
  // The lay-up probes fly through the course's objects.
  bool ObjectHitsOff() override { return gSimulateOnly != 0; }
  // The player on turn's club, swing class, shot type and tuning.
  GolferShotRecord &CurrentGolfer() override {
    // golfer_ is rebuilt from the player's record on each call, and the same reference is handed
    // out again. A caller that keeps it sees the next call's values, and a change made to golfer_
    // is overwritten then.
    if (!gCurrentPlayer) return BallGameLink::CurrentGolfer();
    golfer_ = MakeShotRecord(gCurrentPlayer->record);
    return golfer_;
  }
  void SetClubByShotType(float distance) override {
    // The base call must come first: the club is read from golfer_ afterwards and stored in the
    // player's record, because the next CurrentGolfer call would otherwise rebuild golfer_ with
    // the old club.
    BallGameLink::SetClubByShotType(distance);
    if (gCurrentPlayer) gCurrentPlayer->record.SetClub(golfer_.club);
  }

 private:
  static const GolferRecord *Record() { return gCurrentPlayer ? &gCurrentPlayer->record : nullptr; }
  GolferShotRecord golfer_;
};


// Both links have static storage, so the addresses handed over in InstallGameModeLinks stay valid
// while the program runs.
GameBallLink gBallLink;
GameCourseLinkOver<CourseLoadLink> gCourseLink;

// The pointer leads into the current game and must not outlive it; the callers below copy the
// string out at once.
const CourseSelection *Selection() { return gCurrentGame ? &gCurrentGame->courseSelection : nullptr; }

}  // namespace

// The hooks capture nothing and look up gCurrentGame each time they run, so one installation
// serves whichever game is current later.
void InstallGameModeLinks() {
  SetBallGameLink(&gBallLink);
  SetCourseLoadLink(&gCourseLink);
  DataFolderServices &services = GetDataFolderServices();
  services.gameInPlay = [] { return gCurrentGame && gCurrentGame->gameActive; };
  // A null golfer checks the whole game's golfers. A negative index is refused before the cast,
  // since -1 would become 4294967295. Otherwise the index is written back whether or not it
  // changed.
  services.replaceUnavailableGolfers = [](int *golfer) {
    if (!gCurrentGame) return false;
    if (!golfer) return gCurrentGame->ValidateGolferIndices(nullptr);
    if (*golfer < 0) return false;
    uint32_t g = static_cast<uint32_t>(*golfer);
    const bool changed = gCurrentGame->ValidateGolferIndices(&g);
    *golfer = static_cast<int>(g);
    return changed;
  };
  // On false, folder is left as the caller passed it.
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
