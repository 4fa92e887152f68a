// The network clubhouse: where the players of one network game meet after
// the lobby, before the first tee shot. The host (HostClubhouse) chooses
// who tees off and starts the game; a guest (GuestClubhouse) sees the lists
// follow the host's messages. Both show the game's settings and share the
// lobby's chat history. The comm layer's events are taken one a frame;
// game messages from the other players wait in the game-level queue.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/lobby/club_chat_box.h"
#include "game/online/net_records.h"
#include "ui/controls/tree_list_box.h"
#include "ui/zel_menu.h"

class ImageButton;
class PushButton;
struct CommEvent;

class NetClubhouse : public ZelMenu {
 public:
  NetClubhouse();
  ~NetClubhouse() override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t Update() override;
  void DrawAll(int32_t present) override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;
  virtual void Leave() = 0;
};

class HostClubhouse : public NetClubhouse {
 public:
  HostClubhouse();
  int32_t Update() override { return HandleEvents(); }
  void Leave() override;
  int32_t HandleEvents();
  void StartGameHandshake();

  uint32_t waitingForPlayers = 0;
  uint32_t readyDeadline = 0;
  uint32_t startFailed = 0;
};

class GuestClubhouse : public NetClubhouse {
 public:
  GuestClubhouse();
  int32_t Update() override { return HandleEvents(); }
  void Leave() override;
  int32_t HandleEvents();
};

// The chat line of the clubhouse.
class ClubhouseChatBox : public ClubChatBox {
 public:
  using ClubChatBox::ClubChatBox;
};

extern NetClubhouse *gClubhouseScreen;
extern ClubhouseChatBox *gClubChatBox;
extern TreeListBox *gProShopList;
extern TreeListBox *gOnTheTeeList;
extern ImageButton *gAddPlayerButton;
extern ImageButton *gRemovePlayerButton;
extern uint32_t gLeavingToMenus;
// The game being set up: the record hosting or joining keeps.
inline SessionRecord &gCurrentNetGame = gNetPlayerRecord;

// ---- opening and leaving ----
void OpenHostClubhouse();
void OpenGuestClubhouse();
void LeaveNetClubhouse();
void LeaveClubhouseNow();
int32_t ClubhouseBackClicked(GenericControl *control);
int32_t ClubhouseMainMenuClicked(GenericControl *control);
int32_t SendClubhouseChat(GenericControl *control);

// ---- the settings summary ----
inline constexpr size_t kSummaryLines = 7;
inline constexpr size_t kSummaryLineBytes = 52;
// The seven lines of the game's settings (an empty line is not shown). The
// conditions are the first player's of the current game.
void FormatGameSummary(const SessionRecord &record, char lines[kSummaryLines][kSummaryLineBytes]);
// The y of each summary line as drawn; -1 for a line not shown.
void SummaryRows(const char lines[kSummaryLines][kSummaryLineBytes], int32_t rows[kSummaryLines]);

// ---- the player lists ----
void MovePlayerToTee(TreeListItem *item);
void MovePlayerToProShop(TreeListItem *item);
int32_t AddPlayerClicked(GenericControl *control);
int32_t RemovePlayerClicked(GenericControl *control);
int32_t ProShopListClicked(TreeListItem *item);
int32_t TeeListClicked(TreeListItem *item);
void UpdatePickButtons();
void HostPlayerJoined(const uint8_t *info);
void HostPlayerLeft(const uint8_t *info);
void GuestSetPlayerList(uint8_t *message);
void GuestAddPlayer(uint8_t *message);
void GuestRemovePlayer(uint8_t *message);
void GuestPlayerToTee(uint32_t id);
void GuestPlayerToProShop(uint32_t id);

// ---- the start of the game ----
int32_t ClubhouseTeeOffClicked(GenericControl *control);
void SendPlayerInfo(NetClubhouse *screen, uint32_t requester);
// The start message block as the comm thread queued it; freed here.
void GuestStartGame(uint8_t *block);

extern uint32_t gHandshakeBusy;
extern uint32_t gTeePlayerIds[4];
extern uint32_t gTeePlayerReady[4];
extern uint32_t gGameStartedHere;
extern uint32_t gGuestGameStarted;
extern uint32_t gHostLeaveGuard;
