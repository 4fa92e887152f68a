/*
 * Reads and writes the values of one registry path through the REGSTORE calls, converting stored
 * types to what the caller asks for. The constructor builds the path and sets mOpen; the get and
 * set calls test that flag first, and once Close has cleared it they return 0. Reads refuse data
 * above kReadBufferSize, and failed writes are reported as debug text with an error number.
 */
#include "sys/registry_key.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/registry_store.h"
#include "sys/jw/jw_error.h"

namespace {

std::atomic<RegistryKey::ProductKeySource> gProductKey{nullptr};

void TraceWriteError(int err) {
  char line[64];
  std::snprintf(line, sizeof line, "Error Writing Registry Value: %d", err);
  DebugOutputText(line);
}

}  // namespace

void RegistryKey::SetProductKeySource(ProductKeySource source) { gProductKey.store(source); }
bool RegistryKey::ProductKeySourceIsStandIn() { return gProductKey.load() == nullptr; }

// The source is asked on each call, but the constructor keeps the result in mPath, so an object
// made before a language change stays on its old path.
std::string RegistryKey::KeyPathFor(const char *subkey) {
  ProductKeySource source = gProductKey.load();
  const char *product = source ? source() : nullptr;
  std::string path = "SOFTWARE\\KV Sports\\";
  path += product ? product : "";
  if (subkey) {
    path += "\\";
    path += subkey;
  }
  return path;
}

RegistryKey::RegistryKey(const char *subkey, int create) : mPath(KeyPathFor(subkey)) {
  if (create)
    mOpen = REGSTORE_CreateKey(mPath);
  else
    mOpen = REGSTORE_KeyExists(mPath);
}

void RegistryKey::Close() { mOpen = false; }

int RegistryKey::GetString(const char *valueName, char *buffer, size_t bufferSize) {
  if (!mOpen || !valueName || !buffer || bufferSize == 0) return 0;
  RegValue v;
  if (!REGSTORE_Get(mPath, valueName, &v) || v.data.size() > kReadBufferSize) return 0;
  std::string text;
  switch (v.type) {
    case RegType::String: {
      // Stored with its terminator; a value without one gets it here.
      text.assign(reinterpret_cast<const char *>(v.data.data()), v.data.size());
      size_t zero = text.find('\0');
      if (zero != std::string::npos) text.resize(zero);
      // With a 32-byte buffer, 30 characters pass (31 < 32) and 31 do not. The 0xCC fill leaves no
      // terminator, so the caller must test the result before using the buffer as text.
      if (text.size() + 1 < bufferSize) break;
      std::memset(buffer, 0xCC, bufferSize);
      return 0;
    }
    case RegType::Number: {
      uint32_t n = 0;
      // Lowest byte first: 00 01 00 00 gives 256. Missing bytes count as zero, and bytes after the
      // fourth are ignored.
      for (size_t i = 0; i < 4 && i < v.data.size(); ++i) n |= static_cast<uint32_t>(v.data[i]) << (8 * i);
      // The number is written as signed, so 0xFFFFFFFF becomes "-1".
      text = std::to_string(static_cast<int32_t>(n));
      if (text.size() < bufferSize) break;
      std::memset(buffer, 0xCC, bufferSize);
      return 0;
    }
    default:
      DebugOutputText("Registry Type Not Supported!");
      return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

int RegistryKey::GetDword(const char *valueName, uint32_t *number) {
  if (!mOpen || !valueName || !number) return 0;
  RegValue v;
  if (!REGSTORE_Get(mPath, valueName, &v) || v.data.size() > kReadBufferSize) return 0;
  switch (v.type) {
    case RegType::String: {
      uint32_t n = 0;
      for (uint8_t c : v.data) {
        // Ends the digit loop, not the switch: "12ab" gives 1, then 1 * 10 + 2 = 12. A text
        // without a leading digit gives 0 and still counts as read.
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
      }
      *number = n;
      return 1;
    }
    case RegType::Number:
    case RegType::Binary: {
      uint32_t n = 0;
      for (size_t i = 0; i < 4 && i < v.data.size(); ++i) n |= static_cast<uint32_t>(v.data[i]) << (8 * i);
      *number = n;
      return 1;
    }
    default:
      DebugOutputText("Registry Type Not Supported!");
      return 0;
  }
}

int RegistryKey::SetString(const char *valueName, const char *text) {
  if (!mOpen || !valueName || !text) {
    TraceWriteError(EBADF);
    return 0;
  }
  if (!REGSTORE_SetString(mPath, valueName, text)) {
    TraceWriteError(errno);
    return 0;
  }
  return 1;
}

int RegistryKey::SetDword(const char *valueName, uint32_t number) {
  if (!mOpen || !valueName) {
    TraceWriteError(EBADF);
    return 0;
  }
  if (!REGSTORE_SetNumber(mPath, valueName, number)) {
    TraceWriteError(errno);
    return 0;
  }
  return 1;
}
