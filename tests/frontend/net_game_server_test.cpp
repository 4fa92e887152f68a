// Creating a game over the Internet against the game-server stand-in
// (tools/standin/game_server.*): the lobby's create row with a kept login,
// the create-game dialog and the game password's dialog driven as a player
// fills them, a tournament hosted as its own group record, and what the
// server was sent; and the login against the stand-in program's game server
// in a process of its own, a wrong password refused in the server's words.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "course/course_catalogue.h"
#include "course_screen_fixture.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "frontend/netgame/net_game.h"
#include "game/online/services/login_store.h"
#include "game/online/net_records.h"
#include "net/comm.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/session/internet_session.h"
#include "net/session/net_session.h"
#include "net/session/session_events.h"
#include "net/sockets/csock.h"
#include "platform/platform.h"
#include "standin/game_server.h"
#include "support/standin_process.h"
#include "sys/golf_prefs.h"
#include "ui/controls/push_button.h"

namespace {

std::vector<std::string> gOpened;
int gLoginDialogs = 0;
const char *gTyped = "Gull7";  // what the player types into the password's dialog
// What the player types into the account's dialog: none, and he leaves it.
const char *gAccountName = nullptr, *gAccountPassword = nullptr;
// How far the test clock moves at each idle frame: with 1, the login's
// 45-second wait ends after 45000 frames, so a reply that never comes fails
// the test instead of holding it.
uint32_t gClockPerFrame = 0;

// The player at the dialogs: the account's dialog is counted and filled in
// or left, the create-game dialog gets net mode 0 with a password, weather
// 2 and a name, the password's dialog the same password twice; every other
// frame runs the current screen's update.
int Player() {
  if (auto *d = dynamic_cast<LoginDialog *>(gCurrentScreen)) {
    if (!d->passwordForm_) {
      ++gLoginDialogs;
      if (gAccountPassword && d->user_ && d->password_ && d->ok_) {
        d->user_->SetText(gAccountName);
        d->password_->SetText(gAccountPassword);
        d->ok_->Fire();
      } else {
        d->EndDialog(1);
      }
    } else {
      if (d->user_) d->user_->SetText(gTyped);
      if (d->password_) d->password_->SetText(gTyped);
      if (d->ok_) d->ok_->Fire();
    }
    return 0;
  }
  if (CreateNetGameDialog *d = gCreateGameDialog; d && gCurrentScreen == d) {
    static_cast<ChoiceButton *>(d->controls_[2])->SetIndex(0);
    static_cast<ChoiceButton *>(d->controls_[4])->SetIndex(11);
    static_cast<ChoiceButton *>(d->controls_[8])->SetIndex(1);
    static_cast<ChoiceButton *>(d->controls_[9])->SetIndex(2);
    d->name_->SetText("Spring Cup");
    d->controls_[0]->Fire();
    return 0;
  }
  if (gCurrentScreen) gCurrentScreen->Update();
  if (gClockPerFrame) PLAT_Sleep(gClockPerFrame);  // the test clock's step
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return 0;
}

// The Internet lobby on HARROW's room against the game server at `host`,
// with a kept login; `connected` waits until the session's hello is there.
class InternetLobby : public coursetest::Screens {
 protected:
  template <class Connected>
  void Open(const std::string &host, const char *account, const char *password, Connected connected) {
    Use(1, "HARROW");
    gCurrentGame->SetNetworkGame(1);
    ASSERT_EQ(SetGameServerHost(0, host.c_str()), 1);
    gGolfPrefs.SetSaveLogin(1);
    ASSERT_TRUE(SaveLogin(account, password));
    // Each send would wait half a second on the test clock.
    CSock::SetPacingForTest(false);
    // The session's events reach the comm layer's queue, as the program
    // hands them on.
    gSessionEventSink = PostCommEvent;
    ASSERT_TRUE(CreateCommLayer(kConnectInternet));
    ASSERT_TRUE(connected());
    gOpened.clear();
    gLoginDialogs = 0;
    gTyped = "Gull7";
    gAccountName = gAccountPassword = nullptr;
    NetGameServices s;
    s.openHostClubhouse = [](int32_t) { gOpened.push_back("host"); };
    s.openGuestClubhouse = [](int32_t) { gOpened.push_back("guest"); };
    SetNetGameServices(&s);
    gLobbyHelpPending = 0;
    gLobbyFirstEntry = 1;
    OpenNetLobby(nullptr);
    ASSERT_NE(gNetLobbyScreen, nullptr);
    ASSERT_NE(gLobbyCourseList->FindItem(1), nullptr);
    gLobbyCourseList->FindItem(1)->Select();
    SetModalIdleStep(Player);
  }
  void TearDown() override {
    SetModalIdleStep(nullptr);
    SetNetGameServices(nullptr);
    EraseLogin();
    gGolfPrefs.SetSaveLogin(0);
    gLobbyLeavingToGolfers = 1;
    DestroyCommLayer();
    SetGameServerHost(1, nullptr);
    CSock::SetPacingForTest(true);
    gSessionEventSink = nullptr;
    std::memset(gHostedGamePassword, 0, sizeof gHostedGamePassword);
    Screens::TearDown();
  }
};

class InternetHosting : public InternetLobby {
 protected:
  void SetUp() override {
    Screens::SetUp();
    // Connected: the session's hello has reached the server.
    Open(server.HostText(), "Ace Ventura", "Birdie42", [this] { return server.WaitFor(36); });
  }
  gameserver::GameServer server{"birdie42"};
};

// A player who keeps no login, logged in once this run (the account
// manager's login leaves it for the run), is not asked again to host.
TEST_F(InternetHosting, TheRunsLoginServesTheGameServerToo) {
  EraseLogin();
  gGolfPrefs.SetSaveLogin(0);
  KeepSessionLogin("Ace Ventura", "birdie42");
  CreateNetGame();
  ForgetSessionLogin();
  EXPECT_EQ(gLoginDialogs, 0);
  EXPECT_EQ(gOpened, std::vector<std::string>{"host"});
}

// A kept login logs in without its dialog; net mode 0 over the Internet is
// hosted as a tournament whose record is the group record (group word 0);
// the password reaches the server only as its salted digest.
TEST_F(InternetHosting, AKeptLoginHostsATournamentAsItsGroupWithOnlyThePasswordsDigest) {
  CreateNetGame();
  EXPECT_EQ(gLoginDialogs, 0);
  ASSERT_EQ(gOpened, std::vector<std::string>{"host"});
  ASSERT_TRUE(server.WaitFor(3));
  const std::vector<gameserver::Received> log = server.Log();
  const gameserver::Received *hosted = nullptr;
  for (const gameserver::Received &r : log) {
    if (r.type == 3) hosted = &r;
    // No frame holds the game password, in any case.
    const std::string bytes(r.body.begin(), r.body.end());
    EXPECT_EQ(bytes.find("Gull7"), std::string::npos) << r.type;
    EXPECT_EQ(bytes.find("gull7"), std::string::npos) << r.type;
  }
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const gameserver::Received &r) { return r.type == 30; }));
  ASSERT_NE(hosted, nullptr);
  ASSERT_GE(hosted->body.size(), 4u + kSessionRecordBytes);
  SessionRecord sent{};
  std::memcpy(sent.bytes, hosted->body.data() + 4, kSessionRecordBytes);
  EXPECT_EQ(sent.GroupId(), 0u);
  EXPECT_EQ(WireGet16(sent.bytes + SessionRecord::kGameTypeAt), 0u);
  EXPECT_EQ(WireGet32(sent.bytes + SessionRecord::kShotClockAt), 0x8000003Cu);
  EXPECT_EQ(WireGet32(sent.bytes + SessionRecord::kWeatherAt), 0x222222u);
  EXPECT_TRUE(RecordHasPassword(sent));
  EXPECT_TRUE(CheckRecordPassword(sent, "Gull7"));
  EXPECT_FALSE(CheckRecordPassword(sent, "gull7"));
  // The group record is the hosted one; the game's own record has no name.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(gNetGameRecord.bytes + SessionRecord::kNameAt)), "Spring Cup");
  EXPECT_EQ(gNetPlayerRecord.bytes[SessionRecord::kNameAt], 0);
  // The host keeps the typed password to check joins against.
  EXPECT_STREQ(gHostedGamePassword, "Gull7");
}

// One join request on a socket of its own, as a joiner that skipped the
// password's dialog sends it (46 bytes, no proof); the host's answer code.
uint32_t RawJoinAnswer(const uint8_t address[16]) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  std::memcpy(&to.sin_port, address + 2, 2);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval wait{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  uint32_t code = 0;
  if (connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0) {
    uint8_t frame[8 + kJoinRequestBytes] = {};
    WirePut32(frame, kJoinRequestBytes);
    WirePut32(frame + 4, 1);  // a control frame
    WirePut32(frame + 8, kCtlJoinRequest);
    WireText(frame + 8 + 4 + 10, 16, "Sly");
    // One frame whole: its header, then the body its length word gives.
    const auto read = [fd](uint8_t *to, size_t room) -> size_t {
      size_t got = 0;
      for (ssize_t n; got < 8 && (n = recv(fd, to + got, 8 - got, 0)) > 0;) got += static_cast<size_t>(n);
      if (got < 8 || WireGet32(to) > room - 8) return 0;
      const size_t whole = 8 + WireGet32(to);
      for (ssize_t n; got < whole && (n = recv(fd, to + got, whole - got, 0)) > 0;) got += static_cast<size_t>(n);
      return got == whole ? whole : 0;
    };
    uint8_t reply[8 + kJoinReplyBytes] = {};
    size_t got = 0;
    if (send(fd, frame, sizeof frame, 0) == static_cast<ssize_t>(sizeof frame)) got = read(reply, sizeof reply);
    // Asked for a proof over the host's nonce, it asks again with none.
    if (got == 8 + kJoinChallengeBytes && WireGet32(reply + 8) == kCtlJoinChallenge &&
        send(fd, frame, sizeof frame, 0) == static_cast<ssize_t>(sizeof frame))
      got = read(reply, sizeof reply);
    if (got == sizeof reply && WireGet32(reply + 8) == kCtlJoinReply) code = WireGet32(reply + 12);
  }
  close(fd);
  return code;
}

// Another host's protected group listed by the server: a wrong password
// adds nothing; the right one hosts a game in the group with the group's
// password digest, and a joiner without the proof hears 99.
TEST_F(InternetHosting, AGameAddedToAProtectedGroupRefusesAJoinWithoutTheProof) {
  const CourseRecord *room = GetRoomCourseRecord();
  ASSERT_NE(room, nullptr);
  SessionRecord group{};
  WirePut32(group.bytes + SessionRecord::kGroupIdAt, 77);
  WireText(group.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, "Spring Cup");
  WirePut16(group.bytes + SessionRecord::kGameTypeAt, 0);
  WirePut32(group.bytes + SessionRecord::kWeatherAt, 0x333333);
  char field[kPasswordFieldChars + 1];
  MakePasswordField("Gull7", field);
  SetRecordPassword(group, field);
  server.AddRoomRecord(room->courseGuid, std::vector<uint8_t>(group.bytes, group.bytes + kSessionRecordBytes));
  EnterCourseRoom();
  SessionRecord listed{};
  for (int i = 0; i < 2000 && !(gNetSession && gNetSession->FindBySecondFirstZero(77, listed)); ++i) Player();
  ASSERT_TRUE(gNetSession->FindBySecondFirstZero(77, listed));

  gTyped = "gull7";
  AddGameToGroup(77);
  EXPECT_TRUE(gOpened.empty());
  EXPECT_FALSE(server.WaitFor(3, 1, 300));

  gTyped = "Gull7";
  AddGameToGroup(77);
  ASSERT_EQ(gOpened, std::vector<std::string>{"host"});
  ASSERT_TRUE(server.WaitFor(3));
  for (const gameserver::Received &r : server.Log()) {
    const std::string bytes(r.body.begin(), r.body.end());
    EXPECT_EQ(bytes.find("Gull7"), std::string::npos) << r.type;
  }
  const SessionRecord &added = gNetPlayerRecord;
  EXPECT_EQ(added.GroupId(), 77u);
  EXPECT_EQ(WireGet32(added.bytes + SessionRecord::kWeatherAt), 0x333333u);
  EXPECT_TRUE(CheckRecordPassword(added, "Gull7"));
  EXPECT_EQ(RawJoinAnswer(added.bytes + SessionRecord::kAddressAt), kJoinRefused);
}

// The stand-in program's game server in a process of its own, as the
// README's walkthrough starts it, with the account ann:Secret; the kept
// login is ann's with a password that is not hers. The boxes shown are kept
// with their headings.
class StandinLobby : public InternetLobby {
 protected:
  void SetUp() override {
    Screens::SetUp();
    std::filesystem::create_directories(folder_);
    standin_ = std::make_unique<testsupport::StandinProcess>(
        folder_, "games", std::vector<std::string>{"--game-server", "--account", "ann:Secret"});
    ASSERT_FALSE(standin_->GameServerHost().empty());
    Open(standin_->GameServerHost(), "ann", "Wrong1", [] {
      for (int i = 0; i < 4000; ++i) {
        if (auto *s = dynamic_cast<InternetSession *>(gNetSession); s && s->IsConnected()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return false;
    });
    PLAT_SetMessageBoxHook([this](const char *text, const char *heading, uint32_t) {
      shown_.emplace_back(heading ? heading : "", text ? text : "");
      return 0;
    });
    gClockPerFrame = 1;
  }
  void TearDown() override {
    gClockPerFrame = 0;
    ClearStoredRoundScores();  // what an accepted login set
    InternetLobby::TearDown();
    standin_.reset();
    std::filesystem::remove_all(folder_);
  }
  // The boxes with the heading the server's words get.
  size_t FromServer() const {
    return std::count_if(shown_.begin(), shown_.end(), [](const auto &b) { return b.first == "Message from Server:"; });
  }
  const std::string folder_ = ::testing::TempDir() + "qrl_lobby_login_" + std::to_string(getpid());
  std::unique_ptr<testsupport::StandinProcess> standin_;
  std::vector<std::pair<std::string, std::string>> shown_;
};

const std::pair<std::string, std::string> kWrongPasswordBox{"Message from Server:", "That password is not right."};

// The lobby's create row with the wrong password kept: the server's refusal
// is said as soon as it comes (not the timed-out wait's box), the login's
// dialog asks again, and the password typed there logs in and hosts.
TEST_F(StandinLobby, AWrongPasswordIsSaidInTheServersWordsAndTheRightOneThenHosts) {
  gAccountName = "ann";
  gAccountPassword = "Secret";
  CreateNetGame();
  ASSERT_FALSE(shown_.empty());
  EXPECT_EQ(shown_[0], kWrongPasswordBox);
  EXPECT_EQ(FromServer(), 1u);
  EXPECT_EQ(gLoginDialogs, 1);
  EXPECT_EQ(gOpened, std::vector<std::string>{"host"});
  // The password that logged in is the one kept, in lower case.
  char name[kLoginTextBytes] = {}, kept[kLoginTextBytes] = {};
  LoadLogin(name, kept);
  EXPECT_STREQ(name, "ann");
  EXPECT_STREQ(kept, "secret");
}

// Both login forms are refused in the verdict the wait ends on, the second
// form's acceptance is read as one, and a player who leaves the dialog after
// the refusal is not logged in.
TEST_F(StandinLobby, EachLoginFormIsRefusedAtOnceAndAcceptedWithTheRightPassword) {
  const struct {
    uint8_t version;
    const char *typed;  // into the dialog after the refusal; none: Cancel
    int32_t result;
  } cases[] = {{1, "Secret", 0}, {2, "Secret", 0}, {2, nullptr, 1}, {1, nullptr, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + (c.typed ? " typed" : " left"));
    ASSERT_TRUE(SaveLogin("ann", "Wrong1"));
    shown_.clear();
    gLoginDialogs = 0;
    gAccountName = "ann";
    gAccountPassword = c.typed;
    SessionRecord r{};
    r.bytes[SessionRecord::kVersionAt] = c.version;
    EXPECT_EQ(InternetLogin(r), c.result);
    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_[0], kWrongPasswordBox);
    EXPECT_EQ(FromServer(), 1u);
    EXPECT_EQ(gLoginDialogs, 1);
  }
}

}  // namespace
