#include "course/physics/ball_links.h"

#include "course/physics/club_tables.h"
#include "course/terrain.h"

int gStandInPinIndex = 0;
int32_t gNoScatter = 0;
int32_t gBallReachedGreen = 0;
Vec3 gLastBallPosition;
int32_t gCupDisabled = 0;
Vec3 gAimTarget;
bool (*gObjectShapeLookup)(uint8_t, HoleObjectShape &) = nullptr;
float gAimDistance = 0.0f;
int32_t gHolePinCells[4] = {0, 0, 0, 0};
int32_t gObjectIdLimit = 0;
uint8_t gHoleOBCode1 = 0xFF;
uint8_t gHoleOBCode2 = 0xFF;
uint8_t gHoleWaterCode = 0xFF;
uint8_t gHoleSpecialCode = 0;
int32_t gWaterBehaviour = 1;

// Restores the surface rules alone; pin cells and the object-id limit stay as they are.
void ResetHoleSurfaceRules() {
  gHoleOBCode1 = gHoleOBCode2 = gHoleWaterCode = 0xFF;
  gHoleSpecialCode = 0;
  gWaterBehaviour = 1;
}

GolferShotRecord &BallGameLink::CurrentGolfer() {
  // One record serves every call, so a club stored by SetClubByShotType is still there at the next
  // shot.
  static GolferShotRecord standIn;
  return standIn;
}

void BallGameLink::SetClubByShotType(float distance) {
  GolferShotRecord &g = CurrentGolfer();
  g.club = IsClubUsableFromLie(g, gCurrentLieCode, distance, 0);
}

int BallGameLink::PinIndex() { return gStandInPinIndex; }

namespace {
class StandInGame final : public BallGameLink {
 public:
  void GetPinPosition(Vec3 &out) override {
    // An index outside 0-3 falls back to the first pin.
    const int idx = gStandInPinIndex >= 0 && gStandInPinIndex < 4 ? gStandInPinIndex : 0;
    // Cells count row by row: with a width of 100, cell 250 is column 50 of row 2.
    const int32_t cell = gHolePinCells[idx];
    if (cell <= 0 || gTerrain.width <= 0) {
      // The middle of the hole; its height is looked up once per hole, not
      // on every step of a ball.
      if (!centreKnown_ || centreGeneration_ != gTerrainGeneration || centreHeights_ != gTerrain.heights) {
        centre_ = {0.0f, 0.0f, TerrainHeightAt(0.0f, 0.0f)};
        centreKnown_ = true;
        // Generation and heights pointer are both remembered, and a change in either makes the
        // next call look the height up again.
        centreGeneration_ = gTerrainGeneration;
        centreHeights_ = gTerrain.heights;
      }
      out = centre_;
      return;
    }
    // The pin stands at the grid vertex of its cell.
    CellToWorldPoint(out, cell % gTerrain.width, cell / gTerrain.width);
  }
  CourseConditions GetConditions() override { return {}; }
  void GetTargetPoint(Vec3 &out) override { GetPinPosition(out); }
  void GetAimTargetPoint(Vec3 &out) override { GetPinPosition(out); }
  bool ScatterOff() override { return false; }

 private:
  Vec3 centre_;
  bool centreKnown_ = false;
  uint32_t centreGeneration_ = 0;
  const void *centreHeights_ = nullptr;
};

class StandInView final : public ShotViewLink {
 public:
  bool GetShotViewOrigin(Vec3 &) override { return false; }
};

StandInGame gStandInGame;
StandInView gStandInView;
BallGameLink *gGameLink = &gStandInGame;
ShotViewLink *gViewLink = &gStandInView;
}  // namespace

BallGameLink &GameLink() { return *gGameLink; }
ShotViewLink &ViewLink() { return *gViewLink; }
// The link stays the caller's: install null before destroying it, or the pointer dangles.
void SetBallGameLink(BallGameLink *link) { gGameLink = link ? link : &gStandInGame; }
void SetShotViewLink(ShotViewLink *link) { gViewLink = link ? link : &gStandInView; }
