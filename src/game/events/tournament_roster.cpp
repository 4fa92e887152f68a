/*
 * Holds the field of a tournament: who plays, who is paired with whom, how the simulated golfers
 * move on, and the standings. Reset builds the entries and StartEvent puts them in the event;
 * after that the game alternates AdvanceField and SortStandings, with new pairings between rounds.
 * Entries live in one array, persons first, then computer golfers with the group's own in front,
 * then names from the roster file. Lists and pairings refer to them by index, with -1 for none, so
 * that order must not change during an event. Load builds a whole second roster and takes it over
 * only when all of it holds.
 */
#include "game/events/tournament_roster.h"

#include <cstring>
#include <vector>

#include "course/course_graphics.h"
#include "game/flow/current_game.h"
#include "game/flow/event_descriptor.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "sys/jw/jw_error.h"
#include "sys/util/rand.h"

namespace {

constexpr int kRandomTries = 2000;
constexpr int kRosterNameKept = 30;  // 29 characters and the end

// A golfer in use but not selected is a computer golfer of the group and enters through
// AddGroupComputerEntries.
bool IsPerson(const GolfPlayer *p) {
  return p && (p->record.flags & kGolferInUse) && (p->record.flags & kGolferSelected);
}

}  // namespace

// The 0 makes keyword matching ignore case. The field itself is filled by Reset or Load.
TournamentRoster::TournamentRoster() : TokenReader(0), simulator(std::make_unique<FieldScoreSimulator>()) {}

TournamentRoster::~TournamentRoster() { DeleteAll(); }

GameModeBase *TournamentRoster::Game() const { return game ? game : gCurrentGame; }

// Frees the objects only; counts and list heads are left to the caller, and both Reset and Load
// set them afterwards.
void TournamentRoster::DeleteAll() {
  for (auto &e : entries) e.reset();
  for (auto &p : pairings) p.reset();
}

// An index of -1 answers null, so list heads and links can be passed in unchecked.
FieldEntry *TournamentRoster::GetEntry(int32_t index) const {
  return index >= 0 && index < kMaxFieldEntries ? entries[index].get() : nullptr;
}

FieldEntry *TournamentRoster::GetListHead(int list) const {
  return list >= 0 && list < kStandingsLists ? GetEntry(listHead[list]) : nullptr;
}

Pairing *TournamentRoster::GetPairing(int32_t index) const {
  return index >= 0 && index < kMaxPairings ? pairings[index].get() : nullptr;
}

int32_t TournamentRoster::CountLinkedEntries(int list) const {
  int32_t n = 0;
  // The bound ends the count even if the links run in a circle.
  for (const FieldEntry *e = GetListHead(list); e && n < kMaxFieldEntries; e = e->GetLinkB(list)) ++n;
  return n;
}

FieldEntry *TournamentRoster::GetLinkedEntry(int list, int32_t n) const {
  FieldEntry *e = GetListHead(list);
  for (int32_t i = 0; e && i < n; ++i) e = e->GetLinkB(list);
  return n < 0 ? nullptr : e;
}

FieldEntry *TournamentRoster::FindEntryNamed(const char *name) const {
  for (int32_t i = 0; i < entryCount; ++i)
    if (entries[i] && SameGolferName(entries[i]->name, name, kEntryNameBytes)) return entries[i].get();
  return nullptr;
}

// Searches persons and computer golfers only, not the names from the roster file.
FieldEntry *TournamentRoster::FindEntryByName(const GolferRecord *record) const {
  if (!record) return nullptr;
  // The extra byte stays 0, so a name that fills its whole field still ends.
  char name[sizeof record->name + 1] = {};
  std::memcpy(name, record->name, sizeof record->name);
  for (int32_t i = 0; i < humanCount + computerCount && i < entryCount; ++i)
    if (entries[i] && SameGolferName(entries[i]->name, name, kEntryNameBytes)) return entries[i].get();
  return nullptr;
}

// List 0 is ordered by the event score, lists 1 and 2 by the money of the same index.
int32_t TournamentRoster::GetSortKey(const FieldEntry *entry, int list) const {
  switch (list) {
    case 0: return entry->score[0];
    case 1: return entry->money[1];
    case 2: return entry->money[2];
    default: return 0;
  }
}

bool TournamentRoster::AddEntry(std::unique_ptr<FieldEntry> entry, const void *data) {
  if (entryCount >= kMaxFieldEntries) return false;
  // Init gets the index of the entry before, -1 for the first. The callers give a new entry the id
  // entryCount, which is the slot it lands in here.
  entry->Init(entryCount - 1, data);
  entries[entryCount++] = std::move(entry);
  return true;
}

// ---- the field ---------------------------------------------------------------------------------

int TournamentRoster::Reset(uint32_t newMode) {
  mode = newMode;
  eventRecord = nullptr;
  DeleteAll();
  for (int32_t &h : listHead) h = -1;
  entryCount = humanCount = groupComputerCount = computerCount = listedCount = 0;
  pairingCount = 0;
  humanPairing = -1;
  humansOut = roundComplete = 0;
  simulator->Reset();
  CreatePairings();
  SetStartHoles(0);
  // Set before any entry exists, since the first one added will take slot 0. If none is added, the
  // head goes back to -1 below.
  listHead[2] = 0;
  // Persons must come first and file names last: the counts are used as index ranges all through
  // this code.
  AddHumanEntries();
  GameModeBase *g = Game();
  // In a network game the field is the persons alone.
  if (g && !g->IsNetworkGame()) {
    AddComputerEntries();
    LoadRosterFile();
  }
  if (entryCount == 0) listHead[2] = -1;
  if (FieldEntry *head = GetListHead(2)) {
    head->SortList(2);
    // The head is fetched anew because sorting may have put another entry in front.
    GetListHead(2)->AssignPositions(2);
  }
  return 1;
}

// Both computer kinds fall to the default case. The answer is null when memory runs out.
std::unique_ptr<FieldEntry> TournamentRoster::NewEntry(uint32_t kindTag, int32_t id, TournamentRoster *owner) const {
  switch (kindTag) {
    case kEntryHuman: return std::unique_ptr<FieldEntry>(new (std::nothrow) HumanEntry(id, owner));
    case kEntryListed: return std::unique_ptr<FieldEntry>(new (std::nothrow) ListedEntry(id, owner));
    default: return std::unique_ptr<FieldEntry>(new (std::nothrow) ComputerEntry(id, owner));
  }
}

std::unique_ptr<Pairing> TournamentRoster::NewPairing() const { return std::unique_ptr<Pairing>(new (std::nothrow) Pairing); }

void TournamentRoster::AddHumanEntries() {
  GameModeBase *g = Game();
  if (!g || !g->playerGroup) return;
  for (GolfPlayer *p : g->playerGroup->players)
    if (IsPerson(p)) {
      auto entry = NewEntry(kEntryHuman, entryCount, this);
      if (entry && AddEntry(std::move(entry), &p->record)) ++humanCount;
    }
}

// False means the field is full or memory ran out, and the caller then adds no more computer
// golfers. Having no group is not a failure.
bool TournamentRoster::AddGroupComputerEntries() {
  GameModeBase *g = Game();
  if (!g || !g->playerGroup) return true;
  for (GolfPlayer *p : g->playerGroup->players) {
    if (!p || !(p->record.flags & kGolferInUse) || IsPerson(p)) continue;
    char name[sizeof p->record.name + 1] = {};
    std::memcpy(name, p->record.name, sizeof p->record.name);
    const ComputerEntryData data{p->record.golferIndex, name};
    auto entry = NewEntry(kEntryComputer, entryCount, this);
    if (!entry || !AddEntry(std::move(entry), &data)) return false;
    ++groupComputerCount;
    ++computerCount;
  }
  return true;
}

void TournamentRoster::AddComputerEntries() {
  if (!AddGroupComputerEntries()) return;
  // The golfers looked at follow the stock golfers in the tables: with proCount 10 they are
  // kStockGolfers up to kStockGolfers + 9.
  const uint32_t last = kStockGolfers + GolferRoster.proCount;
  for (uint32_t golfer = kStockGolfers; golfer < last && golfer < kRosterGolfers; ++golfer) {
    char name[kEntryNameBytes] = {};
    // The last byte stays 0 and ends the name. A golfer already entered from the group is passed
    // over by name below.
    std::memcpy(name, GolferRoster.displayNames[golfer], sizeof name - 1);
    // Available (a name to show) and installed (its swing images found).
    if (name[0] == '\0' || GolferRoster.golferInfo[golfer].installed == 0 || FindEntryNamed(name)) continue;
    const ComputerEntryData data{golfer, name};
    auto entry = NewEntry(kEntryComputer, entryCount, this);
    if (!entry || !AddEntry(std::move(entry), &data)) return;
    ++computerCount;
  }
}

void TournamentRoster::LoadRosterFile() { ReadRosterFile(kTourneyRosterFile); }

// The first error skips the steps after it and is reported; the field then simply goes without
// names from the file.
int16_t TournamentRoster::ReadRosterFile(const char *fileName) {
  JW_FileSpec folder{};
  int16_t error = JW_GetAppFolderSpec(&folder);
  if (error == 0) error = JW_AppendFolder(&folder, kScheduleFolder);
  if (error == 0 && !JW_FileExists(&folder, fileName)) error = JW_ERR_FILENOTFOUND;
  if (error == 0) error = Open(&folder, fileName);
  if (error == 0) {
    ParseRosterFile();
    Close();
  }
  if (error != 0) JW_ReportError(static_cast<JW_Error>(error), false);
  return error;
}

// Each section is a name in brackets followed by statements, and gives one listed entry. The code
// variable holds the token not yet dealt with, so every path must either use it or read the next.
int TournamentRoster::ParseRosterFile() {
  char token[kTokenTextBytes];
  int32_t code = GetToken(token);
  while (code != kTokenEnd && entryCount < kMaxFieldEntries) {
    if (code != kTokenOpenBracket) {
      code = GetToken(token);
      continue;
    }
    // Drops blanks before the name; the name is then read raw, because GetToken would split it at
    // its spaces.
    SkipSeparators(-1);
    char name[kRosterNameKept];
    ReadUntil(']', name, sizeof name);
    code = GetToken(token);
    // ReadUntil stops only at the bracket or the end, so any other code here is the end and closes
    // the outer loop.
    if (code != kTokenCloseBracket) continue;
    // The statements up to the next section: each number statement is read
    // and let go; anything else is passed over.
    code = GetToken(token);
    // Leaves with the next section's bracket still in code, so the outer loop enters that section
    // without reading again.
    while (code != kTokenOpenBracket && code != kTokenEnd) {
      if (code < kRosterStatementFirst || code > kRosterStatementLast) {
        code = GetToken(token);
        continue;
      }
      code = GetToken(token);
      if (code != kTokenEquals) continue;  // the breaking token starts the next statement
      code = GetToken(token);
      if (code == kTokenNumber) code = GetToken(token);
    }
    // A name already in the field is not added twice, so persons and computer golfers win over the
    // file.
    if (name[0] != '\0' && !FindEntryNamed(name) && AddEntry(NewEntry(kEntryListed, entryCount, this), name))
      ++listedCount;
  }
  return 0;
}

int TournamentRoster::CreatePairings() {
  // Only empty places are filled, so pairings that exist are kept.
  for (auto &p : pairings) {
    if (p) continue;
    p = NewPairing();
    if (!p) return 0;
    p->Init(0, this);
  }
  return 1;
}

void TournamentRoster::SetStartHoles(int offset) {
  pairingCount = 0;
  // With offset 0 every pairing starts on hole 0. With offset 5, pairing 0 starts on hole 5 and
  // pairing 14 on hole 1, since 19 % 18 is 1.
  for (int i = 0; i < kMaxPairings; ++i)
    if (pairings[i]) pairings[i]->Init(offset == 0 ? 0 : (offset + i) % 18, this);
}

void TournamentRoster::StartEvent(const EventDescriptor *event) {
  eventRecord = event;
  humansOut = roundComplete = 0;
  // Entry 0 heads the event list and each entry joins with the index before its own, so the list
  // starts in array order until it is sorted.
  listHead[0] = entryCount > 0 ? 0 : -1;
  for (int32_t i = 0; i < entryCount; ++i) entries[i]->JoinEvent(i - 1);
  PairEventField();
}

void TournamentRoster::PairEventField() {
  humansOut = roundComplete = 0;
  MakePairings();
  GameModeBase *g = Game();
  // The other pairings get their head start before the first standings are worked out.
  PreAdvanceField(g ? g->GetCurrentRound() : 0);
  if (FieldEntry *head = GetListHead(0)) {
    head->SortList(0);
    GetListHead(0)->AssignPositions(0);
  }
}

// Seats the persons still in the event in pairing 0, fills in the group's computer golfers, then
// draws the rest at random. When persons entered but none is left, humansOut is set and
// AdvanceField simulates whole rounds.
void TournamentRoster::MakePairings() {
  SetStartHoles(0);
  FieldEntry *head = GetListHead(0);
  if (!head) return;
  const int32_t n = head->CountAndUnpair(0, 0);
  pairingCount = (n + 3) / 4;
  humanPairing = 0;
  Pairing *first = GetPairing(0);
  int32_t a = 0;
  for (int32_t i = 0; i < humanCount; ++i)
    if (FieldEntry *e = entries[i].get(); e && e->kind == kEntryHuman && !e->IsFinished() && first) {
      first->AddEntry(0, i);
      ++a;
    }
  if (a == 0 && humanCount > 0) {
    humanPairing = -1;
    humansOut = 1;
  } else {
    // Reached also when the group has no persons at all; its computer golfers then lead pairing 0
    // as the persons would.
    for (int32_t i = humanCount; i < humanCount + groupComputerCount && i < entryCount; ++i)
      if (FieldEntry *e = entries[i].get(); e && !e->IsFinished() && e->pairing == -1 && first) {
        first->AddEntry(0, i);
        ++a;
      }
    if (a == 0) {
      humanPairing = -1;
      humansOut = 1;
    }
  }
  ResetGroupOrder();
  // One pairing for the group plus the rest in fours, rounded up: with 10 golfers and 2 in the
  // group, (8 + 3) / 4 + 1 gives 3.
  pairingCount = (n - a + 3) / 4 + 1;
  if (pairingCount > kMaxPairings) pairingCount = kMaxPairings;
  AssignRemainingEntries(n - a);
}

void TournamentRoster::ResetGroupOrder() {
  GameModeBase *g = Game();
  if (g && g->playerGroup) {
    g->playerGroup->ResetOrder();
    g->playerGroup->MakeGamePlayers();
  }
}

// Draws at random until the tries run out, then takes the first entry that qualifies. The count
// belongs to the caller, so one round of seating shares the 2000 tries and cannot stall when few
// are left.
int32_t TournamentRoster::DrawUnpairedEntry(int &tries) const {
  // Keeps the remainder below from dividing by 0.
  if (entryCount <= 0) return -1;
  const auto qualifies = [&](int32_t i) {
    const FieldEntry *e = GetEntry(i);
    return e && (e->status & kEntryInEvent) && e->pairing == -1 && !e->IsFinished();
  };
  while (tries < kRandomTries) {
    const int32_t i = Rand15() % entryCount;
    ++tries;
    if (qualifies(i)) return i;
  }
  for (int32_t i = 0; i < entryCount; ++i)
    if (qualifies(i)) return i;
  return -1;
}

void TournamentRoster::AssignRemainingEntries(int n) {
  // Only moves forward, because a pairing that is full stays full during this call.
  int cursor = 0;
  int tries = 0;
  for (int placed = 0; placed < n; ++placed) {
    const int32_t pick = DrawUnpairedEntry(tries);
    if (pick < 0) return;
    // The next pairing with room, never the persons'.
    while (cursor < kMaxPairings && (cursor == humanPairing || !pairings[cursor] ||
                                     pairings[cursor]->IndexOf(-1) < 0))
      ++cursor;
    if (cursor >= kMaxPairings) return;
    pairings[cursor]->AddEntry(cursor, pick);
    // The count grows when more pairings are used than were reckoned beforehand.
    if (cursor + 1 > pairingCount) pairingCount = cursor + 1;
  }
}

void TournamentRoster::PreAdvanceField(int round) {
  if (pairingCount >= 2)
    for (int32_t i = 1; i < pairingCount; ++i) {
      // Pairing 5 is moved 5 holes ahead and pairing 20 two, but 18 still moves one, as 18 % 18 is
      // 0. Pairing 0 stays at its start because the persons play it.
      const int steps = i % 18 > 1 ? i % 18 : 1;
      for (int s = 0; s < steps && pairings[i]; ++s) pairings[i]->Advance(round);
    }
  SortStandings();
}

// Normally moves every pairing one hole. With no person left it plays each round from round up to,
// not including, roundCount in one call, with new pairings for each.
void TournamentRoster::AdvanceField(int round, int roundCount) {
  if (humansOut) {
    for (int r = round; r < roundCount; ++r) {
      MakePairings();
      for (int hole = 0; hole < 18; ++hole)
        for (int32_t i = 0; i < pairingCount; ++i)
          if (pairings[i]) pairings[i]->Advance(r);
    }
    roundComplete = 1;
    return;
  }
  for (int32_t i = 0; i < pairingCount; ++i)
    if (pairings[i]) pairings[i]->Advance(round);
  const Pairing *persons = GetPairing(humanPairing);
  // The persons' pairing alone decides when the round is over; others may be further on or behind.
  roundComplete = persons && (persons->state & Pairing::kFinished) ? 1 : 0;
}

void TournamentRoster::SortStandings() {
  for (int list = 0; list < kStandingsLists; ++list) {
    FieldEntry *head = GetListHead(list);
    if (!head) continue;
    head->SortList(list);
    // Places go out from the new head, so this must follow the sort.
    GetListHead(list)->AssignPositions(list);
  }
}

// Pays down from the head of the event list by place, so the list must be sorted first. Without a
// scorecard nothing is paid.
void TournamentRoster::AwardPrizes() {
  FieldEntry *head = GetListHead(0);
  if (!head || !gScorecard) return;
  const auto *card = static_cast<const ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  if (!card) return;
  head->AwardPrize(card->tourneyPurse, kPrizePlaces);
  JW_MemUnlockHandle(gScorecard);
}

// Counts who shares first place. One person and one computer golfer of the group need a play-off;
// one person level only with a golfer outside the group does not, as that leaves a single
// contender.
int TournamentRoster::IsPlayoffNeeded() {
  int persons = 0, contenders = 0, total = 0;
  for (FieldEntry *e = GetListHead(0); e && e->position[0] == 1 && total < kMaxFieldEntries; e = e->GetLinkB(0)) {
    if (e->kind & kEntryHuman) {
      ++persons;
      ++contenders;
    } else if (e->kind == kEntryComputerInGroup) {
      ++contenders;
    }
    ++total;
  }
  if (total != contenders) SortStandings();
  return persons >= 1 && contenders > 1 ? 1 : 0;
}

// Persons in first place go to pairing 0, then tied computer golfers of the group fill the places
// left there before opening another pairing.
void TournamentRoster::MakePlayoffPairings(int reset, int round, int startHole) {
  SetStartHoles(startHole);
  // The old pairings must be undone before anyone is seated anew.
  if (FieldEntry *head = GetListHead(0)) head->CountAndUnpair(0, 0);
  humanPairing = 0;
  int guard = 0;
  for (FieldEntry *e = GetListHead(0); e && e->position[0] == 1 && guard++ < kMaxFieldEntries; e = e->GetLinkB(0))
    if ((e->kind & kEntryHuman) && pairings[0]) pairings[0]->AddEntry(0, e->id);
  // Serves as the index of the pairing being filled until the increment below turns it into a
  // count.
  pairingCount = 0;
  guard = 0;
  for (FieldEntry *e = GetListHead(0); e && e->position[0] == 1 && guard++ < kMaxFieldEntries; e = e->GetLinkB(0)) {
    if (e->kind != kEntryComputerInGroup) continue;
    // Stops at the last pairing, so the index stays inside the array.
    while (pairingCount < kMaxPairings - 1 && pairings[pairingCount] && pairings[pairingCount]->IndexOf(-1) < 0)
      ++pairingCount;
    if (pairings[pairingCount]) pairings[pairingCount]->AddEntry(pairingCount, e->id);
  }
  ResetGroupOrder();
  ++pairingCount;
  if (FieldEntry *head = GetListHead(0)) head->MarkPlayoff(round, reset);
}

// Steps through one kind: start with -1 and pass each answer back until -1 comes. With 2 persons
// and 5 computer golfers the computer range is 2 to 6, so -1 answers 2 and 6 answers -1. Both
// computer kinds share the range.
int32_t TournamentRoster::NextEntryOfKind(uint32_t kindTag, int32_t index) const {
  int32_t first = 0, end = 0;
  switch (kindTag) {
    case kEntryComputerInGroup:
    case kEntryComputer:
      first = humanCount;
      end = humanCount + computerCount;
      break;
    case kEntryListed:
      first = humanCount + computerCount;
      end = first + listedCount;
      break;
    case kEntryHuman:
      end = humanCount;
      break;
    default:
      return -1;
  }
  const int32_t i = index < first ? first : index + 1;
  return i < end ? i : -1;
}

// ---- the saved form ----------------------------------------------------------------------------------

uint32_t TournamentRoster::GetSaveSize() const {
  // The 48 covers the list heads and nine more words: five counts, the pairing count, the persons'
  // pairing, the mode and humansOut. Any change to Save must be made here too.
  uint32_t size = 48 + kSimulatorSaveBytes;
  for (int32_t i = 0; i < entryCount; ++i) size += 4 + entries[i]->GetSaveSize();
  for (int32_t i = 0; i < pairingCount; ++i) size += pairings[i] ? pairings[i]->GetSaveSize() : kPairingSaveBytes;
  return size;
}

// Load reads in exactly this order. The kind goes ahead of each entry so that Load knows which
// class to make.
int16_t TournamentRoster::Save(JW_FileHandle file) {
  FieldOut out;
  for (int32_t h : listHead) out.I32(h);
  simulator->Save(out);
  for (int32_t v : {entryCount, humanCount, groupComputerCount, computerCount, listedCount}) out.I32(v);
  for (int32_t i = 0; i < entryCount; ++i) {
    out.U32(entries[i]->kind);
    entries[i]->Save(out);
  }
  out.I32(pairingCount);
  out.I32(humanPairing);
  for (int32_t i = 0; i < pairingCount; ++i) {
    // Every kind of pairing writes its own form (a missing one the base's).
    if (pairings[i]) pairings[i]->Save(out);
    else Pairing{}.Save(out);
  }
  out.U32(mode);
  out.U32(humansOut);
  return out.WriteTo(file);
}

// Walks each list from its head and refuses it when a back link disagrees or an entry turns up
// twice, which would be a loop. Load has checked every index against entryCount by then, so they
// fit the seen table. Entries outside a list are allowed.
bool TournamentRoster::ListsHold() const {
  for (int list = 0; list < kStandingsLists; ++list) {
    std::vector<bool> seen(static_cast<size_t>(entryCount), false);
    int32_t before = -1;
    for (int32_t id = listHead[list]; id != -1;) {
      const FieldEntry *e = GetEntry(id);
      if (!e || seen[static_cast<size_t>(id)] || e->prev[list] != before) return false;
      seen[static_cast<size_t>(id)] = true;
      before = id;
      id = e->next[list];
    }
  }
  return true;
}

int16_t TournamentRoster::Load(JW_FileHandle file, const EventDescriptor *event) {
  // Read into a fresh roster, so a refused file leaves this one as it was.
  auto loaded = std::unique_ptr<TournamentRoster>(new (std::nothrow) TournamentRoster);
  if (!loaded) return JW_ERR_MEMFULL;
  TournamentRoster &r = *loaded;
  r.game = game;
  FieldIn in(file);
  // Accepts -1 for none as well as a real index.
  const auto inRange = [](int32_t v, int32_t end) { return v >= -1 && v < end; };
  for (int32_t &h : r.listHead) h = in.I32();
  if (const int16_t e = r.simulator->Load(in)) return e;
  r.entryCount = in.I32();
  r.humanCount = in.I32();
  r.groupComputerCount = in.I32();
  r.computerCount = in.I32();
  r.listedCount = in.I32();
  if (const int16_t e = in.Error()) return e;
  const bool counts = r.entryCount >= 0 && r.entryCount <= kMaxFieldEntries && r.humanCount >= 0 &&
                      r.computerCount >= 0 && r.listedCount >= 0 && r.groupComputerCount >= 0 &&
                      r.groupComputerCount <= r.computerCount &&
                      int64_t{r.humanCount} + r.computerCount + r.listedCount == r.entryCount;
  if (!counts) return kRosterRefused;
  for (int32_t h : r.listHead)
    if (!inRange(h, r.entryCount)) return kRosterRefused;
  for (int32_t i = 0; i < r.entryCount; ++i) {
    const uint32_t tag = in.U32();
    // The slot decides the kind: with 2 persons and 3 computer golfers, slots 0 and 1 are persons,
    // 2 to 4 computer golfers, and the rest listed.
    const uint32_t expected = i < r.humanCount ? kEntryHuman : i < r.humanCount + r.computerCount ? kEntryComputer : kEntryListed;
    const bool fits = tag == expected || (expected == kEntryComputer && tag == kEntryComputerInGroup);
    // A failed read is answered as a read error before its meaningless tag can be judged.
    if (!in.ok) return in.Error();
    if (!fits) return kRosterRefused;
    std::unique_ptr<FieldEntry> e = NewEntry(tag, i, &r);
    if (!e) return JW_ERR_MEMFULL;
    if (const int16_t err = e->Load(in)) return err;
    // The id must equal the slot because pairings and lists reach entries by it, and the name
    // needs an end because it is compared as text.
    bool sound = e->id == i && e->kind == tag && inRange(e->pairing, kMaxPairings) &&
                 std::memchr(e->name, '\0', sizeof e->name) != nullptr;
    for (int k = 0; k < kStandingsLists; ++k) sound = sound && inRange(e->prev[k], r.entryCount) && inRange(e->next[k], r.entryCount);
    if (auto *c = dynamic_cast<ComputerEntry *>(e.get()))
      sound = sound && c->golferIndex < kRosterGolfers && c->pattern < kPatternDraws;
    if (auto *l = dynamic_cast<ListedEntry *>(e.get()))
      for (uint16_t p : l->roundPattern) sound = sound && p < kPatternDraws;
    if (!sound) return kRosterRefused;
    r.entries[i] = std::move(e);
  }
  r.pairingCount = in.I32();
  r.humanPairing = in.I32();
  if (const int16_t e = in.Error()) return e;
  if (r.pairingCount < 0 || r.pairingCount > kMaxPairings || !inRange(r.humanPairing, r.pairingCount))
    return kRosterRefused;
  // All pairings are made, not just the saved ones, since later rounds may use more.
  for (auto &p : r.pairings) {
    p = NewPairing();
    if (!p) return JW_ERR_MEMFULL;
    p->Init(0, &r);
  }
  for (int32_t i = 0; i < r.pairingCount; ++i) {
    Pairing &p = *r.pairings[i];
    if (const int16_t e = p.Load(in, &r)) return e;
    bool sound = p.currentHole >= 0 && p.currentHole < 18 && p.endHole >= 0 && p.endHole < 18;
    for (int32_t id : p.entries) sound = sound && inRange(id, r.entryCount);
    if (!sound) return kRosterRefused;
  }
  r.mode = in.U32();
  r.humansOut = in.U32();
  if (const int16_t e = in.Error()) return e;
  // Runs only after the entries and links have been read and checked for range.
  if (!r.ListsHold()) return kRosterRefused;
  // Still before anything here changes, so a refusal at this point also leaves the old field
  // standing.
  if (const int16_t e = ReadExtra(in, r)) return e;
  // Sound: the loaded field becomes this roster's.
  DeleteAll();
  for (int32_t i = 0; i < kMaxFieldEntries; ++i) {
    entries[i] = std::move(r.entries[i]);
    // The entries were made for the temporary roster, which goes away on return, so each must
    // point here instead. The pairings below need the same.
    if (entries[i]) entries[i]->roster = this;
  }
  for (int32_t i = 0; i < kMaxPairings; ++i) {
    pairings[i] = std::move(r.pairings[i]);
    if (pairings[i]) pairings[i]->roster = this;
  }
  // The old simulator leaves with the temporary roster.
  std::swap(simulator, r.simulator);
  std::memcpy(listHead, r.listHead, sizeof listHead);
  entryCount = r.entryCount;
  humanCount = r.humanCount;
  groupComputerCount = r.groupComputerCount;
  computerCount = r.computerCount;
  listedCount = r.listedCount;
  pairingCount = r.pairingCount;
  humanPairing = r.humanPairing;
  mode = r.mode;
  humansOut = r.humansOut;
  // Not part of the saved form; AdvanceField works it out again after the next hole.
  roundComplete = 0;
  // The file holds no event description, so the caller's pointer is kept and must stay valid while
  // the roster uses it.
  eventRecord = event;
  KeepExtra();
  return 0;
}
