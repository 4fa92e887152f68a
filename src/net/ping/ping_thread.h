// The ping thread of an Internet game: echoes to one address at an interval
// so the route to the other players stays open. Addresses are IPv4 in
// network byte order.
#pragma once

#include <cstdint>

void StartPingThread(uint32_t defaultTarget);
void RetargetPing(uint32_t target);
void StopPingThread();
