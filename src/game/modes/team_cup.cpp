/*
 * Runs a two-team cup as a series of matches in stages, each stage played as foursomes, four-ball
 * or singles. PrepareGame draws the weather and moves past simulated matches, StartNextHole and
 * GetNextHole book each hole of the current match, and FinishRound settles the matches so far,
 * totals them and moves to the next match and format. Most rule calls are passed to the base class
 * that fits matchFormat. Team 1's match results are kept as the negative of team 0's, and the
 * deciding code reads team 0's. A cup level after the last match goes to sudden death.
 */
#include "game/modes/team_cup.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/modes/result_dialogs.h"
#include "game/records/golfer_roster.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "sys/util/rand.h"
#include "ui/game_text.h"

CupBoards gCupBoards;
// The source of the cup's draws, replaceable so that a run can be made repeatable; CupDraw falls
// back to Rand15 when it is null.
int32_t (*gCupRandom)() = Rand15;

// Team 0's golfers, then team 1's in the default, French and German lists.
const uint8_t kCupRosterGolfers[4][kCupRosterSize] = {
    {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
    {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30},
    {23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34},
    {19, 20, 21, 22, 31, 32, 33, 34, 27, 28, 29, 30},
};

namespace {

constexpr uint16_t kCupMode = 15;
constexpr uint32_t kHoleCount = 18;
constexpr uint32_t kSimulatedMatch = 1;
// A simulated hole is halved below this draw (1-100); past it, a second
// draw below kTeamOneWinsBelow gives the hole to team 1.
constexpr int32_t kHalvedBelow = 40;
constexpr int32_t kTeamOneWinsBelow = 50;
constexpr int kWeatherTries = 101;

int32_t CupDraw() { return gCupRandom ? gCupRandom() : Rand15(); }

// Copies at most 63 characters and always terminates.
void CopyCupName(char (&to)[kCupNameBytes], const char *text) {
  // A null text yields an empty name. Bytes after the terminator are left as they were.
  const size_t n = text ? strnlen(text, kCupNameBytes - 1) : 0;
  if (n) std::memcpy(to, text, n);
  to[n] = '\0';
}

// The end of the stage a match belongs to.
uint16_t StageEnd(uint16_t match) {
  for (uint16_t end : {5, 10, 15, 20})
    if (match < end) return end;
  return kCupMatches;
}

// The course conditions of one draw.
struct Weather {
  uint32_t wind, gust, fairway, lie, green;
  bool operator==(const Weather &) const = default;
};

// Each setting comes from its own weighted draw, and the draws are taken in a fixed order, so a
// given sequence from gCupRandom always yields the same weather.
Weather DrawWeather() {
  Weather w{};
  // Of the twelve outcomes two give wind 0, four give wind 1 and six give wind 2. A gust comes
  // with three of the four and five of the six; a draw of 4 means wind 1 with gust 1.
  const int32_t windDraw = CupDraw() % 12;
  if (windDraw <= 1)
    w.wind = 0, w.gust = 0;
  else if (windDraw == 2)
    w.wind = 1, w.gust = 0;
  else if (windDraw <= 5)
    w.wind = 1, w.gust = 1;
  else if (windDraw == 6)
    w.wind = 2, w.gust = 0;
  else
    w.wind = 2, w.gust = 1;
  const int32_t fairway = CupDraw() % 8 + 1;
  // Draws 1 to 3 give 0, 4 gives 1 and 5 to 8 give 2, so setting 1 is the rarest.
  w.fairway = fairway <= 3 ? 0 : fairway == 4 ? 1 : 2;
  const int32_t lie = CupDraw() % 5 + 1;
  w.lie = lie <= 2 ? 0 : 1;
  const int32_t green = CupDraw() % 16;
  // Ten of the sixteen draws give 0, two give 1 and four give 2.
  w.green = green <= 3 ? 2 : green <= 5 ? 1 : 0;
  return w;
}

// Seats a roster golfer: a built-in golfer (7 and up) by name, else the
// profile of that name (local, then team cup), else a default golfer of
// that name whose profiles are made for next time (when the name can be
// one).
void SeatRosterGolfer(GolfPlayer *seat, const char *name, bool personsTeam) {
  const int builtIn = FindRosterGolferByName(name);
  if (builtIn >= kStockGolfers) {
    GolferRecord temporary;
    CreateGolferFromRoster(static_cast<uint32_t>(builtIn), personsTeam ? 1 : 0, &temporary);
    const int16_t error = seat->InitFromGolfer(static_cast<uint32_t>(builtIn), &temporary);
    GolferRecord::Release(&temporary);
    if (error != 0) JW_ReportError(static_cast<JW_Error>(error), false);
    return;
  }
  GolfPlayer loaded;
  auto load = [&](uint32_t kind) { return gLoadGolferProfile && gLoadGolferProfile(&loaded, name, kind) == 0; };
  // The second kind is tried only when the first fails. With no loader hooked up both fail, and
  // the default golfer below is used.
  if (!load(0) && !load(kProfileKindTeamCup)) {
    if (IsProfileName(name)) CreateGolferProfiles(name);
    // Starts from a reset record, so nothing of a failed load is carried into the seat; the name
    // is then cut to what the record can hold.
    GolferRecord::ResetRecord(&loaded.record);
    const size_t n = strnlen(name, sizeof loaded.record.name - 1);
    std::memcpy(loaded.record.name, name, n);
    loaded.record.name[n] = '\0';
  }
  const int16_t error = seat->InitFromGolfer(loaded.record.golferIndex, &loaded.record);
  if (error != 0) JW_ReportError(static_cast<JW_Error>(error), false);
}

}  // namespace

// ---- the boards ----------------------------------------------------------------------------------

void ShowKelmarCupScoreBoard() {
  if (gCupBoards.showScoreBoard) {
    gCupBoards.showScoreBoard();
    return;
  }
  // With no board hooked up the dialog is closed straight away, so the flow continues as if the
  // board had been shown and left.
  NotBuiltYet("ShowKelmarCupScoreBoard");
  CloseGameDialog();
}

void ShowKelmarCupStandings() {
  if (gCupBoards.showStandings) {
    gCupBoards.showStandings();
    return;
  }
  NotBuiltYet("ShowKelmarCupStandings");
  CloseGameDialog();
}

void ShowKelmarCupStandingsFor() { ShowKelmarCupStandings(); }

void ShowKelmarCupWinner(int32_t team) {
  if (gCupBoards.showWinner)
    gCupBoards.showWinner(team);
  else
    NotBuiltYet("ShowKelmarCupWinner");
}

// ---- the cup -------------------------------------------------------------------------------------

KelmarCupMatch::KelmarCupMatch() {
  eventCourse = 0;
  modeId = kCupMode;
  ClearShooters();
  SetupTeams();
}

// Puts the whole cup back to its start: called on construction and again by ResetRound once the
// last match has been passed. Team 0 is the person's, and the first stage is foursomes.
void KelmarCupMatch::SetupTeams() {
  matchActive = 0;
  userTeam = 0;
  currentMatch = 0;
  matchFormat = kCupFoursomes;
  minPlayers = 2;
  courseSelection.holeCount = kHoleCount;
  const GolferRosterTable &table = BuiltInGolferTable();
  // Picks the row of kCupRosterGolfers for team 1; team 0 uses row 0 in every language.
  const int secondList = IsLanguageFrench() ? 2 : IsLanguageGerman() ? 3 : 1;
  for (int t = 0; t < kCupTeams; ++t) {
    CupTeam &team = teams[t];
    team = CupTeam{};
    CopyCupName(team.name, t == 0 ? "UNITED STATES" : "INTERNATIONAL");
    team.teamNumber = static_cast<uint32_t>(t);
    const uint8_t *golfers = kCupRosterGolfers[t == 0 ? 0 : secondList];
    for (int k = 0; k < kCupRosterSize; ++k)
      CopyCupName(team.roster[k].name, table.displayNames[golfers[k]]);
    // Golfers are paired in roster order and the pairs wrap round: with twelve on the roster,
    // match 0 has 0 and 1, match 5 has 10 and 11, and match 6 starts again at 0 and 1.
    uint16_t g = 0;
    for (int m = 0; m < kCupMatches; ++m) {
      CupMatch &match = team.matches[m];
      match.golfer0 = g;
      match.golfer1 = static_cast<uint16_t>(g + 1);
      // The first match of every stage is the person's.
      match.kind = m % 5 == 0 && m <= 20 ? 0 : kSimulatedMatch;
      g = static_cast<uint16_t>(g + 2 == kCupRosterSize ? 0 : g + 2);
    }
  }
}

// The shared access point for match data. When asserts are compiled out, the team is reduced to
// its low bit and a match number past the end lands on the last match, so the reference stays
// inside the arrays.
CupMatch &KelmarCupMatch::MatchOf(uint16_t team, uint16_t match) {
  assert(team < kCupTeams && match < kCupMatches);
  return teams[team & 1].matches[match < kCupMatches ? match : kCupMatches - 1];
}

// ---- accessors ---------------------------------------------------------------------------------

const char *KelmarCupMatch::GetTeamName(uint16_t team) {
  assert(team < kCupTeams);
  if ((team & 1) == 0 && IsLanguageFrench()) return "ETATS-UNIS";
  if ((team & 1) == 0 && IsLanguageGerman()) return "VEREINIGTE STAATEN";
  return teams[team & 1].name;
}
void KelmarCupMatch::SetTeamName(uint16_t team, const char *text) {
  assert(team < kCupTeams);
  CopyCupName(teams[team & 1].name, text);
}
uint16_t KelmarCupMatch::GetTeamMatchesWon(uint16_t team) {
  assert(team < kCupTeams);
  return teams[team & 1].matchesWon;
}
uint16_t KelmarCupMatch::GetTeamMatchesHalved(uint16_t team) {
  assert(team < kCupTeams);
  return teams[team & 1].matchesHalved;
}
void KelmarCupMatch::SetTeamMatchesWon(uint16_t team, uint16_t value) {
  assert(team < kCupTeams);
  teams[team & 1].matchesWon = value;
}
void KelmarCupMatch::SetTeamMatchesLost(uint16_t team, uint16_t value) {
  assert(team < kCupTeams);
  teams[team & 1].matchesLost = value;
}
void KelmarCupMatch::SetTeamMatchesHalved(uint16_t team, uint16_t value) {
  assert(team < kCupTeams);
  teams[team & 1].matchesHalved = value;
}
void KelmarCupMatch::SetTeamReserved(uint16_t team, uint16_t value) {
  assert(team < kCupTeams);
  teams[team & 1].teamReserved = value;
}
void KelmarCupMatch::SetTeamNumber(uint16_t team, uint32_t value) {
  assert(team < kCupTeams);
  teams[team & 1].teamNumber = value;
}
void KelmarCupMatch::SetRosterName(uint16_t team, uint16_t member, const char *text) {
  assert(team < kCupTeams && member < kCupRosterSize);
  if (member < kCupRosterSize) CopyCupName(teams[team & 1].roster[member].name, text);
}
// Returns a pointer into the live team data, or null for a member out of range; SetupTeams
// overwrites what it points to.
const CupRosterEntry *KelmarCupMatch::GetRosterEntry(uint16_t team, uint16_t member) {
  assert(team < kCupTeams && member < kCupRosterSize);
  return member < kCupRosterSize ? &teams[team & 1].roster[member] : nullptr;
}
int32_t KelmarCupMatch::GetMatchResult(uint16_t team, uint16_t match) { return MatchOf(team, match).result; }
// Changes one team's side only. The caller must store the negated value for the other team as
// well, or the two sides disagree.
void KelmarCupMatch::SetMatchResult(uint16_t team, uint16_t match, int32_t value) { MatchOf(team, match).result = value; }
uint16_t KelmarCupMatch::GetMatchHolesPlayed(uint16_t team, uint16_t match) { return MatchOf(team, match).holesPlayed; }
void KelmarCupMatch::SetMatchHolesPlayed(uint16_t team, uint16_t match, uint16_t value) {
  MatchOf(team, match).holesPlayed = value;
}
uint16_t KelmarCupMatch::GetMatchGolfer(uint16_t team, uint16_t match, uint16_t which) {
  const CupMatch &m = MatchOf(team, match);
  // Any other value of which also yields 0, the same answer as for roster member 0, so pass only 0
  // or 1.
  return which == 0 ? m.golfer0 : which == 1 ? m.golfer1 : 0;
}
void KelmarCupMatch::SetMatchGolfer(uint16_t team, uint16_t match, uint16_t which, uint16_t member) {
  assert(member < kCupRosterSize);
  CupMatch &m = MatchOf(team, match);
  if (which == 0) m.golfer0 = member;
  if (which == 1) m.golfer1 = member;
}
uint32_t KelmarCupMatch::GetMatchKind(uint16_t team, uint16_t match) { return MatchOf(team, match).kind; }
void KelmarCupMatch::SetMatchKind(uint16_t team, uint16_t match, uint32_t kind) { MatchOf(team, match).kind = kind; }

// ---- the cup's rules -----------------------------------------------------------------------------

uint32_t KelmarCupMatch::IsMatchDecided(uint16_t team, uint16_t match) {
  const CupMatch &m = MatchOf(team, match);
  const int32_t left = static_cast<int32_t>(courseSelection.holeCount) - m.holesPlayed;
  return left < std::abs(m.result) || m.holesPlayed >= courseSelection.holeCount ? 1 : 0;
}

uint32_t KelmarCupMatch::IsSeatGolferOnTeam(uint16_t team, int32_t seat) {
  // Out-of-range seats answer no. StartNextHole relies on this, since a halved hole hands in a
  // negative winner.
  if (seat < 0 || seat >= kGroupPlayers || !playerGroup || team >= kCupTeams) return 0;
  const GolferRecord &r = playerGroup->players[seat]->record;
  // A golfer's name holds 15 characters: a longer roster name is matched
  // on what the seat could take of it.
  const size_t held = sizeof r.name - 1;
  for (const CupRosterEntry &entry : teams[team].roster)
    if (std::strncmp(r.name, entry.name, held) == 0) return 1;
  return 0;
}

void KelmarCupMatch::SetupPlayersForMatch() {
  // Both player pointers are cleared before the old group is deleted, so neither is left pointing
  // at a destroyed player.
  SetCurrentPlayer(nullptr);
  flyoverPlayer = nullptr;
  delete playerGroup;
  playerGroup = new PlayerGroup(kGroupPlayers);
  for (GolfPlayer *p : playerGroup->players) {
    p->record.Reset();
    p->record.flags &= ~kGolferInUse;
  }
  playerGroup->ResetOrder();

  // Looks ahead for the next match of the person's without moving currentMatch; if there is none,
  // the last match is used.
  uint16_t m = currentMatch;
  while (m < kCupMatches - 1 && MatchOf(userTeam, m).kind != 0) ++m;
  m = std::min<uint16_t>(m, kCupMatches - 1);
  struct Place {
    uint16_t team, which;
  };
  static constexpr Place kSingles[] = {{0, 0}, {1, 0}};
  // Team 0 takes seats 0 and 1, team 1 seats 2 and 3, with team 1's second golfer seated before
  // its first. Singles seat only golfer0 of each team.
  static constexpr Place kPairs[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const bool singles = matchFormat == kCupSingles;
  const Place *places = singles ? kSingles : kPairs;
  const int seats = singles ? 2 : 4;
  for (int s = 0; s < seats; ++s) {
    const Place place = places[s];
    const uint16_t member = std::min<uint16_t>(GetMatchGolfer(place.team, m, place.which), kCupRosterSize - 1);
    GolfPlayer *seat = playerGroup->players[s];
    const bool persons = place.team == userTeam;
    SeatRosterGolfer(seat, teams[place.team].roster[member].name, persons);
    GolferRecord &r = seat->record;
    // Set after seating, so that the match decides who is selected and which tee is used, not the
    // golfer's own record. Only the person's team is selected.
    r.flags = persons ? r.flags | kGolferSelected : r.flags & ~kGolferSelected;
    r.tee = static_cast<uint8_t>(gCourseTeeLimit);
  }
}

// Plays one more hole in each undecided match from last down to 0; it does not finish them. A
// negative last, as StartNextHole passes during match 0, does nothing.
void KelmarCupMatch::SimulateMatches(int32_t last) {
  for (int32_t m = std::min<int32_t>(last, kCupMatches - 1); m >= 0; --m) {
    const auto match = static_cast<uint16_t>(m);
    if (IsMatchDecided(0, match)) continue;
    int32_t r = teams[0].matches[m].result;
    // The result counts from team 0's side. Draws of 57 and then 30 give the hole to team 1 and
    // lower it by one; a first draw of 39 halves the hole and takes no second draw.
    if (CupDraw() % 100 + 1 >= kHalvedBelow) r += CupDraw() % 100 + 1 < kTeamOneWinsBelow ? -1 : 1;
    teams[0].matches[m].result = r;
    teams[1].matches[m].result = -r;
    const auto played = static_cast<uint16_t>(teams[0].matches[m].holesPlayed + 1);
    teams[0].matches[m].holesPlayed = teams[1].matches[m].holesPlayed = played;
  }
}

void KelmarCupMatch::RandomizeWeather() {
  const Weather old{GetWindSetting(), GetGustSetting(), GetFairwaySetting(), GetLieSetting(), GetGreenSetting()};
  Weather w = DrawWeather();
  // Redraws while the weather equals the current one, so that it normally changes. After 101 draws
  // in all the repeat is accepted, which keeps the loop finite.
  for (int tries = 1; w == old && tries < kWeatherTries; ++tries) w = DrawWeather();
  SetWindSetting(w.wind);
  SetGustSetting(w.gust);
  SetFairwaySetting(w.fairway);
  SetLieSetting(w.lie);
  SetGreenSetting(w.green);
  if (!playerGroup) return;
  // Each player's record carries its own copy of the conditions and must match the global
  // settings.
  for (GolfPlayer *p : playerGroup->players) {
    GolferRecord &r = p->record;
    r.windSetting = static_cast<uint8_t>(w.wind);
    r.gustSetting = static_cast<uint8_t>(w.gust);
    r.fairwaySetting = static_cast<uint8_t>(w.fairway);
    r.greenSetting = static_cast<uint8_t>(w.green);
    r.lieSetting = static_cast<uint8_t>(w.lie);
  }
}

// Shows nothing when the teams are level; FinishRound sends a level cup to sudden death before it
// gets here.
void KelmarCupMatch::DeclareCupWinner() {
  if (teams[0].matchesWon > teams[1].matchesWon)
    ShowKelmarCupWinner(0);
  else if (teams[1].matchesWon > teams[0].matchesWon)
    ShowKelmarCupWinner(1);
}

// ---- the match's operations by format --------------------------------------------------------

void KelmarCupMatch::ShowCupBoard() {
  if (matchFormat == kCupSingles)
    ShowKelmarCupScoreBoard();
  else if (matchFormat == kCupFoursomes)
    ShowKelmarCupStandingsFor();
  else
    ShowKelmarCupStandings();
}

void KelmarCupMatch::ShowStandings() {
  GolfFlowCall(FlowCall::kPresentWholeScreen);
  if (currentMatch < kCupMatches && MatchOf(userTeam, currentMatch).kind == kSimulatedMatch)
    FinishRound();  // a stage without a match of the person's: its last match ends at once
  else if (playoff)
    PostGolfMessage(kGolfStandingsClosed, 0);
  else
    ShowCupBoard();
}

// Sudden death has no board between holes; the message that the standings were closed is posted
// directly, so play moves on.
void KelmarCupMatch::OnHoleEnd() {
  if (playoff)
    PostGolfMessage(kGolfStandingsClosed, 0);
  else
    ShowCupBoard();
}

void KelmarCupMatch::OnRoundEnd() {
  gameAborted = 1;
  if (playoff)
    PostGolfMessage(kGolfEndGame, 0);
  else
    ShowCupBoard();
}

void KelmarCupMatch::AdvanceTurn() {
  if (matchFormat == kCupFoursomes)
    FoursomesGame::AdvanceTurn();
  else
    GameModeBase::AdvanceTurn();
}

uint16_t KelmarCupMatch::StartNextHole(uint32_t *found) {
  // The winning seat of the hole just played, negative when it was halved. It must be read before
  // the base call at the end moves on to another hole.
  const int32_t winner = GetHoleResult(courseSelection.currentHole);
  if (currentMatch < kCupMatches) {
    int32_t r = teams[0].matches[currentMatch].result;
    if (IsSeatGolferOnTeam(0, winner))
      ++r;
    else if (IsSeatGolferOnTeam(1, winner))
      --r;
    teams[0].matches[currentMatch].result = r;
    teams[1].matches[currentMatch].result = -r;
  }
  // The earlier matches keep pace with the person's, gaining one simulated hole for each hole
  // played here.
  SimulateMatches(static_cast<int32_t>(currentMatch) - 1);
  if (playoff && winner < 0) {
    // A halved sudden-death hole: another hole, drawn from the 18.
    const auto h = static_cast<uint16_t>(CupDraw() % 18);
    CourseSelection &cs = courseSelection;
    cs.firstHole = h;
    cs.holeCount = 1;
    cs.currentHole = static_cast<uint16_t>(h - 1);
    pendingNextHole = 1;
    holesPlayed = 0;
  }
  return GameModeBase::StartNextHole(found);
}

// Singles follow match play; both pair formats follow four-ball. The base call comes first because
// the count below uses the hole it writes.
bool KelmarCupMatch::GetNextHole(uint16_t *round, uint16_t *hole) {
  const bool next = matchFormat == kCupSingles ? MatchPlayGame::GetNextHole(round, hole)
                                               : FourBallGame::GetNextHole(round, hole);
  if (currentMatch < kCupMatches) {
    // Holes count from 0, so in a round that starts at hole 0 the next hole's number equals the
    // holes finished: next hole 7 means 7 played. After the last hole there is no next one, so the
    // count goes up by one, from 17 to 18.
    const uint16_t played = next ? *hole : static_cast<uint16_t>(teams[0].matches[currentMatch].holesPlayed + 1);
    teams[0].matches[currentMatch].holesPlayed = teams[1].matches[currentMatch].holesPlayed = played;
  }
  return next;
}

bool KelmarCupMatch::IsHoleComplete(uint16_t *winner, uint32_t *halved, uint32_t apply) {
  return matchFormat == kCupSingles ? MatchPlayGame::IsHoleComplete(winner, halved, apply)
                                    : FourBallGame::IsHoleComplete(winner, halved, apply);
}

// The one rule here where all three formats differ: foursomes choose the player in their own way
// instead of sharing four-ball's.
bool KelmarCupMatch::ChooseNextPlayer(uint16_t *out) {
  if (matchFormat == kCupSingles) return MatchPlayGame::ChooseNextPlayer(out);
  if (matchFormat == kCupFoursomes) return FoursomesGame::ChooseNextPlayer(out);
  return FourBallGame::ChooseNextPlayer(out);
}

void KelmarCupMatch::UpdateMatchStatus() {
  if (matchFormat == kCupSingles)
    MatchPlayGame::UpdateMatchStatus();
  else
    FourBallGame::UpdateMatchStatus();
}

uint16_t KelmarCupMatch::ResumeGame() {
  matchActive = 1;
  // The foursomes form is the base's with the pair's shooter taking the
  // turn (TurnShooterFor), which answers only while the format is foursomes.
  return GameModeBase::ResumeGame();
}

void KelmarCupMatch::PrepareGame() {
  matchActive = 1;
  RandomizeWeather();
  // Taken before the loop moves currentMatch, so the loop cannot run into the next stage.
  const uint16_t end = StageEnd(currentMatch);
  // The simulated matches at the head of the stage are played out as far
  // as the stage's last, where the game then opens.
  while (currentMatch < kCupMatches && MatchOf(userTeam, currentMatch).kind == kSimulatedMatch) {
    // Each step adds one hole to all undecided matches up to the current one. Entering at match 1,
    // match 1 can gain four holes and match 4 one, and match 4 stays current; ShowStandings then
    // sees a simulated match and calls FinishRound.
    SimulateMatches(currentMatch);
    if (currentMatch + 1 >= end) break;
    ++currentMatch;
  }
  MatchPlayGame::PrepareGame();
}

// Closes the current match, recounts the totals from match 0 instead of adding to the old ones,
// and sets up what comes next: another match, sudden death or the winner.
void KelmarCupMatch::FinishRound() {
  uint16_t won = 0, lost = 0, halved = 0;
  const uint16_t last = std::min<uint16_t>(currentMatch, kCupMatches - 1);
  if (playoff) {
    const int32_t r = teams[0].matches[last].result;
    won = r > 0 ? 1 : 0;
    lost = r < 0 ? 1 : 0;
  } else {
    // Each call adds a hole to match m, so the inner loop ends at the latest when its holes run
    // out. Earlier matches advance in the same calls and often need little more by their turn.
    for (int32_t m = last; m >= 0; --m)
      while (!IsMatchDecided(0, static_cast<uint16_t>(m))) SimulateMatches(m);
    for (int m = 0; m <= last; ++m) {
      const int32_t r = teams[0].matches[m].result;
      won += r > 0 ? 1 : 0;
      lost += r < 0 ? 1 : 0;
      halved += r == 0 ? 1 : 0;
    }
  }
  // One team's win is the other's loss, so team 1's totals are team 0's with won and lost swapped.
  teams[0].matchesWon = won;
  teams[0].matchesLost = lost;
  teams[0].matchesHalved = halved;
  teams[1].matchesWon = lost;
  teams[1].matchesLost = won;
  teams[1].matchesHalved = halved;
  GameModeBase::FinishRound();
  matchActive = 0;
  // Needs the last match finished and equal wins: 10 won, 10 lost and 5 halved leads to sudden
  // death. currentMatch then stays where it is, so the playoff is booked on the last match.
  playoff = won == lost && currentMatch >= kCupMatches - 1 ? 1 : 0;
  if (playoff) {
    matchFormat = kCupSingles;
    ShowModeMessage(GameText("gKelmarCupSuddenDeathMsg", 0, "The cup is level: a sudden-death match will decide it."));
    return;
  }
  if (currentMatch < kCupMatches) ++currentMatch;
  if (currentMatch == kCupMatches) DeclareCupWinner();
  // The format changes when a new stage begins: four-ball from match 5, foursomes from 10,
  // four-ball from 15 and singles from 20. In between, it is kept.
  if (currentMatch == 5 || currentMatch == 15) matchFormat = kCupFourBall;
  if (currentMatch == 10) matchFormat = kCupFoursomes;
  if (currentMatch == 20) matchFormat = kCupSingles;
}

// Answers with the format only while a match is active. Before ResumeGame or PrepareGame, and
// after FinishRound, it is the cup's own mode number.
uint16_t KelmarCupMatch::GetGameMode(uint32_t) { return matchActive ? matchFormat : modeId; }

void KelmarCupMatch::ResetRound() {
  if (matchFormat == kCupFoursomes)
    FoursomesGame::ResetRound();
  else
    MatchPlayGame::ResetRound();
  // After the last match, the next reset starts a new cup.
  if (currentMatch >= kCupMatches) SetupTeams();
}

// ---- saved data ------------------------------------------------------------------------------

uint16_t KelmarCupMatch::StreamModeData(int op, void *target) {
  uint8_t b[kCupFieldBytes] = {};
  const bool writing = op == JW_STREAM_FILE_WRITE || op == JW_STREAM_MEM_WRITE;
  size_t at = 0;
  // One pass serves both ways: writing puts each field at its place,
  // reading takes it into the copy that is kept only when all is sound.
  const auto field = [&](auto &value, size_t width) {
    // Values are stored lowest byte first. A result of -3 in four bytes becomes FD FF FF FF and
    // turns back into -3 on reading.
    uint32_t v = static_cast<uint32_t>(value);
    for (size_t k = 0; k < width; ++k) {
      if (writing) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    if (!writing) {
      v = 0;
      for (size_t k = 0; k < width; ++k) v |= static_cast<uint32_t>(b[at + k]) << (8 * k);
      value = static_cast<std::remove_reference_t<decltype(value)>>(v);
    }
    at += width;
  };
  const auto text = [&](char (&name)[kCupNameBytes]) {
    if (writing)
      std::memcpy(b + at, name, kCupNameBytes);
    else
      std::memcpy(name, b + at, kCupNameBytes);
    at += kCupNameBytes;
  };
  uint32_t active = matchActive;
  uint16_t format = matchFormat, match = currentMatch, team = userTeam;
  CupTeam read[kCupTeams];
  // Reading fills a local copy, so a bad or truncated block leaves the running cup untouched.
  CupTeam *source = writing ? teams : read;
  if (!writing && !StreamModeBytes(op, target, b, sizeof b)) return JW_ERR_READ;
  field(active, 4);
  field(format, 2);
  field(match, 2);
  field(team, 2);
  for (int t = 0; t < kCupTeams; ++t) {
    CupTeam &tm = source[t];
    text(tm.name);
    field(tm.matchesWon, 2);
    field(tm.matchesLost, 2);
    field(tm.matchesHalved, 2);
    field(tm.teamReserved, 2);
    field(tm.teamNumber, 4);
    for (CupRosterEntry &entry : tm.roster) {
      text(entry.name);
      for (uint16_t &w : entry.words) field(w, 2);
    }
    for (CupMatch &m : tm.matches) {
      field(m.reserved, 4);
      field(m.result, 4);
      field(m.holesPlayed, 2);
      field(m.golfer0, 2);
      field(m.golfer1, 2);
      field(m.reserved2, 2);
      field(m.kind, 4);
    }
  }
  if (writing) {
    if (!StreamModeBytes(op, target, b, sizeof b)) return JW_ERR_WRITE;
    return FoursomesGame::StreamModeData(op, target);
  }
  const auto terminated = [](const char (&name)[kCupNameBytes]) { return std::memchr(name, 0, kCupNameBytes) != nullptr; };
  // A match number equal to kCupMatches is accepted, because that is the value once the cup is
  // over.
  bool sound = match <= kCupMatches && team <= 1 &&
               (format == kCupSingles || format == kCupFoursomes || format == kCupFourBall);
  for (const CupTeam &tm : read) {
    sound = sound && terminated(tm.name);
    // The saved names are copied with their full width, so each needs a terminator within it
    // before it can be used as a string.
    for (const CupRosterEntry &entry : tm.roster) sound = sound && terminated(entry.name);
    for (const CupMatch &m : tm.matches)
      sound = sound && m.golfer0 < kCupRosterSize && m.golfer1 < kCupRosterSize && m.kind <= 1 &&
              m.holesPlayed <= kHoleCount && m.result >= -static_cast<int32_t>(kHoleCount) &&
              m.result <= static_cast<int32_t>(kHoleCount);
  }
  if (!sound) return JW_ERR_UNKNOWN;
  // The base part comes after this block in the stream, and the fields are assigned only once it
  // too has loaded.
  if (const uint16_t error = FoursomesGame::StreamModeData(op, target); error != 0) return error;
  matchActive = active;
  matchFormat = format;
  currentMatch = match;
  userTeam = team;
  std::copy(std::begin(read), std::end(read), teams);
  return 0;
}

uint16_t KelmarCupMatch::SaveGame(JW_FileHandle file) { return SaveModeGame(*this, file); }

uint16_t KelmarCupMatch::LoadGame(JW_FileHandle file) {
  const uint16_t error = LoadModeGame(*this, file);
  // Whatever the file said, no match is active after loading; ResumeGame or PrepareGame turns it
  // on, and until then GetGameMode reports the cup itself.
  matchActive = 0;
  return error;
}
