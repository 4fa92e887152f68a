// A test process that stands for a player without rights over the files it
// meets: the files' modes are what stops it, as they stop a player.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// Call in a forked child. As root the process keeps its user, so it still
// reaches a tree under a folder closed to others (a `mktemp -d` folder is
// mode 700), and gives up the rights that pass over modes: a folder or file
// without its owner's write bit is then read-only to it. True once done; an
// ordinary user has nothing to give up.
inline bool HonourFileModes() {
  if (::geteuid() != 0) return true;
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &head, data) != 0) return false;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    data[cap / 32].effective &= ~(1u << (cap % 32));
    data[cap / 32].permitted &= ~(1u << (cap % 32));
    data[cap / 32].inheritable &= ~(1u << (cap % 32));
  }
  return ::syscall(SYS_capset, &head, data) == 0;
}

}  // namespace testsupport
