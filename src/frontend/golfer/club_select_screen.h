// The club selection screen: the bag of the golfer being edited. Each of
// the 21 clubs can be put in or taken out (at most 14, the putter always
// in), played at 100 % of its full distance down to 10 % in steps of 5 %,
// and given one of five shot shapes. The carry of each club is shown for a
// full, a three-quarter and a half swing. OK writes the choices into the
// working golfer and saves its profile; both OK and Back return to the
// golfer editor, which reloads the golfer.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/zel_menu.h"

class ChoiceButton;
class GenericControl;
class RadioButton;
class TreeListBox;
struct TreeListItem;

inline constexpr int kBagClubs = 21;
inline constexpr int kBagPutter = 20;
inline constexpr int kBagMaxClubs = 14;
inline constexpr int kClubRows = 10;     // rows on screen
inline constexpr int kClubRanges = 19;   // 100 % down to 10 %
inline constexpr int kClubShapes = 5;

class ClubSelectScreen : public ZelMenu {
 public:
  ClubSelectScreen();
  ~ClubSelectScreen() override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t Update() override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;

  JW_Handle titleFont_ = 0, subtitleFont_ = 0, tableFont_ = 0;
  ChoiceButton *rangeButtons_[kClubRows] = {};
  RadioButton *shapeButtons_[kClubRows] = {};
  int32_t rangeIndex_[kBagClubs] = {};  // strength 100 - 5 x index percent
  int32_t shapeIndex_[kBagClubs] = {};  // shot shape + 2
  uint32_t inBag_[kBagClubs] = {};
  int32_t topRow_ = 0;
  int32_t clubsInBag_ = 0;
};

extern ClubSelectScreen *gClubSelectScreen;
extern TreeListBox *gClubBagList;

int32_t OpenClubSelect(GenericControl *control);
void ShowClubRanges(int32_t top);
void ShowClubShapes(int32_t top);
// The carry of club c in column k (0 full, 1 three-quarter, 2 half swing).
void FormatClubCarry(int32_t club, int32_t column, char *out, size_t size);
// The same for a club played at a range index with the given full distance.
void FormatCarry(int32_t club, int32_t rangeIndex, int32_t fullDistance, int32_t column, char *out, size_t size);
// The range index a stored distance word reads as, and the word an index is written as.
int32_t ClubRangeIndexOfWord(uint32_t word);
uint32_t ClubDistanceWordOfIndex(int32_t index);

int32_t OnClubBagRowClicked(TreeListItem *item);
int32_t OnClubRangeChanged(GenericControl *button);
int32_t OnClubShapeClicked(GenericControl *button);
int32_t OnClubSelectOk(GenericControl *control);
int32_t OnClubSelectBack(GenericControl *control);
