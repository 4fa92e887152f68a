// The sample music: short tunes written as MP3 files into the program
// folder's "mp3".
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint32_t kMp3TuneRate = 44100;

int Mp3TuneCount();
const char *Mp3TuneName(int index);
// A tune's samples, interleaved stereo at rate.
std::vector<int16_t> Mp3TunePcm(int index, uint32_t rate);
bool EncodeMp3(const std::vector<int16_t> &pcm, uint32_t rate, std::vector<uint8_t> &out);
