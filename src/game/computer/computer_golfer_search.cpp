// The computer golfer's searches for where and how to play: the line scan,
// the lay-up search (short of trouble, or onto a landing arc), the approach
// search (a reachable target, tuned by flying it again and again), the fan
// search (directions left and right of a blocked line) and the obstacle
// clearance. Every flight is a candidate simulation at the planning step;
// each search keeps to a fixed budget of flights or headings.
#include <algorithm>
#include <array>
#include <cmath>

#include "course/physics/club_tables.h"
#include "course/physics/lie_effect.h"
#include "course/terrain.h"
#include "game/computer/computer_golfer.h"
#include "game/computer/computer_golfer_util.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "hud/shot/shot_meter.h"
#include "sys/util/rand.h"

using namespace plan_util;

namespace {

constexpr float kHalfDegree = 0.008726646f;
constexpr float kFanStep = 0.02617994f;      // 1.5 degrees
constexpr float kRefineTurn = 0.3490659f;    // 20 degrees
constexpr float kShapeTurn = 0.005817764f;   // a third of a degree
constexpr int kFanMaxAllowance = 5;
constexpr int kRingAims = 5;                 // earlier aims an aim is compared with
constexpr int kShotTypeSlots = 8;

// Higher means worse. The searches accept values up to a limit they choose, and Lost draws its
// line at 5.
int32_t Badness(uint8_t surface) { return ComputerGolfer::SurfaceBadness(surface); }

uint8_t SurfaceUnder(const Vec3 &p) { return TerrainSurfaceAt(p.x, p.y); }

// Water, out of bounds or anything the ball cannot be played from.
bool Lost(uint8_t surface) { return Badness(surface) >= 5; }

// Squared so that comparing two distances needs no root. damp() also relies on it being exactly 0
// when two targets are the same point.
float DistSq(const Vec3 &a, const Vec3 &b) {
  const Vec3 d = Vec3Subtract(a, b);
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Brings an angle into -pi..pi.
float Signed(float a) {
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

// A point as seen from an origin. The searches take a flight's points apart this way, change the
// heading or distance, and put the result back together with PointAt.
struct Polar {
  float distance = 0.0f, heading = 0.0f;
};
Polar From(const Vec3 &origin, const Vec3 &p) {
  Polar r;
  DistanceAndHeading(origin, p, r.distance, r.heading);
  return r;
}

LieInputs LieOfPlan(const ComputerGolfer &g) { return LieInputs{g.lie, g.lieVariant, nullptr}; }

}  // namespace

// ---- the line scan ------------------------------------------------------------------------------

float ComputerGolfer::ScanLine(int32_t worst, float heading, float end, float *first, float *last, float *nearest) {
  KeepAlive();
  // These stay at -1 when no sample on the line is acceptable, so callers must check the return
  // value before using the distances.
  float f = -1.0f, l = -1.0f, n = -1.0f;
  // badStretch starts true so that the first acceptable sample opens a stretch, even at distance
  // 0.
  bool badStretch = true, searching = true, found = false;
  float bestSq = 0.0f;
  // The walk is bounded by its end; a line longer than any hole is cut at
  // the grid's diagonal and beyond (everything there is out of bounds).
  const int32_t steps = std::isfinite(end) ? static_cast<int32_t>(std::clamp(end, 0.0f, 1.0e5f) * 2.0f) : 0;
  // Samples lie half a unit apart and include both ends: an end of 100 gives 200 steps and 201
  // samples. A negative or non-finite end still tests the starting point once.
  for (int32_t i = 0;; ++i) {
    const float d = 0.5f * static_cast<float>(i);
    Vec3 p;
    PointAt(p, d, heading);
    const uint8_t s = SurfaceUnder(p);
    if (Badness(s) > worst) {
      badStretch = true;
    } else {
      // Each new acceptable stretch overwrites the start, so first and last describe the final
      // stretch on the line. With good ground at 10 to 20 and 30 to 40 they come back as 30 and
      // 40, while nearest may still lie in the earlier stretch.
      if (badStretch) f = d;
      badStretch = false;
      l = d;
      // The pin distance falls and then rises along a straight line, so the first acceptable
      // sample that is no closer ends the search for the nearest point. Samples on bad ground are
      // passed over and do not end it.
      if (searching) {
        const float sq = DistSq(p, pin);
        if (!found || sq < bestSq) {
          n = d;
          bestSq = sq;
          found = true;
        } else {
          searching = false;
        }
      }
    }
    if ((s & 0xF0) == kSurfOB || i + 1 > steps) break;
  }
  if (first) *first = f;
  if (last) *last = l;
  if (nearest) *nearest = n;
  // The result is the distance from the pin to the nearest acceptable point. A result of 0 is a
  // real find, which is why failure is -1 and callers test for a negative value.
  return found ? std::sqrt(bestSq) : -1.0f;
}

// ---- the lay-up search --------------------------------------------------------------------------

void ComputerGolfer::LayupSearch() {
  GolferRecord *rec = CurrentRecord();
  if (!rec) return;
  const LieInputs lieIn = LieOfPlan(*this);
  const float h0 = Distance3(ball, pin);

  // 1: the starting club.
  int c = GolferRecord::LongestClubForLie(rec, lieIn);
  if (kind == kPlanSafe && SandLie(lie)) {
    if (lieVariant & 1) {
      c = GolferRecord::NextClubInBag(13, rec);
    } else {
      // Steps past clubs 0 to 3, 6, 9 and 11. The bag may have nothing shorter to offer, in which
      // case the same club comes back and the loop must stop there.
      while (c <= 3 || c == 6 || c == 9 || c == 11) {
        const int shorter = GolferRecord::ShorterClubForLie(c, rec, lieIn);
        if (shorter == c) break;
        c = shorter;
      }
    }
  }
  if (lie != kSurfTee && c == 0) c = GolferRecord::ShorterClubForLie(1, rec, lieIn);
  club = static_cast<uint8_t>(c);
  const int startClub = c;
  // Held in a local that the flight lambdas capture by reference, so once nextClub() clears it,
  // later flights in this search go without it too.
  uint32_t overSwing = OverSwingFlag();

  // A flight of the probes: objects ignored, neither rated nor corrected.
  auto probe = [&] {
    // This is a global switch, so it must be back at 0 before a rated flight, or that flight would
    // be treated as a probe as well.
    gSimulateOnly = 1;
    SimulateCandidates(kPlanTimeStep, overSwing, 0);
    gSimulateOnly = 0;
  };
  auto rated = [&] { return SimulateCandidates(kPlanTimeStep, overSwing, 1); };

  int attempt = 0;
  // scanFound keeps the result of the first attempt alone. Later attempts use other clubs, and the
  // default plan reports the first scan's result at step 7.
  bool allClubsTried = false, scanFound = false;
  Polar landing, aimed, rest;
  // The landing-ring and rest-ring points at a heading, with their badness.
  struct Rings {
    Vec3 landing, rest;
    int32_t landingBadness, restBadness;
  };
  // Estimates another heading without flying it: the last measured landing and rest distances are
  // swung round to h and the ground there is looked up. It needs measure() to have run after the
  // flight it should reflect.
  auto ringsAt = [&](float h) {
    Rings r;
    PointAt(r.landing, landing.distance, h);
    PointAt(r.rest, rest.distance, h);
    r.landingBadness = Badness(SurfaceUnder(r.landing));
    r.restBadness = Badness(SurfaceUnder(r.rest));
    return r;
  };
  auto measure = [&] {
    landing = From(ball, landingPoint);
    aimed = From(ball, gShotAimPoint);
    rest = From(ball, restPoint);
  };
  // The fallback: without over-swing, then the next shorter club; false
  // when every club has been tried.
  auto nextClub = [&] {
    // Dropping the over-swing counts as a step of its own, so the same club gets a second attempt
    // before the bag moves on to a shorter one.
    if (club < 19 && overSwing) {
      overSwing = 0;
      return true;
    }
    const int next = GolferRecord::NextClubInBag(club + 1, rec);
    if (next != club && next <= 19) {
      club = static_cast<uint8_t>(next);
      return true;
    }
    return false;
  };

  for (;;) {  // one probe each time round
    // 2: the probe toward the pin.
    ++attempt;
    SetTarget(pin);
    probe();
    measure();

    // 3: a lay-up point along the line when the pin is out of reach.
    float first = -1.0f, last = -1.0f, nearest = 100000.0f;
    const float found = ScanLine(0, aimed.heading, landing.distance + 50.0f, &first, &last, &nearest);
    if (attempt == 1) scanFound = found >= 0.0f;
    if (found >= 0.0f && attempt <= 1 && (nearest < landing.distance || power < 0.99f)) {
      // ApproachSearch sets kSearchedApproach and may call this search again, so the flag test
      // keeps the two from calling each other without end.
      if (!(searchFlags & kSearchedApproach) && kind == kPlanAggressive) {
        ApproachSearch();
        return;
      }
      searchFlags |= kSearchedLayup;
      Vec3 point;
      // Two thirds of the way along the last good stretch, which leaves more room in front than
      // behind. With first 120 and last 180 the point is at 180 - 60 / 3 = 160.
      PointAt(point, last - (last - first) / 3.0f, aimed.heading);
      if (h0 < 150.0f) {
        // Inside 150 the point slides toward the pin: at 75 the weight is 0.5 and the target is
        // halfway between them. The blended height would be a straight line between two points, so
        // it is read again from the terrain.
        const float w = h0 / 150.0f;
        point = Vec3Add(Vec3Scale(point, w), Vec3Scale(pin, 1.0f - w));
        point.z = TerrainHeightAt(point.x, point.y);
      }
      SetTarget(point);
      ChooseLongClub(rec);
      for (;;) {
        probe();
        measure();
        // Smaller club numbers are longer clubs. A refused launch moves to a longer club, until
        // the number is down to that of the starting club or the bag has nothing longer.
        if (!launchRefused || club <= startClub) break;
        const int longer = GolferRecord::LongerClubForLie(club, rec, lieIn);
        if (longer == club) break;
        club = static_cast<uint8_t>(longer);
      }
    }

    // 4: landing arcs around the line.
    struct Arc {
      float start, end;
    };
    std::array<Arc, kLayupArcs> arcs{};
    int arcCount = 0;
    bool open = false;
    const float base = aimed.heading - kHalfPi;
    for (int i = 0; i < kLayupHeadings; ++i) {
      const float h = base + static_cast<float>(i) * kHalfDegree;
      const Rings r = ringsAt(h);
      // The ball may not roll onto worse ground than it landed on: landing 1 with rest 1 passes,
      // but landing 0 with rest 1 does not. Neighbouring headings that pass form one arc.
      if (r.landingBadness < 2 && r.restBadness <= r.landingBadness) {
        if (open) {
          arcs[static_cast<size_t>(arcCount - 1)].end = h;
        } else if (arcCount < kLayupArcs) {
          arcs[static_cast<size_t>(arcCount++)] = Arc{h, h};
          open = true;
        }
      } else {
        open = false;
      }
    }

    // 5: nothing to land on.
    if (arcCount == 0) {
      // Another club changes the landing and rest distances, so the whole round is repeated from
      // the probe toward the pin.
      if (!allClubsTried && nextClub()) continue;
      allClubsTried = true;
      if (kind != kPlanDefault) {
        FanSearch();
      } else {
        launchRefused = 1;
      }
      return;
    }
    if (allClubsTried && kind != kPlanDefault) {
      FanSearch();
      return;
    }

    // 6: the arc to play onto.
    float best = 0.0f, middle = aimed.heading;
    for (int i = 0; i < arcCount; ++i) {
      const float m = 0.5f * (arcs[static_cast<size_t>(i)].start + arcs[static_cast<size_t>(i)].end);
      const Rings r = ringsAt(m);
      // The lowest value wins in both cases. The safe kind negates its distance from hazards, so
      // sums of 30 and 45 become -30 and -45 and the roomier arc is taken. The other kinds prefer
      // the landing closest to the pin.
      const float value = kind == kPlanSafe ? -(HazardDistance(r.landing, r.landingBadness) +
                                                HazardDistance(r.rest, r.restBadness))
                                            : DistSq(r.landing, pin);
      if (i == 0 || value < best) best = value, middle = m;
    }

    // 7: target and aim on the arc's middle.
    auto aimAlong = [&](float h) {
      Vec3 t;
      PointAt(t, landing.distance, h);
      SetTarget(t);
      // A flight need not land where it is aimed, so the measured difference between the two
      // headings is carried over. With aim at 0.10 and landing at 0.06, playing along 0.50 means
      // aiming at 0.54.
      PointAt(aim, aimed.distance, h + (aimed.heading - landing.heading));
    };
    aimAlong(middle);
    probe();
    if (kind == kPlanDefault) {
      // The default kind stops after this probe and uses launchRefused to report whether the first
      // scan found playable ground.
      launchRefused = scanFound ? 0u : 1u;
      return;
    }

    // 8: a clean landing and rest, or the next club.
    bool clean = false;
    // The same plan is flown up to kLayupCleanTries + 1 times, since a rated flight may correct
    // it. Both the landing and the rest must have badness 0 or 1.
    for (int i = 0; i <= kLayupCleanTries; ++i) {
      rated();
      clean = Badness(landingSurface) <= 1 && Badness(restSurface) <= 1;
      if (clean) break;
    }
    if (!clean) {
      if (!allClubsTried && nextClub()) continue;
      allClubsTried = true;
      FanSearch();
      return;
    }

    // 9: refinement around the line, club by club while the flight is blocked.
    bool restart = false;
    for (;;) {
      measure();
      // The starting penalty is also a ceiling: a heading that scores 1000 or more cannot win, and
      // without a winner the present aim is kept.
      float penalty = 1000.0f, winner = 0.0f;
      bool won = false;
      const float from = aimed.heading - kHalfPi * 0.5f;
      for (int i = 0; i < kLayupHeadings; ++i) {
        const float h = from + static_cast<float>(i) * kHalfDegree;
        const Rings r = ringsAt(h);
        if (r.landingBadness > 1 || r.restBadness > 1) continue;
        // The added 1 keeps the distance term from reaching zero when the rest point falls on the
        // pin.
        const float q = Distance3(r.rest, pin) + 1.0f;
        const float p = HazardAndObstacleTerms(r.landing, r.landingBadness, r.rest, r.restBadness, q, rest.distance,
                                               h - aimed.heading);
        if (p < penalty) penalty = p, winner = h, won = true;
      }
      if (won) aimAlong(winner);
      const uint32_t struck = rated();
      if (!struck) break;
      // A blocked first attempt that never chose a lay-up point starts over from the probe. As
      // attempt is then 2, this can happen just once.
      if (!(searchFlags & kSearchedLayup) && attempt == 1) {
        restart = true;
        break;
      }
      if (club >= 15) break;
      const int next = GolferRecord::NextClubInBag(club + 1, rec);
      if (next == club) break;
      club = static_cast<uint8_t>(next);
      const Polar a = From(ball, aim);
      // The new club is flown with the aim turned 20 degrees off the blocked line. measure() then
      // reads that flight, so the next round of headings is centred on the turned aim.
      PointAt(aim, a.distance, a.heading + kRefineTurn);
      rated();
    }
    if (restart) continue;
    break;
  }

  // 10: the best plan found, or the fan search when there is none.
  if (gPlanBest && gPlanBest->club != kNoPlanClub) CopyFrom(*gPlanBest);
  else FanSearch();
}

// ---- the approach search ------------------------------------------------------------------------

void ComputerGolfer::ApproachSearch() {
  // The default kind gets a single flight straight at the pin and no search.
  if (kind == kPlanDefault) {
    aim = pin;
    Simulate(0);
    return;
  }
  GolferRecord *rec = CurrentRecord();
  if (!rec || !gPlanBest) return;
  const float d0 = Distance3(ball, pin);
  const float share = kind == kPlanAggressive ? 1.0f : 0.25f;
  const float softPower = SoftPower(kind);
  const int bagLongest = GolferRecord::NextClubInBag(0, rec);
  const int bagShortest = GolferRecord::PrevClubInBag(19, rec);

  std::array<Vec3, kRingAims> ring{};
  int ringCount = 0, ringNext = 0;
  // Kept per shot type, because a club that failed with one type may still work with another.
  // Smaller numbers are longer clubs, so after trying 7, 9 and 5 the longest is 5 and the shortest
  // is 9.
  std::array<int, kShotTypeSlots> longestTried, shortestTried;
  longestTried.fill(kNoPlanClub);
  shortestTried.fill(kNoPlanClub);
  auto slot = [&] { return static_cast<size_t>(std::clamp(shotType, 0, kShotTypeSlots - 1)); };
  auto noteTried = [&] {
    int &lo = longestTried[slot()], &hi = shortestTried[slot()];
    if (lo == kNoPlanClub || club < lo) lo = club;
    if (hi == kNoPlanClub || club > hi) hi = club;
  };
  int sims = 0;
  // Counts flights as well as making them, because one pass of the loop below can fly several
  // times. True means the flight was blocked.
  auto sim = [&] {
    ++sims;
    return Simulate(1) != 0;
  };

  power = 0.0f;
  searchFlags |= kSearchedApproach;
  noteTried();
  bool struck = sim();
  int budget = club == kPutter ? 32 : 20, pass = 0;
  bool holedSeen = false;
  int tooShort = 0, tooLong = 0, spinTries = 0, lastShorterType = -1;

  // A shorter club than any tried for the shot type, when the bag has one.
  auto shorterClub = [&] {
    const int tried = shortestTried[slot()];
    if (club == kPutter || tried == kNoPlanClub || !(tried < bagShortest)) return -1;
    const int next = GolferRecord::NextClubInBag(tried + 1, rec);
    return next > tried && next <= 19 ? next : -1;
  };
  // The mean of the last two flights' aims when they swing either side.
  auto damp = [&] {
    if (!gPlanPrevious || !gPlanCurrent) return;
    const ComputerGolfer &p = *gPlanPrevious, &q = *gPlanCurrent;
    const float mP = Distance3(p.target, p.restPoint), mC = Distance3(q.target, q.restPoint);
    const float m = Distance3(p.restPoint, q.restPoint);
    // Averages when the newer miss is larger, or when the gain is less than an eighth of the
    // distance between the two rests. Misses of 10 and 9 with rests 19 apart qualify, as 1 * 8 <
    // 19; misses of 10 and 4 with rests 6 apart do not.
    if (!(mP < mC || (mP - mC) * 8.0f < m)) return;
    // A mean makes sense only between flights that differ in aim alone, so any change of club,
    // target, spin or shot type rules it out.
    if (p.club != club || DistSq(p.target, target) != 0.0f || p.sideSpin != sideSpin ||
        p.topBackSpin != topBackSpin || p.shotType != shotType)
      return;
    aim.x = 0.5f * (p.aim.x + q.aim.x);
    aim.y = 0.5f * (p.aim.y + q.aim.y);
  };

  while (!struck) {
    if (!holedSeen && gPlanBest->club != kNoPlanClub && gPlanBest->cupSpeed > 0.0f) {
      // The first plan with a cup speed above zero cuts the rest of the search to four more
      // passes. The flag stops pass from being reset again, which would keep the loop going.
      holedSeen = true;
      pass = 0;
      budget = 4;
    }
    if (sims >= kApproachSimulations || pass >= budget) break;
    ++pass;
    // 3.2: an aim flown lately moves a little, so the search cannot cycle.
    if (!IsZero(aim)) {
      // An exact match shifts x and y by 0.00 to 0.99 each. The moved aim is what goes into the
      // ring and is compared with the remaining entries. A zero aim, left by a change of club, is
      // not compared.
      for (int i = 0; i < ringCount; ++i) {
        const Vec3 &r = ring[static_cast<size_t>(i)];
        if (r.x == aim.x && r.y == aim.y && r.z == aim.z) {
          aim.x += static_cast<float>(Rand31() % 100) * 0.01f;
          aim.y += static_cast<float>(Rand31() % 100) * 0.01f;
        }
      }
      ring[static_cast<size_t>(ringNext)] = aim;
      ringNext = (ringNext + 1) % kRingAims;
      ringCount = std::min(ringCount + 1, kRingAims);
    }
    if ((struck = sim())) break;
    damp();

    const int oldClub = club, oldType = shotType;
    // Too short means either that full power could not reach the pin, or that the ball came to
    // rest nearer than it had carried.
    const bool short1 = (power > 1.0f || launchRefused) && shotLength < d0;
    const bool cameBack = club != kPutter && shotLength < carry;
    if (short1 || cameBack) {
      // 3.5: too short.
      if (topBackSpin != 0.0f) {
        // Spin is given up before the club is changed: 6 becomes 3, then 1.5, then 0. These
        // flights do not add to tooShort.
        topBackSpin = std::fabs(topBackSpin) < 2.0f ? 0.0f : topBackSpin * 0.5f;
      } else if (++tooShort >= 4) {
        if (club == kPutter) {
          shotType = 5;
          club = static_cast<uint8_t>(GolferRecord::NextClubInBag(16, rec));
        } else {
          const int tried = longestTried[slot()];
          const int next = tried != kNoPlanClub && tried > 0 ? GolferRecord::PrevClubInBag(tried - 1, rec) : -1;
          // From the fourth short flight on, a club longer than any tried for this shot type is
          // taken. When the bag has none, LongerPlan is asked, except for shot type 1.
          if (tried != kNoPlanClub && tried > bagLongest && next >= 0 && next < tried) {
            club = static_cast<uint8_t>(next);
          } else if (shotType != 1) {
            LongerPlan(rec);
          }
        }
      }
    } else if (power < softPower && club != kPutter) {
      // 3.6: too soft.
      ++tooLong;
      const int next = shorterClub();
      // A change of club clears tooLong at 3.8, so a count of four is reached only when no shorter
      // club was left to try. ShorterPlan takes over then.
      if (next >= 0 && tooLong <= 3) {
        club = static_cast<uint8_t>(next);
      } else if (tooLong >= 4 && ShorterPlan(rec)) {
        lastShorterType = shotType;
      }
    } else {
      // 3.7: a landing or run-out off the green.
      const Polar dir = From(ball, landingPoint);
      // A margin of 4 percent of the carry, but at least 2: a carry of 150 gives 6 and a carry of
      // 30 gives 2. Green is required at this distance before the landing and past the rest, not
      // just at the two points.
      const float r = std::max(0.04f * carry, 2.0f);
      Vec3 shortOfLanding, pastRest;
      const float c = std::cos(dir.heading), s = std::sin(dir.heading);
      shortOfLanding = Vec3{landingPoint.x - r * c, landingPoint.y - r * s, 0.0f};
      pastRest = Vec3{restPoint.x + r * c, restPoint.y + r * s, 0.0f};
      const bool landingSafe = (TerrainSurfaceDetailAt(shortOfLanding.x, shortOfLanding.y) & 0xF0) == kSurfGreen &&
                               (landingSurface & 0xF0) == kSurfGreen;
      const bool runSafe = (TerrainSurfaceDetailAt(pastRest.x, pastRest.y) & 0xF0) == kSurfGreen &&
                           (restSurface & 0xF0) == kSurfGreen;
      // The landing matters when the ball comes down short of the pin and the run-out matters when
      // it stops beyond it. A flight that carries past the pin and stops short of it needs neither
      // check.
      if ((carry < d0 && !landingSafe) || (shotLength > d0 && !runSafe)) {
        ++tooLong;
        const int next = shorterClub();
        if (next >= 0) {
          if (tooLong > 2) club = static_cast<uint8_t>(next);
        } else if (shotType != lastShorterType) {
          if (tooLong > 5) LongerPlan(rec);
        } else if (++spinTries == 2 && lieEffect && lieEffect->backSpinFactor != 0.0f) {
          const SpinLimits l = ClubSpinLimits(club, shotType);
          float wanted = l.topHigh * share;
          // The aggressive kind starts at half the limit and the others at a quarter: with a limit
          // of 80 that is 40 and 20.
          if (topBackSpin == 0.0f && share >= 0.5f) wanted *= 0.5f;
          if (gPowerMeter.SetTopBackSpin(wanted, l.backLow, l.topHigh)) {
            // The plan takes the setting the meter arrived at, which need not be the value asked
            // for.
            topBackSpin = gPowerMeter.backSpinSetting;
            if (sims < kApproachSimulations && sim()) {
              const Polar a = From(ball, aim);
              // A blocked spin flight gets one more try aimed a fifth farther, 120 in place of
              // 100. The search ends if that is blocked too.
              PointAt(aim, a.distance * 1.2f, a.heading);
              if (sims < kApproachSimulations && (struck = sim())) break;
            }
            for (int i = 0; i < 3 && sims < kApproachSimulations; ++i) {
              if ((struck = sim())) break;
              damp();
            }
            if (struck) break;
          }
        }
      }
    }

    // 3.8: a new club or shot type starts afresh.
    if (club != oldClub || shotType != oldType) {
      // Counters and remembered aims describe the old club, so they are dropped along with its aim
      // and spin. The longest and shortest clubs tried are kept, or the search could return to
      // them.
      noteTried();
      topBackSpin = 0.0f;
      tooShort = tooLong = spinTries = 0;
      aim = Vec3{};
      ringCount = ringNext = 0;
    }
  }

  // 5: the best plan, flown until it holes.
  if (gPlanBest->club == kNoPlanClub) {
    FanSearch();
    return;
  }
  CopyFrom(*gPlanBest);
  if (cupSpeed <= 0.0f) {
    // These flights are not counted against the budget above. A blocked one gives up the plan for
    // the fan search, and the first that reaches the cup ends the loop.
    for (int i = 0; i < kApproachFinishing; ++i) {
      if (Simulate(1)) {
        FanSearch();
        return;
      }
      if (cupSpeed > 0.0f) break;
    }
  }

  // 6: with strokes to spare or a long way to go, a lay-up may do better.
  if (par - strokesSoFar - 2 > 1 || d0 >= 130.0f) {
    // On a par 5 after one stroke the test gives 5 - 1 - 2 = 2 and passes; on a par 4 it gives 1
    // and the distance decides. An aggressive plan already resting on the green is left as it is.
    if (kind != kPlanAggressive || (gPlanBest->restSurface & 0xF0) != kSurfGreen) LayupSearch();
  }
}

// ---- the fan search -----------------------------------------------------------------------------

void ComputerGolfer::FanSearch() {
  GolferRecord *rec = CurrentRecord();
  if (!rec || !gPlanCurrent) return;
  // The fan opens around the most recent flight, so its aim and landing are read here, before the
  // flights below replace them.
  const Polar aimed = From(ball, gPlanCurrent->aim);
  const Polar landing = From(ball, gPlanCurrent->landingPoint);
  const float scan = std::min(1.5f * Distance3(ball, pin), 400.0f);
  // The longest club is played only from a tee.
  const int bagLongest = GolferRecord::NextClubInBag(lie == kSurfTee ? 0 : 1, rec);
  const int bagShortest = GolferRecord::PrevClubInBag(19, rec);
  const float powerCap = kind == kPlanAggressive ? 1.0f + PowerMeter::Margin(static_cast<int>(rec->golferIndex)) : 1.0f;
  const float softPower = SoftPower(kind);
  const bool spins = lieEffect && lieEffect->backSpinFactor != 0.0f;
  const bool curves = lieEffect && lieEffect->sideSpinFactor != 0.0f;
  searchFlags |= kSearchedFan;

  int allowance = 0;
  for (;;) {  // passes
    int good = 0;
    shotType = 1;
    sideSpin = topBackSpin = 0.0f;
    for (int k = 0;; ++k) {
      // Directions alternate sides and widen: 1.5, -1.5, 3, -3 degrees and so on up to half a
      // turn, so those nearest the blocked line come first. The line itself is not flown again.
      const float delta = static_cast<float>(k / 2 + 1) * kFanStep * (k % 2 == 0 ? 1.0f : -1.0f);
      if (std::fabs(delta) >= kPi || good >= kFanGoodCandidates) break;

      // 2.1-2.2: how far along this direction.
      float first = -1.0f, last = -1.0f, nearest = -1.0f;
      float found = ScanLine(allowance, landing.heading + delta, scan, &first, &last, &nearest);
      // The first pass also accepts badness 1 where a direction has nothing better.
      if (found < 0.0f && allowance == 0) found = ScanLine(1, landing.heading + delta, scan, &first, &last, &nearest);
      if (found < 0.0f) continue;
      float distance = nearest;
      if (kind == kPlanSafe) {
        distance = (first + last + nearest) / 3.0f;
      } else {
        // Keeps the target 2 inside the stretch. The far limit is applied last and wins on a short
        // stretch: with first 100, last 103 and nearest 100, the distance becomes 102 and then
        // 101.
        if (distance < first + 2.0f) distance = first + 2.0f;
        if (distance > last - 2.0f) distance = last - 2.0f;
      }
      if (distance == 0.0f) continue;

      // 2.3: a club that reaches the direction's target.
      Vec3 goal;
      PointAt(goal, distance, aimed.heading + delta);
      SetTarget(goal);
      ChooseLongClub(rec);
      const int startClub = club;
      bool struck = false, counted = false;
      for (;;) {
        topBackSpin = 0.0f;
        struck = Simulate(1) != 0;
        // counted lets a direction add to good once, however many clubs are flown along it.
        if (!struck && !Lost(restSurface) && !counted) {
          counted = true;
          ++good;
        }
        if (!(power > 1.0f || launchRefused)) break;
        SetTarget(goal);
        if (club <= bagLongest) break;
        const int longer = GolferRecord::PrevClubInBag(club - 1, rec);
        if (longer == club || longer < 0) break;
        club = static_cast<uint8_t>(longer);
      }

      // 2.4: a blocked flight tries shorter, higher clubs, then spin.
      if (struck) {
        sideSpin = topBackSpin = 0.0f;
        club = static_cast<uint8_t>(startClub);
        // Back to the club the direction began with, then up to five shorter ones. The aim is
        // cleared for each because it belonged to another club, and reaching the power cap ends
        // the attempt.
        for (int i = 0; i < 5 && struck && club < bagShortest && power < powerCap; ++i) {
          const int shorter = GolferRecord::NextClubInBag(club + 1, rec);
          if (shorter == club) break;
          club = static_cast<uint8_t>(shorter);
          aim = Vec3{};
          struck = Simulate(1) != 0;
        }
        if (struck && kind == kPlanAggressive) {
          const SpinLimits l = ClubSpinLimits(club, shotType);
          bool changed = false;
          if (topBackSpin == 0.0f && spins && l.topHigh != 0.0f &&
              gPowerMeter.SetTopBackSpin(50.0f, l.backLow, l.topHigh)) {
            topBackSpin = gPowerMeter.backSpinSetting;
            changed = true;
            struck = Simulate(1) != 0;
          }
          // Side spin is tried only if the meter did not accept top or back spin just before, so
          // the two are not combined here.
          if (struck && !changed && sideSpin == 0.0f && curves && l.sideLow != l.sideHigh) {
            gPowerMeter.SetSideSpin(-50.0f, l.sideLow, l.sideHigh);
            sideSpin = gPowerMeter.sideSpinSetting;
            struck = Simulate(1) != 0;
          }
          while (struck && club > bagLongest && power > softPower) {
            // Searching from half the club number jumps well down the bag: from 12 it asks for a
            // club from 6 downward. The loop ends when that yields nothing longer.
            const int longer = GolferRecord::PrevClubInBag(club / 2, rec);
            if (longer >= club || longer < 0) break;
            club = static_cast<uint8_t>(longer);
            aim = Vec3{};
            struck = Simulate(1) != 0;
          }
        }
      }

      // 2.5: a few more flights while the miss keeps shrinking.
      if (!struck && !Lost(restSurface)) {
        float miss = Distance3(restPoint, target);
        for (int i = 0; i < 3; ++i) {
          // Worth another flight if the miss is over 5 percent of the shot, 10 on a shot of 200,
          // or the rest is worse than fairway. A flight that does not shrink the miss ends the
          // tries.
          if (!(miss > 0.05f * shotLength || Badness(restSurface) > Badness(kSurfFairway))) break;
          if (Simulate(1)) break;
          const float now = Distance3(restPoint, target);
          if (!(now < miss)) break;
          miss = now;
        }
      }
    }
    // 3: a wider allowance when too few directions were good.
    if (good >= kFanGoodCandidates || allowance >= kFanMaxAllowance) break;
    // Skips 1, which the first pass already fell back to, so the passes use 0, 2, 3, 4 and 5.
    allowance = allowance == 0 ? 2 : allowance + 1;
  }

  // 4: clear the best plan of obstacles; the aggressive kind shapes it.
  ClearObstacle();
  if (!gPlanBest || gPlanBest->club == kNoPlanClub) return;
  CopyFrom(*gPlanBest);
  if (kind != kPlanAggressive || !spins) return;
  const SpinLimits l = ClubSpinLimits(club, shotType);
  if (l.sideLow == l.sideHigh) return;
  const float a = ShapingAngle(From(ball, gPlanBest->landingPoint).heading, From(ball, pin).heading);
  const float factor = lieEffect->sideSpinFactor;
  // Enlarges the step to make up for the lie: a factor of 0.5 gives 5 / 0.5 = 10. A factor of
  // exactly 1 would divide by zero and keeps the plain 5.
  float spinStep = factor != 1.0f ? 5.0f / (1.0f - factor) : 5.0f;
  if (a < 0.0f) spinStep = -spinStep;
  const LieInputs lieIn = LieOfPlan(*this);
  for (;;) {
    const float before = sideSpin;
    gPowerMeter.SetSideSpin(sideSpin + spinStep, l.sideLow, l.sideHigh);
    sideSpin = gPowerMeter.sideSpinSetting;
    // The meter holds the spin within the club's limits, so a setting that no longer moves means
    // the limit is reached. This is what ends the outer loop.
    if (sideSpin == before) break;
    const Polar at = From(ball, aim);
    // The aim turns the opposite way to the sign of the spin step, a third of a degree for each
    // step, so that the two changes offset each other.
    PointAt(aim, at.distance, at.heading + (a < 0.0f ? kShapeTurn : -kShapeTurn));
    for (int i = 0; i < 3; ++i) {
      Simulate(1);
      if (!(launchRefused || power > powerCap)) break;
      const int longer = GolferRecord::LongerClubForLie(club, rec, lieIn);
      if (longer == club) break;
      club = static_cast<uint8_t>(longer);
    }
  }
  ClearObstacle();
  CopyFrom(*gPlanBest);
}

float ComputerGolfer::ShapingAngle(float landingHeading, float pinHeading) {
  // Wrapping matters where the headings straddle pi: 3.0 and -3.0 differ by 6.0, which becomes
  // about -0.28, the short way round.
  return Signed(landingHeading - pinHeading);
}

// ---- the obstacle clearance ---------------------------------------------------------------------

void ComputerGolfer::ClearObstacle() {
  if (!gPlanBest || gPlanBest->club == kNoPlanClub) return;
  CopyFrom(*gPlanBest);
  SetTarget(pin);
  // Saved before the flight, which may move the aim. The difference d is that correction, and the
  // loop below applies shares of it to this same starting point, so corrections do not pile up.
  const Vec3 a0 = aim;
  Simulate(1);
  const Vec3 d = Vec3Subtract(aim, a0);
  float f = 1.0f;
  for (;;) {
    aim = Vec3Add(a0, Vec3Scale(d, f));
    if (!Simulate(1)) break;
    // The share halves while flights stay blocked: 1, 0.5, 0.25 and so on down to 0.03125, six
    // flights at most. The next half, about 0.016, is under the limit and ends the loop.
    f *= 0.5f;
    if (!(f > 0.025f)) break;
  }
}
