// The sound library's hot paths, each beside the figure it is held to:
// ADPCM decoding beside a plain copy of the floats it produces, checking a
// bank image (bytes per second), one voice tick of 64 playing voices beside
// the 10 ms of sound it runs for, one service pass of the output driver with
// 24 voices beside SDL's own mixing of the same frames and the 10 ms period,
// and a second of MP3 music played beside libmpg123's bare decode of it.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/music/mp3_player.h"
#include "music/mp3_writer.h"
#include "audio/output/snd_output.h"
#include "platform/audio_out.h"
#include "program_folder.h"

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

// ---- the output and the music ------------------------------------------------------------

constexpr uint32_t kPassFrames = 224;  // one pass of 10 ms, in steps of 16

// A looping 16-bit tone in a bank of its own.
std::vector<uint8_t> ToneBank() {
  BankAssembler a;
  std::vector<uint8_t> data(4000 * 2);
  for (int i = 0; i < 4000; ++i) {
    const auto v = int16_t(8000 * std::sin(i * 0.0627));
    data[2 * size_t(i)] = uint8_t(v);
    data[2 * size_t(i) + 1] = uint8_t(uint16_t(v) >> 8);
  }
  const int blob = a.Blob(data);
  a.BeginPatch();
  a.Marker(253);
  a.Param(133, 4000);
  a.Param(134, 0);
  a.Param(135, 3999);
  a.Offset(136, blob);
  a.EndPatch();
  return a.Bank(1);
}

// One pass of the service: the null clock moves 10 ms, the driver writes
// the ring ahead of it, mixing 24 voices and ticking them on schedule.
void BM_ServicePass24Voices(benchmark::State &state) {
  AUDIO_use(AudioBackend::kNull);
  AUDIO_nullsetstepped(true);
  SNDDX_install();
  SNDDXI_setthreaded(false);
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  o.issurfacelocked = NotLocked;
  o.voices = 24;
  o.mixrate = 22050;
  o.channels = 2;
  SNDSYS_setopts(&o);
  std::vector<uint8_t> heap(256000), bank = ToneBank();
  int32_t h = -1;
  if (SNDSYS_create(heap.data(), int32_t(heap.size())) != 0 || SNDbankadd(&h, bank.data(), uint32_t(bank.size())) != 8) {
    SNDDRV_setdriver(nullptr);
    return state.SkipWithError("the library did not start on the null backend");
  }
  int played = 0;
  for (int i = 0; i < 24; ++i) {
    SNDPLAYOPTS p;
    SNDdefaultplayopts(&p);
    p.pan = uint8_t(i * 5);
    played += SNDplay(h, 0, &p) >= 0;
  }
  if (played != 24) state.SkipWithError("not every voice plays");
  for (auto _ : state) {
    AUDIO_nullstep(kPassFrames);
    SNDDXI_pass();
    state.PauseTiming();
    AUDIO_takecapture();
    state.ResumeTiming();
  }
  state.counters["period_ns"] = 10e6;
  state.counters["voices"] = played;
  SNDSYS_destroy();
  SNDDXI_setthreaded(true);
  SNDDRV_setdriver(nullptr);
  AUDIO_use(AudioBackend::kNone);
}
BENCHMARK(BM_ServicePass24Voices);

// The peer: SDL mixing the same frames of 24 voices into one stereo buffer.
void BM_ServicePass_PeerSdlMixAudioFormat(benchmark::State &state) {
  std::vector<std::vector<int16_t>> voices(24, std::vector<int16_t>(kPassFrames * 2));
  for (size_t v = 0; v < voices.size(); ++v)
    for (size_t i = 0; i < voices[v].size(); ++i) voices[v][i] = int16_t(300 * std::sin(double(i + v) * 0.0627));
  std::vector<int16_t> out(kPassFrames * 2);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), int16_t(0));
    for (const auto &v : voices)
      SDL_MixAudioFormat(reinterpret_cast<Uint8 *>(out.data()), reinterpret_cast<const Uint8 *>(v.data()),
                         AUDIO_S16SYS, Uint32(out.size() * 2), SDL_MIX_MAXVOLUME);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["period_ns"] = 10e6;
}
BENCHMARK(BM_ServicePass_PeerSdlMixAudioFormat);

// The data tool's first tune, encoded once into a file of the run's own.
std::filesystem::path FirstMp3() {
  static const std::filesystem::path file = [] {
    std::vector<uint8_t> bytes;
    if (!EncodeMp3(Mp3TunePcm(0, kMp3TuneRate), kMp3TuneRate, bytes)) return std::filesystem::path();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qrl_bench_tune_" + std::to_string(::getpid()) + ".mp3");
    benchsupport::RemoveAtExit(path);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }();
  return file;
}

// A second of music through the MP3 player: decoding and resampling to the
// output rate, as its stream pulls it.
void BM_Mp3PlayOneSecond(benchmark::State &state) {
  AUDIO_use(AudioBackend::kNone);  // the music stream stays closed: the pull is called here
  const std::filesystem::path file = FirstMp3();
  DirectShowPlayer player;
  if (file.empty() || !player.OpenFile(file.string().c_str())) return state.SkipWithError("no MP3 to play");
  player.Play();
  std::vector<int16_t> out(size_t(kMusicOutputRate) * 2);
  for (auto _ : state) {
    player.Render(out.data(), kMusicOutputRate / 4);
    player.Render(out.data(), kMusicOutputRate / 4);
    player.Render(out.data(), kMusicOutputRate / 4);
    player.Render(out.data(), kMusicOutputRate - 3 * (kMusicOutputRate / 4));
    state.PauseTiming();
    if (!player.IsPlaying()) player.Play();
    state.ResumeTiming();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["seconds_of_music"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mp3PlayOneSecond);

// The peer: libmpg123 alone decoding a second of the same file.
void BM_Mp3PlayOneSecond_PeerBareMpg123Decode(benchmark::State &state) {
  const std::filesystem::path file = FirstMp3();
  mpg123_init();
  mpg123_handle *h = mpg123_new(nullptr, nullptr);
  long rate = 0;
  int channels = 0, encoding = 0;
  if (file.empty() || mpg123_open(h, file.string().c_str()) != MPG123_OK ||
      mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK) {
    mpg123_delete(h);
    return state.SkipWithError("no MP3 to decode");
  }
  std::vector<unsigned char> buffer(size_t(rate) * size_t(channels) * 2);
  for (auto _ : state) {
    size_t done = 0;
    while (done < buffer.size()) {
      size_t got = 0;
      const int r = mpg123_read(h, buffer.data() + done, buffer.size() - done, &got);
      done += got;
      if (r == MPG123_DONE) {
        state.PauseTiming();
        mpg123_seek(h, 0, SEEK_SET);
        state.ResumeTiming();
      } else if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
        break;
      }
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["seconds_of_music"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  mpg123_delete(h);
}
BENCHMARK(BM_Mp3PlayOneSecond_PeerBareMpg123Decode);

}  // namespace
