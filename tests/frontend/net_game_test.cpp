// Network games from the lobby on a started display over the data tool's
// courses: the net modes and shot clock of a hosted record, the weather
// word, the create-game dialog's name and mode rule, the login's answers
// and its reply blocks as a hostile server might cut them, and the game
// passwords' digests and proofs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "course_screen_fixture.h"
#include "support/scratch_program.h"
#include "frontend/clubhouse/clubhouse_screen.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "frontend/netgame/net_game.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/online/net_records.h"
#include "game/online/services/tourtrak_client.h"
#include "game/records/checkpoint.h"
#include "net/comm/comm_layer.h"
#include "net/session/net_session.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "scene/view.h"
#include "sys/appstate.h"

namespace {

using coursetest::Screens;

TEST(NetModes, EveryRowOverTheInternetAndTheLan) {
  struct Row {
    uint16_t internet, lan, holes, first;
  };
  const Row expected[kNetModes] = {
      {16, 2, 18, 0}, {0, 0, 9, 0},  {0, 0, 9, 9},    {0, 0, 18, 0},   {3, 3, 9, 0},  {3, 3, 9, 9},
      {3, 3, 18, 0},  {4, 4, 3, 0},  {8, 8, 9, 0},    {8, 8, 9, 9},    {8, 8, 18, 0}, {10, 10, 9, 0},
      {10, 10, 9, 9}, {10, 10, 18, 0}, {9, 9, 9, 0}, {9, 9, 9, 9},     {9, 9, 18, 0}, {17, 8, 18, 0},
  };
  for (uint32_t mode = 0; mode < kNetModes; ++mode) {
    SCOPED_TRACE(mode);
    const NetModeRow inet = NetModeFor(mode, true), lan = NetModeFor(mode, false);
    EXPECT_EQ(inet.internetMode, expected[mode].internet);
    EXPECT_EQ(lan.internetMode, expected[mode].lan);
    EXPECT_EQ(inet.holes, expected[mode].holes);
    EXPECT_EQ(lan.holes, expected[mode].holes);
    EXPECT_EQ(inet.firstHole, expected[mode].first);
  }
  // A shoot-out's three holes always fit in the course.
  for (int i = 0; i < 200; ++i) EXPECT_LE(DrawShootOutFirstHole() + kShootOutHoles, 18);
}

TEST(NetModes, TheShotClockWordAndItsIndex) {
  EXPECT_EQ(ShotClockWord(0), 0x80000000u);
  EXPECT_EQ(ShotClockWord(1), 0x8000000Au);
  EXPECT_EQ(ShotClockWord(11), 0x8000003Cu);
  // A group's 60 s (bit 31 set or not) gives the lobby index 11.
  EXPECT_EQ(ShotClockIndexOf(0x8000003Cu), 11u);
  EXPECT_EQ(ShotClockIndexOf(60u), 11u);
  EXPECT_EQ(ShotClockIndexOf(0x80000000u), 0u);
  // A clock no dialog offers is no shot clock rather than a wrapped index.
  EXPECT_EQ(ShotClockIndexOf(3u), 0u);
  EXPECT_EQ(ShotClockIndexOf(0x7FFFFFFFu), 0u);
}

TEST(NetModes, TheNameLosesItsLeadingCharactersOutsideDigitsAndLetters) {
  const struct {
    const char *typed, *kept;
  } cases[] = {
      {"   ab", "ab"}, {"...!!", ""}, {"   ", ""}, {"{~ab", "ab"}, {"-Sunday Cup", "Sunday Cup"},
      {"0123456789012345678901234567890123", "0123456789012345678901234567890"},
  };
  for (const auto &c : cases) {
    char out[32];
    TrimGameName(c.typed, out);
    EXPECT_STREQ(out, c.kept) << c.typed;
  }
}

TEST(Weather, ChoicesSanitisingAndTheRandomFog) {
  EXPECT_EQ(EncodeWeather(2), 0x222222u);
  EXPECT_EQ(EncodeWeather(0), 0u);
  EXPECT_EQ(EncodeWeather(5), 0x555555u);
  for (int i = 0; i < 300; ++i) {
    const uint32_t word = EncodeWeather(kWeatherRandom);
    EXPECT_EQ(SanitizeWeather(word), word);
    EXPECT_LE((word >> 20) & 15u, kMaxFogDensity);
    EXPECT_EQ(word >> 24, 0u);
  }
  // Field 0 = 7 and field 5 = 15 are out of range; bits 24-31 stay.
  EXPECT_EQ(SanitizeWeather(0xA5F23417u), 0xA5023410u);
  EXPECT_EQ(SanitizeWeather(0x00666666u), 0u);
}

// The session's side as joining and adding drive it.
struct RecordingSession : NetSessionBase {
  static inline std::vector<std::string> calls;
  static inline SessionRecord hosted{};
  int Init() override { return 1; }
  void Shutdown() override {}
  void EnterLobby(const LobbyBlock &) override { calls.push_back("enter"); }
  void RefreshLobby(const LobbyBlock &) override {}
  void HostGame(const SessionRecord &r) override {
    hosted = r;
    calls.push_back("host");
  }
  void StopHosting() override {}
  void AddGamePlayer(const PlayerInfo &) override {}
  void RemoveGamePlayer(const PlayerInfo &) override {}
  void SendLobbyChat(const char *text) override { calls.push_back(std::string("chat ") + text); }
  void LeaveLobby() override { calls.push_back("leave"); }
  void Login(const SessionRecord &, const char *, const char *, const char *) override {}
};

SessionRecord Record(uint32_t game, uint32_t group, const char *name) {
  SessionRecord r{};
  WirePut32(r.bytes + SessionRecord::kGameIdAt, game);
  WirePut32(r.bytes + SessionRecord::kGroupIdAt, group);
  WireText(r.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, name);
  return r;
}

std::vector<std::string> gOpened;

class NetGame : public Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    Use(1, "HARROW");
    gCurrentGame->SetNetworkGame(1);
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", "Marnie");
    CreateCommLayer(kConnectNone);
    gNetSession = new RecordingSession;
    RecordingSession::calls.clear();
    gOpened.clear();
    NetGameServices s;
    s.openHostClubhouse = [](int32_t) { gOpened.push_back("host"); };
    s.openGuestClubhouse = [](int32_t) { gOpened.push_back("guest"); };
    SetNetGameServices(&s);
    gLobbyHelpPending = 0;
    gLobbyFirstEntry = 1;
    OpenNetLobby(nullptr);
    ASSERT_NE(gNetLobbyScreen, nullptr);
  }
  void TearDown() override {
    SetNetGameServices(nullptr);
    SetModalIdleStep(nullptr);
    gSkipGamePasswordDialog = false;
    delete gCreateGameDialog;
    gLobbyLeavingToGolfers = 1;
    DestroyCommLayer();
    gCheckPoint.matchResumePending = 0;
    Screens::TearDown();
    gExitToMainMenu = 0;
  }
};

TEST_F(NetGame, TheCreateGameDialogMatchesItsReviewedPicture) {
  gNetLobbyScreen->DrawAll(0);
  auto *dialog = new CreateNetGameDialog;
  dialog->Show(0);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/create_game.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_create_game.png").string());
  EXPECT_TRUE(match.matched) << match.message;
  delete dialog;
}

// What the player reads, from the sample data set's texts: the create
// dialog's name field asks for the game's name (it once offered to join a
// game), and the password's dialog in set mode asks for the password a
// second time (it once said "Join again").
TEST_F(NetGame, TheNameFieldsHelpAndThePasswordsSecondLabelAskForWhatTheyTake) {
  auto *dialog = new CreateNetGameDialog;
  ASSERT_NE(dialog->name_, nullptr);
  const std::string help = dialog->name_->helpText_ ? dialog->name_->helpText_ : "";
  delete dialog;
  EXPECT_EQ(help, "The name other players see for your network game");
  GamePasswordDialog setting(true), checking(false);
  EXPECT_STREQ(setting.GetFirstLabel(), "Password");
  EXPECT_STREQ(setting.GetSecondLabel(), "Password again");
  EXPECT_STREQ(checking.GetSecondLabel(), "Password");
}

TEST_F(NetGame, WeatherChoiceTwoAppliesPresetRowTwoEverywhere) {
  gFogDensity = 3;
  ApplyWeather(EncodeWeather(2));
  GameModeBase &game = *gCurrentGame;
  const WeatherPreset &row = gWeatherPresets[2];
  EXPECT_EQ(game.GetWindSetting(), row.wind);
  EXPECT_EQ(game.GetGustSetting(), row.gusts);
  EXPECT_EQ(game.GetFairwaySetting(), row.fairways);
  EXPECT_EQ(game.GetGreenSetting(), row.greens);
  EXPECT_EQ(gSkyChoice, row.sky);
  EXPECT_EQ(gFogDensity, row.fog);
  // A word no writer makes applies row 0 in its bad fields, never past the table.
  ApplyWeather(0xFFFFFFFFu);
  EXPECT_EQ(game.GetWindSetting(), gWeatherPresets[0].wind);
  EXPECT_EQ(gFogDensity, gWeatherPresets[0].fog);
}

TEST_F(NetGame, TheModeRuleOverRoundsAndPassword) {
  auto *dialog = new CreateNetGameDialog;
  auto *mode = static_cast<DialogChoiceButton *>(dialog->controls_[2]);
  auto *rounds = static_cast<DialogChoiceButton *>(dialog->controls_[7]);
  auto *password = static_cast<DialogChoiceButton *>(dialog->controls_[8]);
  ASSERT_TRUE(mode && rounds && password);
  auto enabled = [](UiControl *c) { return (c->Flags() & kUiEnabled) != 0; };

  mode->SetIndex(0);
  dialog->OnControl(mode);
  EXPECT_TRUE(enabled(rounds));
  EXPECT_TRUE(enabled(password));
  rounds->SetIndex(2);
  password->SetIndex(1);
  mode->SetIndex(17);
  dialog->OnControl(mode);
  EXPECT_FALSE(enabled(rounds));
  EXPECT_EQ(rounds->GetIndex(), 2u);  // kept, only not offered
  EXPECT_TRUE(enabled(password));
  EXPECT_EQ(password->GetIndex(), 1u);

  mode->SetIndex(5);
  dialog->OnControl(mode);
  EXPECT_FALSE(enabled(rounds));
  EXPECT_FALSE(enabled(password));
  EXPECT_EQ(rounds->GetIndex(), 0u);
  EXPECT_EQ(password->GetIndex(), 0u);
  delete dialog;
  EXPECT_EQ(gCreateGameDialog, nullptr);
}

TEST_F(NetGame, TheHostedRecordCarriesTheSettingsAndOnlyAPasswordDigest) {
  NetLobbyScreen &lobby = *gNetLobbyScreen;
  std::snprintf(lobby.gameName_, sizeof lobby.gameName_, "%s", "Evening");
  lobby.netMode_ = 10, lobby.level_ = 2, lobby.shotClockIndex_ = 11, lobby.fastPlay_ = 0, lobby.swingType_ = 2;
  lobby.reservedOption_ = 0, lobby.roundsIndex_ = 0, lobby.weather_ = 0x222222;
  std::snprintf(lobby.password_, sizeof lobby.password_, "%s", "Fairway9");
  StartNetGame(&lobby);
  ASSERT_NE(gCurrentGame, nullptr);
  EXPECT_EQ(gCurrentGame->GetGameMode(0), 8);
  EXPECT_EQ(gCurrentGame->courseSelection.holeCount, 18);
  EXPECT_TRUE(gCurrentGame->IsShotClockOn());
  EXPECT_EQ(gCurrentGame->shotClockSeconds, 60u);
  EXPECT_FALSE(gCurrentGame->IsFastPlay());
  SessionRecord r;
  BuildHostRecord(lobby, r);
  EXPECT_EQ(WireGet32(r.bytes + SessionRecord::kShotClockAt), 0x8000003Cu);
  EXPECT_EQ(WireGet32(r.bytes + SessionRecord::kWeatherAt), 0x222222u);
  EXPECT_EQ(WireGet16(r.bytes + SessionRecord::kGameTypeAt), 10);
  EXPECT_EQ(r.bytes[SessionRecord::kOptionsAt], 2 | (2 << 4));
  EXPECT_STREQ(reinterpret_cast<const char *>(r.bytes + SessionRecord::kNameAt), "Evening");
  EXPECT_STREQ(reinterpret_cast<const char *>(r.bytes + SessionRecord::kPlayersAt + 10), "Marnie");
  // The host's slot carries the golfer value of its network profile (the
  // record's handicap word), not whether a profile was found.
  {
    const std::filesystem::path players =
        testsupport::WrittenBelowProgramDrive("NetGamePlayers." + std::to_string(getpid()));
    std::filesystem::remove_all(players);
    std::filesystem::create_directories(players);
    const JW_FileSpec was = gPlayersSpec;
    gPlayersSpec = gProgramFolderSpec;
    JW_AppendFolder(&gPlayersSpec, players.filename().c_str());
    ASSERT_EQ(CreateGolferProfiles("Marnie"), 0);
    GolfPlayer p;
    ASSERT_EQ(LoadGolferProfile(&p, "Marnie", kProfileKindNetwork), 0);
    p.record.handicap = 17;
    ASSERT_EQ(SaveGolferProfile(&p), 0);
    SessionRecord withValue;
    BuildHostRecord(lobby, withValue);
    EXPECT_EQ(WireGet16(withValue.bytes + SessionRecord::kPlayersAt + 8), 17);
    gPlayersSpec = was;
    std::filesystem::remove_all(players);
  }
  // The password's field: a digest, not the password, and nowhere else in
  // the record either.
  EXPECT_TRUE(RecordHasPassword(r));
  const std::string bytes(reinterpret_cast<const char *>(r.bytes), sizeof r.bytes);
  EXPECT_EQ(bytes.find("Fairway9"), std::string::npos);
  EXPECT_EQ(bytes.find("fairway9"), std::string::npos);
  EXPECT_TRUE(CheckRecordPassword(r, "Fairway9"));
}

TEST_F(NetGame, JoiningAGameOfAGroupAnnouncesItAndTakesTheGameWeather) {
  SessionRecord group = Record(0, 40, "Spring Cup"), game = Record(7, 40, "");
  WirePut32(game.bytes + SessionRecord::kWeatherAt, 0x222222);
  WirePut16(game.bytes + SessionRecord::kLevelAt, 1);
  SessionRecord lone = Record(9, 0, "Dusk");
  gNetSession->AddRecord(group);
  gNetSession->AddRecord(game);
  gNetSession->AddRecord(lone);
  std::snprintf(gNetGolferName, sizeof gNetGolferName, "%s", "Marnie");
  JoinNetGame(12345);  // no such game: nothing happens
  EXPECT_TRUE(RecordingSession::calls.empty());
  JoinNetGame(7);
  ASSERT_EQ(gOpened, std::vector<std::string>{"guest"});
  ASSERT_GE(RecordingSession::calls.size(), 2u);
  EXPECT_EQ(RecordingSession::calls[0], std::string("chat Marnie") + gHasJoinedStr + "Spring Cup/\"");
  EXPECT_EQ(RecordingSession::calls[1], "leave");
  EXPECT_EQ(gNetPlayerRecord.GameId(), 7u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(gNetGameRecord.bytes + SessionRecord::kNameAt)), "Spring Cup");
  EXPECT_EQ(gNetLobbyScreen->weather_, 0x222222u);
  EXPECT_EQ(gFogDensity, gWeatherPresets[2].fog);
  RecordingSession::calls.clear();
  JoinNetGame(9);
  ASSERT_FALSE(RecordingSession::calls.empty());
  EXPECT_EQ(RecordingSession::calls[0], std::string("chat Marnie") + gHasJoinedStr + "Dusk\"");
}

TEST_F(NetGame, AGameAddedToAGroupTakesTheGroupsSettings) {
  SessionRecord group = Record(0, 40, "Spring Cup");
  WirePut16(group.bytes + SessionRecord::kGameTypeAt, 10);
  WirePut32(group.bytes + SessionRecord::kShotClockAt, 0x8000003C);
  WirePut32(group.bytes + SessionRecord::kWeatherAt, 0x333333);
  group.bytes[SessionRecord::kOptionsAt] = 2;
  group.bytes[SessionRecord::kRoundsAt] = 1;
  WireText(group.bytes + SessionRecord::kCourseKeyNameAt, SessionRecord::kCourseKeyNameBytes, "HARROW");
  gNetSession->AddRecord(group);
  AddGameToGroup(41);  // no such group
  EXPECT_TRUE(gOpened.empty());
  AddGameToGroup(40);
  ASSERT_EQ(gOpened, std::vector<std::string>{"host"});
  const NetLobbyScreen &lobby = *gNetLobbyScreen;
  EXPECT_EQ(lobby.netMode_, 10u);
  EXPECT_EQ(lobby.shotClockIndex_, 11u);
  EXPECT_EQ(lobby.fastPlay_, 0u);
  EXPECT_EQ(lobby.roundsIndex_, 1u);
  EXPECT_EQ(lobby.weather_, 0x333333u);
  const SessionRecord &n = RecordingSession::hosted;
  EXPECT_EQ(n.GroupId(), 40u);
  EXPECT_EQ(n.bytes[SessionRecord::kNameAt], 0);
  EXPECT_EQ(WireGet32(n.bytes + SessionRecord::kWeatherAt), 0x333333u);
  EXPECT_EQ(WireGet32(n.bytes + SessionRecord::kShotClockAt), 0x8000003Cu);
  EXPECT_EQ(gCurrentGame->courseSelection.roundCount, 2);
  EXPECT_EQ(gFogDensity, gWeatherPresets[3].fog);
}

int gIdleCalls = 0;

// The record of the game as the broken-off match saved it: the old game's
// id and its host's old address, and a word of the match's own (its
// weather) that the new game does not carry.
SessionRecord SavedMatchGame(uint32_t group) {
  SessionRecord r = Record(77, group, "");
  const uint8_t oldAddress[SessionRecord::kAddressBytes] = {2, 0, 0x1F, 0x90, 127, 0, 0, 9};
  std::memcpy(r.bytes + SessionRecord::kAddressAt, oldAddress, sizeof oldAddress);
  WirePut32(r.bytes + SessionRecord::kWeatherAt, 0x111111u);
  return r;
}

// The resumed match plays in the game made anew: its id and its host's
// address, not the old game's, which the server no longer lists; the rest
// as the checkpoint saved it.
void ExpectTheNewGameKept(const SessionRecord &fresh) {
  EXPECT_EQ(gCurrentNetGame.GameId(), fresh.GameId());
  EXPECT_EQ(std::memcmp(gCurrentNetGame.bytes + SessionRecord::kAddressAt, fresh.bytes + SessionRecord::kAddressAt,
                        SessionRecord::kAddressBytes),
            0);
  EXPECT_EQ(std::memcmp(gCurrentNetGame.bytes + SessionRecord::kPlayersAt, fresh.bytes + SessionRecord::kPlayersAt,
                        SessionRecord::kPlayerBytes),
            0);
  EXPECT_EQ(WireGet32(gCurrentNetGame.bytes + SessionRecord::kWeatherAt), 0x111111u);
}

TEST_F(NetGame, TheGuestsResumeWaitLastsWhileTheGroupHasNoGame) {
  SessionRecord group = Record(0, 52, "Rematch");
  *gCheckPoint.GetSavedGameRecord() = group;
  *gCheckPoint.GetSavedPlayerRecord() = SavedMatchGame(52);
  gIdleCalls = 0;
  // The server lists the group at once, its game only later: a game of its
  // own id, hosted at a new address.
  gNetSession->AddRecord(group);
  static SessionRecord added;
  added = Record(8, 52, "");
  const uint8_t newAddress[SessionRecord::kAddressBytes] = {2, 0, 0x30, 0x39, 127, 0, 0, 32};
  std::memcpy(added.bytes + SessionRecord::kAddressAt, newAddress, sizeof newAddress);
  SetModalIdleStep([] {
    if (++gIdleCalls == 5) gNetSession->AddRecord(added);
    return 0;
  });
  WaitAndJoinResumedGame();
  EXPECT_EQ(gIdleCalls, 5);
  EXPECT_EQ(gLobbyWaitPopup, nullptr);
  EXPECT_EQ(gOpened, std::vector<std::string>{"guest"});
  EXPECT_EQ(gNetGameRecord.GroupId(), 52u);
  ExpectTheNewGameKept(added);
}

// The host's resume adds a game to the listed group and keeps it: the
// record it announced, not the old one, is the one its clubhouse holds.
TEST_F(NetGame, TheHostsResumeAddsAGameAndKeepsIt) {
  const SessionRecord group = Record(0, 53, "Rematch");
  *gCheckPoint.GetSavedGameRecord() = group;
  *gCheckPoint.GetSavedPlayerRecord() = SavedMatchGame(53);
  gNetSession->AddRecord(group);
  WaitAndAddResumedGame();
  EXPECT_EQ(gOpened, std::vector<std::string>{"host"});
  ASSERT_EQ(RecordingSession::calls.back(), "host");
  const SessionRecord &hosted = RecordingSession::hosted;
  EXPECT_EQ(hosted.GroupId(), 53u);
  EXPECT_EQ(gNetGameRecord.GroupId(), 53u);
  ExpectTheNewGameKept(hosted);
}

// Cancel in the pop-up of a resume wait: a press and release on it while
// the wait runs its frames. The wait stops without adding a game, and
// network play ends.
TEST_F(NetGame, CancelInTheResumeWaitEndsNetworkPlayWithoutAddingAGame) {
  *gCheckPoint.GetSavedGameRecord() = Record(0, 61, "Rematch");
  gIdleCalls = 0;
  SetModalIdleStep([] {
    // The group never comes: the player gives up after a few frames.
    LobbyWaitPopup *popup = gLobbyWaitPopup;
    if (++gIdleCalls == 3 && popup && popup->cancel_) {
      JW_Rect r{};
      popup->cancel_->GetRect(&r);
      const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
      PLAT_MovePointer(gQueueWindow, x, y);
      popup->Update();
      popup->OnMouseDown(x, y, 1);
      gMouseButtonDown = 1;
      popup->Update();
      gMouseButtonDown = 0;
      popup->OnMouseUp(x, y, 1);
      // The next frame hands the click on.
      popup->Update();
      // The deferred click, as the main window runs it.
      PlatMsg m;
      while (PLAT_PeekMessage(&m, gQueueWindow, kDeferredClickMessage, kDeferredClickMessage, PM_REMOVE))
        RunDeferredClick(static_cast<uint32_t>(m.wParam), m.lParam);
    }
    // A Cancel that did nothing: the wait is stopped here, and fails below.
    if (gIdleCalls == 200) CloseLobbyWaitPopup();
    return 0;
  });
  WaitAndAddResumedGame();
  EXPECT_LT(gIdleCalls, 200);
  EXPECT_EQ(gLobbyWaitPopup, nullptr);
  EXPECT_TRUE(gOpened.empty());
  EXPECT_EQ(gCommManager, nullptr);
  EXPECT_EQ(gNetSession, nullptr);
}

// The window closed during a resume wait (the program's window procedure
// destroys the queue window and marks the program's end): the wait stops
// at once without adding a game, where it went on waiting on a window that
// was gone.
TEST_F(NetGame, ClosingTheWindowEndsTheResumeWait) {
  *gCheckPoint.GetSavedGameRecord() = Record(0, 62, "Rematch");
  gIdleCalls = 0;
  gQuitRequested = 0;
  SetModalIdleStep([] {
    if (++gIdleCalls == 1) PLAT_PostMessage(gQueueWindow, WM_CLOSE, 0, 0);
    // A wait that outlives the close is stopped here, and fails below.
    if (gIdleCalls == 200) CloseLobbyWaitPopup();
    return 0;
  });
  WaitAndAddResumedGame();
  const uint32_t closed = gQuitRequested;
  gQuitRequested = 0;
  EXPECT_EQ(closed, 1u) << "the close did not reach the program's window procedure";
  EXPECT_LE(gIdleCalls, 2) << "the wait went on after the window closed";
  EXPECT_EQ(gLobbyWaitPopup, nullptr);
  EXPECT_TRUE(gOpened.empty());
}

TEST(GamePasswords, DigestsChecksAndProofs) {
  SessionRecord a{}, b{};
  char field[kPasswordFieldChars + 1];
  MakePasswordField("Tee0ff", field);
  ASSERT_EQ(std::strlen(field), kPasswordFieldChars);
  for (char c : std::string(field)) EXPECT_TRUE(c > ' ' && c < 127) << field;
  SetRecordPassword(a, field);
  MakePasswordField("Tee0ff", field);
  SetRecordPassword(b, field);
  // One password, two games: two fields (each its own salt).
  EXPECT_NE(std::memcmp(a.bytes + SessionRecord::kPasswordAt, b.bytes + SessionRecord::kPasswordAt, 16), 0);
  const struct {
    const char *typed;
    bool right;
  } cases[] = {{"Tee0ff", true}, {"tee0ff", false}, {"TEE0FF", false}, {"Tee0f", false}, {"", false}, {"Tee0ffx", false}};
  for (const auto &c : cases) {
    EXPECT_EQ(CheckRecordPassword(a, c.typed), c.right) << c.typed;
    EXPECT_EQ(CheckRecordPassword(b, c.typed), c.right) << c.typed;
  }
  // A record without a password needs none; one whose field is not a
  // digest (another writer's clear text) opens to nothing.
  SessionRecord open{}, clear{};
  EXPECT_TRUE(CheckRecordPassword(open, ""));
  SetRecordPassword(clear, "Tee0ff");
  EXPECT_FALSE(CheckRecordPassword(clear, "Tee0ff"));
  // The field is no key: the join key needs the password, and differs by
  // game.
  uint8_t keyA[kJoinKeyBytes], keyB[kJoinKeyBytes], guess[kJoinKeyBytes];
  MakeJoinKey(a, "Tee0ff", keyA);
  MakeJoinKey(b, "Tee0ff", keyB);
  MakeJoinKey(a, "tee0ff", guess);
  EXPECT_NE(std::memcmp(keyA, keyB, kJoinKeyBytes), 0);
  EXPECT_NE(std::memcmp(keyA, guess, kJoinKeyBytes), 0);
  char fieldA[16];
  GetRecordPassword(a, fieldA);
  MakeJoinKey(a, fieldA, guess);
  EXPECT_NE(std::memcmp(keyA, guess, kJoinKeyBytes), 0);
}

// What another copy must compute alike, worked out apart from this code:
// the field of "Tee0ff" under the salt "Qr7.x" (PBKDF2-HMAC-SHA-256, 100000
// rounds), the join key behind that field, and the proof of the nonce
// 00 01 .. 0F under that key.
TEST(GamePasswords, TheDerivationsAreTheOnesPeersSpeak) {
  SessionRecord r{};
  SetRecordPassword(r, "Qr7.x4RAfqQ7CrH");
  EXPECT_TRUE(CheckRecordPassword(r, "Tee0ff"));
  EXPECT_FALSE(CheckRecordPassword(r, "Tee0fF"));
  uint8_t key[kJoinKeyBytes];
  MakeJoinKey(r, "Tee0ff", key);
  const uint8_t expectedKey[kJoinKeyBytes] = {0x54, 0x95, 0x2f, 0xd0, 0x3b, 0x72, 0x1a, 0x40, 0xda, 0xf7, 0x4f,
                                              0x14, 0x81, 0x69, 0xd7, 0xab, 0x5f, 0xb5, 0x36, 0x65, 0x35, 0x5b,
                                              0xd3, 0x3a, 0xd9, 0xab, 0x48, 0xea, 0xec, 0xf5, 0x98, 0xed};
  EXPECT_EQ(std::memcmp(key, expectedKey, kJoinKeyBytes), 0);
  uint8_t nonce[kJoinNonceBytes], proof[kJoinProofBytes];
  for (uint32_t i = 0; i < kJoinNonceBytes; ++i) nonce[i] = static_cast<uint8_t>(i);
  CommManager::JoinProof(key, nonce, proof);
  const uint8_t expectedProof[kJoinProofBytes] = {0xe6, 0x8a, 0xc4, 0x6f, 0xd2, 0x9c, 0x30, 0x95,
                                                  0x6b, 0x8f, 0xfa, 0x6d, 0x11, 0x6c, 0xd5, 0x40};
  EXPECT_EQ(std::memcmp(proof, expectedProof, kJoinProofBytes), 0);
}

TEST(InternetLogin, TheServersStatusDecidesWhatFollows) {
  const struct {
    uint32_t status;
    int32_t outcome;  // 0 logged in, 1 ends, 2 asks again
  } cases[] = {{0x01, 2}, {0x30, 1}, {0x20, 0}, {0x21, 0}, {0x300, 2}, {0x100, 1},
               {0x00, 1}, {0x10, 2}, {0x40, 1}, {0x50, 1}, {0x60, 2}, {0xF0, 2}};
  for (const auto &c : cases) EXPECT_EQ(LoginRefusalOutcome(c.status), c.outcome) << std::hex << c.status;
}

std::vector<uint8_t> Reply(uint32_t success, uint32_t value, uint32_t status, const char *text, uint32_t size) {
  std::vector<uint8_t> b(size, 'x');
  auto put = [&](uint32_t at, uint32_t v) {
    if (at + 4 <= size) WirePut32(b.data() + at, v);
  };
  put(0, 31), put(4, success), put(8, value), put(12, status);
  if (text)
    for (size_t i = 0; i <= std::strlen(text) && 16 + i < size; ++i) b[16 + i] = static_cast<uint8_t>(text[i]);
  return b;
}

TEST(InternetLogin, ReplyBlocksAreReadWithinTheirBounds) {
  LoginReply box;
  // A refusal keeps its status and text.
  std::vector<uint8_t> b = Reply(0, 0, 0x30, "Account closed", 300);
  EXPECT_EQ(TakeLoginReply(box, kNetEvValidateReply, b.data(), static_cast<uint32_t>(b.size())), 1);
  EXPECT_EQ(box.status, 0x30u);
  EXPECT_STREQ(box.text, "Account closed");
  // Unterminated text: at most 255 characters, terminated, nothing read past
  // the block (ASan watches the heap copy).
  b = Reply(0, 0, 0x01, nullptr, 400);
  auto *heap = new uint8_t[b.size()];
  std::memcpy(heap, b.data(), b.size());
  EXPECT_EQ(TakeLoginReply(box, kNetEvValidateReply, heap, 400), 1);
  EXPECT_EQ(std::strlen(box.text), 255u);
  EXPECT_EQ(TakeLoginReply(box, kNetEvValidateReply, heap, 40), 1);
  EXPECT_EQ(std::strlen(box.text), 24u);
  delete[] heap;
  // Cut short before the text: a refusal with nothing to show.
  for (uint32_t size : {0u, 3u, 12u, 15u}) {
    b = Reply(1, 5, 0, nullptr, 16);
    EXPECT_EQ(TakeLoginReply(box, kNetEvValidateReply, size ? b.data() : nullptr, size), 1) << size;
    EXPECT_EQ(box.text[0], '\0');
  }
  // Success sets the tournament's value.
  gTournamentId = 0;
  b = Reply(1, 77, 0, "", 16);
  EXPECT_EQ(TakeLoginReply(box, kNetEvValidateReply, b.data(), 16), 0);
  EXPECT_EQ(gTournamentId, 77u);
}

TEST(InternetLogin, TheTournamentReplyKeepsFourScoresAtMost) {
  LoginReply box;
  ClearStoredRoundScores();
  const struct {
    uint32_t count, size, kept;
  } cases[] = {{6, 280 + 24, 4}, {1000, 280 + 24, 4}, {1000, 280 + 8, 2}, {3, 280 + 12, 3}, {2, 280, 0}};
  for (const auto &c : cases) {
    std::vector<uint8_t> b = Reply(1, 9, 0, "", c.size);
    WirePut32(b.data() + 272, 1234);
    WirePut32(b.data() + 276, c.count);
    for (uint32_t i = 0; 280 + 4 * i + 4 <= c.size; ++i) WirePut32(b.data() + 280 + 4 * i, 70 + i);
    auto *heap = new uint8_t[c.size];
    std::memcpy(heap, b.data(), c.size);
    EXPECT_EQ(TakeLoginReply(box, kNetEvTourneyReply, heap, c.size), 0);
    delete[] heap;
    EXPECT_EQ(gPriorRoundCount, c.kept) << c.count << " in " << c.size;
    EXPECT_EQ(gTournamentNumber, 1234u);
    for (uint32_t i = 0; i < c.kept; ++i) EXPECT_EQ(gPriorRoundTotals[i], 70 + i);
  }
  // Shorter than its fixed words: refused.
  std::vector<uint8_t> b = Reply(1, 9, 0, "", 276);
  EXPECT_EQ(TakeLoginReply(box, kNetEvTourneyReply, b.data(), 276), 1);
  ClearStoredRoundScores();
  EXPECT_EQ(gPriorRoundCount, 0u);
  EXPECT_EQ(gTournamentId, 0u);
}

}  // namespace
