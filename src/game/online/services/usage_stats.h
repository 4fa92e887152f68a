// The usage statistics lines: when a network game over the Internet game
// server starts and ends, the game reports it to the online tracking
// service as short text lines, each its own request through the tracking
// client. A failed request stops nothing and reaches no user.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// The tracking client as the game uses it (the network layer installs it):
// its session opened (false on failure), one line posted, and closed.
struct StatsLineClient {
  bool (*open)() = nullptr;
  bool (*postLine)(const char *line) = nullptr;
  void (*close)() = nullptr;
};
extern StatsLineClient gStatsLineClient;

// Every space of the text becomes "_", in place; returns the text.
char *ReplaceSpacesWithUnderscores(char *text);
// The name a game mode is reported by (GetGameMode(0)).
const char *UsageModeName(uint32_t mode);
