#include "platform/mci.h"

namespace {
constexpr int kNoDevice = 263;  // the "no such device" error number
MciAnswer gAnswer = nullptr;
}  // namespace

int MCI_sendstring(const char *command, char *ret, size_t retsize) {
  if (ret && retsize) ret[0] = '\0';
  if (gAnswer) return gAnswer(command, ret, retsize);
  return kNoDevice;
}

void MCI_setanswer(MciAnswer answer) { gAnswer = answer; }
