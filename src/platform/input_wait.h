// The aim's key loop waits for the next key or mouse input, leaving it in
// the queue for the dispatch that follows.
#pragma once

#include <cstdint>

// Waits until a key or mouse message is there for the calling thread,
// without taking it, or until timeoutMs passed. True when one is there.
bool PLAT_WaitInputMessage(uint32_t timeoutMs);
