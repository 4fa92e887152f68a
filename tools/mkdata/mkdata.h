// The sample data set writer. Each format the game reads has a writer here;
// every writer registers itself with MKDATA_WRITER and is run in order of
// its rank, writing below the program folder it is given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct MkdataWriter {
  const char *name;
  int rank;  // lower runs first (folders before files that go in them)
  bool (*write)(const std::filesystem::path &root, std::string &error);
};

int MkdataRegister(const MkdataWriter &writer);
// Every writer registered, in the order they registered.
std::vector<MkdataWriter> &MkdataWriters();

#define MKDATA_CAT2(a, b) a##b
#define MKDATA_CAT(a, b) MKDATA_CAT2(a, b)
#define MKDATA_WRITER(name, rank, fn) \
  static const int MKDATA_CAT(mkdataReg_, __LINE__) = MkdataRegister(MkdataWriter{name, rank, fn})

// Writes the bytes as the whole file; false (with the error said) when
// nothing or not all of it could be written.
inline bool MkdataWriteFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes, std::string &error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (bytes.empty() || !out) {
    error = path.string() + ": cannot write";
    return false;
  }
  return true;
}
