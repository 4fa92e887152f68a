// The saved highlights: the shots players saved during play, listed by
// their labels, the selected one described (mode, course, hole, shot, club,
// lie, golfer, file) and replayed, or deleted. Opening the screen puts the
// current game aside in "LastGame.dat" and plays the replays in a stroke
// game of its own; leaving it by any way brings the last game back.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/controls/tree_list_box.h"
#include "ui/zel_menu.h"

class GenericControl;

class HighlightsScreen : public ZelMenu {
 public:
  HighlightsScreen();
  ~HighlightsScreen() override;
  int32_t OnKeyDown(uint32_t key) override;
  void MoveFocus(uint32_t key) override;
  void Show(int32_t present) override;
};

extern HighlightsScreen *gHighlightsScreen;
extern TreeListBox *gHighlightList;
// Set when a replay starts from the screen; cleared when it opens again.
extern uint32_t gReturnFromReplay;

int32_t OpenHighlightsScreen(GenericControl *unused = nullptr);
int32_t OnHighlightSelected(TreeListItem *row);
void DrawHighlightInfo(int32_t row);
int32_t PlayHighlight(GenericControl *control);
int32_t LeaveHighlights(GenericControl *unused = nullptr);
int32_t DeleteHighlight(GenericControl *unused = nullptr);

// The description of entry `row` of the saved-shot list (without the
// label), cut to size; empty without such an entry.
void FormatHighlightInfo(int32_t row, char *out, size_t size);
