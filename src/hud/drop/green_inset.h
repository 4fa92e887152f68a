// The ball drop's inset: an overhead picture of the ground round the drop's
// reference point, painted pixel by pixel from the hole grid, with the
// ground where the drop is allowed highlighted and outlined, a dashed line
// and an arrow toward the pin, the flag, a help line and the distance to
// the pin; and the modal choice of the drop point on it. The allowed-point
// rule is one function, used by the hover, the click and the painting.
//
// Main thread only; the choice runs its own message pump and leaves golf
// and network messages queued for the main loop.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/brush.h"
#include "sys/jw/jw_mem.h"
#include "ui/ui_control.h"

inline constexpr uint16_t kGreenInsetId = 2157;
// A drop may lie this far from the reference point (yards).
inline constexpr float kDropReach = 2.45f;
// The one neighbour looked at for water: this far along +x (yards).
inline constexpr float kDropWaterProbe = 2.5f;
// Half the side of the square shown, in grid cells.
inline constexpr float kInsetHalfSide = 2.8175f;
inline constexpr uint16_t kInsetOutline = 0xA800;
inline constexpr uint16_t kInsetWater = 0x0015;
inline constexpr uint32_t kInsetLabelColour = 0xFFFFFF50u;
// The pin's mark stays this many pixels inside the picture.
inline constexpr int32_t kInsetPinMargin = 25;
// A reference point that finds no allowed ground moves toward the pin at
// most this many times (the pin itself is the last place tried).
inline constexpr int32_t kInsetSearchSteps = 64;
inline constexpr const char *kInsetFont = "auroral8.ffn";
inline constexpr const char *kInsetFlag = "gr_flag.fsh";
inline constexpr const char *kDropPointer = "ptrdrop.fsh";
inline constexpr const char *kNoDropPointer = "ptrnodrp.fsh";

// Whether the ball may be dropped at q (its height taken as p's) for the
// reference point p and the pin.
bool DropPointAllowed(const Vec3 &q, const Vec3 &p, const Vec3 &pin);
// The same with |pin - p| given.
bool DropPointAllowed(const Vec3 &q, const Vec3 &p, const Vec3 &pin, float pinDistance);
// The next reference point of the search: kDropReach nearer the pin, the pin
// itself when that would reach or pass it.
Vec3 StepTowardPin(const Vec3 &p, const Vec3 &pin);
// The pin's panel point kept kInsetPinMargin inside a picture of w x h: a
// coordinate outside is clamped and the other moved along the line from
// the reference point's panel point (rx, ry).
void ClampPinToInset(int32_t rx, int32_t ry, int32_t &px, int32_t &py, int32_t w, int32_t h);
// The blur of the picture: every pixel but the outline's and the last three
// rows and columns becomes (itself + three right + three below) >> 3 per
// 5-6-5 channel.
void SoftenInset(uint16_t *pixels, int32_t width, int32_t height, int32_t stride);

class GreenInsetImage {
 public:
  GreenInsetImage() = default;
  ~GreenInsetImage();
  GreenInsetImage(const GreenInsetImage &) = delete;
  GreenInsetImage &operator=(const GreenInsetImage &) = delete;

  // The rectangles for the display mode, the flag and the font.
  void Init();
  void Release();
  void SetCentre(float x, float y, float z);
  Vec3 GetCentre() const { return centre; }
  void WorldToPanel(const Vec3 &point, int32_t out[2]) const;
  void PanelToWorld(int32_t px, int32_t py, Vec3 &out) const;
  // Paints the picture on the drawing page. False when no allowed ground
  // was found before the search stopped (the centre is then its last
  // place).
  bool Paint(int32_t toScreen);

  Vec3 centre{};
  JW_Rect screenRect{0, 0, 0, 0};
  JW_Rect frameRect{0, 0, 0, 0};
  float worldCorners[8] = {};
  int32_t pixelWidth = 0, pixelHeight = 0;
  float worldWidth = 0.0f, worldHeight = 0.0f;
  JW_Handle font = 0;
  Brush flagArt{};
  // The pin's panel point of the last painting (kept inside).
  int32_t pinPixel[2] = {};

 private:
  bool PaintGround(uint16_t *pixels, int32_t stride, float pinDistance, const Vec3 &pin);
  void PaintPinLine(uint16_t *pixels, int32_t stride, const Vec3 &pin);
};

extern GreenInsetImage gGreenInsetImage;

class GreenInset : public UiControl {
 public:
  GreenInset();
  ~GreenInset() override = default;

  int32_t OnMouseMove(int32_t, int32_t, uint32_t) override { return 1; }
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t OnKeyDown(uint32_t) override { return 0; }
  int32_t OnKeyUp(uint32_t) override { return 1; }
  int32_t MatchHotkey(uint32_t) override { return 0; }
  int32_t HitTest(int32_t x, int32_t y, uint32_t) override { return JW_PtInRect(x, y, &rect_) ? 1 : 0; }
  int32_t Update() override { return 1; }
  void Draw(int32_t toScreen) override;
  void Erase(int32_t toScreen) override;
  void OnStateChanged() override {}

  // Whether the screen point lies on allowed ground (the world point out).
  bool Allows(int32_t x, int32_t y, Vec3 &out) const;

  uint32_t done = 0;
  Vec3 chosen{};
  // The last painting found allowed ground.
  bool groundFound = true;
};

// The modal choice from the reference point: the point the player clicked,
// or the last reference point at once when the search found no allowed
// ground. The caller puts the control in the screen that gets the input.
Vec3 DropPointChooser(GreenInset &inset, const Vec3 &start);
// The inset whose choice is running, null outside one.
GreenInset *ActiveGreenInset();
// The whole choice over the game, on a screen of its own that holds the
// inset (the after-shot handling's hook).
Vec3 ChooseDropPointOnInset(const Vec3 &start);
