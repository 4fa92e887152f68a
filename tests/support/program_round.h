// A round played through the program's own links: every flow call reaches
// the program, but the turn's swing (the harness scripts it) and the ways
// out of the round (the menus and display modes), which the harness hears
// and keeps. With programCourses the course loader asks the program's own
// link (the game's answers over the scene's), not the game's alone that the
// harness installs.
#pragma once

#include "app/program_links.h"
#include "course/course_load.h"
#include "game/flow/golf_flow.h"
#include "support/golf_harness.h"

namespace testsupport {

inline void PlayThroughTheProgram(GolfHarness &harness, bool programCourses = false) {
  const GolfFlowService harnessService = gGolfFlowService;
  InstallProgramLinks();
  CourseLoadLink *programCourse = &CourseLink();
  harness.UseSampleCourses();
  if (programCourses) SetCourseLoadLink(programCourse);
  harness.forward = gGolfFlowService;
  gGolfFlowService = harnessService;
  for (int c = 0; c < static_cast<int>(FlowCall::kCount); ++c) {
    const auto call = static_cast<FlowCall>(c);
    if (call != FlowCall::kBeginTurn && call != FlowCall::kExitGameToMenus &&
        call != FlowCall::kShowFrontEndAfterGame && call != FlowCall::kSetGameDisplay)
      harness.forwarded.push_back(call);
  }
}

}  // namespace testsupport
