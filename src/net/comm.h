// The network layer as the main loop sees it: the dispatcher of network
// messages (window message 0x1400), its shut-down, and the server hosts the
// command line sets. The network issue fills these in.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kCommMessage = 0x1400;

// Handles a network message on the main thread. Not built yet: no network
// message is produced until the network layer exists, and one that arrives
// is dropped (and logged as not built).
void CommMessageDispatch(uintptr_t wParam, intptr_t lParam, int flags);
// Shuts the network layer down: every way out of network play ends here.
// A pending Internet-match resume is dropped (its checkpoint kept); the
// rest is not built yet.
void DestroyCommLayer();

// (reset, text) -> 1, or 0 when the text is not 1-128 characters. With reset
// the built-in default host is taken again (the game server's: the setting
// "GameServerHost" of "Network", else "localhost"; "host[:port]").
int SetGameServerHost(int reset, const char *text);
int SetTourTrakHost(int reset, const char *text);
int SetShotServerHost(int reset, const char *text);
std::string GameServerHost();
std::string TourTrakHost();
std::string ShotServerHost();
// The recorded-professionals service ("host" or "host:port"; no default).
int SetVornHost(int reset, const char *text);
std::string VornHost();
