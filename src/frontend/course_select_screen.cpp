/*
 * Lets the player choose a course and keeps the list, the logo, the picture and the description in
 * step with the current game's course selection. Each screen's constructor builds the controls and
 * fills the list, which selects the game's present course; that first selection and later ones by
 * the player all go through SelectCourse, which loads names, files and art and then redraws. The
 * list, the art and the selected index are globals shared by both kinds of screen, so an old
 * screen must be gone before a new one is built. Destroying a screen saves the choice and can also
 * end a network game.
 */
#include "frontend/course_select_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <tuple>

#include "audio/sound_object.h"
#include "course/course_catalogue.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/main_menu.h"
#include "frontend/multi_course_screen.h"
#include "frontend/practice_screen.h"
#include "frontend/pregame_seams.h"
#include "game/flow/current_game.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/trace_stage.h"
#include "ui/controls/image_button.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

CourseScreenBase *gCourseSelectScreen = nullptr;
TreeListBox *gCourseList = nullptr;
// The row last selected here, kept apart from the game's own courseIndex; CourseChosen compares a
// row with both.
int32_t gSelectedCourseIndex = 0;
Brush gCourseLogo = {};
Brush gCourseBeauty = {};
// Having this table at all is one of the conditions for the line of online players; its size is
// always set and cleared together with it.
CourseGameCount *gCourseGameCounts = nullptr;
size_t gCourseGameCountsSize = 0;

namespace {

constexpr uint32_t kBlue = 0xFF00308F, kGrey = 0xFF5B5B5B, kLightGrey = 0xFF9E9E9E, kRed = 0xFFD40139,
                   kDarkRed = 0xFF6C000E, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
constexpr uint32_t kCupGreen = 0xFF006E5E, kCupGold = 0xFFE4B800;
constexpr uint16_t kModeRecordedPros = 7, kModeScheduledEvent = 12;
constexpr uint32_t kArtOptions = kBrushUnpackNow;
constexpr int32_t kLogoX = 430, kLogoY = 263, kLogoWidth = 210;
constexpr int32_t kBeautyX = 565, kBeautyY = 370;
constexpr const char *kLogoFile = "Logo.fsh";
constexpr const char *kBeautyFile = "Beauty.fsh";

// Once the online line has been shown the description sits lower, for the
// rest of the program's run.
int32_t gDescriptionTop = 500;
int32_t gDescriptionBottom = 600;

using Colours = MenuColours;

int32_t BackToGolfers(GenericControl *) {
  FrontEnd().openGolferSelect(0);
  return 0;
}

GameModeBase *Game() { return gCurrentGame; }
// Without a game this gives 0, so callers can compare modes without testing for a game first.
uint16_t Mode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }

bool ShowsOnlineLine() {
  GameModeBase *game = Game();
  return game && game->IsNetworkGame() && PreGame().connectionType() == 0 && Mode() != kModeRecordedPros &&
         gCourseGameCounts != nullptr;
}

// The install root's DATA\COURSES\GENERAL.
JW_FileSpec GeneralCourseFolder() {
  // A copy, so that appending folders leaves the program folder's own record as it was.
  JW_FileSpec spec = gProgramFolderSpec;
  JW_AppendFolder(&spec, gDataFolderName);
  JW_AppendFolder(&spec, gCoursesFolderName);
  JW_AppendFolder(&spec, gGeneralFolderName);
  return spec;
}

void FreeCourseArt() {
  BrushFree(&gCourseLogo);
  BrushFree(&gCourseBeauty);
}

void DrawCourseArt() {
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  // Art that failed to load is not marked valid and is simply left out. Each piece also reports
  // the rectangle it covered, worked out from the size actually drawn.
  if (gCourseLogo.valid == 1) {
    int32_t w = 0, h = 0;
    CourseLogoDrawSize(gCourseLogo.width, gCourseLogo.height, &w, &h);
    JW_Rect out{};
    BrushDrawScaled(&gCourseLogo, page, &out, w, h, kLogoX, kLogoY, nullptr);
    const JW_Rect dirty = {kLogoX, kLogoY, kLogoX + w, kLogoY + h};
    JW_AddDirtyRect(&dirty);
  }
  if (gCourseBeauty.valid == 1) {
    BrushDrawAt(&gCourseBeauty, page, kBeautyX, kBeautyY);
    const JW_Rect dirty = {kBeautyX, kBeautyY, kBeautyX + gCourseBeauty.width, kBeautyY + gCourseBeauty.height};
    JW_AddDirtyRect(&dirty);
  }
}

// The rows must keep their own text (kStyleOwnItemText), because FillCourseList passes each name
// in a buffer that lasts for one turn of its loop.
TreeListBox *AddCourseList(CourseScreenBase *screen, int32_t x, int32_t y, const Colours &c, const char *help) {
  auto *list = new (std::nothrow) TreeListBox(x, y, 12, screen->SizeFont(kFont12), screen, 424, 0, 0,
                                              kUiKindListBox, kUiEnabled | kUiShown, kStyleOwnItemText, 0);
  if (!list) return nullptr;
  if (screen->AddControl(list) != 0) {
    // The screen did not take the list, so it is still ours to delete. After a successful
    // AddControl it must not be deleted here.
    delete list;
    return nullptr;
  }
  list->SetColours(c.normal, c.disabled, c.focused, c.pressed);
  list->SetRowHeight(20);
  // Moving through the rows with the arrow keys runs CourseChosen too, just as a click does.
  list->activateOnArrows_ = 1;
  list->SetListAction(CourseChosen);
  list->ReleaseSound();
  list->clickSound_ = GetMenuSound(1);
  screen->SetControlHelp(list, help, -1, -1);
  return list;
}

}  // namespace

// ---- the helpers ---------------------------------------------------------------------

void TakeCourseGameCounts() {
  // Throws away the old table before looking at the course count, so with no courses, or no
  // memory, there is no table and the size is 0. New entries start zeroed.
  FreeCourseGameCounts();
  const int32_t count = GetCourseCount();
  if (count <= 0) return;
  gCourseGameCounts = new (std::nothrow) CourseGameCount[static_cast<size_t>(count)]();
  gCourseGameCountsSize = gCourseGameCounts ? static_cast<size_t>(count) : 0;
}

void FreeCourseGameCounts() {
  delete[] gCourseGameCounts;
  gCourseGameCounts = nullptr;
  gCourseGameCountsSize = 0;
}

// Narrows a wide logo to 210 pixels and keeps its proportions: 420 by 100 becomes 210 by 50, while
// 100 by 80 stays as it is. A width of 0 takes the second branch and so never reaches the
// division.
void CourseLogoDrawSize(int32_t width, int32_t height, int32_t *outWidth, int32_t *outHeight) {
  if (width >= kLogoWidth) {
    *outWidth = kLogoWidth;
    *outHeight = static_cast<int32_t>(std::lround(static_cast<double>(height) * kLogoWidth / width));
  } else {
    *outWidth = width;
    *outHeight = height;
  }
}

// One more than the table's figure: a course listed with 3 gives 4, and one that is not listed, or
// a missing table, gives 1. A name that fills its field without a terminator is skipped before
// strcmp could run past its end.
uint32_t OnlineCourseCount(const char *courseName) {
  const size_t n = sizeof(CourseGameCount::name);
  for (size_t i = 0; gCourseGameCounts && courseName && i < gCourseGameCountsSize; ++i) {
    const CourseGameCount &entry = gCourseGameCounts[i];
    if (strnlen(entry.name, n) < n && std::strcmp(entry.name, courseName) == 0) return 1 + entry.count;
  }
  return 1;
}

// Cuts the name at the first caret: "Old Links^2" is shown as "Old Links". A null name gives an
// empty text, and one too long for the buffer is cut but still terminated.
void CourseDisplayName(const char *name, char *out, size_t size) {
  if (!out || size == 0) return;
  const char *text = name ? name : "";
  const char *caret = std::strchr(text, '^');
  const size_t length = caret ? static_cast<size_t>(caret - text) : std::strlen(text);
  std::snprintf(out, size, "%.*s", static_cast<int>(length), text);
}

// ---- the list ------------------------------------------------------------------------

void FillCourseList(TreeListBox *list) {
  if (!list) return;
  const int32_t count = GetCourseCount();
  const int32_t current = Game() ? Game()->courseSelection.courseIndex : 0;
  TreeListItem *currentItem = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    CourseRecord record{};
    // A record that cannot be read is reported but still gets its row, because SelectCourse uses
    // the row number as the course's index; leaving one out would shift all that follow.
    if (const int16_t error = GetCourseRecord(i, &record); error != 0) JW_ReportError(error, false);
    char name[sizeof record.courseName];
    CourseDisplayName(record.courseName, name, sizeof name);
    TreeListItem *item = list->AddItem(name, i, nullptr);
    if (item && i == current) currentItem = item;
  }
  // Done after the loop, as selecting redraws the screen and the list should be complete by then.
  // If no row matches the game's course, nothing is selected and no art is loaded from here.
  if (currentItem) {
    currentItem->Select();
    SelectCourse(currentItem);
  }
}

// Puts the course into the game first, then finds its files and finally loads the art, which is
// read from the folder in gCourseSpec.
void SelectCourse(TreeListItem *item) {
  GameModeBase *game = Game();
  if (!item || !game) return;
  const int32_t index = item->row;
  gSelectedCourseIndex = index;
  game->courseSelection.LoadCourseNames(static_cast<uint16_t>(index));
  CourseRecord record{};
  if (const int16_t error = GetCourseRecord(index, &record); error != 0) JW_ReportError(error, false);
  GetCourseVideoSpec();
  // Without the course's files the description is emptied, and Show takes that as the sign to
  // print the request for the CD instead.
  if (!EnsureCourseFiles(false)) {
    gCourseDescription[0] = '\0';
  } else if (const int16_t error = FindCourseFiles(); error != 0) {
    JW_ReportError(error, false);
  }
  LoadCourseArt();
  // The base constructor has already set this pointer, so the redraw also happens while a screen's
  // constructor is still filling its list.
  if (gCourseSelectScreen) {
    gCourseSelectScreen->Hide(0);
    gCourseSelectScreen->Show(0);
  }
}

int32_t CourseChosen(TreeListItem *item) {
  if (!item || !Game()) return 0;
  // Both must match for the row to count as already chosen. If the game's course was changed
  // elsewhere, choosing the same row again loads it afresh.
  if (item->row == Game()->courseSelection.courseIndex && item->row == gSelectedCourseIndex) return 0;
  SelectCourse(item);
  return 0;
}

void LoadCourseArt() {
  FreeCourseArt();
  BrushLoad(&gCourseLogo, &gCourseSpec, kLogoFile, kArtOptions, 0, 0, 0);
  // A course without a picture of its own gets the general one. The brush is freed after each
  // failed load, so the second attempt starts from an empty one. A missing logo has no substitute.
  if (BrushLoad(&gCourseBeauty, &gCourseSpec, kBeautyFile, kArtOptions, 0, 0, 0) != kBrushOk) {
    BrushFree(&gCourseBeauty);
    JW_FileSpec general = GeneralCourseFolder();
    if (BrushLoad(&gCourseBeauty, &general, kBeautyFile, kArtOptions, 0, 0, 0) != kBrushOk)
      BrushFree(&gCourseBeauty);
  }
}

int32_t TeeOffClicked(GenericControl *control) {
  if (Mode() == kModePractice) {
    OpenPracticeScreen(control, 0);
    return 0;
  }
  TraceStage("tee off");
  return PlayNowClicked(control);
}

// Called from the base destructor, so the choice is written whichever way the screen is left.
void SaveCourseChoice() {
  WriteLastGame();
  if (Game() && Mode() == kModePractice) {
    FrontEnd().setPracticeHoleMask(Game(), 1);
    ResetPracticeHoles();
  }
}

// ---- the screens ---------------------------------------------------------------------

CourseScreenBase::CourseScreenBase(const char *background, uint32_t descriptionColour)
    : ZelMenu(background, nullptr, 0, 0, MainArchive(), 0, 0), descriptionColour_(descriptionColour) {
  gSelectedCourseIndex = Game() ? Game()->courseSelection.courseIndex : 0;
  // Read by the destructor: while this stays 1, destroying the screen during a network game quits
  // to the main menu. A step that goes on with the game has to clear it first.
  gExitToMainMenu = 1;
  gCourseSelectScreen = this;
  CopyBackgroundToPage();
  FnpSetFont(SizeFont(kFont11), &gPageWorlds[gWorkPage], kFnpLeft, kBlack, 0, 0, 1, kLightGrey);
}

CourseScreenBase::~CourseScreenBase() {
  // Needs the current game, so it comes before the quit below.
  SaveCourseChoice();
  FreeCourseArt();
  if (gCourseSelectScreen == this) gCourseSelectScreen = nullptr;
  gCourseList = nullptr;
  if (Game() && Game()->IsNetworkGame() && gExitToMainMenu) {
    // This screen is already being destroyed, so the global must not lead the quit back to it.
    gCurrentScreen = nullptr;
    QuitGameToMainMenu(nullptr, 0);
  }
}

void CourseScreenBase::DrawAll(int32_t present) {
  Hide(0);
  UiScreen::DrawAll(present);
}

// Moves the focus without losing the chosen row: Tab clears the list's selection, and if the list
// ends up with the focus the row is selected again. The list is then redrawn in either case.
void MoveFocusKeepingRow(ZelMenu *screen, TreeListBox *list, int32_t row, uint32_t key) {
  if (key == kUiKeyTab && list) list->selected_ = nullptr;
  // Named with its class on purpose: a plain call would reach CourseScreenBase::MoveFocus, which
  // calls this function, without end.
  screen->ZelMenu::MoveFocus(key);
  if (!list) return;
  if (list->HasFocus())
    if (TreeListItem *item = list->FindItem(row)) item->Select();
  list->Erase(0);
  list->Draw(0);
}

void CourseScreenBase::MoveFocus(uint32_t key) { MoveFocusKeepingRow(this, gCourseList, gSelectedCourseIndex, key); }

void CourseScreenBase::Show(int32_t) {
  Hide(0);
  ZelMenu::Show(0);
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  if (!page->window) return;
  const bool online = ShowsOnlineLine();
  if (online) {
    gDescriptionTop = 515;
    gDescriptionBottom = 720;
  }
  // The description is drawn for these two languages only; the online line and the art do not
  // depend on the language.
  if (IsLanguage1() || IsLanguage6()) {
    FnpSetFont(SizeFont(kFont10), page, kFnpLeft, descriptionColour_, 0, 0, 0, 0);
    const char *text = gCourseDescription[0] ? gCourseDescription : gPleaseInsertCDToPlayThisCourse;
    const JW_Rect box = {140, gDescriptionTop, 495, gDescriptionBottom};
    FnpDrawTextBox(12, text ? text : "", &box, 12);
    // The text box may reach below the screen, the reported rectangle may not: with the online
    // line shown the box runs from 515 to 720, the rectangle from 515 to 600.
    const JW_Rect dirty = {140, gDescriptionTop, 495, std::min<int32_t>(gDescriptionBottom, 600)};
    JW_AddDirtyRect(&dirty);
  }
  if (online) {
    CourseRecord record{};
    GetCourseRecord(gSelectedCourseIndex, &record);
    char line[128];
    // The translated text is itself the format, so it must hold exactly one %d and no other
    // conversion.
    std::snprintf(line, sizeof line, gOnlinePlayersStr ? gOnlinePlayersStr : "%d",
                  static_cast<int>(OnlineCourseCount(record.courseName)));
    FnpSetFont(SizeFont(kFont10), page, kFnpLeft, kRed, 0, 0, 1, kLightGrey);
    const JW_Rect box = {200, 445, 600, 475};
    FnpDrawTextBox(12, line, &box, 12);
    JW_AddDirtyRect(&box);
  }
  DrawCourseArt();
}

void CourseScreenBase::Hide(int32_t) { HideFrontEndScreen(); }

CourseSelectScreen::CourseSelectScreen() : CourseScreenBase("courseback.dct", kDarkRed) {
  constexpr Colours kTitle = {kBlue, kLightGrey, kRed, kBlue};
  constexpr Colours kLabel = {kGrey, kGrey, kRed, kGrey};
  constexpr Colours kButton = {kBlue, kGrey, kRed, kRed};
  constexpr Colours kList = {kBlue, kGrey, kRed, kDarkRed};
  AddMainMenuHotspot(this);
  AddMenuText(this, 775, 75, gStrCourses, kFont45, kFnpRight, kTitle, nullptr, nullptr);
  for (auto [caption, x, y, align] :
       {std::tuple{gStrChooseCourseDesc, 775, 152, kFnpRight}, std::tuple{gStrAvailableCourses, 179, 225, kFnpLeft}})
    if (PushButton *l = AddMenuText(this, x, y, caption, kFont18, align, kLabel, nullptr, nullptr))
      l->shadowColour_ = kWhite;
  AddMenuText(this, 12, 555, gStrBack, kFont26, kFnpLeft, kButton, BackToGolfers, gCancelHelp);
  const bool practice = Mode() == kModePractice;
  AddMenuText(this, 780, 555, practice ? gStrContinue : gStrTeeOff, kFont26, kFnpRight, kButton, TeeOffClicked,
          practice ? gContinueHelp : gTeeOffHelp);
  gCourseList = AddCourseList(this, 147, 256, kList, gCoursesHelp);
  FillCourseList(gCourseList);
  // Without a list SelectCourse is not run, so the art has to be loaded directly.
  if (!gCourseList) LoadCourseArt();
  leftRightNav_ = 1;
}

int32_t CourseSelectScreen::OnKeyDown(uint32_t key) {
  // The controls and the base menu see the key first; Escape and Enter act as Back and Tee Off
  // only when nothing there used them.
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEscape) {
    FrontEnd().openGolferSelect(0);
    return 1;
  }
  if (key == kUiKeyEnter) {
    TeeOffClicked(nullptr);
    return 1;
  }
  return 0;
}

// `next` is what Continue does; it is kept in next_ so that the Enter key can run the same step.
KelmarCupCourseScreen::KelmarCupCourseScreen(ControlAction next)
    : CourseScreenBase("kc0back.dct", kBlack), next_(next) {
  constexpr Colours kTitle = {kCupGold, kGrey, kCupGold, kCupGold};
  constexpr Colours kButton = {kCupGreen, kGrey, kCupGold, kCupGold};
  constexpr Colours kList = {kCupGreen, kGrey, kCupGold, kCupGold};
  AddMenuText(this, 775, 75, gKelmCupVenue, kFont45, kFnpRight, kTitle, nullptr, nullptr);
  AddMenuText(this, 12, 555, gStrBack, kFont26, kFnpLeft, kButton, OpenMainMenu, gCancelHelp);
  AddMenuText(this, 780, 555, gStrContinue, kFont26, kFnpRight, kButton, next, gContinueHelp);
  gCourseList = AddCourseList(this, 149, 258, kList, gCoursesListStr);
  // After the list: the first list alive loads the standard scroll bar.
  TreeListBox::SetTrackEndArt("kcscroll-t.fsh", "kcscroll-b.fsh");
  TreeListBox::SetTrackArt("", "kcscroll-m.fsh", "");
  TreeListBox::SetThumbArt("kcthumb-t.fsh", "kcthumb-m.fsh", "kcthumb-b.fsh");
  // Comes after the scroll bar art is set, since filling the list also draws the screen.
  FillCourseList(gCourseList);
  if (!gCourseList) LoadCourseArt();
  leftRightNav_ = 1;
}

KelmarCupCourseScreen::~KelmarCupCourseScreen() {
  // The other screens' lists keep the standard scroll bar.
  TreeListBox::SetTrackEndArt("track-t.fsh", "track-b.fsh");
  TreeListBox::SetTrackArt("", "track-m.fsh", "");
  TreeListBox::SetThumbArt("thumb-t.fsh", "thumb-m.fsh", "thumb-b.fsh");
}

int32_t KelmarCupCourseScreen::OnKeyDown(uint32_t key) {
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEscape) {
    OpenMainMenu(nullptr);
    return 1;
  }
  // Without a next step Enter is reported as not handled.
  if (key == kUiKeyEnter && next_) {
    next_(nullptr);
    return 1;
  }
  return 0;
}

int32_t OpenCourseSelect(GenericControl *) {
  JW_WaitForClick();
  GameModeBase *game = Game();
  const uint16_t mode = Mode();
  if (game && (mode == kModeScheduledEvent || mode == kModeSeason || mode == kModeProAm)) {
    if (mode == kModeSeason) {
      // The pointer is cleared right after the delete, so that the main menu does not find a
      // screen that no longer exists.
      delete gCurrentScreen;
      gCurrentScreen = nullptr;
      return OpenMainMenu(nullptr);
    }
    // When the event screen declines to open, the golfer selection opens
    // again: the player can change the mode from there.
    if (!OpenMultiCourseScreen()) FrontEnd().openGolferSelect(0);
    return 0;
  }
  // The old screen goes before the new one is made. If it is a course screen too, its destructor
  // frees the shared art and clears gCourseList, which would otherwise wipe out what the new
  // constructor had just set up.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  auto *screen = new (std::nothrow) CourseSelectScreen;
  if (!screen) return 0;
  gCurrentScreen = screen;
  screen->Show(0);
  JW_AddDirtyRect(&gScreenRect);
  TraceStage("course select");
  return 0;
}
