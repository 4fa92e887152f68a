// 16-bit PCM WAV files for the sound checks: read (any channel count, the
// data chunk found among the others) and written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct WavData {
  int channels = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;  // interleaved
};

// A file that can't be opened, is under 12 bytes or lacks the RIFF tag gives an empty WavData with
// 0 channels.
inline WavData ReadWavFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Builds a little-endian number from n bytes without a bounds check, so each use must first know
  // that its bytes are there.
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(b[at + size_t(i)]) << (8 * i);
    return v;
  };
  WavData w;
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return w;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 4));
    const size_t size = le(at + 4, 4), body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
      w.channels = int(le(body + 2, 2));
      w.rate = le(body + 4, 4);
    } else if (id == "data") {
      // A capture still being written may hold less than its header says.
      const size_t n = std::min(size, b.size() - body) / 2;
      for (size_t i = 0; i < n; ++i) w.samples.push_back(int16_t(le(body + 2 * i, 2)));
      // The walk ends at the first data chunk, so channels and rate are filled only by a "fmt "
      // chunk before it.
      break;
    }
    // Chunks start at even offsets: a 5-byte body in a chunk at 12 puts the next one at 12 + 8 + 5
    // + 1 = 26.
    at = body + size + (size & 1);
  }
  return w;
}

inline void WriteWavFile(const std::filesystem::path &path, const WavData &w) {
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto tag = [&](const char *t) { b.insert(b.end(), t, t + 4); };
  const auto bytes = uint32_t(w.samples.size() * 2);
  const auto ch = uint32_t(w.channels);
  tag("RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36.
  put(36 + bytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(ch, 2);
  put(w.rate, 4);
  put(w.rate * 2 * ch, 4);
  put(2 * ch, 2);
  put(16, 2);
  tag("data");
  put(bytes, 4);
  for (const int16_t s : w.samples) put(uint16_t(s), 2);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}
