#include "net/ping/ping_thread.h"

#include "sys/pending.h"

// Not built yet: an Internet game runs without its keep-alive echoes.
void StartPingThread(uint32_t) { NotBuiltYet("StartPingThread"); }
void RetargetPing(uint32_t) { NotBuiltYet("RetargetPing"); }
void StopPingThread() { NotBuiltYet("StopPingThread"); }
