// The tests' loopback blocks: a block one process holds no other takes, a
// block with a port in use by anyone is passed over, and no two blocks
// share an address or a port, all below the kernel's ephemeral ports.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include "support/loopback_block.h"

namespace {

using testsupport::LoopbackBlock;
using testsupport::OwnLoopback;

TEST(LoopbackBlock, AHeldBlockIsNobodyElsesAndABusyPortPassesItOver) {
  const LoopbackBlock &own = OwnLoopback();
  EXPECT_EQ(LoopbackBlock::TryHold(own.Index()), -1) << "held twice in one process";
  // Nor in another process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(LoopbackBlock::TryHold(own.Index()) == -1 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process took the held block";

  // A free block, let go again, then one of its ports bound by a stranger
  // (without SO_REUSEADDR, on one address only) for each kind of socket.
  int free = -1;
  for (int k = (own.Index() + 1) % LoopbackBlock::kBlocks; free < 0 && k != own.Index(); k = (k + 1) % LoopbackBlock::kBlocks)
    if (const int hold = LoopbackBlock::TryHold(k); hold >= 0) {
      close(hold);
      free = k;
    }
  ASSERT_GE(free, 0);
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const int stranger = socket(AF_INET, type, 0);
    ASSERT_GE(stranger, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(LoopbackBlock(free).Port(LoopbackBlock::kPorts - 1));
    at.sin_addr.s_addr = htonl(LoopbackBlock(free).AddressHostOrder(5));
    ASSERT_EQ(bind(stranger, reinterpret_cast<const sockaddr *>(&at), sizeof at), 0);
    EXPECT_EQ(LoopbackBlock::TryHold(free), -1) << "a block with a busy port, socket type " << type;
    close(stranger);
  }
  const int hold = LoopbackBlock::TryHold(free);
  EXPECT_GE(hold, 0) << "the port let go, the block is free again";
  if (hold >= 0) close(hold);
}

TEST(LoopbackBlock, BlocksShareNoAddressOrPortAndStayOffTheEphemeralPorts) {
  std::set<std::string> addresses;
  std::set<int> ports;
  for (int k : {0, 1, 255, 256, 257, LoopbackBlock::kBlocks - 1}) {
    const LoopbackBlock b(k);
    for (int i : {1, LoopbackBlock::kAddresses}) {
      EXPECT_EQ(b.AddressHostOrder(i) >> 24, 127u);
      EXPECT_TRUE(addresses.insert(b.Address(i)).second) << b.Address(i);
    }
    for (int i = 0; i < LoopbackBlock::kPorts; ++i) EXPECT_TRUE(ports.insert(b.Port(i)).second) << b.Port(i);
  }
  EXPECT_EQ(LoopbackBlock(256).Address(1), "127.101.0.1");
  int low = 0, high = 0;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  if (low > 0) {
    EXPECT_LT(*ports.rbegin(), low);
  }
  EXPECT_GT(*ports.begin(), 1023);
}

}  // namespace
