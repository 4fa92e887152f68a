// A scheduled event (mode 12): a tournament whose rounds may be played on
// different courses, as an event of a schedule lists them. The event lives
// in the course selection (courseDescriptor); each new round loads that
// round's course, the found courses taken in turn. Saved games carry the
// event after the tournament's data. The base of the season tour and the
// pro-am.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "game/events/tournament_game.h"

inline constexpr uint16_t kScheduledEventModeId = 12;

class ScheduledEvent : public TournamentGame {
 public:
  ScheduledEvent();

  bool GetNextHole(uint16_t *round, uint16_t *hole) override;
  uint32_t GetSaveDataSize() override;
  uint16_t SaveGame(JW_FileHandle file) override;
  uint16_t LoadGame(JW_FileHandle file) override;

  // The course selection takes the course of its current round.
  void LoadRoundCourse();
};
