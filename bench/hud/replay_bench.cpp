// Playing back a full buffer: a 1300-sample flight (25 ms apart) stepped one
// 16 ms frame at a time. ReplayStep moves on from where it was; the yardstick
// finds each frame's sample afresh with a binary search over the times and
// blends the same way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "hud/shot/replay_buffer.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kStepMs = 25;
constexpr uint32_t kFrameMs = 16;
constexpr uint32_t kDuration = kStepMs * kReplayCapacity;

void RecordFullFlight() {
  ReplayStopRecording(false);
  ReplayBeginRecording(0);
  uint8_t state[kReplayStateBytes] = {};
  for (uint32_t i = 0; i < kReplayCapacity; ++i) {
    const float t = static_cast<float>(i) / kReplayCapacity;
    state[kReplayGroundByte] = (i % 97 == 0) ? 1 : 0;
    const Vec3 spin{0.0f, 30.0f, 0.0f};
    ReplayAddRecord(i * kStepMs, {0.0f, 250.0f * t, 120.0f * t * (1.0f - t)}, state, &spin);
  }
  ReplayEndRecording(kDuration);
}

void BM_ReplayStepWholeFlight(benchmark::State &state) {
  RecordFullFlight();
  int64_t frames = 0;
  float sink = 0.0f;
  for (auto _ : state) {
    ReplayRewind();
    const uint32_t start = PLAT_GetTickCount();
    for (uint32_t t = 0; t <= kDuration; t += kFrameMs, ++frames) {
      ReplayStep(start + t);
      sink += ReplayCurrentPosition().y;
    }
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(frames);
  ReplaySetPlaying(0);
}
BENCHMARK(BM_ReplayStepWholeFlight);

void BM_BinarySearchWholeFlight(benchmark::State &state) {
  RecordFullFlight();
  std::vector<uint32_t> times(kReplayCapacity);
  for (int32_t i = 0; i < kReplayCapacity; ++i) times[i] = ReplayGetRecord(i).time;
  int64_t frames = 0;
  float sink = 0.0f;
  for (auto _ : state) {
    for (uint32_t t = 0; t <= kDuration; t += kFrameMs, ++frames) {
      const auto it = std::upper_bound(times.begin(), times.end(), t);
      const int32_t i = static_cast<int32_t>(it - times.begin()) - 1;
      ReplayRecord r = ReplayGetRecord(i);
      if (i < kReplayCapacity - 1 && t != r.time) {
        const ReplayRecord &n = ReplayGetRecord(i + 1);
        const double f = double(t - r.time) / (n.time - r.time);
        r.position.y = static_cast<float>(r.position.y + (n.position.y - r.position.y) * f);
      }
      sink += r.position.y;
    }
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_BinarySearchWholeFlight);

}  // namespace
