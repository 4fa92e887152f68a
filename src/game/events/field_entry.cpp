/*
 * Keeps the standings of a tournament field and moves its groups round the course. Entries form
 * lists through ids in prev and next, which the roster turns into entries: list 0 is the event, 1
 * the season, 2 the one joined at Init. Pairing::Advance has its entries play a hole, which renews
 * their event totals. SortList then orders a list, AssignPositions numbers it, and the playoff,
 * cut and prize steps rely on those places. The walking methods start at the entry they are called
 * on, so they are meant for the list's head.
 */
#include "game/events/field_entry.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "game/events/tournament_roster.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_stats.h"

namespace {

constexpr uint32_t kStrokeCountMask = ~kPickedUp;

// The upper bound is included, so tables indexed behind this test need kMaxEventRounds + 1 rounds.
bool RoundInTables(int round) { return round >= 0 && round <= kMaxEventRounds; }

// Sums and money wrap rather than overflow: the values come from files.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace

bool SameGolferName(const char *a, const char *b, size_t limit) { return strncasecmp(a, b, limit) == 0; }

// ---- the base entry -----------------------------------------------------------------------------

FieldEntry::FieldEntry(int32_t entryId, TournamentRoster *owner) : id(entryId), roster(owner) {}

// The whole array is cleared first and its last byte is not written, so the name is terminated
// even when the source fills its limit without a zero. A null text leaves an empty name.
void FieldEntry::SetName(const char *text, int limit) {
  std::memset(name, 0, sizeof name);
  if (!text) return;
  const int n = limit < kEntryNameBytes - 1 ? limit : kEntryNameBytes - 1;
  for (int i = 0; i < n && text[i]; ++i) name[i] = text[i];
}

// Appends at the tail: the predecessor has to be the last entry, since anything that followed it
// would be cut off. When the predecessor id has no entry this one starts a list, but the roster's
// listHead is not set here.
void FieldEntry::LinkBehind(int list, int32_t predecessor) {
  prev[list] = predecessor;
  next[list] = -1;
  if (FieldEntry *p = roster->GetEntry(predecessor)) p->next[list] = id;
}

int FieldEntry::Init(int32_t predecessor, const void *data) {
  SetName(static_cast<const char *>(data), kEntryNameBytes - 1);
  LinkBehind(2, predecessor);
  return 1;
}

void FieldEntry::JoinSeason(int32_t predecessor) {
  LinkBehind(1, predecessor);
  // Has to run before the season's first JoinEvent, which counts up from this zero. The figures at
  // index 2 are left alone and run on across seasons.
  seasonEvents = 0;
  score[1] = money[1] = position[1] = 0;
}

void FieldEntry::JoinEvent(int32_t predecessor) {
  // Assigned rather than added, so a playoff mark left from an earlier event is dropped too.
  status = kEntryInEvent;
  LinkBehind(0, predecessor);
  std::memset(roundScore, 0, sizeof roundScore);
  score[0] = money[0] = position[0] = 0;
  ++seasonEvents;
  ++totalEvents;
}

// n is the tally so far: the result is n plus the entries walked, each of which also loses its
// pairing.
int32_t FieldEntry::CountAndUnpair(int list, int32_t n) {
  for (FieldEntry *e = this; e; e = e->GetLinkB(list)) {
    e->pairing = -1;
    ++n;
  }
  return n;
}

uint32_t FieldEntry::IsPairingFinished() const {
  const Pairing *p = roster->GetPairing(pairing);
  return p ? p->state & Pairing::kFinished : 0;
}

int FieldEntry::MarkOnePlayoff(int round, int reset) {
  // Entries with bit 2 of kind set have no player in the game, as FindPlayer also assumes, so they
  // stay out of a playoff even in first place.
  if (position[0] == 1 && !(kind & 2)) {
    status |= kEntryInPlayoff;
    if (reset == 1 && RoundInTables(round)) roundScore[round] = 0;
    return 1;
  }
  status &= ~kEntryInPlayoff;
  return 0;
}

void FieldEntry::MarkPlayoff(int round, int reset) {
  for (FieldEntry *e = this; e; e = e->GetLinkB(0)) e->MarkOnePlayoff(round, reset);
}

// Entries tied at the cut stay in: with a cut at 60, places 59, 60, 60, 63 lose only the last. The
// list has to be in place order.
void FieldEntry::ApplyCut(int32_t cutPosition) {
  FieldEntry *before = GetLinkA(0);
  for (FieldEntry *e = this; e; e = e->GetLinkB(0)) {
    if (e->position[0] > cutPosition) {
      e->status &= ~kEntryInEvent;
      e->prev[0] = -1;
      // Cuts the link of the entry before, not of this one, whose own next is still needed to step
      // on; it is cleared when the following entry is reached.
      if (before) before->next[0] = -1;
    }
    before = e;
  }
}

// Equal sort keys share a place, so the list must be sorted first. When KeepsPlaceNumberFor
// answers false throughout, p counts every entry, and keys -5, -3, -3, 0 get places 1, 2, 2, 4.
void FieldEntry::AssignPositions(int list) {
  FieldEntry *before = nullptr;
  int32_t p = 1;
  for (FieldEntry *e = this; e; e = e->GetLinkB(list)) {
    const bool shared = before && roster->GetSortKey(before, list) == roster->GetSortKey(e, list);
    e->position[list] = shared ? before->position[list] : p;
    if (!e->KeepsPlaceNumberFor(e->GetLinkB(list))) ++p;
    before = e;
  }
}

// Looking at the two neighbours is enough, because sorting puts equal places side by side.
int FieldEntry::IsTied(int list) const {
  const FieldEntry *a = GetLinkA(list);
  const FieldEntry *b = GetLinkB(list);
  return (a && a->position[list] == position[list]) || (b && b->position[list] == position[list]) ? 1 : 0;
}

void FieldEntry::TakePrize(int32_t v) {
  // The event's money is replaced, while the season's and the running total grow.
  money[0] = v;
  money[1] = Wrap(int64_t{money[1]} + v);
  money[2] = Wrap(int64_t{money[2]} + v);
}

// Pays the list from this entry on; tied entries share the prizes of the places they fill. With a
// table of 100, 60, 40, first place gets 100 and two tied for second get (60 + 40) / 2 = 50 each.
int32_t FieldEntry::AwardPrize(const int32_t *table, int32_t length) {
  int32_t index = 0;
  int32_t first = 0;
  FieldEntry *e = this;
  while (e) {
    // The tie group: this entry and the ones after it in the same place.
    std::vector<FieldEntry *> group{e};
    for (FieldEntry *n = e->GetLinkB(0); n && n->position[0] == e->position[0]; n = n->GetLinkB(0)) group.push_back(n);
    const auto t = static_cast<int32_t>(group.size());
    uint32_t v = 0;
    if (t > 1) {
      uint32_t sum = 0;
      int32_t summed = 0;
      // Places past the end of the table add nothing but still count in the division: three tied
      // for second share 60 + 40 and get 33 each, the fraction dropped.
      for (int32_t k = index; k < index + t && k < length; ++k, ++summed) sum += static_cast<uint32_t>(table[k]);
      v = sum / static_cast<uint32_t>(t);
      index += summed;
    } else {
      v = index < length ? static_cast<uint32_t>(table[index]) : 0;
      ++index;
    }
    for (FieldEntry *g : group) g->TakePrize(static_cast<int32_t>(v));
    // The return value is the prize of the entry the method was called on, not the total paid.
    if (e == this) first = static_cast<int32_t>(v);
    e = group.back()->GetLinkB(0);
  }
  return first;
}

FieldEntry *FieldEntry::GetLinkA(int list) const { return roster->GetEntry(prev[list]); }
FieldEntry *FieldEntry::GetLinkB(int list) const { return roster->GetEntry(next[list]); }

int32_t FieldEntry::GetPairingHole() const {
  const Pairing *p = roster->GetPairing(pairing);
  return p ? p->currentHole : 0;
}

bool FieldEntry::IsFinished() const {
  if (const GolfPlayer *p = FindPlayer(); p && (p->record.flags & kGolferOutOfPlay)) return true;
  return (status & kEntryInEvent) == 0;
}

GolfPlayer *FieldEntry::FindPlayer() const {
  if (kind & 2) return nullptr;
  const GameModeBase *game = roster->Game();
  if (!game || !game->playerGroup) return nullptr;
  for (GolfPlayer *p : game->playerGroup->players) {
    // Players out of play are matched too; IsFinished and HumanEntry::JoinEvent depend on finding
    // them.
    if (!p || !(p->record.flags & (kGolferInUse | kGolferOutOfPlay))) continue;
    // The record's name may fill its array without a terminator, so it is compared through a copy
    // one byte longer.
    char own[sizeof p->record.name + 1] = {};
    std::memcpy(own, p->record.name, sizeof p->record.name);
    if (SameGolferName(own, name, sizeof name)) return p;
  }
  return nullptr;
}

FieldScoreSimulator *FieldEntry::GetSimulator() const { return roster->simulator.get(); }

void FieldEntry::SumRounds(int round) {
  int64_t s = 0;
  for (int r = 0; r <= round && r < kEntryRounds; ++r) s += roundScore[r];
  score[0] = Wrap(s);
}

// Call it on the list's head: the entries gathered from here become the whole list, and any before
// this one would no longer be linked from it.
void FieldEntry::SortList(int list) {
  // The list in order, sorted by insertion from the head, then linked anew.
  std::vector<FieldEntry *> order;
  // The size limit also ends the walk if damaged links form a ring.
  for (FieldEntry *e = this; e && order.size() < kMaxFieldEntries; e = e->GetLinkB(list)) order.push_back(e);
  const bool descending = roster->GetSortOrder(list) != 0;
  // Ties on the sort key go to the lower pairing hole, then to the name without regard to case.
  // Full equals count as in order, so they keep their relative positions.
  const auto inOrder = [&](const FieldEntry *before, const FieldEntry *e) {
    const int32_t a = roster->GetSortKey(before, list), b = roster->GetSortKey(e, list);
    if (a != b) return descending ? a > b : a < b;
    const int32_t ha = before->GetPairingHole(), hb = e->GetPairingHole();
    if (ha != hb) return ha < hb;
    return strncasecmp(before->name, e->name, sizeof name) <= 0;
  };
  for (size_t i = 1; i < order.size(); ++i) {
    FieldEntry *e = order[i];
    size_t j = i;
    for (; j > 0 && !inOrder(order[j - 1], e); --j) order[j] = order[j - 1];
    order[j] = e;
    // During a playoff only the leaders are placed again.
    if (list == 0 && (e->status & kEntryInPlayoff) && i + 1 < order.size() && order[i + 1]->position[0] != 1) break;
  }
  for (size_t i = 0; i < order.size(); ++i) {
    order[i]->prev[list] = i > 0 ? order[i - 1]->id : -1;
    order[i]->next[list] = i + 1 < order.size() ? order[i + 1]->id : -1;
  }
  // The entry the sort was called on may no longer be first, so the roster is given the new head.
  if (!order.empty()) roster->listHead[list] = order.front()->id;
}

// The sequence of writes is the format: Load must read the same fields in the same order and
// widths, and the derived classes append theirs after this part.
void FieldEntry::Save(FieldOut &out) const {
  out.I32(id);
  out.U32(status);
  out.I32(pairing);
  out.U32(kind);
  out.Raw(name, sizeof name);
  out.U32(seasonEvents);
  out.U32(totalEvents);
  for (int32_t v : roundScore) out.I32(v);
  for (int k = 0; k < kStandingsLists; ++k) {
    out.I32(score[k]);
    out.I32(money[k]);
    out.I32(position[k]);
    out.I32(prev[k]);
    out.I32(next[k]);
  }
}

int16_t FieldEntry::Load(FieldIn &in) {
  id = in.I32();
  status = in.U32();
  pairing = in.I32();
  kind = in.U32();
  in.Raw(name, sizeof name);
  seasonEvents = in.U32();
  totalEvents = in.U32();
  for (int32_t &v : roundScore) v = in.I32();
  for (int k = 0; k < kStandingsLists; ++k) {
    score[k] = in.I32();
    money[k] = in.I32();
    position[k] = in.I32();
    prev[k] = in.I32();
    next[k] = in.I32();
  }
  return in.Error();
}

// ---- a person ----------------------------------------------------------------------------------

int HumanEntry::Init(int32_t predecessor, const void *data) {
  const auto *record = static_cast<const GolferRecord *>(data);
  // The data is a golfer record here, not a name, so the base gets null and the name is set from
  // the record below.
  FieldEntry::Init(predecessor, nullptr);
  kind = kEntryHuman;
  if (record) SetName(record->name, static_cast<int>(sizeof record->name));
  return 1;
}

void HumanEntry::JoinEvent(int32_t predecessor) {
  FieldEntry::JoinEvent(predecessor);
  GolfPlayer *p = FindPlayer();
  if (!p) return;
  GolferRecord &r = p->record;
  r.flags &= ~kGolferOutOfPlay;
  if (r.level == 2) r.tee = static_cast<uint8_t>(gCourseTeeLimit);
  GolferRecord::FreeStrokeTable(&r);
}

// Adds the hole just played, relative to par: 5 strokes on a par 4 add 1. Without a player, a
// pairing or a valid round nothing changes, and the result is still 1.
int HumanEntry::PlayHole(int round) {
  GolfPlayer *p = FindPlayer();
  const Pairing *pairingOf = roster->GetPairing(pairing);
  if (!p || !pairingOf || !RoundInTables(round)) return 1;
  const int hole = pairingOf->currentHole;
  uint32_t strokes = 0;
  int32_t par = 0;
  p->record.GetHoleStrokes(round, hole, &strokes, nullptr);
  HolePar(hole, par);
  const int32_t d = static_cast<int32_t>(strokes & kStrokeCountMask) - par;
  roundScore[round] = Wrap(int64_t{roundScore[round]} + d);
  // The event total from the rounds, so a playoff started over (its round
  // cleared) drops the strokes of the pass before.
  SumRounds(round);
  if (FieldScoreSimulator *s = GetSimulator()) s->RecordHumanHole(id, d, 0);
  return 1;
}

int HumanEntry::MarkOnePlayoff(int round, int reset) {
  const int marked = FieldEntry::MarkOnePlayoff(round, reset);
  // The player's own strokes for the round are cleared along with roundScore, since PlayHole reads
  // them again as the playoff is played.
  if (marked && reset == 1 && RoundInTables(round))
    if (GolfPlayer *p = FindPlayer())
      for (int h = 0; h < kScoreHoles; ++h) p->record.SetHoleStrokes(round, h, 0, 0);
  return marked;
}

void HumanEntry::TakePrize(int32_t v) {
  FieldEntry::TakePrize(v);
  GolfPlayer *p = FindPlayer();
  if (!p) return;
  uint8_t *block = GolferRecord::GetStatsBlock(&p->record);
  if (!block) return;
  // Counters are reached by word number, four bytes each, and copied through memcpy because the
  // block is plain bytes.
  const auto add = [block](int word, uint32_t n) {
    uint32_t value;
    std::memcpy(&value, block + 4 * word, 4);
    value += n;
    std::memcpy(block + 4 * word, &value, 4);
  };
  // Relies on AssignPositions having run before the prizes are paid.
  if (position[0] == 1) add(kStatTournamentWins, 1);
  p->record.skinsMoney = static_cast<uint32_t>(money[0]);
  add(kStatPrizeMoney, static_cast<uint32_t>(money[0]));
  // Pairs with GetStatsBlock above; a return added between the two would leave the handle locked.
  JW_MemUnlockHandle(p->record.statsHandle);
}

// ---- a computer golfer ------------------------------------------------------------------------------

ComputerEntry::ComputerEntry(int32_t entryId, TournamentRoster *owner) : FieldEntry(entryId, owner) {
  kind = kEntryComputer;
}

int ComputerEntry::Init(int32_t predecessor, const void *data) {
  const auto *d = static_cast<const ComputerEntryData *>(data);
  FieldEntry::Init(predecessor, d ? d->name : nullptr);
  if (d) golferIndex = d->golferIndex;
  return 1;
}

void ComputerEntry::JoinEvent(int32_t predecessor) {
  FieldEntry::JoinEvent(predecessor);
  pattern = 0;
  std::memset(strokes, 0, sizeof strokes);
  std::memset(putts, 0, sizeof putts);
}

// A golfer outside the human's group gets a drawn score pattern; one inside it changes kind
// instead. roster->humanPairing has to be set before entries are added to pairings, as it decides
// which.
void ComputerEntry::SetPairing(int32_t index) {
  pairing = index;
  if (index != roster->humanPairing) {
    const Pairing *p = roster->GetPairing(index);
    if (FieldScoreSimulator *s = GetSimulator()) pattern = s->DrawPattern(p && p->currentHole == 0);
  } else {
    kind = kEntryComputerInGroup;
  }
}

int ComputerEntry::PlayHole(int round) {
  const Pairing *pairingOf = roster->GetPairing(pairing);
  if (!pairingOf || !RoundInTables(round)) return 1;
  const int hole = pairingOf->currentHole;
  const int place = round * kScoreHoles + hole;
  int32_t par = 0;
  HolePar(hole, par);
  int32_t d = 0;
  // Simulated golfers take their result from the pattern, and the strokes are worked back from it:
  // par 4 with d = -1 is stored as 3. The others go the opposite way, from strokes actually played
  // to d.
  if (kind & 2) {
    FieldScoreSimulator *s = GetSimulator();
    d = s ? s->HoleScore(pattern, 1, pairingOf->endHole, hole) : 0;
    strokes[place] = static_cast<uint32_t>(par + d);
    putts[place] = 1;
  } else {
    GolfPlayer *p = FindPlayer();
    if (!p) return 1;
    uint32_t s = 0, t = 0;
    p->record.GetHoleStrokes(round, hole, &s, &t);
    strokes[place] = s & kStrokeCountMask;
    putts[place] = t;
    d = static_cast<int32_t>(strokes[place]) - par;
  }
  roundScore[round] = Wrap(int64_t{roundScore[round]} + d);
  SumRounds(round);
  return 1;
}

int ComputerEntry::MarkOnePlayoff(int round, int reset) {
  const int marked = FieldEntry::MarkOnePlayoff(round, reset);
  if (marked && reset == 1 && RoundInTables(round))
    if (GolfPlayer *p = FindPlayer())
      for (int h = 0; h < kScoreHoles; ++h) p->record.SetHoleStrokes(round, h, 0, 0);
  return marked;
}

void ComputerEntry::Save(FieldOut &out) const {
  FieldEntry::Save(out);
  out.U32(golferIndex);
  out.U16(pattern);
  for (uint32_t v : strokes) out.U32(v);
  for (uint32_t v : putts) out.U32(v);
}

int16_t ComputerEntry::Load(FieldIn &in) {
  // The base result can be ignored because the final in.Error() reports for the whole stream.
  FieldEntry::Load(in);
  golferIndex = in.U32();
  pattern = in.U16();
  for (uint32_t &v : strokes) v = in.U32();
  for (uint32_t &v : putts) v = in.U32();
  return in.Error();
}

// ---- a golfer of the roster file -------------------------------------------------------------------

int ListedEntry::Init(int32_t predecessor, const void *data) {
  FieldEntry::Init(predecessor, data);
  kind = kEntryListed;
  return 1;
}

void ListedEntry::JoinEvent(int32_t predecessor) {
  FieldEntry::JoinEvent(predecessor);
  // All rounds are drawn when the event starts, so PlayHole can work out a round's score again at
  // any hole.
  if (FieldScoreSimulator *s = GetSimulator())
    for (uint16_t &p : roundPattern) p = s->DrawPattern(0);
}

int ListedEntry::PlayHole(int round) {
  const Pairing *pairingOf = roster->GetPairing(pairing);
  FieldScoreSimulator *s = GetSimulator();
  if (!pairingOf || !s || !RoundInTables(round)) return 1;
  // Assigned, not added as in the other entries: the simulator returns the whole round up to this
  // hole, so asking twice does not count it twice.
  roundScore[round] = s->RoundScoreSoFar(roundPattern[round], 0, pairingOf->endHole, pairingOf->currentHole);
  SumRounds(round);
  return 1;
}

void ListedEntry::Save(FieldOut &out) const {
  FieldEntry::Save(out);
  for (uint16_t v : roundPattern) out.U16(v);
}

int16_t ListedEntry::Load(FieldIn &in) {
  FieldEntry::Load(in);
  for (uint16_t &v : roundPattern) v = in.U16();
  return in.Error();
}

// ---- a pairing -------------------------------------------------------------------------------------

void Pairing::Init(int32_t startHole, TournamentRoster *owner) {
  roster = owner;
  currentHole = startHole;
  state = 0;
  // The round is over when the next hole would be endHole; 0 therefore means a group starting at
  // hole 0 ends after hole 17.
  endHole = 0;
  for (int32_t &e : entries) e = -1;
}

// Plays one hole for the whole group and moves on; returns 0 only when the group had already
// finished. Entries play first because their PlayHole reads currentHole.
int Pairing::Advance(int round) {
  if (state & kFinished) return 0;
  for (int32_t e : entries)
    if (FieldEntry *entry = roster ? roster->GetEntry(e) : nullptr) entry->PlayHole(round);
  state = 0;
  currentHole = currentHole >= 17 ? 0 : currentHole + 1;
  if (currentHole == endHole) {
    state = kFinished;
    // Steps back to the last hole played. With endHole 9, leaving hole 8 reaches 9, which ends the
    // round and puts currentHole back to 8; with endHole 0 it goes back to 17.
    currentHole = currentHole == 0 ? 17 : currentHole - 1;
  }
  return 1;
}

// Takes the first free place and tells the entry its pairing; returns 0 when the group is full.
int Pairing::AddEntry(int32_t pairingIndex, int32_t entryId) {
  for (int32_t &place : entries)
    if (place == -1) {
      place = entryId;
      if (FieldEntry *e = roster ? roster->GetEntry(entryId) : nullptr) e->SetPairing(pairingIndex);
      return 1;
    }
  return 0;
}

int Pairing::IndexOf(int32_t entryId) const {
  for (int i = 0; i < kPairingPlaces; ++i)
    if (entries[i] == entryId) return i;
  return -1;
}

void Pairing::Save(FieldOut &out) const {
  out.U32(state);
  out.I32(currentHole);
  out.I32(endHole);
  for (int32_t e : entries) out.I32(e);
}

int16_t Pairing::Load(FieldIn &in, TournamentRoster *owner) {
  // The roster pointer is not part of the saved data, so the caller supplies it.
  roster = owner;
  state = in.U32();
  currentHole = in.I32();
  endHole = in.I32();
  for (int32_t &e : entries) e = in.I32();
  return in.Error();
}
