// One subkey of the game's registry key, opened, read or written a value or
// two at a time, and closed again.
//
// The key path is "SOFTWARE\KV Sports\" + the product key + "\" + subkey;
// the product key is the game's title text in the language loaded at that
// moment (given by the program through RegistryKey::SetProductKeySource).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class RegistryKey {
 public:
  // Opens the subkey (null: the product key itself); with create it is made
  // when missing. Every caller in the game passes create = 1.
  RegistryKey(const char *subkey, int create);
  // Closing is explicit; the destructor does not close.
  ~RegistryKey() = default;

  void Close();
  // 1 when the value was copied, 0 otherwise (see the conversions in the
  // source: a text that does not fit fills the whole buffer with 0xCC).
  int GetString(const char *valueName, char *buffer, size_t bufferSize);
  // 1 when a number was stored, 0 otherwise.
  int GetDword(const char *valueName, uint32_t *number);
  // 1, or 0 when writing failed.
  int SetString(const char *valueName, const char *text);
  int SetDword(const char *valueName, uint32_t number);

  bool IsOpen() const { return mOpen; }
  const std::string &Path() const { return mPath; }

  // Where the product key comes from (the title text of the loaded language).
  using ProductKeySource = const char *(*)();
  static void SetProductKeySource(ProductKeySource source);
  static bool ProductKeySourceIsStandIn();
  static std::string KeyPathFor(const char *subkey);

  // The largest value a read takes, in bytes.
  static constexpr size_t kReadBufferSize = 512;

 private:
  std::string mPath;
  bool mOpen = false;
};
