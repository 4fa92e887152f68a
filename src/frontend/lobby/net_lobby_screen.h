// The lobby of network play, one screen for the Internet game server and
// for the LAN: a drop-down of course rooms (or the pseudo-room "Main
// Lobby"), the games of the room as a tree of groups and games, the players
// in the room, the chat, and the action button that creates, adds to or
// joins a game. The session's events are taken one a frame; the games list
// is rebuilt from the session's record table.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "course/course_catalogue.h"
#include "frontend/lobby/club_chat_box.h"
#include "game/online/net_records.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/zel_menu.h"

struct CommEvent;
class NetSessionBase;

// The lobby's lists: inactive (no update, no focus, no clicks) while the
// course drop-down covers them.
class LobbyList : public TreeListBox {
 public:
  using TreeListBox::TreeListBox;
  int32_t Update() override;
  int32_t IsActive() override;
  int32_t HitTest(int32_t x, int32_t y, uint32_t button) override;
};

// The course drop-down: takes the focus when shown, and has the lists it
// covered drawn again when hidden.
class LobbyCourseList : public TreeListBox {
 public:
  using TreeListBox::TreeListBox;
  void SetShown(int32_t on, int32_t redraw) override;
};

class LobbyChatEdit : public ClubChatBox {
 public:
  using ClubChatBox::ClubChatBox;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t IsActive() override;
};

// The room button: its caption is the room, its label ("Course") stands
// 10 pixels to the left of it.
class CourseButton : public PushButton {
 public:
  using PushButton::PushButton;
  void Draw(int32_t present) override;
  void Erase(int32_t present) override;
  const char *label_ = nullptr;  // not owned

 private:
  JW_Rect labelRect_ = {-1, -1, -1, -1};
};

inline constexpr uint32_t kLobbyRecordCopyBytes = 500 * kSessionRecordBytes;  // 377,000
inline constexpr uint32_t kChatLineMax = 79;
// The lines a chat history (the lobby's, the clubhouse's) keeps.
inline constexpr int32_t kChatHistoryLines = 100;

class NetLobbyScreen : public ZelMenu {
 public:
  NetLobbyScreen();
  ~NetLobbyScreen() override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t Update() override;
  void DrawAll(int32_t present) override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;

  // The last game settings: the create-game dialog's and the room's.
  char gameName_[32] = {};
  uint32_t netMode_ = 3;
  uint32_t level_ = 0;
  uint32_t roundsIndex_ = 0;
  uint32_t weather_ = 0;
  char password_[16] = {};
  uint32_t shotClockIndex_ = 0;
  uint32_t fastPlay_ = 1;
  uint32_t swingType_ = 1;
  uint32_t reservedOption_ = 1;

  uint32_t recordCount_ = 0;
  SessionRecord *records_ = nullptr;  // 500 records, null when memory was short
  CourseRecord *courseTable_ = nullptr;
  int32_t courseTableRows_ = 0;
};

extern NetLobbyScreen *gNetLobbyScreen;
extern TreeListBox *gLobbyGamesList;
extern TreeListBox *gLobbyPlayersList;
extern TreeListBox *gLobbyChatList;  // shared with the clubhouse's chat history
extern LobbyChatEdit *gLobbyChatEdit;
extern PushButton *gLobbyActionButton;
extern CourseButton *gLobbyCourseButton;
extern LobbyCourseList *gLobbyCourseList;
extern int32_t gLobbyCourseRow;
extern const char *gCreateGameRowText;
extern uint32_t gLobbyFirstEntry;
extern uint32_t gLobbyLeavingToGolfers;
extern uint32_t gLobbyHelpPending;
extern CourseRecord gLobbyRoomRecord;

// ---- entry and exit ----
int32_t EnterNetLobby(GenericControl *control);
int32_t OpenNetLobby(GenericControl *control);
// Ends network play; with gExitToMainMenu set, the connection screen follows.
void LeaveNetworkPlay(GenericControl *control);
// 1 go on leaving, 0 stay.
int32_t ConfirmQuitNetGame();
int32_t NetLobbyOnBack(GenericControl *control);
int32_t NetLobbyOnMainMenu(GenericControl *control);
void ShowLobbyHelp();

// ---- the room ----
int32_t IsInMainLobby();
const CourseRecord *GetRoomCourseRecord();
void GetRoomCourseKey(uint8_t out[16]);
void FillLobbyCourseList();
void SetCourseButtonCaption(TreeListItem *item);
int32_t OpenCourseDropDown(GenericControl *control);
int32_t CloseCourseDropDown(GenericControl *control);
int32_t OnCourseChosen(TreeListItem *item);
int32_t SendLobbyChatLine(GenericControl *control);
// "name: text", at most 79 characters.
void FormatLobbyChatLine(char *out, size_t size, const char *name, const char *text);
// The chat line's length for a local name: 77 less the name's.
uint32_t LobbyChatMaxLength(const char *name);

// ---- the session's events ----
namespace NetLobby {
// The per-frame update; 1.
int32_t HandleEvents(NetLobbyScreen *lobby);
// One event as the lobby takes it; its block is freed in every case.
void HandleEvent(const CommEvent &event);
}  // namespace NetLobby
void EnterCourseRoom();
void OnLobbyConnectStatus(uint32_t status);
void ShowLoginText(char *text);
void ShowServerNotice(char *text);
void AddLobbyChatLine(char *text);
void OnRoomPlayers(uint8_t *block);
void OnLobbyPresence(uint8_t *block);
void OnCourseOccupancy(uint8_t *block);
void OnRecordListChunk(uint8_t *block);

// ---- the games list ----
void RebuildGamesList(NetLobbyScreen *lobby);
int CompareRecordNames(const void *a, const void *b);
void OnGameListChange(uint8_t *block);
const char *FormatGameRowText(const SessionRecord &record);
const char *FormatGameDescription(const SessionRecord &record);
// Whether the description may be shown for the record.
bool RecordDescribable(const SessionRecord &record);
void UpdateActionButton(NetLobbyScreen *lobby);
int32_t OnGamesListActivate(TreeListItem *item);
int32_t OnActionButton(GenericControl *control);
void GetRecordPassword(const SessionRecord &record, char out[16]);
void SetRecordPassword(SessionRecord &record, const char *text);
int32_t RecordHasPassword(const SessionRecord &record);

// What the lobby's buttons lead to, built with the create-game dialog,
// the joining and the Internet login; the stand-ins name themselves in the
// not-built log.
struct LobbyServices {
  void (*createNetGame)() = nullptr;
  void (*addGameToGroup)(uint32_t groupId) = nullptr;
  void (*joinNetGame)(uint32_t gameId) = nullptr;
  void (*openLobbyWaitPopup)(const char *text, int32_t flag) = nullptr;
};
const LobbyServices &Lobby();
// Null entries take their stand-ins; null puts every stand-in back.
void SetLobbyServices(const LobbyServices *services);
