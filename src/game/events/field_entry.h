// The entries of a tournament field and the pairings they play in. An entry
// holds one golfer's name, scores per round, prize money and its places in
// the three standings lists (0: the current event, by score; 1: the season,
// by season money; 2: everyone, by money since the entry was made), linked
// by entry ids through the owning roster's table. Three kinds score a hole
// their own way: a person's golfer of the player group (HumanEntry), a
// computer golfer (ComputerEntry: one of the group, playing among the
// persons, or a built-in professional, simulated), and a golfer named in a
// roster file (ListedEntry). A Pairing is a group of up to four entries
// that plays the course one hole at a time.
//
// Saved forms are little-endian, field by field: an entry 138 bytes (a
// ComputerEntry 864, a ListedEntry 150), a pairing 28.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "game/events/field_io.h"

class TournamentRoster;
class FieldScoreSimulator;
class GolfPlayer;
class GolferRecord;

inline constexpr int kStandingsLists = 3;
inline constexpr int kEntryRounds = 6;
// A tournament plays at most four rounds; the playoff is scored as the round
// after the last, so every round index stays within 0-4 (inside both the
// six round scores and the five rounds of a stroke table).
inline constexpr int kMaxEventRounds = 4;
inline constexpr int kEntryNameBytes = 30;
inline constexpr int kPairingPlaces = 4;

// Entry kinds (bits: 1 computer, 2 simulated, 4 person); also the kind tags
// of the saved roster.
enum : uint32_t {
  kEntryComputerInGroup = 1,
  kEntryListed = 2,
  kEntryComputer = 3,
  kEntryHuman = 4,
};
enum : uint32_t {
  kEntryInEvent = 1,
  kEntryInPlayoff = 2,
};

inline constexpr uint32_t kFieldEntrySaveBytes = 138;
inline constexpr uint32_t kComputerEntrySaveBytes = 864;
inline constexpr uint32_t kListedEntrySaveBytes = 150;
inline constexpr uint32_t kPairingSaveBytes = 28;

class FieldEntry {
 public:
  FieldEntry(int32_t id, TournamentRoster *roster);
  virtual ~FieldEntry() = default;
  FieldEntry(const FieldEntry &) = delete;
  FieldEntry &operator=(const FieldEntry &) = delete;

  // Takes the name (or what the kind takes from data) and appends the entry
  // to list 2 behind the predecessor (-1: none).
  virtual int Init(int32_t predecessor, const void *data);
  virtual void JoinSeason(int32_t predecessor);
  virtual void JoinEvent(int32_t predecessor);
  // From this entry to the end of the list: unpaired; n + the entries visited.
  int32_t CountAndUnpair(int list, int32_t n);
  virtual void SetPairing(int32_t index) { pairing = index; }
  // Scores the hole the entry's pairing plays; 1 when it scored.
  virtual int PlayHole(int round) { (void)round; return 0; }
  uint32_t IsPairingFinished() const;
  // Over the rest of list 0 from this entry: the leaders that play among
  // the persons are marked as in the playoff, their round score cleared
  // with reset 1; everybody else unmarked.
  void MarkPlayoff(int round, int reset);
  // Over the rest of list 0: entries placed below the cut leave the event
  // and list 0 ends at the last entry at or above it.
  void ApplyCut(int32_t cutPosition);
  // Over the list from this entry (the head): shared keys share a position
  // and the next takes the place after the tied ones (1, 2, 2, 4).
  void AssignPositions(int list);
  virtual int IsTied(int list) const;
  // The entry after this one in a list keeps this entry's place number
  // (a team mate sharing the place) instead of taking the next.
  virtual bool KeepsPlaceNumberFor(const FieldEntry *next) const { (void)next; return false; }
  // Over list 0 from this entry (the head): tied entries share the payouts
  // of the places they hold; places past the table pay 0. Answers the
  // head's prize.
  int32_t AwardPrize(const int32_t *table, int32_t length);
  void AddStroke() { ++score[0]; }
  virtual int16_t Load(FieldIn &in);
  virtual void Save(FieldOut &out) const;
  virtual uint32_t GetSaveSize() const { return kFieldEntrySaveBytes; }

  FieldEntry *GetLinkA(int list) const;  // the previous entry
  FieldEntry *GetLinkB(int list) const;  // the next entry
  int32_t GetPairingHole() const;
  bool IsFinished() const;
  // The player of the game's group with the entry's name (in use or out of
  // play); null for a simulated entry or when none has it.
  GolfPlayer *FindPlayer() const;
  FieldScoreSimulator *GetSimulator() const;
  // Sorts the list this entry heads (insertion sort; ties by the hole the
  // pairing stands on, then by name); the roster's head follows.
  void SortList(int list);

  int32_t id;
  TournamentRoster *roster;
  uint32_t status = 0;
  int32_t pairing = -1;
  uint32_t kind = kEntryListed;
  char name[kEntryNameBytes] = {};
  uint32_t seasonEvents = 0;
  uint32_t totalEvents = 0;
  int32_t roundScore[kEntryRounds] = {};
  int32_t score[kStandingsLists] = {};
  int32_t money[kStandingsLists] = {};
  int32_t position[kStandingsLists] = {};
  int32_t prev[kStandingsLists] = {-1, -1, -1};
  int32_t next[kStandingsLists] = {-1, -1, -1};

 protected:
  // Per-entry steps of the list walks above.
  virtual int MarkOnePlayoff(int round, int reset);
  virtual void TakePrize(int32_t v);
  void SetName(const char *text, int limit);
  // score[0] = the sum of the round scores up to the round.
  void SumRounds(int round);
  void LinkBehind(int list, int32_t predecessor);
};

class HumanEntry : public FieldEntry {
 public:
  using FieldEntry::FieldEntry;
  // data: the golfer record.
  int Init(int32_t predecessor, const void *data) override;
  void JoinEvent(int32_t predecessor) override;
  int PlayHole(int round) override;

 protected:
  int MarkOnePlayoff(int round, int reset) override;
  void TakePrize(int32_t v) override;
};

// What a ComputerEntry is made from.
struct ComputerEntryData {
  uint32_t golferIndex;
  const char *name;
};

class ComputerEntry : public FieldEntry {
 public:
  ComputerEntry(int32_t id, TournamentRoster *roster);
  int Init(int32_t predecessor, const void *data) override;
  void JoinEvent(int32_t predecessor) override;
  void SetPairing(int32_t index) override;
  int PlayHole(int round) override;
  int16_t Load(FieldIn &in) override;
  void Save(FieldOut &out) const override;
  uint32_t GetSaveSize() const override { return kComputerEntrySaveBytes; }

  uint32_t golferIndex = 0;
  uint16_t pattern = 0;
  uint32_t strokes[90] = {};
  uint32_t putts[90] = {};

 protected:
  int MarkOnePlayoff(int round, int reset) override;
};

class ListedEntry : public FieldEntry {
 public:
  using FieldEntry::FieldEntry;
  // data: the name.
  int Init(int32_t predecessor, const void *data) override;
  void JoinEvent(int32_t predecessor) override;
  int PlayHole(int round) override;
  int16_t Load(FieldIn &in) override;
  void Save(FieldOut &out) const override;
  uint32_t GetSaveSize() const override { return kListedEntrySaveBytes; }

  uint16_t roundPattern[kEntryRounds] = {};
};

class Pairing {
 public:
  Pairing() = default;
  virtual ~Pairing() = default;
  virtual void Init(int32_t startHole, TournamentRoster *owner);
  // Every entry plays the pairing's hole, then the pairing moves on; 0 when
  // it had finished its round already.
  virtual int Advance(int round);
  virtual int16_t Load(FieldIn &in, TournamentRoster *owner);
  virtual void Save(FieldOut &out) const;
  virtual uint32_t GetSaveSize() const { return kPairingSaveBytes; }
  // Puts the entry into the first empty place and tells it its pairing; 0
  // when full.
  int AddEntry(int32_t pairingIndex, int32_t entryId);
  int IndexOf(int32_t entryId) const;

  static constexpr uint32_t kFinished = 0x80000000u;
  TournamentRoster *roster = nullptr;
  uint32_t state = 0;
  int32_t currentHole = 0;
  int32_t endHole = 0;
  int32_t entries[kPairingPlaces] = {-1, -1, -1, -1};
};

// Names compared without regard to ASCII case, at most limit bytes each.
bool SameGolferName(const char *a, const char *b, size_t limit);
