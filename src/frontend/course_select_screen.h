// The course selection, the step after the golfers: every installed course
// in a list, the chosen one's logo, beauty shot and description beside it,
// and Tee Off (Continue in practice). Choosing a row makes that course the
// game's at once and looks for its files; "LastGame.dat" is written when the
// screen goes. The team cup has its own form of the screen in the cup's
// colours. The multi-course modes go to the event screen instead.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/shapes/brush.h"
#include "ui/generic_control.h"
#include "ui/zel_menu.h"

class TreeListBox;
struct TreeListItem;

class CourseScreenBase : public ZelMenu {
 public:
  CourseScreenBase(const char *background, uint32_t descriptionColour);
  ~CourseScreenBase() override;
  void DrawAll(int32_t present) override;
  void MoveFocus(uint32_t key) override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;

  uint32_t descriptionColour_;
};

class CourseSelectScreen : public CourseScreenBase {
 public:
  CourseSelectScreen();
  int32_t OnKeyDown(uint32_t key) override;
};

// The cup's form: next is the cup's following step (Continue and Enter).
class KelmarCupCourseScreen : public CourseScreenBase {
 public:
  explicit KelmarCupCourseScreen(ControlAction next);
  ~KelmarCupCourseScreen() override;
  int32_t OnKeyDown(uint32_t key) override;

  ControlAction next_;
};

extern CourseScreenBase *gCourseSelectScreen;
extern TreeListBox *gCourseList;
extern int32_t gSelectedCourseIndex;
extern Brush gCourseLogo;
extern Brush gCourseBeauty;

// The Internet lobby's players per course: one entry per catalogue course,
// taken at start-up (TakeCourseGameCounts) and filled by the lobby; null (no
// online line) without it.
struct CourseGameCount {
  char name[32];
  uint32_t count;
};
extern CourseGameCount *gCourseGameCounts;
extern size_t gCourseGameCountsSize;
// Takes the table for the catalogue's count, emptied; frees it.
void TakeCourseGameCounts();
void FreeCourseGameCounts();

int32_t OpenCourseSelect(GenericControl *unused);
void FillCourseList(TreeListBox *list);
void SelectCourse(TreeListItem *item);
int32_t CourseChosen(TreeListItem *item);
void LoadCourseArt();
int32_t TeeOffClicked(GenericControl *control);
void SaveCourseChoice();

// The logo's drawn size: 210 wide (height in proportion, rounded) once it is
// 210 wide or wider, else as it is.
void CourseLogoDrawSize(int32_t width, int32_t height, int32_t *outWidth, int32_t *outHeight);
// The players the online line counts on a course: this one plus those of
// the lobby's entry of that name.
uint32_t OnlineCourseCount(const char *courseName);
// The focus step of the course and event screens: Tab drops the list's
// selection first; when the list has the focus afterwards, its row `row`
// is selected again; the list is drawn again.
void MoveFocusKeepingRow(ZelMenu *screen, TreeListBox *list, int32_t row, uint32_t key);
// The display name of a catalogue name: the part before the first '^'.
void CourseDisplayName(const char *name, char *out, size_t size);
