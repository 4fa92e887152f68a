// The kept Internet login: "UserName" and "Password" under "InetLogin".
// The password is stored enciphered (AES-256-GCM) under a random key made
// once per installation and kept in an owner-only file beside, not inside,
// the settings store; a stored value that does not open reads as none.
#pragma once

#include <cstddef>
#include <string>

inline constexpr size_t kLoginTextBytes = 16;  // 15 characters and the end

// Both texts, empty when missing; the password empty when it does not open.
void LoadLogin(char name[kLoginTextBytes], char password[kLoginTextBytes]);
// false when the key or the store could not be written.
bool SaveLogin(const char *name, const char *password);
void EraseLogin();

// The login of this run alone, for a player who does not keep it: held in
// memory, one copy for the account manager and the game server both, so a
// player logged in once is not asked again.
void LoadSessionLogin(char name[kLoginTextBytes], char password[kLoginTextBytes]);
void KeepSessionLogin(const char *name, const char *password);
// Wipes it (a login the server refused is not tried again).
void ForgetSessionLogin();

// The stored form of a password and back (exposed for the tests).
std::string ProtectPassword(const char *password);
bool UnprotectPassword(const std::string &stored, char *out, size_t outSize);

// The key file ("login.key" beside the settings store unless a test set
// another).
std::string LoginKeyFilePath();
void SetLoginKeyFilePath(const std::string &path);
