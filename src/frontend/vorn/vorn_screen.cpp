/*
 * Runs the visit to the recorded-professionals service, from the version check to the start of the
 * round. EnterVornService checks the version and logs in, then OpenVornScreen sets up the comm
 * layer, the session records, the game and the screen, and fetches the message and the games.
 * Choosing a row fills gVornGame and seats the professional; VornTeeOff carries that into the
 * session records, checks the files and starts the game. The screen's destructor leaves the
 * service unless gVornStarting says that a game is beginning.
 */
#include "frontend/vorn/vorn_screen.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "course/course_catalogue.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/main_menu.h"
#include "frontend/online/net_wait_popup.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/online/services/account_service.h"
#include "game/online/net_records.h"
#include "game/online/services/service_http.h"
#include "game/online/services/tourtrak_client.h"
#include "game/online/vorn_game.h"
#include "game/online/services/vorn_http.h"
#include "game/records/golfer_roster.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "sys/datafolders.h"
#include "sys/util/md4.h"
#include "ui/controls/image_button.h"
#include "ui/controls/message_box.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

VornScreen *gVornScreen = nullptr;
// Set by VornTeeOff just before it deletes the screen, so the destructor keeps the comm layer for
// the game; OpenVornScreen clears it before making a new screen.
uint32_t gVornStarting = 0;
char gVornMotd[kVornMotdBytes + 1] = {};
TreeListBox *gVornGameList = nullptr;
DialogChoiceButton *gVornTvModeButton = nullptr;
// A list row carries its index into this array as its user value, so the two must be filled and
// cleared together.
VornGameEntry gVornGames[kVornMaxGames] = {};
uint32_t gVornGameCount = 0;

namespace {

constexpr int kHal10 = 0;  // "hal10b.ffn" among the front-end fonts
constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr const char *kAgent = "NESKZEL";
constexpr const char *kVersionPath = "/vorn2000/version.txt";
constexpr const char *kMotdPath = "/vorn2000/motd.txt";
constexpr const char *kGamesPath = "/vorn2000/games.idx";
constexpr uint32_t kVornOptions = 0x11;  // swing type 1, fast play
constexpr uint16_t kVornLevel = 2;
constexpr int kPro = 1;  // the professional's seat
constexpr JW_Rect kMotdBox = {188, 218, 716 - 125, 348};

// A null or empty text shows no box.
void Tell(const char *text) {
  if (text && text[0]) ShowMessageBox(text, 1, 0, nullptr, 0, nullptr);
}

// Clears the whole field first, so no bytes of an earlier, longer text stay behind the new one in
// the record.
void PutText(uint8_t *at, size_t bytes, const char *text) {
  std::memset(at, 0, bytes);
  if (bytes) StrCopyBounded(reinterpret_cast<char *>(at), bytes, text);
}

// Writes the low byte first, one byte at a time, so the field needs no alignment: 0x12345678 is
// stored as 78 56 34 12. Get32 reads the same order back.
void Put32(uint8_t *at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t *at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// The game record seen as bytes, for the offsets of vorn_entry; it holds only while the record's
// first 478 bytes keep that layout.
uint8_t *GameBytes() { return reinterpret_cast<uint8_t *>(&gVornGame); }

// The service's small text files: one read of at most `size` bytes.
size_t FetchSmall(const char *path, char *out, size_t size) {
  // The caller's buffer must hold size + 1 bytes, since the terminator gets a place beyond the
  // text.
  std::memset(out, 0, size + 1);
  NetWaitPopupShowCentred(gDarvoServerStr);
  VornInternet *handle = VornOpenInternet(kAgent);
  ServiceHttpRequest request;
  request.host = gVornServiceHost;
  request.path = path;
  request.agent = kAgent;
  size_t got = 0;
  struct Sink {
    char *out;
    size_t size, got;
  } sink{out, size, 0};
  // Without a handle or a host name no request is made and the result counts as a failure.
  const int32_t status = handle && !gVornServiceHost.empty()
                             ? ServiceHttp(request,
                                           [](const char *bytes, size_t n, void *user) {
                                             auto *s = static_cast<Sink *>(user);
                                             // Takes no more than the space left. With size 10 and
                                             // 8 bytes already stored, a piece of 5 gives 2, and
                                             // the false returned then says that the buffer is
                                             // full.
                                             const size_t take = n < s->size - s->got ? n : s->size - s->got;
                                             std::memcpy(s->out + s->got, bytes, take);
                                             s->got += take;
                                             return s->got < s->size;
                                           },
                                           &sink)
                             : kHttpFailed;
  VornCloseInternet(handle);
  NetWaitPopupHide();
  // A failed transfer counts as nothing received, even if some bytes came: the terminator then
  // goes to the first place and the text reads as empty.
  got = status == kHttpFailed ? 0 : sink.got;
  out[got] = '\0';
  return got;
}

GolfPlayer *Seat(int i) {
  // Null without a game or a player group, so callers must test the result.
  return gCurrentGame && gCurrentGame->playerGroup ? gCurrentGame->playerGroup->GetPlayer(i) : nullptr;
}

// Makes the seat built-in golfer `golfer`, in use.
void SeatRosterGolfer(int seat, uint32_t golfer) {
  GolfPlayer *p = Seat(seat);
  if (!p) return;
  GolferRecord made;
  CreateGolferFromRoster(golfer, 0, &made);
  // The temporary record has to live until the seat has been filled from it; only then is it
  // released.
  p->InitFromGolfer(golfer, &made);
  GolferRecord::Release(&made);
  p->record.flags |= kGolferInUse;
}

void ResetSeat(int seat) {
  if (GolfPlayer *p = Seat(seat)) p->record.Reset();
}

void ResetOrder() {
  if (gCurrentGame && gCurrentGame->playerGroup) gCurrentGame->playerGroup->ResetOrder();
}

// The professional of the chosen game among the built-in professionals,
// case ignored; -1 when he is not there.
int FindPro(const char *name) {
  // The search runs to the end, so of two equal names the later index wins. An empty name matches
  // nobody.
  int found = -1;
  for (int i = kStockGolfers; i < kRosterGolfers; ++i) {
    // One byte more than the roster's field, so a name that fills it still ends.
    char shown[sizeof GolferRoster.displayNames[0] + 1] = {};
    std::memcpy(shown, GolferRoster.displayNames[i], sizeof GolferRoster.displayNames[i]);
    if (name[0] && strcasecmp(shown, name) == 0) found = i;
  }
  return found;
}

// True while LeaveVornService runs, so that a call coming back through the screen's destructor
// returns at once.
bool gLeaving = false;

int32_t VornBack(GenericControl *) {
  StartNetworkPlay(0);
  return 0;
}

int32_t VornToMainMenu(GenericControl *) {
  // The screen's going shuts the comm layer; the menus follow once.
  gExitToMainMenu = 0;
  // The destructor calls LeaveVornService, which with gExitToMainMenu at 0 shuts the comm layer
  // but does not open the menus; the call below does that afterwards.
  UiScreen *screen = gCurrentScreen;
  gCurrentScreen = nullptr;
  delete screen;
  QuitGameToMainMenu(nullptr, 0);
  return 0;
}

void FillCourseFields(SessionRecord &r) {
  CourseRecord course{};
  // Without a game or a readable course the record keeps the course fields it has.
  if (!gCurrentGame || GetCourseRecord(gCurrentGame->courseSelection.courseIndex, &course) != 0) return;
  PutText(r.bytes + SessionRecord::kCourseKeyNameAt, SessionRecord::kCourseKeyNameBytes, course.folderName);
  std::memcpy(r.bytes + SessionRecord::kCourseKeyAt, course.courseGuid, SessionRecord::kCourseKeyBytes);
}

}  // namespace

// ---- the service's files -----------------------------------------------------------------------

int32_t FetchVornVersion() {
  // Returns 1 when the visit may go on; otherwise the player has already been told why and the
  // result is 0.
  char text[kVornMotdBytes + 1];
  const size_t got = FetchSmall(kVersionPath, text, kVornMotdBytes);
  if (got == 0) {
    Tell(gTimeoutWaitingStr);
    return 0;
  }
  // A decimal number after any blanks; digits past what any stamp holds
  // make it newer than this program.
  size_t at = 0;
  while (at < got && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
  bool negative = false;
  if (at < got && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  int64_t value = 0;
  size_t digits = 0;
  // Once the value has passed the stamp, further digits are counted but not added, so a long row
  // of digits cannot overflow.
  for (; at < got && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
    if (value <= kVornVersionStamp) value = value * 10 + (text[at] - '0');
  // An answer without a number is treated like no answer.
  if (digits == 0) {
    Tell(gTimeoutWaitingStr);
    return 0;
  }
  // Only a number above this program's stamp stops the visit; an equal, lower or negative one
  // passes.
  if (!negative && value > kVornVersionStamp) {
    Tell(gNeedPatchedVersionStr);
    return 0;
  }
  return 1;
}

int32_t FetchVornMotd() { return FetchSmall(kMotdPath, gVornMotd, kVornMotdBytes) > 0 ? 1 : 0; }

int32_t FetchVornGames() {
  // The chosen game goes with the old list, since its row is about to disappear.
  gVornGame = VornGameRecord{};
  gVornGameCount = 0;
  if (gVornGameList) gVornGameList->Clear();
  NetWaitPopupShowCentred(gDarvoServerStr);
  VornGamesReader reader;
  ServiceHttpRequest request;
  request.host = gVornServiceHost;
  request.path = kGamesPath;
  request.agent = kAgent;
  const int32_t status = gVornServiceHost.empty()
                             ? kHttpFailed
                             : ServiceHttp(request,
                                           [](const char *bytes, size_t n, void *user) {
                                             static_cast<VornGamesReader *>(user)->Feed(bytes, n);
                                             return true;
                                           },
                                           &reader);
  NetWaitPopupHide();
  // The reader keeps at most kVornMaxGames entries, which is also the size of gVornGames, so the
  // index needs no check here. Lines that came before a transfer failed are listed too, although
  // the result is then 0.
  for (const VornGameEntry &e : reader.Games()) {
    gVornGames[gVornGameCount] = e;
    if (gVornGameList)
      gVornGameList->AddItem(reinterpret_cast<const char *>(e.data() + vorn_entry::kDisplayNameAt),
                             static_cast<intptr_t>(gVornGameCount), nullptr);
    ++gVornGameCount;
  }
  // An index that arrives without a single usable line is still a success, with an empty list.
  return status != kHttpFailed ? 1 : 0;
}

// ---- the way in and out ------------------------------------------------------------------------

int32_t EnterVornService(int32_t relogin) {
  // The result is 0 both when the version check stops the visit and when the screen has been
  // opened; any other value is the login's own.
  if (!FetchVornVersion()) return 0;
  const int32_t login = RunAccountLogin(relogin);
  if (login != 0) return login;
  OpenVornScreen();
  return 0;
}

void LeaveVornService() {
  // The screen's going leaves the service too: once is enough.
  if (gLeaving) return;
  gLeaving = true;
  // The comm layer goes down before the menus open. VornToMainMenu clears gExitToMainMenu
  // beforehand, because it opens them itself.
  DestroyCommLayer();
  if (gExitToMainMenu) QuitGameToMainMenu(nullptr, 0);
  gLeaving = false;
}

void OpenVornScreen() {
  // The global is cleared before the delete, so code reached from the old screen's destructor does
  // not find it as the current screen.
  UiScreen *previous = gCurrentScreen;
  gCurrentScreen = nullptr;
  delete previous;
  if (!gCurrentGame) return;
  gCurrentGame->modeId = kVornModeId;
  gCurrentGame->SetNetworkGame(1);

  if (!CreateCommLayer(kConnectInternet) || !gCommManager) return;
  gCommManager->SetLocalPlayerName(gNetPlayerName);

  SessionRecord &r = gNetGameRecord;
  r = SessionRecord{};
  r.bytes[SessionRecord::kOptionsAt] = static_cast<uint8_t>(kVornOptions);
  r.bytes[SessionRecord::kLevelAt] = kVornLevel;
  FillCourseFields(r);
  PutText(r.bytes + SessionRecord::kAuthorAt, SessionRecord::kAuthorBytes, "0");
  PutText(r.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, gNESKStr);
  gCommManager->OpenListener(r.bytes + SessionRecord::kAddressAt);
  // Stands until VornTeeOff writes the id made from the player's name.
  Put32(r.bytes + SessionRecord::kGameIdAt, 0xFFFFFFFFu);
  // The first player slot: the player's id at 0, a one at 4, the golfer value in two bytes at 8,
  // low byte first, and the name from 10 to the end of the slot.
  uint8_t *slot = r.bytes + SessionRecord::kPlayersAt;
  Put32(slot, gCommManager->GetLocalPlayerId());
  Put32(slot + 4, 1);
  slot[8] = static_cast<uint8_t>(gNetGolferValue);
  slot[9] = static_cast<uint8_t>(gNetGolferValue >> 8);
  PutText(slot + 10, SessionRecord::kPlayerBytes - 10, gNetPlayerName);
  // Both records start equal; VornTeeOff copies again and then gives this one the player's name.
  gNetPlayerRecord = r;
  gNetGameFlags = kVornOptions;

  gVornGame = VornGameRecord{};
  Put32(gVornGame.head, kVornOptions);
  gVornGame.lastRound = static_cast<int8_t>(r.bytes[SessionRecord::kRoundsAt]);
  std::memcpy(GameBytes() + vorn_entry::kGuidAt, r.bytes + SessionRecord::kCourseKeyAt, vorn_entry::kGuidBytes);
  // Byte 54 follows the course name (22 + 32 = 54) and lies before the event number at 60, so
  // choosing a game does not overwrite it.
  GameBytes()[54] = kVornLevel;
  gVornGame.eventNumber = Get32(r.bytes + SessionRecord::kGroupIdAt);
  // Every hole becomes -1, which VornTeeOff's range test reads as no hole given.
  std::memset(gVornGame.holeList, 0xFF, sizeof gVornGame.holeList);

  if (!CreateGameForMode(kVornModeId) || !gCurrentGame) return;
  // Taken only now, after the game for the mode has been created; the pointer used further up need
  // not be the same game.
  GameModeBase *game = gCurrentGame;
  CourseSelection &cs = game->courseSelection;
  cs.holeCount = 18;
  cs.roundCount = 1;
  cs.currentRound = 0;
  cs.firstHole = cs.currentHole = 0;
  game->SetOptionFlags(true, kOptionFastPlay);
  game->SetOptionFlags(false, kOptionShotClock);
  for (int i = 0; i < kGroupPlayers; ++i) ResetSeat(i);
  ResetOrder();
  game->SelectCourseByName();

  // Must be 0 before the screen exists, or closing it would leave the comm layer standing.
  gVornStarting = 0;
  auto *screen = new (std::nothrow) VornScreen;
  if (!screen) return;
  gVornScreen = screen;
  gCurrentScreen = screen;
  // The empty list stays hidden until the games have arrived.
  if (gVornGameList) gVornGameList->SetShown(0, 0);
  gFrontEndTitle = gNESKStr;
  screen->Show(0);
  const JW_Rect page = {0, 0, 800, 600};
  JW_AddDirtyRect(&page);

  // The course was selected after the record had been filled, so its key is written again from the
  // course now in force.
  CourseRecord course{};
  if (GetCourseRecord(game->courseSelection.courseIndex, &course) == 0)
    std::memcpy(gNetGameRecord.bytes + SessionRecord::kCourseKeyAt, course.courseGuid, SessionRecord::kCourseKeyBytes);
  if (GolfPlayer *first = Seat(0)) {
    if (LoadGolferProfile(first, gNetPlayerName, kProfileKindNetwork) == 0) first->record.flags |= kGolferInUse;
    // The level may turn the power guide on for the swing in use; a player
    // whose profile has it off keeps it off.
    const uint8_t profileGuide = first->record.powerGuide;
    first->record.SetLevel(kVornLevel);
    if (profileGuide == 0) first->record.powerGuide = 0;
    ResetOrder();
    first->record.flags |= kGolferSelected;
    // Without the golfer's file the visit ends here, before the message and the games are asked
    // for.
    if (EnsureGolferFile(static_cast<int>(first->record.golferIndex), true, true, false) != 1) {
      LeaveVornService();
      return;
    }
  }
  // The games are not requested when the message fails or is empty; either failure ends in the
  // timeout message and the way out.
  if (FetchVornMotd() && FetchVornGames()) {
    // The current screen may have changed during the fetches. Only the pointers are compared, so
    // this holds even if the screen is gone.
    if (gCurrentScreen != screen) return;
    if (gVornGameList) gVornGameList->SetShown(1, 0);
    // The message came after the first Show, so the screen is drawn again with it.
    screen->Hide(0);
    screen->Show(0);
    return;
  }
  Tell(gTimeoutWaitingStr);
  LeaveVornService();
}

// ---- choosing and teeing off -------------------------------------------------------------------

int32_t VornGameSelected(TreeListItem *item) {
  // The sign is tested before the cast, which would turn a negative value into a huge index.
  if (!item || item->userData < 0 || static_cast<uint32_t>(item->userData) >= gVornGameCount) return 0;
  const VornGameEntry &e = gVornGames[item->userData];
  // Every field the record gives, at its own offset; the game's own three
  // words in between are kept.
  using namespace vorn_entry;
  // The ranges copied are 4 to 53 and 60 to 477. Bytes 0 to 3, where OpenVornScreen put the
  // options, and 54 to 59 keep their values.
  for (auto [at, bytes] : {std::pair{kRoundsAt, size_t{2}}, {kGuidAt, kGuidBytes}, {kCourseNameAt, kCourseNameBytes},
                           {kEventAt, size_t{4}}, {kDisplayNameAt, kDisplayNameBytes}, {kHolesAt, kHolesBytes},
                           {kBannerPathAt, kBannerPathBytes}, {kGameNumberAt, size_t{4}}, {kProNameAt, kProNameBytes}})
    std::memcpy(GameBytes() + at, e.data() + at, bytes);
  gVornGame.shotCounter = 0;
  // An event number of 0 is no playable game; VornTeeOff makes the same test.
  if (gVornGame.eventNumber == 0) return 0;

  char pro[kProNameBytes + 1] = {};
  std::memcpy(pro, gVornGame.proName, kProNameBytes);
  const int golfer = FindPro(pro);
  if (golfer >= 0) SeatRosterGolfer(kPro, static_cast<uint32_t>(golfer));
  ResetOrder();
  if (golfer >= 0 && gCurrentGame) {
    CourseSelection &selection = gCurrentGame->courseSelection;
    // LoadCourseNames writes into the selection as the search goes, so the old one is kept to put
    // back when no course has the game's 16-byte key.
    const CourseSelection kept = selection;
    bool found = false;
    const int32_t count = GetCourseCount();
    for (int32_t i = 0; i < count && !found; ++i)
      found = selection.LoadCourseNames(static_cast<uint16_t>(i)) &&
              std::memcmp(selection.courseGuid, GameBytes() + kGuidAt, kGuidBytes) == 0;
    if (!found) {
      selection = kept;
      Tell(gHeyYaNeedToBuyThatCourse);
      // With the record blanked, VornTeeOff has no event to start until another game is chosen.
      gVornGame = VornGameRecord{};
    }
  } else if (golfer < 0) {
    // The texts may be null, and a std::string must not be made from a null pointer.
    const std::string text = std::string(gMissingGolferPrefix ? gMissingGolferPrefix : "") + pro +
                             (gGolferNotAvailable ? gGolferNotAvailable : "");
    Tell(text.c_str());
    gVornGame = VornGameRecord{};
  }
  // Redraws the page with whatever the choice has changed.
  if (gVornScreen) {
    gVornScreen->Hide(0);
    gVornScreen->Show(0);
  }
  return 0;
}

int32_t VornTeeOff(GenericControl *) {
  if (!gVornGameList || !gVornGameList->Selected()) {
    Tell(gSelectGameFirstStr);
    return 0;
  }
  // A row can be selected while its game was refused, so the record is tested as well as the list.
  if (gVornGame.eventNumber == 0 || !gCurrentGame) return 0;
  GameModeBase *game = gCurrentGame;
  game->localPlayer = 0;
  game->courseSelection.SetCurrentPlayerIndex(0);
  // Two seats: the local player in 0 and the professional in kPro.
  game->SetupForPlayerCount(2);
  game->SetNetworkGame(1);
  if (GolfPlayer *first = Seat(0)) PutText(reinterpret_cast<uint8_t *>(first->record.name), sizeof first->record.name, gNetPlayerName);
  // The record names its last round; the game counts its rounds, which the
  // standings compare with the holes played from round 0.
  CourseSelection &cs = game->courseSelection;
  // Rounds count from 0 in the record: a last round of 2 makes three rounds, and a negative one
  // makes a single round.
  cs.roundCount = static_cast<uint16_t>(gVornGame.lastRound >= 0 ? gVornGame.lastRound + 1 : 1);
  cs.currentRound = static_cast<uint16_t>(gVornGame.firstRound >= 0 ? gVornGame.firstRound : 0);
  const int8_t firstHole = gVornGame.holeList[0];
  // Holes count from 0 to 17; anything else keeps the starting hole already set.
  if (firstHole >= 0 && firstHole < 18) cs.firstHole = cs.currentHole = static_cast<uint16_t>(firstHole);

  SessionRecord &r = gNetGameRecord;
  r.bytes[SessionRecord::kRoundsAt] = static_cast<uint8_t>(gVornGame.lastRound);
  PutText(r.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes,
          reinterpret_cast<const char *>(GameBytes() + vorn_entry::kDisplayNameAt));
  FillCourseFields(r);
  char author[512] = {};
  // A course without a readable author still gets a text in the field.
  if (!GetCourseVideoSpec() || !ReadCourseAuthor(&gCourseSpec, author)) std::snprintf(author, sizeof author, "unknown");
  PutText(r.bytes + SessionRecord::kAuthorAt, SessionRecord::kAuthorBytes, author);
  Put32(r.bytes + SessionRecord::kGroupIdAt, gVornGame.eventNumber);
  // The id depends on nothing but the player's name, so the same name gives the same id each time.
  Put32(r.bytes + SessionRecord::kGameIdAt, Md4Fold32(gNetPlayerName, std::strlen(gNetPlayerName)));
  // The copy has to wait until the shared fields are complete; after it the two records differ
  // only in the name, the game's in one and the player's in the other.
  gNetPlayerRecord = r;
  PutText(gNetPlayerRecord.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, gNetPlayerName);

  // The files are checked while the screen still stands and before the game is marked active, so a
  // failure can simply leave the service.
  if (!EnsureCourseFiles(true)) {
    LeaveVornService();
    return 0;
  }
  const bool tv = gVornTvModeButton && gVornTvModeButton->GetIndex() != 0;
  for (int seat : {0, kPro}) {
    // In TV mode the local golfer does not play, so his file is not needed.
    if (tv && seat == 0) continue;
    GolfPlayer *p = Seat(seat);
    if (!p || EnsureGolferFile(static_cast<int>(p->record.golferIndex), true, true, false) != 1) {
      LeaveVornService();
      return 0;
    }
  }
  gVornGame.noScoring = tv ? 1 : 0;
  if (tv) {
    // The professional plays alone in the local player's seat.
    const GolfPlayer *pro = Seat(kPro);
    // The professional's index is read before his seat is reset below; seat 0 is then filled anew
    // from the roster with it.
    const uint32_t golfer = pro ? pro->record.golferIndex : 0;
    SeatRosterGolfer(0, golfer);
    if (GolfPlayer *first = Seat(0)) first->record.flags &= ~kGolferSelected;
    ResetSeat(kPro);
    ResetOrder();
  }

  game->gameActive = 1;
  gCommStage = kCommStageGame;
  // Has to be set before the delete below, or the destructor would shut down the comm layer that
  // the game is about to use.
  gVornStarting = 1;
  if (gCommManager) {
    gCommManager->SetAcceptingPlayers(0);
    gCommManager->RebuildPlayerList(1);
  }
  FrontEnd().stopAmbienceAndMusic();
  FrontEnd().checkGameMusic();
  DeleteMenuLight();
  UiScreen *screen = gCurrentScreen;
  gCurrentScreen = nullptr;
  delete screen;
  // Comes last, when the menu's screen is gone and both session records are complete.
  game->StartGame();
  return 0;
}

// ---- the screen ---------------------------------------------------------------------------------

VornScreen::VornScreen() : ZelMenu("VORNBack.dct", nullptr, 0, 0, MainArchive(), 1, 0) {
  // The screen makes itself current while it is being built, ahead of the assignment in
  // OpenVornScreen.
  gCurrentScreen = this;
  // From here on, leaving the service ends in the main menu unless VornToMainMenu clears this
  // first.
  gExitToMainMenu = 1;
  gNetScreenShown = 1;
  CopyBackgroundToPage();
  if (auto *hotspot = new (std::nothrow) HotspotButton(this, 0, 27, 3, kShown, 0, nullptr)) {
    hotspot->SetRect(50, 20, 260, 190);
    hotspot->SetAction(VornToMainMenu);
    // A result other than 0 means that the screen did not take the control, which then has to be
    // deleted here. The list and the choice button follow the same rule and leave a null pointer
    // behind.
    if (AddControl(hotspot) != 0)
      delete hotspot;
    else
      SetControlHelp(hotspot, gGoMainMenuHelp, -1, -1);
  }
  AddMenuText(this, 12, 555, gStrBack, kFont26, kFnpLeft, kMenuButtonColours, VornBack, gCancelHelp);
  AddMenuText(this, 780, 555, gStrTeeOff, kFont26, kFnpRight, kMenuButtonColours, VornTeeOff, gTeeOffHelp);

  auto *list = new (std::nothrow) TreeListBox(155, 348, 8, frontEndFonts_[kHal10], this, 0x1A8, 0, 0, kUiKindListBox,
                                              kShown, kStyleOwnItemText, 11);
  if (list && AddControl(list) != 0) {
    delete list;
    list = nullptr;
  }
  gVornGameList = list;
  if (list) {
    // Reaches from the list's left edge at 155 to 716, which makes it 561 wide.
    list->SetWidth(716 - 155);
    list->SetListAction(VornGameSelected);
    list->ReleaseSound();
  }

  // The texts (numbered from 1) up to the first empty one; the list handed
  // on always ends.
  constexpr int kTvChoices = sizeof gTvModeButtonStr / sizeof gTvModeButtonStr[0];
  // Static, so the array handed to the button outlives this constructor. For the same reason it
  // still holds the last visit's entries and is cleared before it is filled.
  static const char *choices[kTvChoices + 1];
  for (auto &c : choices) c = nullptr;
  for (int i = 0; i < kTvChoices && gTvModeButtonStr[i] && gTvModeButtonStr[i][0]; ++i) choices[i] = gTvModeButtonStr[i];
  auto *tv = new (std::nothrow) DialogChoiceButton(245, 528, choices, SizeFont(kFont14), nullptr, 0, 0,
                                                   kShown, kMenuButtonColours.normal, kMenuButtonColours.normal);
  if (tv && AddControl(tv) != 0) {
    delete tv;
    tv = nullptr;
  }
  gVornTvModeButton = tv;
  if (tv) {
    tv->SetColours(kMenuButtonColours.normal, kMenuButtonColours.disabled, kMenuButtonColours.focused, kMenuButtonColours.pressed);
    SetControlHelp(tv, gTvModeHelp, -1, -1);
  }
}

VornScreen::~VornScreen() {
  gNetScreenShown = 0;
  DeleteMenuLight();
  // The globals are cleared before the service is left, so nothing called from there reaches the
  // screen or its controls through them.
  gVornScreen = nullptr;
  gVornGameList = nullptr;
  gVornTvModeButton = nullptr;
  if (!gVornStarting) {
    // When VornTeeOff or VornToMainMenu deletes the screen this is already null; it matters when
    // the screen is deleted some other way.
    if (gCurrentScreen == this) gCurrentScreen = nullptr;
    LeaveVornService();
  }
}

void VornScreen::Show(int32_t) {
  // The base draws the page first, because the message goes on top of it. The argument is ignored
  // and 0 is passed on.
  ZelMenu::Show(0);
  if (!gVornMotd[0]) return;
  FnpSetFont(frontEndFonts_[kHal10], &gPageWorlds[gWorkPage], kFnpLeft, 0xFF000000, 0, 0, 0, 0);
  FnpDrawTextBox(0, gVornMotd, &kMotdBox, FnpLineHeight());
  JW_AddDirtyRect(&kMotdBox);
}

int32_t VornScreen::OnKeyDown(uint32_t key) {
  // The base gets the key first; an Escape it does not use does the same as the Back button.
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEscape) {
    StartNetworkPlay(0);
    return 1;
  }
  return 0;
}
