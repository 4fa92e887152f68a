// The registry: typed values (number, text, binary) filed under key paths,
// kept in one file in the user's config folder ("registry.txt", owner-only).
//
// Every change is written at once and atomically (a temporary file, then a
// rename) under an advisory lock, and every read picks up changes another
// copy of the game made, so two processes see each other's values (the
// launch guard relies on that). Key paths and value names compare without
// regard to case; "\" separates the parts of a key path.
//
// A damaged file is reported once on standard error; its readable entries are
// kept and the damaged original is saved beside it as "registry.bad" before
// the store writes again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class RegType : uint32_t {
  None = 0,
  String = 1,  // text; stored with its terminating zero byte
  Binary = 3,
  Number = 4,  // 32-bit, little-endian
};

struct RegValue {
  RegType type = RegType::None;
  std::vector<uint8_t> data;
};

// Creates the key when missing (its parents then exist as well). False when the store cannot
// be written.
bool REGSTORE_CreateKey(const std::string &keyPath);
// True when the key exists: created, holding a value, or the parent of one.
bool REGSTORE_KeyExists(const std::string &keyPath);
// Reads a value; false when the key or the value does not exist.
bool REGSTORE_Get(const std::string &keyPath, const std::string &name, RegValue *out);
// Writes a value, creating the key; false when the key path or name is empty
// or the store cannot be written.
bool REGSTORE_Set(const std::string &keyPath, const std::string &name, RegType type,
                  const void *data, size_t size);
bool REGSTORE_Delete(const std::string &keyPath, const std::string &name);

// Typed conveniences.
bool REGSTORE_SetNumber(const std::string &keyPath, const std::string &name, uint32_t value);
bool REGSTORE_SetString(const std::string &keyPath, const std::string &name, const std::string &text);

// The store's file ("<config folder>/registry.txt" unless a test set another).
std::string REGSTORE_FilePath();
// Tests: use this file instead (empty string restores the default) and forget
// everything held in memory, as a restarted process would.
void REGSTORE_UseFile(const std::string &path);
