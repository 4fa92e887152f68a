// The multi-course event screen of the scheduled event and the pro-am: the
// events of the multi-course schedule in a list (those whose courses are not
// installed greyed, with the disc that holds them), the chosen event told as
// its rounds and the course of each, and Tee Off.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/zel_menu.h"

struct EventDescriptor;
class TreeListBox;
struct TreeListItem;

class MultiCourseScreen : public ZelMenu {
 public:
  MultiCourseScreen();
  ~MultiCourseScreen() override;
  int32_t OnKeyDown(uint32_t key) override;
  void DrawAll(int32_t present) override;
  void MoveFocus(uint32_t key) override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;
};

extern MultiCourseScreen *gMultiCourseScreen;
extern TreeListBox *gEventList;
extern int32_t gMultiCourseEvent;

// False when no event can be shown (none with an installed course and the
// current course's files not at hand): the current screen then stays.
bool OpenMultiCourseScreen();
void FillEventList(TreeListBox *list);
int32_t EventChosen(TreeListItem *item);
void SelectEvent(TreeListItem *item);
// Into gCourseDescription: the event's rounds and the course of each.
void BuildEventDescription(const EventDescriptor &event);
// The same into any buffer (cut at size - 1 characters).
void FormatEventDescription(const EventDescriptor &event, char *out, size_t size);
// An event's second text: the list text, or for an event without installed
// courses the disc that holds them.
void EventSecondText(const EventDescriptor &event, char *out, size_t size);
