#include "frontend/pregame_seams.h"

#include <cstdio>

#include "frontend/clubhouse/clubhouse_screen.h"
#include "frontend/course_select_screen.h"
#include "frontend/cup/kelmar_cup_screens.h"
#include "frontend/golfer/golfer_edit_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "game/online/net_records.h"
#include "game/events/schedule.h"
#include "game/flow/event_descriptor.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "sys/util/util.h"

namespace {

PreGameServices StandIns() {
  PreGameServices s;
  s.confirmQuitNetGame = ConfirmQuitNetGame;
  s.leaveNetClubhouse = [](int32_t) { LeaveNetClubhouse(); };
  s.destroyCommLayer = [] { NotBuiltYet("DestroyCommLayer"); };
  s.openNetConnectScreen = [] { OpenNetConnectScreen(nullptr); };
  s.enterNetLobby = [] { EnterNetLobby(nullptr); };
  s.connectionType = []() -> int32_t {
    NotBuiltYet("GetConnectionType");
    return 0;
  };
  s.setLocalPlayerName = [](const char *name) {
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", name ? name : "");
  };
  s.copyLocalNameToNetGolfer = [] { std::snprintf(gNetGolferName, sizeof gNetGolferName, "%s", gNetPlayerName); };
  s.firstInstalledEvent = [](EventDescriptor *out) -> int32_t {
    const int32_t count = Schedule::GetEventCount(&gMultiCourseSchedule);
    for (int32_t i = 0; i < count; ++i) {
      EventDescriptor event{};
      if (Schedule::GetEvent(&gMultiCourseSchedule, i, &event) != 0 || !event.Load()) continue;
      if (out) *out = event;
      return 1;
    }
    return 0;
  };
  s.courseInSchedule = [](const char *folder) -> int32_t {
    const int32_t count = Schedule::GetEventCount(&gMultiCourseSchedule);
    for (int32_t i = 0; i < count; ++i) {
      EventDescriptor event{};
      if (Schedule::GetEvent(&gMultiCourseSchedule, i, &event) != 0) continue;
      for (int32_t c = 0; c < event.courseCount && c < kEventCourses; ++c)
        if (folder && StrCompareNoCase(event.courseName[c], folder) == 0) return 1;
    }
    return 0;
  };
  s.scheduleEventCount = []() -> int32_t { return Schedule::GetEventCount(&gMultiCourseSchedule); };
  s.scheduleEvent = [](int32_t index, EventDescriptor *out) -> int16_t {
    return Schedule::GetEvent(&gMultiCourseSchedule, index, out);
  };
  s.openCourseSelect = [] { OpenCourseSelect(nullptr); };
  s.openTeamCupScreens = [] { OpenKelmarCupCourseScreen(); };
  s.openGolferEditor = [](const char *name, int32_t flag) { OpenGolferEditor(name, flag); };
  s.openNewGolferEditor = [](const char *name) { OpenNewGolferEditor(name); };
  return s;
}

PreGameServices gServices = StandIns();

template <class T>
void Fill(T &slot, T standIn) {
  if (!slot) slot = standIn;
}

}  // namespace

const PreGameServices &PreGame() { return gServices; }

void SetPreGameServices(const PreGameServices *services) {
  const PreGameServices standIns = StandIns();
  gServices = services ? *services : standIns;
  PreGameServices &s = gServices;
  Fill(s.confirmQuitNetGame, standIns.confirmQuitNetGame);
  Fill(s.leaveNetClubhouse, standIns.leaveNetClubhouse);
  Fill(s.destroyCommLayer, standIns.destroyCommLayer);
  Fill(s.openNetConnectScreen, standIns.openNetConnectScreen);
  Fill(s.enterNetLobby, standIns.enterNetLobby);
  Fill(s.connectionType, standIns.connectionType);
  Fill(s.setLocalPlayerName, standIns.setLocalPlayerName);
  Fill(s.copyLocalNameToNetGolfer, standIns.copyLocalNameToNetGolfer);
  Fill(s.firstInstalledEvent, standIns.firstInstalledEvent);
  Fill(s.courseInSchedule, standIns.courseInSchedule);
  Fill(s.scheduleEventCount, standIns.scheduleEventCount);
  Fill(s.scheduleEvent, standIns.scheduleEvent);
  Fill(s.openCourseSelect, standIns.openCourseSelect);
  Fill(s.openTeamCupScreens, standIns.openTeamCupScreens);
  Fill(s.openGolferEditor, standIns.openGolferEditor);
  Fill(s.openNewGolferEditor, standIns.openNewGolferEditor);
}
