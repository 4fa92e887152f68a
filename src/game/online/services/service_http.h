// The one HTTP exchange every online service goes through: an HTTP/1.0
// GET or POST to "host[:port]" (port 80) with the caller's agent name and
// no content type, proxies taken from the environment, "https://" hosts
// over TLS. Blocking; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t kHttpFailed = 500;

// Receives the body as it arrives; false stops the transfer.
using HttpBodyWriter = bool (*)(const char *bytes, size_t n, void *user);

struct ServiceHttpRequest {
  const char *method = "GET";  // "GET" or "POST"
  std::string host;            // "host[:port]" or "https://host[:port]"
  const char *path = "/";      // starts with "/"
  const char *agent = "";
  std::string_view body;       // POST only
  // A reply stating a longer length is not read at all (0: no limit).
  size_t maxBody = 0;
  // Asked while the exchange runs (also while it stalls); false ends it
  // as a failed one. Null: it runs to its end or its time-out.
  bool (*keepGoing)() = nullptr;
};

struct ServiceHttpReply {
  int64_t contentLength = -1;  // -1: the reply did not state it
  bool stopped = false;        // the writer ended the transfer
  bool tooLong = false;        // the stated length was over maxBody
};

// The reply's status, 500 when no exchange took place. The body goes to
// the writer.
int32_t ServiceHttp(const ServiceHttpRequest &request, HttpBodyWriter writer, void *user,
                    ServiceHttpReply *reply = nullptr);

// A reply read into a buffer as the services' replies are read: only when
// the reply states its length and that length fits the buffer; the count
// read, 0 otherwise. The buffer is zeroed first. Status as above.
int32_t ServiceHttpInto(const ServiceHttpRequest &request, void *buffer, size_t size, size_t *got);
