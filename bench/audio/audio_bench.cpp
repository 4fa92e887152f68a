// The sound library's hot paths, each beside the figure it is held to:
// ADPCM decoding beside a plain copy of the floats it produces, checking a
// bank image (bytes per second), and one voice tick of 64 playing voices
// beside the 10 ms of sound it runs for.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "audio/snd_internal.h"
#include "audio/snd_record_driver.h"
#include "sounds/bank_writer.h"

namespace {

constexpr size_t kBlocks = 4096;  // 114,688 samples

const std::vector<uint8_t> &AdpcmData() {
  static const std::vector<uint8_t> data = [] {
    std::vector<int16_t> tone = SoundSource("tone");
    std::vector<int16_t> pcm;
    while (pcm.size() < kBlocks * 28) pcm.insert(pcm.end(), tone.begin(), tone.end());
    pcm.resize(kBlocks * 28);
    return AdpcmEncode(pcm.data(), pcm.size());
  }();
  return data;
}

void BM_AdpcmDecode(benchmark::State &state) {
  const std::vector<uint8_t> &data = AdpcmData();
  if (data.size() != kBlocks * 15) return state.SkipWithError("the encoder made no blocks");
  std::vector<float> out(kBlocks * 28);
  for (auto _ : state) {
    float prev[2] = {0, 0};
    SNDDEC_adpcm(data.data(), kBlocks, out.data(), prev);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_AdpcmDecode);

// The peer: copying the decoded floats, the least any decoder must do.
void BM_AdpcmDecode_PeerMemcpyOfTheFloats(benchmark::State &state) {
  std::vector<float> in(kBlocks * 28, 1.0f), out(kBlocks * 28);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size() * sizeof(float));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_AdpcmDecode_PeerMemcpyOfTheFloats);

void BM_BankCheck(benchmark::State &state) {
  const std::vector<SoundFile> files = SampleSounds();
  const std::vector<uint8_t> &bank = files.front().bytes;
  if (SNDBANKI_checkimage(bank.data(), uint32_t(bank.size())) != 0) return state.SkipWithError("the bank is refused");
  for (auto _ : state) benchmark::DoNotOptimize(SNDBANKI_checkimage(bank.data(), uint32_t(bank.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bank.size()));
}
BENCHMARK(BM_BankCheck);

int NotLocked() { return 0; }

// One voice tick with 64 voices running envelopes, sequences and fades; the
// tick runs every 10 ms of sound, shown beside it as the period counter.
void BM_VoiceTick64Voices(benchmark::State &state) {
  SNDREC_install(true);
  SNDREC_settrace(false);
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  o.issurfacelocked = NotLocked;
  o.voices = 64;
  SNDSYS_setopts(&o);
  std::vector<uint8_t> heap(256000);
  std::vector<uint8_t> bank = SampleSounds().front().bytes;
  int32_t h = -1;
  if (SNDSYS_create(heap.data(), int32_t(heap.size())) != 0 || SNDbankadd(&h, bank.data(), uint32_t(bank.size())) != 8) {
    SNDREC_install(false);
    return state.SkipWithError("the library did not start");
  }
  auto fill = [&] {
    for (int i = 0; i < 64; ++i) {
      if (gSnd.voices[i].state != 0) continue;
      SNDPLAYOPTS p;
      SNDdefaultplayopts(&p);
      const int patch = i % 3 == 0 ? kPatchEnvelope : i % 3 == 1 ? kPatchSequences : kPatchAdpcmLoop;
      const int32_t v = SNDplay(h, patch, &p);
      if (v >= 0 && patch == kPatchAdpcmLoop) SNDautovol(v, 200, 0);
    }
  };
  fill();
  int played = 0;
  for (int i = 0; i < 64; ++i) played += gSnd.voices[i].state == 1;
  if (played != 64) state.SkipWithError("not every voice plays");
  int64_t ticks = 0;
  for (auto _ : state) {
    SNDDRV_tick();
    if (++ticks % 50 == 0) {
      state.PauseTiming();
      fill();
      state.ResumeTiming();
    }
  }
  state.counters["period_ns"] = 10e6;
  state.counters["voices"] = played;
  SNDSYS_destroy();
  SNDREC_install(false);
}
BENCHMARK(BM_VoiceTick64Voices);

}  // namespace
