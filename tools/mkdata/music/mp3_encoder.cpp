// The sample tunes and their MP3 encoding through libmp3lame.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "music/mp3_writer.h"

#include <lame/lame.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Tune {
  const char *name;
  double seconds;
  std::vector<double> notes;  // Hz, one per beat; 0 rests
  double beat;                // seconds per note
};

// Three tunes: a walk up the fairway, a slow waltz for the green, a brisk
// reel for the back nine.
const Tune kTunes[] = {
    {"fairway_walk.mp3", 4.0, {392.0, 440.0, 493.9, 523.3, 587.3, 523.3, 493.9, 440.0}, 0.5},
    {"green_waltz.mp3", 3.6, {261.6, 329.6, 392.0, 329.6, 293.7, 349.2}, 0.6},
    {"back_nine_reel.mp3", 3.2, {587.3, 659.3, 740.0, 659.3, 587.3, 493.9, 440.0, 493.9}, 0.4},
};

}  // namespace

std::vector<int16_t> Mp3TunePcm(int index, uint32_t rate) {
  const Tune &t = kTunes[index];
  const auto frames = static_cast<size_t>(t.seconds * rate);
  std::vector<int16_t> pcm(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const double time = double(i) / rate;
    const auto beat = static_cast<size_t>(time / t.beat);
    const double hz = t.notes[beat % t.notes.size()];
    const double within = time - double(beat) * t.beat;
    // Each note swells in and dies away, so beats are heard apart.
    const double envelope = std::min(1.0, within * 40.0) * std::exp(-within * 3.0);
    const double v = hz > 0 ? 7000.0 * envelope * std::sin(2 * kPi * hz * time) : 0.0;
    // The melody a little to the left, its octave below a little to the right.
    const double low = hz > 0 ? 3000.0 * envelope * std::sin(kPi * hz * time) : 0.0;
    pcm[2 * i] = static_cast<int16_t>(std::lround(v + 0.5 * low));
    pcm[2 * i + 1] = static_cast<int16_t>(std::lround(0.6 * v + low));
  }
  return pcm;
}

int Mp3TuneCount() { return static_cast<int>(std::size(kTunes)); }
const char *Mp3TuneName(int index) { return kTunes[index].name; }

bool EncodeMp3(const std::vector<int16_t> &pcm, uint32_t rate, std::vector<uint8_t> &out) {
  lame_global_flags *lame = lame_init();
  if (!lame) return false;
  lame_set_in_samplerate(lame, int(rate));
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, 128);
  lame_set_quality(lame, 5);
  // The Xing tag carries the length, so a player knows the duration at once.
  lame_set_bWriteVbrTag(lame, 1);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return false;
  }
  const int frames = int(pcm.size() / 2);
  out.assign(size_t(frames) * 5 / 4 + 7200 + 16384, 0);
  std::vector<int16_t> copy = pcm;
  const int n = lame_encode_buffer_interleaved(lame, copy.data(), frames, out.data(), int(out.size()));
  if (n < 0) {
    lame_close(lame);
    return false;
  }
  const int m = lame_encode_flush(lame, out.data() + n, int(out.size()) - n);
  lame_close(lame);
  if (m < 0) return false;
  out.resize(size_t(n + m));
  return true;
}
