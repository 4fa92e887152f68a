/*
 * Keeps the player's login in two places: sealed in the registry for a player who wants it
 * remembered, or in plain static buffers for the rest of the run. SaveLogin seals the password
 * through ProtectPassword with AES-256-GCM under a random key held in a file of its own, and
 * LoadLogin reverses this through UnprotectPassword. Both directions get the key from InstallKey,
 * but only sealing may create it. Losing or replacing the key file therefore makes a stored
 * password unreadable, and the player has to type it again.
 */
#include "game/online/services/login_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/registry_store.h"
#include "sys/registry_key.h"

namespace {

constexpr const char *kSection = "InetLogin";
constexpr const char *kPrefix = "g1:";
constexpr size_t kKeyBytes = 32, kIvBytes = 12, kTagBytes = 16;

std::string gKeyPathOverride;

// The login of this run, for a player who does not keep it.
char gSessionName[kLoginTextBytes] = {};
char gSessionPassword[kLoginTextBytes] = {};

void Wipe(void *p, size_t n) {
  auto *v = static_cast<volatile uint8_t *>(p);
  for (size_t i = 0; i < n; ++i) v[i] = 0;
}

// The installation's key: read from its file, or made and written (owner
// only) when create is set and there is none.
bool InstallKey(uint8_t key[kKeyBytes], bool create) {
  const std::string path = LoginKeyFilePath();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    struct stat st {};
    // Only a regular file of exactly 32 bytes counts as a key. One that opens but fails this test
    // is reported as a failure and left as it is, even when create is set.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(kKeyBytes) &&
                    ::read(fd, key, kKeyBytes) == static_cast<ssize_t>(kKeyBytes);
    ::close(fd);
    return ok;
  }
  if (!create) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (RAND_bytes(key, kKeyBytes) != 1) return false;
  // O_EXCL makes this fail if a file is already there, for example one that could not be opened
  // for reading, so an existing key is never overwritten.
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool ok = ::write(fd, key, kKeyBytes) == static_cast<ssize_t>(kKeyBytes);
  ::close(fd);
  // A partly written key would fail the size check on every later run and block a new one, so it
  // is removed.
  if (!ok) ::unlink(path.c_str());
  return ok;
}

// Accepts upper-case digits only, the form Hex writes; -1 marks anything else.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Hex(const uint8_t *b, size_t n) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 15];
  }
  return out;
}

bool Seal(const uint8_t key[kKeyBytes], const uint8_t iv[kIvBytes], const uint8_t *in, int n, uint8_t *out,
          uint8_t tag[kTagBytes]) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int len = 0, tail = 0;
  const bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv) == 1 &&
                  EVP_EncryptUpdate(ctx, out, &len, in, n) == 1 && EVP_EncryptFinal_ex(ctx, out + len, &tail) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

// The tag has to be set before EVP_DecryptFinal_ex, which does the authentication. Until that
// succeeds the bytes in out are unverified and must not be used.
bool Open(const uint8_t key[kKeyBytes], const uint8_t iv[kIvBytes], const uint8_t *in, int n, uint8_t *out,
          uint8_t tag[kTagBytes]) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int len = 0, tail = 0;
  const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv) == 1 &&
                  EVP_DecryptUpdate(ctx, out, &len, in, n) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) == 1 &&
                  EVP_DecryptFinal_ex(ctx, out + len, &tail) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

void CopyText(const char *from, char *to, size_t size) {
  const size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

}  // namespace

std::string LoginKeyFilePath() {
  if (!gKeyPathOverride.empty()) return gKeyPathOverride;
  return (std::filesystem::path(REGSTORE_FilePath()).parent_path() / "login.key").string();
}

void SetLoginKeyFilePath(const std::string &path) { gKeyPathOverride = path; }

// The text is the prefix, then the IV, ciphertext and tag in hex. GCM keeps the length, so an
// 8-character password gives 3 + 24 + 16 + 32 = 75 characters. A fresh IV each time makes the same
// password seal to different text. An empty result means failure.
std::string ProtectPassword(const char *password) {
  uint8_t key[kKeyBytes];
  if (!password || !InstallKey(key, true)) return {};
  const size_t n = strnlen(password, kLoginTextBytes - 1);
  uint8_t iv[kIvBytes], tag[kTagBytes];
  std::vector<uint8_t> sealed(n + 1);
  std::string out;
  if (RAND_bytes(iv, kIvBytes) == 1 &&
      Seal(key, iv, reinterpret_cast<const uint8_t *>(password), static_cast<int>(n), sealed.data(), tag))
    out = kPrefix + Hex(iv, kIvBytes) + Hex(sealed.data(), n) + Hex(tag, kTagBytes);
  Wipe(key, sizeof key);
  return out;
}

bool UnprotectPassword(const std::string &stored, char *out, size_t outSize) {
  if (!out || outSize == 0) return false;
  out[0] = '\0';
  const size_t prefix = std::strlen(kPrefix);
  // The prefix test runs first, so the subtraction cannot wrap on a shorter text. An even digit
  // count keeps stored[i + 1] inside the string.
  if (stored.compare(0, prefix, kPrefix) != 0 || (stored.size() - prefix) % 2 != 0) return false;
  std::vector<uint8_t> bytes;
  for (size_t i = prefix; i < stored.size(); i += 2) {
    const int hi = HexValue(stored[i]), lo = HexValue(stored[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  if (bytes.size() < kIvBytes + kTagBytes) return false;
  const size_t n = bytes.size() - kIvBytes - kTagBytes;
  // Leaves room for the terminator; a password that would not fit is refused, not cut.
  if (n >= outSize) return false;
  uint8_t key[kKeyBytes];
  // Never creates a key here, since a new one could not open text sealed under another.
  if (!InstallKey(key, false)) return false;
  std::vector<uint8_t> plain(n + 1);
  const bool ok = Open(key, bytes.data(), bytes.data() + kIvBytes, static_cast<int>(n), plain.data(),
                       bytes.data() + kIvBytes + n);
  Wipe(key, sizeof key);
  // An embedded zero byte would silently shorten the password, so such a text is refused and out
  // stays empty.
  if (ok && std::memchr(plain.data(), 0, n) == nullptr) {
    std::memcpy(out, plain.data(), n);
    out[n] = '\0';
  }
  Wipe(plain.data(), plain.size());
  return ok && out[0] != '\0';
}

void LoadLogin(char name[kLoginTextBytes], char password[kLoginTextBytes]) {
  name[0] = password[0] = '\0';
  RegistryKey key(kSection, 1);
  char text[RegistryKey::kReadBufferSize] = {};
  // The terminator is looked for before strlen relies on it. A name too long for the buffer is
  // dropped whole, which leaves it empty.
  if (key.GetString("UserName", text, sizeof text) && std::memchr(text, 0, sizeof text) &&
      std::strlen(text) < kLoginTextBytes)
    CopyText(text, name, kLoginTextBytes);
  std::memset(text, 0, sizeof text);
  if (key.GetString("Password", text, sizeof text) && std::memchr(text, 0, sizeof text))
    UnprotectPassword(text, password, kLoginTextBytes);
  key.Close();
}

bool SaveLogin(const char *name, const char *password) {
  // Sealing comes first, so a key or cipher failure leaves the registry entries as they were.
  std::string stored = ProtectPassword(password);
  if (stored.empty()) return false;
  RegistryKey key(kSection, 1);
  const bool ok = key.SetString("UserName", name ? name : "") && key.SetString("Password", stored.c_str());
  key.Close();
  return ok;
}

// Removes both values but not the key file, which the next save uses again.
void EraseLogin() {
  const std::string path = RegistryKey::KeyPathFor(kSection);
  REGSTORE_Delete(path, "UserName");
  REGSTORE_Delete(path, "Password");
}

void LoadSessionLogin(char name[kLoginTextBytes], char password[kLoginTextBytes]) {
  CopyText(gSessionName, name, kLoginTextBytes);
  CopyText(gSessionPassword, password, kLoginTextBytes);
}

// Wipes first because CopyText does not clear what follows its terminator. The arguments must not
// point into the session buffers, or they would be erased before being copied.
void KeepSessionLogin(const char *name, const char *password) {
  ForgetSessionLogin();
  CopyText(name ? name : "", gSessionName, kLoginTextBytes);
  CopyText(password ? password : "", gSessionPassword, kLoginTextBytes);
}

void ForgetSessionLogin() {
  Wipe(gSessionName, sizeof gSessionName);
  Wipe(gSessionPassword, sizeof gSessionPassword);
}
