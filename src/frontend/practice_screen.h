// The practice screen: before a practice game the player picks the holes of
// the current course to play, one toggle button per hole over the course's
// hole layout (par and tee lengths as the button's help), and a list of
// quick choices. Tee Off starts the game on the first hole chosen. The
// choice outlives the screen in gPracticeHoleMask.
//
// The driving-range screen is the range's counterpart: three range games,
// one click starts the chosen one.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/controls/image_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/zel_menu.h"

class ShapeFile;
class PushButton;

inline constexpr int kPracticeHoles = 18;
inline constexpr uint32_t kAllPracticeHoles = (1u << kPracticeHoles) - 1;
inline constexpr size_t kHoleInfoChars = 80;
inline constexpr size_t kParLabelChars = 16;

// Bit i set: hole i + 1 chosen. Starts as hole 1 only.
extern uint32_t gPracticeHoleMask;

class PracticeHoleButton : public ToggleButton {
 public:
  PracticeHoleButton(UiScreen *owner, uint16_t hole);
  void Draw(int32_t present) override;
  void OnStateChanged() override;
  int32_t Fire() override;
  bool On() const { return Checked(); }
  void SetOn(bool on);
};

class PracticeHoleList : public TreeListBox {
 public:
  using TreeListBox::TreeListBox;
  void Erase(int32_t present) override;
  void SetShown(int32_t on, int32_t redraw) override;
};

class PracticeScreen : public ZelMenu {
 public:
  PracticeScreen(uint32_t mask, uint32_t returnFlag);
  ~PracticeScreen() override;
  int32_t OnKeyDown(uint32_t key) override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;

  uint32_t holeMask_;
  ShapeFile *buttonArt_[3] = {};  // normal, focused, chosen
  PracticeHoleButton *holeButtons_[kPracticeHoles] = {};
  char *holeInfo_[kPracticeHoles] = {};
  char *holeInfoBlock_ = nullptr;  // 18 texts of kHoleInfoChars
  PushButton *leftButton_ = nullptr;
  // The pars of the scorecard, when it was read.
  bool scorecardRead_ = false;
  int32_t pars_[kPracticeHoles] = {};
};

extern PracticeScreen *gPracticeScreen;
extern PracticeHoleList *gPracticeHoleList;
extern uint32_t gPracticeReturnFlag;

// The return flag is 1 from the game launcher and after a game, 0 from the
// course screens. The first argument is not used.
int32_t OpenPracticeScreen(GenericControl *unused, uint32_t returnFlag);
void ResetPracticeHoles();
int32_t OnPracticeChoice(TreeListItem *item);
int32_t OnPracticeHoleToggled(GenericControl *control);
int32_t PracticeTeeOff(GenericControl *control);

// The mask a quick choice makes of the current one (choices 0-7; the pars
// of the holes serve choices 3-5, null leaves the mask as it was for them).
uint32_t PracticeChoiceMask(int32_t choice, uint32_t current, const int32_t *pars);
// The lowest hole index chosen, -1 for none; the number chosen.
int32_t FirstPracticeHole(uint32_t mask);
int32_t CountPracticeHoles(uint32_t mask);

class DrivingRangeGameScreen : public ZelMenu {
 public:
  explicit DrivingRangeGameScreen(uint32_t returnFlag);
  int32_t OnKeyDown(uint32_t key) override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;
};

int32_t OpenDrivingRangeScreen(GenericControl *unused, uint32_t returnFlag);
int32_t StartRangeGame(GenericControl *control, uint32_t gameType);
int32_t RangeGameBack(GenericControl *control);
int32_t RangeGameCancel(GenericControl *control);
