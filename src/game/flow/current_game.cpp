/*
 * Carries out the rules a game shares whatever its mode: it owns the player group and the view,
 * picks who plays next, judges when a hole is over, works out scores and tee positions, and sets
 * up or resets play. Nearly all of it reads the round, hole and pin from courseSelection and walks
 * the four seats of playerGroup through ForEachSeat. The accessors for personal options go through
 * GetCurrentPlayerObject, so the choice between the global player on turn and the local seat of a
 * network game is made in one place. Random numbers set the pin and the sky, and both enter the
 * seed of a local game.
 */
#include "game/flow/current_game.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>

#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/physics/point_events.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/shapes/brush.h"
#include "hud/game_view.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "sys/util/rand.h"

GameModeBase *gCurrentGame = nullptr;
std::atomic<uint32_t> gGameDialogsOpen{0};
uint32_t gGolfState = 0;
uint8_t gSkyChoice = 0;
Vec3 gShotAimPoint;
uint32_t gPlanningShot = 0;
uint8_t gDefaultTeeIndex = 0;
// The function pointers in here may be null; code in this file tests each one before the call and
// falls back to a local answer, such as being the host or having no options.
GameModeServices gGameModeServices;

namespace {

constexpr int kHoleTees = 4;
constexpr uint8_t kGreenClass = 7;
constexpr float kTeeStepBack = 1.5f;  // yards behind the tee marker
constexpr double kTwoPi = 6.283185307179586;
// The name text of the network game record: bytes 8-43 (the game type
// follows at 44); a name that fills them has no end of its own.
constexpr size_t kNetGameNameBytes = 36;

// Narrower than InUse: a golfer who is out of play still holds the seat, so code that must see
// such golfers tests InUse instead.
bool Active(const GolfPlayer *p) { return InUse(p) && !(p->record.flags & kGolferOutOfPlay); }
bool HoledOut(const GolfPlayer *p) { return p->record.ballAnim.ball.inCup != 0; }
bool OnGreen(const GolfPlayer *p) { return p->record.ballAnim.ball.surfaceType == kGreenClass; }

// The seats of the group (a group always has four player objects; a missing
// one is skipped).
template <typename F>
void ForEachSeat(const PlayerGroup *group, F f) {
  // A null group is simply an empty walk, which lets callers pass playerGroup untested even when
  // its allocation failed.
  if (!group) return;
  for (int i = 0; i < kGroupPlayers; ++i)
    if (GolfPlayer *p = group->players[i]) f(i, p);
}

// The cell of the loaded hole's header (0 when no hole is loaded).
int32_t HoleCell(const int32_t (HoleHeader::*cells)[4], int index) {
  const auto *h = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  if (!h) return 0;
  // The value is copied before the unlock because h may only be read while the handle is locked.
  const int32_t cell = (h->*cells)[index];
  JW_MemUnlockHandle(gHoleHeader);
  return cell;
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

GameModeBase::GameModeBase() {
  // Field defaults stand in the declarations; what follows keeps the order
  // in which the object draws its random pin and makes its parts.
  GameModeBase::SetMinPlayers(1);
  // The remainder keeps the set within 0-3, the range the stored form accepts in Unpack.
  courseSelection.pinSet = static_cast<uint16_t>(Rand15() % 4);
  // An allocation that fails leaves null here instead of throwing, so methods that use the group
  // or the view must test the pointer first.
  playerGroup = new (std::nothrow) PlayerGroup(kGroupPlayers);
  gameView = new (std::nothrow) GameView();
  shotContext = 0;
  // No best-shot file yet is no error here.
  GameModeBase::LoadBestShots();
  options = 0;
  shotClockSeconds = 60;
  GameModeBase::SetOptionFlags(true, kOptionFastPlay);
  // Only the low eight bits built up above survive; everything from bit 8 upward comes from
  // kDefaultGameOptions. An option above the low byte that is set before this line would be lost.
  options = (options & 0xFF) | (kDefaultGameOptions & ~0xFFu);
}

GameModeBase::~GameModeBase() {
  delete playerGroup;
  playerGroup = nullptr;
  if (gameView) {
    // The surface is given up while the view object still exists; after the delete there would be
    // nothing left to call.
    gameView->FreeSurface();
    delete gameView;
    gameView = nullptr;
  }
}

// ---- slots built elsewhere --------------------------------------------------------------------
// The statistics, the usage lines and saving are filled in by their own
// parts (the dispatcher and the flow are in golf_flow.cpp); until then each answers 0 and records its
// name in the not-built log.


// ---- the base's own slots -------------------------------------------------------------------

void GameModeBase::ShowStandings() { PostGolfMessage(kGolfMakingTurn, 0); }

// Kind 1 folds the four ids 6, 7, 16 and 17 into 6, while other kinds get the plain id: mode 16
// answers 6 for kind 1 but 16 for kind 0.
uint16_t GameModeBase::GetGameMode(uint32_t kind) {
  // The Internet classes answer kinds 1 and 2 themselves; the family test
  // here keeps the landed callers right for a bare base.
  if (kind == 1 && (modeId == 6 || modeId == 7 || modeId == 16 || modeId == 17)) return 6;
  return modeId;
}

// Adds up the characters of a name. A network game uses the game's name alone; a local one uses
// the first seat's name plus sky, pin set and 2. The name "Ab" with sky 3 and pin set 1 gives 65 +
// 98 + 3 + 2 + 1 = 169.
uint32_t GameModeBase::GetGameSeed() {
  uint32_t sum = 0;
  const auto add = [&sum](const char *text, size_t size) {
    // Going through signed char makes bytes above 127 count as negative whatever the platform's
    // plain char is: 0xE9 adds -23, wrapping in the unsigned sum. Changing the cast would change
    // the seed of names with such letters.
    for (size_t i = 0; i < size && text[i]; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
  };
  if (GetGameMode(0) == 6) {
    if (const char *name = gGameModeServices.netGameName ? gGameModeServices.netGameName() : nullptr)
      add(name, kNetGameNameBytes);
    return sum;
  }
  if (playerGroup && playerGroup->players[0]) {
    const GolferRecord &r = playerGroup->players[0]->record;
    add(r.name, sizeof r.name);
  }
  return sum + gSkyChoice + 2 + courseSelection.pinSet;
}

// Scores the seat in gCurrentGame when there is one, not necessarily in this object. The text is
// emptied first, so a bad index, a missing player or a failed score lookup leaves an empty string
// rather than old contents.
void GameModeBase::FormatScore(uint16_t *playerIndex, char *out, size_t outSize) {
  if (!out || outSize == 0) return;
  out[0] = '\0';
  GameModeBase *game = gCurrentGame ? gCurrentGame : this;
  const CourseSelection &cs = game->courseSelection;
  if (!playerIndex || *playerIndex >= kGroupPlayers || !game->playerGroup) return;
  GolfPlayer *player = game->playerGroup->players[*playerIndex];
  if (!player) return;
  GolferRecord &record = player->record;

  int hole = cs.currentHole;
  int rounds = cs.currentRound;
  if (game->playoff && game->GetGameMode(0) == 2) {
    hole = 18;
    rounds = cs.roundCount - 1;
  }
  int32_t total = 0;
  for (int r = 0; r < rounds; ++r) {
    int32_t toPar = 0;
    if (record.GetScoreToPar(r, 0, 18, &toPar) != 0) return;
    total += toPar;
  }
  // The hole being played counts only once the ball is in the cup: on hole index 4 the bound
  // passed below stays 4 until then and becomes 5 after.
  if (hole < 18 && HoledOut(player)) ++hole;
  int32_t current = 0;
  if (record.GetScoreToPar(cs.currentRound, cs.firstHole, hole, &current) != 0) return;
  total += current;

  if (record.flags & kGolferOutOfPlay)
    std::snprintf(out, outSize, "%s", GameText("gQuitHoleLbStr", 0, "Out"));
  else if (total > 0)
    std::snprintf(out, outSize, "+%d", total);
  else if (total < 0)
    std::snprintf(out, outSize, "%d", total);
  else
    std::snprintf(out, outSize, "%s", GameText("gGameUIStrings", 1, "E"));
}

// Finds the seat with the fewest strokes on the current hole and answers true only when every
// golfer still in play has holed out. The leader may be written even when the answer is false:
// with one ball holed in 4 and another still out after 5, leader names the first seat.
bool GameModeBase::IsHoleComplete(uint16_t *leader, uint32_t *halved, uint32_t) {
  if (halved) *halved = 0;
  const CourseSelection &cs = courseSelection;
  bool stop = false;
  int best = -1;
  uint32_t fewest = 1000000;
  bool allHoled = true;
  ForEachSeat(playerGroup, [&](int i, GolfPlayer *p) {
    if (stop || !InUse(p)) return;
    uint32_t strokes = 0;
    const int16_t error = p->record.GetHoleStrokes(cs.currentRound, cs.currentHole, &strokes, nullptr);
    if (error != 0) JW_ReportError(static_cast<JW_Error>(error), false);
    // A seat without a stroke on this hole settles the matter: the hole cannot be over, and the
    // flag makes the remaining seats return at once.
    if (strokes == 0) {
      stop = true;
      return;
    }
    if (p->record.flags & kGolferOutOfPlay) return;
    if (!HoledOut(p)) allHoled = false;
    // On equal strokes a holed ball displaces the earlier choice, so a 4 in the cup beats a 4
    // still lying on the course. Between two holed balls with equal strokes the later seat is
    // kept.
    if (strokes < fewest || (strokes == fewest && HoledOut(p))) {
      fewest = strokes;
      best = i;
    }
  });
  // A best seat exists only if the walk found a group, so playerGroup needs no test of its own
  // here.
  if (stop || best < 0 || !HoledOut(playerGroup->players[best])) return false;
  if (leader) *leader = static_cast<uint16_t>(best);
  return allHoled;
}

// Puts the tee point on the ground line from the aim cell through the tee marker, 1.5 yards beyond
// the marker. With 200 yards between them, the point lies 201.5 yards from the aim point. The tee
// number is clamped, so -1 reads tee 0 and 9 reads tee 3.
void GameModeBase::GetTeePosition(int32_t tee, Vec3 *teePoint, Vec3 *referencePoint) {
  const int index = tee < 0 ? 0 : tee >= kHoleTees ? kHoleTees - 1 : tee;
  Vec3 reference, point;
  CellCenterPoint(HoleCell(&HoleHeader::teeAims, index), reference);
  CellCenterPoint(HoleCell(&HoleHeader::tees, index), point);
  const float dx = point.x - reference.x, dy = point.y - reference.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  double radians = 0.0;
  // Two points that coincide have no heading between them; the angle then stays 0 and the tee
  // point falls 1.5 yards from the reference along -y.
  if (d > 0.0f) {
    radians = static_cast<double>(HeadingBetween(reference, point)) * kTwoPi / 65536.0;
    while (radians < 0.0) radians += kTwoPi;
  }
  int32_t s = 0, c = 0;
  MATH_sincos(static_cast<int32_t>(radians * 65536.0 / kTwoPi), &s, &c);
  // Heading h points along (-sin h, -cos h) on the ground (heading 0 looks
  // toward -y), the same way the views move forward.
  const float reach = d + kTeeStepBack;
  // Sine and cosine come as integers scaled by 65536, hence the division. Only x and y are
  // replaced; the height remains that of the marker's cell.
  point.x = reference.x - static_cast<float>(s) / 65536.0f * reach;
  point.y = reference.y - static_cast<float>(c) / 65536.0f * reach;
  if (teePoint) *teePoint = point;
  if (referencePoint) *referencePoint = reference;
}

// Picks the ball farthest from the pin, but balls on the green wait while another is off it. With
// balls at 150 and 160 yards off the green and one 12 yards away on it, the 160 goes first. When
// nobody is left to play it answers false and leaves out untouched.
bool GameModeBase::ChooseNextPlayer(uint16_t *out) {
  if (!playerGroup) return false;
  const bool allOnGreen = playerGroup->AllBallsOnGreen() != 0;
  // The call changes state as well as answering: the point event list is emptied each time all
  // balls are found on the green.
  if (allOnGreen) gPointEventList.Clear();
  Vec3 pin;
  GetPinPosition(&pin);
  int chosen = -1;
  float farthest = 0.0f;
  ForEachSeat(playerGroup, [&](int i, GolfPlayer *p) {
    if (!Active(p) || HoledOut(p)) return;
    if (OnGreen(p) && !allOnGreen) return;
    const Vec3 d = Vec3Subtract(p->record.ballAnim.ball.position, pin);
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The strict comparison gives equal distances to the lower seat.
    if (distance > farthest) {
      farthest = distance;
      chosen = i;
    }
  });
  if (chosen < 0) return false;
  if (out) *out = static_cast<uint16_t>(chosen);
  return true;
}

void GameModeBase::IsHoleUnstarted(uint32_t *out) {
  // The condition covers both tests, so a game without a group counts as unstarted.
  if (out) *out = playerGroup && playerGroup->HasHoleStarted() ? 0 : 1;
}

Vec3 *GameModeBase::GetPinPosition(Vec3 *out) {
  if (!out) return out;
  // A set outside 0-3 reads the first pin instead of running past the table.
  const int pin = courseSelection.pinSet < 4 ? courseSelection.pinSet : 0;
  CellCenterPoint(gHolePinCells[pin], *out);
  return out;
}

void GameModeBase::PrepareGame() {
  if (gGolferCache == 0) {
    const int32_t mode = gDisplayModeIndex >= 0 && gDisplayModeIndex < kDisplayModeCount ? gDisplayModeIndex : 1;
    // Three quarters of the height times three quarters of the width, plus 1056 bytes; a 640 by
    // 480 mode would take 360 * 480 + 1056 = 173856. The handle is made only once, so a later
    // change of display mode does not resize it here.
    const uint32_t size = static_cast<uint32_t>(kDisplayModeHeight[mode] * 3 / 4) *
                              static_cast<uint32_t>(kDisplayModeWidth[mode] * 3 / 4) + 1056u;
    gGolferCache = JW_MemNewHandle(size, 512);
  }
  if (!IsNetworkGame()) return;
  // The swing rule sits in bits 4-7 of the network options: 0x25 gives rule 2. Values other than 1
  // and 2 leave the players' own settings alone.
  const uint32_t rule = ((gGameModeServices.netGameOptions ? gGameModeServices.netGameOptions() : 0) >> 4) & 15u;
  if (rule != 1 && rule != 2) return;
  ForEachSeat(playerGroup, [&](int, GolfPlayer *p) {
    GolferRecord &r = p->record;
    if (rule == 1) {
      r.swingType = kSwingThreeClick;
      // Under the three-click rule a golfer of level 0 keeps the power guide setting; other levels
      // lose the guide.
      if (r.level != 0) r.powerGuide = 0;
    } else {
      r.swingType = kSwingProTouch;
      r.powerGuide = 1;
    }
  });
}

// Acts only on a group without active players, so repeated calls do not fill further seats. The
// player on turn moves down if the new seat comes before it.
void GameModeBase::AddRosterPlayer() {
  if (!playerGroup || playerGroup->CountActivePlayers() != 0) return;
  const uint16_t seat = playerGroup->FindFreeSlot();
  if (seat >= kGroupPlayers) return;
  if (seat < courseSelection.currentPlayer) courseSelection.currentPlayer = seat;
  SeatBuiltInPro(seat, gDefaultTeeIndex);
}

void GameModeBase::SeatBuiltInPro(uint16_t seat, uint8_t tee) {
  GolfPlayer *p = playerGroup && seat < kGroupPlayers ? playerGroup->players[seat] : nullptr;
  if (!p) return;
  const uint32_t golfer = playerGroup->PickUnusedRosterGolfer(0);
  GolferRecord temporary;
  CreateGolferFromRoster(golfer, 0, &temporary);
  p->InitFromGolfer(golfer, &temporary);
  // The temporary record is released only after the player has been set up from it.
  GolferRecord::Release(&temporary);
  p->record.flags = (p->record.flags & ~kGolferOutOfPlay) | kGolferSelected;
  p->record.tee = tee;
}

bool GameModeBase::IsFirstShotOfHole() {
  GolfPlayer *p = GetCurrentPlayerObject();
  if (!p) return false;
  uint32_t strokes = 0;
  p->GetHoleStrokes(&strokes, nullptr);
  const int32_t net = static_cast<int32_t>(strokes) - (p->IsMulliganAvailable(GetCurrentHole()) ? 1 : 0) + 1;
  const uint32_t state = gGameModeServices.lastReplayState ? gGameModeServices.lastReplayState() : 0;
  return net <= 0 && state != 0;
}

// Returns play to the start of the same course: the number of rounds, the holes, the options and
// the shot clock infractions are not touched here. Out-of-play marks are lifted before the group
// is reset.
void GameModeBase::ResetRound() {
  if (playerGroup) {
    ForEachSeat(playerGroup, [](int, GolfPlayer *p) { p->record.flags &= ~kGolferOutOfPlay; });
    playerGroup->ResetForNewGame();
  }
  CourseSelection &cs = courseSelection;
  cs.currentRound = 0;
  // Starts at the first hole of the selection, not at 0: a game over the back nine restarts at
  // index 9.
  cs.currentHole = cs.firstHole;
  cs.currentPlayer = 0;
  gameActive = gameAborted = networkGame = pendingNextHole = playoff = playoffDecided = 0;
  cs.pinSet = static_cast<uint16_t>(Rand15() % 4);
  std::memset(saveName, 0, sizeof saveName);
}

bool GameModeBase::IsGameHost() {
  if (!IsNetworkGame()) return true;
  return gGameModeServices.isHost ? gGameModeServices.isHost() : true;
}

void GameModeBase::IncShotClockInfractions(uint32_t player) {
  if (player < kShotClockPlayers) ++shotClockInfractions[player];
}
uint32_t GameModeBase::GetShotClockInfractions(uint32_t player) {
  return player < kShotClockPlayers ? shotClockInfractions[player] : 0;
}
void GameModeBase::SetShotClockInfractions(uint32_t player, uint32_t value) {
  if (player < kShotClockPlayers) shotClockInfractions[player] = value;
}

// ---- the rest -------------------------------------------------------------------------------

bool GameModeBase::IsLocalPlayersTurn() const {
  return networkGame == 0 || courseSelection.currentPlayer == localPlayer;
}

GolfPlayer *GameModeBase::GetLocalPlayer() const {
  return playerGroup && localPlayer < kGroupPlayers ? playerGroup->players[localPlayer] : nullptr;
}

// In a network game this is the golfer at this machine, even while someone else is on turn; the
// option and view setters below therefore write to the local player's record.
GolfPlayer *GameModeBase::GetCurrentPlayerObject() const {
  return networkGame == 0 ? gCurrentPlayer : GetLocalPlayer();
}

uint16_t GameModeBase::IndexOfPlayer(const GolfPlayer *player) const {
  if (player && playerGroup)
    for (int i = 0; i < kGroupPlayers; ++i)
      if (playerGroup->players[i] == player) return static_cast<uint16_t>(i);
  return kNoPlayer;
}

// Writes the game's conditions into every seat that has a player object, whether in use or not.
// Each setting is narrowed to one byte.
void GameModeBase::CopyOptionsToPlayers() {
  ForEachSeat(playerGroup, [this](int, GolfPlayer *p) {
    GolferRecord &r = p->record;
    r.windSetting = static_cast<uint8_t>(GetWindSetting());
    r.gustSetting = static_cast<uint8_t>(GetGustSetting());
    r.fairwaySetting = static_cast<uint8_t>(GetFairwaySetting());
    r.lieSetting = static_cast<uint8_t>(GetLieSetting());
    r.greenSetting = static_cast<uint8_t>(GetGreenSetting());
  });
}

uint32_t GameModeBase::GetGreenReaderOption() const {
  const GolfPlayer *p = GetCurrentPlayerObject();
  return p ? p->record.greenReader : 0;
}
void GameModeBase::SetGreenReaderOption(uint32_t value) {
  if (GolfPlayer *p = GetCurrentPlayerObject()) p->record.greenReader = value;
}
float GameModeBase::GetTurnViewA() const {
  const GolfPlayer *p = GetCurrentPlayerObject();
  return p ? p->record.turnViewA : 0.0f;
}
float GameModeBase::GetTurnViewB() const {
  const GolfPlayer *p = GetCurrentPlayerObject();
  return p ? p->record.turnViewB : 0.0f;
}
void GameModeBase::SetTurnViewA(float value) {
  if (GolfPlayer *p = GetCurrentPlayerObject()) p->record.turnViewA = value;
}
void GameModeBase::SetTurnViewB(float value) {
  if (GolfPlayer *p = GetCurrentPlayerObject()) p->record.turnViewB = value;
}
int GameModeBase::IsPrefBit12Set() { return gGolfPrefs.GetFlagBit12(); }
int GameModeBase::IsPrefBit10Set() { return gGolfPrefs.GetFlagBit10(); }
int GameModeBase::IsPrefBit11Set() { return gGolfPrefs.GetFlagBit11(); }
int32_t GameModeBase::GetPrefWord6() { return gGolfPrefs.GetField24(); }
int32_t GameModeBase::GetFullCameraPref() { return gGolfPrefs.GetFullCamera(); }

// Gives active golfers whose roster entry is not installed a replacement. With golferIndex given,
// seats holding a different index are passed over, and the new index is reported through it; with
// null, every active seat is checked.
bool GameModeBase::ValidateGolferIndices(uint32_t *golferIndex) {
  bool changed = false;
  const auto available = [](uint32_t g) { return g < kRosterGolfers && GolferRoster.golferInfo[g].installed != 0; };
  ForEachSeat(playerGroup, [&](int, GolfPlayer *p) {
    GolferRecord &r = p->record;
    if (!Active(p) || available(r.golferIndex)) return;
    if (golferIndex && r.golferIndex != *golferIndex) return;
    const uint32_t last = std::min<uint32_t>(kStockGolfers + GolferRoster.proCount, kRosterGolfers);
    uint32_t replacement = kRosterGolfers;
    // kRosterGolfers stands for "none yet" and ends both searches as soon as it is replaced.
    // Installed professionals are tried first; only then does the second loop ask EnsureGolferFile
    // for each candidate.
    for (uint32_t g = kStockGolfers; g < last && replacement == kRosterGolfers; ++g)
      if (available(g)) replacement = g;
    for (uint32_t g = kStockGolfers; g < kRosterGolfers && replacement == kRosterGolfers; ++g)
      if (EnsureGolferFile(static_cast<int>(g), false, true, false)) replacement = g;
    if (replacement == kRosterGolfers) return;  // the old index is kept
    r.golferIndex = replacement;
    if (golferIndex) *golferIndex = replacement;
    changed = true;
  });
  return changed;
}

int GameModeBase::LoadPlayerProfiles() {
  // A network game takes precedence over mode 13; outside both, the profile kind is 0.
  const uint32_t kind = IsNetworkGame() ? uint32_t{kGolferNetwork} : GetGameMode(0) == 13 ? uint32_t{kGolferTour} : 0u;
  ForEachSeat(playerGroup, [&](int, GolfPlayer *p) {
    if (!Active(p) || (p->record.flags & kGolferRoster)) return;
    // One byte longer than the field and zeroed, so a name that fills the whole field still
    // reaches the loader with an end.
    char name[sizeof p->record.name + 1] = {};
    std::memcpy(name, p->record.name, sizeof p->record.name);
    if (gLoadGolferProfile) gLoadGolferProfile(p, name, kind);
  });
  return 1;
}

void GameModeBase::SelectCourseByName() { SelectCourse(courseSelection); }

// ---- the course selection's player -----------------------------------------------------------

void CourseSelection::SetCurrentPlayerIndex(uint16_t index) {
  // The index is stored even when no seat answers to it; SetCurrentPlayer then receives null. The
  // seat is looked up in gCurrentGame, whichever game holds this selection.
  currentPlayer = index;
  GolfPlayer *player = nullptr;
  if (gCurrentGame && gCurrentGame->playerGroup && index < kGroupPlayers)
    player = gCurrentGame->playerGroup->players[index];
  SetCurrentPlayer(player);
}

// ---- globals ---------------------------------------------------------------------------------

void PickSkyChoice() {
  // A network game keeps the sky it has instead of drawing one here.
  if (gCurrentGame && gCurrentGame->IsNetworkGame()) return;
  gSkyChoice = static_cast<uint8_t>(RandomByte() % 6);
}

// Takes the sky out of a combined number and hands back the rest: 45 sets sky 3 and returns 7,
// since 7 * 6 + 3 = 45.
uint32_t SplitBySix(uint32_t value) {
  gSkyChoice = static_cast<uint8_t>(value % 6);
  return value / 6;
}

// The message is queued, so the caller continues before it is handled. The outcome of the post is
// not reported.
void PostGolfMessage(uint32_t id, intptr_t value) {
  PLAT_PostMessage(gQueueWindow, kGolfMessage, static_cast<PlatWParam>(id), static_cast<PlatLParam>(value));
}

int32_t CurrentWindDirection() {
  return gCurrentGame && gCurrentGame->gameView ? gCurrentGame->gameView->windDirection : 0;
}
