// mkdata <program folder>: writes the complete sample data set the game and
// the tests run on. Every writer is run; the first failure ends the run with
// a message and a non-zero exit code.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "mkdata.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdata <program folder>\n");
    return 2;
  }
  const std::filesystem::path root(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (ec) {
    std::fprintf(stderr, "mkdata: cannot create %s: %s\n", root.c_str(), ec.message().c_str());
    return 1;
  }
  auto writers = MkdataWriters();
  std::stable_sort(writers.begin(), writers.end(),
                   [](const MkdataWriter &a, const MkdataWriter &b) { return a.rank < b.rank; });
  for (const auto &w : writers) {
    std::string error;
    if (!w.write(root, error)) {
      std::fprintf(stderr, "mkdata: %s: %s\n", w.name, error.c_str());
      return 1;
    }
  }
  std::printf("mkdata: %zu writers, data in %s\n", writers.size(), root.c_str());
  return 0;
}
