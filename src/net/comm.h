// The network layer as the program sees it: the comm layer (its creation
// and shut-down), and the server hosts the command line sets.
#pragma once

#include <cstdint>
#include <string>

#include "net/comm/comm_layer.h"

// (reset, text) -> 1, or 0 when the text is not 1-128 characters. With reset
// the built-in default host is taken again (the game server's: the setting
// "GameServerHost" of "Network", else "localhost"; the tracking and shot
// services': their settings "TourTrakHost" and "ShotServerHost", else
// "localhost"; "host[:port]").
int SetGameServerHost(int reset, const char *text);
int SetTourTrakHost(int reset, const char *text);
int SetShotServerHost(int reset, const char *text);
std::string GameServerHost();
// This copy's own address on the LAN (host order), from the setting
// "LanAddress" of "Network"; 0 when none is set or it is no IPv4 address.
// Several copies on one machine each take one (127.0.0.2, 127.0.0.3, ...).
uint32_t LanAddressSetting();
std::string TourTrakHost();
std::string ShotServerHost();
// The recorded-professionals service ("host" or "host:port"; reset: the
// setting "VornHost", else "localhost").
int SetVornHost(int reset, const char *text);
std::string VornHost();
