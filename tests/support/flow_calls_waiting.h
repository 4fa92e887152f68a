// The golf flow's calls that still wait for their parts, with the part each
// waits for: the program answers them by naming the call in the not-built
// log. The change that builds a part gives its calls their cases and takes
// them off this list.
#pragma once

#include <algorithm>
#include <iterator>

#include "game/flow/golf_flow.h"

struct WaitingFlowCall {
  FlowCall call;
  const char *part;
};

inline constexpr WaitingFlowCall kWaitingFlowCalls[] = {
    {FlowCall::kClearShotChoice, "the aggressive and safe buttons (in-game interface)"},
    {FlowCall::kClearRenderCounters, "the renderer's per-frame counters (3D scene)"},
    {FlowCall::kFreeScaledImages, "the software scene's scaled sprite buffers (3D scene)"},
};

// The part a call waits for, or null when the program answers it.
inline const char *FlowCallWaitsFor(FlowCall call) {
  const auto *w = std::find_if(std::begin(kWaitingFlowCalls), std::end(kWaitingFlowCalls),
                               [call](const WaitingFlowCall &c) { return c.call == call; });
  return w == std::end(kWaitingFlowCalls) ? nullptr : w->part;
}
