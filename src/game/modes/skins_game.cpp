/*
 * Carries the money of a skins game from purse table to players, while the match-play helpers
 * decide holes and turns. ComputePot turns holesPlayed, skinsInPot and purseRow into potValue, and
 * PaySkins credits that stored value, so the pot must be computed before a hole is paid. Paying
 * empties skinsInPot; OnHoleEnd adds the next hole's skin, and GetNextHole moves holesPlayed on.
 * When the holes run out, GetNextHole asks CheckRoundEnd whether the game is over or a playoff
 * begins, with the regular cards moved to savedStrokeTables. StreamModeData saves and restores
 * this state.
 */
#include "game/modes/skins_game.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "course/course_graphics.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/modes/match_play.h"
#include "game/modes/result_dialogs.h"
#include "game/modes/stroke_game.h"
#include "game/records/golfer_stats.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "sys/util/rand.h"

namespace {

// Three 16-bit values (skinsInPot, purseRow, holesPlayed), then one 32-bit carried mark per hole.
constexpr uint32_t kFixedSkinsBytes = 6 + 4 * kScoreHoles;
// A short round reads every second purse column, so its entries 0 to 8 map to columns 0, 2, ...
// 16.
constexpr int kShortRoundPurse = 9;

bool InPlay(const GolfPlayer *p) { return InUse(p) && !(p->record.flags & kGolferOutOfPlay); }

// The standings dialog; its drawing computes the pot.
void SkinsDialog(SkinsGame &game) {
  if (gModeServices.showSkinsDialog) {
    gModeServices.showSkinsDialog();
    return;
  }
  NotBuiltYet("ShowSkinsDialog");
  game.ComputePot();
  CloseGameDialog();
}

void SkinsResult(SkinsGame &game) {
  if (gModeServices.showSkinsResult) {
    gModeServices.showSkinsResult();
    return;
  }
  NotBuiltYet("ShowSkinsResult");
  game.pendingNextHole = 0;  // the carry-over message is shown once
  game.ComputePot();
  CloseGameDialog();
}

// Adds n to a word of a golfer's statistics block; false when the block
// cannot be had.
bool AddToStatistic(GolferRecord &r, int word, uint32_t n) {
  // The block is plain bytes, so the 32-bit counter at offset 4 * word is copied out and back
  // rather than accessed through a cast pointer. Once a block is obtained, the handle must be
  // unlocked before returning.
  uint8_t *block = GolferRecord::GetStatsBlock(&r);
  if (!block) return false;
  uint32_t v = 0;
  std::memcpy(&v, block + 4 * word, 4);
  v += n;
  std::memcpy(block + 4 * word, &v, 4);
  JW_MemUnlockHandle(r.statsHandle);
  return true;
}

}  // namespace

SkinsGame::SkinsGame() {
  autoAdvanceHole = 0;
  modeId = 3;
  eventCourse = 0;
  allowMulligans = 0;
  playoff = playoffDecided = pendingNextHole = 0;
  ResetPlayers();
  // Picks one of the rows 0 to 4 for the whole game; ResetRound draws again.
  purseRow = static_cast<uint16_t>(Rand15() % kSkinsPurseRows);
  skinsInPot = 1;
  potValue = 0;
  holesPlayed = 0;
  minPlayers = 2;
}

SkinsGame::~SkinsGame() { ReleaseKeptTables(); }

void SkinsGame::ResetPlayers() {
  SeatHoleGamePlayers(*this);
  if (playerGroup)
    for (GolfPlayer *p : playerGroup->players)
      if (p) {
        p->record.skinsMoney = 0;
        p->record.skinsWon = 0;
      }
  ReleaseKeptTables();
}

void SkinsGame::ReleaseKeptTables() {
  for (JW_Handle &h : savedStrokeTables)
    if (h) {
      // Zeroing each slot after disposal lets this run repeatedly, as it does from ResetPlayers, a
      // load and the destructor.
      JW_MemDisposeHandle(h);
      h = 0;
    }
}

// Ownership of the stroke table passes from the player's record to this game. The slot must be
// empty on entry, because an old handle there would be overwritten without being disposed;
// CheckRoundEnd tests for that first.
void SkinsGame::KeepCardAside(int seat) {
  GolferRecord &r = playerGroup->players[seat]->record;
  savedStrokeTables[seat] = r.strokeTable;
  r.strokeTable = 0;  // a new empty card on first use
}

void SkinsGame::RestoreKeptCard(int seat) {
  if (seat < 0 || seat >= kGroupPlayers || !savedStrokeTables[seat] || !playerGroup) return;
  GolferRecord &r = playerGroup->players[seat]->record;
  // The playoff card is freed before its handle is replaced, and the slot is cleared afterwards so
  // that ReleaseKeptTables cannot dispose a table the record owns again.
  GolferRecord::FreeStrokeTable(&r);
  r.strokeTable = savedStrokeTables[seat];
  savedStrokeTables[seat] = 0;
}

void SkinsGame::PaySkins(uint16_t seat) {
  // An empty pot pays nothing, so a second call for the same hole does not credit potValue twice.
  // The playoff is still marked decided in that case.
  if (skinsInPot != 0 && seat < kGroupPlayers && playerGroup) {
    GolferRecord &r = playerGroup->players[seat]->record;
    r.skinsMoney += potValue;
    r.skinsWon = static_cast<uint16_t>(r.skinsWon + skinsInPot);
  }
  if (playoff) playoffDecided = 1;
  skinsInPot = 0;
}

// ---- the pot -----------------------------------------------------------------------------------

uint32_t SkinsGame::ComputePot() {
  potValue = 0;
  const auto *card = static_cast<const ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  if (!card) return 0;
  const CourseSelection &cs = courseSelection;
  const bool fullRound = cs.holeCount == kScoreHoles;
  const int32_t entries = fullRound ? kScoreHoles : kShortRoundPurse;
  // The playoff plays for what the round left at stake: its last hole's.
  const int32_t last = playoff ? static_cast<int32_t>(cs.holeCount) - 1 : holesPlayed;
  // The pot covers the last skinsInPot entries ending at last. With holesPlayed 4 and skinsInPot 3
  // it sums entries 2, 3 and 4, which a short round reads from columns 4, 6 and 8. With skinsInPot
  // 0, first lies past last and the pot is 0.
  const int32_t first = last - skinsInPot + 1;
  const int32_t *row = card->skinsPurse[purseRow < kSkinsPurseRows ? purseRow : 0];
  // OnHoleEnd raises skinsInPot before GetNextHole raises holesPlayed, so first can be negative:
  // last 0 with two skins gives -1. Both ends are clamped to the row.
  for (int32_t i = std::max(first, 0); i <= std::min(last, entries - 1); ++i)
    potValue += static_cast<uint32_t>(row[fullRound ? i : 2 * i]);
  JW_MemUnlockHandle(gScorecard);
  return potValue;
}

uint32_t SkinsGame::GetRoundPurse() {
  const auto *card = static_cast<const ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  if (!card) return 0;
  const CourseSelection &cs = courseSelection;
  const int32_t *row = card->skinsPurse[purseRow < kSkinsPurseRows ? purseRow : 0];
  uint32_t sum = 0;
  if (cs.holeCount == kScoreHoles) {
    for (int h = cs.firstHole; h < kScoreHoles && h <= cs.firstHole + 17; ++h) sum += static_cast<uint32_t>(row[h]);
  } else {
    // Uses the same column spacing as ComputePot: a three-hole round adds columns 0, 2 and 4.
    for (int i = 0; i < cs.holeCount && i < kShortRoundPurse; ++i) sum += static_cast<uint32_t>(row[2 * i]);
  }
  JW_MemUnlockHandle(gScorecard);
  return sum;
}

// ---- the slots ---------------------------------------------------------------------------------

void SkinsGame::ShowStandings() {
  GolfFlowCall(FlowCall::kPresentWholeScreen);
  SkinsDialog(*this);
}

void SkinsGame::OnHoleEnd() {
  RefreshPagesForDialog(*this);
  // A paid pot goes from 0 to 1, and a carried one grows, for instance from 2 to 3. In a playoff
  // no new skin is added, so the stake stays what the round left.
  if (!playoff) ++skinsInPot;
  SkinsResult(*this);
}

void SkinsGame::OnRoundEnd() {
  // This flag also marks an ordinary finish, here as in GetNextHole and CheckRoundEnd.
  gameAborted = 1;
  SkinsDialog(*this);
}

void SkinsGame::ResumeAfterStandings() { FinishSkinsHole(); }

void SkinsGame::FormatScore(uint16_t *playerIndex, char *out, size_t outSize) {
  if (!out || outSize == 0) return;
  out[0] = '\0';
  if (!playerIndex || *playerIndex >= kGroupPlayers || !playerGroup) return;
  const uint32_t money = playerGroup->players[*playerIndex]->record.skinsMoney;
  // The division drops the remainder: 999 gives "$999" and 1999 gives "$1K".
  if (money < 1000)
    std::snprintf(out, outSize, "$%u", money);
  else
    std::snprintf(out, outSize, "$%uK", money / 1000);
}

// The first callback pays the winning seat, the second marks the current hole's skin as carried
// outside a playoff. Callers that only want the result pass apply as 0, as GetNextHole does.
bool SkinsGame::IsHoleComplete(uint16_t *winner, uint32_t *halved, uint32_t apply) {
  return DecideMatchHole(
      *this, winner, halved, apply, [](GameModeBase &game, uint16_t seat) { static_cast<SkinsGame &>(game).PaySkins(seat); },
      [](GameModeBase &game) {
        auto &skins = static_cast<SkinsGame &>(game);
        if (!skins.playoff && skins.courseSelection.currentHole < kScoreHoles)
          skins.skinCarried[skins.courseSelection.currentHole] = 1;
      });
}

bool SkinsGame::ChooseNextPlayer(uint16_t *out) {
  return ChooseMatchPlayer(*this, out, [](GameModeBase &game) {
    auto &skins = static_cast<SkinsGame &>(game);
    if (skins.courseSelection.currentHole < kScoreHoles) skins.skinCarried[skins.courseSelection.currentHole] = 1;
  });
}

bool SkinsGame::GetNextHole(uint16_t *round, uint16_t *hole) {
  const CourseSelection &cs = courseSelection;
  *round = cs.currentRound;
  *hole = cs.currentHole;
  if (TooFewPlayersToGoOn(*this)) return false;
  // Hole numbers count from 0. With firstHole 9 and holeCount 9, hole 16 leads to 17, while hole
  // 17 falls through to the end-of-round check.
  if (uint32_t{cs.currentHole} + 1 < uint32_t{cs.firstHole} + cs.holeCount) {
    ++holesPlayed;
    if (playoff && playoffDecided) {
      // The playoff is won: the winner's card of the regular round returns.
      uint16_t winner = kNoPlayer;
      uint32_t tie = 0;
      // PaySkins has already set playoffDecided, so the hole is judged again with apply 0 merely
      // to learn the winner's seat.
      if (IsHoleComplete(&winner, &tie, 0) && tie == 0) RestoreKeptCard(winner);
      gameAborted = 1;
      return false;
    }
    *hole = static_cast<uint16_t>(cs.currentHole + 1);
    return true;
  }
  // This call also settles the last hole and, if the game goes on, puts the cards aside, so it
  // must come before playoff is set below.
  if (CheckRoundEnd() == 1) {
    gameAborted = 1;
    return false;
  }
  ++holesPlayed;
  *hole = cs.firstHole;
  if (!playoff) {
    pendingNextHole = 1;
    playoff = 1;
    return true;
  }
  // The playoff round starts over.
  if (playerGroup)
    for (GolfPlayer *p : playerGroup->players)
      if (InPlay(p)) GolferRecord::FreeStrokeTable(&p->record);
  return true;
}

int SkinsGame::CheckRoundEnd() {
  uint16_t winner = kNoPlayer;
  uint32_t tie = 0;
  // Judged with apply set, so an outright win of the last hole can be paid here.
  const bool decided = IsHoleComplete(&winner, &tie, 1);
  if (decided && tie == 0) {
    if (!playoff) return 1;
    RestoreKeptCard(winner);
    gameAborted = 1;
    SkinsDialog(*this);
    return 1;
  }
  if (!pendingNextHole && !playoff && skinsInPot >= courseSelection.holeCount) pendingNextHole = 1;
  if (playerGroup)
    for (int i = 0; i < kGroupPlayers; ++i) {
      GolfPlayer *p = playerGroup->players[i];
      if (!InPlay(p)) continue;
      // A card is kept only while the slot is empty, so a further lap of the playoff cannot
      // replace the regular-round card with a playoff card.
      if (!savedStrokeTables[i])
        KeepCardAside(i);
      else if (courseSelection.currentHole == courseSelection.firstHole)
        GolferRecord::FreeStrokeTable(&p->record);
    }
  return 0;
}

// More than a query: on an unstarted hole after the first of the game, outside a playoff, each
// call takes one skin off skinsInPot, down to 0. In other cases it refreshes potValue. Both happen
// even when out is null.
void SkinsGame::IsHoleUnstarted(uint32_t *out) {
  const bool started = playerGroup && playerGroup->HasHoleStarted();
  if (out) *out = started ? 0 : 1;
  const CourseSelection &cs = courseSelection;
  const bool firstOfGame = cs.currentHole == cs.firstHole && cs.currentRound == 0;
  if (!playoff && !started && !firstOfGame) {
    // The pot had been raised for this hole before the save.
    if (skinsInPot > 0) --skinsInPot;
  } else {
    ComputePot();
  }
}

void SkinsGame::FinishRound() {
  if (playerGroup) {
    bool failed = false;
    for (GolfPlayer *p : playerGroup->players) {
      if (!InUse(p) || (p->record.flags & kGolferRoster)) continue;
      // Winnings are added for players in use who are not roster golfers, including those out of
      // play. The first failure stops the loop and also skips the games-won count.
      if (!AddToStatistic(p->record, kStatSkinsMoney, p->record.skinsMoney)) {
        JW_ReportError(JW_ERR_MEMFULL, false);
        failed = true;
        break;
      }
    }
    int winner = -1;
    uint32_t best = 0;
    for (int i = 0; i < kGroupPlayers && !failed; ++i) {
      const GolfPlayer *p = playerGroup->players[i];
      if (!InUse(p)) continue;
      // Winnings of 500, 500 and 800 set winner to 0, then -1, then 2. Because best starts at 0, a
      // game in which nobody won money has no winner. Roster golfers compete here too, though a
      // win of theirs is not recorded.
      if (p->record.skinsMoney > best) {
        best = p->record.skinsMoney;
        winner = i;
      } else if (p->record.skinsMoney == best) {
        winner = -1;  // a tie wins nobody the game
      }
    }
    if (winner >= 0 && !(playerGroup->players[winner]->record.flags & kGolferRoster))
      AddToStatistic(playerGroup->players[winner]->record, kStatSkinsGamesWon, 1);
  }
  GameModeBase::FinishRound();
}

void SkinsGame::PrepareGame() {
  GameModeBase::PrepareGame();
  TeeLevelTwoFromLimit(*this);
}

void SkinsGame::AddRosterPlayer() { AddRosterOpponents(*this, static_cast<int>(minPlayers)); }

void SkinsGame::ResetRound() {
  GameModeBase::ResetRound();
  holesPlayed = 0;
  skinsInPot = 1;
  potValue = 0;
  std::fill(std::begin(skinCarried), std::end(skinCarried), 0u);
  // Read after the base reset and written back after ResetPlayers, so seating the players cannot
  // change whose turn it is.
  const uint16_t current = courseSelection.currentPlayer;  // the base's reset stands
  ResetPlayers();
  courseSelection.currentPlayer = current;
  purseRow = static_cast<uint16_t>(Rand15() % kSkinsPurseRows);
}

// ---- saved data --------------------------------------------------------------------------------

uint16_t SkinsGame::StreamModeData(int op, void *target) {
  uint8_t b[kFixedSkinsBytes];
  const bool writing = op == JW_STREAM_FILE_WRITE || op == JW_STREAM_MEM_WRITE;
  // Values are stored low byte first whatever the machine's own order: 0x0102 becomes 02 01. The
  // get helper reverses this.
  const auto put = [&b](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  const auto get = [](const uint8_t *p, int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k) v |= static_cast<uint32_t>(p[k]) << (8 * k);
    return v;
  };
  if (writing) {
    put(0, skinsInPot, 2);
    put(2, purseRow, 2);
    put(4, holesPlayed, 2);
    for (int h = 0; h < kScoreHoles; ++h) put(6 + 4 * h, skinCarried[h], 4);
    if (!StreamModeBytes(op, target, b, sizeof b)) return JW_ERR_WRITE;
    for (JW_Handle h : savedStrokeTables) {
      // Each seat has a four-byte flag, followed by its table only when the flag is 1, so the
      // saved length varies with the number of kept cards.
      uint8_t flag[4] = {static_cast<uint8_t>(h ? 1 : 0), 0, 0, 0};
      if (!StreamModeBytes(op, target, flag, 4)) return JW_ERR_WRITE;
      if (!h) continue;
      auto *table = static_cast<uint8_t *>(JW_MemLockHandle(h));
      const bool ok = table && StreamModeBytes(op, target, table, kStrokeTableBytes);
      if (table) JW_MemUnlockHandle(h);
      if (!ok) return JW_ERR_WRITE;
    }
    return 0;
  }
  if (!StreamModeBytes(op, target, b, sizeof b)) return JW_ERR_READ;
  // The pot and the purse read these: values no writer produces refuse the
  // file before anything is taken.
  const uint32_t inPot = get(b, 2), row = get(b + 2, 2);
  if (inPot > kScoreHoles || row >= kSkinsPurseRows) return JW_ERR_UNKNOWN;
  // Tables are read into local handles first, so an error at any seat can drop them and leave the
  // game in progress unchanged.
  JW_Handle tables[kGroupPlayers] = {};
  const auto drop = [&tables] {
    for (JW_Handle h : tables)
      if (h) JW_MemDisposeHandle(h);
  };
  for (JW_Handle &h : tables) {
    uint8_t flag[4];
    if (!StreamModeBytes(op, target, flag, 4)) return drop(), JW_ERR_READ;
    const uint32_t kept = get(flag, 4);
    if (kept > 1) return drop(), JW_ERR_UNKNOWN;
    if (!kept) continue;
    // h refers to the array slot, so drop also disposes a handle that was allocated but could not
    // be locked or filled.
    h = JW_MemNewHandle(kStrokeTableBytes, 0);
    auto *table = h ? static_cast<uint8_t *>(JW_MemLockHandle(h)) : nullptr;
    if (!table) return drop(), JW_ERR_MEMFULL;
    const bool ok = StreamModeBytes(op, target, table, kStrokeTableBytes);
    JW_MemUnlockHandle(h);
    if (!ok) return drop(), JW_ERR_READ;
  }
  skinsInPot = static_cast<uint16_t>(inPot);
  purseRow = static_cast<uint16_t>(row);
  holesPlayed = static_cast<uint16_t>(get(b + 4, 2));
  for (int h = 0; h < kScoreHoles; ++h) skinCarried[h] = get(b + 6 + 4 * h, 4);
  // The old tables go only after every read has succeeded; the copy then hands the new handles to
  // the game, and drop must not run after it.
  ReleaseKeptTables();
  std::copy(std::begin(tables), std::end(tables), savedStrokeTables);
  return 0;
}

uint16_t SkinsGame::SaveGame(JW_FileHandle file) { return SaveModeGame(*this, file); }

uint16_t SkinsGame::LoadGame(JW_FileHandle file) { return LoadModeGame(*this, file); }
