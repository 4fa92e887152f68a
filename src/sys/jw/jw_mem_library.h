// The two calls the memory manager makes into the system library: starting
// its main pool and its abort box. Kept apart so the manager reads plainly.
#pragma once

#include <cstdint>

// Starts the library's main pool with the given size.
void JW_MemLibraryPoolInit(uint32_t poolBytes);
// Shows the library's abort box with the text and ends the process with a
// failure code.
[[noreturn]] void JW_MemLibraryAbort(const char *text);
