// Who may touch the interface. Everything in it runs on the main thread,
// except while the busy pump runs: then the pump's thread owns the current
// screen and the graphics pages, and the main thread must leave them alone.
// Debug builds assert that at the interface's entry points.
#pragma once

#include <cassert>

// True unless the busy pump runs on another thread than the caller's.
bool UiThreadOwnsUi();

inline void UiCheckOwner() { assert(UiThreadOwnsUi() && "the busy pump owns the interface"); }
