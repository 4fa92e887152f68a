// The season tour's pages between events, one modal dialog over the
// in-game panel art: page 0 welcomes a golfer to the qualifying school with
// its schedule (a tour card as the prize), page 2 opens a tour season with
// the schedule and its purses and closes itself after a second, page 4 says
// which course of the next event is not installed and offers to go on or
// to leave (the latter posts 0x715). Any other page shows its frame and
// title only.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sys/jw/jw_file.h"
#include "ui/dialog.h"

struct EventDescriptor;

inline constexpr size_t kSeasonWelcomeBytes = 128;
inline constexpr size_t kPrizeTextBytes = 260;
inline constexpr uint32_t kSeasonPageMs = 1000;
inline constexpr uint32_t kLeaveSeasonMessage = 0x715;

class QrlSeasonDialog : public ZelDialog {
 public:
  explicit QrlSeasonDialog(int32_t page);
  ~QrlSeasonDialog() override;
  void Show(int32_t present) override;
  void RestoreUnderlay(const JW_Rect *rect, int32_t present) override { ZelDialog::RestoreUnderlay(rect, present); }

  int32_t ScaleX(float f) const;
  int32_t ScaleY(float f) const;
  void DrawScheduleTable(bool school);
  // The prize column of an event's course folder: the tour card on the
  // school's page, the scorecard's purse on the season's; "Not Installed"
  // when neither the hard disk nor the disc has its scorecard.
  void GetPrizeText(const char *courseFolder, bool school, char *out, size_t size);
  void DrawNotInstalled();

  int32_t page_ = 0;
  char welcome_[kSeasonWelcomeBytes] = {};
  JW_Handle tableFont_ = 0;
  int32_t firstRow_ = 0;
  // Set by the last table drawn: an event had no installed course.
  bool courseMissing_ = false;
};

// The scale of the last dialog made (its width / 640; 1 before the first).
extern float gSeasonDialogScale;

// The page, modally; the result is not used by the season.
int32_t RunQrlSeasonDialog(int32_t ignored, int32_t page);
// Page 4's second button: ends the dialog and posts 0x715.
int32_t LeaveSeasonDialog(GenericControl *control);

// The end date of an event, as the table shows it ("Dec 30 - Jan 2").
void FormatEventDates(const EventDescriptor &event, char *out, size_t size);
// The ordinal ending of a season number (HilightsStrings index 7, 8 or 9).
int32_t SeasonSuffixIndex(int32_t season);
// The course folder of the prize lookup below a root: false when it does
// not fit a folder.
bool PrizeFolder(const JW_FileSpec &root, const char *courseFolder, JW_FileSpec *out);
