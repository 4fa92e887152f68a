// What the device files and streams share with the file system core.
#pragma once

#include <cstdint>

#include "sys/filesys/filesys.h"

// Wakes every thread waiting in FILESYS_waituntil (after each completion).
void FILESYS_signal();
// Waits until done(argument) holds, looking again after every completion. The
// main thread runs the synchronous tasks between looks and waits at most 1 ms
// at a time; other threads wait without limit.
void FILESYS_waituntil(bool (*done)(void *), void *argument);
// Queue a read, write, open or close with its completion callback already registered, so
// that the callback runs on the device thread even for a piece that completes
// at once.
// A quiet transfer wakes no waiter when it completes: its callback calls
// FILESYS_signal when its waiter has something to see.
int32_t FILE_queuetransfer(int32_t type, int32_t handle, int32_t position, void *buffer,
                           int32_t count, int32_t priority, intptr_t value,
                           FILEOP_CALLBACK callback, bool quiet = false);
int32_t FILE_queueopencallback(const char *name, int32_t mode, int32_t priority, intptr_t value,
                               FILEOP_CALLBACK callback);
int32_t FILE_queueclosecallback(int32_t handle, int32_t priority, intptr_t value,
                                FILEOP_CALLBACK callback);
