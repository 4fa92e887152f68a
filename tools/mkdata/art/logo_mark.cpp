/*
 * Computes the mark pixel by pixel from plain geometry, with no stored image. A point is first
 * classed as a part, given where the ball is, and the part is then turned into a colour. The
 * corner version runs these steps for the resting ball, after shifting screen coordinates into the
 * frame.
 */
#include "art/logo_mark.h"

#include <cmath>

namespace {
// Where the main menu draws the logo's frame.
constexpr int kMenuLogoX = -4, kMenuLogoY = -16;
constexpr int kFrameW = 260, kFrameH = 150;
}  // namespace

LogoPart LogoFramePart(int x, int y, int bx, int by) {
  if (x < 0 || x >= kFrameW || y < 0 || y >= kFrameH) return LogoPart::kNone;
  const int dx = x - bx, dy = y - by;
  // Tested first so the ball, of radius 7, covers the ring and bars. Its lower right side is
  // shaded.
  if (dx * dx + dy * dy <= 49) return dx + dy > 5 ? LogoPart::kBallShade : LogoPart::kBall;
  const double d = std::hypot(x - 70.0, y - 90.0);
  if (d >= 30 && d < 38) return LogoPart::kMark;
  if (x >= 40 && x < 230 && y >= 86 && y < 94) return LogoPart::kMark;
  if (x >= 40 && x < 230 && y >= 132 && y < 136) return LogoPart::kUnderline;
  return LogoPart::kNone;
}

void LogoBallAt(int f, int frames, int *bx, int *by) {
  // A single frame counts as the end of the flight, which puts the ball at (220, 120).
  const double t = frames > 1 ? f / double(frames - 1) : 1.0;
  *bx = 40 + static_cast<int>(t * 180);
  *by = 120 - static_cast<int>(std::sin(t * 3.14159) * 100);
}

uint32_t LogoPartColour(LogoPart part) {
  switch (part) {
    case LogoPart::kMark: return 0xFF00308Fu;
    case LogoPart::kUnderline: return 0xFFD40139u;
    case LogoPart::kBall: return 0xFFFFFFFFu;
    case LogoPart::kBallShade: return 0xFF9E9E9Eu;
    case LogoPart::kNone: break;
  }
  return 0;
}

bool LogoCornerPixel(int x, int y, uint32_t *colour) {
  int bx = 0, by = 0;
  LogoBallAt(1, 1, &bx, &by);
  // Screen (0, 0) is frame point (4, 16), so the frame's first columns and rows are cut off.
  const LogoPart part = LogoFramePart(x - kMenuLogoX, y - kMenuLogoY, bx, by);
  if (part == LogoPart::kNone) return false;
  *colour = LogoPartColour(part);
  return true;
}
