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

// The field: a salt of 5 characters, then 10 characters of the digest,
// 6 bits each, all printable, so a record that shows a password shows only
// that it has one.
constexpr uint32_t kSaltChars = 5;
constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz./";
constexpr char kFieldLabel[] = "qrl3d game password";
constexpr char kProofLabel[] = "qrl3d join proof";

bool Digest(const char *label, const char *salt, size_t saltLength, const char *password, uint8_t out[32]) {
  EVP_MD_CTX *context = EVP_MD_CTX_new();
  if (!context) return false;
  unsigned int length = 0;
  const size_t passwordLength = password ? strnlen(password, 15) : 0;
  const bool ok = EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1 &&
                  EVP_DigestUpdate(context, label, std::strlen(label) + 1) == 1 &&
                  EVP_DigestUpdate(context, salt, saltLength) == 1 &&
                  EVP_DigestUpdate(context, password ? password : "", passwordLength) == 1 &&
                  EVP_DigestFinal_ex(context, out, &length) == 1 && length == 32;
  EVP_MD_CTX_free(context);
  return ok;
}

void FieldFrom(const char salt[kSaltChars], const char *password, char out[kPasswordFieldChars + 1]) {
  uint8_t digest[32] = {};
  Digest(kFieldLabel, salt, kSaltChars, password, digest);
  std::memcpy(out, salt, kSaltChars);
  for (uint32_t i = 0; i < kPasswordFieldChars - kSaltChars; ++i) out[kSaltChars + i] = kAlphabet[digest[i] & 63u];
  out[kPasswordFieldChars] = '\0';
  OPENSSL_cleanse(digest, sizeof digest);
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

void MakeJoinProof(const SessionRecord &record, const char *typed, uint8_t out[kGameProofBytes]) {
  char field[16];
  GetRecordPassword(record, field);
  uint8_t digest[32] = {};
  Digest(kProofLabel, field, strnlen(field, sizeof field), typed, digest);
  std::memcpy(out, digest, kGameProofBytes);
  OPENSSL_cleanse(digest, sizeof digest);
}
