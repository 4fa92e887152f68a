// The sample movies and pictures: drawn here, encoded with the codec's
// encoder.
#include "movie/sample_media.h"

#include <algorithm>
#include <cmath>

#include "gfx/movie/mad.h"
#include "movie/mad_encoder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return c(r) << 16 | c(g) << 8 | c(b);
}

}  // namespace

// ---- the pictures ----------------------------------------------------------------------

std::vector<uint32_t> LogoFrame(int frame, int width, int height) {
  std::vector<uint32_t> rgb(static_cast<size_t>(width) * height);
  const double cx = width / 2.0, cy = height / 2.0, radius = height * 0.3;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Diagonal bands drifting two pixels a frame to the left.
      const int band = ((x + 2 * frame + y) / 24) & 1;
      uint32_t c = band ? Rgb(20, 40, 90) : Rgb(30, 60, 120);
      const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d < radius) {
        const int glow = static_cast<int>(80 * (1 - d / radius));
        c = Rgb(200 + glow / 2, 160 + glow, 40 + frame * 3);
      }
      // The maker's mark: three bars across the disc.
      if (std::abs(dy) < radius * 0.6 && std::abs(dx) < radius * 0.7 && (static_cast<int>(dx + radius) / 12) % 3 == 0)
        c = Rgb(250, 250, 240);
      rgb[static_cast<size_t>(y) * width + x] = c;
    }
  return rgb;
}

std::vector<uint32_t> IntroFrame(int frame, int width, int height) {
  std::vector<uint32_t> rgb(static_cast<size_t>(width) * height);
  const double t = frame / 60.0;
  const double bx = 30 + t * (width - 60), by = height * 0.7 - std::sin(t * kPi) * height * 0.5;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double hill = height * 0.72 + 18 * std::sin((x + frame) * 0.02);
      uint32_t c = y < hill ? Rgb(90 + y / 3, 140 + y / 4, 230)
                            : Rgb(40 + ((x / 20 + y / 10) & 1) * 12, 150 - (y - static_cast<int>(hill)) / 2, 50);
      const double dx = x - bx, dy = y - by;
      if (dx * dx + dy * dy < 36) c = Rgb(250, 250, 250);
      if (x > width * 0.85 && x < width * 0.85 + 2 && y > hill - 50 && y < hill) c = Rgb(30, 30, 30);
      if (x >= width * 0.85 + 2 && x < width * 0.85 + 22 && y > hill - 50 && y < hill - 38) c = Rgb(220, 30, 30);
      rgb[static_cast<size_t>(y) * width + x] = c;
    }
  return rgb;
}

// The winner's movie: a gold cup rising over the final green while
// streamers of colour fall past it.
std::vector<uint32_t> WinnerFrame(int frame, int width, int height) {
  std::vector<uint32_t> rgb(static_cast<size_t>(width) * height);
  const double cx = width / 2.0;
  const double rise = std::min(1.0, frame / 30.0);
  const double cupTop = height * (0.75 - 0.4 * rise), cupBottom = cupTop + height * 0.3;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t c = y < height * 0.7 ? Rgb(20 + y / 4, 30 + y / 3, 80 + y / 3) : Rgb(30, 120 + (x / 16 & 1) * 14, 40);
      const double t = (y - cupTop) / (cupBottom - cupTop);
      if (t >= 0 && t <= 1) {
        // The bowl narrows to a stem and widens again to the foot.
        const double half = t < 0.55 ? width * 0.12 * (1 - t * t * 2.4) : t < 0.85 ? width * 0.02 : width * 0.08;
        if (std::abs(x - cx) < std::max(half, 3.0)) c = Rgb(230 - static_cast<int>(std::abs(x - cx)), 180, 50);
      }
      // Streamers: short slanted bars in four colours, falling 3 pixels a frame.
      const int sx = (x + y / 2) % 40, sy = (y - 3 * frame + 400) % 60;
      if (sx < 3 && sy < 10) {
        static constexpr uint32_t kColours[4] = {0xE04040, 0x40C0E0, 0xF0E060, 0xF0F0F0};
        c = kColours[((x + y / 2) / 40 + (y - 3 * frame + 400) / 60) & 3];
      }
      rgb[static_cast<size_t>(y) * width + x] = c;
    }
  return rgb;
}

// The legal page: the start draws its paragraphs in black from near the top
// down, so the page is pale paper; a navy border keeps to the edges and a
// gold rule lies under the last paragraph, clear of the text.
std::vector<uint32_t> LegalPicture(int width, int height) {
  std::vector<uint32_t> rgb(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = 240 - y * 16 / height;
      uint32_t c = Rgb(v, v - 4, v - 18);
      const int edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
      if (edge < 4) c = Rgb(0, 48, 143);
      if (y > height - 30 && y < height - 27 && x > 40 && x < width - 40) c = Rgb(180, 150, 60);
      rgb[static_cast<size_t>(y) * width + x] = c;
    }
  return rgb;
}

// ---- the files -------------------------------------------------------------------------

std::vector<uint8_t> SampleMovie(const MovieSpec &spec) {
  MadMovieEncoder encoder(spec.width, spec.height, spec.scale);
  std::vector<uint8_t> file;
  const uint32_t duration = (1000u << 16) / static_cast<uint32_t>(spec.framesPerSecond);
  const int samplesPerFrame = 22050 / spec.framesPerSecond;
  // The sound runs half a second ahead of the pictures, as a player reads
  // it: the mixer always has the next chunk before it needs it.
  constexpr int kSoundLead = 8;
  std::vector<int16_t> track;
  if (spec.toneHz > 0)
    for (int s = 0; s < samplesPerFrame * spec.frames; ++s)
      track.push_back(static_cast<int16_t>(6000 * std::sin(2 * kPi * spec.toneHz * s / 22050.0)));
  auto sound = [&](int frame) {
    if (spec.toneHz <= 0 || frame >= spec.frames) return;
    const auto first = static_cast<size_t>(frame) * samplesPerFrame;
    const std::vector<uint8_t> c =
        spec.adpcmSound
            ? AdpcmSoundChunk(track, 1, first, static_cast<size_t>(samplesPerFrame))
            : SoundChunk(std::vector<int16_t>(track.begin() + static_cast<std::ptrdiff_t>(first),
                                              track.begin() + static_cast<std::ptrdiff_t>(first + samplesPerFrame)));
    file.insert(file.end(), c.begin(), c.end());
  };
  if (spec.toneHz > 0) {
    const auto total = static_cast<uint32_t>(samplesPerFrame * spec.frames);
    const std::vector<uint8_t> c = spec.adpcmSound ? AdpcmSoundHeaderChunk(22050, 1, total) : SoundHeaderChunk(22050, total);
    file.insert(file.end(), c.begin(), c.end());
  }
  for (int i = 0; i < kSoundLead; ++i) sound(i);
  for (int i = 0; i < spec.frames; ++i) {
    sound(i + kSoundLead);
    const int inGroup = i % spec.keyEvery;
    const uint32_t id = inGroup == 0 ? kMadKeyId : (inGroup % 2 ? kMadPredId : kMadDropId);
    const std::vector<uint8_t> c =
        encoder.Frame(RgbToYuv(spec.picture(i, spec.width, spec.height), spec.width, spec.height), id, duration);
    file.insert(file.end(), c.begin(), c.end());
  }
  if (spec.toneHz > 0) {
    const std::vector<uint8_t> c = SoundEndChunk();
    file.insert(file.end(), c.begin(), c.end());
  }
  return file;
}

const MovieSpec kLogoMovie = {"kvslogo.mad", 320, 240, 30, 15, 15, 6, 440, LogoFrame};
// The intro's sound is the ADPCM stream of the set.
const MovieSpec kIntroMovie = {"intro.mad", 320, 240, 60, 15, 15, 6, 330, IntroFrame, true};
const MovieSpec kWinnerMovie = {"winner.mad", 320, 240, 45, 15, 15, 6, 523, WinnerFrame};
