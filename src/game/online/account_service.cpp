/*
 * Runs two exchanges with the account server: a command with an encrypted payload, and the
 * question of which program version the server requires. Both post to gAccountHost through the
 * service HTTP helper. AccountRequest leaves the status to its caller, while CheckRequiredVersion
 * reads the reply itself, tells the player and answers yes or no. Wait screens and messages go
 * through the gAccountServices hooks, and a null hook shows nothing.
 */
#include "game/online/account_service.h"

#include <cstring>
#include <vector>

#include "game/online/net_records.h"
#include "game/online/service_http.h"
#include "game/online/vorn_http.h"
#include "sys/util/des.h"
#include "ui/game_text.h"

std::string gAccountHost = "localhost";
AccountServices gAccountServices;

namespace {

constexpr int32_t kOk = 200;
constexpr const char *kAgent = "LOGIN";

bool KeyCharKept(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'c' && c <= 'y'); }

// Secrets leave memory as soon as the exchange is done; a plain memset
// could be dropped by the optimiser.
void Wipe(void *p, size_t n) {
  auto *v = static_cast<volatile uint8_t *>(p);
  for (size_t i = 0; i < n; ++i) v[i] = 0;
}

void ShowWait(const char *text) {
  if (gAccountServices.showWait) gAccountServices.showWait(text ? text : "");
}
void HideWait() {
  if (gAccountServices.hideWait) gAccountServices.hideWait();
}
void Message(const char *text, const char *headline) {
  if (gAccountServices.showMessage) gAccountServices.showMessage(text ? text : "", headline);
}

}  // namespace

// A non-zero reset wins and text is not looked at. Otherwise the text must be 1 to 128 characters
// long; null counts as length 0, and a refused text leaves the host as it was.
int SetAccountHost(int reset, const char *text) {
  if (reset) {
    gAccountHost = "localhost";
    return 1;
  }
  const size_t n = text ? std::strlen(text) : 0;
  if (n < 1 || n > 128) return 0;
  gAccountHost.assign(text, n);
  return 1;
}

// The buffer is filled with X before the password is laid over it, so a short password comes out
// padded, a long one cut, and null gives X throughout. The caller's array needs one byte more than
// kServiceKeyTextBytes for the terminator.
void MakeServiceKeyText(const char *password, char out[kServiceKeyTextBytes + 1]) {
  std::memset(out, 'X', kServiceKeyTextBytes);
  out[kServiceKeyTextBytes] = '\0';
  if (password) {
    const size_t n = strnlen(password, kServiceKeyTextBytes);
    std::memcpy(out, password, n);
  }
  for (size_t i = 0; i < kServiceKeyTextBytes; ++i)
    if (!KeyCharKept(out[i])) out[i] = 'X';
}

std::string HexText(const uint8_t *bytes, size_t n) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

// Bad arguments return kHttpFailed before anything is sent, with the reply length already set to
// 0.
int32_t AccountRequest(const char *command, const void *payload, size_t length, char *reply, size_t replySize,
                       size_t *replyLength) {
  if (replyLength) *replyLength = 0;
  if (length > kServicePayloadLimit || !command || (length && !payload)) return kHttpFailed;
  char key[kServiceKeyTextBytes + 1];
  MakeServiceKeyText(gInetPassword, key);
  // Encryption works in place, so it runs on a copy and the caller's payload keeps its plain
  // bytes.
  std::vector<uint8_t> copy(length);
  if (length) std::memcpy(copy.data(), payload, length);
  DesEncrypt(key, copy.data(), length);
  Wipe(key, sizeof key);
  const std::string user = EncodeVornName(gNetPlayerName, strnlen(gNetPlayerName, kNetPlayerNameBytes));
  std::string body = "UserName=" + user + "&Data=" + HexText(copy.data(), copy.size());
  Wipe(copy.data(), copy.size());
  // The command goes into the path as it stands: only the program's own
  // command words come here, and the helper refuses anything but a plain
  // path.
  const std::string path = std::string("/isapi/acctmngr.dll?") + command;
  ServiceHttpRequest request;
  request.method = "POST";
  request.host = gAccountHost;
  request.path = path.c_str();
  request.agent = kAgent;
  request.body = body;
  size_t got = 0;
  // Without a reply buffer only the status comes back, and the reported length stays 0.
  const int32_t status = reply && replySize ? ServiceHttpInto(request, reply, replySize, &got)
                                            : ServiceHttp(request, nullptr, nullptr);
  Wipe(body.data(), body.size());
  if (replyLength) *replyLength = got;
  return status;
}

// Takes one decimal number with white space around it and writes *version only on success: "
// 120\r\n" gives 120, while "120b" and an empty reply are refused.
bool ParseVersionReply(const char *text, size_t n, int64_t *version) {
  size_t i = 0;
  while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  const size_t first = i;
  int64_t value = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    // An eleventh digit is refused, so the value stays at or below 9,999,999,999, which needs the
    // 64-bit type and cannot overflow it.
    if (i - first >= 10) return false;
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  if (i == first) return false;
  // What follows the digits may only be the end of the line.
  while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  if (i != n) return false;
  *version = value;
  return true;
}

int32_t CheckRequiredVersion() {
  ShowWait(gDarvoServerStr);
  ServiceHttpRequest request;
  request.method = "POST";
  request.host = gAccountHost;
  request.path = "/isapi/acctmngr.dll?RequiredVersionNumberZQ1";
  request.agent = kAgent;
  char text[kVersionReplyBytes];
  size_t got = 0;
  const int32_t status = ServiceHttpInto(request, text, sizeof text, &got);
  HideWait();
  int64_t required = 0;
  // No session, no answer, an error status or a reply that is no number:
  // the player cannot go on without knowing.
  if (status != kOk || !ParseVersionReply(text, got, &required)) {
    Message(gTimeoutWaitingStr, gMessageFromServerStr2);
    return 0;
  }
  // Only a higher requirement stops the player; a version equal to the program's own stamp passes.
  if (required > static_cast<int64_t>(kProgramVersionStamp)) {
    Message(gNeedPatchedVersionStr, gMessageFromServerStr2);
    return 0;
  }
  return 1;
}
