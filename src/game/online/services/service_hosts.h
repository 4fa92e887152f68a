// Where the online services live: each is "host[:port]" (port 80), or
// "https://host[:port]", taken from the "Network" settings at start
// ("AccountHost", "TourTrakHost", "ShotServerHost", "VornHost"), each
// "localhost" when the setting is missing or not 1-128 characters. The
// command line's /TS and /SS replace the tracking and shot hosts after.
// The account manager's host also takes the statistics lines.
//
// Main thread only (set at start, read by the requests).
#pragma once

#include <cstddef>
#include <string>

inline constexpr size_t kServiceHostMax = 128;
inline constexpr const char *kDefaultServiceHost = "localhost";

extern std::string gTourTrakServiceHost;
extern std::string gShotServiceHost;

// Reads the four settings into the hosts.
void LoadServiceHosts();
// One setting of "Network" as a host: its value, else "localhost".
std::string ServiceHostSetting(const char *name);
// A host text as the settings and the command line may give it: 1-128
// characters.
bool ServiceHostTextUsable(const char *text);
