// The field of a tournament: up to 200 entries (the persons of the player
// group, its computer golfers, the built-in professionals and the golfers
// of the roster file "schedule\tourney.rst"), 50 pairings, the three
// standings lists and the score simulator of the computer field, with the
// rules of an event that do not depend on the mode: who plays, who plays
// with whom, how the field keeps pace with the persons hole by hole,
// standings, prize money and the playoff test. It reads the roster file
// with the token reader it derives from.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "game/events/field_entry.h"
#include "game/events/field_simulator.h"
#include "game/events/token_reader.h"
#include "sys/jw/jw_mem.h"

class GameModeBase;
struct EventDescriptor;

inline constexpr int kMaxFieldEntries = 200;
inline constexpr int kMaxPairings = 50;
inline constexpr int kPrizePlaces = 70;
inline constexpr const char *kTourneyRosterFile = "tourney.rst";
inline constexpr const char *kScheduleFolder = "schedule";
// The statements of a roster section: keywords 6-8 of the string table.
inline constexpr int32_t kRosterStatementFirst = kTokenStrBase + 5;
inline constexpr int32_t kRosterStatementLast = kTokenStrBase + 7;

class TournamentRoster : public TokenReader, public JW_MemObject {
 public:
  TournamentRoster();
  ~TournamentRoster() override;

  // The game whose player group the field is made from (the current game
  // when none is set).
  GameModeBase *game = nullptr;

  virtual int Reset(uint32_t newMode);
  virtual void StartSeason() {}
  virtual void StartEvent(const EventDescriptor *event);
  virtual void MakePairings();
  virtual void MakePlayoffPairings(int reset, int round, int startHole);
  virtual void AdvanceField(int round, int roundCount);
  virtual void SortStandings();
  virtual void ApplyCut() {}
  virtual void AwardPrizes();
  virtual int IsPlayoffNeeded();
  virtual void PreAdvanceField(int round);
  virtual int32_t NextEntryOfKind(uint32_t kindTag, int32_t index) const;
  // A saved form that no game writes (kinds out of their blocks, counts,
  // ids, links or places out of range, broken lists, unterminated names)
  // is refused with kRosterRefused and nothing of it is kept.
  virtual int16_t Load(JW_FileHandle file, const EventDescriptor *event);
  virtual int16_t Save(JW_FileHandle file);
  virtual uint32_t GetSaveSize() const;
  virtual void AddHumanEntries();
  virtual void AddComputerEntries();
  virtual void LoadRosterFile();
  virtual int CreatePairings();
  virtual int ParseRosterFile();
  virtual void SetStartHoles(int offset);
  virtual void AssignRemainingEntries(int n);
  virtual int32_t GetSortKey(const FieldEntry *entry, int list) const;
  virtual int GetSortOrder(int list) const { return list == 0 ? 0 : 1; }
  // The entry of a kind tag (a person's, a computer golfer's, a listed
  // golfer's) and the pairing the roster plays with; null when memory ran
  // out.
  virtual std::unique_ptr<FieldEntry> NewEntry(uint32_t kindTag, int32_t id, TournamentRoster *owner) const;
  virtual std::unique_ptr<Pairing> NewPairing() const;

  FieldEntry *GetEntry(int32_t index) const;
  FieldEntry *GetListHead(int list) const;
  Pairing *GetPairing(int32_t index) const;
  int32_t CountLinkedEntries(int list) const;
  FieldEntry *GetLinkedEntry(int list, int32_t n) const;
  FieldEntry *FindEntryByName(const GolferRecord *record) const;
  // Opens, parses and closes a roster file of the schedule folder; a
  // missing file is error 7, reported and answered.
  int16_t ReadRosterFile(const char *fileName);

  // The player group of the game.
  GameModeBase *Game() const;
  // The entry made for the name, compared without regard to case, else null.
  FieldEntry *FindEntryNamed(const char *name) const;

  static constexpr int16_t kRosterRefused = 1;

  const EventDescriptor *eventRecord = nullptr;
  int32_t listHead[kStandingsLists] = {-1, -1, -1};
  std::unique_ptr<FieldScoreSimulator> simulator;
  int32_t entryCount = 0;
  int32_t humanCount = 0;
  int32_t groupComputerCount = 0;
  int32_t computerCount = 0;
  int32_t listedCount = 0;
  std::unique_ptr<FieldEntry> entries[kMaxFieldEntries];
  int32_t pairingCount = 0;
  int32_t humanPairing = -1;
  std::unique_ptr<Pairing> pairings[kMaxPairings];
  uint32_t mode = 1;
  uint32_t humansOut = 0;
  uint32_t roundComplete = 0;

 protected:
  // Appends a new entry behind the last one made; false when the table is
  // full.
  bool AddEntry(std::unique_ptr<FieldEntry> entry, const void *data);
  // One computer entry per golfer of the group not played by a person;
  // false when the table filled up.
  bool AddGroupComputerEntries();
  // An entry still in the event and unpaired: drawn at random while the
  // draws last (tries counts them), then the first found in the table; -1
  // when none is left.
  int32_t DrawUnpairedEntry(int &tries) const;
  // The player group's play order reset and its game players made.
  void ResetGroupOrder();
  // What a derived roster saves after the base form: read into the freshly
  // loaded roster and checked against it (0, or the error that refuses the
  // whole file), then kept once everything holds.
  virtual int16_t ReadExtra(FieldIn &in, const TournamentRoster &loaded) { (void)in; (void)loaded; return 0; }
  virtual void KeepExtra() {}
  void DeleteAll();
  // The event's field (list 0) paired, spread over the course for the
  // current round and placed.
  void PairEventField();
  // Every list walks from its head to its end through matching links.
  bool ListsHold() const;
};
