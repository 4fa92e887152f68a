// The game's own sounds in DATA\SOUNDS (and the crowd in DATA\SOUNDS\Crowds):
// every effect, click, loop and crowd clip the sound sets name, each a
// one-patch bank of its own tone so that a recording tells them apart. The
// loops hold a whole number of cycles and loop over their whole length; a
// few are patch files, as an install may hold them.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "mkdata.h"
#include "sounds/bank_writer.h"
#include "sounds/game_sound_names.h"
#include "sys/datafolders.h"

namespace {

constexpr int kRate = 22050;
constexpr int kBlock = 28;  // samples of one ADPCM block

// A plain string hash: the same name gives the same tone on every machine.
uint32_t NameHash(const std::string &name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

std::vector<uint8_t> SoundBytes(const GameSoundFile &f) {
  // A loop runs from its second block to its end, a whole number of cycles,
  // so that it joins without a click.
  const int length = kBlock * (f.loop ? kLoopBlocks + 1 : kOneShotBlocks);
  const int cycles = GameSoundCycles(f.name, f.loop);
  const double freq = double(cycles) * kRate / (kBlock * (f.loop ? kLoopBlocks : kOneShotBlocks));
  std::vector<int16_t> pcm(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    const double t = double(i) / kRate;
    const double envelope = f.loop ? 1.0 : std::exp(-6.0 * t);
    pcm[size_t(i)] = int16_t(std::lround(12000.0 * envelope * std::sin(2 * M_PI * freq * t)));
  }
  BankAssembler a;
  const int blob = a.Blob(AdpcmEncode(pcm.data(), pcm.size()));
  a.BeginPatch();
  a.Marker(253);
  a.Param(128, 1);
  a.Param(160, 10);  // ADPCM
  a.Param(130, 1);
  a.Param(132, kRate);
  a.Param(133, length);
  if (f.loop) {
    a.Param(134, kBlock);
    a.Param(135, length - 1);
  }
  a.Offset(136, blob);
  a.EndPatch();
  return f.patchFile ? a.PatchFile(0) : a.Bank(1);
}

bool WriteGameSounds(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path sounds = root / gDataFolderName / gSoundsFolderName;
  for (const GameSoundFile &f : GameSoundFiles()) {
    const std::filesystem::path folder = f.crowd ? sounds / "Crowds" : sounds;
    std::filesystem::create_directories(folder);
    if (!MkdataWriteFile(folder / GameSoundFileName(f), SoundBytes(f), error)) return false;
  }
  return true;
}

}  // namespace

int GameSoundCycles(const std::string &name, bool loop) {
  // One-shots between about 260 and 1200 Hz, loops between about 120 and
  // 600 Hz, picked from the name.
  const uint32_t h = NameHash(name);
  return loop ? int(60 + h % 240) : int(66 + h % 240);
}

std::string GameSoundFileName(const GameSoundFile &f) { return f.name + (f.patchFile ? ".pat" : ".bnk"); }

std::vector<GameSoundFile> GameSoundFiles() {
  std::vector<GameSoundFile> out;
  auto add = [&](std::initializer_list<const char *> names, bool loop, bool crowd = false) {
    for (const char *n : names) out.push_back({n, loop, crowd, false});
  };
  add({"forenear", "landfway", "landtrap", "hitrough", "inwater", "hitpath", "skipcup", "intocup1", "intocup2",
       "intocup3", "hitbush", "hitsign", "hitlevs", "sandwedg", "putter", "mtldrvr", "ironfway", "ironruff",
       "woodfway", "woodrgh1", "woodrgh2", "3woodchp", "chiprugh", "chipfair", "ironpine", "playsafe", "goforit"},
      false);
  add({"wind-22s", "shellmus", "kcupmus", "range", "clubhous"}, true);
  add({"default", "action", "cancel", "next", "prev", "switch", "slide", "camera", "phone"}, false);
  add({"drive01", "drive02", "drive03", "drive04", "drive05", "drive06", "drive07", "bucket01", "bucket02",
       "bucket03", "bird01_m", "bird02_m", "bird03_m", "thrsh1", "thrsh3", "thrsh4", "crows2", "rngannc1",
       "rngannc2", "cleats"},
      false);
  add({"bar1", "cashreg1", "cashreg2", "chatter1", "chatter2", "chatter3", "clinks", "door1", "door2"}, false);
  // The course sounds the sample holes name.
  add({"birdsong", "distclap"}, false);
  const struct {
    const char *stem;
    std::vector<int> numbers;
  } crowds[] = {{"QRLGTC", {1, 2, 3, 5, 6, 7, 8}}, {"QRLVGC", {1, 2, 3, 4, 5, 6, 7, 8}},
                {"QRLGOC", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {"QRLFAC", {1, 2, 3, 4, 5, 6}},
                {"QRLDPC", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}, {"QRLSS1", {1, 2, 3, 4, 5, 6, 7}},
                {"QRLSS2", {1, 2}}};
  for (const auto &g : crowds)
    for (int n : g.numbers) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%02d", g.stem, n);
      out.push_back({name, false, true, false});
    }
  // These come as patch files: the objects find them in place of the bank.
  for (GameSoundFile &f : out)
    if (f.name == "QRLGOC04") f.patchFile = true;
  out.push_back({"windgust", false, false, true});
  out.push_back({"landgren", false, false, true});
  out.push_back({"hitpin", false, false, true});
  out.push_back({"bar2", false, false, true});
  return out;
}

MKDATA_WRITER("game sounds", 11, WriteGameSounds);
