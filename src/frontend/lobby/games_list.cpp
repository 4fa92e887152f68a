// The games of the room as the lobby lists them: the create row, groups with
// their add row and games, and games outside any group; the one-line
// description of a game and the action button that follows the selection.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <strings.h>

#include "frontend/main_menu.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "gfx/font/fnp.h"
#include "net/comm/comm_layer.h"
#include "net/session/net_session.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace {

constexpr int32_t kRowTextWidth = 175;
constexpr uint32_t kOptionHighlight = 1u << 0, kOptionFastPlayOff = 1u << 1;
constexpr uint32_t kChangeHead = 12;  // added at 8, the record from 12

uint32_t Options(const SessionRecord &r) { return WireGet32(r.bytes + SessionRecord::kOptionsAt); }

// A sorted insert serves single changes that arrive while the list stands; a full rebuild passes
// false and keeps the order of its own calls. The result may be null, so callers test it before
// adding children.
TreeListItem *AddTopRow(TreeListBox *list, const SessionRecord &record, intptr_t data, bool highlight,
                        TreeListItem *after, bool sorted) {
  const char *text = FormatGameRowText(record);
  TreeListItem *row = sorted ? list->InsertSorted(text, data, 1) : list->AddItem(text, data, nullptr);
  (void)after;
  if (row && highlight) row->flags |= kItemAlert;
  return row;
}

// Text widths depend on the selected font, so this must run before any measuring. A list without a
// font of its own, or no list at all, falls back to the lobby's kFont12; with no lobby either, the
// font handle stays 0.
void SelectFontFor(TreeListBox *list) {
  JW_Handle font = list ? list->listFont_ : 0;
  if (!font && gNetLobbyScreen) font = gNetLobbyScreen->SizeFont(kFont12);
  FnpSetFont(font, &gPageWorlds[gWorkPage], kFnpLeft, 0xFF000000u, 1, 0, 0, 0);
}

}  // namespace

// The length limit keeps the comparison inside the name field even when no zero ends it. Case is
// ignored, and since qsort is not stable, records with equal names may come out in either order.
int CompareRecordNames(const void *a, const void *b) {
  const auto *ra = static_cast<const SessionRecord *>(a);
  const auto *rb = static_cast<const SessionRecord *>(b);
  return strncasecmp(reinterpret_cast<const char *>(ra->bytes + SessionRecord::kNameAt),
                     reinterpret_cast<const char *>(rb->bytes + SessionRecord::kNameAt), SessionRecord::kNameBytes);
}

// The result lies in a static buffer that the next call overwrites. The extra byte ends a name
// that fills its whole field.
const char *FormatGameRowText(const SessionRecord &record) {
  static char text[SessionRecord::kNameBytes + 1];
  std::memcpy(text, record.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes);
  text[SessionRecord::kNameBytes] = '\0';
  SelectFontFor(gLobbyGamesList);
  int32_t n = static_cast<int32_t>(std::strlen(text));
  if (FnpTextWidth(text, n) <= kRowTextWidth) return text;
  if (n < 3) return text;
  // The last three characters become dots at once. "ABCDEFG" turns into "ABCD...", and each
  // further step drops one more letter: "ABC..." with n at 6, then "AB..." with n at 5. At n = 3
  // only the dots are left and the loop stops, whatever their width.
  std::memcpy(text + n - 3, "...", 3);
  // The dots move left, one character at a time, until the text fits.
  while (n > 3 && FnpTextWidth(text, n) > kRowTextWidth) {
    text[n - 4] = '.';
    text[n - 1] = '\0';
    --n;
  }
  return text;
}

// Callers test this before FormatGameDescription. The name must be present and end within its
// field, and the game type (0 to 17) and level (0 to 4) must lie within the ranges for which the
// description has a text.
bool RecordDescribable(const SessionRecord &record) {
  const uint8_t *name = record.bytes + SessionRecord::kNameAt;
  return name[0] != 0 && name[SessionRecord::kNameBytes - 1] == 0 &&
         WireGet16(record.bytes + SessionRecord::kGameTypeAt) < 18 &&
         WireGet16(record.bytes + SessionRecord::kLevelAt) <= 4;
}

// Returns a static buffer, good until the next call. Both text tables are read one place on, so
// mode 0 takes gNetMode[1]; a mode or level out of range gives an empty text instead of a read
// past the table.
const char *FormatGameDescription(const SessionRecord &record) {
  static char text[512];
  const uint32_t mode = WireGet16(record.bytes + SessionRecord::kGameTypeAt);
  const uint32_t level = WireGet16(record.bytes + SessionRecord::kLevelAt);
  const char *modeText = mode < 18 ? gNetMode[mode + 1] : "";
  const char *levelText = level <= 4 ? gLevels[level + 1] : "";
  int n = std::snprintf(text, sizeof text, "%s (%s), ", modeText, levelText);
  // snprintf returns the length the text would have had, so n can pass the buffer's size once
  // something is cut. The test then turns every later append into nothing, and the text stays
  // ended at the cut.
  auto append = [&n](const char *format, auto... args) {
    if (n < 0 || n >= static_cast<int>(sizeof text)) return;
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), format, args...);
  };
  // The top bit is not part of the time: 0x8000001E gives 30 seconds. A time of 0 leaves the
  // clause out altogether.
  const uint32_t seconds = WireGet32(record.bytes + SessionRecord::kShotClockAt) & 0x7FFFFFFFu;
  if (seconds) append(IsLanguage4() ? "%ds shot, " : "%ds shot clock, ", static_cast<int>(seconds));
  const uint32_t options = Options(record);
  // Bits 4 to 7 hold the swing. Options of 0x22 give swing 2, the ProTouchStr text, and with bit 1
  // set the fast play part reads as off. Any swing other than 1 or 2 is shown as AnySwingStr.
  const uint32_t swing = (options >> 4) & 0xF;
  append("%s, ", swing == 1 ? ThreeClickStr : swing == 2 ? ProTouchStr : AnySwingStr);
  char fast[128];
  std::snprintf(fast, sizeof fast, "%s", gFastPlayStr ? gFastPlayStr : "");
  // The label's last character, whatever it is, gives way to a space before the on or off text. An
  // empty label has no last character and is left alone.
  if (const size_t len = std::strlen(fast)) fast[len - 1] = ' ';
  append("%s%s", fast, (options & kOptionFastPlayOff) ? gOffStr : gOnStr);
  // The byte counts from zero, so a stored 3 is shown as 4 rounds.
  append(", %s %d", NumberOfRoundsStr, static_cast<int>(static_cast<int8_t>(record.bytes[SessionRecord::kRoundsAt])) + 1);
  return text;
}

// Builds the list anew from the session's records. The create row comes first and is missing in
// the main lobby. Without a lobby or its record buffer only that row is left.
void RebuildGamesList(NetLobbyScreen *lobby) {
  TreeListBox *list = gLobbyGamesList;
  if (!list) return;
  list->Erase(0);
  list->Clear();
  TreeListItem *create = nullptr;
  if (!IsInMainLobby()) create = list->AddItem(gCreateGameRowText, 0, nullptr);
  if (lobby && lobby->records_) {
    // One copy of the table taken at one moment: the session's thread may
    // change it meanwhile. The group's games are listed in the table's
    // order, the rest by name.
    const uint32_t count = gNetSession ? gNetSession->CopyRecords(lobby->records_, kMaxSessionRecords) : 0;
    // This second copy keeps the session's order, because the sort below rearranges
    // lobby->records_ in place.
    const std::vector<SessionRecord> table(lobby->records_, lobby->records_ + count);
    lobby->recordCount_ = count;
    std::qsort(lobby->records_, count, sizeof(SessionRecord), CompareRecordNames);
    for (uint32_t i = 0; i < count; ++i) {
      const SessionRecord &r = lobby->records_[i];
      const uint32_t game = r.GameId(), group = r.GroupId();
      const bool highlight = (Options(r) & kOptionHighlight) != 0;
      // The two ids sort the records into kinds: both set is a game within a group, a group id
      // alone is the group's heading, and no group id is a game that stands by itself.
      if (game != 0 && group != 0) continue;  // listed under its group
      if (game == 0 && group != 0) {
        TreeListItem *row = AddTopRow(list, r, static_cast<intptr_t>(group), highlight, nullptr, false);
        if (!row) continue;
        // The add row carries the group's id as its data, which OnActionButton later hands to
        // addGameToGroup. It goes in before the games, so it is the group's first child.
        row->AddChild(gAddNewGroupStr, static_cast<intptr_t>(group));
        for (const SessionRecord &member : table) {
          if (member.GameId() == 0 || member.GroupId() != group) continue;
          char name[SessionRecord::kNameBytes + 1] = {};
          std::memcpy(name, member.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes);
          row->AddChild(name, static_cast<intptr_t>(member.GameId()));
        }
        continue;
      }
      AddTopRow(list, r, static_cast<intptr_t>(game), highlight, nullptr, false);
    }
  } else if (lobby) {
    lobby->recordCount_ = 0;
  }
  // The selection must stand before UpdateActionButton runs, since the button takes its caption
  // from the selected row.
  if (create) create->Select();
  UpdateActionButton(lobby);
  list->Draw(0);
}

// Applies one added or removed game to the standing list without a rebuild. The block belongs to
// this function and is freed on every path; the record is copied out first, so nothing below reads
// freed memory.
void OnGameListChange(uint8_t *block) {
  TreeListBox *list = gLobbyGamesList;
  if (!block || !list || JW_MemGetPtrSize(block) < kChangeHead + kSessionRecordBytes) {
    FreeCommData(block);
    return;
  }
  const bool added = WireGet32(block + 8) != 0;
  SessionRecord record;
  std::memcpy(record.bytes, block + kChangeHead, kSessionRecordBytes);
  FreeCommData(block);
  const uint32_t game = record.GameId(), group = record.GroupId();
  list->Erase(0);
  auto removeRow = [list](uint32_t data) {
    TreeListItem *row = list->FindItemByData(static_cast<intptr_t>(data));
    // Data 0 is the create row's: a record of id 0 never takes it away.
    if (!row || (data == 0 && row->row == 0)) return;
    // The list's own pointers to the row are cleared before RemoveItem, or they would go on
    // pointing at a row that is gone.
    if (row == list->Selected()) {
      list->selected_ = nullptr;
      list->marked_ = nullptr;
    }
    if (row == list->GetMarkedItem()) list->marked_ = nullptr;
    list->RemoveItem(row);
  };
  // The list is already erased here, so it has to be drawn again even though the record is
  // refused.
  if (!RecordTextsEnd(record.bytes)) {
    list->Draw(0);
    return;
  }
  if (group == 0 || (game != 0 && group == 0)) {
    if (added) {
      // An older row with the same id goes first, so a game announced twice is listed once.
      removeRow(game);
      if (TreeListItem *row = AddTopRow(list, record, static_cast<intptr_t>(game), false, nullptr, true)) {
        row->SetEnabled(1);
        row->Select();
        UpdateActionButton(gNetLobbyScreen);
      }
    } else {
      removeRow(game);
    }
  } else if (game == 0) {
    if (added) {
      const bool highlight = (Options(record) & kOptionHighlight) != 0;
      if (TreeListItem *row = AddTopRow(list, record, static_cast<intptr_t>(group), highlight, nullptr, true)) {
        row->AddChild(gAddNewGroupStr, static_cast<intptr_t>(group));
        row->SetEnabled(1);
        row->Select();
        UpdateActionButton(gNetLobbyScreen);
      }
    } else {
      removeRow(group);
    }
  } else if (added) {
    TreeListItem *groupRow = nullptr;
    // Finds the group's heading by its id and passes over row 0, the create row's place. If the
    // group is not listed, the game is not added here and appears only when a rebuild lists it.
    for (TreeListItem *i = list->Items(); i; i = i->next)
      if (i->userData == static_cast<intptr_t>(group) && i->row != 0) {
        groupRow = i;
        break;
      }
    if (groupRow) {
      removeRow(game);
      char name[SessionRecord::kNameBytes + 1] = {};
      std::memcpy(name, record.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes);
      groupRow->AddChild(name, static_cast<intptr_t>(game));
    }
  } else {
    removeRow(game);
  }
  list->Draw(0);
}

// The row's text is tested first, because the add row carries the same group id as its heading and
// the data alone could not tell them apart. A heading ends up with no caption, hotkey or help;
// with no selection the old help stays.
void UpdateActionButton(NetLobbyScreen *) {
  PushButton *button = gLobbyActionButton;
  if (!button) return;
  button->Erase(0);
  TreeListItem *row = gLobbyGamesList ? gLobbyGamesList->Selected() : nullptr;
  const char *caption = "";
  uint16_t hotkey = 0;
  const char *help = nullptr;
  bool setHelp = true;
  SessionRecord record;
  if (!row) {
    setHelp = false;
  } else if (std::strcmp(row->Text(), gCreateGameRowText) == 0) {
    caption = gContinueStr, hotkey = 'r', help = gCreateGameHelpStr;
  } else if (std::strcmp(row->Text(), gAddNewGroupStr) == 0) {
    caption = gAddStr, hotkey = 'a', help = gCreateGroupHelpStr;
  } else if (gNetSession && gNetSession->FindBySecondFirstZero(static_cast<uint32_t>(row->userData), record)) {
    // a group row: nothing to press
  } else {
    caption = gJoinStr, hotkey = 'j', help = gJoinHelpStr;
  }
  button->SetCaption(caption);
  button->hotkeys_[0] = hotkey;
  button->hotkeys_[1] = 0;
  button->hotkeys_[2] = 0;
  if (setHelp && gNetLobbyScreen) gNetLobbyScreen->SetControlHelp(button, help, -1, -1);
  button->Draw(0);
}

int32_t OnGamesListActivate(TreeListItem *item) {
  if (!item || !gLobbyGamesList) return 0;
  const uint32_t press = gLobbyGamesList->button_;
  // Without bit 3 or bit 4 in the list's button state this is a mere change of selection, and only
  // the action button follows it.
  if (!(press & (1u << 3)) && !(press & (1u << 4))) {
    UpdateActionButton(gNetLobbyScreen);
    return 0;
  }
  SessionRecord record;
  const bool create = std::strcmp(item->Text(), gCreateGameRowText) == 0;
  const bool add = std::strcmp(item->Text(), gAddNewGroupStr) == 0;
  // A group heading with children opens or closes instead of pressing the button.
  if (!create && !add && item->firstChild && gNetSession &&
      gNetSession->FindBySecondFirstZero(static_cast<uint32_t>(item->userData), record)) {
    gLobbyGamesList->Erase(0);
    item->ToggleExpanded();
    gLobbyGamesList->Draw(0);
    return 0;
  }
  // The click is posted, not called, so the button acts only after this callback has returned to
  // the list.
  if (gLobbyActionButton)
    PLAT_PostMessage(gQueueWindow, kDeferredClickMessage, kDeferredClickId, gLobbyActionButton->ClickHandle());
  return 0;
}

// No selection, the create row and a group heading all create a game. The add row passes its
// group's id, and any other row passes its own game id to join.
int32_t OnActionButton(GenericControl *) {
  if (IsInMainLobby()) {
    ShowMessageBox(gCoursesHelp, 1, 0, nullptr, 0, nullptr);
    return 0;
  }
  TreeListItem *row = gLobbyGamesList ? gLobbyGamesList->Selected() : nullptr;
  SessionRecord record;
  if (!row || std::strcmp(row->Text(), gCreateGameRowText) == 0 ||
      (std::strcmp(row->Text(), gAddNewGroupStr) != 0 && gNetSession &&
       gNetSession->FindBySecondFirstZero(static_cast<uint32_t>(row->userData), record))) {
    Lobby().createNetGame();
  } else if (std::strcmp(row->Text(), gAddNewGroupStr) == 0) {
    Lobby().addGameToGroup(static_cast<uint32_t>(row->userData));
  } else {
    Lobby().joinNetGame(static_cast<uint32_t>(row->userData));
  }
  return 0;
}

void GetRecordPassword(const SessionRecord &record, char out[16]) {
  std::memcpy(out, record.bytes + SessionRecord::kPasswordAt, SessionRecord::kPasswordBytes);
  // The last byte is forced to zero, so a field filled to the end loses its final character.
  out[SessionRecord::kPasswordBytes - 1] = '\0';
}

void SetRecordPassword(SessionRecord &record, const char *text) {
  // Clearing the field first keeps the tail of a longer old password from staying behind. A null
  // or empty text leaves it all zero, which RecordHasPassword reports as no password.
  std::memset(record.bytes + SessionRecord::kPasswordAt, 0, SessionRecord::kPasswordBytes);
  if (text && *text) WireText(record.bytes + SessionRecord::kPasswordAt, SessionRecord::kPasswordBytes, text);
}

int32_t RecordHasPassword(const SessionRecord &record) {
  return record.bytes[SessionRecord::kPasswordAt] != 0 ? 1 : 0;
}
