#include "game/online/services/vorn_http.h"

#include "game/online/services/service_http.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

std::string gVornServiceHost;

namespace {

constexpr int32_t kFailed = kHttpFailed;
constexpr int32_t kOk = 200;
constexpr size_t kPieceBytes = 1024;

// The body into a buffer of a fixed size; a body that overruns it stops
// the transfer (and is noted).
struct BufferSink {
  uint8_t *data;
  size_t capacity;
  size_t size = 0;
  bool overrun = false;
};

bool ToBuffer(const char *bytes, size_t n, void *user) {
  auto *sink = static_cast<BufferSink *>(user);
  const size_t room = sink->capacity - sink->size;
  const size_t take = n < room ? n : room;
  std::memcpy(sink->data + sink->size, bytes, take);
  sink->size += take;
  if (take < n) {
    sink->overrun = true;
    return false;  // enough: the rest is not wanted
  }
  return true;
}

struct FileSink {
  std::FILE *file;
  size_t size = 0;
  bool failed = false;
};

bool ToFile(const char *bytes, size_t n, void *user) {
  auto *sink = static_cast<FileSink *>(user);
  // Written in pieces of at most 1,024 bytes, as the reply arrives.
  for (size_t at = 0; at < n; at += kPieceBytes) {
    const size_t piece = n - at < kPieceBytes ? n - at : kPieceBytes;
    if (std::fwrite(bytes + at, 1, piece, sink->file) != piece) {
      sink->failed = true;
      return false;
    }
  }
  sink->size += n;
  return true;
}

// One GET with the body going to the writer; the status (500 when no
// exchange took place). stopped is true when the writer stopped it.
int32_t Get(const VornInternet &handle, const char *path, HttpBodyWriter writer, void *sink, bool &stopped) {
  stopped = false;
  if (gVornServiceHost.empty()) return kFailed;
  ServiceHttpRequest request;
  request.host = gVornServiceHost;
  request.path = path;
  request.agent = handle.agent.c_str();
  request.keepGoing = handle.keepGoing;
  ServiceHttpReply reply;
  const int32_t status = ServiceHttp(request, writer, sink, &reply);
  stopped = reply.stopped;
  return status;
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
    if (status == kOk && (sink.size == 0 || sink.failed)) status = kFailed;
  }
  std::fclose(file);
  return status;
}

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
