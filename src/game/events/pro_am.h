// The pro-am (mode 14): a scheduled event played by teams of a professional
// and an amateur, scored best ball. The person plays the shots of a
// professional of the built-in golfer table and of his own golfer, teamed
// in seat order (seats 0 and 1, 2 and 3); the rest of the field is one
// golfer of the roster file "ProAm.rst" per team, whose simulated amateur
// partner takes a stroke off the team's hole one time in four. An amateur
// who can no longer beat the professional's finished hole picks up and does
// not count for the team's hole. The field holds at most 50 teams: a
// larger one is refused before the draw and no event is played.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "game/events/scheduled_event.h"
#include "game/events/tournament_roster.h"

inline constexpr uint16_t kProAmModeId = 14;
inline constexpr const char *kProAmRosterFile = "ProAm.rst";
inline constexpr int kTeamMembers = 2;
inline constexpr uint32_t kProAmPairingSaveBytes = kPairingSaveBytes + 4 * kEntryRounds * 18 + 4 * kTeamMembers;
static_assert(kProAmPairingSaveBytes == 468);
// A team's hole before any member has counted on it.
inline constexpr int32_t kNoTeamScore = 1000;

// What the pro-am asks of the in-game interface; each starts as a stand-in
// that logs its name (sys/pending.h).
struct ProAmServices {
  // The pick-up message (gPickUpStr) at the centre of the screen.
  void (*showPickUpMessage)() = nullptr;
};
extern ProAmServices gProAmServices;

// A team on the course: its pairing's places 0 and 1 are the two members.
class ProAmPairing : public Pairing {
 public:
  void Init(int32_t startHole, TournamentRoster *owner) override;
  // The members play the hole; the team's hole is the best counting
  // member's, a listed golfer's one stroke better a quarter of the time.
  // A finished pairing stays on the hole it ends at.
  int Advance(int round) override;
  int16_t Load(FieldIn &in, TournamentRoster *owner) override;
  void Save(FieldOut &out) const override;
  uint32_t GetSaveSize() const override { return kProAmPairingSaveBytes; }
  // Through the member's place in the pairing; members at other places
  // always count.
  void SetMemberDone(int32_t entryId, uint32_t value);
  bool IsMemberCounting(int32_t entryId) const;

  uint32_t memberDone[kTeamMembers] = {};
  int32_t teamScore[kEntryRounds][18] = {};
};

// Team mates share a place and do not use one up; a tie is with another
// team.
class ProAmHumanEntry : public HumanEntry {
 public:
  using HumanEntry::HumanEntry;
  int IsTied(int list) const override;
  bool KeepsPlaceNumberFor(const FieldEntry *next) const override;
};

class ProAmComputerEntry : public ComputerEntry {
 public:
  using ComputerEntry::ComputerEntry;
  // Plays among the persons when a golfer of the group in play has its
  // name; otherwise a score pattern is drawn.
  void SetPairing(int32_t index) override;
  int IsTied(int list) const override;
  bool KeepsPlaceNumberFor(const FieldEntry *next) const override;
};

class ProAmRoster : public TournamentRoster {
 public:
  void MakePairings() override;
  void MakePlayoffPairings(int reset, int round, int startHole) override;
  int IsPlayoffNeeded() override;
  int16_t Save(JW_FileHandle file) override;
  uint32_t GetSaveSize() const override { return TournamentRoster::GetSaveSize() + 4; }
  void AddComputerEntries() override { AddGroupComputerEntries(); }
  void LoadRosterFile() override { ReadRosterFile(kProAmRosterFile); }
  void AssignRemainingEntries(int n) override;
  int32_t GetSortKey(const FieldEntry *entry, int list) const override;
  std::unique_ptr<FieldEntry> NewEntry(uint32_t kindTag, int32_t id, TournamentRoster *owner) const override;
  std::unique_ptr<Pairing> NewPairing() const override;

  // The teams the event's field (list 0) makes: one per two entries of the
  // group, one per other entry.
  int32_t CountTeams() const;
  ProAmPairing *GetTeam(int32_t index) const { return static_cast<ProAmPairing *>(GetPairing(index)); }

  static constexpr int16_t kFieldTooLarge = 2;

  int32_t otherGroupPairing = -1;
  // Set when the field needed more than 50 teams: nobody was paired.
  bool fieldRefused = false;

 protected:
  int16_t ReadExtra(FieldIn &in, const TournamentRoster &loaded) override;
  void KeepExtra() override { otherGroupPairing = loadedOther_; }

 private:
  // The group's golfers in play teamed two by two in seat order; c the
  // golfers placed.
  int32_t PairGroup();
  int32_t loadedOther_ = -1;
};

class ProAmEvent : public ScheduledEvent {
 public:
  ProAmEvent();

  // Refuses a field of more than 50 teams: the message, and the game ends.
  void PrepareGame() override;
  bool ChooseNextPlayer(uint16_t *out) override;
  void AddRosterPlayer() override;

  ProAmRoster *Roster() const { return static_cast<ProAmRoster *>(roster); }
  // A team's total: its hole scores of rounds 0-4.
  static int32_t SumScores(const ProAmPairing *pairing);
};
