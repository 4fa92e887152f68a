// The comm thread turns the game messages that arrive from the other
// players into work for the main thread: during play most become golf
// messages posted to the main window (0x700, marked as from the network
// with their sender); while a clubhouse screen is up the few that matter
// there go into the game-level queue (gMessageQueue); while a modal dialog
// is open over the game every message is held back and replayed after it
// closes, and the two liveness checks are answered at once.
//
// A block handed to the thread: sender (u32, 0 for the comm manager's own
// notices), data length (u32), the data: code at 8, parameter at 12, a
// second parameter at 16. The thread owns it from the moment it is posted.
#pragma once

#include <cstdint>

// The thread procedure (started by CommManagerBase::StartWorker).
void CommThreadMain();
// Handles one block; `system` is 1 for a block that came as a system
// message (a held one then goes before the others).
void CommMessageDispatch(uintptr_t wParam, intptr_t block, int system);

// Where the thread's reports go ("Unexpected user message: 1234"); the
// game's debug output (CommDebugLine) unless a test listens.
extern void (*gCommDebugHook)(const char *text);
// A report as one line of the debug output: the reports come without a line
// end, and a trace would otherwise run them together.
void CommDebugLine(const char *text);

// The comm manager base's ways to the thread: post a block as thread
// message `message` (false, and the block freed, when the thread does not
// run); wait until a started thread takes messages and answer its id; ask
// it to stop.
bool CommThreadPost(uint32_t message, void *block);
uint32_t CommThreadAwaitStart();
void CommThreadSignalStop();
bool CommThreadRunning();

// Empties the game-level queue, freeing the blocks its entries hold.
void ClearGameQueue();
