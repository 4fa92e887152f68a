// The recorded-professionals service's downloads: HTTP/1.0 GETs on the
// service host (a setting; "host" or "host:port", empty for none), each
// through an Internet handle that carries the agent name of its caller.
// Blocking; any thread, one handle per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The service host. Empty: every request fails (500).
extern std::string gVornServiceHost;

struct VornInternet {
  std::string agent;
  // Asked while a request runs; false ends it as failed (null: never).
  bool (*keepGoing)() = nullptr;
};
// An Internet handle with the agent name; null when none can be made.
VornInternet *VornOpenInternet(const char *agent);
void VornCloseInternet(VornInternet *handle);

// GET of the path into the buffer: the HTTP status, 500 when there is no
// handle or no exchange. On 200 the buffer gets up to length bytes; with
// requireFull a body of any other length than exactly length is 500.
int32_t VornGetHttp(VornInternet *handle, const char *path, void *buffer, size_t length, int requireFull);
// GET of the path into a new file: the HTTP status; 500 when the file
// cannot be made or, on 200, the body is empty.
int32_t VornReadHttpReply(VornInternet *handle, const char *path, const char *fileName);

// The professional's name in a path: a space becomes "+", letters and
// digits stay, every other byte is "%" and two upper-case hex digits.
std::string EncodeVornName(const char *name, size_t maxBytes);
