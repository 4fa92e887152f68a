// The online account manager: whether this program's version is still
// accepted, and the enciphered requests that carry the account's name and
// a payload keyed by its password. Blocking; main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/online/services/login_store.h"

inline constexpr uint32_t kProgramVersionStamp = 2000120700;
inline constexpr size_t kServicePayloadLimit = 2560;
inline constexpr size_t kServiceKeyTextBytes = 32;
inline constexpr size_t kVersionReplyBytes = 256;

// "host[:port]" of the account manager (and the statistics service).
extern std::string gAccountHost;
// The reset form sets "localhost"; a text of 1-128 characters replaces it.
int SetAccountHost(int reset, const char *text);

// What the account exchange shows the player while it waits and when it
// fails; each may be null (nothing shown).
struct AccountServices {
  void (*showWait)(const char *text) = nullptr;
  void (*hideWait)() = nullptr;
  void (*showMessage)(const char *text, const char *headline) = nullptr;
  // The login dialog run modally: 0 with both fields filled (at most 15
  // characters each), non-zero when the player cancelled. Null: no dialog
  // can be shown, which counts as a cancel.
  int32_t (*runLoginDialog)(char name[16], char password[16]) = nullptr;
};
extern AccountServices gAccountServices;

// The key text of a request: 32 characters, the password over "X"s, every
// character outside 0-9, A-Z and c-y made "X". out gets 32 bytes and a
// terminator.
void MakeServiceKeyText(const char *password, char out[kServiceKeyTextBytes + 1]);

// Every byte as two upper-case hex digits.
std::string HexText(const uint8_t *bytes, size_t n);

// An enciphered post as the account manager and the tracking service take
// it: the body "<userField>=<user>&<dataField>=<hex>", the user encoded
// (a blank "+", letters and digits as they are, any other byte "%XX"), the
// payload a copy enciphered with DES under the password's key text, in hex.
// The HTTP status, 500 when nothing was sent (a payload over 2,560 bytes is
// not); the reply read only when it states its length and that fits. Key,
// copy and body leave memory when the exchange is done.
struct EncipheredPost {
  std::string host;
  std::string path;
  const char *agent = "";
  const char *userField = "";
  const char *dataField = "";
  const char *user = "";
  size_t userMax = 0;
};
int32_t PostEnciphered(const EncipheredPost &post, const void *payload, size_t length, char *reply,
                       size_t replySize, size_t *replyLength);

// Posts the command to the account manager with the player's name and the
// payload enciphered under the password's key; the HTTP status, 500 when
// the request could not be made (a payload over 2,560 bytes is not sent).
// The reply is read only when it states its length and that fits.
int32_t AccountRequest(const char *command, const void *payload, size_t length, char *reply, size_t replySize,
                       size_t *replyLength);

// Asks the account manager which version it requires: 1 when this one will
// do, 0 (the player told why) when it will not or no answer came.
int32_t CheckRequiredVersion();

// The version number in a text reply of n bytes: a run of decimal digits
// after optional blanks, at most 10 of them; false for anything else.
bool ParseVersionReply(const char *text, size_t n, int64_t *version);

// Logs the player in to the account manager (relogin 0: after the version
// check; otherwise with the login already known). 0 when the account was
// accepted. The login is stored only while the keep-login preference is
// on; otherwise it is kept in memory for the rest of the run.
int32_t RunAccountLogin(int32_t relogin);
