/*
 * Fetches small files from the VORN service with HTTP/1.0 GET requests, into a caller's buffer or
 * a file on disk. A VornInternet handle carries only the agent text; the connection itself is made
 * and dropped inside Get, which both readers call with a sink and a matching write callback.
 * Failures that bring no usable reply come back as status 500, like a server's own error.
 * gVornServiceHost must be set beforehand, and the calling thread waits until the transfer ends.
 */
#include "game/online/vorn_http.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

std::string gVornServiceHost;

namespace {

constexpr int32_t kFailed = 500;
constexpr int32_t kOk = 200;
constexpr long kConnectTimeoutS = 15;
constexpr long kTransferTimeoutS = 60;
constexpr size_t kPieceBytes = 1024;

void InitCurlOnce() {
  // libcurl's global setup must be finished before the first handle is made; call_once also holds
  // back a second thread until it is.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body into a buffer of a fixed size; a body that overruns it stops
// the transfer (and is noted).
struct BufferSink {
  uint8_t *data;
  size_t capacity;
  size_t size = 0;
  bool overrun = false;
};

// libcurl takes a return value below the bytes offered as an order to stop. With a capacity of 940
// and 900 bytes held, a piece of 100 stores 40, notes the overrun and returns 0.
size_t ToBuffer(char *bytes, size_t one, size_t count, void *user) {
  auto *sink = static_cast<BufferSink *>(user);
  const size_t n = one * count;
  const size_t room = sink->capacity - sink->size;
  const size_t take = n < room ? n : room;
  std::memcpy(sink->data + sink->size, bytes, take);
  sink->size += take;
  if (take < n) {
    sink->overrun = true;
    return 0;  // enough: the rest is not wanted
  }
  return n;
}

struct FileSink {
  std::FILE *file;
  size_t size = 0;
  bool failed = false;
};

size_t ToFile(char *bytes, size_t one, size_t count, void *user) {
  auto *sink = static_cast<FileSink *>(user);
  const size_t n = one * count;
  // Written in pieces of at most 1,024 bytes, as the reply arrives.
  for (size_t at = 0; at < n; at += kPieceBytes) {
    const size_t piece = n - at < kPieceBytes ? n - at : kPieceBytes;
    if (std::fwrite(bytes + at, 1, piece, sink->file) != piece) {
      sink->failed = true;
      return 0;
    }
  }
  sink->size += n;
  return n;
}

// One GET with the body going to the writer; the status (500 when no
// exchange took place). complete is false when the writer stopped it.
int32_t Get(const VornInternet &handle, const char *path, curl_write_callback writer, void *sink, bool &stopped) {
  stopped = false;
  // The path is joined straight to the host, so it must bring its own leading slash.
  if (gVornServiceHost.empty() || !path || path[0] != '/') return kFailed;
  InitCurlOnce();
  CURL *curl = curl_easy_init();
  if (!curl) return kFailed;
  const std::string url = "http://" + gVornServiceHost + path;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, handle.agent.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutS);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  // The status stays 0 when no reply line arrived, so 0 counts as no answer.
  const bool answered = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0;
  curl_easy_cleanup(curl);
  // A write error means the sink ended the transfer. The server's status is still returned, and
  // the caller judges the body by its sink.
  if (result == CURLE_WRITE_ERROR) stopped = true;
  if (!answered || (result != CURLE_OK && result != CURLE_WRITE_ERROR)) return kFailed;
  return static_cast<int32_t>(status);
}

}  // namespace

VornInternet *VornOpenInternet(const char *agent) {
  auto *handle = new (std::nothrow) VornInternet;
  if (handle) handle->agent = agent ? agent : "";
  return handle;
}

void VornCloseInternet(VornInternet *handle) { delete handle; }

int32_t VornGetHttp(VornInternet *handle, const char *path, void *buffer, size_t length, int requireFull) {
  if (!handle || !buffer) return kFailed;
  // The body lands aside: only a 200 reply's goes to the caller.
  std::vector<uint8_t> body(length);
  BufferSink sink{body.data(), length};
  bool stopped = false;
  int32_t status = Get(*handle, path, ToBuffer, &sink, stopped);
  if (status != kOk) return status;
  // Without requireFull a short body leaves the rest of the caller's buffer untouched, and a long
  // one gives its first length bytes.
  if (requireFull && (sink.size != length || sink.overrun)) return kFailed;
  std::memcpy(buffer, body.data(), sink.size);
  return status;
}

int32_t VornReadHttpReply(VornInternet *handle, const char *path, const char *fileName) {
  if (!fileName) return kFailed;
  std::FILE *file = std::fopen(fileName, "wb");
  if (!file) return kFailed;
  int32_t status = kFailed;
  if (handle) {
    FileSink sink{file};
    bool stopped = false;
    status = Get(*handle, path, ToFile, &sink, stopped);
    // A 200 reply with an empty body, or one the disk did not take, counts as a failure.
    if (status == kOk && (sink.size == 0 || sink.failed)) status = kFailed;
  }
  std::fclose(file);
  return status;
}

// maxBytes limits the bytes read, not written: one byte may become three. "A. B" gives "A%2E+B",
// since the full stop is 0x2E.
std::string EncodeVornName(const char *name, size_t maxBytes) {
  std::string out;
  if (!name) return out;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < maxBytes && name[i]; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == ' ') {
      out += '+';
    } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
