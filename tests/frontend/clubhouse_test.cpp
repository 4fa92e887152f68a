// The network clubhouse on a started display over the data tool's courses:
// the host's pick buttons, the settings summary, the player-list message,
// the checks every block from a peer passes, and the start handshake's
// failures on the test clock. No comm layer runs here: the host's own id is
// 0, and the messages of the other players are put into the game-level
// queue as the comm thread would.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "course_screen_fixture.h"
#include "frontend/main_menu.h"
#include "frontend/clubhouse/clubhouse_messages.h"
#include "frontend/clubhouse/clubhouse_screen.h"
#include "frontend/lobby/net_fonts.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "game/online/net_records.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "game/flow/course_selection.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/comm/comm_thread.h"
#include "net/session/net_session.h"
#include "net/sockets/csock.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"
#include "sys/message_queue.h"
#include "support/idle_session.h"
#include "ui/controls/image_button.h"

namespace {

using coursetest::Screens;

std::vector<std::string> gDebug;

std::vector<std::string> Texts(const TreeListBox *list) {
  std::vector<std::string> out;
  for (TreeListItem *i = list ? list->Items() : nullptr; i; i = i->next) out.push_back(i->Text());
  return out;
}

uint8_t *Info(uint32_t id, const char *name, uint16_t value) {
  auto *b = static_cast<uint8_t *>(AllocCommData(sizeof(PlayerInfo)));
  PlayerInfo info{};
  info.id = id;
  info.golferValue = value;
  std::snprintf(info.name, sizeof info.name, "%s", name);
  std::memcpy(b, &info, sizeof info);
  return b;
}

// A block as the comm thread hands it over: sender, length, the message.
uint8_t *FromPeer(uint32_t sender, const std::vector<uint8_t> &message, uint32_t extra = 0) {
  const auto n = static_cast<uint32_t>(message.size());
  auto *b = static_cast<uint8_t *>(AllocCommData(8 + n + extra));
  std::memset(b, 0, 8 + n + extra);
  std::memcpy(b, &sender, 4);
  std::memcpy(b + 4, &n, 4);
  if (n) std::memcpy(b + 8, message.data(), n);
  return b;
}

std::vector<uint8_t> StartBytes(uint32_t size, uint32_t code, uint32_t mode, uint32_t recipient) {
  std::vector<uint8_t> m(size, 0);
  if (size >= 4) std::memcpy(m.data(), &code, 4);
  if (size >= 28) std::memcpy(m.data() + 24, &mode, 4);
  if (size >= 32) std::memcpy(m.data() + 28, &recipient, 4);
  return m;
}

// A packed field's value (gtest binds references).
template <class T>
T Value(T v) {
  return v;
}

int gSessionsMade = 0, gGamesWithdrawn = 0;
struct WithdrawCountingSession : IdleSession {
  void StopHosting() override { ++gGamesWithdrawn; }
};

bool Enabled(const ImageButton *b) { return b && (b->flags_ & kUiEnabled); }

class Clubhouse : public Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    gDebug.clear();
    gClubhouseDebugHook = [](const char *text) { gDebug.emplace_back(text); };
    if (!gMessageQueue) {
      gMessageQueue = new MessageQueue;
      ownQueue_ = true;
    }
    InitBuiltInGolfers();  // the golfers' files are found
    InstallPlayerServices();
    Use(0, "HARROW", 1);
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", "Marnie");
    now_ = 0x70000000u;  // far from 0: the deadlines wrap nowhere near
    clock_.now = [this] { return now_; };
    clock_.sleep = [this](uint32_t ms) { now_ += ms; };
    PLAT_SetTestClock(&clock_);
    gCurrentNetGame = SessionRecord{};
  }
  void TearDown() override {
    PLAT_SetTestClock(nullptr);
    gGameComm.sessionHostId = nullptr;
    ClearGameQueue();
    if (ownQueue_) {
      delete gMessageQueue;
      gMessageQueue = nullptr;
    }
    gClubhouseDebugHook = nullptr;
    Screens::TearDown();
    gExitToMainMenu = 0;
    gCommStage = kCommStageNone;
  }
  void Join(uint32_t id, const char *name, uint16_t value = 12) {
    uint8_t *b = Info(id, name, value);
    HostPlayerJoined(b);
    FreeCommData(b);
  }
  // The Pro Shop row of the player, selected, moved onto the tee.
  void ToTee(uint32_t id) {
    TreeListItem *item = gProShopList->FindItemByData(id);
    ASSERT_NE(item, nullptr);
    item->Select();
    AddPlayerClicked(nullptr);
  }
  std::vector<uint8_t> GolferImage() {
    std::vector<uint8_t> m(kGolferBlockBytes, 0);
    const uint32_t code = kClubMsgGolfer, count = 1;
    std::memcpy(m.data(), &code, 4);
    std::memcpy(m.data() + 4, &count, 4);
    GolferRecord &r = gCurrentGame->playerGroup->players[0]->record;
    JW_MemCursor cursor{m.data() + 8, m.data() + m.size()};
    EXPECT_EQ(r.SaveToMemory(&cursor), 0);
    m.resize(static_cast<size_t>(cursor.pos - m.data()));
    return m;
  }
  // The host's start message as it would reach seat `recipient`: the current
  // game's state behind the header.
  std::vector<uint8_t> StartMessageFor(uint32_t recipient) {
    for (GolfPlayer *p : gCurrentGame->playerGroup->players) p->record.golferIndex = 7;  // a golfer with files
    std::vector<uint8_t> m = StartBytes(kStartMessageBytes, kClubMsgStart, gCurrentGame->GetGameMode(2), recipient);
    JW_MemCursor cursor{m.data() + kStartStateAt, m.data() + m.size()};
    EXPECT_EQ(gCurrentGame->SaveGameToMemory(&cursor), 0);
    return m;
  }
  uint32_t now_ = 0;
  PlatTestClock clock_;
  bool ownQueue_ = false;
};

TEST_F(Clubhouse, ThePickButtonsFollowTheListsAndTheMode) {
  OpenHostClubhouse();
  ASSERT_NE(gClubhouseScreen, nullptr);
  EXPECT_EQ(gCommStage.load(), kCommStageClubhouse);
  ASSERT_EQ(Texts(gOnTheTeeList).size(), 1u);
  EXPECT_FALSE(gOnTheTeeList->Items()->Enabled());  // the host's own entry
  gOnTheTeeList->Items()->Select();
  UpdatePickButtons();
  EXPECT_FALSE(Enabled(gRemovePlayerButton));
  EXPECT_FALSE(Enabled(gAddPlayerButton));

  for (uint32_t id : {5u, 6u, 7u, 8u}) Join(id, ("P" + std::to_string(id)).c_str());
  EXPECT_EQ(Texts(gProShopList), (std::vector<std::string>{"P5 (12)", "P6 (12)", "P7 (12)", "P8 (12)"}));
  EXPECT_TRUE(Enabled(gAddPlayerButton));  // the newcomer is selected
  for (uint32_t id : {5u, 6u, 7u}) ToTee(id);
  EXPECT_EQ(Texts(gOnTheTeeList).size(), 4u);
  gProShopList->FindItemByData(8)->Select();
  UpdatePickButtons();
  EXPECT_FALSE(Enabled(gAddPlayerButton)) << "a fifth player";
  AddPlayerClicked(nullptr);
  EXPECT_EQ(Texts(gOnTheTeeList).size(), 4u);

  // The host's row never leaves the tee; another's does.
  gOnTheTeeList->Items()->Select();
  RemovePlayerClicked(nullptr);
  EXPECT_EQ(Texts(gOnTheTeeList).size(), 4u);
  gOnTheTeeList->FindItemByData(7)->Select();
  UpdatePickButtons();
  EXPECT_TRUE(Enabled(gRemovePlayerButton));
  RemovePlayerClicked(nullptr);
  EXPECT_EQ(Texts(gOnTheTeeList).size(), 3u);

  // Match play: two on the tee is all; a double click then only updates.
  static_cast<coursetest::ModeGame *>(gCurrentGame)->mode_ = 8;
  gOnTheTeeList->FindItemByData(6)->Select();
  RemovePlayerClicked(nullptr);
  ASSERT_EQ(Texts(gOnTheTeeList).size(), 2u);
  TreeListItem *p8 = gProShopList->FindItemByData(8);
  p8->Select();
  gProShopList->button_ = 8;
  ProShopListClicked(p8);
  EXPECT_EQ(Texts(gOnTheTeeList).size(), 2u);
  EXPECT_FALSE(Enabled(gAddPlayerButton));
}

TEST_F(Clubhouse, TheSummaryShowsItsLinesOnConsecutiveRows) {
  SessionRecord r{};
  WireText(r.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, "Sunday fourball");
  GolferRecord &first = gCurrentGame->playerGroup->players[0]->record;
  first.windSetting = 0;
  first.fairwaySetting = 1;
  first.greenSetting = 1;
  first.lieSetting = 0;
  char lines[kSummaryLines][kSummaryLineBytes];
  FormatGameSummary(r, lines);
  EXPECT_STREQ(lines[0], "Sunday fourball");
  EXPECT_EQ(std::string(lines[1]), std::string(gLevels[1]) + "-" + gNetMode[1]);
  EXPECT_STREQ(lines[2], "");  // no shot clock
  EXPECT_STREQ(lines[3], gCalmWindStr);
  EXPECT_STREQ(lines[4], "");
  // A wind is one phrase of words with a blank between each.
  first.windSetting = 2;
  first.gustSetting = 1;
  FormatGameSummary(r, lines);
  EXPECT_EQ(std::string(lines[3]), std::string(gStrongWindStr) + " " + gGustingWindStr + " " + gWindWindStr);
  first.windSetting = 0;
  FormatGameSummary(r, lines);
  int32_t rows[kSummaryLines];
  SummaryRows(lines, rows);
  EXPECT_EQ(rows[0], 320);
  EXPECT_EQ(rows[1], 333);
  EXPECT_EQ(rows[2], -1);
  EXPECT_EQ(rows[3], 346);
  EXPECT_EQ(rows[4], -1);
  EXPECT_EQ(rows[5], 359);
  EXPECT_EQ(rows[6], 372);

  // The course line loses its last separator; a shot clock shows.
  first.fairwaySetting = 0;
  first.greenSetting = 2;
  WirePut32(r.bytes + SessionRecord::kShotClockAt, 0x80000000u | 45);
  FormatGameSummary(r, lines);
  EXPECT_EQ(std::string(lines[4]), std::string(gDryFairwaysStr) + ", " + gSlowGreensStr);
  EXPECT_STREQ(lines[2], "45s shot clock");

  // A peer's level or mode outside the tables shows nothing; a long name is cut.
  WirePut16(r.bytes + SessionRecord::kLevelAt, 9);
  WirePut16(r.bytes + SessionRecord::kGameTypeAt, 40);
  WireText(r.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, std::string(31, 'x').c_str());
  FormatGameSummary(r, lines);
  EXPECT_STREQ(lines[1], "");
  EXPECT_EQ(std::strlen(lines[0]), 31u);

  // A game of a group shows "group/game": two long names are cut at the
  // line's width.
  std::unique_ptr<NetSessionBase> session(CreateNetSession(0));
  ASSERT_NE(session, nullptr);
  SessionRecord group{};
  WirePut32(group.bytes + SessionRecord::kGroupIdAt, 900);
  WireText(group.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, std::string(31, 'g').c_str());
  session->AddRecord(group);
  NetSessionBase *const kept = gNetSession;
  gNetSession = session.get();
  WirePut32(r.bytes + SessionRecord::kGameIdAt, 17);
  WirePut32(r.bytes + SessionRecord::kGroupIdAt, 900);
  FormatGameSummary(r, lines);
  gNetSession = kept;
  EXPECT_EQ(std::string(lines[0]), std::string(31, 'g') + "/" + std::string(kSummaryLineBytes - 33, 'x'));
}

TEST_F(Clubhouse, TheListMessageKeepsBothListsAndNamesWithParentheses) {
  OpenHostClubhouse();
  Join(5, "Al (Jr)", 7);
  Join(6, "Bea", 300);
  ToTee(6);
  uint32_t size = 0;
  uint8_t *message = BuildRosterMessage(gProShopList, gOnTheTeeList, &size);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(size, 8u + 3 * 26);
  std::vector<PlayerInfo> got;
  PlayerInfo info;
  for (uint32_t k = 0; RosterEntry(message, size, k, &info); ++k) got.push_back(info);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(Value(got[0].id), 5u);
  EXPECT_STREQ(got[0].name, "Al (Jr)");
  EXPECT_EQ(Value(got[0].golferValue), 7);
  EXPECT_EQ(Value(got[0].flags), 0u);
  EXPECT_STREQ(got[1].name, "Marnie");
  EXPECT_EQ(Value(got[1].flags), kRosterFlagOnTee);
  EXPECT_EQ(Value(got[2].id), 6u);
  EXPECT_EQ(Value(got[2].golferValue), 300);
  // A count larger than the block holds reads only what is there.
  WirePut32(message + 4, 1000);
  uint32_t n = 0;
  while (RosterEntry(message, size, n, &info)) ++n;
  EXPECT_EQ(n, 3u);

  // A guest's lists from it.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  OpenGuestClubhouse();
  WirePut32(message + 4, 3);
  GuestSetPlayerList(message);
  EXPECT_EQ(Texts(gProShopList), (std::vector<std::string>{"Al (Jr) (7)"}));
  EXPECT_EQ(Texts(gOnTheTeeList), (std::vector<std::string>{"Marnie (0)", "Bea (300)"}));
}

TEST_F(Clubhouse, StartAndGolferBlocksAreTakenOnlyInTheirForm) {
  struct Case {
    const char *what;
    uint8_t *block;
    bool ok;
  };
  const Case starts[] = {
      {"whole", FromPeer(1, StartBytes(7500, 0x704, 0, 2)), true},
      {"short", FromPeer(1, StartBytes(7499, 0x704, 0, 2)), false},
      {"long", FromPeer(1, StartBytes(7501, 0x704, 0, 2)), false},
      {"foreign code", FromPeer(1, StartBytes(7500, 0x71A, 0, 2)), false},
      {"index 4", FromPeer(1, StartBytes(7500, 0x704, 0, 4)), false},
      {"mode 5", FromPeer(1, StartBytes(7500, 0x704, 5, 0)), false},
      {"mode 40", FromPeer(1, StartBytes(7500, 0x704, 40, 0)), false},
  };
  for (const Case &c : starts) {
    StartMessage s;
    EXPECT_EQ(ReadStartMessage(c.block, &s), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(s.recipient, 2u);
      EXPECT_EQ(s.stateBytes, 7468u);
    }
    FreeCommData(c.block);
  }
  // A length word past the block's end is refused before anything is read.
  uint8_t *lying = FromPeer(1, StartBytes(100, 0x704, 0, 0));
  const uint32_t claimed = 7500;
  std::memcpy(lying + 4, &claimed, 4);
  StartMessage s;
  EXPECT_FALSE(ReadStartMessage(lying, &s));
  FreeCommData(lying);

  std::vector<uint8_t> golfer = GolferImage();
  std::vector<uint8_t> big(2001, 0);
  std::memcpy(big.data(), golfer.data(), 8);
  const Case golfers[] = {
      {"image", FromPeer(5, golfer), true},
      {"2001 bytes", FromPeer(5, big), false},
      {"header only", FromPeer(5, std::vector<uint8_t>(golfer.begin(), golfer.begin() + 8)), false},
      {"foreign code", FromPeer(5, StartBytes(200, 0x704, 0, 0)), false},
  };
  for (const Case &c : golfers) {
    GolferMessage g;
    EXPECT_EQ(ReadGolferMessage(c.block, &g), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(g.imageBytes, golfer.size() - 8);
    }
    FreeCommData(c.block);
  }
}

TEST_F(Clubhouse, AGuestTakesTheHostsMessagesOnly) {
  gGameComm.sessionHostId = [] { return 1u; };
  OpenGuestClubhouse();
  NetClubhouse *screen = gClubhouseScreen;
  ASSERT_NE(screen, nullptr);
  // Another member's start message and leave notice: dropped.
  gMessageQueue->PostBack(0x704, reinterpret_cast<uintptr_t>(FromPeer(3, StartBytes(7500, 0x704, 0, 1))), 0);
  screen->Update();
  gMessageQueue->PostBack(0x1413, 0, 3);
  screen->Update();
  EXPECT_EQ(gClubhouseScreen, screen);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(gDebug.size(), 2u);
  // The host's start message of the wrong size: dropped as well.
  gMessageQueue->PostBack(0x704, reinterpret_cast<uintptr_t>(FromPeer(1, StartBytes(7000, 0x704, 0, 1))), 0);
  screen->Update();
  EXPECT_EQ(gClubhouseScreen, screen);
  EXPECT_TRUE(boxes_.empty());
  // The host leaving the guest out: told, and the clubhouse left.
  gMessageQueue->PostBack(0x1413, 0, 1);
  screen->Update();
  EXPECT_EQ(boxes_, (std::vector<std::string>{gLeftWithoutYouStr}));
  EXPECT_EQ(gClubhouseScreen, nullptr);
  EXPECT_EQ(gCommStage.load(), kCommStageNone);
}

TEST_F(Clubhouse, TheHandshakeFailsAsItShould) {
  // Too few players for the mode: the clubhouse stays.
  gCurrentGame->SetMinPlayers(2);
  OpenHostClubhouse();
  auto *host = dynamic_cast<HostClubhouse *>(gClubhouseScreen);
  ASSERT_NE(host, nullptr);
  host->StartGameHandshake();
  EXPECT_EQ(boxes_, (std::vector<std::string>{gNotEnoughPlayers2}));
  EXPECT_EQ(host->startFailed, 1u);
  EXPECT_EQ(gHandshakeBusy, 0u);
  EXPECT_EQ(gClubhouseScreen, host);

  // The host off the tee.
  gCurrentGame->SetMinPlayers(1);
  boxes_.clear();
  Join(5, "Bea");
  ToTee(5);
  gOnTheTeeList->RemoveItem(gOnTheTeeList->Items());
  host->StartGameHandshake();
  EXPECT_EQ(boxes_, (std::vector<std::string>{gSelfNotIncluded}));
  EXPECT_EQ(gClubhouseScreen, host);

  // A guest whose player count differs from the host's.
  gOnTheTeeList->AddItemFirst("Marnie (0)", 0);
  boxes_.clear();
  std::vector<uint8_t> golfer = GolferImage();
  const uint32_t three = 3;
  std::memcpy(golfer.data() + 4, &three, 4);
  gMessageQueue->PostBack(0x71A, reinterpret_cast<uintptr_t>(FromPeer(5, golfer)), 0);
  host->StartGameHandshake();
  EXPECT_EQ(boxes_, (std::vector<std::string>{gPlayersNotSetup}));
  EXPECT_EQ(gClubhouseScreen, host);

  // Silence: 60 seconds after the last traffic (a dropped block renews it).
  boxes_.clear();
  gExitToMainMenu = 0;
  const uint32_t began = now_;
  gMessageQueue->PostBack(0x71A, reinterpret_cast<uintptr_t>(FromPeer(5, std::vector<uint8_t>(2100, 0))), 0);
  host->StartGameHandshake();
  EXPECT_EQ(boxes_, (std::vector<std::string>{gDidNotRespond}));
  EXPECT_GE(now_ - began, 60000u);
  EXPECT_LT(now_ - began, 60500u);
  EXPECT_EQ(gCommStage.load(), kCommStageNone);  // left
}

TEST_F(Clubhouse, TheReadyCheckGivesUpAfterNinetySecondsWithoutAnswer) {
  OpenHostClubhouse();
  auto *host = dynamic_cast<HostClubhouse *>(gClubhouseScreen);
  Join(5, "Bea");
  ToTee(5);
  gExitToMainMenu = 0;
  gMessageQueue->PostBack(0x71A, reinterpret_cast<uintptr_t>(FromPeer(5, GolferImage())), 0);
  const uint32_t began = now_;
  host->StartGameHandshake();
  EXPECT_TRUE(boxes_.empty());
  ASSERT_FALSE(gDebug.empty());
  EXPECT_EQ(gDebug.back(), "Timed out waiting for players to report ready");
  EXPECT_GE(now_ - began, 90000u);
  EXPECT_EQ(gCommStage.load(), kCommStageNone);  // left
  EXPECT_EQ(gCurrentGame->playerGroup->players[1]->netPlayerId, 5u);
  EXPECT_EQ(gCurrentGame->localPlayer, 0u);
}

TEST_F(Clubhouse, ThreeOnTheTeeWaitSixtySecondsForTheirConnectionsToEachOther) {
  OpenHostClubhouse();
  auto *host = dynamic_cast<HostClubhouse *>(gClubhouseScreen);
  ASSERT_NE(host, nullptr);
  Join(5, "Bea");
  ToTee(5);
  Join(6, "Cy");
  ToTee(6);
  gExitToMainMenu = 0;
  const uint32_t began = now_;
  ClubhouseTeeOffClicked(nullptr);
  EXPECT_EQ(host->waitingForPlayers, 1u);
  EXPECT_EQ(gHandshakeBusy, 0u) << "the start waits for the connections";
  ClubhouseTeeOffClicked(nullptr);  // a second press while waiting: nothing
  EXPECT_EQ(host->readyDeadline, began + 60000);
  now_ = began + 59999;
  host->Update();
  EXPECT_EQ(gClubhouseScreen, host);
  EXPECT_TRUE(boxes_.empty());
  now_ = began + 60000;
  host->Update();
  EXPECT_EQ(boxes_, (std::vector<std::string>{gConnectAllTimeout}));
  EXPECT_EQ(gCommStage.load(), kCommStageNone);  // left
}

TEST_F(Clubhouse, AnInternetTournamentsHostAloneStartsWithoutWaiting) {
  Use(6, "HARROW", 1);
  std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", "Ann");  // a sample network golfer
  OpenHostClubhouse();
  auto *host = dynamic_cast<HostClubhouse *>(gClubhouseScreen);
  ASSERT_NE(host, nullptr);
  // Without its name the tournament is not ready: nothing happens.
  host->StartGameHandshake();
  EXPECT_EQ(gHandshakeBusy, 0u);
  EXPECT_EQ(gGameStartedHere, 0u);

  WireText(gCurrentNetGame.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, "Winter Open");
  const uint32_t began = now_;
  host->StartGameHandshake();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(gGameStartedHere, 1u);
  EXPECT_EQ(gCommStage.load(), kCommStageGame);
  EXPECT_LT(now_ - began, 1000u) << "no golfer wait and no ready check";
  EXPECT_EQ(gCurrentGame->IsNetworkGame(), 1u);
  EXPECT_EQ(gCurrentGame->gameActive, 1u);
  gGameStartedHere = 0;
  gHandshakeBusy = 0;
}

TEST_F(Clubhouse, AGuestSetsTheGameUpAndAnswersTheReadyCheck) {
  gGameComm.sessionHostId = [] { return 1u; };
  gCurrentGame->courseSelection.SetCurrentCourse(0, "HARROW");
  const std::vector<uint8_t> start = StartMessageFor(2);
  OpenGuestClubhouse();
  NetClubhouse *screen = gClubhouseScreen;
  ASSERT_NE(screen, nullptr);
  // The host's start and, while the guest waits, its question.
  gMessageQueue->PostBack(0, kClubMsgAreYouReady, 1);
  gMessageQueue->PostBack(kClubMsgStart, reinterpret_cast<uintptr_t>(FromPeer(1, start)), 0);
  // The question came first: a guest not yet set up drops it.
  screen->Update();
  screen->Update();
  EXPECT_EQ(gGuestGameStarted, 0u);
  EXPECT_EQ(gClubhouseScreen, nullptr) << "no question within 20 s";
  EXPECT_EQ(boxes_, (std::vector<std::string>{gGameSetupFailed}));

  // Again, in order: set up as seat 2 and answered.
  boxes_.clear();
  OpenGuestClubhouse();
  screen = gClubhouseScreen;
  gMessageQueue->PostBack(kClubMsgStart, reinterpret_cast<uintptr_t>(FromPeer(1, start)), 0);
  gMessageQueue->PostBack(0, kClubMsgAreYouReady, 3);  // another member's: no answer
  gMessageQueue->PostBack(0, kClubMsgAreYouReady, 1);
  const uint32_t began = now_;
  screen->Update();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(gGuestGameStarted, 1u);
  EXPECT_EQ(gCommStage.load(), kCommStageGame);
  EXPECT_LT(now_ - began, 20000u);
  ASSERT_NE(gCurrentGame, nullptr);
  EXPECT_EQ(gCurrentGame->localPlayer, 2u);
  EXPECT_EQ(gCurrentGame->IsNetworkGame(), 1u);
  EXPECT_STREQ(gCurrentGame->courseSelection.courseFullName, "HARROW");
  gGuestGameStarted = 0;
}

TEST_F(Clubhouse, AGuestGivesUpTwentySecondsAfterTheStartWithoutAQuestion) {
  gGameComm.sessionHostId = [] { return 1u; };
  gCurrentGame->courseSelection.SetCurrentCourse(0, "HARROW");
  const std::vector<uint8_t> start = StartMessageFor(1);
  OpenGuestClubhouse();
  gMessageQueue->PostBack(kClubMsgStart, reinterpret_cast<uintptr_t>(FromPeer(1, start)), 0);
  const uint32_t began = now_;
  gClubhouseScreen->Update();
  EXPECT_EQ(boxes_, (std::vector<std::string>{gGameSetupFailed}));
  EXPECT_GE(now_ - began, 20000u);
  EXPECT_LT(now_ - began, 20500u);
  EXPECT_EQ(gClubhouseScreen, nullptr);
  EXPECT_EQ(gCommStage.load(), kCommStageNone);
}

TEST_F(Clubhouse, TheLobbyAndTheClubhouseShareOneCopyOfTheirFonts) {
  OpenHostClubhouse();
  ASSERT_NE(gNetSmallFont, 0u);
  ASSERT_NE(gNetSubtitleFont, 0u);
  const JW_Handle small = gNetSmallFont, subtitle = gNetSubtitleFont;
  OpenGuestClubhouse();
  EXPECT_EQ(gNetSmallFont, small);
  EXPECT_EQ(gNetSubtitleFont, subtitle);
  FreeSharedNetFonts();
  EXPECT_EQ(gNetSmallFont, 0u);
}

// The lists write in the screen's own 12-point font. A size font's number
// taken for a font handle names whatever font was loaded that many fonts
// ago: in the program's long run of loaded fonts, one that draws nothing.
TEST_F(Clubhouse, BothClubhousesListsWriteInTheScreensSmallFont) {
  for (const bool host : {true, false}) {
    if (host)
      OpenHostClubhouse();
    else
      OpenGuestClubhouse();
    ASSERT_NE(gClubhouseScreen, nullptr);
    const JW_Handle small = gClubhouseScreen->SizeFont(kFont12);
    ASSERT_NE(small, 0u);
    for (TreeListBox *list : {gProShopList, gOnTheTeeList, gLobbyChatList}) {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->listFont_, small) << (host ? "host" : "guest");
    }
  }
}

TEST_F(Clubhouse, TheChatLineLeavesRoomForTheNameAndEnterSendsOnlyText) {
  std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", "Fifteen Letters");
  OpenGuestClubhouse();
  ASSERT_NE(gClubChatBox, nullptr);
  EXPECT_EQ(gClubChatBox->maxLength_, 62u);
  // Enter with text sends the line (the box empties); an empty box lets
  // Enter go on to the screen, which leaves the box as it is.
  gClubChatBox->SetText("fore");
  EXPECT_EQ(gClubhouseScreen->OnKeyDown(kUiKeyEnter), 1);
  EXPECT_STREQ(gClubChatBox->Text(), "");
  gClubhouseScreen->OnKeyDown(kUiKeyEnter);
  EXPECT_STREQ(gClubChatBox->Text(), "");
  EXPECT_NE(gClubhouseScreen, nullptr);
}

// A LAN host's Esc: "no" keeps the clubhouse and its game; "yes" withdraws
// the game, ends the comm layer and goes back the LAN way on a fresh one
// (the golfer selection), not to the main menu. The process may then end
// with that layer up: it ends cleanly, the layer's threads stopped first.
// A guest whose host lets the link go: before it answered the join the
// game cannot be joined (a wrong password, a game under way); after it, the
// host closed the game.
TEST_F(Clubhouse, AGuestLeftByItsHostIsToldWhetherItHadJoined) {
  gMakeNetSession = [](int) -> NetSessionBase * { return new IdleSession; };
  CSock::SetPacingForTest(false);
  for (const bool answered : {false, true}) {
    SCOPED_TRACE(answered);
    boxes_.clear();
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&at), &length), 0);
    ASSERT_EQ(CreateCommLayer(kConnectLanTcp), 1);
    gCommManager->SetLocalPlayerName("Marnie");
    uint8_t wire[16] = {2, 0};
    std::memcpy(wire + 2, &at.sin_port, 2);
    std::memcpy(wire + 4, &at.sin_addr, 4);
    ASSERT_EQ(gCommManager->JoinHost(wire), 1);
    // The host by hand: it reads the join, answers it or not, and goes.
    const int joiner = accept(listener, nullptr, nullptr);
    ASSERT_GE(joiner, 0);
    uint8_t request[8 + kJoinRequestBytes];
    size_t got = 0;
    while (got < sizeof request) {
      const ssize_t n = recv(joiner, request + got, sizeof request - got, 0);
      ASSERT_GT(n, 0);
      got += static_cast<size_t>(n);
    }
    if (answered) {
      uint8_t reply[8 + kJoinReplyBytes] = {};
      const uint32_t head[2] = {kJoinReplyBytes, StreamSocket::kFrameControl}, type = kCtlJoinReply;
      std::memcpy(reply, head, 8);
      std::memcpy(reply + 8, &type, 4);
      PlayerInfo host{}, given{};
      host.id = 1;
      std::snprintf(host.name, sizeof host.name, "%s", "Host");
      given.id = 2;
      WritePlayerInfo(reply + 16, host);
      WritePlayerInfo(reply + 42, given);
      ASSERT_EQ(send(joiner, reply, sizeof reply, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof reply));
      for (int i = 0; i < 2000 && !gCommManager->HasJoined(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_EQ(gCommManager->HasJoined(), 1);
    }
    close(joiner);
    close(listener);
    gGameComm.sessionHostId = [] { return 1u; };
    OpenGuestClubhouse();
    for (int i = 0; i < 2000 && boxes_.empty() && gClubhouseScreen; ++i) {
      gClubhouseScreen->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_[0], answered ? std::string(gHostClosedStr)
                                  : std::string(GameText("gCantJoinStr", 0, "That game cannot be joined now.")));
    EXPECT_EQ(gClubhouseScreen, nullptr);
    DestroyCommLayer();
  }
  CSock::SetPacingForTest(true);
  gMakeNetSession = CreateNetSession;
}

TEST_F(Clubhouse, EscLeavesTheLanWayAndTheProcessEndsCleanlyOnTheNewLayer) {
  gSessionsMade = gGamesWithdrawn = 0;
  gMakeNetSession = [](int) -> NetSessionBase * {
    ++gSessionsMade;
    return new WithdrawCountingSession;
  };
  ASSERT_EQ(CreateCommLayer(kConnectLanTcp), 1);
  gCurrentGame->SetNetworkGame(1);
  OpenHostClubhouse();
  coursetest::gCalls.clear();

  answer_ = PLAT_IDNO;
  EXPECT_EQ(gClubhouseScreen->OnKeyDown(kUiKeyEscape), 1);
  EXPECT_EQ(boxes_, (std::vector<std::string>{gQuitNetGame}));
  EXPECT_NE(gClubhouseScreen, nullptr);
  EXPECT_EQ(gGamesWithdrawn, 0);
  EXPECT_EQ(gCommStage.load(), kCommStageClubhouse);

  answer_ = PLAT_IDYES;
  gClubhouseScreen->OnKeyDown(kUiKeyEscape);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(gGamesWithdrawn, 1);
  EXPECT_EQ(gSessionsMade, 2);
  EXPECT_NE(gCommManager, nullptr);
  EXPECT_EQ(gCommStage.load(), kCommStageNone);
  EXPECT_EQ(coursetest::gCalls.back(), "golfer select");
  EXPECT_EQ(dynamic_cast<MainMenuScreen *>(gCurrentScreen), nullptr);

  // A child that starts afresh (a forked one would hold no display thread
  // for the display's own exit to wait for).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
  DestroyCommLayer();
  gMakeNetSession = CreateNetSession;
}

TEST_F(Clubhouse, TheHostsClubhouseMatchesItsReviewedPicture) {
  WireText(gCurrentNetGame.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, "Sunday Fourball");
  WirePut32(gCurrentNetGame.bytes + SessionRecord::kShotClockAt, 45);
  OpenHostClubhouse();
  Join(5, "Otto", 9);
  Join(6, "Bea", 14);
  ToTee(5);
  char *line = static_cast<char *>(AllocCommData(32));
  std::snprintf(line, 32, "%s", "Otto: on the tee at last");
  AddLobbyChatLine(line);
  gClubhouseScreen->DrawAll(0);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/clubhouse_host.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_clubhouse_host.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

}  // namespace
