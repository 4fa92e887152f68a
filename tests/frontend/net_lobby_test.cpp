// The lobby of network play on a started display over the data tool's
// courses: its games list built from a session's records, the session's
// events one by one, the course rooms, the chat line, and the connection
// screen's choices. The session is a recording double; the comm layer's
// events are handed to the lobby as its update takes them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "course_screen_fixture.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/lobby/club_chat_box.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "game/flow/golfer_profile.h"
#include "game/online/services/account_service.h"
#include "support/scratch_program.h"
#include "sys/cmdline.h"
#include "game/online/net_records.h"
#include "game/records/checkpoint.h"
#include "gfx/font/fnp.h"
#include "net/comm/comm_layer.h"
#include "net/session/net_session.h"
#include "sys/registry_key.h"

namespace {

using coursetest::Screens;

// The session's side as the lobby drives it.
struct RecordingSession : NetSessionBase {
  // The log and the last block are static, so they outlive the session object and can be read
  // without a pointer to the double. SetUp clears the calls, since another test's entries would
  // otherwise still stand in them. The overrides with empty bodies leave no trace, so an empty log
  // speaks only for the calls that push a word.
  static inline std::vector<std::string> calls;
  static inline LobbyBlock lastLobby{};
  int Init() override { return 1; }
  void Shutdown() override { calls.push_back("shutdown"); }
  void EnterLobby(const LobbyBlock &b) override {
    lastLobby = b;
    calls.push_back("enter");
  }
  void RefreshLobby(const LobbyBlock &) override { calls.push_back("refresh"); }
  void HostGame(const SessionRecord &) override {}
  void StopHosting() override {}
  void AddGamePlayer(const PlayerInfo &) override {}
  void RemoveGamePlayer(const PlayerInfo &) override {}
  void SendLobbyChat(const char *text) override { calls.push_back(std::string("chat ") + text); }
  void LeaveLobby() override {}
  void Login(const SessionRecord &, const char *, const char *, const char *) override {}
};

// Builds a zeroed record and writes only the fields the lists read here. The two ids decide where
// a record shows: game 0 with group 50 is the group's own row, game 22 with group 50 is a game
// inside it, and game 11 with group 0 stands alone.
SessionRecord Record(uint32_t game, uint32_t group, const char *name, uint32_t options = 0) {
  SessionRecord r{};
  WirePut32(r.bytes + SessionRecord::kGameIdAt, game);
  WirePut32(r.bytes + SessionRecord::kGroupIdAt, group);
  WireText(r.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, name);
  WirePut32(r.bytes + SessionRecord::kOptionsAt, options);
  return r;
}

// Allocates with AllocCommData because the lobby releases an event's block once it has handled it.
// A caller therefore hands the result to one event and must not touch or free it afterwards. The
// zeroing matters too: the fill functions write only some of the bytes.
template <class Fill>
uint8_t *Block(uint32_t size, Fill fill) {
  auto *b = static_cast<uint8_t *>(AllocCommData(size));
  std::memset(b, 0, size);
  fill(b);
  return b;
}

// The layout is a flag at 8, the id at 16, a 16-bit value at 24 and the name in the 16 bytes from
// 26, which gives the size of 42. The players' list shows the value after the name, so "Otto" with
// 9 reads "Otto (9)".
uint8_t *Presence(uint32_t id, bool present, const char *name, uint16_t value = 7) {
  return Block(42, [&](uint8_t *b) {
    WirePut32(b + 8, present ? 1 : 0);
    WirePut32(b + 16, id);
    WirePut16(b + 24, value);
    WireText(b + 26, 16, name);
  });
}

// A 12-byte head with the added flag at 8, then the whole record. The same shape serves for a
// game's coming and its going.
uint8_t *GameChange(const SessionRecord &r, bool added) {
  return Block(12 + kSessionRecordBytes, [&](uint8_t *b) {
    WirePut32(b + 8, added ? 1 : 0);
    std::memcpy(b + 12, r.bytes, kSessionRecordBytes);
  });
}

// The record count is the 16-bit number at 14 and the records follow from 16 without gaps, so two
// records make 16 + 2 * kSessionRecordBytes. In the flags, 1 starts the table afresh and 2 marks
// the last chunk, which brings the list up to date; 3 is a table sent in a single chunk.
uint8_t *Chunk(uint32_t flags, const std::vector<SessionRecord> &records) {
  const auto n = static_cast<uint32_t>(records.size());
  return Block(16 + n * kSessionRecordBytes, [&](uint8_t *b) {
    WirePut32(b + 8, flags);
    WirePut16(b + 14, static_cast<uint16_t>(n));
    for (uint32_t i = 0; i < n; ++i) std::memcpy(b + 16 + i * kSessionRecordBytes, records[i].bytes, kSessionRecordBytes);
  });
}

// The length takes in the closing zero. The copy is needed because the event's handler releases
// what it is given, which a literal or a std::string's buffer would not survive.
char *Text(const char *text) {
  const auto n = static_cast<uint32_t>(std::strlen(text) + 1);
  auto *b = static_cast<char *>(AllocCommData(n));
  std::memcpy(b, text, n);
  return b;
}

// Asks for row after row until FindItem has none left, so it sees the list as laid out: the games
// of a closed group are missing, and they appear once the group is expanded.
std::vector<std::string> Rows(const TreeListBox *list) {
  std::vector<std::string> rows;
  for (int32_t r = 0;; ++r) {
    const TreeListItem *item = list->FindItem(r);
    if (!item) break;
    rows.push_back(item->Text());
  }
  return rows;
}

// Puts a RecordingSession behind an open lobby that starts in the main lobby, with "Marnie" as the
// player. The tests then feed events through Event or call the screen's own handlers, and read the
// result from the lists, the session's log and the message boxes.
class Lobby : public Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    RecordingSession::calls.clear();
    // Taken before the lobby opens and given back in TearDown after the screens are gone. The
    // occupancy events write their counts into this array.
    TakeCourseGameCounts();
    Use(1, "HARROW");
    gCurrentGame->SetNetworkGame(1);
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", "Marnie");
    CreateCommLayer(kConnectNone);  // the LAN's texts: type 3 is not the Internet
    // The session has to be in place before OpenNetLobby, and each test gets a new one, so no
    // records carry over from the test before.
    gNetSession = new RecordingSession;
    gLobbyHelpPending = 0;
    gLobbyFirstEntry = 1;
    OpenNetLobby(nullptr);
    // A fatal failure here keeps the test's body from running, so the tests can use lobby_ without
    // checking it again.
    ASSERT_NE(gNetLobbyScreen, nullptr);
    lobby_ = gNetLobbyScreen;
  }
  void TearDown() override {
    gLobbyLeavingToGolfers = 1;  // the screen goes without ending network play
    DestroyCommLayer();
    // The resume flag is a global that the chunk test sets. Left at 1 it would make later tests'
    // chunks drop the games of other groups.
    gCheckPoint.matchResumePending = 0;
    Screens::TearDown();
    FreeCourseGameCounts();
    gExitToMainMenu = 0;
  }
  // Into the room of catalogue course `index` (drop-down row index + 1).
  void EnterRoom(int32_t index) {
    TreeListItem *item = gLobbyCourseList->FindItem(index + 1);
    ASSERT_NE(item, nullptr);
    item->Select();
    OnCourseChosen(item);
    ASSERT_EQ(gLobbyCourseRow, index + 1);
  }
  void Event(uint32_t code, uintptr_t data) { NetLobby::HandleEvent(CommEvent{code, data, 0}); }
  // Lets the blocks and texts go in without a cast. Events that carry a plain number, such as a
  // status, use the overload above and wrap the number in uintptr_t.
  void Event(uint32_t code, void *block) { Event(code, reinterpret_cast<uintptr_t>(block)); }
  NetLobbyScreen *lobby_ = nullptr;
};

// Row 0 of the drop-down is no course, so being there must not reach the session even when the
// connection reports ready. The first real room sends exactly one enter and one refresh, in that
// order.
TEST_F(Lobby, TheMainLobbySendsNothingAndOffersNoCreateRow) {
  EXPECT_TRUE(IsInMainLobby());
  // The row's text can begin with blanks, so they are skipped before the name is compared.
  EXPECT_STREQ(gLobbyCourseList->FindItem(0)->Text() + std::strspn(gLobbyCourseList->FindItem(0)->Text(), " "),
               "Main Lobby");
  Event(kNetEvConnectStatus, uintptr_t{kNetStatusReady});
  EXPECT_TRUE(RecordingSession::calls.empty());
  // No items at all, which is stricter than an empty-looking list: not even the create row may be
  // there.
  EXPECT_EQ(gLobbyGamesList->Items(), nullptr);
  EXPECT_FALSE(gLobbyActionButton->flags_ & kUiShown);

  EnterRoom(0);
  EXPECT_EQ(RecordingSession::calls, (std::vector<std::string>{"enter", "refresh"}));
  CourseRecord harrow{};
  ASSERT_EQ(GetCourseRecord(0, &harrow), 0);
  // The room is told to the session by the course's folder name and its 16-byte key, both of which
  // must match the catalogue's record for course 0.
  EXPECT_STREQ(reinterpret_cast<const char *>(RecordingSession::lastLobby.bytes + LobbyBlock::kCourseNameAt),
               harrow.folderName);
  EXPECT_EQ(std::memcmp(RecordingSession::lastLobby.bytes + LobbyBlock::kCourseKeyAt, harrow.courseGuid, 16), 0);
  EXPECT_EQ(WireGet16(RecordingSession::lastLobby.bytes + LobbyBlock::kModeAt), 3);
  EXPECT_EQ(Rows(gLobbyGamesList), (std::vector<std::string>{gCreateGameLANStr}));
  EXPECT_TRUE(gLobbyActionButton->flags_ & kUiShown);

  // The room already current: nothing happens, not even a message.
  RecordingSession::calls.clear();
  TreeListItem *same = gLobbyCourseList->FindItem(1);
  same->Select();
  OnCourseChosen(same);
  EXPECT_TRUE(RecordingSession::calls.empty());
}

// Each round opens the drop-down again, because the round before closed it. Row 0 afterwards shows
// that closing chose nothing, and the games list must be active again or it would stay dead to the
// player.
TEST_F(Lobby, TabOrAClickOutsideClosesTheDropDownAndKeepsTheRoom) {
  for (bool byTab : {true, false}) {
    OpenCourseDropDown(nullptr);
    ASSERT_TRUE(gLobbyCourseList->flags_ & kUiShown);
    EXPECT_EQ(gLobbyGamesList->IsActive(), 0);  // covered lists take nothing
    if (byTab)
      lobby_->OnKeyDown(kUiKeyTab);
    else
      lobby_->OnMouseDown(30, 580, 1);
    EXPECT_FALSE(gLobbyCourseList->flags_ & kUiShown) << (byTab ? "tab" : "click");
    EXPECT_EQ(gLobbyCourseRow, 0);
    EXPECT_EQ(gLobbyGamesList->IsActive(), 1);
  }
}

// Goes the whole way of a real click, from pointer to chosen room, rather than calling
// OnCourseChosen as EnterRoom does.
TEST_F(Lobby, AClickOnARowOfTheOpenDropDownChoosesTheRoom) {
  OpenCourseDropDown(nullptr);
  JW_Rect row{};
  gLobbyCourseList->FindItem(1)->GetRowRect(&row);
  const int32_t x = row.left + 40, y = row.top + 4;
  PLAT_MovePointer(gQueueWindow, x, y);
  lobby_->Update();
  lobby_->OnMouseDown(x, y, 1);
  // The handlers get the press and the release as calls, while the button's state is a global the
  // test must keep in step by hand.
  gMouseButtonDown = 1;
  lobby_->Update();
  gMouseButtonDown = 0;
  lobby_->OnMouseUp(x, y, 1);
  // The choice does not come at once with the release: the click is posted and run later, so the
  // loop moves the clock, updates the screen and runs what was posted. It stops when the room
  // changes, or after 50 steps so that a lost click fails the test instead of hanging it.
  for (int i = 0; i < 50 && gLobbyCourseRow != 1; ++i) {
    Advance(20);
    lobby_->Update();
    for (const PlatMsg &m : TakeClicks()) RunDeferredClick(static_cast<uint32_t>(m.wParam), m.lParam);
  }
  EXPECT_EQ(gLobbyCourseRow, 1);
  EXPECT_FALSE(gLobbyCourseList->flags_ & kUiShown);
}

TEST_F(Lobby, TheChatLineCarriesTheNameAndFitsOneRow) {
  // The limit is 77 less the name's length: 15 letters leave 62, and the 6 of "Marnie" leave 71.
  EXPECT_EQ(LobbyChatMaxLength("Fifteen-Letters"), 62u);
  EXPECT_EQ(gLobbyChatEdit->maxLength_, 77u - 6u);
  // Enter with an empty line goes to the screen; with text it sends.
  lobby_->OnKeyDown(kUiKeyEnter);
  EXPECT_TRUE(RecordingSession::calls.empty());
  gLobbyChatEdit->SetText("fore!");
  lobby_->OnKeyDown(kUiKeyEnter);
  EXPECT_EQ(RecordingSession::calls, (std::vector<std::string>{"chat Marnie: fore!"}));
  EXPECT_STREQ(gLobbyChatEdit->Text(), "");
  // Typing stops where the sent line would no longer fit a history row.
  lobby_->SetFocusControl(gLobbyChatEdit);
  // 'W' is a wide letter, so the width stops the typing before the limit of 71 characters does.
  // That is why 70 key presses must leave fewer than 70 letters.
  for (int i = 0; i < 70; ++i) gLobbyChatEdit->OnKeyDown('W');
  const std::string typed = gLobbyChatEdit->Text();
  EXPECT_LT(typed.size(), 70u);
  const std::string sent = std::string("Marnie: ") + typed;
  // FnpTextWidth measures in the font set last, so the edit line's font has to be set before the
  // sent line is measured.
  FnpSetFont(gLobbyChatEdit->font_, &gPageWorlds[gWorkPage], kFnpLeft, 0xFF000000u, 1, 0, 0, 0);
  EXPECT_LT(FnpTextWidth(sent.c_str(), static_cast<int32_t>(sent.size())),
            GetTextLeft(*gLobbyChatList) - gLobbyChatEdit->captionX_);
}

// Two loose games and a group with two games, added out of order. "Cup" coming after "beta" shows
// that case is ignored, as plain byte order would put the capital first.
TEST_F(Lobby, TheGamesListGroupsSortsAndFollowsChanges) {
  EnterRoom(0);
  auto *s = gNetSession;
  s->AddRecord(Record(11, 0, "beta"));
  s->AddRecord(Record(0, 50, "Cup", 1));
  s->AddRecord(Record(22, 50, "zulu"));
  s->AddRecord(Record(21, 50, "alpha"));
  s->AddRecord(Record(12, 0, "Alpha"));
  RebuildGamesList(lobby_);
  EXPECT_EQ(Rows(gLobbyGamesList), (std::vector<std::string>{gCreateGameLANStr, "Alpha", "beta", "Cup"}));
  TreeListItem *cup = gLobbyGamesList->FindItem(3);
  // The alert comes from the option bit 1 that only the group's record was given.
  EXPECT_TRUE(cup->flags & kItemAlert);
  // Expanding adds three rows under the group at row 3: the one for a new game at 4, then "zulu"
  // at 5 and "alpha" at 6. The table of cases below counts on these numbers.
  cup->ToggleExpanded();
  gLobbyGamesList->Relayout();
  // The group's games in the table's order, not sorted.
  EXPECT_EQ(Rows(gLobbyGamesList),
            (std::vector<std::string>{gCreateGameLANStr, "Alpha", "beta", "Cup", gAddNewGroupStr, "zulu", "alpha"}));
  EXPECT_EQ(gLobbyGamesList->Selected(), gLobbyGamesList->FindItem(0));

  // The action button by row.
  struct Case {
    int32_t row;
    const char *caption;
  } cases[] = {{0, gContinueStr}, {4, gAddStr}, {3, ""}, {5, gJoinStr}, {1, gJoinStr}};
  // The create row continues, the group's add row adds, and a game joins whether it is loose or
  // inside a group. The group's own row offers nothing, and neither does having no selection.
  for (const Case &c : cases) {
    gLobbyGamesList->FindItem(c.row)->Select();
    UpdateActionButton(lobby_);
    EXPECT_STREQ(gLobbyActionButton->Caption(), c.caption) << "row " << c.row;
  }
  gLobbyGamesList->selected_ = nullptr;
  UpdateActionButton(lobby_);
  EXPECT_STREQ(gLobbyActionButton->Caption(), "");

  // A game announced later goes in name order below the create row, and
  // without the highlight until the next rebuild.
  Event(kNetEvGameListChange, GameChange(Record(13, 0, "aardvark", 1), true));
  EXPECT_EQ(Rows(gLobbyGamesList)[1], "aardvark");
  TreeListItem *late = gLobbyGamesList->FindItem(1);
  EXPECT_FALSE(late->flags & kItemAlert);
  // Nothing was selected before the announcement, and the new game ends up as the selection.
  EXPECT_EQ(gLobbyGamesList->Selected(), late);
  // Its going takes the selection with it.
  Event(kNetEvGameListChange, GameChange(Record(13, 0, "aardvark"), false));
  EXPECT_EQ(gLobbyGamesList->Selected(), nullptr);
  EXPECT_EQ(Rows(gLobbyGamesList)[1], "Alpha");
}

// The players' and games' lists end above the chat box, and their changes
// leave the chat's lines on the page: the games list once reached into the
// chat with its scroll bar, and a game announced erased the first line.
TEST_F(Lobby, TheListsAboveTheChatLeaveItsLinesAsTheyChange) {
  EnterRoom(0);
  Event(kNetEvLobbyChat, Text("Otto: anyone for nine holes?"));
  // The whole screen is drawn once first, so that the picture taken below holds the chat line and
  // any later difference comes from the events alone.
  lobby_->DrawAll(0);
  for (const TreeListBox *list : {gLobbyGamesList, gLobbyPlayersList})
    EXPECT_LE(list->listBottom_, gLobbyChatList->listTop_);
  // Copies the pixels of the chat's first two rows out of the page, three bytes to a pixel, so the
  // row y begins at y * width * 3. It reads the page as it stands and draws nothing itself.
  const auto chat = [] {
    const testsupport::RgbImage page = PageImage();
    const JW_Rect r{gLobbyChatList->listLeft_, gLobbyChatList->listTop_, gLobbyChatList->listRight_,
                    gLobbyChatList->listTop_ + 2 * gLobbyChatList->rowHeight_};
    std::vector<uint8_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
      pixels.insert(pixels.end(), page.rgb.begin() + (y * page.width + r.left) * 3,
                    page.rgb.begin() + (y * page.width + r.right) * 3);
    return pixels;
  };
  const std::vector<uint8_t> before = chat();
  Event(kNetEvGameListChange, GameChange(Record(13, 0, "aardvark"), true));
  EXPECT_EQ(Rows(gLobbyGamesList)[1], "aardvark");
  EXPECT_TRUE(chat() == before) << "a game announced";
  Event(kNetEvLobbyPresence, Presence(5, true, "Otto", 9));
  EXPECT_TRUE(chat() == before) << "a player come in";
  // With the create row and "aardvark" these make 14 rows, more than the list can show, which
  // brings in its scroll bar. The ids from 30 to 41 keep the games apart.
  for (int n = 0; n < 12; ++n)
    Event(kNetEvGameListChange, GameChange(Record(30 + n, 0, ("game " + std::to_string(n)).c_str()), true));
  EXPECT_TRUE(chat() == before) << "the list longer than it shows";
}

// The shortened text must fit in 175, and one more 'W' must not. The second check catches a cut
// that comes too early, which the first would let pass.
TEST_F(Lobby, ALongNameEndsInDotsWithinTheRow) {
  const SessionRecord r = Record(1, 0, std::string(31, 'W').c_str());
  const std::string shown = FormatGameRowText(r);
  ASSERT_GT(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  FnpSetFont(gLobbyGamesList->listFont_, &gPageWorlds[gWorkPage], kFnpLeft, 0xFF000000u, 1, 0, 0, 0);
  EXPECT_LE(FnpTextWidth(shown.c_str(), static_cast<int32_t>(shown.size())), 175);
  EXPECT_GT(FnpTextWidth((shown + "W").c_str(), static_cast<int32_t>(shown.size() + 1)), 175);
  EXPECT_STREQ(FormatGameRowText(Record(1, 0, "Short")), "Short");
}

// Each case differs in several settings at once, and the expected text fixes their order as well
// as their words. The stored numbers are not the ones shown: mode 3 reads gNetMode[4], level 1
// reads gLevels[2], and rounds 0 reads as 1.
TEST_F(Lobby, TheDescriptionNamesEverySetting) {
  struct Case {
    uint16_t mode, level;
    uint32_t clock, options;
    int8_t rounds;
    int language;
    std::string want;
  };
  const std::string mode = gNetMode[4], level = gLevels[2];
  std::string fast = gFastPlayStr;
  // The description puts a blank where the loaded text has its last character, so the expected
  // text is changed the same way.
  fast.back() = ' ';
  // Option 0x10 names three-click, 0x20 names pro touch and neither means any swing, while bit 2
  // turns fast play off. A clock of 0 leaves the clock out altogether, and the top bit of the
  // second case's clock must not show in its 30 seconds.
  const Case cases[] = {
      {3, 1, 0, 0x10, 0, 1, mode + " (" + level + "), " + ThreeClickStr + ", " + fast + gOnStr + ", " + NumberOfRoundsStr + " 1"},
      {3, 1, 0x80000000u | 30, 0x20 | 2, 3, 1,
       mode + " (" + level + "), 30s shot clock, " + ProTouchStr + ", " + fast + gOffStr + ", " + NumberOfRoundsStr + " 4"},
      {3, 1, 45, 0, 1, 4, mode + " (" + level + "), 45s shot, " + AnySwingStr + ", " + fast + gOnStr + ", " + NumberOfRoundsStr + " 2"},
  };
  for (const Case &c : cases) {
    gLanguageId = c.language;  // the texts stay loaded
    SessionRecord r = Record(1, 0, "g", c.options);
    WirePut16(r.bytes + SessionRecord::kGameTypeAt, c.mode);
    WirePut16(r.bytes + SessionRecord::kLevelAt, c.level);
    WirePut32(r.bytes + SessionRecord::kShotClockAt, c.clock);
    r.bytes[SessionRecord::kRoundsAt] = static_cast<uint8_t>(c.rounds);
    EXPECT_EQ(FormatGameDescription(r), c.want);
  }
  // The language is a global, so it is put back before the remaining checks and the tests that
  // follow.
  gLanguageId = 1;
  // A record cannot be described when its game type is out of range, here 18, or when its name is
  // empty.
  SessionRecord bad = Record(1, 0, "g");
  WirePut16(bad.bytes + SessionRecord::kGameTypeAt, 18);
  EXPECT_FALSE(RecordDescribable(bad));
  EXPECT_FALSE(RecordDescribable(Record(1, 0, "")));
}

// However much is said, the history keeps its last lines and no more (each
// line a block of the memory manager): a flood of chat once took the
// screens hundreds of megabytes.
TEST_F(Lobby, TheChatHistoryKeepsItsLastLinesOnly) {
  EnterRoom(0);
  const int said = kChatHistoryLines + 30;
  for (int i = 0; i < said; ++i) Event(kNetEvLobbyChat, Text(("line " + std::to_string(i)).c_str()));
  const std::vector<std::string> rows = Rows(gLobbyChatList);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kChatHistoryLines));
  EXPECT_EQ(rows.front(), "line 30");
  EXPECT_EQ(rows.back(), "line " + std::to_string(said - 1));
  // The list's own count has to go down with each dropped line, or the scroll position worked out
  // from it would run past the rows that are left.
  EXPECT_EQ(gLobbyChatList->itemCount_, kChatHistoryLines);
  EXPECT_EQ(gLobbyChatList->topRow_, kChatHistoryLines - gLobbyChatList->visibleRows_);
}

// Players are told apart by id: the second event for 5 adds no row, and the leaving of 6, who
// never came, changes nothing.
TEST_F(Lobby, PresenceChatAndOccupancyFollowTheirEvents) {
  EnterRoom(0);
  Event(kNetEvLobbyPresence, Presence(5, true, "Otto", 9));
  Event(kNetEvLobbyPresence, Presence(5, true, "Otto", 9));  // already listed
  Event(kNetEvLobbyPresence, Presence(6, false, "Nobody"));  // never listed
  EXPECT_EQ(Rows(gLobbyPlayersList), (std::vector<std::string>{"Otto (9)"}));
  Event(kNetEvLobbyPresence, Presence(5, false, "Otto"));
  EXPECT_EQ(gLobbyPlayersList->Items(), nullptr);

  // At the bottom a new line scrolls into view; scrolled back, the view stays.
  for (int i = 0; i < 12; ++i) Event(kNetEvLobbyChat, Text(("line " + std::to_string(i)).c_str()));
  EXPECT_EQ(gLobbyChatList->topRow_, 12 - gLobbyChatList->visibleRows_);
  EXPECT_EQ(gLobbyChatList->Selected(), nullptr);
  // Stands for the player scrolling back. The new line is still added at the end, but it must not
  // pull the view away from what is being read.
  gLobbyChatList->topRow_ = 0;
  Event(kNetEvLobbyChat, Text("late"));
  EXPECT_EQ(gLobbyChatList->topRow_, 0);
  EXPECT_EQ(Rows(gLobbyChatList).back(), "late");

  ASSERT_NE(gCourseGameCounts, nullptr);
  CourseRecord harrow{}, other{};
  ASSERT_EQ(GetCourseRecord(0, &harrow), 0);
  ASSERT_EQ(GetCourseRecord(1, &other), 0);
  // Eight bytes of head with the number of entries at 4, then entries of 36 bytes: a name of 32
  // and a count. The second entry therefore begins at 8 + 36 = 44. Entries are matched to courses
  // by folder name.
  auto occupancy = [&](uint32_t own, uint32_t theirs) {
    return Block(8 + 2 * 36, [&](uint8_t *b) {
      WirePut32(b + 4, 2);
      WireText(b + 8, 32, harrow.folderName);
      WirePut32(b + 8 + 32, own);
      WireText(b + 44, 32, other.folderName);
      WirePut32(b + 44 + 32, theirs);
    });
  };
  // The player is in the room of course 0, so one is taken off that room's count, 1 becoming 0,
  // while course 1 keeps its 3.
  Event(kNetEvServerList37, occupancy(1, 3));
  EXPECT_EQ(gCourseGameCounts[0].count, 0u);  // the player himself
  EXPECT_EQ(gCourseGameCounts[1].count, 3u);
  Event(kNetEvServerList37, occupancy(0, 0));
  EXPECT_EQ(gCourseGameCounts[0].count, 0u);  // a stale 0 is no -1
  // The drop-down shows the counts before the names.
  Event(kNetEvServerList37, occupancy(4, 3));
  FillLobbyCourseList();
  const std::string row2 = gLobbyCourseList->FindItem(2)->Text();
  EXPECT_EQ(row2.substr(0, 1), "3");
}

// Records go into the session's table as each chunk comes, but the list on screen is left alone
// until the last one, so the player sees no half-filled list.
TEST_F(Lobby, ChunksFillTheTableAndTheLastShowsIt) {
  EnterRoom(0);
  Event(kNetEvServerMsg8, Chunk(1, {Record(1, 0, "one"), Record(2, 0, "two")}));
  EXPECT_EQ(gNetSession->GetRecordCount(), 2u);
  EXPECT_EQ(Rows(gLobbyGamesList).size(), 1u);  // the create row alone yet
  Event(kNetEvServerMsg8, Chunk(2, {Record(3, 0, "three")}));
  EXPECT_EQ(Rows(gLobbyGamesList), (std::vector<std::string>{gCreateGameLANStr, "one", "three", "two"}));

  // A match being resumed lists only the games of its own group.
  gCheckPoint.matchResumePending = 1;
  WirePut32(gCheckPoint.GetSavedGameRecord()->bytes + SessionRecord::kGroupIdAt, 77);
  // Flags 3 start a new table, so the three earlier records are gone. "theirs", of group 78, is
  // dropped before it is stored, which leaves two records; only "Our cup" shows, as "ours" lies
  // inside the closed group.
  Event(kNetEvServerMsg8, Chunk(3, {Record(4, 77, "ours"), Record(5, 78, "theirs"), Record(0, 77, "Our cup")}));
  ASSERT_EQ(gNetSession->GetRecordCount(), 2u);
  EXPECT_EQ(Rows(gLobbyGamesList), (std::vector<std::string>{gCreateGameLANStr, "Our cup"}));
}

// A failed, closed, leaving or refused connection ends the session and the lobby alike and leads
// to the connection screen. A refusal does so without a message box.
TEST_F(Lobby, TheStatusEndsNetworkPlayAsItSays) {
  struct Case {
    uint32_t status;
    const char *message;
  } cases[] = {{kNetStatusFailed, gCouldNotConnectStr},
               {kNetStatusClosed, gServerClosedStr},
               {kNetStatusLeave, gOutOfDateStr},
               {kNetStatusRefused, nullptr}};
  for (const Case &c : cases) {
    // The first round uses the lobby from SetUp. Each status destroys the lobby, so later rounds
    // build the comm layer, the session and the screen again in SetUp's order.
    if (!gNetLobbyScreen) {
      CreateCommLayer(kConnectNone);
      gNetSession = new RecordingSession;
      gLobbyFirstEntry = 1;
      OpenNetLobby(nullptr);
    }
    boxes_.clear();
    Event(kNetEvConnectStatus, uintptr_t{c.status});
    EXPECT_EQ(gNetSession, nullptr) << c.status;
    EXPECT_EQ(gNetLobbyScreen, nullptr) << c.status;
    EXPECT_NE(dynamic_cast<NetConnectScreen *>(gCurrentScreen), nullptr) << c.status;
    if (c.message) {
      EXPECT_EQ(boxes_, (std::vector<std::string>{c.message}));
    } else {
      EXPECT_TRUE(boxes_.empty());
    }
    gExitToMainMenu = 0;
  }
}

TEST_F(Lobby, DroppedEventsReleaseTheirBlocks) {
  // The leak check at the end of the run counts any block left behind.
  for (uint32_t code : {0x240Au, 0x240Bu, 0x2500u, 0x2501u, 0x2504u, 0x2505u, 0x2506u, 0x2509u})
    Event(code, Block(64, [](uint8_t *) {}));
  // This event's data is the number 42 and no block, so it must not be released like the others.
  Event(kNetEvLoginAccepted, uintptr_t{42});
  EXPECT_NE(gNetLobbyScreen, nullptr);
}

TEST_F(Lobby, BackKeepsNetworkPlayAndTheHotspotAsksFirst) {
  RegistryKey key(gNetworkStr, 1);
  key.SetDword(gProtocolStr, 3);
  key.Close();
  EXPECT_EQ(LanProtocolSetting(), kConnectLanTcp);

  // Esc is Back: the golfer selection, and its replacing the lobby keeps
  // network play.
  lobby_->OnKeyDown(kUiKeyEscape);
  EXPECT_TRUE(coursetest::Called("golfer select"));
  // The golfer selection is only recorded here and opens no screen, so the lobby is still the
  // current one. Deleting it by hand plays the part of the replacement, and the session must
  // outlive it.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  EXPECT_EQ(gNetLobbyScreen, nullptr);
  EXPECT_NE(gNetSession, nullptr);

  // The hotspot asks; "no" stays, "yes" ends network play at the main menu.
  gLobbyFirstEntry = 1;
  OpenNetLobby(nullptr);
  ASSERT_NE(gNetLobbyScreen, nullptr);
  answer_ = PLAT_IDCANCEL;
  NetLobbyOnMainMenu(nullptr);
  // The question must have been put exactly once so far, since Esc went back without asking.
  EXPECT_EQ(boxes_, (std::vector<std::string>{gQuitKvsportLANStr}));
  EXPECT_NE(gNetSession, nullptr);
  answer_ = PLAT_IDOK;
  NetLobbyOnMainMenu(nullptr);
  EXPECT_EQ(gNetSession, nullptr);
  EXPECT_NE(dynamic_cast<MainMenuScreen *>(gCurrentScreen), nullptr);
}

}  // namespace

namespace {

// The row order and the texts are part of the picture, so the events and the record are fixed
// here. A record put straight into the session shows only after RebuildGamesList, unlike one
// announced by an event.
TEST_F(Lobby, TheLobbyMatchesItsReviewedPicture) {
  EnterRoom(0);
  Event(kNetEvLobbyPresence, Presence(5, true, "Otto", 9));
  Event(kNetEvLobbyPresence, Presence(6, true, "Marnie", 12));
  Event(kNetEvLobbyChat, Text("Otto: anyone for nine holes?"));
  gNetSession->AddRecord(Record(11, 0, "Sunday Fourball"));
  RebuildGamesList(lobby_);
  lobby_->DrawAll(0);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/net_lobby.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_net_lobby.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

// The connection screen and the start of network play, with the sample
// data's network golfers.
class Connection : public Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    Use(1, "HARROW");
    PreGameServices pre;
    pre.openNewGolferEditor = [](const char *) { coursetest::gCalls.push_back("new golfer"); };
    pre.leaveNetClubhouse = [](int32_t) {};
    SetPreGameServices(&pre);
  }
  void TearDown() override {
    DestroyCommLayer();
    gExitToMainMenu = 0;
    // One test turns this on, and it would change how the connection screen opens in the tests
    // after it.
    gSportsNetwork = 0;
    Screens::TearDown();
  }
};

TEST_F(Connection, TheScreenMatchesItsReviewedPicture) {
  OpenNetConnectScreen(nullptr);
  ASSERT_NE(gNetConnectScreen, nullptr);
  EXPECT_EQ(gExitToMainMenu, 1u);
  gCurrentScreen->DrawAll(0);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/net_connect.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_net_connect.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

// The order of search matters: a network golfer in the last game wins over the profiles, and as
// long as either is found the editor stays shut.
TEST_F(Connection, TheNetworkGolferComesFromTheLastGameOrTheFirstProfile) {
  // A network golfer among the last game's players is taken.
  GolferRecord &seat = gCurrentGame->playerGroup->players[1]->record;
  std::snprintf(seat.name, sizeof seat.name, "%s", "Ann");
  seat.flags |= kGolferInUse;
  // The name is a global that the lobby's tests also fill, so it is emptied to show that "Ann"
  // comes from this start.
  gNetPlayerName[0] = '\0';
  StartNetworkPlay(0);
  EXPECT_STREQ(gNetPlayerName, "Ann");
  EXPECT_NE(gNetConnectScreen, nullptr);
  EXPECT_TRUE(gCurrentGame->IsNetworkGame());

  // Without one, the last network profile found.
  Use(1, "HARROW");
  char first[32] = {};
  ASSERT_EQ(FindFirstNetGolfer(first, sizeof first), 1);
  StartNetworkPlay(0);
  EXPECT_STREQ(gNetPlayerName, first);
  EXPECT_FALSE(coursetest::Called("new golfer"));
}

TEST_F(Connection, WithoutANetworkGolferTheEditorMakesOne) {
  // The scratch folder has to live until the end of the test, and it is made before the game is
  // set up, so that the search finds no profile.
  testsupport::ScratchProgramFolder empty("net_connect");  // no profiles at all
  Use(1, "HARROW");
  StartNetworkPlay(0);
  EXPECT_TRUE(coursetest::Called("new golfer"));
  EXPECT_EQ(gNetConnectScreen, nullptr);
}

// The pending flag lets the flow run once: the first opening uses it up, and the second finds it
// at 0 and asks nothing.
TEST_F(Connection, QuilnetRunsTheInternetFlowOnTheFirstVisitOnly) {
  gSportsNetwork = 1;
  gAutoInternetPending = 1;
  // The account manager on a port nobody listens on: the flow asks it (the
  // wait box shows), hears nothing, and the player stays on the screen.
  const std::string host = gAccountHost;
  gAccountHost = "127.0.0.1:1";
  // Static, so the lambda below can count without a capture. The separate assignment sets it back
  // when the test runs more than once in a process, as the initial value is given only the first
  // time.
  static int asks = 0;
  asks = 0;
  gAccountServices.showWait = [](const char *) { ++asks; };
  gAccountServices.hideWait = [] {};
  gAccountServices.showMessage = [](const char *, const char *) {};
  OpenNetConnectScreen(nullptr);
  EXPECT_EQ(asks, 1);
  EXPECT_NE(gNetConnectScreen, nullptr);
  EXPECT_EQ(gAutoInternetPending, 0u);
  OpenNetConnectScreen(nullptr);
  EXPECT_EQ(asks, 1);
  // Both are globals, so the counting functions and the dead address are taken out again before
  // another test could use them.
  gAccountServices = AccountServices{};
  gAccountHost = host;
}

}  // namespace
