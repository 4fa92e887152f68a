/*
 * Logs the player in to the account manager and posts enciphered requests to it. RunAccountLogin
 * picks a login, puts it in the gNetPlayerName and gInetPassword globals and sends it through
 * AccountRequest, which supplies the path and field names and leaves the ciphering and the HTTP
 * exchange to PostEnciphered. The DES key is derived from gInetPassword at the time of the call,
 * so the globals must hold the login being tried before a request goes out. Waiting texts,
 * messages and the dialog go through the callbacks in gAccountServices, and an accepted login is
 * handed to the login store.
 */
#include "game/online/services/account_service.h"

#include <cstring>
#include <vector>

#include "game/online/services/login_store.h"
#include "game/online/net_records.h"
#include "game/online/services/service_http.h"
#include "game/online/services/vorn_http.h"
#include "sys/golf_prefs.h"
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

int SetAccountHost(int reset, const char *text) {
  if (reset) {
    gAccountHost = "localhost";
    return 1;
  }
  // A null, empty or over-long text returns 0 and leaves the host set before in force.
  const size_t n = text ? std::strlen(text) : 0;
  if (n < 1 || n > 128) return 0;
  gAccountHost.assign(text, n);
  return 1;
}

// The password is laid over a run of "X" and then filtered in place, so "Ab1-" gives "AX1X"
// followed by 28 more "X". A null password gives 32 of them, and anything past 32 characters is
// ignored.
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

int32_t PostEnciphered(const EncipheredPost &post, const void *payload, size_t length, char *reply,
                       size_t replySize, size_t *replyLength) {
  if (replyLength) *replyLength = 0;
  // Checked before anything is copied; a null payload is accepted only with length 0, which posts
  // an empty data field.
  if (length > kServicePayloadLimit || (length && !payload)) return kHttpFailed;
  char key[kServiceKeyTextBytes + 1];
  MakeServiceKeyText(gInetPassword, key);
  std::vector<uint8_t> copy(length);
  if (length) std::memcpy(copy.data(), payload, length);
  DesEncrypt(key, copy.data(), length);
  Wipe(key, sizeof key);
  const char *user = post.user ? post.user : "";
  // strnlen bounds the user by userMax, so a fixed-size name field that is full and has no
  // terminator is still read within its bounds.
  std::string body = std::string(post.userField) + "=" + EncodeVornName(user, strnlen(user, post.userMax)) + "&" +
                     post.dataField + "=" + HexText(copy.data(), copy.size());
  Wipe(copy.data(), copy.size());
  ServiceHttpRequest request;
  request.method = "POST";
  request.host = post.host;
  request.path = post.path.c_str();
  request.agent = post.agent;
  request.body = body;
  size_t got = 0;
  const int32_t status = reply && replySize ? ServiceHttpInto(request, reply, replySize, &got)
                                            : ServiceHttp(request, nullptr, nullptr);
  Wipe(body.data(), body.size());
  if (replyLength) *replyLength = got;
  return status;
}

int32_t AccountRequest(const char *command, const void *payload, size_t length, char *reply, size_t replySize,
                       size_t *replyLength) {
  if (replyLength) *replyLength = 0;
  if (!command) return kHttpFailed;
  EncipheredPost post;
  post.host = gAccountHost;
  // The command goes into the path as it stands: only the program's own
  // command words come here, and the helper refuses anything but a plain
  // path.
  post.path = std::string("/isapi/acctmngr.dll?") + command;
  post.agent = kAgent;
  post.userField = "UserName";
  post.dataField = "Data";
  post.user = gNetPlayerName;
  post.userMax = kNetPlayerNameBytes;
  return PostEnciphered(post, payload, length, reply, replySize, replyLength);
}

bool ParseVersionReply(const char *text, size_t n, int64_t *version) {
  size_t i = 0;
  while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  const size_t first = i;
  int64_t value = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    // The eleventh digit is refused before it is added, so the value stays at or below
    // 9,999,999,999 and cannot overflow the 64-bit sum. Leading zeros count as digits too.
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
  // Compared in 64 bits because a ten-digit reply can exceed 32 bits. An equal version passes;
  // only a higher requirement turns the player away.
  if (required > static_cast<int64_t>(kProgramVersionStamp)) {
    Message(gNeedPatchedVersionStr, gMessageFromServerStr2);
    return 0;
  }
  return 1;
}

namespace {

// Fills the rest of the field with zeros, so a shorter name leaves no tail of the longer one it
// replaces. The text is cut to size - 1 characters.
void SetText(char *to, size_t size, const char *from) {
  const size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  std::memset(to + n, 0, size - n);
}

}  // namespace

// Tries one login per pass of the loop: a stored or session login first if there is one, then the
// dialog after each refusal, until the server accepts, the player cancels or the exchange fails in
// another way. Returns 0 on acceptance and 1 otherwise, and after a failure the three login
// globals hold what they held on entry.
int32_t RunAccountLogin(int32_t relogin) {
  char savedName[kNetPlayerNameBytes], savedGolfer[kNetPlayerNameBytes], savedPassword[kInetPasswordBytes];
  std::memcpy(savedName, gNetPlayerName, sizeof savedName);
  std::memcpy(savedGolfer, gNetGolferName, sizeof savedGolfer);
  std::memcpy(savedPassword, gInetPassword, sizeof savedPassword);
  auto restore = [&] {
    std::memcpy(gNetPlayerName, savedName, sizeof savedName);
    std::memcpy(gNetGolferName, savedGolfer, sizeof savedGolfer);
    std::memcpy(gInetPassword, savedPassword, sizeof savedPassword);
  };
  auto done = [&](int32_t result) {
    Wipe(savedPassword, sizeof savedPassword);
    return result;
  };

  if (relogin == 0 && !CheckRequiredVersion()) return done(1);

  const bool keep = gGolfPrefs.GetSaveLogin() != 0;
  char name[kLoginTextBytes] = {}, password[kLoginTextBytes] = {};
  // The keep-login preference selects the stored login and a relogin selects the one held for this
  // run; with neither, the dialog opens at once. A login missing its name or its password also
  // falls back to the dialog.
  bool useDialog = !keep && relogin == 0;
  if (!useDialog) {
    if (keep) {
      LoadLogin(name, password);
    } else {
      LoadSessionLogin(name, password);
    }
    useDialog = name[0] == '\0' || password[0] == '\0';
  }

  int32_t result = 1;
  for (;;) {
    if (useDialog) {
      std::memset(name, 0, sizeof name);
      Wipe(password, sizeof password);
      // A cancel needs no restore: the globals are either still untouched or were put back at the
      // end of the refused pass.
      if (!gAccountServices.runLoginDialog || gAccountServices.runLoginDialog(name, password) != 0) {
        result = 1;
        break;
      }
      name[sizeof name - 1] = password[sizeof password - 1] = '\0';
    }
    // Folding to lower case comes before the password is copied anywhere, so the key, the payload
    // and the saved login all use the same form whichever case was typed.
    for (char &c : password)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    SetText(gNetPlayerName, sizeof gNetPlayerName, name);
    SetText(gNetGolferName, sizeof gNetGolferName, name);
    SetText(gInetPassword, sizeof gInetPassword, password);

    // Two zero-padded 32-byte halves, the name at offset 0 and the password at 32.
    uint8_t payload[64] = {};
    std::memcpy(payload, name, strnlen(name, sizeof name));
    std::memcpy(payload + 32, password, strnlen(password, sizeof password));
    ShowWait(gValidatingStr);
    char reply[kVersionReplyBytes];
    size_t got = 0;
    const int32_t status = AccountRequest("ValidatePlayer", payload, sizeof payload, reply, sizeof reply, &got);
    Wipe(payload, sizeof payload);
    HideWait();
    if (status >= 200 && status <= 299) {
      result = 0;
      break;
    }
    // The server's own words are shown whole, however many bytes it sent
    // of the reply buffer.
    const std::string text = got ? std::string(reply, strnlen(reply, got)) : std::string();
    Message(got ? text.c_str() : gTimeoutWaitingStr, gMessageFromServerStr2);
    restore();
    result = 1;
    // Only a 4xx status asks the player again. With a 500, for instance, new details would not
    // help, so the login ends after one message.
    if (status < 400 || status > 499) break;
    // Refused: the login held for the run is not offered again.
    if (!keep) ForgetSessionLogin();
    useDialog = true;
  }

  // Stored only now that the server has accepted it, so a refused login never replaces a good one.
  // The remembered notice is limited to a login typed in the dialog, not one that was loaded.
  if (result == 0) {
    if (keep) {
      SaveLogin(name, password);
      if (useDialog) Message(gRememberedInetPassword, nullptr);
    } else {
      KeepSessionLogin(name, password);
    }
  }
  Wipe(password, sizeof password);
  return done(result);
}
