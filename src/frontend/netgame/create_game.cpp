/*
 * Lets a player describe a new network game, stores the choices in the lobby screen and hosts a
 * session from them. CreateNetGame logs in first on an internet connection, then runs the dialog,
 * then takes one of two host entry points that share Host. The dialog itself changes no game:
 * RunCreateGameDialog copies its choices into gNetLobbyScreen, and the later steps read them from
 * there. Host must set up gCurrentGame through StartNetGame before BuildHostRecord, because the
 * record takes its course key from that game. Control ids double as indexes into controls_: 0 and
 * 1 are the buttons, 2 to 9 the choices.
 */
#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "course/course_catalogue.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "frontend/netgame/net_game.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/online/services/tourtrak_client.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/player_info.h"
#include "net/session/net_session.h"
#include "platform/platform.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_file.h"
#include "sys/trace_stage.h"
#include "sys/util/rand.h"
#include "ui/game_text.h"

// The constructor sets this and the destructor clears it. It does not own the dialog, which
// RunCreateGameDialog deletes.
CreateNetGameDialog *gCreateGameDialog = nullptr;

// Indexed by the position in the mode choice list, so the order must match gNetMode from its entry
// 1 on. The third value is the number of holes and the fourth the first hole counted from 0: {0,
// 0, 9, 9} plays nine holes starting at index 9. The first two differ only in the first and last
// rows, where the connection decides the mode.
const NetModeRow kNetModeTable[kNetModes] = {
    {16, 2, 18, 0}, {0, 0, 9, 0},  {0, 0, 9, 9},   {0, 0, 18, 0},  {3, 3, 9, 0},   {3, 3, 9, 9},
    {3, 3, 18, 0},  {4, 4, kShootOutHoles, 0},     {8, 8, 9, 0},   {8, 8, 9, 9},   {8, 8, 18, 0},
    {10, 10, 9, 0}, {10, 10, 9, 9}, {10, 10, 18, 0}, {9, 9, 9, 0}, {9, 9, 9, 9},   {9, 9, 18, 0},
    {17, 8, 18, 0},
};

// Works on a copy, so putting the LAN mode over internetMode leaves the table alone and callers
// need read only internetMode. An index past the table falls back to row 3, which is also the
// dialog's default mode.
NetModeRow NetModeFor(uint32_t netMode, bool internet) {
  NetModeRow row = kNetModeTable[netMode < kNetModes ? netMode : 3];
  if (!internet) row.internetMode = row.lanMode;
  return row;
}

// With a non-negative draw the remainder gives a first hole index from 0 to 14.
uint16_t DrawShootOutFirstHole() { return static_cast<uint16_t>(Rand15() % 15); }

// The top bit is set for any index, and the low 31 bits hold the seconds. Index 1 gives 10 seconds
// and index 11 gives 60; index 0 or anything from 12 up gives 0 seconds, meaning no clock.
// StartNetGame uses the same range and formula, and the two must stay in step.
uint32_t ShotClockWord(uint32_t index) { return 0x80000000u | (index > 0 && index < 12 ? 5 * index + 5 : 0); }

// The inverse of ShotClockWord, with the top bit masked off: 10 seconds gives 10 / 5 - 1 = 1, and
// 60 gives 11. Values too large for the list give 0.
uint32_t ShotClockIndexOf(uint32_t word) {
  const uint32_t seconds = word & 0x7FFFFFFFu;
  if (seconds == 0) return 0;
  // For 1 to 4 seconds the quotient is 0 and the unsigned subtraction wraps to a huge number,
  // which the range test below turns into 0.
  const uint32_t index = seconds / 5 - 1;
  return index < 12 ? index : 0;
}

// Drops leading characters outside '0' to 'z', such as spaces and quotes, then keeps up to 31
// characters: "  Cup 1" becomes "Cup 1". Only the front is trimmed. Null, or text with no
// character in that range, gives an empty name, which OnControl refuses.
void TrimGameName(const char *typed, char out[32]) {
  // Clearing all 32 bytes supplies the terminator, since the copy below writes at most 31 and adds
  // none.
  std::memset(out, 0, 32);
  if (!typed) return;
  while (*typed && (*typed < '0' || *typed > 'z')) ++typed;
  std::memcpy(out, typed, strnlen(typed, 31));
}

namespace {

constexpr int32_t kX = 80, kY = 60, kWidth = 640, kHeight = 480;
// Extra pixels saved on every side of the dialog. The constructor and destructor must use the same
// margin, or the page would be put back out of place.
constexpr int32_t kSaveMargin = 6;
constexpr uint32_t kNormal = 0xFF00308F, kDisabled = 0xFF5B5B5B, kFocused = 0xFFD40139;
constexpr uint32_t kChoiceFlags = kUiEnabled | kUiShown;

bool Internet() { return GetConnectionType() == kConnectInternet; }
// Turns a missing text into an empty one. In the choice lists a null marks the end, so a null
// label in the middle would cut a list short.
const char *Text(const char *t) { return t ? t : ""; }


// The choice lists: the label, then the values, then null.
const char *gModeList[kNetModes + 2];
const char *gLevelList[5];
// Twelve clock values plus the label and the closing null. The other lists are sized the same way,
// so a new value needs a larger array and a later null.
const char *gClockList[14];
const char *gFastList[4];
const char *gSwingList[5];
const char *gRoundsList[6];
const char *gPasswordList[4];
const char *gWeatherList[9];
// The two labels that get a colon added are built here. They have static storage because the lists
// keep pointers to them.
char gPasswordLabel[64];
char gWeatherLabel[64];

// Runs in the constructor before the choice buttons are made, since these arrays are what the
// buttons are given. The position of a value, less one for the label, is the index that GetIndex
// and SetIndex work with.
void FillLists() {
  gModeList[0] = Text(gNetModeStr);
  for (uint32_t i = 0; i < kNetModes; ++i) gModeList[1 + i] = Text(gNetMode[1 + i]);
  gModeList[kNetModes + 1] = nullptr;
  gLevelList[0] = Text(gNetLevelStr);
  for (int i = 0; i < 3; ++i) gLevelList[1 + i] = Text(gLevels[i]);
  gLevelList[4] = nullptr;
  gClockList[0] = Text(gShotClockStr);
  for (int i = 0; i < 12; ++i) gClockList[1 + i] = Text(gShotClock[i]);
  gClockList[13] = nullptr;
  gFastList[0] = Text(gFastPlayStr), gFastList[1] = Text(gOffStr), gFastList[2] = Text(gOnStr), gFastList[3] = nullptr;
  gSwingList[0] = Text(SwingTypeStr), gSwingList[1] = Text(AnySwingStr), gSwingList[2] = Text(ThreeClickStr);
  gSwingList[3] = Text(ProTouchStr), gSwingList[4] = nullptr;
  gRoundsList[0] = Text(NumberOfRoundsStr);
  gRoundsList[1] = "1", gRoundsList[2] = "2", gRoundsList[3] = "3", gRoundsList[4] = "4", gRoundsList[5] = nullptr;
  std::snprintf(gPasswordLabel, sizeof gPasswordLabel, "%s:", Text(gPasswordProtectedTournStr));
  // Index 0 means no password; RunCreateGameDialog asks for one when the index is anything else.
  gPasswordList[0] = gPasswordLabel, gPasswordList[1] = Text(gGameDialogStrings[11]);
  gPasswordList[2] = Text(gGameDialogStrings[14]), gPasswordList[3] = nullptr;
  std::snprintf(gWeatherLabel, sizeof gWeatherLabel, "%s:", Text(gWeatherConditionsStr));
  gWeatherList[0] = gWeatherLabel;
  for (int i = 0; i < 7; ++i) gWeatherList[1 + i] = Text(gWeatherTypes[i]);
  gWeatherList[8] = nullptr;
}

// A control's action is a plain function, so this finds the dialog through the control's owner.
// The checked cast ignores a control that belongs to some other kind of screen.
int32_t OnCreateControl(GenericControl *control) {
  if (auto *dialog = dynamic_cast<CreateNetGameDialog *>(control->Owner())) return dialog->OnControl(control);
  return 0;
}

// Enter in the name field fires the OK button, so the name goes through the same checks as a
// click.
int32_t OnGameNameEnter(GenericControl *control) {
  auto *dialog = dynamic_cast<CreateNetGameDialog *>(control->Owner());
  if (dialog && dialog->controls_[0]) dialog->controls_[0]->Fire();
  return 0;
}

// The static cast holds only for ids 2 to 9, which the constructor fills with choice buttons; 0
// and 1 are plain buttons. The result is null when that button could not be made.
DialogChoiceButton *Choice(CreateNetGameDialog *dialog, uint32_t id) {
  return static_cast<DialogChoiceButton *>(dialog->controls_[id]);
}

// A missing button reads as index 0, the first value of its list.
uint32_t ChoiceIndex(CreateNetGameDialog *dialog, uint32_t id) {
  DialogChoiceButton *c = Choice(dialog, id);
  return c ? c->GetIndex() : 0;
}

void SetChoice(CreateNetGameDialog *dialog, uint32_t id, uint32_t index) {
  if (DialogChoiceButton *c = Choice(dialog, id)) c->SetIndex(static_cast<int32_t>(index));
}

}  // namespace

CreateNetGameDialog::CreateNetGameDialog()
    : ZelDialog(UiArtArchive(), "newgmtrn.fsh", kX, kY, 0, "aurora20.ffn", kWidth, kHeight) {
  gCreateGameDialog = this;
  title_ = gCreateGameRowText;
  centreTitles_ = 1;
  titleY_ = 40;
  SetFont4("aurora36.ffn");
  SetFont2("aurora26.ffn");
  SetFont1("aurora16.ffn");
  helpAnchorY_ -= 4;
  FillLists();
  hideOnClose_ = 0;
  redrawParentOnClose_ = 0;
  // The page under the dialog is kept so the destructor can put it back. It has to be saved before
  // Show draws over it.
  saveUnder_ = WINDOW_trycreate(width_ + 2 * kSaveMargin, height_ + 2 * kSaveMargin, 16, 0);
  SaveOrRestorePageRect(saveUnder_, x_ - kSaveMargin, y_ - kSaveMargin, false);

  struct ChoiceRow {
    const char *const *list;
    int32_t y;
    const char *help;
  };
  // Row n belongs to control id n + 2, so the order here fixes what each id means in InitFields,
  // ApplyModeRule and RunCreateGameDialog. Rows stand 30 pixels apart.
  const ChoiceRow rows[8] = {
      {gModeList, 120, gGameModesListStr}, {gLevelList, 150, gGolferEditHelp[0]}, {gClockList, 180, gShotClockHelp},
      {gFastList, 210, gFastPlayHelp},     {gSwingList, 240, gGolferEditHelp[14]}, {gRoundsList, 270, gRoundsHelp},
      {gPasswordList, 300, gPasswordProtectedTournStr}, {gWeatherList, 330, gWeatherConditionsStr},
  };
  for (uint16_t id = 0; id < 10; ++id) {
    PushButton *control = nullptr;
    const char *help = nullptr;
    if (id < 2) {
      auto *button = new (std::nothrow) DialogButton(x_ + (id == 0 ? 240 : 400), y_ + 415,
                                                     Text(id == 0 ? gOkStr : gCancelStr), font2_, this, 0, kFnpCentre,
                                                     id, 3, kChoiceFlags, 0, nullptr);
      control = button;
      help = id == 0 ? gContinueHelp : gCancelHelp;
    } else {
      const ChoiceRow &row = rows[id - 2];
      control = new (std::nothrow) DialogChoiceButton(x_ + 320, y_ + row.y, row.list, font1_, this, 0, id,
                                                      kChoiceFlags, 0xFF000000, 0xFF9E9E9E);
      help = row.help;
    }
    // A control that cannot be made or added is skipped and its slot is left unset, which is why
    // the helpers test for null.
    if (!control) continue;
    control->SetColours(kNormal, kDisabled, kFocused, kFocused);
    control->SetAction(OnCreateControl);
    // The slot is filled only after AddControl succeeds, so it never points to a control deleted
    // here.
    if (AddControl(control) != 0) {
      delete control;
      continue;
    }
    controls_[id] = control;
    SetControlHelp(control, Text(help));
  }
  // The limit of 31 characters matches what TrimGameName can hold with its terminator.
  name_ = new (std::nothrow) DialogEditBox(x_ + 210, y_ + 360, 400, font1_, this, "", 31, 0, kFnpLeft, 0, 3,
                                           kChoiceFlags);
  if (name_) {
    name_->SetColours(kNormal, kDisabled, kFocused, kFocused);
    name_->SetAction(OnGameNameEnter);
    if (AddControl(name_) != 0) {
      delete name_;
      name_ = nullptr;
    } else {
      SetControlHelp(name_, Text(Internet() ? gEnterGameINet : gEnterGameLAN));
    }
  }
  // The fields come first because ApplyModeRule reads the mode from its choice button. Show comes
  // last so that the first picture has the right controls enabled.
  InitFields();
  ApplyModeRule(true);
  Show(0);
}

CreateNetGameDialog::~CreateNetGameDialog() {
  if (saveUnder_) {
    SaveOrRestorePageRect(saveUnder_, x_ - kSaveMargin, y_ - kSaveMargin, true);
    // The dirty area takes in the margin, since the restored page covers that too.
    const JW_Rect area{x_ - kSaveMargin, y_ - kSaveMargin, x_ + width_ + kSaveMargin, y_ + height_ + kSaveMargin};
    JW_AddDirtyRect(&area);
    WINDOW_destroy(saveUnder_);
    saveUnder_ = nullptr;
  }
  // Clears the pointer only if it still refers to this dialog, so a newer one would keep its
  // place.
  if (gCreateGameDialog == this) gCreateGameDialog = nullptr;
}

// Starts from the lobby's last settings, or from fixed defaults such as mode 3 when there is no
// lobby. Fast play, weather and the name start afresh each time.
void CreateNetGameDialog::InitFields() {
  const NetLobbyScreen *lobby = gNetLobbyScreen;
  SetChoice(this, 2, lobby ? lobby->netMode_ : 3);
  SetChoice(this, 3, lobby ? lobby->level_ : 0);
  SetChoice(this, 5, 0);
  SetChoice(this, 6, lobby ? lobby->swingType_ : 1);
  SetChoice(this, 7, lobby ? lobby->roundsIndex_ : 0);
  // Shows only whether the lobby holds a password; the password itself has to be typed again.
  SetChoice(this, 8, lobby && lobby->password_[0] ? 1 : 0);
  SetChoice(this, 9, kWeatherRandom);
  if (name_) name_->SetText("");
}

// Rounds can be chosen only in mode 0, and a password only in mode 0 or kMatchGameType. Any other
// mode sets both choices back to 0 before disabling them, so no hidden value reaches the lobby.
void CreateNetGameDialog::ApplyModeRule(bool resetRounds017) {
  const uint32_t mode = ChoiceIndex(this, 2);
  DialogChoiceButton *rounds = Choice(this, 7), *password = Choice(this, 8);
  if (mode == 0 || mode == kMatchGameType) {
    if (resetRounds017) SetChoice(this, 7, 0);
    if (rounds) rounds->SetEnabled(mode == 0 ? 1 : 0, 0);
    if (password) password->SetEnabled(1, 0);
  } else {
    SetChoice(this, 7, 0);
    SetChoice(this, 8, 0);
    if (rounds) rounds->SetEnabled(0, 0);
    if (password) password->SetEnabled(0, 0);
  }
}

// OK ends the dialog with 0 and Cancel with 1, the results RunCreateGameDialog sees. Any other
// control only leads to a redraw.
int32_t CreateNetGameDialog::OnControl(GenericControl *control) {
  if (control->Id() == 0 && control == controls_[0]) {
    char name[32];
    // The check uses the trimmed name, so one made of spaces alone counts as empty.
    TrimGameName(name_ ? name_->Text() : "", name);
    if (!name[0]) {
      ShowMessageBox(Text(Internet() ? gEnterNameTournStr : gEnterNameGameStr), 1, 0, gNoNameStr, 0, nullptr);
      Show(1);
      // Returning without EndDialog keeps the dialog open for another try.
      return 0;
    }
    // Only a LAN game is compared with the names in the lobby's games list.
    if (!Internet() && gLobbyGamesList && gLobbyGamesList->FindItemByTextNoCase(name)) {
      ShowMessageBox(Text(gEnterNameGameStr), 1, 0, gGameNameAlreadyExists, 0, nullptr);
      Show(1);
      return 0;
    }
    EndDialog(0);
  } else if (control->Id() == 1 && control == controls_[1]) {
    EndDialog(1);
  }
  Show(0);
  // The action may have been a change of mode, so the rule is applied again, and the second Show
  // draws the controls as they are now enabled.
  ApplyModeRule(false);
  Show(0);
  return 0;
}

void CreateNetGameDialog::Show(int32_t present) {
  DrawAll(present);
  DrawTexts();
  // The name box has no label of its own, so one is drawn here after the controls. It is
  // right-aligned at x_ + 200, ending 10 pixels before the box.
  FnpSetFont(font1_, &gPageWorlds[gWorkPage], kFnpRight, 0xFF000000u, 0xFF000000u, 0, 1, 0xFF9E9E9Eu);
  FnpDrawText(x_ + 200, y_ + 360, Text(gNameStr));
  JW_AddDirtyRect(&frame_);
}

// Returns 0 on OK, and 1 on Cancel or when the dialog cannot be made. The lobby is written only on
// OK, and the choices must be read before the dialog is deleted.
int32_t RunCreateGameDialog() {
  auto *dialog = new (std::nothrow) CreateNetGameDialog;
  if (!dialog) return 1;
  TraceStage("create game");
  const int32_t result = dialog->DoModal();
  if (result == 0 && gNetLobbyScreen) {
    NetLobbyScreen &lobby = *gNetLobbyScreen;
    const uint32_t mode = ChoiceIndex(dialog, 2);
    char password[16] = {};
    if ((mode == 0 || mode == kMatchGameType) && ChoiceIndex(dialog, 8) != 0) {
      // A scratch record: setting a password writes its digest into a record, but here only the
      // typed text is wanted, and that comes back in gTypedGamePassword. If the player cancels,
      // the password stays empty and the game is hosted without one.
      SessionRecord work{};
      if (RunGamePasswordDialog(work, 1) == 0) std::memcpy(password, gTypedGamePassword, sizeof password);
      std::memset(gTypedGamePassword, 0, sizeof gTypedGamePassword);
    }
    TrimGameName(dialog->name_ ? dialog->name_->Text() : "", lobby.gameName_);
    lobby.netMode_ = mode;
    lobby.level_ = ChoiceIndex(dialog, 3);
    lobby.shotClockIndex_ = ChoiceIndex(dialog, 4);
    lobby.fastPlay_ = ChoiceIndex(dialog, 5) == 1 ? 1 : 0;
    lobby.swingType_ = ChoiceIndex(dialog, 6);
    lobby.reservedOption_ = 0;
    lobby.roundsIndex_ = ChoiceIndex(dialog, 7);
    lobby.weather_ = EncodeWeather(ChoiceIndex(dialog, 9));
    // The lobby keeps the password as typed while the game is hosted: the
    // record carries only its digest.
    std::memcpy(lobby.password_, password, sizeof lobby.password_);
  }
  delete dialog;
  gCreateGameDialog = nullptr;
  return result;
}

// A failed login or a cancelled dialog stops here, before any game is created. Mode 0 and
// kMatchGameType over the internet are hosted as tournaments, and everything else as a plain net
// game.
void CreateNetGame() {
  if (GetConnectionType() == kConnectInternet && InternetLogin(gNetGameRecord) != 0) return;
  if (RunCreateGameDialog() != 0 || !gNetLobbyScreen) return;
  const uint32_t mode = gNetLobbyScreen->netMode_;
  if ((mode == 0 || mode == kMatchGameType) && GetConnectionType() == kConnectInternet)
    HostInternetTournament(gNetLobbyScreen);
  else
    HostNetGame(gNetLobbyScreen);
}

// Resets every seat of the group and marks it unused, then fills seat 0 from the network golfer's
// profile if one loads. Without a profile, seat 0 keeps its reset record and gets only the level.
void SetupLocalNetPlayer(uint32_t level) {
  GameModeBase *game = gCurrentGame;
  if (!game || !game->playerGroup) return;
  for (int i = 0; i < kGroupPlayers; ++i)
    if (GolfPlayer *p = game->playerGroup->GetPlayer(i)) {
      p->record.Reset();
      p->record.flags &= ~kGolferInUse;
    }
  game->playerGroup->ResetOrder();
  GolfPlayer *first = game->playerGroup->GetPlayer(0);
  GolfPlayer temp;
  uint32_t profileSwing = 1;
  if (first && LoadGolferProfile(&temp, gNetGolferName, kGolferNetwork) == 0) {
    profileSwing = temp.record.swingType;
    first->InitFromGolfer(temp.record.golferIndex, &temp.record);
  }
  game->SetNetworkGame(1);
  if (first) {
    // Set after the profile is loaded, so that the level chosen in the lobby counts and not the
    // profile's.
    first->record.SetLevel(static_cast<uint8_t>(level));
    if (profileSwing == 0) first->record.swingType = 0;
  }
}

void StartNetGame(NetLobbyScreen *lobby) {
  if (!lobby) return;
  const NetModeRow row = NetModeFor(lobby->netMode_, GetConnectionType() == kConnectInternet);
  if (!CreateGameForMode(row.internetMode) || !gCurrentGame) return;
  GameModeBase *game = gCurrentGame;
  game->SetNetworkGame(1);
  SetupLocalNetPlayer(lobby->level_);
  CourseSelection &course = game->courseSelection;
  course.currentRound = 0;
  // The index counts from 0, so index 0 is one round and index 3 is four.
  course.roundCount = static_cast<uint16_t>(lobby->roundsIndex_ + 1);
  // The shoot-out draws its start each time; the other modes take it from the table.
  const uint16_t first = lobby->netMode_ == kNetModeShootOut ? DrawShootOutFirstHole() : row.firstHole;
  course.firstHole = course.currentHole = first;
  course.holeCount = row.holes;
  ApplyWeather(lobby->weather_);
  if (lobby->shotClockIndex_ > 0 && lobby->shotClockIndex_ < 12) {
    game->SetShotClockOn(true);
    game->shotClockSeconds = 5 * lobby->shotClockIndex_ + 5;
  } else {
    game->SetShotClockOn(false);
  }
  game->SetFastPlay(lobby->fastPlay_ != 0);
  // Courses start at row 1 of the list, so row 3 is course 2. Row 0, no selection or no list gives
  // course 0.
  const int32_t courseRow = gLobbyCourseList ? gLobbyCourseList->GetSelectedRow() : 0;
  course.LoadCourseNames(static_cast<uint16_t>(courseRow > 0 ? courseRow - 1 : 0));
  // The course names must be loaded before the files are looked for. An error is reported, but
  // hosting goes on.
  if (const int16_t error = FindCourseFiles(); error != 0) JW_ReportError(error, false);
}

// Encodes the lobby, the current game and the local player into the record. It starts from zeros,
// so a field whose source is absent, such as the course key without a current game, stays zero.
void BuildHostRecord(const NetLobbyScreen &lobby, SessionRecord &r) {
  std::memset(r.bytes, 0, sizeof r.bytes);
  WireText(r.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, lobby.gameName_);
  // Bit 1 is set when fast play is off, not on, and the swing type starts at bit 4. Fast play off
  // with swing type 2 gives 0x22; fast play on with swing type 1 gives 0x10.
  r.bytes[SessionRecord::kOptionsAt] = static_cast<uint8_t>((lobby.fastPlay_ ? 0 : 2) | (lobby.swingType_ << 4) |
                                                            (lobby.reservedOption_ ? 4 : 0));
  if (const CourseRecord *course = GetRoomCourseRecord())
    WireText(r.bytes + SessionRecord::kCourseKeyNameAt, SessionRecord::kCourseKeyNameBytes, course->folderName);
  WirePut16(r.bytes + SessionRecord::kGameTypeAt, static_cast<uint16_t>(lobby.netMode_));
  WirePut16(r.bytes + SessionRecord::kLevelAt, static_cast<uint16_t>(lobby.level_));
  WirePut32(r.bytes + SessionRecord::kShotClockAt, ShotClockWord(lobby.shotClockIndex_));
  if (gCurrentGame)
    std::memcpy(r.bytes + SessionRecord::kCourseKeyAt, gCurrentGame->courseSelection.courseGuid,
                SessionRecord::kCourseKeyBytes);
  r.bytes[SessionRecord::kRoundsAt] = static_cast<uint8_t>(lobby.roundsIndex_);
  WirePut32(r.bytes + SessionRecord::kWeatherAt, lobby.weather_);
  char field[kPasswordFieldChars + 1];
  // Each call draws a new salt, so the same password gives a different field in each record. An
  // empty password gives an empty field.
  MakePasswordField(lobby.password_, field);
  SetRecordPassword(r, field);
  char author[512] = {};
  JW_FileSpec folder = gProgramFolderSpec;
  // Each step adds to the same folder, so their order builds the path, and the first failure stops
  // the chain and leaves "unknown" as the author.
  const bool found = gCurrentGame && JW_AppendFolder(&folder, gDataFolderName) == 0 &&
                     JW_AppendFolder(&folder, gCoursesFolderName) == 0 &&
                     JW_AppendPlainFolder(&folder, gCurrentGame->courseSelection.courseFullName) == 0 &&
                     ReadCourseAuthor(&folder, author) == 1 && author[0];
  WireText(r.bytes + SessionRecord::kAuthorAt, SessionRecord::kAuthorBytes, found ? author : "unknown");
  PlayerInfo host{};
  host.id = gCommManager ? gCommManager->GetLocalPlayerId() : 0;
  host.flags = kPlayerSlotUsed;
  // The golfer value is the network profile's own, not whether one was found.
  if (uint32_t value = 0; FindNetGolferValue(gNetPlayerName, &value)) host.golferValue = static_cast<uint16_t>(value);
  StrCopyBounded(host.name, sizeof host.name, gNetPlayerName);  // 15 characters at most
  WritePlayerInfo(r.bytes + SessionRecord::kPlayersAt, host);
}

namespace {

// Shared by both host calls. The lobby must not be null, as it is dereferenced; both callers
// check.
void Host(NetLobbyScreen *lobby, bool tournament) {
  StartNetGame(lobby);
  SessionRecord record;
  BuildHostRecord(*lobby, record);
  // The listener is handed the record's own address bytes, so this comes before the record is
  // copied or passed to the session.
  if (gCommManager) gCommManager->OpenListener(record.bytes + SessionRecord::kAddressAt);
  std::memcpy(gHostedGamePassword, lobby->password_, sizeof gHostedGamePassword);
  if (gCommManager) {
    uint8_t key[kJoinKeyBytes];
    // The record's password field is the salt for the key, so the host and a joiner with the same
    // record and password derive the same key. Without a password no key is required.
    MakeJoinKey(record, gHostedGamePassword, key);
    gCommManager->RequireJoinKey(RecordHasPassword(record) ? key : nullptr);
    OPENSSL_cleanse(key, sizeof key);
  }
  gNetGameFlags = record.bytes[SessionRecord::kOptionsAt];
  if (tournament) {
    // A tournament fills both global records, the player's copy without the game name. A plain
    // game leaves gNetGameRecord as it was.
    gNetGameRecord = record;
    gNetPlayerRecord = record;
    std::memset(gNetPlayerRecord.bytes + SessionRecord::kNameAt, 0, SessionRecord::kNameBytes);
  } else {
    gNetPlayerRecord = record;
  }
  if (gNetSession) gNetSession->HostGame(record);
  gLobbyLeavingToGolfers = 1;
  NetGames().openHostClubhouse(0);
}

}  // namespace

void HostNetGame(NetLobbyScreen *lobby) {
  if (lobby) Host(lobby, false);
}

void HostInternetTournament(NetLobbyScreen *lobby) {
  if (lobby) Host(lobby, true);
}
