// The game-record table every session keeps for the lobby.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "net/session/net_session.h"
#include "support/idle_session.h"

namespace {

// The two words the table searches by, at 0 and 4, then the name at 8. The record starts zeroed
// and at most 31 characters are copied, so the name is ended even when cut.
SessionRecord Rec(uint32_t first, uint32_t second, const char *name = "") {
  SessionRecord r{};
  std::memcpy(r.bytes, &first, 4);
  std::memcpy(r.bytes + 4, &second, 4);
  std::strncpy(reinterpret_cast<char *>(r.bytes + 8), name, 31);
  return r;
}

const char *Name(const SessionRecord &r) { return reinterpret_cast<const char *>(r.bytes + 8); }

TEST(SessionTable, HoldsFiveHundredAndDropsTheNext) {
  auto s = std::make_unique<IdleSession>();
  // Ids run from 1, so slot i holds id i + 1 and no record has a zero first word.
  for (uint32_t i = 0; i < kMaxSessionRecords; ++i) s->AddRecord(Rec(i + 1, 0));
  s->AddRecord(Rec(9999, 0, "late"));
  EXPECT_EQ(s->GetRecordCount(), kMaxSessionRecords);
  SessionRecord out{};
  EXPECT_EQ(s->FindByFirst(9999, out), 0);
  // The last slot still holds the last id that fitted: the late record was dropped and did not
  // overwrite it.
  s->GetRecord(kMaxSessionRecords - 1, out);
  uint32_t first;
  std::memcpy(&first, out.bytes, 4);
  EXPECT_EQ(first, kMaxSessionRecords);
  s->ClearRecords();
  EXPECT_EQ(s->GetRecordCount(), 0u);
}

TEST(SessionTable, RemovalMovesTheLastIntoTheGap) {
  auto s = std::make_unique<IdleSession>();
  s->AddRecord(Rec(1, 7, "a"));
  s->AddRecord(Rec(2, 7, "b"));
  s->AddRecord(Rec(3, 8, "c"));
  EXPECT_EQ(s->RemoveRecord(1, 8), 0);  // both words must match
  EXPECT_EQ(s->RemoveRecord(1, 7), 1);
  ASSERT_EQ(s->GetRecordCount(), 2u);
  SessionRecord out{};
  // "c" moved from slot 2 into slot 0 and "b" stayed in slot 1, so an index is not valid across a
  // removal.
  s->GetRecord(0, out);
  EXPECT_STREQ(Name(out), "c");
  s->GetRecord(1, out);
  EXPECT_STREQ(Name(out), "b");
}

// A zero first word marks a group, any other a game. Both kinds can carry the same second word, so
// each search must look at both words.
TEST(SessionTable, FindsGamesAndGroupsApart) {
  auto s = std::make_unique<IdleSession>();
  s->AddRecord(Rec(5, 42, "game in 42"));
  s->AddRecord(Rec(0, 42, "group 42"));
  s->AddRecord(Rec(6, 43, "game in 43"));
  SessionRecord out{};
  ASSERT_EQ(s->FindBySecondFirstZero(42, out), 1);
  EXPECT_STREQ(Name(out), "group 42");
  EXPECT_EQ(s->FindBySecondFirstZero(43, out), 0);  // only a game carries 43
  ASSERT_EQ(s->FindBySecondFirstSet(42, out), 1);
  EXPECT_STREQ(Name(out), "game in 42");
  ASSERT_EQ(s->FindByFirst(6, out), 1);
  EXPECT_STREQ(Name(out), "game in 43");
  EXPECT_EQ(s->FindByFirst(7, out), 0);
}

}  // namespace

namespace {

// A record every byte of which says which game it is: one copied while
// another was written shows two.
SessionRecord Marked(uint32_t game) {
  SessionRecord r{};
  // Ids up to 250 fit in a byte, so no two games in this test share a fill. The second word is
  // zeroed to match the removals below.
  std::memset(r.bytes, static_cast<int>(game & 0xFF), sizeof r.bytes);
  std::memcpy(r.bytes, &game, 4);
  std::memset(r.bytes + 4, 0, 4);
  return r;
}

bool Whole(const SessionRecord &r) {
  uint32_t game;
  std::memcpy(&game, r.bytes, 4);
  // Starts behind the two words, which do not carry the fill: game 5 must show 5 in every byte
  // from 8 on.
  for (size_t i = 8; i < sizeof r.bytes; ++i)
    if (r.bytes[i] != static_cast<uint8_t>(game & 0xFF)) return false;
  return true;
}

}  // namespace

// The notification thread announces and withdraws games while the lobby
// copies the table and looks games up: every record read is one game's,
// whole.
TEST(SessionTable, ReadersNeverSeeARecordHalfWritten) {
  auto s = std::make_unique<IdleSession>();
  std::atomic<bool> done{false};
  std::thread announcer([&] {
    for (uint32_t round = 0; round < 4000; ++round) {
      const uint32_t game = 1 + round % 250;
      s->AddRecord(Marked(game));
      // Steps of 7 spread the removals over all the ids, away from the one just added: round 3
      // adds game 4 and removes game 22.
      if (round % 3 == 0) s->RemoveRecord(1 + (round * 7) % 250, 0);
      if (round % 997 == 0) s->ClearRecords();
    }
    done = true;
  });
  std::vector<SessionRecord> copy(kMaxSessionRecords);
  uint32_t torn = 0, copies = 0;
  // Reads for as long as the announcer writes, and at least ten times should it finish first.
  while (!done || copies < 10) {
    const uint32_t n = s->CopyRecords(copy.data(), kMaxSessionRecords);
    for (uint32_t i = 0; i < n; ++i) torn += !Whole(copy[i]);
    SessionRecord found{};
    // A miss is normal here, as the game may just have been withdrawn; only a record that was
    // found is checked.
    if (s->FindByFirst(1 + copies % 250, found)) torn += !Whole(found);
    ++copies;
  }
  // A thread must be joined before its object is destroyed, or the program terminates.
  announcer.join();
  EXPECT_EQ(torn, 0u) << "in " << copies << " copies";
}
