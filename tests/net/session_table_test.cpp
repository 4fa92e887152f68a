// The game-record table every session keeps for the lobby.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "net/session/net_session.h"
#include "support/idle_session.h"

namespace {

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
  for (uint32_t i = 0; i < kMaxSessionRecords; ++i) s->AddRecord(Rec(i + 1, 0));
  s->AddRecord(Rec(9999, 0, "late"));
  EXPECT_EQ(s->GetRecordCount(), kMaxSessionRecords);
  SessionRecord out{};
  EXPECT_EQ(s->FindByFirst(9999, out), 0);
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
  s->GetRecord(0, out);
  EXPECT_STREQ(Name(out), "c");
  s->GetRecord(1, out);
  EXPECT_STREQ(Name(out), "b");
}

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
