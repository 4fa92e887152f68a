// Loopback addresses and ports of this test process's own, for the tests
// that start copies of the game or peers on loopback: two runs of the tests
// on one machine (two checkouts, or the shards of one run) must not hear
// each other's LAN broadcasts, games or chat, nor bind each other's ports.
//
// A block is 250 addresses 127.A.B.1-250 and kPorts ports below the
// kernel's ephemeral range (so a port the kernel hands out never lands on
// one). A process takes its block on first use and holds it until it ends:
// the hold is an abstract local socket named after the block, which every
// process on the machine sees and the kernel lets go with the process,
// leaving nothing behind. A block is taken only when its ports are free
// too (nothing else, of ours or not, bound on them).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {

class LoopbackBlock {
 public:
  static constexpr int kAddresses = 250;
  static constexpr int kPorts = 8;
  // Ports 20000-32767 in blocks of kPorts; the addresses 127.100.0.x on.
  static constexpr int kFirstPort = 20000, kBlocks = (32768 - kFirstPort) / kPorts;

  explicit LoopbackBlock(int index) : index_(index) {}

  int Index() const { return index_; }
  // The block's i-th address (1 to kAddresses), dotted.
  std::string Address(int i) const {
    const uint32_t a = AddressHostOrder(i);
    return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 255) + "." + std::to_string(a >> 8 & 255) + "." +
           std::to_string(a & 255);
  }
  uint32_t AddressHostOrder(int i) const {
    if (i < 1 || i > kAddresses) std::abort();
    return 127u << 24 | static_cast<uint32_t>(100 + index_ / 256) << 16 | static_cast<uint32_t>(index_ % 256) << 8 |
           static_cast<uint32_t>(i);
  }
  // The block's i-th port (0 to kPorts - 1).
  uint16_t Port(int i = 0) const {
    if (i < 0 || i >= kPorts) std::abort();
    return static_cast<uint16_t>(kFirstPort + index_ * kPorts + i);
  }

  // Holds block `index` for this process when no other process holds it and
  // its ports are free: the holding socket, or -1.
  static int TryHold(int index) {
    const int lock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (lock < 0) return -1;
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    // An abstract name: a leading NUL, no file.
    const int n = std::snprintf(at.sun_path + 1, sizeof at.sun_path - 1, "qrl3d-test-loopback-%d", index);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(n));
    if (bind(lock, reinterpret_cast<const sockaddr *>(&at), length) != 0 || !PortsFree(LoopbackBlock(index))) {
      close(lock);
      return -1;
    }
    return lock;
  }

 private:
  // Nothing bound on any of the block's ports, by UDP or TCP, at any address:
  // a bind without SO_REUSEADDR to the wildcard fails on any such holder.
  static bool PortsFree(const LoopbackBlock &block) {
    for (int i = 0; i < kPorts; ++i)
      for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
        const int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
        if (s < 0) return false;
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(block.Port(i));
        const bool bound = bind(s, reinterpret_cast<const sockaddr *>(&any), sizeof any) == 0;
        close(s);
        if (!bound) return false;
      }
    return true;
  }

  int index_;
};

// This process's block, taken on the first call and held until it ends. A
// machine with every block held or busy ends the test program: no test may
// fall back on a shared address.
inline const LoopbackBlock &OwnLoopback() {
  static const LoopbackBlock block = [] {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto seed = static_cast<uint32_t>(getpid()) * 2654435761u ^ static_cast<uint32_t>(now.tv_nsec);
    for (int k = 0; k < LoopbackBlock::kBlocks; ++k) {
      const int index = static_cast<int>((seed + static_cast<uint32_t>(k)) % LoopbackBlock::kBlocks);
      if (LoopbackBlock::TryHold(index) >= 0) return LoopbackBlock(index);  // held for the process's life
    }
    std::fprintf(stderr, "no free block of loopback addresses and ports\n");
    std::abort();
  }();
  return block;
}

}  // namespace testsupport
