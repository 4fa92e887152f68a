/*
 * Keeps a round's connection with the tournament service. StartOnlineRound creates the client,
 * registers the scorecard and allocates the standings table; until it succeeds, posting scores or
 * round states and fetching standings return 0 without an exchange. The rules half of the game is
 * reached through gamePart, which supplies the course, the current hole and the players. Standings
 * are copied into one flat table, leader-board rows first and group scores behind them.
 */
#include "game/online/internet_player.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_record.h"
#include "game/records/saved_shots.h"
#include "sys/pending.h"

InterNetPlayer *gInterNetPlayer = nullptr;
int32_t gLeaderBoardCount = 0;
TourTrakClient *(*gTourTrakClientMaker)() = nullptr;
uint32_t gTournamentNumber = 0;
uint32_t gPriorRoundCount = 0;
uint32_t gPriorRoundTotals[5] = {};
uint32_t gNetGameFlags = 0;

namespace {

constexpr int32_t kOneButton = 1;
constexpr uint32_t kShotBufferBytes = 2048;
// Tournaments below this number take no shots.
constexpr uint32_t kFirstShotTournament = 2;

// Builds the value byte by byte, lowest first, so the entry needs no alignment: 10 27 00 00 in hex
// reads as 10,000.
int32_t ReadI32(const uint8_t *p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

// Null also comes back for an empty seat, so callers test the result before using it.
GolfPlayer *LocalPlayerOf(const GameModeBase *game) {
  if (!game || !game->playerGroup || game->localPlayer >= static_cast<uint32_t>(kGroupPlayers)) return nullptr;
  return game->playerGroup->players[game->localPlayer];
}

// A service entry into the table: the name always ends inside its field.
void StoreEntry(uint8_t *table, int32_t index, const uint8_t (&entry)[kStandingsEntryBytes]) {
  uint8_t *at = table + static_cast<size_t>(index) * kStandingsEntryBytes;
  std::memcpy(at, entry, kStandingsEntryBytes);
  // A name that fills its field loses its last character to the terminator.
  at[kEntryName + kStandingsNameBytes - 1] = 0;
}

// A service count held to what the table can take.
int32_t Bounded(int32_t count, int32_t room) { return std::clamp(count, 0, std::max(room, 0)); }

// Returns false and leaves out untouched when the current game has no online half. The constructor
// installs it as gPriorRoundsLink.
bool PriorRoundsOfCurrentGame(PriorRounds &out) {
  InterNetPlayer *online = CurrentInternetPlayer();
  if (!online) return false;
  out.count = static_cast<int32_t>(online->GetPriorRounds());
  out.parTotal = online->GetParTotal();
  out.currentRound = online->gamePart ? online->gamePart->courseSelection.currentRound : 0;
  return true;
}

}  // namespace

void ShowOnlineMessage(const char *text) {
  if (gModeServices.showMessageBox)
    gModeServices.showMessageBox(text, kOneButton);
  else
    NotBuiltYet("ShowMessageBox");
}

bool IsInternetGame() { return gCurrentGame && gCurrentGame->GetGameMode(1) == 6; }

// The cast goes sideways, from the rules half to the online half of the same object, which needs
// dynamic_cast; a game without an online half gives null.
InterNetPlayer *CurrentInternetPlayer() { return gCurrentGame ? dynamic_cast<InterNetPlayer *>(gCurrentGame) : nullptr; }

InterNetPlayer::InterNetPlayer(GameModeBase *game) : gamePart(game) {
  gInterNetPlayer = this;
  gPriorRoundsLink = PriorRoundsOfCurrentGame;
}

// The object owns both the table and the client.
InterNetPlayer::~InterNetPlayer() {
  delete[] entryTable;
  delete serviceClient;
}

void InterNetPlayer::ClearOnlineState() {
  delete[] entryTable;
  entryTable = nullptr;
  delete serviceClient;
  serviceClient = nullptr;
  entryCount = 0;
  // These counts and the flag below go back to the state before registration, so posts and fetches
  // do nothing until StartOnlineRound runs again.
  officialRound = tournamentNumber = priorRounds = 0;
  std::memset(scoreGrid, 0, sizeof scoreGrid);
  parTotal = 0;
  registered_ = false;
}

// Reads four bytes from offset at, which must leave room for them inside the entry. An absent
// entry reads as 0.
int32_t InterNetPlayer::EntryWord(int32_t i, size_t at) {
  const uint8_t *entry = GetEntryPtr(i);
  return entry ? ReadI32(entry + at) : 0;
}

uint8_t *InterNetPlayer::GetEntryPtr(int32_t i) {
  // The limit is the table's capacity and not entryCount, because group scores are stored from
  // index entryCount onwards and must be reachable too.
  if (!entryTable || i < 0 || i >= kMaxStandingsEntries) return nullptr;
  return entryTable + static_cast<size_t>(i) * kStandingsEntryBytes;
}

// Ends in one of three ways: the round is registered, it is played unscored because scoring is
// refused by design, or the service's refusal is shown and the game is ended.
void InterNetPlayer::StartOnlineRound() {
  TourTrakClient *client = gTourTrakClientMaker ? gTourTrakClientMaker() : nullptr;
  if (!client) {
    NotBuiltYet("TourTrakClient");
    return;
  }
  // The old client goes only once a new one has been made; when the maker gives none, the method
  // has already returned.
  delete serviceClient;
  SetClient(client);
  client->Open();
  uint32_t pars[18] = {};
  parTotal = 0;
  for (int h = 0; h < 18; ++h) {
    // A negative par is taken as 0, since it would turn into a huge number in the unsigned array.
    pars[h] = static_cast<uint32_t>(std::max<int32_t>(ScorecardPar(h), 0));
    parTotal += static_cast<int32_t>(pars[h]);
  }
  tournamentNumber = gTournamentNumber;
  priorRounds = gPriorRoundCount;
  std::memset(scoreGrid, 0, sizeof scoreGrid);
  if (IsOfficialRound()) {
    // A count of kOnlineRounds or more is treated as no earlier rounds. When some remain, the mode
    // word is cleared, so ResumeAfterStandings no longer expects the opening standings.
    if (priorRounds >= static_cast<uint32_t>(kOnlineRounds)) priorRounds = 0;
    if (priorRounds > 0 && gamePart) gamePart->SetModeWord(0);
  }

  // This buffer and the next are one byte longer than their source fields and start zeroed, so a
  // text that fills its field still ends in a zero.
  char name[sizeof GolferRecord::netName + 1] = {};
  if (GolfPlayer *local = LocalPlayerOf(gamePart))
    std::memcpy(name, local->record.netName, sizeof local->record.netName);
  char course[kCourseTextBytes + 1] = {};
  if (gamePart) std::memcpy(course, gamePart->courseSelection.courseText3, kCourseTextBytes);
  char reply[kServiceReplyBytes + 1] = {};
  const uint32_t round = gamePart ? gamePart->courseSelection.currentRound : 0;
  const int32_t status = client->InitScorecard(name, course, pars, round, reply, kServiceReplyBytes);
  reply[kServiceReplyBytes] = 0;

  const bool refusedByDesign = ScoringRefusedByDesign();
  if (status != kStatusOk && !refusedByDesign) {
    // Only the service's yes registers a round: a refusal or a failed
    // exchange ends the game with what the service said.
    ShowOnlineMessage(status > 0 && reply[0] ? reply : GameText("gTimeoutWaitingStr", 0, "Timed out waiting for the server."));
    PostGolfMessage(kGolfEndGame, 0);
    return;
  }
  // If the allocation fails the round goes on without standings: FetchStandings returns 0 on a
  // null table, while scores are still posted.
  entryTable = new (std::nothrow) uint8_t[kStandingsTableBytes]();
  if (gamePart)
    for (uint32_t &count : gamePart->shotClockInfractions) count = 0;
  if (refusedByDesign && status != kStatusOk) return;  // plays unscored, with its table
  // Has to be set before the two calls below, which do nothing for an unregistered round. The
  // first of them posts a card of zeros.
  registered_ = true;
  SendHoleScores(1);
  SendRoundState(kRoundRegistered);
}

void InterNetPlayer::ReportPostFailure(int32_t status, const char *reply) {
  // Failures are reported only while a game is active. A positive status means the service
  // answered, so its own words are shown; otherwise the player reads of a time-out.
  if (!gamePart || !gamePart->gameActive) return;
  ShowOnlineMessage(status > 0 ? reply : GameText("gTimeoutWaitingStr", 0, "Timed out waiting for the server."));
}

int32_t InterNetPlayer::SendHoleScores(int32_t first) {
  if (!registered_ || !serviceClient || !gamePart) return 0;
  uint32_t strokes[18] = {};
  uint32_t putts[18] = {};
  const CourseSelection &cs = gamePart->courseSelection;
  // With first equal to 1 the card stays all zeros. Otherwise it is filled from firstHole to
  // currentHole: with 0 and 3, entries 0 to 3 are set and the other fourteen stay 0. One hole that
  // cannot be read abandons the whole post.
  if (first != 1) {
    GolfPlayer *local = LocalPlayerOf(gamePart);
    if (!local) return 0;
    for (int h = cs.firstHole; h <= cs.currentHole && h < 18; ++h)
      if (local->record.GetHoleStrokes(cs.currentRound, h, &strokes[h], &putts[h]) != 0) return 0;
  }
  return PostScorecard(strokes, putts);
}

// Shared by stroke play and the match, which passes hole results as strokes and null for putts. It
// uses gamePart and serviceClient unchecked, so callers must have tested them.
int32_t InterNetPlayer::PostScorecard(const uint32_t strokes[18], const uint32_t *putts) {
  const CourseSelection &cs = gamePart->courseSelection;
  // Cleared first so that the client holds this card alone and nothing of the previous post.
  serviceClient->ClearHoleScores();
  serviceClient->AddHoleScores(strokes, cs.currentRound, 0);
  if (putts) serviceClient->AddHoleScores(putts, cs.currentRound, 1);
  char reply[kServiceReplyBytes + 1] = {};
  int32_t status = 0;
  const int32_t ok = serviceClient->UpdateScorecard(reply, kServiceReplyBytes, &status);
  reply[kServiceReplyBytes] = 0;
  if (ok) return 1;
  ReportPostFailure(status, reply);
  return 0;
}

int32_t InterNetPlayer::FetchStandings() {
  // On this return and the next, entryCount and the table keep the last good fetch, which is why
  // callers look at entryCount as well as at the result.
  if (!registered_ || !serviceClient || !entryTable) return 0;
  if (!serviceClient->GetLeaderBoard()) return 0;
  const int32_t room = GetMaxEntries() < kMaxStandingsEntries ? GetMaxEntries() : kMaxStandingsEntries;
  entryCount = Bounded(serviceClient->LeaderBoardCount(), room);
  gLeaderBoardCount = entryCount;
  uint8_t entry[kStandingsEntryBytes];
  for (int32_t i = 0; i < entryCount; ++i) {
    // Cleared for each row, so bytes the client does not fill cannot carry over from the row
    // before.
    std::memset(entry, 0, sizeof entry);
    serviceClient->GetLeaderBoardEntry(i, entry);
    StoreEntry(entryTable, i, entry);
  }
  // The leader board alone counts as success; group scores are an addition.
  if (!serviceClient->GetGroupScores()) return 1;
  // Group scores get only the room left over: with room for 50 and 40 entries stored, at most 10
  // groups fit.
  const int32_t groups = Bounded(serviceClient->GroupScoresCount(), room - entryCount);
  for (int32_t j = 0; j < groups; ++j) {
    std::memset(entry, 0, sizeof entry);
    serviceClient->GetGroupScoresEntry(j, entry);
    StoreEntry(entryTable, entryCount + j, entry);
  }
  return 1;
}

int32_t InterNetPlayer::SendRoundState(uint32_t code) {
  if (!registered_ || !serviceClient) return 0;
  return serviceClient->SendScorecard(code);
}

int32_t InterNetPlayer::UploadLastShot() {
  // Returns 1, as for success, because an unofficial round or a tournament numbered 0 or 1 has
  // nothing to upload.
  if (IsOfficialRound() == 0 || GetTournamentNumber() < kFirstShotTournament) return 1;
  if (!serviceClient || !gamePart) return 0;
  uint8_t buffer[kShotBufferBytes] = {};
  // Goes in as the buffer's capacity and is checked afterwards as the record's size.
  uint32_t size = kShotBufferBytes;
  const char *name = SaveShotToFile("Player Shot", nullptr, 0.0f, buffer, &size);
  if (!name || size > kShotBufferBytes) return 0;
  // Holes count from 1 here, so index 17 is posted as 18.
  return PostPlayerShot(serviceClient, buffer, size, 1, gamePart->courseSelection.currentHole + 1, name);
}

int32_t InterNetPlayer::GetRoundTotal(int32_t player, int32_t round) {
  if (!gamePart || !gamePart->playerGroup || player < 0 || player >= kGroupPlayers || round < 0 ||
      round >= kOnlineRounds)
    return 0;
  GolfPlayer *p = gamePart->playerGroup->players[player];
  if (!p) return 0;
  uint32_t total = 0;
  p->record.GetHoleStrokes(round, 0, &total, nullptr);
  return static_cast<int32_t>(total);
}

void InterNetPlayer::SetScoreGridValue(int32_t player, int32_t round, uint32_t value) {
  if (player < 0 || player >= kOnlinePlayers || round < 0 || round >= kOnlineRounds) return;
  scoreGrid[player][round] = value;
}

int32_t InterNetPlayer::GetRoundToPar(int32_t player, int32_t round) {
  const int32_t total = GetRoundTotal(player, round);
  // A total of 0 means no score for the round and counts as level, not as a whole par under. With
  // a par total of 72, a 70 gives -2 and a 0 gives 0.
  return total == 0 ? 0 : total - GetParTotal();
}

int32_t InterNetPlayer::GetPriorToPar(int32_t player) {
  // Capped so the loop stays within the rounds a record can be asked for. Each earlier round is
  // measured against the same parTotal, that of the present course.
  const int32_t rounds = static_cast<int32_t>(std::min<uint32_t>(GetPriorRounds(), kOnlineRounds));
  int32_t sum = 0;
  for (int32_t r = 0; r < rounds; ++r) sum += GetRoundToPar(player, r);
  return sum;
}

int32_t PostPlayerShot(TourTrakClient *client, const uint8_t *record, uint32_t size, int32_t kind, int32_t hole,
                       const char *fileName) {
  return client ? client->PostPlayerShot(record, size, kind, hole, fileName) : 0;
}
