// The sample data set writer. Each format the game reads has a writer here;
// every writer registers itself with MKDATA_WRITER and is run in order of
// its rank, writing below the program folder it is given.
#pragma once

#include <filesystem>
#include <string>

struct MkdataWriter {
  const char *name;
  int rank;  // lower runs first (folders before files that go in them)
  bool (*write)(const std::filesystem::path &root, std::string &error);
};

int MkdataRegister(const MkdataWriter &writer);

#define MKDATA_CAT2(a, b) a##b
#define MKDATA_CAT(a, b) MKDATA_CAT2(a, b)
#define MKDATA_WRITER(name, rank, fn) \
  static const int MKDATA_CAT(mkdataReg_, __LINE__) = MkdataRegister(MkdataWriter{name, rank, fn})
