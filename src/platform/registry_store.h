// The registry: typed values (number, text, binary) filed under key paths,
// kept in one file in the user's config folder ("registry.txt", owner-only).
//
// Every change is on disk when the call returns: its lines are appended to
// the file and synced, under an advisory lock. The file is rewritten whole
// (atomically: a temporary file, then a rename) only when it is new or
// damaged or when replaced values have piled up, so a start's burst of
// writes costs at most one rewrite. Every read picks up changes another copy
// of the game made, so two processes see each other's values (the launch
// guard relies on that). Key paths and value names compare without regard
// to case; "\" separates the parts of a key path.
//
// The first use removes temporaries a killed rewrite left behind, and says
// once on standard error when the folder cannot be written (the game runs
// on; nothing is kept). A damaged file (lines that are not well formed, or
// cut short) is reported on standard error; its readable entries are used
// and the damaged file is kept beside it as "registry.bad.<n>" (the last
// few of them).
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
