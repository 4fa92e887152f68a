/*
 * Shows the season pages: a schedule table with a button (page 0), the same table as a timed page
 * with no input (page 2), and a notice that a course is missing, with a choice to leave (page 4).
 * RunQrlSeasonDialog builds the dialog, adds the page's buttons, and suspends animations and flags
 * the game as modal meanwhile. The constructor sets gSeasonDialogScale, which the buttons and
 * table positions depend on, so it must run before either is placed. Table rows come from
 * gSeasonSchedule, and their last column from score card files in the program folder or on the
 * disc.
 */
#include "frontend/season/season_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "game/events/schedule.h"
#include "game/events/season_tour.h"
#include "game/flow/current_game.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/player_stats.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

float gSeasonDialogScale = 1.0f;

namespace {

constexpr int32_t kWidths[5] = {640, 640, 767, 896, 896};
constexpr int32_t kHeights[5] = {460, 460, 551, 644, 644};
constexpr int32_t kRows = 5;
// Added after scaling, in plain pixels, to the x position of each table text.
constexpr int32_t kColumnOffset = 123;
constexpr uint32_t kBlack = 0xFF000000, kGrey = 0xFF5B5B5B;
constexpr uint32_t kButtonBlue = 0xFF00308F, kButtonRed = 0xFFD40139;
constexpr const char *kNotInstalled = "Not Installed";
constexpr const char *kTableFont = "aurora16.ffn";

int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }

const char *Text(const char *s) { return s ? s : ""; }

// A format from the text file with one integer and one text: the season
// number and its ordinal ending.
void FormatWelcome(char *out, size_t size, int32_t season) {
  const char *suffix = Text(HilightsStrings[SeasonSuffixIndex(season) - 1]);
  std::snprintf(out, size, Text(gWelcomeToQRLSeason), static_cast<int>(season), suffix);
}

// Copies at most size - 1 bytes of text and terminates.
void CopyCut(char *out, size_t size, const char *text) {
  // A size of 0 has to leave here, since size - 1 would wrap to a huge length. A null text gives
  // an empty string; "abcdef" into 4 bytes gives "abc".
  if (!out || size == 0) return;
  const size_t n = strnlen(Text(text), size - 1);
  std::memcpy(out, Text(text), n);
  out[n] = '\0';
}

DialogButton *AddSeasonButton(QrlSeasonDialog *dialog, int32_t x, int32_t y, const char *caption, uint8_t align,
                              ControlAction action) {
  // The scale and font2_ come from the dialog's constructor, so the dialog must be complete before
  // a button is added. All these buttons share the id 1.
  const float s = gSeasonDialogScale;
  auto *b = new (std::nothrow) DialogButton(dialog->x_ + static_cast<int32_t>(x * s),
                                            dialog->y_ + static_cast<int32_t>(y * s), Text(caption), dialog->font2_,
                                            dialog, 0, align, 1, 3, kUiEnabled | kUiShown, 0, nullptr);
  if (!b) return nullptr;
  b->SetColours(kButtonBlue, kGrey, kButtonRed, kButtonRed);
  b->SetAction(action);
  if (dialog->AddControl(b) != 0) {
    delete b;
    return nullptr;
  }
  return b;
}

}  // namespace

// The result counts from 1, so FormatWelcome subtracts 1: season 1 gives 8 and reads
// HilightsStrings[7]. Season 0, used when the current game is not a QRLTourEvent, reads the same
// entry.
int32_t SeasonSuffixIndex(int32_t season) { return season <= 1 ? 8 : season == 2 ? 7 : 9; }

void FormatEventDates(const EventDescriptor &event, char *out, size_t size) {
  // Months count from 0 here; one outside 0 to 11 prints as nothing. Each end of the range looks
  // up its own month, so an event may run from one month into the next.
  auto month = [](int32_t m) { return Text(m >= 0 && m < 12 ? gToken_tbl_month[m] : nullptr); };
  std::snprintf(out, size, "%s %d - %s %d", month(event.month), static_cast<int>(event.day),
                month(event.MonthOfRound(event.rounds)), static_cast<int>(event.DayOfRound(event.rounds)));
}

bool PrizeFolder(const JW_FileSpec &root, const char *courseFolder, JW_FileSpec *out) {
  if (!out) return false;
  *out = root;
  // The precision limits the read to the root's array, which need not be terminated. The text is
  // printed into out while root is still being read, so out must not be the same object as root.
  const int n = std::snprintf(out->folder, sizeof out->folder, "%.*s\\%s\\%s\\%s",
                              static_cast<int>(strnlen(root.folder, sizeof root.folder)), root.folder, "DATA",
                              "COURSES", Text(courseFolder));
  // A folder cut short would name another: that root has no prize.
  return n >= 0 && static_cast<size_t>(n) < sizeof out->folder;
}

// ---- the dialog ----------------------------------------------------------------------

QrlSeasonDialog::QrlSeasonDialog(int32_t page)
    : ZelDialog(UiArtArchive(), "bkdialog.fsh", 0, 0, 0, "aurora16.ffn", kWidths[Mode()], kHeights[Mode()]),
      page_(page) {
  // A size given without a place leaves the corner at 0: centre it.
  x_ = (gScreenWidth - width_) / 2;
  y_ = (gScreenHeight - height_) / 2;
  // A dialog without art gets a 6-pixel border around its box; the art fills the box exactly.
  // Copies to the display use this frame.
  const int32_t m = hasArt_ ? 0 : 6;
  frame_ = {x_ - m, y_ - m, x_ + width_ + m, y_ + height_ + m};
  helpAnchorX_ = frame_.left + (frame_.right - frame_.left) / 2;
  helpAnchorY_ = frame_.bottom - 6;
  SetFont3("aurora18.ffn");
  SetFont4("aurora18.ffn");
  SetFont4("aurora24.ffn");
  // 0.0015625 is 1/640: a width of 640 gives 1.0 and 896 gives 1.4.
  gSeasonDialogScale = static_cast<float>(width_ * 0.0015625);
  switch (page) {
    case 0:
      CopyCut(welcome_, sizeof welcome_, gWelcomeToQRLQSchool);
      break;
    case 2: {
      auto *season = dynamic_cast<QRLTourEvent *>(gCurrentGame);
      FormatWelcome(welcome_, sizeof welcome_, season ? static_cast<int32_t>(season->stage) : 0);
      break;
    }
    case 4:
      CopyCut(welcome_, sizeof welcome_, gQRLCourseIsNotInstalled);
      break;
    default:
      break;
  }
  title_ = welcome_;
  titleColour_ = kBlack;
  centreTitles_ = 1;
  firstRow_ = 0;
  // A font that fails to load is reported, but the dialog goes on. The handle is zeroed so that
  // the destructor does not free it.
  if (FnpLoadFont(&tableFont_, &gFontsSpec, kTableFont, 0) != kFnpOk) {
    tableFont_ = 0;
    JW_ReportError(7, false);
  }
  SetHideOnClose(0);
  SetRedrawParentOnClose(0);
}

QrlSeasonDialog::~QrlSeasonDialog() {
  if (tableFont_) FnpFreeFont(&tableFont_);
}

// Maps a fraction to the width inside margins of 20 scaled pixels. At width 640, 0.30 gives x_ +
// 20 + 0.30 * 600 = x_ + 200, and the first column's -0.02 reaches into the margin, at x_ + 8.
int32_t QrlSeasonDialog::ScaleX(float f) const {
  const float s = gSeasonDialogScale;
  return static_cast<int32_t>(static_cast<float>(x_) + 20 * s + f * (static_cast<float>(width_) - 40 * s));
}

// The margins are 20 above and 40 below. At width 640 and height 460, 0.304 gives 20 + 0.304 * 400
// = 141.6, cut to y_ + 141.
int32_t QrlSeasonDialog::ScaleY(float f) const {
  const float s = gSeasonDialogScale;
  return static_cast<int32_t>(static_cast<float>(y_) + 20 * s + f * (static_cast<float>(height_) - 60 * s));
}

void QrlSeasonDialog::Show(int32_t present) {
  // The panel goes down first because the page's content is drawn over it on the same work page.
  // Without a current game only the panel and its texts appear.
  DrawAll(0);
  DrawTexts();
  if (gCurrentGame) {
    if (page_ == 0) {
      DrawScheduleTable(true);
    } else if (page_ == 2) {
      DrawScheduleTable(false);
      FnpSetFont(font3_, &gPageWorlds[gWorkPage], kFnpCentre, kBlack, 0, 0, 0, 0);
      FnpDrawText(ScaleX(0.24f) + kColumnOffset, ScaleY(0.847f), Text(gCourseLoading));
    } else if (page_ == 4) {
      DrawNotInstalled();
    }
  }
  if (present && gCurrentDisplayWorld)
    JW_CopyWorldRect(gCurrentDisplayWorld, &frame_, &gPageWorlds[gWorkPage], &frame_);
  JW_AddDirtyRect(&frame_);
}

void QrlSeasonDialog::DrawScheduleTable(bool school) {
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  const int32_t count = Schedule::GetEventCount(&gSeasonSchedule);
  // Reset on each draw, then set by any row on show whose courses do not resolve; the grey note at
  // the bottom depends on it.
  courseMissing_ = false;
  FnpSetFont(tableFont_, page, kFnpCentre, kBlack, 0, 0, 0, 0);
  const int32_t titleY = ScaleY(0.244f);
  const float columns[3] = {-0.02f, 0.30f, 0.61f};
  for (int c = 0; c < 3; ++c) FnpDrawText(ScaleX(columns[c]) + kColumnOffset, titleY, Text(gScheduleColumnTitles[c]));
  FnpSetFont(font1_, page, kFnpCentre, kBlack, 0, 0, 0, 0);
  const int32_t step = FnpLineHeight() - 2;
  int32_t y = ScaleY(0.304f);
  // Starts at firstRow_ and stops after five rows or at the end of the schedule. y moves on even
  // when an event cannot be read, so that row stays blank and the later ones keep their places.
  for (int32_t i = firstRow_; i < firstRow_ + kRows && i < count; ++i, y += step) {
    EventDescriptor event{};
    if (Schedule::GetEvent(&gSeasonSchedule, i, &event) != 0) continue;
    const bool installed = event.ResolveCourses();
    if (!installed) courseMissing_ = true;
    FnpSetFont(font1_, page, kFnpCentre, installed ? kBlack : kGrey, 0, 0, 0, 0);
    char dates[96];
    FormatEventDates(event, dates, sizeof dates);
    FnpDrawText(ScaleX(columns[0]) + kColumnOffset, y, dates);
    // One byte more than the event's name field, so a name that fills the field is still copied
    // whole and terminated.
    char name[kEventNameBytes + 1];
    CopyCut(name, sizeof name, event.name);
    FnpDrawText(ScaleX(columns[1]) + kColumnOffset, y, name);
    char folder[kEventCourseTextBytes] = {};
    CourseRecord record{};
    // An installed course gives its catalogue folder. Otherwise the event's own first course text
    // is used, and with no courses the folder stays empty.
    if (installed && GetCourseRecord(event.GetCourseForRound(0), &record) == 0)
      CopyCut(folder, sizeof folder, record.folderName);
    else if (event.courseCount > 0)
      CopyCut(folder, sizeof folder, event.courseName[0]);
    char prize[kPrizeTextBytes];
    GetPrizeText(folder, school, prize, sizeof prize);
    FnpDrawText(ScaleX(columns[2]) + kColumnOffset, y, prize);
  }
  if (courseMissing_) {
    FnpSetFont(font1_, page, kFnpLeft, kGrey, 0, 0, 0, 0);
    FnpDrawText(ScaleX(-0.02f) + kColumnOffset, ScaleY(0.651f), Text(gScheduleNotAvailableStr));
  }
}

void QrlSeasonDialog::GetPrizeText(const char *courseFolder, bool school, char *out, size_t size) {
  if (!out || size == 0) return;
  CopyCut(out, size, courseFolder);
  // The program folder is tried before the disc, and the first root with a usable score card
  // decides the text. A path that is too long, a missing file or a failed load moves on to the
  // next root; if none is left, the column says the course is not installed.
  for (const JW_FileSpec *root : {&gProgramFolderSpec, &gDiscRootSpec}) {
    if (root->folder[0] == '\0' && root == &gDiscRootSpec) continue;  // no disc
    JW_FileSpec folder{};
    if (!PrizeFolder(*root, courseFolder, &folder) || !JW_FileExists(&folder, "scrcard.asc")) continue;
    // For the school the file only has to exist: the prize is a fixed text, so no card is loaded.
    if (school) {
      CopyCut(out, size, gTourCard);
      return;
    }
    CourseLoadContext context{};
    context.tolerateMissingFile = 0;
    if (LoadScorecardFile(&folder, &context) != 0) continue;
    int32_t purse = 0;
    // The loaded card is reached through the global handle gScorecard. The purse is copied out
    // while the handle is locked, because the pointer must not be used after the unlock; a failed
    // lock leaves it 0.
    if (const auto *card = static_cast<const ScorecardRecord *>(JW_MemLockHandle(gScorecard))) {
      purse = card->tourneyPurse[0];
      JW_MemUnlockHandle(gScorecard);
    }
    FormatPlayerScoreLine(purse, out, size);
    return;
  }
  CopyCut(out, size, kNotInstalled);
}

void QrlSeasonDialog::DrawNotInstalled() {
  FnpSetFont(tableFont_, &gPageWorlds[gWorkPage], kFnpCentre, kBlack, 0, 0, 0, 0);
  if (gMissingCourseName[0]) {
    // The array need not be terminated, so both the length and the caret search stay inside it.
    // Only the part before a caret is drawn: "Pine^Hills" would show 4 characters.
    const size_t held = strnlen(gMissingCourseName, sizeof gMissingCourseName);
    const char *caret = static_cast<const char *>(std::memchr(gMissingCourseName, '^', held));
    const int32_t n = static_cast<int32_t>(caret ? static_cast<size_t>(caret - gMissingCourseName) : held);
    FnpDrawTextN(x_ + 320, y_ + 140, gMissingCourseName, n);
  }
  const JW_Rect box = {x_ + 180, y_ + 180, x_ + 500, y_ + 445};
  FnpDrawTextBox(0, Text(gCourseNotInstalledStr), &box, FnpLineHeight());
  JW_AddDirtyRect(&box);
}

// ---- running it ----------------------------------------------------------------------

int32_t LeaveSeasonDialog(GenericControl *control) {
  EndDialogWithButtonId(control);
  PostGolfMessage(kLeaveSeasonMessage, 0);
  return 0;
}

int32_t RunQrlSeasonDialog(int32_t, int32_t page) {
  const uint32_t suspended = AnimationsSuspended();
  SetAnimationsSuspended(1);
  // The game pointer is tested again before the flag is cleared at the end, because it may have
  // changed while the dialog ran.
  if (gCurrentGame) gCurrentGame->modalDialog = 1;
  int32_t result = 0;
  if (auto *dialog = new (std::nothrow) QrlSeasonDialog(page)) {
    if (page == 0) {
      AddSeasonButton(dialog, 320, 400, gDialogStr[113], kFnpCentre, EndDialogWithButtonId);
      result = dialog->DoModal();
    } else if (page == 2) {
      // This page has no loop and takes no input: it is drawn, pushed to the screen and held while
      // the thread sleeps for kSeasonPageMs. As DoModal never runs, the result 1 is set by hand.
      dialog->Show(1);
      JW_UpdateScreen();
      PLAT_Sleep(kSeasonPageMs);
      dialog->EndDialog(1);
      result = 1;
    } else if (page == 4) {
      AddSeasonButton(dialog, 240, 400, gDialogStr[113], kFnpCentre, EndDialogWithButtonId);
      AddSeasonButton(dialog, 400, 400, gDialogStr[107], kFnpLeft, LeaveSeasonDialog);
      result = dialog->DoModal();
    } else {
      result = dialog->DoModal();
    }
    delete dialog;
  }
  SetAnimationsSuspended(suspended);
  if (gCurrentGame) gCurrentGame->modalDialog = 0;
  return result;
}
