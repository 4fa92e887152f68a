/*
 * Runs at most one blocking libcurl transfer per call and turns its outcome into an HTTP status or
 * kHttpFailed. ServiceHttp checks the method, host and path before touching libcurl, then passes
 * the body piece by piece through ToWriter to the caller's writer. ServiceHttpInto builds on it
 * with ToBuffer as the writer, and copies the collected body out only when the stated length and
 * the received count agree. Each transfer has its own handle, so what calls share is libcurl's
 * one-time set-up.
 */
#include "game/online/services/service_http.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

constexpr long kConnectTimeoutS = 15;
constexpr long kTransferTimeoutS = 60;

void InitCurlOnce() {
  static std::once_flag once;
  // call_once makes other callers wait until the set-up is done, so two threads sending their
  // first requests together still run it once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Forward {
  HttpBodyWriter writer;
  void *user;
  bool stopped = false;
};

size_t ToWriter(char *bytes, size_t one, size_t count, void *user) {
  auto *forward = static_cast<Forward *>(user);
  const size_t n = one * count;
  // With no writer the bytes are reported as taken, so the transfer runs on and the body is
  // dropped.
  if (!forward->writer || forward->writer(bytes, n, forward->user)) return n;
  forward->stopped = true;
  // Taking fewer bytes than offered makes libcurl end with CURLE_WRITE_ERROR; the flag tells
  // ServiceHttp that the writer chose this.
  return 0;
}

// A host of 1-128 characters with nothing that could change the request
// line or the URL's meaning beyond the host part.
bool HostUsable(std::string_view host) {
  // The 128 limit counts what follows the scheme, so an https host may have 136 characters in all.
  if (host.rfind("https://", 0) == 0) host.remove_prefix(8);
  if (host.empty() || host.size() > 128) return false;
  for (const char c : host) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7F || c == '/' || c == '@' || c == '?' || c == '#' || c == '\\') return false;
  }
  return true;
}

struct BufferSink {
  uint8_t *data;
  size_t capacity;
  size_t size = 0;
};

bool ToBuffer(const char *bytes, size_t n, void *user) {
  auto *sink = static_cast<BufferSink *>(user);
  // Comparing with the room left avoids a sum that could wrap: with 512 bytes of capacity and 500
  // held, a piece of 20 exceeds the 12 left and none of it is copied.
  if (n > sink->capacity - sink->size) return false;
  std::memcpy(sink->data + sink->size, bytes, n);
  sink->size += n;
  return true;
}

}  // namespace

namespace {

int StopWhenAsked(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto *request = static_cast<const ServiceHttpRequest *>(user);
  // A nonzero answer aborts the transfer, which ServiceHttp then reports as kHttpFailed, unlike a
  // stop by the writer.
  return request->keepGoing() ? 0 : 1;
}

}  // namespace

int32_t ServiceHttp(const ServiceHttpRequest &request, HttpBodyWriter writer, void *user, ServiceHttpReply *reply) {
  if (reply) *reply = ServiceHttpReply{};
  const bool post = request.method && std::strcmp(request.method, "POST") == 0;
  if (!post && !(request.method && std::strcmp(request.method, "GET") == 0)) return kHttpFailed;
  if (!HostUsable(request.host) || !request.path || request.path[0] != '/') return kHttpFailed;
  for (const char *p = request.path; *p; ++p)
    if (static_cast<unsigned char>(*p) <= ' ' || static_cast<unsigned char>(*p) >= 0x7F) return kHttpFailed;
  InitCurlOnce();
  CURL *curl = curl_easy_init();
  if (!curl) return kHttpFailed;
  const bool tls = request.host.rfind("https://", 0) == 0;
  const std::string url = (tls ? "" : "http://") + request.host + request.path;
  Forward forward{writer, user};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, tls ? "https" : "http");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, request.agent ? request.agent : "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutS);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ToWriter);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &forward);
  if (request.keepGoing) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenAsked);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &request);
    // libcurl leaves progress calls off by default; without this StopWhenAsked would not run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  if (request.maxBody) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBody));
  curl_slist *headers = nullptr;
  if (post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so the body must last until the transfer
    // returns. The explicit size lets it hold zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data() ? request.body.data() : "");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    // The services read the body as it stands: no content type is sent.
    headers = curl_slist_append(headers, "Content-Type:");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  }
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  const bool answered = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0;
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
  // Status and length are read before this because they go with the handle.
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  const bool tooLong = result == CURLE_FILESIZE_EXCEEDED;
  if (reply) {
    reply->contentLength = length;
    reply->stopped = forward.stopped;
    reply->tooLong = tooLong;
  }
  // A transfer cut by the writer or by the size limit keeps the server's status, so a 200 stopped
  // halfway returns 200 with stopped set. A time-out after the same 200 returns kHttpFailed.
  const bool cut = (result == CURLE_WRITE_ERROR && forward.stopped) || tooLong;
  if (!answered || (result != CURLE_OK && !cut)) return kHttpFailed;
  return static_cast<int32_t>(status);
}

int32_t ServiceHttpInto(const ServiceHttpRequest &request, void *buffer, size_t size, size_t *got) {
  if (got) *got = 0;
  if (!buffer || !size) return ServiceHttp(request, nullptr, nullptr);
  std::memset(buffer, 0, size);
  ServiceHttpRequest bounded = request;
  bounded.maxBody = size;
  // The body lands aside: a reply that states no length, or more than
  // arrives, leaves the caller's buffer zeroed.
  std::vector<uint8_t> aside(size);
  BufferSink sink{aside.data(), aside.size()};
  ServiceHttpReply reply;
  const int32_t status = ServiceHttp(bounded, ToBuffer, &sink, &reply);
  // A 500 may carry the server's own words: the body counts whatever the
  // status, when the reply came whole as its head announced.
  if (!reply.stopped && !reply.tooLong && reply.contentLength >= 0 &&
      static_cast<uint64_t>(reply.contentLength) == sink.size) {
    std::memcpy(buffer, aside.data(), sink.size);
    if (got) *got = sink.size;
  }
  std::fill(aside.begin(), aside.end(), uint8_t{0});
  return status;
}
