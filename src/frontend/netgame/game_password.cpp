#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

#include "frontend/lobby/net_lobby_screen.h"
#include "frontend/netgame/net_game.h"

char gHostedGamePassword[16] = {};
char gTypedGamePassword[16] = {};
bool gSkipGamePasswordDialog = false;

namespace {

// The field: a salt of 5 characters, then 10 characters of a key derived
// from the password, 6 bits each, all printable, so a record that shows a
// password shows only that it has one. Every lobby member gets the field:
// the derivation is slow on purpose, so guessing the password from it costs
// a guesser the same for every try.
constexpr uint32_t kSaltChars = 5;
constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz./";
constexpr char kFieldLabel[] = "qrl3d game password";
constexpr char kKeyLabel[] = "qrl3d join key";

// PBKDF2-HMAC-SHA-256 of the password (at most 15 characters) over the
// label and the salt.
bool Derive(const char *label, const char *salt, size_t saltLength, const char *password, uint8_t *out,
            size_t outLength) {
  uint8_t fullSalt[64];
  const size_t labelLength = std::strlen(label) + 1;
  if (labelLength + saltLength > sizeof fullSalt) return false;
  std::memcpy(fullSalt, label, labelLength);
  std::memcpy(fullSalt + labelLength, salt, saltLength);
  const size_t passwordLength = password ? strnlen(password, 15) : 0;
  return PKCS5_PBKDF2_HMAC(password ? password : "", static_cast<int>(passwordLength), fullSalt,
                           static_cast<int>(labelLength + saltLength), static_cast<int>(kPasswordRounds),
                           EVP_sha256(), static_cast<int>(outLength), out) == 1;
}

void FieldFrom(const char salt[kSaltChars], const char *password, char out[kPasswordFieldChars + 1]) {
  uint8_t derived[kPasswordFieldChars - kSaltChars] = {};
  if (!Derive(kFieldLabel, salt, kSaltChars, password, derived, sizeof derived)) std::memset(derived, 0, sizeof derived);
  std::memcpy(out, salt, kSaltChars);
  for (uint32_t i = 0; i < kPasswordFieldChars - kSaltChars; ++i) out[kSaltChars + i] = kAlphabet[derived[i] & 63u];
  out[kPasswordFieldChars] = '\0';
  OPENSSL_cleanse(derived, sizeof derived);
}

}  // namespace

void MakePasswordField(const char *password, char out[kPasswordFieldChars + 1]) {
  std::memset(out, 0, kPasswordFieldChars + 1);
  if (!password || !*password) return;
  uint8_t random[kSaltChars] = {};
  if (RAND_bytes(random, sizeof random) != 1) {
    // Without a random salt the digest still hides the password.
    std::memset(random, 0, sizeof random);
  }
  char salt[kSaltChars];
  for (uint32_t i = 0; i < kSaltChars; ++i) salt[i] = kAlphabet[random[i] & 63u];
  FieldFrom(salt, password, out);
}

bool CheckRecordPassword(const SessionRecord &record, const char *typed) {
  if (!RecordHasPassword(record)) return true;
  char field[16];
  GetRecordPassword(record, field);
  if (strnlen(field, sizeof field) != kPasswordFieldChars || !typed || !*typed) return false;
  char expected[kPasswordFieldChars + 1];
  FieldFrom(field, typed, expected);
  return CRYPTO_memcmp(expected, field, kPasswordFieldChars) == 0;
}

void MakeJoinKey(const SessionRecord &record, const char *typed, uint8_t out[kJoinKeyBytes]) {
  char field[16];
  GetRecordPassword(record, field);
  if (!Derive(kKeyLabel, field, strnlen(field, sizeof field), typed, out, kJoinKeyBytes))
    std::memset(out, 0, kJoinKeyBytes);
}
