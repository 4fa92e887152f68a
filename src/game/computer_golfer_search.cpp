// The computer golfer's searches for where to play: the lay-up search (short
// of trouble, or onto a landing area) and the approach search (a reachable
// target, club, spin and power tuned by simulation).
//
// Not built yet: until they are, a search leaves the candidate as the turn's
// first-club step made it (club, shot type, no aim: the plan then aims short
// of the pin by the club's roll). The default kind's lay-up search reports
// that it found no lay-up, so the turn aims at the pin.
#include "game/computer_golfer.h"

void ComputerGolfer::LayupSearch() {
  if (kind == kPlanDefault) launchRefused = 1;
}

void ComputerGolfer::ApproachSearch() {}
