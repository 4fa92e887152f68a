// sndrender: plays one patch of a sound bank (".bnk") or a patch file
// (".pat") the way the game does, through SNDplay and the software mixer on
// the recording driver's tick schedule, and writes what it hears to a WAV.
//
//   sndrender BANK PATCH OUT.wav [--key N] [--rate HZ] [--quality Q]
//             [--stretch F] [--reverb] [--volume TICK VOL] [--tail TICKS]
//             [--seconds S]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/mixer/mix.h"
#include "audio/snd_internal.h"
#include "audio/snd_record_driver.h"

namespace {

// The library's surface-lock query is answered with a constant 0: this program has no drawing
// surface that could be held.
int NotLocked() { return 0; }
void Report(const char *text) { std::fprintf(stderr, "sndrender: %s", text); }

// Low byte first, as WAV needs; bits above 16 are dropped. 22050 is 0x5622 and goes out as 22 56.
void Put16(std::vector<uint8_t> &b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t> &b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Builds the whole file in memory, a 44-byte header and then the interleaved samples, and writes
// it in one go. A path that cannot be opened leaves the stream failed, and the result is false.
bool WriteWav(const char *path, const std::vector<int16_t> &samples, int channels, uint32_t rate) {
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  const uint32_t data = uint32_t(samples.size() * 2);
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data chunk's head make 36.
  Put32(b, 36 + data);
  for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, uint32_t(channels));
  Put32(b, rate);
  // Bytes a second: 22050 Hz in stereo gives 22050 * 2 * 2 = 88200.
  Put32(b, rate * uint32_t(channels) * 2);
  Put16(b, uint32_t(channels) * 2);
  Put16(b, 16);
  for (char c : std::string("data")) b.push_back(uint8_t(c));
  Put32(b, data);
  for (int16_t s : samples) Put16(b, uint16_t(s));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
  return bool(out);
}

int Usage() {
  std::fprintf(stderr,
               "usage: sndrender BANK PATCH OUT.wav [--key N] [--rate HZ] [--quality Q] [--stretch F]\n"
               "                 [--reverb] [--volume TICK VOL] [--tail TICKS] [--seconds S]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) return Usage();
  const char *bankPath = argv[1], *outPath = argv[3];
  const int patch = std::atoi(argv[2]);
  int key = 60, rate = 22050, quality = 0, tail = 0, volTick = -1, volValue = 0;
  double stretch = 1.0, seconds = 10.0;
  bool reverb = false;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i along as it reads, so the loop does not take an option's value for the next option.
    auto next = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
    const char *v = nullptr;
    // The order of the tests matters: --reverb takes no value and --volume takes two, so both come
    // before the branch that fetches one value for whatever else was given.
    if (a == "--reverb") {
      reverb = true;
    } else if (a == "--volume") {
      const char *t = next();
      v = next();
      if (!t || !v) return Usage();
      volTick = std::atoi(t);
      volValue = std::atoi(v);
    } else if ((v = next()) == nullptr) {
      return Usage();
    } else if (a == "--key") {
      key = std::atoi(v);
    } else if (a == "--rate") {
      rate = std::atoi(v);
    } else if (a == "--quality") {
      quality = std::atoi(v);
    } else if (a == "--stretch") {
      stretch = std::atof(v);
    } else if (a == "--tail") {
      tail = std::atoi(v);
    } else if (a == "--seconds") {
      seconds = std::atof(v);
    } else {
      return Usage();
    }
  }
  std::ifstream in(bankPath, std::ios::binary);
  std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that cannot be opened and an empty one both end here.
  if (image.empty()) {
    std::fprintf(stderr, "sndrender: cannot read %s\n", bankPath);
    return 1;
  }

  SNDREC_install(true);
  SNDREC_settrace(false);
  SNDSYSOPTS o;
  // Filled with the library's own settings first, so the fields not set below keep them.
  SNDSYS_getopts(&o);
  o.issurfacelocked = NotLocked;
  o.report = Report;
  o.mixrate = uint16_t(rate);
  o.channels = 2;
  o.quality = uint8_t(quality);
  SNDSYS_setopts(&o);
  std::vector<uint8_t> heap(256000);
  if (SNDSYS_create(heap.data(), int32_t(heap.size())) < 0) {
    std::fprintf(stderr, "sndrender: the sound library did not start\n");
    return 1;
  }
  // SNDbankaddpat gets the address of patnum and may change it, so SNDplay is given patnum, while
  // messages name the patch as typed.
  int32_t bank = -1, patnum = patch;
  std::vector<uint8_t> made;
  const std::string name = bankPath;
  // Only ".pat" and ".PAT" count, after at least one other character; any other name is opened as
  // a bank.
  if (name.size() > 4 && (name.substr(name.size() - 4) == ".pat" || name.substr(name.size() - 4) == ".PAT")) {
    made.resize(size_t(SNDbankcalcmemsize(1)));
    bank = SNDbankcreate(1, made.data());
    if (bank < 0 || SNDbankaddpat(bank, &patnum, image.data(), uint32_t(image.size())) < 0) {
      std::fprintf(stderr, "sndrender: %s is not a patch file\n", bankPath);
      return 1;
    }
  } else if (SNDbankadd(&bank, image.data(), uint32_t(image.size())) < 0) {
    std::fprintf(stderr, "sndrender: %s is not a sound bank\n", bankPath);
    return 1;
  }
  if (reverb) SNDfxinitbus(0, 127, 2, -1, -1);
  SNDPLAYOPTS opts;
  SNDdefaultplayopts(&opts);
  opts.keynum = uint8_t(key);
  // Fixed point with 4096 as 1.0, rounded to the nearest: 1.1 gives 4505.6 and is passed as 4506.
  opts.timestretch = uint16_t(stretch * 4096.0 + 0.5);
  const int32_t handle = SNDplay(bank, patnum, &opts);
  if (handle < 0) {
    std::fprintf(stderr, "sndrender: patch %d does not play (%d)\n", patch, int(handle));
    return 1;
  }
  // A second is 100 ticks, so the default 10 seconds stop the loop at 1000 even if the patch still
  // plays.
  const int limit = int(seconds * 100);
  int ticks = 0, after = -1;
  // `after` is -1 while the patch sounds and 0 on the tick that finds it done, then counts the
  // tail: with --tail 3, three more ticks run.
  while (ticks < limit && after < tail) {
    // Set before the tick runs, so tick 0 affects the first sound made. The default of -1 matches
    // no tick.
    if (ticks == volTick) SNDvol(handle, volValue);
    SNDREC_run(1);
    ++ticks;
    if (after >= 0 || SNDisdone(handle)) ++after;
  }
  // The recording is fetched before the library and the driver are taken down.
  std::vector<int16_t> out = SNDREC_output();
  SNDSYS_destroy();
  SNDREC_install(false);
  if (!WriteWav(outPath, out, 2, uint32_t(rate))) {
    std::fprintf(stderr, "sndrender: cannot write %s\n", outPath);
    return 1;
  }
  return 0;
}
