#include "art/cursor_art.h"

#include <cmath>
#include <functional>

namespace {

using Painter = std::function<uint8_t(int x, int y)>;

ShapeImageSpec Frame(int w, int h, int anchorX, int anchorY, const Painter &paint) {
  return PaintedImage(w, h, anchorX, anchorY, paint);
}

// The classic arrow: a black outline around a white (or lit) body.
uint8_t Arrow(int x, int y, uint8_t body) {
  // Body rows 0-13 widen by one per row; the tail runs down from row 11.
  const bool head = y < 14 && x <= y && x <= 9;
  const bool tail = y >= 11 && y < 19 && x >= 4 + (y - 11) / 2 && x <= 6 + (y - 11) / 2;
  if (!head && !tail) return kCursorClear;
  const bool edge = x == 0 || x == y || (head && y == 13) || (tail && !head &&
                    (x == 4 + (y - 11) / 2 || x == 6 + (y - 11) / 2 || y == 18));
  return edge ? static_cast<uint8_t>(kCursorBlack) : body;
}

std::vector<uint8_t> Palette() { return ClutChunk(42, CursorPalette()); }

}  // namespace

std::vector<uint32_t> CursorPalette() {
  std::vector<uint32_t> p(256, 0xFF808080u);
  p[kCursorClear] = 0x00000000u;
  p[kCursorBlack] = 0xFF000000u;
  p[kCursorWhite] = 0xFFFFFFFFu;
  p[kCursorYellow] = 0xFFFFD000u;
  p[kCursorBlue] = 0xFF2060E0u;
  return p;
}

std::vector<ShapeImageSpec> ArrowCursorFrames() {
  std::vector<ShapeImageSpec> frames;
  // A steady arrow whose body glints once per cycle.
  for (int f = 0; f < 4; ++f)
    frames.push_back(Frame(12, 19, 0, 0, [f](int x, int y) {
      return Arrow(x, y, f == 3 && x + y == 9 ? kCursorYellow : kCursorWhite);
    }));
  return frames;
}

std::vector<ArtFile> CursorArtFiles() {
  std::vector<ArtFile> files;
  files.push_back({"mouseptr.fsh", FramesFile(ShapeLayout::kLeadingChunk, ArrowCursorFrames(), Palette())});

  // The busy cursor: eight dots on a ring, one lit, turning.
  std::vector<ShapeImageSpec> busy;
  for (int f = 0; f < 8; ++f)
    busy.push_back(Frame(21, 21, 10, 10, [f](int x, int y) {
      for (int d = 0; d < 8; ++d) {
        const double a = d * 3.14159265358979 / 4;
        const double cx = 10 + 7 * std::cos(a), cy = 10 + 7 * std::sin(a);
        const double r = std::hypot(x - cx, y - cy);
        if (r < 2.6) return d == f ? kCursorYellow : (r < 1.8 ? kCursorWhite : kCursorBlack);
      }
      return kCursorClear;
    }));
  files.push_back({"animwait.fsh", FramesFile(ShapeLayout::kLeadingChunk, busy, Palette())});

  // The hand: a pointing finger over a palm; the fingertip is the hot spot.
  std::vector<ShapeImageSpec> hand;
  for (int f = 0; f < 2; ++f)
    hand.push_back(Frame(16, 20, 5, 0, [f](int x, int y) {
      const bool finger = y < 10 && x >= 4 && x <= 7;
      const bool palm = y >= 8 + f && y < 20 && x >= 2 && x <= 14;
      if (!finger && !palm) return kCursorClear;
      const bool edge = (finger && (x == 4 || x == 7 || y == 0)) ||
                        (palm && (x == 2 || x == 14 || y == 19 || (y == 8 + f && x > 7)));
      return edge ? kCursorBlack : kCursorWhite;
    }));
  files.push_back({"ptrhand.fsh", FramesFile(ShapeLayout::kLeadingChunk, hand, Palette())});

  // The swing cursor: a ring that pulses, centred on the hot spot.
  std::vector<ShapeImageSpec> swing;
  for (int f = 0; f < 4; ++f)
    swing.push_back(Frame(21, 21, 10, 10, [f](int x, int y) {
      const double r = std::hypot(x - 10, y - 10), ring = 6 + f;
      if (std::fabs(r - ring) < 0.8) return kCursorBlue;
      if (std::fabs(r - ring) < 1.6) return kCursorWhite;
      return x == 10 && y == 10 ? kCursorBlack : kCursorClear;
    }));
  files.push_back({"mouseswing.fsh", FramesFile(ShapeLayout::kLeadingChunk, swing, Palette())});

  // The aim cursor: cross hairs of 25 x 25 with a turning gap.
  std::vector<ShapeImageSpec> aim;
  for (int f = 0; f < 4; ++f)
    aim.push_back(Frame(25, 25, 12, 12, [f](int x, int y) {
      const bool cross = (x == 12 || y == 12) && !(std::abs(x - 12) < 3 && std::abs(y - 12) < 3);
      const double r = std::hypot(x - 12, y - 12);
      const bool ring = std::fabs(r - 9) < 0.8 && ((x > 12) != (y > 12)) == (f % 2 == 0);
      if (cross) return kCursorBlack;
      return ring ? kCursorYellow : kCursorClear;
    }));
  files.push_back({"mouseaim.fsh", FramesFile(ShapeLayout::kLeadingChunk, aim, Palette())});

  // The green reader's pan pointer: four arrows about the hot spot whose
  // heads glint in turn.
  std::vector<ShapeImageSpec> pan;
  for (int f = 0; f < 4; ++f)
    pan.push_back(Frame(21, 21, 10, 10, [f](int x, int y) {
      const int dx = x - 10, dy = y - 10, ax = std::abs(dx), ay = std::abs(dy);
      const bool shaft = (ax == 0 && ay <= 9) || (ay == 0 && ax <= 9);
      const bool head = (ax <= 9 - ay && ay <= 3 && ax >= 6) || (ay <= 9 - ax && ax <= 3 && ay >= 6);
      if (!shaft && !head) return kCursorClear;
      const int arm = ay >= ax ? (dy < 0 ? 0 : 2) : (dx > 0 ? 1 : 3);
      if (head && !shaft) return arm == f ? kCursorYellow : kCursorWhite;
      return kCursorBlack;
    }));
  files.push_back({"ptrpan.fsh", FramesFile(ShapeLayout::kLeadingChunk, pan, Palette())});

  // The zoom pointer: a magnifying glass whose lens is the hot spot, a
  // light sweeping round its rim.
  std::vector<ShapeImageSpec> zoom;
  for (int f = 0; f < 4; ++f)
    zoom.push_back(Frame(20, 20, 7, 7, [f](int x, int y) {
      const double r = std::hypot(x - 7, y - 7);
      if (r >= 5 && r < 7) {
        const bool lit = ((x >= 7) == (f % 2 == 0)) && ((y >= 7) == (f / 2 == 0));
        return lit ? kCursorYellow : kCursorBlack;
      }
      if (r < 5) return (x == 7 && std::abs(y - 7) <= 2) || (y == 7 && std::abs(x - 7) <= 2) ? kCursorBlack : kCursorWhite;
      return x >= 11 && y >= 11 && std::abs(x - y) <= 1 ? kCursorBlack : kCursorClear;
    }));
  files.push_back({"ptrzoom.fsh", FramesFile(ShapeLayout::kLeadingChunk, zoom, Palette())});

  // The ball drop's pointers, hot spot at the centre: a ball over a white
  // ring where the ball may go, a struck-through ring where it may not.
  std::vector<ShapeImageSpec> drop, noDrop;
  for (int f = 0; f < 2; ++f) {
    drop.push_back(Frame(21, 21, 10, 10, [f](int x, int y) {
      const double r = std::hypot(x - 10, y - 10);
      if (r < 3.0) return kCursorWhite;
      if (r < 4.0) return kCursorBlack;
      if (std::fabs(r - (7.5 + f)) < 0.9) return kCursorWhite;
      if (std::fabs(r - (7.5 + f)) < 1.7) return kCursorBlack;
      return kCursorClear;
    }));
    noDrop.push_back(Frame(21, 21, 10, 10, [f](int x, int y) {
      const double r = std::hypot(x - 10, y - 10);
      const bool bar = std::abs(x - y) <= 1 && r < 8.5;
      if (bar) return f == 0 ? kCursorYellow : kCursorWhite;
      if (std::fabs(r - 7.5) < 0.9) return kCursorYellow;
      if (std::fabs(r - 7.5) < 1.7) return kCursorBlack;
      return kCursorClear;
    }));
  }
  files.push_back({"ptrdrop.fsh", FramesFile(ShapeLayout::kLeadingChunk, drop, Palette())});
  files.push_back({"ptrnodrp.fsh", FramesFile(ShapeLayout::kLeadingChunk, noDrop, Palette())});
  return files;
}
