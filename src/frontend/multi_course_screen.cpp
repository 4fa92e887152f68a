/*
 * Lets the player pick a multi-course event from a list and shows its rounds beside it.
 * OpenMultiCourseScreen settles the starting event before it deletes the old screen, then the
 * constructor fills the list and selects that row. From then on a list choice passes through
 * EventChosen to SelectEvent, which updates gMultiCourseEvent, gCourseDescription and the game's
 * course selection together and redraws; Show draws the description over the background.
 * gMultiCourseEvent is both a schedule index and a list row, so the two must stay in step.
 */
#include "frontend/multi_course_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <tuple>

#include "audio/sound_object.h"
#include "course/course_catalogue.h"
#include "frontend/course_select_screen.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/main_menu.h"
#include "frontend/pregame_seams.h"
#include "game/flow/current_game.h"
#include "game/flow/event_descriptor.h"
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

MultiCourseScreen *gMultiCourseScreen = nullptr;
TreeListBox *gEventList = nullptr;
int32_t gMultiCourseEvent = 0;

namespace {

constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr uint32_t kBlue = 0xFF00308F, kGrey = 0xFF5B5B5B, kLightGrey = 0xFF9E9E9E, kRed = 0xFFD40139,
                   kDarkRed = 0xFF6C000E, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
constexpr uint16_t kModeScheduledEvent = 12;

using Colours = MenuColours;

int32_t BackToGolfers(GenericControl *) {
  FrontEnd().openGolferSelect(0);
  return 0;
}

bool MultiCourseMode() {
  if (!gCurrentGame) return false;
  const uint16_t mode = gCurrentGame->GetGameMode(0);
  return mode == kModeScheduledEvent || mode == kModeProAm;
}

// The event's name, which may fill its field without a terminator.
std::string_view EventName(const EventDescriptor &event) {
  // The view borrows the event's own bytes, so it must not outlive the event.
  return {event.name, strnlen(event.name, sizeof event.name)};
}

// "Open^A" gives "Open"; without a caret find returns npos and the whole text is kept.
std::string_view BeforeCaret(std::string_view text) { return text.substr(0, text.find('^')); }

// The clamp keeps indexes made from this count inside the event's course array; a negative count
// reads as none.
int32_t InstalledCourses(const EventDescriptor &event) {
  return std::clamp(event.resolvedCount, 0, kEventCourses);
}

// A failed read leaves a default event in out, not half-read data, because FillEventList and
// SelectEvent carry on without checking the result.
bool ReadEvent(int32_t index, EventDescriptor *out) {
  *out = EventDescriptor{};
  if (const int16_t error = PreGame().scheduleEvent(index, out); error != 0) {
    JW_ReportError(error, false);
    *out = EventDescriptor{};
    return false;
  }
  return true;
}

// Appends as much of the formatted text as fits; the buffer stays terminated.
template <class... Args>
void Append(char *out, size_t size, size_t *used, const char *format, Args... args) {
  if (*used + 1 >= size) return;
  const int n = std::snprintf(out + *used, size - *used, format, args...);
  // snprintf returns the length it wanted, not what it wrote, hence the min. With size 10, 6 used
  // and a text of 8, three characters fit, used becomes 9, and the next call stops at once.
  if (n > 0) *used = std::min(size - 1, *used + static_cast<size_t>(n));
}

}  // namespace

// ---- the description and the list -----------------------------------------------------

void FormatEventDescription(const EventDescriptor &event, char *out, size_t size) {
  if (!out || size == 0) return;
  std::memset(out, 0, size);
  size_t used = 0;
  const std::string_view name = BeforeCaret(EventName(event));
  const int32_t rounds = std::clamp(event.rounds, 0, kEventMaxRounds);
  // The name is passed with its length, since the view may end at a caret where there is no
  // terminator.
  Append(out, size, &used, "Play a %d-round tournament at the courses of %.*s \n\n", static_cast<int>(event.rounds),
         static_cast<int>(name.size()), name.data());
  const int32_t installed = InstalledCourses(event);
  // The rounds go through the installed courses in turn and start over: 4 rounds on 3 courses take
  // 0, 1, 2, 0. With none installed the loop does not run, which also avoids a remainder by zero.
  for (int32_t r = 1; r <= rounds && installed > 0; ++r) {
    CourseRecord record{};
    GetCourseRecord(event.resolved[(r - 1) % installed], &record);
    char course[sizeof record.courseName];
    CourseDisplayName(record.courseName, course, sizeof course);
    Append(out, size, &used, "Round %d : %s \n", static_cast<int>(r), course);
  }
}

void BuildEventDescription(const EventDescriptor &event) {
  FormatEventDescription(event, gCourseDescription, sizeof gCourseDescription);
}

void EventSecondText(const EventDescriptor &event, char *out, size_t size) {
  if (!out || size == 0) return;
  if (InstalledCourses(event) > 0) {
    std::snprintf(out, size, "%s", gMultiCoursesListStr ? gMultiCoursesListStr : "");
    return;
  }
  std::string_view disc = EventName(event);
  // "Europe Swing" is cut to "Europe " and then trimmed to "Europe". A name without the word is
  // kept whole.
  disc = disc.substr(0, disc.find("Swing"));
  while (!disc.empty() && disc.back() == ' ') disc.remove_suffix(1);
  std::snprintf(out, size, "%s %.*s Courses Disc", gMultiCoursesListStr2 ? gMultiCoursesListStr2 : "",
                static_cast<int>(disc.size()), disc.data());
}

void FillEventList(TreeListBox *list) {
  if (!list) return;
  const int32_t count = PreGame().scheduleEventCount();
  for (int32_t i = 0; i < count; ++i) {
    EventDescriptor event{};
    // An event that cannot be read still gets its row, which keeps row numbers equal to schedule
    // indexes.
    ReadEvent(i, &event);
    const std::string_view name = BeforeCaret(EventName(event));
    // One byte more than the field, for a name that fills it without a terminator.
    char text[sizeof event.name + 1];
    std::snprintf(text, sizeof text, "%.*s", static_cast<int>(name.size()), name.data());
    TreeListItem *item = list->AddItem(text, i, nullptr);
    if (!item) continue;
    char second[128];
    EventSecondText(event, second, sizeof second);
    item->SetHelpText(second);
    if (InstalledCourses(event) == 0) item->SetEnabled(0);
  }
}

int32_t EventChosen(TreeListItem *item) {
  // The row already chosen is ignored, so selecting it again neither redraws nor starts
  // SelectEvent over.
  if (item && item->row != gMultiCourseEvent) SelectEvent(item);
  return 0;
}

void SelectEvent(TreeListItem *item) {
  if (!item) return;
  EventDescriptor event{};
  ReadEvent(item->row, &event);
  // An event without installed courses is refused: the stored choice stays, and the list goes back
  // to the row it names.
  if (InstalledCourses(event) > 0) {
    gMultiCourseEvent = item->row;
    BuildEventDescription(event);
    if (gCurrentGame) gCurrentGame->courseSelection.InitFromSchedule(&event);
  } else if (gEventList) {
    if (TreeListItem *current = gEventList->FindItem(gMultiCourseEvent)) current->Select();
  }
  if (gMultiCourseScreen) {
    // The background goes over the old description before the new one is drawn.
    gMultiCourseScreen->Hide(0);
    gMultiCourseScreen->Show(0);
  }
}

// ---- the screen ------------------------------------------------------------------------

MultiCourseScreen::MultiCourseScreen() : ZelMenu("courseback.dct", nullptr, 0, 0, MainArchive(), 0, 0) {
  // Set first, because SelectEvent, called at the end of this constructor, reaches the screen
  // through it.
  gMultiCourseScreen = this;
  CopyBackgroundToPage();
  FnpSetFont(SizeFont(kFont11), &gPageWorlds[gWorkPage], kFnpLeft, kBlack, 0, 0, 1, kLightGrey);
  AddMainMenuHotspot(this);
  AddMenuText(this, 775, 75, gStrMultiCourse, kFont45, kFnpRight, {kBlue, kLightGrey, kRed, kBlue}, nullptr, nullptr);
  for (auto [caption, x, y, align] :
       {std::tuple{gStrChooseCourses, 775, 152, kFnpRight}, std::tuple{gStrAvailableCourses, 179, 225, kFnpLeft}})
    if (PushButton *l = AddMenuText(this, x, y, caption, kFont18, align, {kGrey, kGrey, kRed, kGrey}, nullptr, nullptr))
      l->shadowColour_ = kWhite;
  constexpr Colours kButton = {kBlue, kGrey, kRed, kRed};
  AddMenuText(this, 12, 555, gStrBack, kFont26, kFnpLeft, kButton, BackToGolfers, gCancelHelp);
  AddMenuText(this, 780, 555, gStrTeeOff, kFont26, kFnpRight, kButton, TeeOffClicked, gTeeOffHelp);
  // Made here and not by AddMenuList, which does not pass kStyleOwnItemHelp; FillEventList gives
  // each item its own second text.
  auto *list = new (std::nothrow) TreeListBox(147, 256, 12, SizeFont(kFont12), this, 424, 0, 0, kUiKindListBox,
                                              kShown, kStyleOwnItemText | kStyleOwnItemHelp, 0);
  if (list && AddControl(list) != 0) {
    delete list;
    list = nullptr;
  }
  // Stored after the failure branch, so it is null when there is no list, and before the
  // selection, which may look rows up through it.
  gEventList = list;
  if (list) {
    list->SetColours(kBlue, kGrey, kRed, kDarkRed);
    // Twelve rows of 20 pixels take 240, from 256 down to 496, clear of the buttons at 555.
    list->SetRowHeight(20);
    list->activateOnArrows_ = 1;
    list->SetListAction(EventChosen);
    list->ReleaseSound();
    list->clickSound_ = GetMenuSound(1);
    SetControlHelp(list, gMultiCoursesListStr, -1, -1);
    FillEventList(list);
    if (TreeListItem *item = list->FindItem(gMultiCourseEvent)) {
      item->Select();
      // Called directly: EventChosen would drop this row, as it already equals gMultiCourseEvent,
      // and the description would not be built.
      SelectEvent(item);
    }
  }
}

MultiCourseScreen::~MultiCourseScreen() {
  // Kept in the destructor, so the choice is saved whichever way the screen is left.
  SaveCourseChoice();
  if (gMultiCourseScreen == this) gMultiCourseScreen = nullptr;
  gEventList = nullptr;
}

int32_t MultiCourseScreen::OnKeyDown(uint32_t key) {
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEscape) {
    // The same way out as the Back button, as Enter below is the same as Tee Off.
    FrontEnd().openGolferSelect(0);
    return 1;
  }
  if (key == kUiKeyEnter) {
    TeeOffClicked(nullptr);
    return 1;
  }
  return 0;
}

void MultiCourseScreen::DrawAll(int32_t present) {
  Hide(0);
  UiScreen::DrawAll(present);
}

void MultiCourseScreen::MoveFocus(uint32_t key) { MoveFocusKeepingRow(this, gEventList, gMultiCourseEvent, key); }

void MultiCourseScreen::Show(int32_t) {
  Hide(0);
  ZelMenu::Show(0);
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  // The description is drawn only for these two languages; the others see the controls alone.
  if (!page->window || !(IsLanguage1() || IsLanguage6())) return;
  FnpSetFont(SizeFont(kFont12), page, kFnpLeft, kBlack, 0, 0, 0, 0);
  const int32_t line = FnpLineHeight();
  const JW_Rect box = {450, 300, 675, 600};
  FnpDrawTextBox(line, gCourseDescription, &box, line);
  JW_AddDirtyRect(&box);
}

void MultiCourseScreen::Hide(int32_t) { HideFrontEndScreen(); }

bool OpenMultiCourseScreen() {
  const int32_t count = PreGame().scheduleEventCount();
  int32_t found = -1;
  if (gCurrentGame && count > 0) {
    // Whole names are compared, with what follows the caret, so events that look alike in the list
    // stay apart. An empty current name matches nothing.
    const std::string_view current = EventName(gCurrentGame->courseSelection.courseDescriptor);
    for (int32_t i = 0; i < count && found < 0 && !current.empty(); ++i) {
      EventDescriptor event{};
      if (ReadEvent(i, &event) && EventName(event) == current) found = i;
    }
  }
  // With no match, event 0 is taken if the course files can be had; failing that, the loop below
  // takes the first event with an installed course.
  if (found < 0 && count > 0 && EnsureCourseFiles(true)) found = 0;
  for (int32_t i = 0; i < count && found < 0; ++i) {
    EventDescriptor event{};
    if (ReadEvent(i, &event) && InstalledCourses(event) > 0) found = i;
  }
  // Leaves before anything is deleted, so the caller's screen is still whole.
  if (found < 0) return false;
  JW_WaitForClick();
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  // Other modes get the ordinary course screen. Past this point gCurrentGame is known not to be
  // null.
  if (!MultiCourseMode()) {
    OpenCourseSelect(nullptr);
    return true;
  }
  // Must be set before the screen is made, as the constructor selects this row.
  gMultiCourseEvent = found;
  EventDescriptor event{};
  ReadEvent(found, &event);
  gCurrentGame->courseSelection.InitFromSchedule(&event);
  auto *screen = new (std::nothrow) MultiCourseScreen;
  // Still true: the old screen is already gone, and false would tell the caller that it stayed.
  if (!screen) return true;
  gCurrentScreen = screen;
  screen->Show(0);
  JW_AddDirtyRect(&gScreenRect);
  TraceStage("multi-course");
  return true;
}
