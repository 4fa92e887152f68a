// The writers' register: each writer adds itself while the program starts,
// and the data tool runs them in rank order.
#include <vector>

#include "mkdata.h"

std::vector<MkdataWriter> &MkdataWriters() {
  static std::vector<MkdataWriter> writers;
  return writers;
}

int MkdataRegister(const MkdataWriter &writer) {
  MkdataWriters().push_back(writer);
  return static_cast<int>(MkdataWriters().size());
}
