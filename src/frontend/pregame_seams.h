// What the game-mode and golfer selection screens ask of parts built
// elsewhere: the network calls, the schedule of the multi-course events, the
// course selection and the golfer editor. Each entry starts as a stand-in
// that records its name in the not-built log (sys/pending.h) and answers as
// said; the part's own issue fills it in.
#pragma once

#include <cstdint>

struct EventDescriptor;

struct PreGameServices {
  // Network play. Asked before a network game is left: 1 yes (stand-in: yes).
  int32_t (*confirmQuitNetGame)() = nullptr;
  void (*leaveNetClubhouse)(int32_t flag) = nullptr;
  void (*destroyCommLayer)() = nullptr;
  void (*openNetConnectScreen)() = nullptr;
  void (*enterNetLobby)() = nullptr;
  // The connection type of the running network game (0 the Internet).
  int32_t (*connectionType)() = nullptr;
  // The local player's name in a network game, and the golfer the lobby loads.
  void (*setLocalPlayerName)(const char *name) = nullptr;
  void (*copyLocalNameToNetGolfer)() = nullptr;
  // The multi-course schedule: the first event with an installed course
  // into out (1 when there is one), and whether the course
  // folder belongs to one of its events.
  int32_t (*firstInstalledEvent)(EventDescriptor *out) = nullptr;
  int32_t (*courseInSchedule)(const char *courseFolder) = nullptr;
  // The multi-course schedule's events: how many, and event n into out
  // (0, or a porting-layer error code; the record is then blank).
  int32_t (*scheduleEventCount)() = nullptr;
  int16_t (*scheduleEvent)(int32_t index, EventDescriptor *out) = nullptr;
  // The next screens.
  void (*openCourseSelect)() = nullptr;
  void (*openTeamCupScreens)() = nullptr;
  // The golfer editor: a golfer's name, or null for a new golfer.
  void (*openGolferEditor)(const char *name, int32_t flag) = nullptr;
  void (*openNewGolferEditor)(const char *name) = nullptr;
};

// The services in use; a null entry of the given set takes its stand-in,
// and SetPreGameServices(nullptr) puts every stand-in back.
const PreGameServices &PreGame();
void SetPreGameServices(const PreGameServices *services);
