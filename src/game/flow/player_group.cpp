/*
 * Holds the seats of a golf game and decides who plays next, which built-in golfer fills a seat,
 * and how the seats go to and from profiles, saved games and memory checkpoints. Two arrays of
 * seat numbers carry the order: playOrder is the lasting sequence, and turnQueue is the copy whose
 * entries are blanked as turns are handed out. Scoring the hole rebuilds both, and the game object
 * decides when the queue has nobody left. Players are owned here as raw pointers, so code that
 * deletes or replaces one also has to mend gCurrentPlayer. Flag bits in the player's record say
 * whether a seat counts, and several methods change them briefly and then put them back.
 */
#include "game/flow/player_group.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/records/golfer_roster.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/util/rand.h"

// PickUnusedRosterGolfer tries this golfer first, and the profile code gives it to new golfers and
// to records whose golfer index is out of range.
uint32_t gPreferredGolfer = 15;

namespace {

// Both bits are masked and compared with the in-use bit alone, so a player who is in use but also
// out of play fails the test.
bool Active(const GolfPlayer *p) { return (p->record.flags & (kGolferInUse | kGolferOutOfPlay)) == kGolferInUse; }

// An order entry a writer can produce: a seat or the empty mark.
bool ValidOrderEntry(uint16_t e) { return e < kGroupPlayers || e == kEmptyOrderEntry; }

// Number of built-in golfers the opponent choice draws from: 7 + proCount,
// never beyond the table.
int RosterDrawCount() {
  // The sum is made in 64 bits so that a very large proCount cannot wrap round to a small number
  // before the clamp below sees it.
  const uint64_t n = static_cast<uint64_t>(kStockGolfers) + GolferRoster.proCount;
  return n > static_cast<uint64_t>(kRosterGolfers) ? kRosterGolfers : static_cast<int>(n);
}

// The range test comes first because callers pass indices taken from loaded records, which may lie
// outside the table.
bool Installed(int k) { return k >= 0 && k < kRosterGolfers && GolferRoster.golferInfo[k].installed != 0; }
bool BaseGolfer(int k) { return k >= 0 && k < kRosterGolfers && GolferRoster.golferInfo[k].baseGolfer != 0; }

// ---- the two order arrays in their stored form (little-endian u16) ----

void PackOrder(const uint16_t (&entries)[kGroupPlayers], uint8_t (&out)[2 * kGroupPlayers]) {
  // Bytes are placed by shifting, so the stored form does not depend on the machine's byte order:
  // seat 2 becomes 2, 0.
  for (int i = 0; i < kGroupPlayers; ++i) {
    out[2 * i] = static_cast<uint8_t>(entries[i] & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(entries[i] >> 8);
  }
}

// False when an entry is neither a seat nor the empty mark.
bool UnpackOrder(const uint8_t (&in)[2 * kGroupPlayers], uint16_t (&entries)[kGroupPlayers]) {
  // Entries are filled as they are checked, so after a false result the output is partly
  // overwritten. StreamOrder therefore unpacks into a local array and copies it over once all
  // entries have passed.
  for (int i = 0; i < kGroupPlayers; ++i) {
    entries[i] = static_cast<uint16_t>(in[2 * i] | in[2 * i + 1] << 8);
    if (!ValidOrderEntry(entries[i])) return false;
  }
  return true;
}

// Moves one order array through a stream: write packs it, read unpacks and
// checks it. 0, JW_ERR_WRITE / JW_ERR_READ for a short transfer, or
// JW_ERR_READ for an entry no writer produces (the array then stays).
int16_t StreamOrder(int op, void *stream, uint16_t (&entries)[kGroupPlayers]) {
  uint8_t bytes[2 * kGroupPlayers];
  // Whatever is not one of the two write operations is treated as a read.
  const bool writing = op == JW_STREAM_FILE_WRITE || op == JW_STREAM_MEM_WRITE;
  if (writing) {
    PackOrder(entries, bytes);
    return JW_FileStreamOp(op, stream, bytes, sizeof bytes) ? 0 : JW_ERR_WRITE;
  }
  if (!JW_FileStreamOp(op, stream, bytes, sizeof bytes)) return JW_ERR_READ;
  uint16_t read[kGroupPlayers];
  if (!UnpackOrder(bytes, read)) return JW_ERR_READ;
  std::memcpy(entries, read, sizeof read);
  return 0;
}

// The little-endian u32 at a file offset.
bool ReadWordAt(JW_FileHandle file, int32_t offset, uint32_t &value) {
  // On success the file position is left four bytes past the offset, so a caller that goes on
  // reading or writing a record must set the position again.
  uint8_t word[4];
  if (JW_SetFilePos(file, JW_SEEK_BEGIN, offset) != 0 || JW_ReadFile(file, word, 4) != 4) return false;
  value = word[0] | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24;
  return true;
}

}  // namespace

// Profile saves and loads made by the group go through these two pointers, so another function can
// be put in their place without changing the methods below.
int16_t (*gSaveGolferProfile)(GolfPlayer *player) = SaveGolferProfile;
int16_t (*gLoadGolferProfile)(GolfPlayer *player, const char *name, uint32_t kind) = LoadGolferProfile;

// ---- construction -----------------------------------------------------------------------

PlayerGroup::PlayerGroup(int n) {
  // A count outside the range is clamped, not refused. Players are allocated for the first n seats
  // alone, which is why loops over players stop at count while loops over the order arrays run to
  // kGroupPlayers.
  if (n < 0) n = 0;
  if (n > kGroupPlayers) n = kGroupPlayers;
  for (int i = 0; i < n; ++i) {
    players[i] = new GolfPlayer;
    players[i]->record.swingAnim[0] = players[i]->record.swingAnim[1] = kNoSwingAnim;
    players[i]->record.flags &= ~kGolferInUse;
    turnQueue[i] = playOrder[i] = static_cast<uint16_t>(i);
  }
  count = n;
}

PlayerGroup::~PlayerGroup() {
  for (int i = 0; i < count; ++i) {
    // The global must let go before the delete, or it would point at freed memory once the group
    // is gone.
    if (gCurrentPlayer == players[i]) gCurrentPlayer = nullptr;
    delete players[i];
    players[i] = nullptr;
  }
}

void PlayerGroup::CopyFrom(const PlayerGroup &other) {
  if (&other == this) return;
  // Neither group changes its number of seats: players are copied for the seats both have. The
  // order arrays are copied whole, so they may name a seat this group lacks, and readers must
  // compare an entry with count before indexing.
  const int n = other.count < count ? other.count : count;
  for (int i = 0; i < n; ++i) players[i]->CopyFrom(*other.players[i]);
  for (int i = 0; i < kGroupPlayers; ++i) {
    turnQueue[i] = other.turnQueue[i];
    playOrder[i] = other.playOrder[i];
  }
}

// ---- questions ----------------------------------------------------------------------------

uint16_t PlayerGroup::CountActivePlayers() const {
  uint16_t n = 0;
  for (int i = 0; i < count; ++i) n += Active(players[i]) ? 1 : 0;
  return n;
}

// Either flag is enough here, so a player marked out of play is still counted, unlike in
// CountActivePlayers.
uint16_t PlayerGroup::CountEnteredPlayers() const {
  uint16_t n = 0;
  for (int i = 0; i < count; ++i) n += (players[i]->record.flags & (kGolferInUse | kGolferOutOfPlay)) ? 1 : 0;
  return n;
}

// The answer is 1 when no active player carries the selected flag, which includes a group with no
// active players at all.
int PlayerGroup::NoSelectedPlayerLeft() const {
  for (int i = 0; i < count; ++i)
    if (Active(players[i]) && (players[i]->record.flags & kGolferSelected)) return 0;
  return 1;
}

uint16_t PlayerGroup::FindFreeSlot() const {
  for (int i = 0; i < count; ++i)
    if (!InUse(players[i])) return static_cast<uint16_t>(i);
  return kNoPlayer;
}

int PlayerGroup::HasGolferIndex(uint32_t golfer) const {
  for (int i = 0; i < count; ++i)
    if (InUse(players[i]) && players[i]->record.golferIndex == golfer) return 1;
  return 0;
}

int PlayerGroup::AllPlayersDone() const {
  for (int i = 0; i < count; ++i)
    if (InUse(players[i]) && !players[i]->record.ballAnim.ball.inCup) return 0;
  return 1;
}

int PlayerGroup::AllBallsOnGreen() const {
  // The ball stores its surface as the terrain code shifted right by four bits, so the constant is
  // shifted the same way before comparing.
  for (int i = 0; i < count; ++i)
    if (Active(players[i]) && players[i]->record.ballAnim.ball.surfaceType != (kSurfGreen >> 4)) return 0;
  return 1;
}

int PlayerGroup::HasHoleStarted() const {
  for (int i = 0; i < count; ++i) {
    if (!Active(players[i])) continue;
    uint32_t strokes = 0;
    // A non-zero return means the strokes could not be had, and that player is passed over.
    if (players[i]->GetHoleStrokes(&strokes, nullptr) == 0 && strokes != 0) return 1;
  }
  return 0;
}

// ---- order of play -------------------------------------------------------------------------

void PlayerGroup::ResetOrder() {
  for (int i = 0; i < kGroupPlayers; ++i) turnQueue[i] = playOrder[i] = static_cast<uint16_t>(i);
}

// Sorts seats by strokes on the current hole, less one where the player gets a handicap stroke: 5
// strokes with such a stroke sort as 4. The starting point is the existing playOrder, so ties go
// to whoever was ahead before.
void PlayerGroup::OrderByScore() {
  const int hole = gCurrentGame ? gCurrentGame->GetCurrentHole() : 0;
  uint32_t key[kGroupPlayers];
  uint16_t index[kGroupPlayers];
  for (int p = 0; p < kGroupPlayers; ++p) {
    const uint16_t i = playOrder[p];
    key[p] = kEmptyOrderEntry;
    index[p] = kEmptyOrderEntry;
    // Seats that are empty, beyond count or out of play keep the empty mark in both key and index.
    // They thus vanish from playOrder as well and stay out of later sorts until the order is
    // reset, copied or loaded.
    if (i >= count || (players[i]->record.flags & kGolferOutOfPlay)) continue;
    uint32_t strokes = 0;
    players[i]->GetHoleStrokes(&strokes, nullptr);
    // The test for more than zero keeps an unsigned 0 from wrapping to a huge key, and a picked-up
    // hole gets no handicap stroke.
    if (!(strokes & kPickedUp) && strokes > 0 && players[i]->GetsHandicapStroke(hole)) --strokes;
    key[p] = strokes;
    index[p] = i;
  }
  // Three bubble passes from the back, swapping only on a strictly smaller
  // key: equal scores keep their earlier order.
  for (int pass = 0; pass < kGroupPlayers - 1; ++pass)
    for (int j = kGroupPlayers - 1; j > 0; --j)
      if (key[j] < key[j - 1]) {
        // Key and seat move together. With seats 0, 1, 2, 3 and keys 4, 3, 4, 3, the first pass
        // gives seats 1, 0, 3, 2 and the second gives 1, 3, 0, 2.
        std::swap(key[j], key[j - 1]);
        std::swap(index[j], index[j - 1]);
      }
  // Writing both arrays also refills the queue entries that NextToPlay had blanked.
  for (int p = 0; p < kGroupPlayers; ++p) turnQueue[p] = playOrder[p] = index[p];
}

// A rotating game searches by seat number and leaves the queue alone. Other games take the first
// active entry from turnQueue, so a call there uses up a turn and must not be made just to look.
uint16_t PlayerGroup::NextToPlay() {
  if (gCurrentGame && gCurrentGame->UsesRotatingOrder()) {
    int start = 0;
    // With four seats and seat 1 current, the search starts at 2. The last seat leaves start at 0,
    // which wraps the turn round. The second search below covers the seats before start, so a lone
    // active player gets the turn again.
    for (int i = 0; i < count; ++i)
      if (players[i] == gCurrentPlayer && i < count - 1) start = i + 1;
    for (int i = start; i < count; ++i)
      if (Active(players[i])) return static_cast<uint16_t>(i);
    for (int i = 0; i < count; ++i)
      if (Active(players[i])) return static_cast<uint16_t>(i);
    return kNoPlayer;
  }
  for (uint16_t &entry : turnQueue) {
    if (entry >= count || !Active(players[entry])) continue;
    const uint16_t i = entry;
    // Blanking the entry makes the next call move on. Entries passed over as inactive stay in the
    // queue and can be returned later if their players become active.
    entry = kEmptyOrderEntry;
    return i;
  }
  return kNoPlayer;
}

uint16_t PlayerGroup::FindOrderPosition(uint16_t i) const {
  for (int p = 0; p < kGroupPlayers; ++p)
    if (playOrder[p] == i) return static_cast<uint16_t>(p);
  return kNoPlayer;
}

// Puts a seat back in the queue at its place in playOrder, which undoes the blanking done by
// NextToPlay. Returns that place, or kNoPlayer when the seat is not in the order.
uint16_t PlayerGroup::SetOrderSlot(uint16_t i) {
  const uint16_t p = FindOrderPosition(i);
  // A player outside the order has no place in the queue.
  if (p < kGroupPlayers) turnQueue[p] = i;
  return p;
}

int PlayerGroup::ChooseNextPlayerWithinLimit(uint16_t *index) {
  // This incoming value ends the choice at once with no player, and neither the queue nor the game
  // is consulted.
  if (*index == 12) {
    *index = kNoPlayer;
    return 0;
  }
  // Players at their stroke limit are hidden by clearing their in-use flag while the search runs,
  // so the original flags are noted first.
  uint32_t inUse[kGroupPlayers] = {};
  for (int i = 0; i < count; ++i) inUse[i] = players[i]->record.flags & kGolferInUse;
  auto restore = [&] {
    // Just the in-use bit is put back, so other flag changes made by the game's own choice
    // survive.
    for (int i = 0; i < count; ++i) players[i]->record.flags = (players[i]->record.flags & ~kGolferInUse) | inUse[i];
  };
  // The comparison with count also stops both loops when the index is kNoPlayer.
  auto atLimit = [&](uint16_t i) { return i < count && players[i]->HasReachedStrokeLimit(); };

  *index = NextToPlay();
  while (atLimit(*index)) {
    // Without this a rotating game would loop forever: gCurrentPlayer does not change here, so
    // NextToPlay would return the same seat again.
    players[*index]->record.flags &= ~kGolferInUse;
    *index = NextToPlay();
  }
  restore();
  if (*index < kNoPlayer) return 1;

  // Reached when NextToPlay has found nobody. The flags have been restored above, so the game
  // first sees the real state of the seats, and a result that is at the limit is hidden and the
  // question asked again.
  int result = gCurrentGame ? (gCurrentGame->ChooseNextPlayer(index) ? 1 : 0) : 0;
  while (result && atLimit(*index)) {
    players[*index]->record.flags &= ~kGolferInUse;
    result = gCurrentGame->ChooseNextPlayer(index) ? 1 : 0;
  }
  restore();
  return result;
}

// ---- players' state --------------------------------------------------------------------------

void PlayerGroup::DeactivatePlayer(int i) {
  if (i >= 0 && i < count) players[i]->record.flags &= ~kGolferInUse;
}

void PlayerGroup::ClearScores() {
  for (int i = 0; i < count; ++i) GolferRecord::FreeStrokeTable(&players[i]->record);
}

// Clearing the out-of-play flag lets players who dropped out of the last game count as active
// again, provided their seat is in use.
void PlayerGroup::ResetForNewGame() {
  for (int i = 0; i < count; ++i) {
    players[i]->record.flags &= ~kGolferOutOfPlay;
    GolferRecord::FreeStrokeTable(&players[i]->record);
  }
}

void PlayerGroup::ClearPlayerStats() {
  for (int i = 0; i < count; ++i) GolferRecord::Release(&players[i]->record);
}

void PlayerGroup::FreeGolferAnimImages() {
  for (int i = 0; i < count; ++i)
    for (GolferAnim *a : players[i]->record.golferAnim)
      if (a) a->FreeImages();
}

// ---- network synchronisation --------------------------------------------------------------

void PlayerGroup::SetNetSyncValue(uint32_t id, uint32_t value) {
  const int i = FindByNetPlayerId(id);
  if (i >= 0) players[i]->netSyncValue = value;
}

void PlayerGroup::ClearNetSyncValues() {
  for (int i = 0; i < count; ++i) players[i]->netSyncValue = 0;
}

// Seats not in use are ignored, so a group with nobody in it answers 1.
int PlayerGroup::AllNetSyncValuesEqual(uint32_t value) const {
  for (int i = 0; i < count; ++i)
    if (InUse(players[i]) && players[i]->netSyncValue != value) return 0;
  return 1;
}

// The in-use test keeps an identifier left over in a vacated seat from matching.
int PlayerGroup::FindByNetPlayerId(uint32_t id) const {
  for (int i = 0; i < count; ++i)
    if (InUse(players[i]) && players[i]->netPlayerId == id) return i;
  return -1;
}

// ---- opponents and game start ------------------------------------------------------------------

uint32_t PlayerGroup::PickUnusedRosterGolfer(int opponentsOnly) const {
  // Candidates are tried in falling preference: the preferred golfer, installed golfers from
  // kStockGolfers up, then installed golfers of any index unless opponentsOnly is set. The same
  // sequence is then repeated with the baseGolfer mark in place of the installed one.
  const int n = RosterDrawCount();
  const auto unused = [&](int k) { return !HasGolferIndex(static_cast<uint32_t>(k)); };
  const auto opponentInstalled = [&](int k) { return k >= kStockGolfers && Installed(k) && unused(k); };
  const auto anyInstalled = [&](int k) { return Installed(k) && unused(k); };
  const auto opponentBase = [&](int k) { return k >= kStockGolfers && BaseGolfer(k) && unused(k); };
  const auto anyBase = [&](int k) { return BaseGolfer(k) && unused(k); };
  // n random draws, then every index in order; -1 when none passes.
  const auto search = [&](auto accept, bool draws, bool inOrder) {
    if (n <= 0) return -1;
    // Draws may repeat, so n of them can miss a golfer who qualifies: with n at 10 and one
    // candidate, even draws miss it about 35 times in 100. The ordered pass is what guarantees
    // that a candidate is found.
    if (draws)
      for (int t = 0; t < n; ++t)
        if (const int k = Rand15() % n; accept(k)) return k;
    if (inOrder)
      for (int k = 0; k < n; ++k)
        if (accept(k)) return k;
    return -1;
  };
  // The preferred golfer is checked against the table size, not the draw count, and is taken even
  // below kStockGolfers when opponentsOnly is set.
  const int preferred = gPreferredGolfer < kRosterGolfers ? static_cast<int>(gPreferredGolfer) : -1;

  if (preferred >= 0 && anyInstalled(preferred)) return static_cast<uint32_t>(preferred);
  if (int k = search(opponentInstalled, true, false); k >= 0) return static_cast<uint32_t>(k);
  if (int k = search(opponentInstalled, false, true); k >= 0) return static_cast<uint32_t>(k);
  if (!opponentsOnly)
    if (int k = search(anyInstalled, true, true); k >= 0) return static_cast<uint32_t>(k);
  if (preferred >= 0 && anyBase(preferred)) return static_cast<uint32_t>(preferred);
  if (int k = search(opponentBase, true, true); k >= 0) return static_cast<uint32_t>(k);
  if (!opponentsOnly)
    if (int k = search(anyBase, true, true); k >= 0) return static_cast<uint32_t>(k);
  // Golfer 0 is the last resort, returned even if someone in the group already has it.
  return 0;
}

// Fixes the seats for the start of a game: unused seats leave both orders, and used seats without
// the selected flag get a GamePlayer object in place of their GolfPlayer.
void PlayerGroup::MakeGamePlayers() {
  for (int seat = 0; seat < count; ++seat) {
    // A reference to the array slot, so the assignment of g below replaces the group's own
    // pointer.
    GolfPlayer *&p = players[seat];
    if (!InUse(p)) {
      for (int k = 0; k < kGroupPlayers; ++k) {
        if (turnQueue[k] == seat) turnQueue[k] = kEmptyOrderEntry;
        if (playOrder[k] == seat) playOrder[k] = kEmptyOrderEntry;
      }
    } else if (!(p->record.flags & kGolferSelected)) {
      GamePlayer *g = new GamePlayer;
      g->CopyFrom(*p);
      // The order matters: the copy needs the old object alive, and gCurrentPlayer has to be moved
      // before the delete. Pointers to the old player kept elsewhere are not updated.
      if (gCurrentPlayer == p) gCurrentPlayer = g;
      delete p;
      p = g;
    } else if (p->record.level == 2) {
      p->record.courseManagement = 0;
    }
  }
  // The first turn counts as handed out, so NextToPlay will go on from the second entry.
  turnQueue[0] = kEmptyOrderEntry;
  const uint16_t seat = gCurrentGame ? gCurrentGame->GetCurrentPlayerIndex() : 0;
  // An index outside the group gives no current player instead of reading past the array.
  SetCurrentPlayer(seat < count ? players[seat] : nullptr);
}

// ---- profiles -------------------------------------------------------------------------------------

void PlayerGroup::SaveProfiles() {
  // Only this machine's golfers have their profiles here: a remote player
  // named like a local golfer must not overwrite that golfer's file.
  const bool network = gCurrentGame && gCurrentGame->IsNetworkGame();
  for (int i = 0; i < count; ++i) {
    GolfPlayer *p = players[i];
    GolferRecord &r = p->record;
    if (!InUse(p) || (r.flags & kGolferRoster)) continue;
    if (network && static_cast<uint32_t>(i) != gCurrentGame->localPlayer) continue;
    const uint32_t money = r.skinsMoney;
    const uint16_t won = r.skinsWon;
    // The profile code copies the flags word whole into the file, so these two bits of the running
    // game are removed for the call. The old bits are remembered and OR-ed back afterwards, which
    // restores just those that were set.
    const uint32_t kept = r.flags & (kGolferOutOfPlay | kGolferNoProfile);
    r.skinsMoney = 0;
    r.skinsWon = 0;
    r.flags &= ~(kGolferOutOfPlay | kGolferNoProfile);
    gSaveGolferProfile(p);
    r.skinsMoney = money;
    r.skinsWon = won;
    r.flags |= kept;
  }
}

// Picks the profile kind from the running game: network first, then tour for game mode 13, else
// the local kind 0. In a resumed game LoadGolferProfile takes the statistics alone and leaves the
// settings as they are.
void PlayerGroup::ReloadProfilesByKind() {
  uint32_t kind = 0;
  if (gCurrentGame && gCurrentGame->IsNetworkGame())
    kind = kGolferNetwork;
  else if (gCurrentGame && gCurrentGame->GetGameMode(0) == 13)
    kind = kGolferTour;
  for (int i = 0; i < count; ++i) {
    GolfPlayer *p = players[i];
    if (!InUse(p) || (p->record.flags & kGolferRoster)) continue;
    // The load starts from a reset record: the name is taken first.
    char name[sizeof p->record.name];
    std::memcpy(name, p->record.name, sizeof name);
    name[sizeof name - 1] = '\0';
    gLoadGolferProfile(p, name, kind);
    // A load that takes settings replaces the flags word with the stored one, which may lack the
    // in-use bit, so the seat is marked again.
    p->record.flags |= kGolferInUse;
  }
}

// Rewrites parts of the player records inside an already saved game, finding them through the
// offset table that Save puts in the file's head. Playback and resumed games leave the file alone
// and report success.
int16_t PlayerGroup::UpdateLastGamePlayers(JW_FileSpec *folder, const char *name) {
  if (gCurrentGame && (gCurrentGame->highlightPlayback || gCurrentGame->resumedGame)) return 0;
  JW_FileHandle file = kJW_NoFile;
  if (int16_t error = JW_OpenFile(folder, name, JW_OPEN_READ_WRITE, &file)) return error;
  int32_t size = 0;
  JW_GetFileSize(file, &size);
  for (int k = 0; k < count; ++k) {
    // The offset comes from the file: a player is rewritten only where a
    // tagged record's flag word stands inside the file.
    uint32_t offset = 0, flags = 0;
    if (!ReadWordAt(file, 4 + 4 * k, offset)) continue;
    // The head is 4 bytes plus one 4-byte offset per seat, so with four seats a record cannot
    // start before byte 20. The 64-bit sum keeps an offset near the top of the range from wrapping
    // and passing the size test.
    if (offset < 4 + 4 * kGroupPlayers || static_cast<int64_t>(offset) + 4 > size) continue;
    if (!ReadWordAt(file, static_cast<int32_t>(offset), flags) || !(flags & kGolferTagged)) continue;
    // Reading the flag word moved the position, and the rewrite has to begin at the start of the
    // record.
    if (JW_SetFilePos(file, JW_SEEK_BEGIN, static_cast<int32_t>(offset)) != 0) continue;
    // Players whose offset fails a test are skipped without an error, so a result of 0 does not
    // mean that all records were updated.
    players[k]->RewriteRecordTail(file);
  }
  JW_CloseFile(file);
  return 0;
}

// ---- saved games and checkpoints -------------------------------------------------------------------

int16_t PlayerGroup::Save(JW_FileHandle file, int writeOffsets) {
  // With writeOffsets the caller must already have written the file's head, and the position must
  // be at the end. Records are appended, so the file size before a record is its offset.
  for (int k = 0; k < count; ++k) {
    if (writeOffsets) {
      int32_t size = 0;
      if (int16_t error = JW_GetFileSize(file, &size)) return error;
      // A size of 500 is stored as F4 01 00 00, and for seat 2 it goes to byte 12.
      const uint8_t word[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                               static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
      if (int16_t error = JW_SetFilePos(file, JW_SEEK_BEGIN, 4 + 4 * k)) return error;
      if (JW_WriteFile(file, word, 4) != 4) return JW_ERR_WRITE;
      // Back to the end, or the record would overwrite the head.
      if (int16_t error = JW_SetFilePos(file, JW_SEEK_END, 0)) return error;
    }
    if (int16_t error = players[k]->SaveToFile(file)) return error;
  }
  // The file form stores turnQueue before playOrder, while the memory form does the reverse. Load
  // and LoadFromMemory follow their own writers, so a change on one side needs the same change on
  // the other.
  if (int16_t error = StreamOrder(JW_STREAM_FILE_WRITE, &file, turnQueue)) return error;
  return StreamOrder(JW_STREAM_FILE_WRITE, &file, playOrder);
}

int16_t PlayerGroup::Load(JW_FileHandle file, int offsetsNoted) {
  // An error returns at once, and players read before it keep their new contents, so after a
  // failure the group is a mix and should not be played.
  for (int k = 0; k < count; ++k) {
    // The writer noted where each record starts in the file's head: a
    // record anywhere else means bytes were lost or put in before it.
    int64_t at = 0;
    uint32_t noted = 0;
    // Reading the noted offset moves the position, so it is set back to where the record begins
    // before the comparison. Positions past INT32_MAX are refused because the seek takes a 32-bit
    // offset.
    if (offsetsNoted &&
        (PLAT_FileSeek(file, 0, JW_SEEK_CURRENT, at) != 0 || at > INT32_MAX || !ReadWordAt(file, 4 + 4 * k, noted) ||
         JW_SetFilePos(file, JW_SEEK_BEGIN, static_cast<int32_t>(at)) != 0 || noted != at))
      return JW_ERR_READ;
    if (int16_t error = players[k]->LoadFromFile(file)) return error;
  }
  if (int16_t error = StreamOrder(JW_STREAM_FILE_READ, &file, turnQueue)) return error;
  if (int16_t error = StreamOrder(JW_STREAM_FILE_READ, &file, playOrder)) return error;
  // A golfer no longer installed here gives way to the first one that is.
  const int n = RosterDrawCount();
  for (int k = 0; k < count; ++k) {
    GolferRecord &r = players[k]->record;
    if (!InUse(players[k]) || (r.golferIndex < kRosterGolfers && Installed(static_cast<int>(r.golferIndex))))
      continue;
    // The search starts after the stock golfers. If none in the range is installed, the index
    // stays as it was read.
    for (int g = kStockGolfers; g < n; ++g)
      if (Installed(g)) {
        r.golferIndex = static_cast<uint32_t>(g);
        break;
      }
  }
  return 0;
}

// No offsets are stored in this form, and the reader finds the records by reading them in seat
// order, so both groups need the same count.
int16_t PlayerGroup::SaveToMemory(JW_MemCursor *cursor) {
  for (int k = 0; k < count; ++k)
    if (int16_t error = players[k]->SaveToMemory(cursor)) return error;
  if (int16_t error = StreamOrder(JW_STREAM_MEM_WRITE, cursor, playOrder)) return error;
  return StreamOrder(JW_STREAM_MEM_WRITE, cursor, turnQueue);
}

int16_t PlayerGroup::LoadFromMemory(JW_MemCursor *cursor) {
  for (int k = 0; k < count; ++k)
    if (int16_t error = players[k]->LoadFromMemory(cursor)) return error;
  if (int16_t error = StreamOrder(JW_STREAM_MEM_READ, cursor, playOrder)) return error;
  return StreamOrder(JW_STREAM_MEM_READ, cursor, turnQueue);
}

// ---- what the data-folder lookup asks of the players ----------------------------------------------

void InstallPlayerServices() {
  // The function captures nothing and looks up gCurrentGame at the time of the call, so it can be
  // installed before a game exists. It returns false for no game, a bad seat or an inactive
  // player, and then leaves golfer untouched.
  GetDataFolderServices().activePlayer = [](int player, int &golfer) {
    if (!gCurrentGame || !gCurrentGame->playerGroup || player < 0 || player >= gCurrentGame->playerGroup->count)
      return false;
    const GolfPlayer *p = gCurrentGame->playerGroup->GetPlayer(player);
    if (!Active(p)) return false;
    golfer = static_cast<int>(p->record.golferIndex);
    return true;
  };
}
