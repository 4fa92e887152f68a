// The frames the socket tests send between two processes: every size the
// framing treats apart (empty, one piece, the shared buffer's edge, several
// pieces, the caps of the control and game-data frames), each body a
// pattern its receiver can check byte for byte.
#pragma once

#include <cstdint>
#include <vector>

namespace sockettest {

struct PlannedFrame {
  uint32_t id;
  uint32_t length;
};

inline const std::vector<PlannedFrame> &FramePlan() {
  static const std::vector<PlannedFrame> plan = {
      {0, 0},     {0, 1},     {0, 4096},  {0, 16384}, {0, 16385}, {0, 100001}, {0, 400000},
      {1, 0},     {1, 8},     {1, 65536}, {2, 26},    {2, 16384}, {2, 65536},
  };
  return plan;
}

// The body of frame `index` of the plan.
inline std::vector<uint8_t> FrameBody(uint32_t index, uint32_t length) {
  std::vector<uint8_t> body(length);
  uint32_t x = 0x9E3779B9u * (index + 1);
  for (uint32_t i = 0; i < length; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    body[i] = static_cast<uint8_t>(x);
  }
  return body;
}

}  // namespace sockettest
