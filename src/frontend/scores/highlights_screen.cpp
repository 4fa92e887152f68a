/*
 * Lists the saved shots, describes the selected one, and replays it or deletes its file.
 * OpenHighlightsScreen writes the running game away, makes a fresh stroke game current and builds
 * the screen; selecting a row then loads that shot's course names and golfer into this game. A row
 * holds no shot data: its userData is an index into gSavedShotList, from which entries are copied
 * out, so rows and list must stay numbered alike. The destructor frees the list and the stroke
 * game and restores the last game, so PlayHighlight deletes the screen before it starts a replay.
 */
#include "frontend/scores/highlights_screen.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <tuple>

#include "audio/ambience.h"
#include "course/course_catalogue.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/game_mode_screen.h"
#include "frontend/main_menu.h"
#include "frontend/pregame_seams.h"
#include "frontend/scores/saved_games_screen.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_replay.h"
#include "game/mode_factory.h"
#include "game/records/golfer_roster.h"
#include "game/records/saved_games.h"
#include "game/records/saved_shots.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/datafolders.h"
#include "sys/trace_stage.h"
#include "sys/util/util.h"
#include "ui/controls/message_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

HighlightsScreen *gHighlightsScreen = nullptr;
TreeListBox *gHighlightList = nullptr;
uint32_t gReturnFromReplay = 0;

namespace {

constexpr uint32_t kBlue = 0xFF00308F, kGrey = 0xFF5B5B5B, kLightGrey = 0xFF9E9E9E, kRed = 0xFFD40139,
                   kDarkRed = 0xFF6C000E, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
constexpr uint16_t kModeStroke = 0;
// One above the range a lie can take: the four-bit field plus 1 gives 1 to 16, so 17 cannot
// collide with a stored lie.
constexpr uint32_t kHoledLie = 17;
constexpr JW_Rect kInfoBox = {447, 306, 770, 538};

// Treats null and empty text alike. The result is one of the two arguments, not a copy, so it
// lives as long as they do.
const char *Or(const char *text, const char *fallback) { return text && *text ? text : fallback; }

// Little-endian, read byte by byte so the field needs no alignment: 2A 01 00 00 gives 298. The top
// byte is cast before its shift because it would otherwise be a signed int, and 0x80 or more would
// not fit.
uint32_t Get32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A text field of an entry as a string ending inside its field.
std::string EntryText(const uint8_t *entry, uint32_t at, size_t width) {
  const char *s = reinterpret_cast<const char *>(entry + at);
  // A field filled to its last byte has no terminator; strnlen then yields the full width, 16
  // characters for a 16-byte label, rather than reading on into the next field.
  return std::string(s, strnlen(s, width));
}

// Entry `row` of the saved-shot list, copied; false without one.
bool CopyEntry(int32_t row, uint8_t (&out)[kSavedShotHeaderBytes]) {
  if (!gSavedShotList || row < 0) return false;
  auto *list = static_cast<HandleArrayHeader *>(JW_MemLockHandle(gSavedShotList));
  if (!list) return false;
  // The size test keeps the memcpy inside one element. On failure `out` stays as it was, so
  // callers must check the result before reading it.
  const bool found = static_cast<uint32_t>(row) < list->count && list->elementSize >= kSavedShotHeaderBytes;
  if (found) std::memcpy(out, HandleArrayElement(list, static_cast<uint32_t>(row)), sizeof out);
  JW_MemUnlockHandle(gSavedShotList);
  return found;
}

// A missing list and a failed lock both count as 0, which callers treat as no highlights at all.
uint32_t ShotCount() {
  if (!gSavedShotList) return 0;
  auto *list = static_cast<HandleArrayHeader *>(JW_MemLockHandle(gSavedShotList));
  if (!list) return 0;
  const uint32_t n = list->count;
  JW_MemUnlockHandle(gSavedShotList);
  return n;
}

void NoAction(int32_t) {}
void NoOtherAction(int32_t) {}

void Redraw(GenericControl *control) {
  if (control) control->Draw(0);
}

// Files are numbered from 1, so asking for the first one is enough. Whether that file loads as a
// game is not checked here.
bool SavedGamesExist() {
  JW_FileSpec folder;
  char name[260];
  return GetSavedGamesFolder(&folder) == 0 && JW_GetIndexedFile(&folder, name, sizeof name, 1) == 0;
}

// Player 0 of the replay game takes the shot's golfer: a built-in one by
// name, else the person's profile when it can still be read.
void SeatShotGolfer(const uint8_t *entry) {
  GameModeBase *game = gCurrentGame;
  if (!game || !game->playerGroup) return;
  // OnHighlightSelected calls this with player 0 known to exist and already reset, so the early
  // returns below leave the seat empty.
  GolfPlayer *p = game->playerGroup->GetPlayer(0);
  const std::string name = EntryText(entry, kShotDisplayNameAt, 50);
  // The roster is asked first, so a built-in golfer wins over a profile of the same name.
  const int roster = FindRosterGolferByName(name.c_str());
  if (roster >= 0) {
    GolferRecord templ;
    CreateGolferFromRoster(static_cast<uint32_t>(roster), 1, &templ);
    // The seat counts as taken once InitFromGolfer has succeeded; after a failure the flag stays
    // clear.
    if (p->InitFromGolfer(static_cast<uint32_t>(roster), &templ) == 0) p->record.flags |= kGolferInUse;
    return;
  }
  GolfPlayer profile;
  if (LoadGolferProfile(&profile, name.c_str(), 0) != 0) return;
  if (p->InitFromGolfer(profile.record.golferIndex, &profile.record) == 0) p->record.flags |= kGolferInUse;
}

}  // namespace

// Builds the text in a std::string and cuts it to `size` in the last step, so long course or
// golfer names shorten the end of the description and never overrun `out`.
void FormatHighlightInfo(int32_t row, char *out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  uint8_t e[kSavedShotHeaderBytes];
  if (!CopyEntry(row, e)) return;
  const uint32_t club = Get32(e + kShotClubAt);
  // The index comes from a file, so a club outside the table gives empty text instead of a read
  // past its end.
  const char *clubText = club < std::size(ClubNames) ? Or(ClubNames[club], "") : "";
  // The lie sits in bits 4 to 7: a stored 0x35 gives 3, plus 1 is 4, and the text is LieNames[3].
  // A holed shot ignores those bits and takes 17, that is LieNames[16].
  const uint32_t lie = Get32(e + kShotInHoleAt) ? kHoledLie : ((Get32(e + kShotLieAt) >> 4) & 15u) + 1;
  const char *lieText = lie >= 1 && lie <= std::size(LieNames) ? Or(LieNames[lie - 1], "") : "";
  const std::string course = EntryText(e, kShotCourseAt, 261);
  CourseRecord record{};
  const int32_t index = FindCourseByName(course.c_str());
  // When the course is not in the catalogue, the name stored with the shot is used instead.
  const bool known = index >= 0 && GetCourseRecord(index, &record) == 0;
  std::string text;
  const uint16_t mode = Get16(e + kShotModeAt);
  // GetGameModeName takes a position in the mode list, not a mode number, so the stored number is
  // searched for first. An unlisted mode adds nothing and the text starts at the word "at".
  for (int i = 0; i < kModeListRows; ++i)
    if (gModeListOrder[i] == mode) {
      text = Or(GetGameModeName(i), "");
      text += ' ';
      break;
    }
  text += Or(gAtStr, "at");
  text += ' ';
  text += known ? std::string(record.courseName, strnlen(record.courseName, sizeof record.courseName)) : course;
  // Everything from the first caret on is dropped: "at Links^North" becomes "at Links". This has
  // to happen before the hole is appended, or the hole would be lost too.
  if (const size_t caret = text.find('^'); caret != std::string::npos) text.resize(caret);
  char line[512];
  std::snprintf(line, sizeof line, " - %s #%d\n", Or(gHoleStr, "Hole"), static_cast<int>(Get32(e + kShotHoleAt)) + 1);
  text += line;
  // The picked-up flag shares the word with the stroke number, so it is masked out before adding
  // 1: stroke 2 prints as #3 with or without the flag.
  std::snprintf(line, sizeof line, "%s #%d, %s %s %s\n", Or(gShotStr, "Shot"),
                static_cast<int>(Get32(e + kShotStrokeAt) & ~kPickedUp) + 1, clubText, Or(gToStr, "to"), lieText);
  text += line;
  const std::string golfer = EntryText(e, kShotDisplayNameAt, 50);
  if (Get32(e + kShotBuiltInAt))
    std::snprintf(line, sizeof line, "%s %s\n", Or(gAsStr, "as"), golfer.c_str());
  else
    std::snprintf(line, sizeof line, "%s\n", golfer.c_str());
  text += line;
  std::snprintf(line, sizeof line, "%s: %s", Or(gFileStr, "File"), EntryText(e, kShotFileNameAt, 16).c_str());
  text += line;
  std::snprintf(out, size, "%s", text.c_str());
}

HighlightsScreen::HighlightsScreen() : ZelMenu("HighlightsBack.dct", nullptr, 0, 0, MainArchive(), 0, 0) {
  gCurrentScreen = this;
  // Set at the start because selecting the first row at the end of this constructor already calls
  // Show through this pointer.
  gHighlightsScreen = this;
  CopyBackgroundToPage();
  constexpr MenuColours kTitle = {kBlue, kLightGrey, kRed, kBlue};
  constexpr MenuColours kLabel = {kGrey, kGrey, kRed, kGrey};
  constexpr MenuColours kButton = {kBlue, kGrey, kRed, kRed};
  constexpr MenuColours kList = {kBlue, kGrey, kRed, kDarkRed};
  // Listed again although OpenHighlightsScreen has just done so, because that function deletes the
  // previous screen in between, and a highlights screen frees the list when it goes.
  ListSavedShots();
  auto *list = new (std::nothrow) TreeListBox(162, 269, 11, SizeFont(kFont10), this, 0x1A8, 0, 0, kUiKindListBox,
                                              kUiEnabled | kUiShown, kStyleOwnItemText, 0);
  // A list that could not be added is deleted here, and the rest of the constructor has to work
  // without one.
  if (list && AddControl(list) != 0) {
    delete list;
    list = nullptr;
  }
  gHighlightList = list;
  if (list) {
    list->SetColours(kList.normal, kList.disabled, kList.focused, kList.pressed);
    list->SetRowHeight(17);
    list->activateOnArrows_ = 1;
    list->SetListAction(OnHighlightSelected);
    list->ReleaseSound();
    list->clickSound_ = GetMenuSound(0);
    SetControlHelp(list, gSavedHighlightsListHelp, -1, -1);
    const uint32_t count = ShotCount();
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t e[kSavedShotHeaderBytes];
      if (!CopyEntry(static_cast<int32_t>(i), e)) break;
      // The userData is the entry's index, on which CopyEntry depends; DeleteHighlight keeps it in
      // step when an entry goes.
      list->AddItem(EntryText(e, kShotLabelAt, 16).c_str(), static_cast<intptr_t>(i), nullptr);
      JW_IdleCursor();
    }
  }
  AddMainMenuHotspot(this);
  AddMenuText(this, 12, 555, gStrBack, kFont26, kFnpLeft, kButton, LeaveHighlights, gCancelHelp);
  AddMenuText(this, 780, 555, gStrTeeOff, kFont26, kFnpRight, kButton, PlayHighlight, gTeeOffHelp);
  AddMenuText(this, 750, 75, gStrHighlights, kFont45, kFnpRight, kTitle, nullptr, nullptr);
  for (auto [caption, x, y, align] : {std::tuple{gStrChooseHighlight, 775, 152, kFnpRight},
                                      std::tuple{gStrAvailableHighlights, 191, 238, kFnpLeft}})
    if (PushButton *b = AddMenuText(this, x, y, caption, kFont18, align, kLabel, nullptr, nullptr))
      b->shadowColour_ = kWhite;
  if (PushButton *b = AddMenuText(this, 193, 463, gDeleteStr, kFont13, kFnpLeft, {kBlue, kLightGrey, kRed, kBlue},
                                  DeleteHighlight, gHighlightDeleteHelp))
    b->shadowColour_ = 0;
  leftRightNav_ = 1;
  if (list)
    if (TreeListItem *first = list->FindItem(0)) {
      first->Select();
      OnHighlightSelected(first);
    }
}

HighlightsScreen::~HighlightsScreen() {
  gHighlightsScreen = nullptr;
  gHighlightList = nullptr;
  FreeSavedShotList();
  // The last game comes back from the file written when the screen opened.
  delete gCurrentGame;
  // Cleared at once so that RestoreLastGame does not find a pointer to the deleted stroke game.
  gCurrentGame = nullptr;
  // If the restore reports failure but a game is current, that game gets a roster player. With no
  // game at all nothing more is done.
  if (!RestoreLastGame() && gCurrentGame) gCurrentGame->AddRosterPlayer();
  if (gCurrentGame) gCurrentGame->SelectCourseByName();
}

int32_t HighlightsScreen::OnKeyDown(uint32_t key) {
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEscape) {
    // Leaving can delete this screen, so no member may be touched afterwards.
    LeaveHighlights(nullptr);
    return 1;
  }
  return 0;
}

// Tabbing into the list selects its topmost visible row and runs the same handler as a click, so
// the description follows the focus.
void HighlightsScreen::MoveFocus(uint32_t key) {
  ZelMenu::MoveFocus(key);
  if (key != kUiKeyTab || !gHighlightList) return;
  if (gHighlightList->HasFocus())
    if (TreeListItem *top = gHighlightList->FindItem(gHighlightList->topRow_)) {
      top->Select();
      OnHighlightSelected(top);
    }
  // Asked again because OnHighlightSelected can start a replay, which deletes the screen and
  // clears this pointer.
  if (!gHighlightList) return;
  gHighlightList->Erase(0);
  gHighlightList->Draw(0);
}

// The menu is drawn first and the description after it, so the text ends up on top.
void HighlightsScreen::Show(int32_t) {
  ZelMenu::Show(0);
  if (gHighlightList && gHighlightList->Selected())
    DrawHighlightInfo(static_cast<int32_t>(gHighlightList->Selected()->userData));
}

int32_t OpenHighlightsScreen(GenericControl *) {
  if (gCurrentGame && gCurrentGame->IsNetworkGame() && !PreGame().confirmQuitNetGame()) return 0;
  // Checked before the current screen or game is touched, so with nothing to list the player stays
  // where they were.
  if (ListSavedShots() != 0 || ShotCount() == 0) {
    FreeSavedShotList();
    ShowModalMessage(Or(gNoSavedHighlights, "There are no saved highlights."), NoAction, NoAction, nullptr);
    return 0;
  }
  JW_ShowCursor();
  PreGame().leaveNetClubhouse(0);
  // A round put aside with its in-game screen still built (the after-shot
  // menu up, say) takes that screen and menu down through the in-game
  // teardown, which lets go of gGameScreen and gReplayBar with them and
  // closes whatever screen is over them; deleting the current screen here
  // would free the menu and leave gReplayBar naming it.
  if (gGameScreen || gReplayBar) GolfFlowCall(FlowCall::kTearDownInGameScreen);
  // Must come before the game is written: a SaveGameBrowser destructor first puts the held game
  // back into gCurrentGame, and that is the one to keep.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  // After a replay the last game is already in its file from the earlier opening; writing here
  // could replace it with the replay's game.
  if (!gReturnFromReplay && gCurrentGame) {
    gCurrentGame->SelectCourseByName();
    WriteLastGame();
  }
  delete gCurrentGame;
  gCurrentGame = nullptr;
  gReturnFromReplay = 0;
  CreateGameForMode(kModeStroke);
  if (GameModeBase *game = gCurrentGame) {
    game->highlightPlayback = 1;
    if (game->playerGroup) {
      // Seats are emptied so that the one golfer OnHighlightSelected puts in seat 0 is the one in
      // use.
      for (int i = 0; i < kGroupPlayers; ++i)
        if (GolfPlayer *p = game->playerGroup->GetPlayer(i)) {
          p->record.Reset();
          p->record.flags &= ~kGolferInUse;
        }
      game->playerGroup->ResetOrder();
    }
  }
  // The stroke game must exist by now, since the constructor selects the first row and loads its
  // shot into gCurrentGame.
  auto *screen = new (std::nothrow) HighlightsScreen;
  if (!screen) return OpenMainMenu(nullptr);
  gCurrentScreen = screen;
  FrontEnd().applyMusicPrefs();
  screen->Show(0);
  JW_AddDirtyRect(&gScreenRect);
  // Each opening is told: the screen comes back after every viewing.
  static int openings = 0;
  const std::string opened = ++openings == 1 ? std::string("highlights") : "highlights " + std::to_string(openings);
  TraceStage(opened.c_str());
  return 0;
}

int32_t OnHighlightSelected(TreeListItem *row) {
  GameModeBase *game = gCurrentGame;
  GolfPlayer *p0 = game && game->playerGroup ? game->playerGroup->GetPlayer(0) : nullptr;
  // Player 0 is cleared before the lookup, so a shot whose golfer cannot be found does not keep
  // the previous row's golfer.
  if (p0) {
    p0->record.Reset();
    p0->record.flags &= ~kGolferInUse;
  }
  uint8_t e[kSavedShotHeaderBytes];
  if (row && game && CopyEntry(static_cast<int32_t>(row->userData), e)) {
    const std::string course = EntryText(e, kShotCourseAt, 261);
    const int32_t index = FindCourseByName(course.c_str());
    if (index >= 0) game->courseSelection.LoadCourseNames(static_cast<uint16_t>(index));
    if (p0) SeatShotGolfer(e);
  }
  // DrawHighlightInfo has no clearing step of its own, so this page copy comes before Show draws
  // the new text.
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &gScreenRect, &gPageWorlds[gBackgroundPage], &gScreenRect);
  JW_AddDirtyRect(&gScreenRect);
  if (gHighlightsScreen) gHighlightsScreen->Show(0);
  // Bits 8 and 16 in button_ turn a selection into a start. They are reset first so the same press
  // does not count twice, and PlayHighlight comes last because it can delete the list.
  if (row && gHighlightList && (gHighlightList->button_ & (8 | 16))) {
    gHighlightList->button_ = 0;
    PlayHighlight(nullptr);
  }
  return 0;
}

void DrawHighlightInfo(int32_t row) {
  uint8_t e[kSavedShotHeaderBytes];
  if (!gHighlightsScreen || !CopyEntry(row, e)) return;
  char text[1024];
  FormatHighlightInfo(row, text, sizeof text);
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  FnpSetFont(gHighlightsScreen->SizeFont(kFont16), page, kFnpLeft, kBlack, 0, 0, 0, 0);
  FnpDrawText(447, 276, EntryText(e, kShotLabelAt, 16).c_str());
  FnpSetFont(gHighlightsScreen->SizeFont(kFont12), page, kFnpLeft, kBlack, 0, 0, 0, 0);
  FnpDrawTextBox(12, text, &kInfoBox, 16);
  // The label strip ends at y 306, where kInfoBox begins, so the two dirty rectangles cover label
  // and description without a gap.
  const JW_Rect label = {447, 270, 770, 306};
  JW_AddDirtyRect(&label);
  JW_AddDirtyRect(&kInfoBox);
}

int32_t PlayHighlight(GenericControl *control) {
  TreeListItem *row = gHighlightList ? gHighlightList->Selected() : nullptr;
  uint8_t e[kSavedShotHeaderBytes];
  if (!row || !CopyEntry(static_cast<int32_t>(row->userData), e)) {
    ShowMessageBox(Or(gSelectGameFirstStr, "Choose a shot first."), 1, 0, nullptr, 0, nullptr);
    Redraw(control);
    return 0;
  }
  FrontEnd().stopAmbienceAndMusic();
  // Copied into locals because deleting the screen frees the list, while the file name is still
  // needed for the replay.
  const std::string file = EntryText(e, kShotFileNameAt, 16);
  const std::string course = EntryText(e, kShotCourseAt, 261);
  GameModeBase *game = gCurrentGame;
  if (game) game->courseSelection.SetCurrentCourse(0, course.c_str());
  if (!game || game->courseSelection.courseMissing) {
    ShowMessageBox(Or(gMissingAddonCourseStr, "This shot's course is not installed."), 1, 0, nullptr, 0, nullptr);
    Redraw(control);
    return 0;
  }
  // Both checks run while the screen still stands, so a failure needs just the ambience restarted
  // and the button redrawn.
  if (LoadSavedShot(file.c_str(), 0, 1) && EnsureCourseFiles(true)) {
    FrontEnd().checkGameMusic();
    DeleteMenuLight();
    delete gCurrentScreen;  // brings the last game back
    gCurrentScreen = nullptr;
    // Set after the old screen has restored the last game and before the replay starts, so the
    // next opening, whether after the replay or after a failed start, does not write that game
    // again. `control` belonged to the deleted screen and must not be used from here on.
    gReturnFromReplay = 1;
    if (StartSavedShotReplay(file.c_str()) == 0) return 0;
    // The shot would not start after all: the screen comes back.
    OpenHighlightsScreen(nullptr);
    return 0;
  }
  FrontEnd().startRangeAmbience();
  Redraw(control);
  return 0;
}

int32_t LeaveHighlights(GenericControl *) {
  // Asked first because OpenSavedGamesScreen opens the highlights again when the folder is empty,
  // and the player would come straight back here.
  if (SavedGamesExist()) return OpenSavedGamesScreen(nullptr);
  return OpenMainMenu(nullptr);
}

int32_t DeleteHighlight(GenericControl *) {
  TreeListItem *row = gHighlightList ? gHighlightList->Selected() : nullptr;
  if (!row) return 0;
  char question[256];
  std::snprintf(question, sizeof question, gLanguageId == 4 ? "%s %s" : "%s %s?", Or(gDeleteStr, "Delete"),
                row->Text());
  uint8_t e[kSavedShotHeaderBytes];
  // An answer of 0 is the first action, yes. The entry is copied before the list is read anew, as
  // its file name is needed for the deletion.
  if (ShowModalMessage(question, NoAction, NoOtherAction, nullptr) == 0 &&
      CopyEntry(static_cast<int32_t>(row->userData), e)) {
    gHighlightList->Erase(0);
    JW_FileSpec folder;
    const std::string file = EntryText(e, kShotFileNameAt, 16);
    if (GetSavedShotsFolder(&folder) == 0 && JW_DeleteFile(&folder, file.c_str()) == 0) {
      ListSavedShots();
      // The rows after the deleted one name the entries one further up.
      for (int32_t r = row->row + 1;; ++r) {
        TreeListItem *later = gHighlightList->FindItem(r);
        if (!later) break;
        // With five entries and entry 2 deleted, rows 3 and 4 now point at 2 and 3. The walk uses
        // row->row, so it has to finish before the row is removed.
        later->userData -= 1;
      }
      // Fetched while the deleted row still gives its position. After the last row there is none,
      // and nothing gets selected.
      TreeListItem *next = gHighlightList->FindItem(row->row + 1);
      gHighlightList->RemoveItem(row);
      if (next) next->Select();
      if (gHighlightsScreen) {
        gHighlightsScreen->Hide(0);
        gHighlightsScreen->Show(0);
      }
    }
  }
  if (!gHighlightList->Items()) {
    ShowModalMessage(Or(gNoSavedHighlights, "There are no saved highlights."), NoAction, NoAction, nullptr);
    OpenMainMenu(nullptr);
  }
  return 0;
}
