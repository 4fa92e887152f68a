// The sample movies and pictures the data tool writes, shared with the tests
// that check the encoder against them.
#pragma once

#include <cstdint>
#include <vector>

struct MovieSpec {
  const char *name;
  int width, height;
  int frames;
  int framesPerSecond;
  int keyEvery;   // a key frame every n frames; between them predicted frames, kept and droppable in turn
  int scale;      // quantiser scale
  double toneHz;  // the sound chunks' tone, 0 for none
  std::vector<uint32_t> (*picture)(int frame, int width, int height);  // 0xRRGGBB
  bool adpcmSound = false;  // the tone in the older ADPCM layout, else 16-bit
};
extern const MovieSpec kLogoMovie;
extern const MovieSpec kIntroMovie;
// The movie after an event's final table that the player won.
extern const MovieSpec kWinnerMovie;

std::vector<uint32_t> LogoFrame(int frame, int width, int height);
std::vector<uint32_t> IntroFrame(int frame, int width, int height);
std::vector<uint32_t> WinnerFrame(int frame, int width, int height);
std::vector<uint32_t> LegalPicture(int width, int height);
inline constexpr int kLegalWidth = 800, kLegalHeight = 608;
// The whole movie file of a spec.
std::vector<uint8_t> SampleMovie(const MovieSpec &spec);
