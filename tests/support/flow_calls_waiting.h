// The golf flow's calls that still wait for their parts, with the part each
// waits for: the program answers them by naming the call in the not-built
// log. The change that builds a part gives its calls their cases and takes
// them off this list. Every call has its part today: the list is empty.
#pragma once

#include <algorithm>
#include <array>

#include "game/flow/golf_flow.h"

struct WaitingFlowCall {
  FlowCall call;
  const char *part;
};

inline constexpr std::array<WaitingFlowCall, 0> kWaitingFlowCalls{};

// The part a call waits for, or null when the program answers it.
inline const char *FlowCallWaitsFor(FlowCall call) {
  const auto *w = std::find_if(kWaitingFlowCalls.begin(), kWaitingFlowCalls.end(),
                               [call](const WaitingFlowCall &c) { return c.call == call; });
  return w == kWaitingFlowCalls.end() ? nullptr : w->part;
}
