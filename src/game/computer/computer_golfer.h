// The computer golfer: one shot plan for the player on turn. It reads the
// situation, picks a first club that reaches, searches for a plan by flying
// candidate shots on private copies of the ball (no random scatter while it
// plans), and then either only sets the shot up (a person's or a remote
// player's turn: club, shot type, aim, spin and power on the swing meter) or,
// for a computer-controlled golfer of this machine, hits the plan with skill
// errors, hitting again when the outcome is too bad (or too good) for its
// skill. Beside it, the shot evaluator rates how hard the set-up shot is and
// adds the automatic swing errors of the computer's own swing.
//
// Headings here are radians 0..2pi; the system's 16-bit headings convert with
// x 10430.378 and x 2pi / 65536. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "course/physics/ball_links.h"
#include "course/vec3.h"

struct BallState;
struct LieEffect;
class GolferRecord;
class GolfPlayer;

// Plan kinds.
enum : int32_t { kPlanDefault = 0, kPlanSafe = 1, kPlanAggressive = 2 };
inline constexpr uint8_t kNoPlanClub = 0xFF;
// Search flags: which searches a plan has been through.
enum : uint32_t { kSearchedFan = 1, kSearchedApproach = 2, kSearchedLayup = 4 };
// The searches' budgets.
inline constexpr int32_t kApproachSimulations = 50;    // the passes'
inline constexpr int32_t kApproachFinishing = 5;       // after them, toward a holed plan
inline constexpr int32_t kLayupHeadings = 360;         // per sweep, half a degree apart
inline constexpr int32_t kLayupArcs = 20;
inline constexpr int32_t kLayupCleanTries = 4;         // re-simulations of a chosen arc
inline constexpr int32_t kFanGoodCandidates = 9;       // a pass stops at this many
inline constexpr float kClearObstacleLastStep = 0.015625f;
// The recorded flight: as many steps as the replay buffer holds.
inline constexpr int kPlanPathSteps = 1300;
inline constexpr int kMaxObstacles = 3000;
// Every computer-golfer flight stops after this many passes (32.5 s).
inline constexpr int kPlanFlightPasses = 1300;
// Every planning flight steps at the step played shots are recorded at.
inline constexpr float kPlanTimeStep = 0.025f;
// Hits of one plan at most, the last one standing.
inline constexpr int kMaxPlanHits = 25;

// ---- shot difficulty ----------------------------------------------------------------------------

struct ShotEvaluator {
  // The difficulty 1..15 of the shot the meter values describe for the
  // current player; `ball` a ball that has flown the shot, or null. A putt
  // without a ball is flown here. 4, touching nothing, without a current
  // player or game.
  static int32_t Rate(float power, float sideSpin, float topBackSpin, const BallState *ball);
  // The automatic swing errors of the computer's own swing (golfer level
  // 3): perturbs the meter's wanted power and spins by amounts that grow
  // with gShotDifficulty (with the distance for a putt).
  static void RateResult(int club, float *power, float *sideSpin, float *topBackSpin);
};

// ---- small operations --------------------------------------------------------------------------

// Brings an angle into 0 <= a < 2pi.
float NormalizeAngle(float a);
// Horizontal distance from `from` to `to` and the heading of the difference
// (0 when the distance is 0).
void DistanceAndHeading(const Vec3 &from, const Vec3 &to, float &distance, float &heading);
// n draws of 0..m-1 with a random sign, plus n draws of 0..m/2-1, less
// (m / 4 - 1/2) x n: the skill error value of n draws.
float SkewedRandom(int32_t count, int32_t range);

// ---- the obstacle list --------------------------------------------------------------------------

struct PlanObstacle {
  float x, y, z;  // the object's cell centre on the ground
  float height;
  float radius;
  float distance;  // horizontal, from the ball
  float top;
  float leftEdge, rightEdge;  // headings from the ball to either side
  float distSq;
};

// ---- the plan -----------------------------------------------------------------------------------

class ComputerGolfer {
 public:
  explicit ComputerGolfer(int32_t kind);

  // ---- the turn ----
  // Plans (and for a local computer golfer hits) the current player's shot.
  void TakeTurn();
  // 0 (a person's or a remote turn), kPlanSafe or kPlanAggressive.
  int32_t ChooseRiskKind();
  // One animation frame, the busy cursor, the frame tick, the sounds and
  // the shot clock while the computer thinks.
  static void KeepAlive();
  // After an advisory turn, for the advice buttons: turns the main view
  // toward the best plan when it looks more than about 10 degrees away,
  // then explains the plan on screen. Nothing without a best plan.
  void DrawStatus();
  // Frees the three global candidates and the status display (shut-down).
  static void FreeGlobals();
  // 1 in the tournament family (modes 2, 12, 13, 14).
  static uint32_t SetOption();
  void SetTarget(const Vec3 &point);
  void CopyFrom(const ComputerGolfer &other) { *this = other; }

  // ---- plan execution ----
  // Writes the plan where the game reads it (aim, meter, club, shot type),
  // launches `ball` and computes the shot into it; with errors the power
  // and direction get this golfer's skill errors.
  void ApplyPlan(BallState &ball, uint32_t allowOverSwing, uint32_t withErrors);
  void PointAt(Vec3 &out, float distance, float heading) const;
  void PointAtPolar(Vec3 &out, const float polar[2]) const { PointAt(out, polar[0], polar[1]); }

  // ---- candidate simulation and rating ----
  // Flies the plan on a copy of the current ball, records it, rates it
  // (when asked) and corrects the aim by the miss. 1 when the flight struck
  // an object.
  uint32_t SimulateCandidates(float timeStep, uint32_t allowOverSwing, uint32_t rate);
  void RatePlan();
  float HazardDistance(const Vec3 &point, int32_t badness) const;
  // The rating's hazard and obstacle-clearance terms for a landing and a
  // rest point (q the rest's distance to the pin + 1, dShot the shot's
  // length), the clearance measured with the flight turned by the offset.
  float HazardAndObstacleTerms(const Vec3 &landing, int32_t landingBadness, const Vec3 &rest, int32_t restBadness,
                               float q, float dShot, float headingOffset) const;
  float ObstacleClearance(float headingOffset) const;
  void BuildObstacleList();
  void RecordStep(const Vec3 &point);
  static int32_t SurfaceBadness(uint8_t surface);

  // ---- club steps ----
  void ChooseLongClub(const GolferRecord *record);
  uint32_t LongerPlan(const GolferRecord *record);
  uint32_t ShorterPlan(const GolferRecord *record);

  // ---- the searches (computer_golfer_search.cpp) ----
  // Walks the line from the ball at the heading in half-yard steps up to
  // `end` (or the first out-of-bounds point): the start of the last stretch
  // no worse than `worst`, its last point and the point nearest the pin
  // before the line turns away. The result is that point's distance from
  // the pin, or -1.0 (every output -1.0) when no point is acceptable.
  float ScanLine(int32_t worst, float heading, float end, float *first, float *last, float *nearest);
  // Where to play when the green is out of reach or a straight line is
  // blocked: short of trouble, or onto a landing arc around the line.
  void LayupSearch();
  // A reachable target: club, shot type, spin and power tuned by flying.
  void ApproachSearch();
  // Directions fanned out left and right of the aim, the best kept; for
  // the aggressive kind the shot is then shaped with side spin.
  void FanSearch();
  // Moves the best plan's aim in halving steps toward a pin-aimed
  // correction until the flight strikes nothing.
  void ClearObstacle();
  // The fan search's shaping angle: the landing's heading less the pin's,
  // brought into -pi..pi.
  static float ShapingAngle(float landingHeading, float pinHeading);
  // A rated (or, with rate 0, plain) flight at the planning step with this
  // kind's over-swing flag.
  uint32_t Simulate(uint32_t rate = 1) { return SimulateCandidates(kPlanTimeStep, OverSwingFlag(), rate); }

  // The over-swing flag of this kind (only the aggressive kind reaches
  // into the over-swing).
  uint32_t OverSwingFlag() const { return kind == kPlanAggressive ? 1u : 0u; }

  // ---- fields, in this order ----
  int32_t kind;
  int32_t skill = 2;
  int32_t rangeKind = -1;
  int32_t par = 0;
  int32_t strokesSoFar = 0;
  Vec3 pin{};
  Vec3 ball{};
  uint8_t lie = 0;
  uint8_t lieVariant = 0;
  uint8_t lieExtra = 0;
  const LieEffect *lieEffect = nullptr;
  uint32_t searchFlags = 0;
  int32_t obstacleCount = 0;
  uint32_t easeOff = 0;
  Vec3 aim{};
  Vec3 target{};
  float power = 0.0f, sideSpin = 0.0f, topBackSpin = 0.0f;
  uint8_t club = kNoPlanClub;
  int32_t shotType = 1;
  Vec3 restPoint{}, objectHitPoint{}, landingPoint{};
  float shotLength = 0.0f, objectHitDistance = 0.0f, carry = -1.0f, cupSpeed = 0.0f;
  uint8_t restSurface = 0xFF, landingSurface = 0xFF;
  uint32_t hitFlagstick = 0, launchRefused = 0;
  float score = 0.0f;
  std::array<float, kPlanPathSteps> pathDistSq{};
  std::array<float, kPlanPathSteps> pathHeading{};
};

// ---- the planner's globals -------------------------------------------------------------------

// The best plan so far, the last simulated and the one before it: made anew
// (of the turn's kind) at every turn, kept until the next.
extern ComputerGolfer *gPlanBest;
extern ComputerGolfer *gPlanCurrent;
extern ComputerGolfer *gPlanPrevious;
extern std::array<PlanObstacle, kMaxObstacles> gObstacles;
// The ball cannot drop while it is set (a safe plan far from the pin).
inline int32_t &gPlanNoCupCapture = gCupDisabled;
// Set by the lay-up probes: the ball ignores objects, and the simulation
// neither rates nor corrects.
extern uint32_t gSimulateOnly;
// Candidate flights since the turn began (the searches' budgets are
// counted in these).
extern uint32_t gPlanSimulations;
// The shot record of the last simulated flight's ball (the aim target's
// predicted landing).
extern uint8_t gAimLandingRecord[25];

// Per-skill tables of the re-roll and the risk choice (skill 0..4).
inline constexpr int32_t kObjectRerolls[5] = {0, 2, 3, 4, 5};
inline constexpr int32_t kNearPinRerolls[5] = {3, 2, 1, 1, 0};
inline constexpr float kNearPinFraction[5] = {0.04f, 0.03f, 0.02f, 0.01f, 0.0f};
inline constexpr int32_t kRoughRerolls[5] = {0, 0, 1, 1, 3};
inline constexpr float kRiskFactor[5] = {0.0f, 0.3f, 1.0f, 1.3f, 1.8f};

// ---- what the computer golfer asks of parts built elsewhere ---------------------------------

// The aim target's default aim: from gShotAimPoint (the plan's target) it
// places the default aim in gShotAimPoint, gives its predicted landing point
// and stores the difficulty of the meter's values in gShotDifficulty; with
// `computerPlan` it aims as for a computer-controlled golfer. Until the
// interface installs its own, DefaultAimStandIn serves.
extern void (*gComputeDefaultAim)(int computerPlan, Vec3 &landing);
// The stand-in: the aim stays on the target, within the club's reach, and a
// flight without scatter gives the landing point.
void DefaultAimStandIn(int computerPlan, Vec3 &landing);
// A copy of the player's ball launched without scatter toward gShotAimPoint
// (the aim held within the club's reach); the meter, when not shown, takes
// the power that carries there.
BallState LaunchCopyTowardAim(const GolfPlayer &player);

// The shot facts the risk choice and the announcer read.
// Strokes of the current golfer on the current hole before this shot.
int32_t GetCurrentHoleStrokes();
// The number of the first `count` players whose ball is in the hole, and
// the number examined.
void CountFlaggedPlayers(int32_t count, int32_t *holed, int32_t *examined);
// For the current player: 1 when holing the next stroke beats every other
// player in use, 0 when it ties the best score already holed, -1 otherwise
// (strokes less a handicap stroke where one is received).
int32_t GetMatchHoleStatus(int32_t round, int32_t hole);
// The player of the first `count` with the most net strokes on the hole
// (one more for a ball not holed, one less for a handicap stroke), and
// whether a later player shares that count.
void GetShootoutMostStrokes(int32_t count, int32_t round, int32_t hole, int32_t *player, int32_t *tie);
// A player's standing in the tournament field.
struct TournamentPlace {
  int32_t place = 0;
  int32_t total = 0;        // own total
  int32_t totalAhead = 0;   // of the nearest golfer placed ahead
  int32_t totalBehind = 0;  // of the nearest golfer placed behind
  int32_t fifth = 0;
};
void GetTournamentPlaceFacts(GolfPlayer *player, TournamentPlace &out);

// The mode queries behind the facts; the match-play and tournament modes
// install them. Null: holes up 0, a standing of all zeros.
struct ShotFactServices {
  int32_t (*holesUp)(GolfPlayer *player) = nullptr;
  void (*tournamentPlace)(GolfPlayer *player, TournamentPlace &out) = nullptr;
};
extern ShotFactServices gShotFactServices;
