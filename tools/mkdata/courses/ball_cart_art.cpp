// The driving range's ball-picker cart: a right-facing and a left-facing
// file of four driving frames (the wheels turn) and the explosion after
// them. The picture is 73 rows high, which the game takes for 2 yards.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "art/shape_writer.h"
#include "mkdata.h"
#include "sys/datafolders.h"

namespace {

// Paints each frame as palette indices on a blank canvas and packs the frames into two files,
// driving first and blast after. The boxes, the wheels and the blast all reach the pixels through
// Put, which drops what falls off the edge, so shapes may overhang the picture. The art is drawn
// facing right only; the left-facing file holds the same twelve frames flipped. Nothing is random,
// so each run paints the same pixels.
constexpr int kWidth = 96, kHeight = 73;
constexpr int kDriveFrames = 4, kBlastFrames = 8;
constexpr uint8_t kClear = 255;
enum : uint8_t { kBody = 1, kBodyDark, kTyre, kHub, kCage, kGlass, kFlame, kFire, kSpark, kSmoke, kSmokeDark };

std::vector<uint32_t> CartPalette() {
  std::vector<uint32_t> p(256, 0);  // 255 stays clear
  p[kBody] = 0xFFE0B020u;      // the cart's yellow
  p[kBodyDark] = 0xFFA07410u;
  p[kTyre] = 0xFF202020u;
  p[kHub] = 0xFF9A9A9Au;
  p[kCage] = 0xFF5E6A70u;
  p[kGlass] = 0xFF8CB8D8u;
  p[kFlame] = 0xFFF08020u;
  p[kFire] = 0xFFFFD040u;
  p[kSpark] = 0xFFFFF8C0u;
  p[kSmoke] = 0xFF707070u;
  p[kSmokeDark] = 0xFF404040u;
  return p;
}

ShapeImageSpec Canvas() {
  ShapeImageSpec s;
  s.width = kWidth;
  s.height = kHeight;
  s.anchorX = kWidth / 2;
  s.anchorY = kHeight - 1;
  s.flags = 0x4000;
  s.clut = ClutChunk(42, CartPalette());
  s.pixels.assign(static_cast<size_t>(kWidth) * kHeight, kClear);
  return s;
}

void Put(ShapeImageSpec &s, int x, int y, uint8_t c) {
  if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) s.pixels[static_cast<size_t>(y) * kWidth + x] = c;
}

// Both corners are included: x from 14 to 17 fills four columns.
void Box(ShapeImageSpec &s, int x0, int y0, int x1, int y1, uint8_t c) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) Put(s, x, y, c);
}

void Wheel(ShapeImageSpec &s, int cx, int cy, int r, int turn) {
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x)
      if (x * x + y * y <= r * r) Put(s, cx + x, cy + y, x * x + y * y <= (r / 2) * (r / 2) ? kHub : kTyre);
  // A spoke that turns a quarter each frame shows the wheel rolling.
  const double a = turn * 1.5707963;
  // The spoke crosses the whole hub, 4 pixels each way for a radius of 9, so even turns lie flat
  // and odd ones stand upright.
  for (int k = -r / 2; k <= r / 2; ++k)
    Put(s, cx + static_cast<int>(std::lround(k * std::cos(a))), cy + static_cast<int>(std::lround(k * std::sin(a))),
        kTyre);
}

// Facing right: the driver's cage at the back (left), the picker's frame
// reaching forward low over the ground.
ShapeImageSpec DriveFrame(int turn) {
  ShapeImageSpec s = Canvas();
  // Later shapes cover earlier ones: the bars go over the glass, and the wheels come last to
  // overlap the body.
  Box(s, 10, 38, 70, 60, kBody);
  Box(s, 10, 56, 70, 60, kBodyDark);
  Box(s, 14, 10, 17, 38, kCage);
  Box(s, 48, 10, 51, 38, kCage);
  Box(s, 14, 8, 51, 12, kCage);
  Box(s, 20, 16, 46, 36, kGlass);
  for (int x = 22; x < 46; x += 6) Box(s, x, 16, x + 1, 36, kCage);
  Box(s, 70, 52, 92, 55, kCage);
  for (int x = 72; x <= 92; x += 4) Box(s, x, 55, x + 1, 64, kCage);
  Wheel(s, 24, 62, 9, turn);
  // A quarter turn ahead of the rear wheel, so one spoke is upright while the other lies flat.
  Wheel(s, 58, 62, 9, turn + 1);
  return s;
}

ShapeImageSpec BlastFrame(int k) {
  ShapeImageSpec s = Canvas();
  const int cx = kWidth / 2, cy = kHeight - 24;
  const int fire = 6 + k * 5;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Stretching dy by 4/3 before measuring squashes the blast to three quarters of its width in
      // height.
      const int dx = x - cx, dy = (y - cy) * 4 / 3, d2 = dx * dx + dy * dy;
      // The top five bits give a speckle from 0 to 31; mixing in k changes the pattern from frame
      // to frame.
      const uint32_t noise = (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y + k * 97) * 40503u) >> 27;
      if (k < 5) {
        // Tested from the centre outwards, so the hottest colour wins: at k = 4 the limits are 8,
        // 17 and 26.
        if (d2 <= (fire / 3) * (fire / 3)) Put(s, x, y, kSpark);
        else if (d2 <= (fire * 2 / 3) * (fire * 2 / 3)) Put(s, x, y, kFire);
        else if (d2 <= fire * fire && noise > 6) Put(s, x, y, kFlame);
      } else {
        // The fire gone, a cloud of smoke thins out.
        const int smoke = 20 + k * 3;
        // The cutoff climbs through 8, 15 and 22 for k = 5 to 7, leaving 23, 16, then 9 of the 32
        // noise values as smoke while the cloud widens.
        if (d2 <= smoke * smoke && noise > static_cast<uint32_t>(8 + (k - 5) * 7))
          Put(s, x, y, noise & 1 ? kSmoke : kSmokeDark);
      }
    }
  // Pieces of the cart thrown out.
  for (int p = 0; p < 10; ++p) {
    const double a = p * 0.6283 + 0.3;
    const int r = 8 + k * 5;
    // The k * k / 3 term pulls the pieces down faster each frame, 16 rows by k = 7; the lowest
    // then leave the canvas and are clipped.
    const int x = cx + static_cast<int>(r * std::cos(a)), y = cy - static_cast<int>(r * std::sin(a)) + k * k / 3;
    Box(s, x - 1, y - 1, x + 1, y + 1, p % 3 == 0 ? kTyre : kBody);
  }
  return s;
}

ShapeImageSpec Mirrored(const ShapeImageSpec &in) {
  // The copy brings size, anchor, flags and palette along, and keeps the source row intact while
  // it is read backwards.
  ShapeImageSpec out = in;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      out.pixels[static_cast<size_t>(y) * kWidth + x] = in.pixels[static_cast<size_t>(y) * kWidth + (kWidth - 1 - x)];
  return out;
}

std::vector<uint8_t> BallCartFile(bool facingRight) {
  std::vector<ShapeImageSpec> frames;
  for (int k = 0; k < kDriveFrames; ++k) frames.push_back(DriveFrame(k));
  for (int k = 0; k < kBlastFrames; ++k) frames.push_back(BlastFrame(k));
  if (!facingRight)
    for (ShapeImageSpec &f : frames) f = Mirrored(f);
  return FramesFile(ShapeLayout::kImagesOnly, frames, {});
}

bool WriteBallCartArt(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path range = root / gDataFolderName / gCoursesFolderName / gRangeFolderName;
  std::filesystem::create_directories(range);
  // A failed first write skips the second and leaves its error for the caller.
  return MkdataWriteFile(range / "rbalcart.fsh", BallCartFile(true), error) &&
         MkdataWriteFile(range / "lbalcart.fsh", BallCartFile(false), error);
}

}  // namespace

MKDATA_WRITER("the range's ball cart", 26, WriteBallCartArt);
