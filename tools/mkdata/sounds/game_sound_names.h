// The files of the game's own sounds as the data tool writes them, and the
// tone each holds, for the checks that tell them apart in a recording.
#pragma once

#include <string>
#include <vector>

struct GameSoundFile {
  std::string name;  // without the extension
  bool loop;         // loops over its whole length
  bool crowd;        // in DATA\SOUNDS\Crowds
  bool patchFile;    // ".pat" in place of ".bnk"
};
// 28-sample ADPCM blocks: one-shots about a quarter second, loops about half.
inline constexpr int kOneShotBlocks = 200;
inline constexpr int kLoopBlocks = 396;

std::vector<GameSoundFile> GameSoundFiles();
std::string GameSoundFileName(const GameSoundFile &f);
// Whole cycles of the tone over the sound's length.
int GameSoundCycles(const std::string &name, bool loop);
