// The software mixer against real time: how many voices one core mixes at
// 22,050 and 44,100 Hz stereo for each sample form, with the linear or the
// cubic resampler, the reverb on or off; beside SDL2's SDL_MixAudioFormat
// for the bare mix-add and libsamplerate's SRC_LINEAR and SRC_SINC_FASTEST
// for the resampling. Then the same mix in ours and in SDL_mixer: 16 and 64
// voices of one 16-bit sound at the output's rate, each at half volume and
// panned, into 44,100 Hz stereo (SDL_mixer's own mixing thread, on SDL's
// disk driver writing to /dev/null with no wait, so it mixes as fast as one
// core lets it; its chunk is stereo at the output's form, as SDL_mixer
// converts a sound when it loads it). Then LPC frames per second (51 a
// second is one voice in real time) and the time-stretch filter at 0.5, 1
// and 2 beside memcpy.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#if QRL_BENCH_SDL_MIXER
#include <SDL_mixer.h>
#endif

#include "audio/mixer/lpc.h"
#include "audio/mixer/mix_internal.h"
#include "audio/snd_internal.h"
#include "sounds/bank_writer.h"
#include "sounds/lpc_encoder.h"
#include "sys/cora/cora_proc.h"

namespace {

constexpr int kVoices = 16;
constexpr int kSeconds = 4;  // of source sound per voice

std::vector<int16_t> Source(uint32_t rate) {
  std::vector<int16_t> s(size_t(rate) * kSeconds);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = int16_t(9000 * std::sin(2 * M_PI * 440 * double(i) / rate) + 3000 * std::sin(2 * M_PI * 1234 * double(i) / rate));
  return s;
}

struct Forms {
  std::vector<uint8_t> pcm16, pcm8, adpcm, lpc;
};

const Forms &FormsAt(uint32_t rate) {
  static Forms f22, f44;
  Forms &f = rate == 22050 ? f22 : f44;
  if (f.pcm16.empty()) {
    const std::vector<int16_t> s = Source(rate);
    for (int16_t v : s) {
      f.pcm16.push_back(uint8_t(uint16_t(v)));
      f.pcm16.push_back(uint8_t(uint16_t(v) >> 8));
      f.pcm8.push_back(uint8_t(v >> 8));
    }
    f.adpcm = AdpcmEncode(s.data(), s.size());
    f.lpc = LpcEncode(s.data(), s.size()).bytes;
  }
  return f;
}

// Runs the mixer on a heap of its own for the benchmark's life.
class Mixer {
 public:
  Mixer(uint32_t rate, int quality, bool reverb) : heap_(600000) {
    // The processor's own kernels, as the game chooses them.
    PROC_identify();
    SNDMEMI_init(heap_.data(), uint32_t(heap_.size()));
    gSnd.current.quality = uint8_t(quality);
    gSnd.current.procmixing = 1;
    gSnd.current.mixrate = uint16_t(rate);
    MIX_init(rate, 64, 2, true, nullptr);
    if (reverb) {
      SNDfxinitbus(0, 127, 2, -1, -1);
      SNDDRV_runstarthook(true);
    }
  }
  ~Mixer() {
    SNDfxinitbus(0, 0, 0, -1, -1);
    SNDDRV_runstarthook(false);
    MIX_shutdown();
  }

 private:
  std::vector<uint8_t> heap_;
};

void Play(int v, int rep, const Forms &f, uint32_t rate, bool reverb) {
  const std::vector<uint8_t> &data = rep == 8 ? f.pcm16 : rep == 9 ? f.pcm8 : rep == 10 ? f.adpcm : f.lpc;
  const int32_t length = int32_t(rate) * kSeconds;
  const float gains[4] = {0.7f, 0.5f, 0, 0};
  MIX_play(v, rep, 1, data.data(), uint32_t(data.size()), nullptr, 0, length, rep == 4 ? -1 : 0,
           rep == 4 ? -1 : length - 1, 0.5f, gains, 1.0f);
  // A pitch off 1.0 so the resampler works as it does in play.
  MIX_setpitch(v, 0xF000 + uint32_t(v) * 97);
  if (reverb) MIX_setfxsend(v, 0.4f);
}

// Args: rate, representation, quality (0 linear, 50 cubic), reverb.
void BM_MixVoices(benchmark::State &state) {
  const uint32_t rate = uint32_t(state.range(0));
  const int rep = int(state.range(1)), quality = int(state.range(2));
  const bool reverb = state.range(3) != 0;
  const Forms &f = FormsAt(rate);
  Mixer mixer(rate, quality, reverb);
  for (int v = 0; v < kVoices; ++v) Play(v, rep, f, rate, reverb);
  const uint32_t frames = rate / 10;
  std::vector<int16_t> out(size_t(frames) * 2);
  int16_t *ptr[1] = {out.data()};
  int64_t rendered = 0;
  for (auto _ : state) {
    MIX_render(ptr, frames);
    benchmark::DoNotOptimize(out.data());
    rendered += frames;
    // LPC clips end: start them again (outside the timing).
    if (rep == 4 && rendered % (int64_t(rate) * (kSeconds - 1)) < frames) {
      state.PauseTiming();
      for (int v = 0; v < kVoices; ++v) Play(v, rep, f, rate, reverb);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(rendered * kVoices);
  // Voice-seconds mixed per second of one core: the voices a core carries.
  state.counters["voices_per_core"] =
      benchmark::Counter(double(rendered) * kVoices / rate, benchmark::Counter::kIsRate);
  // The share of a core that 64 such voices take, in percent (aim: ADPCM,
  // cubic, with reverb under 5).
  state.counters["core_pct_for_64"] = benchmark::Counter(double(rendered) * kVoices / (double(rate) * 6400),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(gMixKernels.name);
}
BENCHMARK(BM_MixVoices)->ArgsProduct({{22050, 44100}, {8, 9, 10, 4}, {0, 50}, {0, 1}});

// The peer of the bare mix-add: SDL2 adding 16 voices' 16-bit blocks.
void BM_MixVoices_PeerSdlMixAudioFormat(benchmark::State &state) {
  const uint32_t rate = uint32_t(state.range(0));
  const Forms &f = FormsAt(rate);
  const uint32_t frames = rate / 10;
  std::vector<uint8_t> out(size_t(frames) * 4);
  int64_t rendered = 0;
  size_t at = 0;
  for (auto _ : state) {
    std::memset(out.data(), 0, out.size());
    for (int v = 0; v < kVoices; ++v)
      SDL_MixAudioFormat(out.data(), f.pcm16.data() + at, AUDIO_S16SYS, uint32_t(out.size()), 64);
    at = (at + out.size()) % (f.pcm16.size() - out.size());
    benchmark::DoNotOptimize(out.data());
    rendered += frames;
  }
  state.counters["voices_per_core"] =
      benchmark::Counter(double(rendered) * kVoices / rate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixVoices_PeerSdlMixAudioFormat)->Arg(22050)->Arg(44100);

// The peers of the resampler: libsamplerate on 16 mono voices.
void BM_MixVoices_PeerLibsamplerate(benchmark::State &state) {
  const uint32_t rate = uint32_t(state.range(0));
  const int converter = int(state.range(1));
  const std::vector<int16_t> s = Source(rate);
  std::vector<float> in(s.begin(), s.end());
  std::vector<SRC_STATE *> states;
  int error = 0;
  for (int v = 0; v < kVoices; ++v) states.push_back(src_new(converter, 1, &error));
  if (error) return state.SkipWithError("libsamplerate did not start");
  const uint32_t frames = rate / 10;
  std::vector<float> out(frames);
  int64_t rendered = 0;
  size_t at = 0;
  for (auto _ : state) {
    for (int v = 0; v < kVoices; ++v) {
      SRC_DATA d{};
      d.data_in = in.data() + at;
      d.input_frames = long(frames * 11 / 10);
      d.data_out = out.data();
      d.output_frames = long(frames);
      d.src_ratio = 1.0 / (double(0xF000 + v * 97) / 65536.0);
      src_process(states[size_t(v)], &d);
    }
    at = (at + frames) % (in.size() - 2 * frames);
    benchmark::DoNotOptimize(out.data());
    rendered += frames;
  }
  for (SRC_STATE *st : states) src_delete(st);
  state.counters["voices_per_core"] =
      benchmark::Counter(double(rendered) * kVoices / rate, benchmark::Counter::kIsRate);
  state.SetLabel(converter == SRC_LINEAR ? "SRC_LINEAR" : "SRC_SINC_FASTEST");
}
BENCHMARK(BM_MixVoices_PeerLibsamplerate)->ArgsProduct({{22050, 44100}, {SRC_LINEAR, SRC_SINC_FASTEST}});

// ---- the same mix in ours and in SDL_mixer -------------------------------------------

constexpr uint32_t kSameMixRate = 44100;
constexpr float kSameMixVolume = 0.5f;            // SDL_mixer's 64 of 128
constexpr float kSameMixGains[4] = {1.0f, 0.5f};  // SDL_mixer's panning 254, 127

// Ours: the voices of one 16-bit sound at the output's rate (pitch 1),
// looping, half volume and panned, the linear resampler, no reverb.
void BM_SameMixAsSdlMixer(benchmark::State &state) {
  const int voices = int(state.range(0));
  const Forms &f = FormsAt(kSameMixRate);
  Mixer mixer(kSameMixRate, 0, false);
  const int32_t length = int32_t(kSameMixRate) * kSeconds;
  for (int v = 0; v < voices; ++v) {
    if (!MIX_play(v, 8, 1, f.pcm16.data(), uint32_t(f.pcm16.size()), nullptr, 0, length, 0, length - 1, kSameMixVolume,
                  kSameMixGains, 1.0f))
      return state.SkipWithError("the mixer did not start a voice");
    MIX_setpitch(v, 0x10000);
  }
  const uint32_t frames = kSameMixRate / 10;
  std::vector<int16_t> out(size_t(frames) * 2);
  int16_t *ptr[1] = {out.data()};
  int64_t rendered = 0;
  for (auto _ : state) {
    MIX_render(ptr, frames);
    benchmark::DoNotOptimize(out.data());
    rendered += frames;
  }
  state.counters["voices_per_core"] =
      benchmark::Counter(double(rendered) * voices / kSameMixRate, benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(voices) + " voices, " + gMixKernels.name);
}
BENCHMARK(BM_SameMixAsSdlMixer)->Arg(16)->Arg(64)->UseRealTime();

#if QRL_BENCH_SDL_MIXER
// Environment settings for a benchmark's life, the old values put back.
class EnvironmentFor {
 public:
  EnvironmentFor(std::initializer_list<std::pair<const char *, const char *>> settings) {
    for (const auto &[name, value] : settings) {
      const char *old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      setenv(name, value, 1);
    }
  }
  ~EnvironmentFor() {
    for (const auto &[name, old] : saved_) old ? void(setenv(name.c_str(), old->c_str(), 1)) : void(unsetenv(name.c_str()));
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The frames SDL_mixer has mixed, counted after each of its mixes.
struct MixedFrames {
  std::mutex lock;
  std::condition_variable more;
  int64_t frames = 0;
};

void CountMixed(void *counter, Uint8 *, int bytes) {
  auto *c = static_cast<MixedFrames *>(counter);
  {
    std::lock_guard<std::mutex> hold(c->lock);
    c->frames += bytes / 4;
  }
  c->more.notify_one();
}

// The peer: SDL_mixer's channels playing the same sound the same way, mixed
// on its own thread as fast as it goes; each iteration waits (asleep) for a
// tenth of a second of output.
void BM_SameMixAsSdlMixer_PeerSdlMixer(benchmark::State &state) {
  const int voices = int(state.range(0));
  EnvironmentFor env{{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/null"}, {"SDL_DISKAUDIODELAY", "0"}};
  // The disk driver says at every opening that it is the disk driver.
  const SDL_LogPriority audioLog = SDL_LogGetPriority(SDL_LOG_CATEGORY_AUDIO);
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, audioLog);
    return state.SkipWithError((std::string("SDL's disk audio driver did not start: ") + SDL_GetError()).c_str());
  }
  if (Mix_OpenAudioDevice(int(kSameMixRate), AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, audioLog);
    return state.SkipWithError((std::string("SDL_mixer did not open its device: ") + Mix_GetError()).c_str());
  }
  // The sound as SDL_mixer keeps a loaded one: in the output's form.
  const std::vector<int16_t> mono = Source(kSameMixRate);
  std::vector<int16_t> stereo(mono.size() * 2);
  for (size_t i = 0; i < mono.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
  Mix_Chunk *chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8 *>(stereo.data()), Uint32(stereo.size() * 2));
  MixedFrames counter;
  bool started = chunk != nullptr && Mix_AllocateChannels(voices) == voices;
  for (int v = 0; started && v < voices; ++v) {
    Mix_Volume(v, int(MIX_MAX_VOLUME * kSameMixVolume));
    started = Mix_SetPanning(v, 254, 127) != 0 && Mix_PlayChannel(v, chunk, -1) == v;
  }
  if (started) {
    Mix_SetPostMix(CountMixed, &counter);
    // A mixing thread that stops leaves the benchmark failed, not waiting.
    constexpr auto kStalled = std::chrono::seconds(10);
    int64_t first = 0, last = 0;
    {
      std::unique_lock<std::mutex> hold(counter.lock);
      started = counter.more.wait_for(hold, kStalled, [&] { return counter.frames > 0; });
      first = last = counter.frames;
    }
    int64_t due = first;
    for (auto _ : state) {
      if (!started) break;
      due += kSameMixRate / 10;
      std::unique_lock<std::mutex> hold(counter.lock);
      started = counter.more.wait_for(hold, kStalled, [&] { return counter.frames >= due; });
      last = counter.frames;
    }
    Mix_SetPostMix(nullptr, nullptr);
    state.counters["voices_per_core"] =
        benchmark::Counter(double(last - first) * voices / kSameMixRate, benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(voices) + " voices, SDL_mixer " + std::to_string(SDL_MIXER_MAJOR_VERSION) + "." +
                   std::to_string(SDL_MIXER_MINOR_VERSION));
  }
  const std::string error =
      started ? "" : std::string("SDL_mixer did not play or mix the voices: ") + Mix_GetError();
  Mix_HaltChannel(-1);
  if (chunk) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, audioLog);
  if (!started) state.SkipWithError(error.c_str());
}
#else
// Without SDL_mixer the peer fails, saying why, rather than leaving its row out.
void BM_SameMixAsSdlMixer_PeerSdlMixer(benchmark::State &state) {
  state.SkipWithError("SDL_mixer was not found when the benchmarks were configured: install libsdl2-mixer-dev "
                      "(scripts/setup.sh does) and configure again");
}
#endif
BENCHMARK(BM_SameMixAsSdlMixer_PeerSdlMixer)->Arg(16)->Arg(64)->UseRealTime();

// LPC frames decoded per second; 51 a second is one voice in real time.
void BM_LpcFrames(benchmark::State &state) {
  const Forms &f = FormsAt(22050);
  std::vector<uint8_t> heap(100000);
  SNDMEMI_init(heap.data(), uint32_t(heap.size()));
  LpcDecoder *d = LPC_new();
  float out[kLpcFrame];
  int64_t frames = 0;
  if (!LPC_start(*d, f.lpc.data(), f.lpc.data() + f.lpc.size())) return state.SkipWithError("no LPC stream");
  for (auto _ : state) {
    if (!LPC_decodeframe(*d, out)) {
      state.PauseTiming();
      LPC_start(*d, f.lpc.data(), f.lpc.data() + f.lpc.size());
      state.ResumeTiming();
      continue;
    }
    benchmark::DoNotOptimize(out);
    ++frames;
  }
  state.SetItemsProcessed(frames);
  state.counters["realtime_voices"] = benchmark::Counter(double(frames) / 51.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LpcFrames);

// The time-stretch filter over a 16-bit source, frames out per second.
void BM_TimeStretch(benchmark::State &state) {
  const float r = float(state.range(0)) / 100.0f;
  const std::vector<int16_t> s = Source(22050);
  const Forms &f = FormsAt(22050);
  const std::vector<uint8_t> block = StretchBlock(s.data(), s.size(), 200);
  std::vector<uint8_t> heap(100000);
  SNDMEMI_init(heap.data(), uint32_t(heap.size()));
  std::vector<float> out(256), scratch(kMixWork);
  int64_t frames = 0;
  MixFilter *src = nullptr, *st = nullptr;
  auto restart = [&] {
    if (st) MIXI_freefilter(st);
    if (src) MIXI_freefilter(src);
    src = MIXI_newsource(8, 1, false, f.pcm16.data(), uint32_t(f.pcm16.size()), int32_t(s.size()), -1, -1);
    st = FILTERI_timestretchinit(-1, block.data(), uint32_t(block.size()), r);
    st->next = src;
  };
  restart();
  for (auto _ : state) {
    if (st->process(st, 256, out.data(), scratch.data()) < 0) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
      continue;
    }
    benchmark::DoNotOptimize(out.data());
    frames += 256;
  }
  state.SetItemsProcessed(frames);
  state.SetLabel(r == 1.0f ? "factor 1" : r < 1 ? "factor 0.5" : "factor 2");
}
BENCHMARK(BM_TimeStretch)->Arg(50)->Arg(100)->Arg(200);

// The peer: copying the same frames.
void BM_TimeStretch_PeerMemcpy(benchmark::State &state) {
  std::vector<float> in(22050, 1.0f), out(256);
  size_t at = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    std::memcpy(out.data(), in.data() + at, 256 * sizeof(float));
    at = (at + 256) % (in.size() - 256);
    benchmark::DoNotOptimize(out.data());
    frames += 256;
  }
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_TimeStretch_PeerMemcpy);

}  // namespace
