/*
 * Teams the group's golfers two by two and the rest of the field one entry per pairing, keeps a
 * best-ball score per team and hole, and picks who plays next. PairGroup sets humanPairing and
 * otherGroupPairing, which the draw steps around and ChooseNextPlayer uses to find the teams on
 * the course. ChooseNextPlayer marks an amateur who picks up through SetMemberDone; Advance leaves
 * that member out of the team's hole and clears the mark for the next one. MakePairings raises
 * fieldRefused when there are too many teams, and PrepareGame reads it and ends the game.
 */
#include "game/events/pro_am.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "course/course_graphics.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "sys/util/rand.h"

// Filled during static initialisation, so ChooseNextPlayer calls the pointer without a null test;
// a replacement must not be null either.
ProAmServices gProAmServices = [] {
  ProAmServices s;
  s.showPickUpMessage = [] { NotBuiltYet("ShowPickUpMessage"); };
  return s;
}();

namespace {

constexpr int32_t kOkButton = 0;
constexpr const char *kFieldTooLargeText = "The pro-am field is too large: at most 50 teams can play.";

bool Active(const GolfPlayer *p) { return InUse(p) && !(p->record.flags & kGolferOutOfPlay); }
bool HoledOut(const GolfPlayer *p) { return p->record.ballAnim.ball.inCup != 0; }

// The name may fill its whole array without a terminator, hence the bounded length.
std::string GolferName(const GolferRecord &r) { return std::string(r.name, strnlen(r.name, sizeof r.name)); }

// Keeps the low 32 bits, so a sum outside the range wraps instead of overflowing: 2147483648
// becomes -2147483648.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The test for a negative index keeps two unpaired entries, both at -1, from passing as team
// mates.
bool SameTeam(const FieldEntry &a, const FieldEntry *b) { return b && a.pairing >= 0 && a.pairing == b->pairing; }

// Looks at the two list neighbours only, so the list must be sorted and its positions numbered
// before this is asked.
int TiedWithAnotherTeam(const FieldEntry &e, int list) {
  for (const FieldEntry *n : {e.GetLinkA(list), e.GetLinkB(list)})
    if (n && !SameTeam(e, n) && n->position[list] == e.position[list]) return 1;
  return 0;
}

// The player of the group in play whose golfer has the entry's name.
GolfPlayer *GroupPlayerNamed(const FieldEntry &e) {
  const GameModeBase *game = e.roster ? e.roster->Game() : nullptr;
  if (!game || !game->playerGroup) return nullptr;
  for (GolfPlayer *p : game->playerGroup->players)
    if (Active(p) && SameGolferName(GolferName(p->record).c_str(), e.name, kEntryNameBytes)) return p;
  return nullptr;
}

}  // namespace

// ---- a team -----------------------------------------------------------------------------------------

void ProAmPairing::Init(int32_t startHole, TournamentRoster *owner) {
  Pairing::Init(startHole, owner);
  std::memset(memberDone, 0, sizeof memberDone);
  // Holes not yet played stay 0 and add nothing in SumScores.
  std::memset(teamScore, 0, sizeof teamScore);
}

// Returns 0 without playing once the pairing has finished, else 1. A member's result on the hole
// is the change PlayHole makes to the round score: 3 before and 2 after is -1, one under par.
int ProAmPairing::Advance(int round) {
  if (state & kFinished) return 0;
  // Keeps the index into teamScore within its 18 holes; the real currentHole is still what moves
  // on below.
  const int hole = currentHole >= 0 && currentHole < 18 ? currentHole : 0;
  const bool inRounds = round >= 0 && round < kEntryRounds;
  // Starts above a real score so that the first counting member replaces it; it stays when nobody
  // counts.
  int32_t team = kNoTeamScore;
  for (int place = 0; place < kPairingPlaces; ++place) {
    FieldEntry *e = roster ? roster->GetEntry(entries[place]) : nullptr;
    if (!e) continue;
    const int32_t before = inRounds ? e->roundScore[round] : 0;
    e->PlayHole(round);
    const int32_t d = inRounds ? Wrap(int64_t{e->roundScore[round]} - before) : 0;
    if (e->kind & (kEntryHuman | kEntryComputerInGroup)) {
      if (place >= kTeamMembers || memberDone[place] == 0) team = std::min(team, d);
      // The mark covers one hole. It is cleared after the test above, so both members count again
      // on the next hole.
      if (place < kTeamMembers) memberDone[place] = 0;
    } else {
      // The listed golfer's amateur: one stroke better one time in four.
      const int32_t a = Rand15() & 1;
      // a and b are each 0 or 1 and their product is 1 in one case of four, so a par by the listed
      // golfer gives the team 0 three times and -1 once. The result is assigned, not compared, and
      // replaces what an earlier place gave.
      const int32_t b = Rand15() & 1;
      team = d - a * b;
    }
  }
  if (inRounds) teamScore[round][hole] = team;
  state = 0;
  // The score is stored before the hole moves on. From hole 17 play goes to 0, and with endHole 0
  // the pairing is then finished.
  currentHole = currentHole >= 17 ? 0 : currentHole + 1;
  if (currentHole == endHole) state = kFinished;
  return 1;
}

void ProAmPairing::SetMemberDone(int32_t entryId, uint32_t value) {
  const int place = IndexOf(entryId);
  if (place >= 0 && place < kTeamMembers) memberDone[place] = value;
}

// An entry that is not in the pairing does not count.
bool ProAmPairing::IsMemberCounting(int32_t entryId) const {
  const int place = IndexOf(entryId);
  return place >= kTeamMembers || (place >= 0 && memberDone[place] == 0);
}

void ProAmPairing::Save(FieldOut &out) const {
  Pairing::Save(out);
  for (const auto &round : teamScore)
    for (int32_t v : round) out.I32(v);
  for (uint32_t v : memberDone) out.U32(v);
}

// Reads in the order Save writes: the base part, the hole scores, then the marks. Values go
// straight into the members, so after a refusal this pairing already holds what was read.
int16_t ProAmPairing::Load(FieldIn &in, TournamentRoster *owner) {
  if (const int16_t e = Pairing::Load(in, owner)) return e;
  for (auto &round : teamScore)
    for (int32_t &v : round) v = in.I32();
  for (uint32_t &v : memberDone) v = in.U32();
  if (const int16_t e = in.Error()) return e;
  // A member has picked up or not; a team's hole is strokes against par or
  // the mark of a hole nobody counted on.
  bool sound = true;
  for (uint32_t v : memberDone) sound = sound && v <= 1;
  for (const auto &round : teamScore)
    for (int32_t v : round) sound = sound && v >= -kNoTeamScore && v <= kNoTeamScore;
  return sound ? 0 : TournamentRoster::kRosterRefused;
}

// ---- the entries ------------------------------------------------------------------------------------

int ProAmHumanEntry::IsTied(int list) const { return TiedWithAnotherTeam(*this, list); }
bool ProAmHumanEntry::KeepsPlaceNumberFor(const FieldEntry *next) const { return SameTeam(*this, next); }
int ProAmComputerEntry::IsTied(int list) const { return TiedWithAnotherTeam(*this, list); }
bool ProAmComputerEntry::KeepsPlaceNumberFor(const FieldEntry *next) const { return SameTeam(*this, next); }

void ProAmComputerEntry::SetPairing(int32_t index) {
  pairing = index;
  // A golfer of the group plays real shots, so the entry changes kind and gets no pattern.
  if (GroupPlayerNamed(*this)) {
    kind = kEntryComputerInGroup;
    return;
  }
  // A pairing standing on hole 0 passes the first-hole flag and draws from 0-4; the others draw
  // from 0-209.
  const Pairing *p = roster->GetPairing(index);
  if (FieldScoreSimulator *s = GetSimulator()) pattern = s->DrawPattern(p && p->currentHole == 0);
}

// ---- the field ----------------------------------------------------------------------------------------

std::unique_ptr<FieldEntry> ProAmRoster::NewEntry(uint32_t kindTag, int32_t id, TournamentRoster *owner) const {
  // A failed allocation gives an empty pointer, not an exception. Listed entries keep the base
  // class, and tags other than human and listed become ProAmComputerEntry.
  switch (kindTag) {
    case kEntryHuman: return std::unique_ptr<FieldEntry>(new (std::nothrow) ProAmHumanEntry(id, owner));
    case kEntryListed: return TournamentRoster::NewEntry(kindTag, id, owner);
    default: return std::unique_ptr<FieldEntry>(new (std::nothrow) ProAmComputerEntry(id, owner));
  }
}

std::unique_ptr<Pairing> ProAmRoster::NewPairing() const { return std::unique_ptr<Pairing>(new (std::nothrow) ProAmPairing); }

// Both members get the key of the entry at place 0, so sorting cannot rank team mates by their own
// scores. An entry without a pairing gets 0.
int32_t ProAmRoster::GetSortKey(const FieldEntry *entry, int) const {
  const Pairing *p = entry ? GetPairing(entry->pairing) : nullptr;
  const FieldEntry *first = p ? GetEntry(p->entries[0]) : nullptr;
  return first ? first->score[0] : 0;
}

// The group's entries come first in the array. With 4 of them among 52 linked entries the field
// makes 52 - 2 = 50 teams, which just fits; an odd golfer of the group counts as a team alone.
int32_t ProAmRoster::CountTeams() const {
  int32_t group = 0;
  for (int32_t i = 0; i < humanCount + groupComputerCount && i < entryCount; ++i)
    if (entries[i] && (entries[i]->status & kEntryInEvent) && !entries[i]->IsFinished()) ++group;
  return CountLinkedEntries(0) - group / 2;
}

// Entries must be unpaired beforehand. The golfers counted 0 and 1 go to pairing 0, 2 and 3 to
// pairing 1, and humanPairing becomes the team of the first selected golfer.
int32_t ProAmRoster::PairGroup() {
  humanPairing = -1;
  int32_t c = 0;
  GameModeBase *g = Game();
  if (g && g->playerGroup)
    for (GolfPlayer *p : g->playerGroup->players) {
      if (!Active(p)) continue;
      const int32_t team = c / 2;
      if ((p->record.flags & kGolferSelected) && humanPairing == -1) humanPairing = team;
      const std::string name = GolferName(p->record);
      for (int32_t i = 0; i < kGroupPlayers && i < entryCount; ++i)
        if (entries[i] && std::strncmp(entries[i]->name, name.c_str(), kEntryNameBytes) == 0) {
          if (Pairing *t = GetPairing(team)) t->AddEntry(team, i);
          break;
        }
      // Counts the golfer even when no entry has his name, so those after him keep their team.
      ++c;
    }
  if (humanPairing == -1) {
    if (humanCount > 0) {
      humansOut = 1;
    } else {
      // With no persons in the field the group is all computer golfers, and pairing 0 takes the
      // part of the persons' team.
      humanPairing = 0;
      otherGroupPairing = c == 4 ? 1 : -1;
    }
  } else {
    otherGroupPairing = c == 4 ? (humanPairing == 0 ? 1 : 0) : -1;
  }
  return c;
}

void ProAmRoster::MakePairings() {
  SetStartHoles(0);
  // Cleared on every draw, so an earlier refusal does not outlast a field that now fits.
  fieldRefused = false;
  FieldEntry *head = GetListHead(0);
  if (!head) return;
  const int32_t teams = CountTeams();
  head->CountAndUnpair(0, 0);
  // One pairing per team: a field that needs more is not drawn at all.
  if (teams > kMaxPairings) {
    fieldRefused = true;
    humanPairing = otherGroupPairing = -1;
    return;
  }
  // The group is paired before the others are drawn: its golfers must no longer be unpaired when
  // DrawUnpairedEntry picks. With 30 teams and 4 golfers in the group, 28 entries remain to be
  // placed.
  const int32_t c = PairGroup();
  ResetGroupOrder();
  pairingCount = teams;
  AssignRemainingEntries(teams - c / 2);
}

// Gives each drawn entry a pairing of its own. The cursor only moves forward, since a pairing it
// has filled no longer has -1 at place 0; with the group in 0 and 1 the first pick lands in 2.
void ProAmRoster::AssignRemainingEntries(int n) {
  int cursor = 0;
  int tries = 0;
  for (int placed = 0; placed < n; ++placed) {
    const int32_t pick = DrawUnpairedEntry(tries);
    if (pick < 0) return;
    // The next empty pairing that is not one of the group's teams.
    while (cursor < kMaxPairings && (cursor == humanPairing || cursor == otherGroupPairing || !pairings[cursor] ||
                                     pairings[cursor]->entries[0] != -1))
      ++cursor;
    if (cursor >= kMaxPairings) return;
    pairings[cursor]->AddEntry(cursor, pick);
    // Skipped pairings can push the index past the planned count, and pairingCount has to cover
    // the highest one used.
    if (cursor + 1 > pairingCount) pairingCount = cursor + 1;
  }
}

void ProAmRoster::MakePlayoffPairings(int reset, int round, int startHole) {
  SetStartHoles(startHole);
  FieldEntry *head = GetListHead(0);
  if (head) head->CountAndUnpair(0, 0);
  PairGroup();
  ResetGroupOrder();
  // The group's teams are the pairings that play the holes of the playoff.
  pairingCount = std::max(humanPairing, otherGroupPairing) + 1;
  if (head) head->MarkPlayoff(round, reset);
}

int ProAmRoster::IsPlayoffNeeded() {
  int persons = 0, contenders = 0, total = 0;
  // Walks the entries sharing first place. The standings are sorted again only after the walk,
  // because the strokes added here must not move the links being followed.
  for (FieldEntry *e = GetListHead(0); e && e->position[0] == 1 && total < kMaxFieldEntries; e = e->GetLinkB(0)) {
    if (e->kind & kEntryHuman) {
      ++persons;
      ++contenders;
    } else if (e->id < humanCount + groupComputerCount) {
      ++contenders;
    } else {
      e->AddStroke();  // a team of the field leaves the tie
    }
    ++total;
  }
  if (total != contenders) SortStandings();
  // Two members of one team share first place, so two contenders are a single winning team; a
  // playoff takes more than two, with a person among them.
  return persons >= 1 && contenders > 2 ? 1 : 0;
}

int16_t ProAmRoster::Save(JW_FileHandle file) {
  if (const int16_t e = TournamentRoster::Save(file)) return e;
  FieldOut out;
  out.I32(otherGroupPairing);
  return out.WriteTo(file);
}

// The value waits in loadedOther_ until KeepExtra, so a refused load leaves otherGroupPairing as
// it was. -1 stands for no second team; the persons' own pairing is refused.
int16_t ProAmRoster::ReadExtra(FieldIn &in, const TournamentRoster &loaded) {
  const int32_t other = in.I32();
  if (const int16_t e = in.Error()) return e;
  if (other < -1 || other >= loaded.pairingCount || (other >= 0 && other == loaded.humanPairing)) return kRosterRefused;
  loadedOther_ = other;
  return 0;
}

// ---- the mode -----------------------------------------------------------------------------------------

ProAmEvent::ProAmEvent() {
  // The base class's roster has to go, because Roster() casts to ProAmRoster without a check.
  delete roster;
  roster = new (std::nothrow) ProAmRoster;
  if (roster) roster->game = this;
  modeId = kProAmModeId;
  eventCourse = 1;
}

int32_t ProAmEvent::SumScores(const ProAmPairing *pairing) {
  if (!pairing) return 0;
  int64_t sum = 0;
  for (int round = 0; round <= kMaxEventRounds; ++round)
    for (int32_t v : pairing->teamScore[round]) sum += v;
  return Wrap(sum);
}

void ProAmEvent::PrepareGame() {
  ScheduledEvent::PrepareGame();
  if (!Roster() || !Roster()->fieldRefused) return;
  if (gModeServices.showMessageBox)
    gModeServices.showMessageBox(kFieldTooLargeText, kOkButton);
  else
    NotBuiltYet("ShowMessageBox");
  gameAborted = 1;
  PostGolfMessage(kGolfEndGame, 0);
}

// The base class's order holds until an active golfer has holed out without picking up. From then
// on the candidates are worked out team by team, and the one farthest from the pin plays. False
// means that nobody is left to play the hole.
bool ProAmEvent::ChooseNextPlayer(uint16_t *out) {
  if (!playerGroup) return false;
  const CourseSelection &cs = courseSelection;
  const auto picked = [&](GolfPlayer *p) { return p->record.IsHolePickedUp(cs.currentRound, cs.currentHole) != 0; };
  bool someoneHoled = false;
  for (GolfPlayer *p : playerGroup->players) someoneHoled = someoneHoled || (Active(p) && HoledOut(p) && !picked(p));
  if (!someoneHoled) return GameModeBase::ChooseNextPlayer(out);

  bool candidate[kGroupPlayers] = {};
  ProAmRoster *r = Roster();
  for (const int32_t index : {r ? r->humanPairing : -1, r ? r->otherGroupPairing : -1}) {
    ProAmPairing *team = r->GetTeam(index);
    if (!team) continue;
    // The professional is the built-in golfer of the team.
    int pro = -1, amateur = -1;
    int32_t amateurId = -1;
    for (int place = 0; place < kTeamMembers; ++place) {
      const FieldEntry *e = r->GetEntry(team->entries[place]);
      GolfPlayer *p = e ? e->FindPlayer() : nullptr;
      if (!p) continue;
      const int seat = IndexOfPlayer(p);
      // The first built-in golfer found is the professional; a second one in the same team takes
      // the amateur's part.
      if ((p->record.flags & kGolferRoster) && pro < 0) {
        pro = seat;
      } else if (amateur < 0) {
        amateur = seat;
        amateurId = e->id;
      }
    }
    // An invalid seat counts as 0 strokes. The picked-up flag shares the word with the count and
    // is masked off before comparing.
    const auto strokesOf = [&](int seat) {
      uint32_t strokes = 0;
      if (seat < 0 || seat >= kGroupPlayers) return strokes;
      if (const int16_t e = playerGroup->players[seat]->record.GetHoleStrokes(cs.currentRound, cs.currentHole, &strokes, nullptr))
        JW_ReportError(static_cast<JW_Error>(e), false);
      return strokes & ~kPickedUp;
    };
    GolfPlayer *am = amateur >= 0 && amateur < kGroupPlayers ? playerGroup->players[amateur] : nullptr;
    const bool amateurPlaying = am && !HoledOut(am) && !picked(am);
    const uint32_t proStrokes = strokesOf(pro);
    const uint32_t amateurStrokes = strokesOf(amateur);
    if (pro >= 0 && pro < kGroupPlayers && HoledOut(playerGroup->players[pro])) {
      if (!amateurPlaying) continue;
      // With the professional in for 4, an amateur who has played 4 needs at least 5 and picks up;
      // one who has played 3 can still make 4 and goes on.
      if (amateurStrokes >= proStrokes) {
        // The amateur can no longer beat the professional's hole.
        am->record.PickUpHole(cs.currentRound, cs.currentHole, 0, 0);
        team->SetMemberDone(amateurId, 1);
        gProAmServices.showPickUpMessage();
      } else {
        candidate[amateur] = true;
      }
    } else {
      if (pro >= 0 && pro < kGroupPlayers) candidate[pro] = true;
      if (amateurPlaying) candidate[amateur] = true;
    }
  }

  Vec3 pin;
  GetPinPosition(&pin);
  int chosen = -1;
  // Below any distance, so a ball at distance 0 can still be chosen; at equal distances the lower
  // seat plays.
  float farthest = -1.0f;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = playerGroup->players[i];
    if (!candidate[i] || !Active(p)) continue;
    const Vec3 d = Vec3Subtract(p->record.ballAnim.ball.position, pin);
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (distance > farthest) {
      farthest = distance;
      chosen = i;
    }
  }
  if (chosen >= 0) {
    if (out) *out = static_cast<uint16_t>(chosen);
    return true;
  }
  playerGroup->OrderByScore();
  courseSelection.SetCurrentPlayerIndex(playerGroup->NextToPlay());
  return false;
}

// Leaves whole teams only: wrongly seated golfers are cleared first, then those behind a gap, then
// a third golfer without a partner. If fewer than two remain, a built-in professional and an
// amateur with a profile are seated.
void ProAmEvent::AddRosterPlayer() {
  if (!playerGroup) return;
  GolfPlayer **seats = playerGroup->players;
  const auto clear = [](GolfPlayer *p) { p->record.flags &= ~kGolferInUse; };
  // The professionals' seats (0 and 2) hold built-in golfers, the
  // amateurs' (1 and 3) golfers with a profile.
  std::string remembered;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = seats[i];
    if (!InUse(p)) continue;
    const std::string name = GolferName(p->record);
    const bool hasProfile = GolferFileExists(name.c_str()) != 0;
    if (i % 2 == 0 && hasProfile) {
      remembered = name;
      clear(p);
    } else if (i % 2 == 1 && !hasProfile) {
      clear(p);
    }
  }
  bool gap = false;
  // Seats must be filled without gaps: with seat 1 empty, seats 2 and 3 are cleared too.
  for (GolfPlayer *p : playerGroup->players) {
    if (!InUse(p)) gap = true;
    else if (gap) clear(p);
  }
  const uint16_t active = playerGroup->CountActivePlayers();
  if (active == 3) {
    clear(seats[2]);
    return;
  }
  if (active >= 2) return;
  if (seats[0] && !InUse(seats[0])) SeatBuiltInPro(0, static_cast<uint8_t>(gCourseTeeLimit));
  GolfPlayer *amateur = seats[1];
  if (!amateur || InUse(amateur)) return;
  if (remembered.empty())
    EnumGolferProfiles([](const char *name, void *last) { *static_cast<std::string *>(last) = name; }, &remembered, 0);
  // The name comes from a profile golfer found in a professional's seat, else it is the last one
  // enumerated. When loading fails the seat stays out of use.
  if (remembered.empty() || LoadGolferProfile(amateur, remembered.c_str(), 0) != 0) return;
  // The selected flag is what PairGroup looks for when it decides which team is humanPairing.
  amateur->record.flags = (amateur->record.flags | kGolferInUse | kGolferSelected) & ~kGolferOutOfPlay;
}
