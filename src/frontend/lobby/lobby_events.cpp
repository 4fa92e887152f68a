// What the lobby does with the session's events: one a frame, each block
// freed once handled (also those of the codes the lobby has no use for).
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "frontend/course_select_screen.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "game/records/checkpoint.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/session/net_session.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"

namespace {

constexpr uint32_t kPresenceBytes = 42;      // present at 8, id at 16, value at 24, name at 26
constexpr uint32_t kRoomPlayersHead = 586;   // flags at 4, count at 584, players from 586
constexpr uint32_t kOccupancyHead = 8;       // count at 4, entries of 36 from 8
constexpr uint32_t kOccupancyEntry = 36;
constexpr uint32_t kChunkHead = 16;          // flags at 8, count at 14, records from 16

// The size a block was made with; 0 for an integer or a foreign pointer.
uint32_t BlockBytes(const void *block) { return block ? JW_MemGetPtrSize(block) : 0; }

// The name field may be full with no zero, hence 17 bytes for 16. The longest row, 16 characters
// plus " (65535)", takes 24 and fits in 48. Each added row becomes the selected one, so callers
// clear the selection when they are done.
void AddPlayerRow(uint32_t id, uint16_t value, const uint8_t *name16) {
  char name[17] = {};
  std::memcpy(name, name16, 16);
  char row[48];
  FormatPlayerEntry(row, sizeof row, name, value);
  TreeListItem *item = gLobbyPlayersList->AddItem(row, static_cast<intptr_t>(id), nullptr);
  if (item) item->Select();
}

void ClearSelection(TreeListBox *list) {
  list->selected_ = nullptr;
}

}  // namespace

// The handlers that are given the block free it themselves, so their cases return. Cases that
// break reach the shared release at the end, which asks CommEventOwnsData first because an event's
// data may be a plain number, as the connect status is.
void NetLobby::HandleEvent(const CommEvent &event) {
  auto *block = reinterpret_cast<uint8_t *>(event.data);
  switch (event.code) {
    case kNetEvReserved:
      RebuildGamesList(gNetLobbyScreen);
      break;
    case kNetEvRoomPlayers:
      OnRoomPlayers(block);
      return;
    case kNetEvServerNotice:
      ShowServerNotice(reinterpret_cast<char *>(block));
      return;
    case kNetEvGameListChange:
      OnGameListChange(block);
      return;
    case kNetEvLobbyChat:
      AddLobbyChatLine(reinterpret_cast<char *>(block));
      return;
    case kNetEvConnectStatus:
      OnLobbyConnectStatus(static_cast<uint32_t>(event.data));
      return;
    case kNetEvLoginText:
      ShowLoginText(reinterpret_cast<char *>(block));
      return;
    case kNetEvLobbyPresence:
      OnLobbyPresence(block);
      return;
    case kNetEvServerList37:
      OnCourseOccupancy(block);
      return;
    case kNetEvServerMsg8:
      OnRecordListChunk(block);
      return;
    case kNetEvErrorText:
      ShowMessageBox(reinterpret_cast<const char *>(event.data), 1, 0, nullptr, 0, nullptr);
      LeaveNetworkPlay(nullptr);
      return;
    default:
      break;
  }
  // A dropped event's block is released all the same.
  if (CommEventOwnsData(event.code)) FreeCommData(block);
}

// Runs once a frame. A frame that opens the pending help returns 0 and takes no event, so the
// queue waits for the next one. Otherwise the help of the games list follows the marked row, and
// then at most one event is handled.
int32_t NetLobby::HandleEvents(NetLobbyScreen *lobby) {
  if (gLobbyHelpPending) {
    gLobbyHelpPending = 0;
    ShowLobbyHelp();
    return 0;
  }
  if (gLobbyGamesList && lobby) {
    const char *help = nullptr;
    TreeListItem *marked = gLobbyGamesList->GetMarkedItem();
    if (!IsInMainLobby() && marked && marked->row == 0) {
      help = gCreateGameHelpStr;
    } else if (marked && gNetSession) {
      static SessionRecord record;
      const auto data = static_cast<uint32_t>(marked->userData);
      // The row's data may be a group id or a game id, so the group heading is looked up first and
      // the game second. A record that cannot be described leaves the help null.
      if ((gNetSession->FindBySecondFirstZero(data, record) || gNetSession->FindByFirst(data, record)) &&
          RecordDescribable(record))
        help = FormatGameDescription(record);
    }
    lobby->SetControlHelp(gLobbyGamesList, help, -1, -1);
  }
  lobby->ZelMenu::Update();
  CommEvent event;
  if (gCommManager && gCommManager->PopEvent(event)) HandleEvent(event);
  // The handler may have replaced the lobby: nothing of it is touched here.
  return 1;
}

// Empties both lists, then announces the chosen course and game settings to the session. In the
// main lobby it stops after the clearing, as there is neither a create row nor a course room to
// enter.
void EnterCourseRoom() {
  if (gLobbyPlayersList) {
    gLobbyPlayersList->Erase(0);
    gLobbyPlayersList->Clear();
    gLobbyPlayersList->Draw(0);
  }
  if (gLobbyGamesList) {
    gLobbyGamesList->Erase(0);
    gLobbyGamesList->Clear();
  }
  if (IsInMainLobby()) return;
  if (gLobbyGamesList) {
    if (TreeListItem *create = gLobbyGamesList->AddItem(gCreateGameRowText, 0, nullptr)) create->Select();
    gLobbyGamesList->Draw(0);
  }
  // The block starts zeroed, so whatever is missing, the lobby or the room's course, is sent as
  // zeros and not as stray memory.
  LobbyBlock block{};
  if (NetLobbyScreen *lobby = gNetLobbyScreen) {
    WirePut16(block.bytes + LobbyBlock::kModeAt, static_cast<uint16_t>(lobby->netMode_));
    WirePut16(block.bytes + LobbyBlock::kLevelAt, static_cast<uint16_t>(lobby->level_));
    // The index becomes a time in steps of five: 1 sends 10, 2 sends 15, and 0 sends 0 for no
    // clock.
    WirePut32(block.bytes + LobbyBlock::kShotClockAt,
              lobby->shotClockIndex_ ? lobby->shotClockIndex_ * 5 + 5 : 0);
  }
  if (const CourseRecord *room = GetRoomCourseRecord())
    WireText(block.bytes + LobbyBlock::kCourseNameAt, LobbyBlock::kCourseNameBytes, room->folderName);
  GetRoomCourseKey(block.bytes + LobbyBlock::kCourseKeyAt);
  if (gNetSession) {
    gNetSession->EnterLobby(block);
    gNetSession->RefreshLobby(block);
  }
}

// Ready enters the room, and a status not listed here changes nothing. The rest leave network
// play, all but the refused one with a message first.
void OnLobbyConnectStatus(uint32_t status) {
  const char *message = nullptr;
  switch (status) {
    case kNetStatusReady:
      EnterCourseRoom();
      return;
    case kNetStatusFailed:
      message = gCouldNotConnectStr;
      break;
    case kNetStatusClosed:
      message = gServerClosedStr;
      break;
    case kNetStatusLeave:
      message = gOutOfDateStr;
      break;
    case kNetStatusRefused:
      break;
    default:
      return;
  }
  if (message) ShowMessageBox(message, 1, 0, nullptr, 0, nullptr);
  LeaveNetworkPlay(nullptr);
}

namespace {

// A server text ends within its block; one that does not is shown cut there.
void TerminateText(char *text) {
  // The last byte is overwritten even when the text already ended earlier, which does no harm. A
  // block of unknown size is left as it is.
  const uint32_t n = BlockBytes(text);
  if (n) text[n - 1] = '\0';
}

}  // namespace

// The text lies inside the block, so the box is shown before the block is freed.
void ShowLoginText(char *text) {
  if (text) {
    TerminateText(text);
    ShowMessageBox(text, 1, 0, gMessageFromServerStr2, 0, "aurora12.ffn");
  }
  FreeCommData(text);
}

void ShowServerNotice(char *text) {
  if (text) {
    TerminateText(text);
    ShowMessageBox(text, 1, 0, gMessageFromServerStr, 0, nullptr);
  }
  FreeCommData(text);
}

void AddLobbyChatLine(char *text) {
  if (text && gLobbyChatList) {
    TerminateText(text);
    TreeListBox *list = gLobbyChatList;
    // The position is asked before the new line goes in, since adding it changes the answer. Only
    // a list that stood at its end follows the new line, so a player reading older lines is not
    // pulled away from them.
    const bool atEnd = list->ClampTop();
    list->Erase(0);
    // The trimming below takes lines from the head and stops at this item, so the pointer is still
    // good when it is selected afterwards.
    TreeListItem *item = list->AddItem(text, 0, nullptr);
    // The oldest lines go: however much is said, the history holds no more.
    while (list->itemCount_ > kChatHistoryLines && list->Items() != item) list->RemoveItem(list->Items());
    if (atEnd && item) {
      item->Select();
      ClearSelection(list);
    }
    list->Draw(0);
  }
  FreeCommData(text);
}

void OnRoomPlayers(uint8_t *block) {
  const uint32_t size = BlockBytes(block);
  if (block && gLobbyPlayersList && size >= kRoomPlayersHead) {
    TreeListBox *list = gLobbyPlayersList;
    list->Erase(0);
    // Bit 0 starts the list afresh; without it the players are added to those already shown, so
    // one room can arrive in several blocks.
    if (WireGet32(block + 4) & 1) list->Clear();
    const uint32_t count = WireGet32(block + 584);
    // The block's size limits the loop as well as its count. A block of 638 bytes holds two
    // players (586 + 2 * 26), and a count of 5 would still read only those two.
    for (uint32_t i = 0; i < count && kRoomPlayersHead + (i + 1) * 26 <= size; ++i) {
      const uint8_t *p = block + kRoomPlayersHead + i * 26;
      AddPlayerRow(WireGet32(p), WireGet16(p + 8), p + 10);
    }
    ClearSelection(list);
    list->Draw(0);
  }
  FreeCommData(block);
}

// A nonzero word at 8 means the player is present. An arrival already listed and a departure not
// listed change nothing, so repeated events give no double rows and no needless redraw.
void OnLobbyPresence(uint8_t *block) {
  if (block && gLobbyPlayersList && BlockBytes(block) >= kPresenceBytes) {
    TreeListBox *list = gLobbyPlayersList;
    const uint32_t id = WireGet32(block + 16);
    TreeListItem *row = list->FindItemByData(static_cast<intptr_t>(id));
    if (WireGet32(block + 8)) {
      if (!row) {
        list->Erase(0);
        AddPlayerRow(id, WireGet16(block + 24), block + 26);
        ClearSelection(list);
        list->Draw(0);
      }
    } else if (row) {
      list->Erase(0);
      list->RemoveItem(row);
      // With a row gone the old scroll position may lie past the end, so it is brought back into
      // range before drawing.
      list->ClampTop();
      list->Draw(0);
    }
  }
  FreeCommData(block);
}

void OnCourseOccupancy(uint8_t *block) {
  const uint32_t size = BlockBytes(block);
  if (block && gCourseGameCounts && size >= kOccupancyHead) {
    const uint32_t count = WireGet32(block + 4);
    const CourseRecord *room = GetRoomCourseRecord();
    // Three limits hold at once: the sent count, the size of the table and the size of the block.
    // An 80-byte block gives two entries, 8 + 2 * 36, whatever its count says.
    for (uint32_t i = 0; i < count && i < gCourseGameCountsSize && kOccupancyHead + (i + 1) * kOccupancyEntry <= size;
         ++i) {
      CourseGameCount &entry = gCourseGameCounts[i];
      const uint8_t *e = block + kOccupancyHead + i * kOccupancyEntry;
      std::memcpy(entry.name, e, sizeof entry.name);
      entry.name[sizeof entry.name - 1] = '\0';
      entry.count = WireGet32(e + 32);
      // The player himself is not counted in his own room; a stale count of
      // 0 stays 0.
      if (room && strncasecmp(entry.name, room->folderName, sizeof entry.name) == 0 && entry.count > 0)
        --entry.count;
    }
  }
  FreeCommData(block);
  // This runs even when the block was unusable, but only while the course list is shown.
  if (gLobbyCourseList && (gLobbyCourseList->flags_ & kUiShown)) {
    FillLobbyCourseList();
    gLobbyCourseList->SetShown(1, 1);
  }
}

// The record table may come in several chunks: flag bit 0 empties the session's records before the
// first is added, and bit 1 rebuilds the visible list. Chunks between them only add records, so
// the list is not redrawn half filled.
void OnRecordListChunk(uint8_t *block) {
  const uint32_t size = BlockBytes(block);
  if (!block || size < kChunkHead || !gNetSession) {
    FreeCommData(block);
    return;
  }
  const uint32_t flags = WireGet32(block + 8);
  if (flags & 1) gNetSession->ClearRecords();
  const uint32_t count = WireGet16(block + 14);
  const bool resuming = gCheckPoint.IsMatchResumePending() != 0;
  const uint32_t group = gCheckPoint.GetSavedGameRecord()->GroupId();
  for (uint32_t i = 0; i < count && kChunkHead + (i + 1) * kSessionRecordBytes <= size; ++i) {
    SessionRecord record;
    std::memcpy(record.bytes, block + kChunkHead + i * kSessionRecordBytes, kSessionRecordBytes);
    if (!RecordTextsEnd(record.bytes)) continue;
    // While a saved match waits to be resumed, only records of its own group are kept.
    if (resuming && record.GroupId() != group) continue;
    gNetSession->AddRecord(record);
  }
  // The flags were copied out above, so the block can be freed before the rebuild.
  FreeCommData(block);
  if (flags & 2) RebuildGamesList(gNetLobbyScreen);
}
