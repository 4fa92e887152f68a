// The hole map panel: the control that owns the map's screen area and its
// input. While the ball is off the green it blinks the ball's place on the
// map every 250 ms, shows a red arrow over the ball, lets the player drag
// the aim over the map (kept within 45 degrees of the view's heading and on
// the course), drag from the arrow to look at any point of the hole in a
// preview view, and hides or shows the whole map with 'o' or 'O' (kept in
// the preferences file at once).
//
// Main thread only; its drags are modal loops that keep the frame, the
// animations, the sounds and the neighbouring panels running.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "gfx/jw/jw_graphics.h"
#include "ui/ui_control.h"

struct TextureRecord;

inline constexpr uint16_t kHoleMapId = 2155;
inline constexpr uint32_t kHoleMapHotkey = 'o';
// The map's key in either case, as the green reader's and the settings
// menu's keys are: Shift or Caps Lock must not leave the map deaf.
inline constexpr bool IsHoleMapKey(uint32_t key) {
  const uint32_t k = key & 0xFFFF;
  return k == kHoleMapHotkey || k == kHoleMapHotkey - 'a' + 'A';
}
inline constexpr uint32_t kHoleMapBlinkMs = 250;
inline constexpr uint16_t kHoleMapBlinkColour = 0xFFFF;
inline constexpr int32_t kHoleMapBlinkSize = 3;
// The aim may be dragged this far either side of the view's heading (45°).
inline constexpr int32_t kHoleMapAimCone = 0x2000;
inline constexpr uint32_t kHoleMapArrowKey = 150;
inline constexpr int32_t kHoleMapArrowRise = 12;

// The preview's view target: from the spot `distance` yards along the unit
// direction (dx, dy), pulled in 2 yards (and its height offset 0.5) at a
// time while it lies outside the hole and the distance is above 4 yards.
// The hole's half sizes are its grid origin.
struct PreviewPlacement {
  Vec3 target;
  float distance, lift;
};
PreviewPlacement PlacePreviewTarget(const Vec3 &spot, float dx, float dy, float halfWidth, float halfDepth,
                                    float (*groundAt)(float x, float y));
// The target's heading clamped to the cone of the reference heading: a
// heading more than 45 degrees off the reference (the short way round)
// moves onto the cone's nearer edge (16-bit angles). True when it moved.
bool ClampHeadingToCone(int32_t reference, int32_t &heading);

class HoleMap : public UiControl {
 public:
  HoleMap();
  ~HoleMap() override;

  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t OnKeyDown(uint32_t key) override;
  int32_t OnKeyUp(uint32_t) override { return 0; }
  int32_t MatchHotkey(uint32_t key) override { return IsHoleMapKey(key) ? 1 : 0; }
  int32_t HitTest(int32_t x, int32_t y, uint32_t) override;
  int32_t Update() override;
  void Activate(uint32_t) override {}
  UiControl *FocusNext() override { return nullptr; }
  UiControl *FocusPrev() override { return nullptr; }
  void Draw(int32_t toScreen) override;
  void Erase(int32_t toScreen) override;
  void OnStateChanged() override {}

  void DrawAimOverlay(const Vec3 &ball, const Vec3 &aim, int32_t toScreen);
  void AimOnMap(int32_t x, int32_t y, int32_t autoClub);
  // Map point in/out.
  void ClampAimToCone(int32_t point[2]);
  void PreviewFromMap(int32_t x, int32_t y);
  void DrawBallArrow(int32_t x, int32_t y, int32_t software);
  void DrawArrowAtBall();
  void EraseBallArrow();
  // Whether the mouse handlers may act (the turn, the game, the option,
  // no calibration, the ball off the green, enabled, HUD input).
  bool InputReady() const;

  TextureRecord *arrowTexture = nullptr;
  JW_Rect arrowRect{-1, -1, -1, -1};
  uint32_t blinkTime = 0;
  uint32_t blinkOn = 1;
};

// The panel on the game screen (gHoleMap in hud/game_screen.h is the same
// object as a control); null while there is none.
HoleMap *TheHoleMap();
// Makes the panel (the game screen's factory).
UiControl *MakeHoleMap();
// The map drawn again from the background, for a panel that fades out over
// it (the information panels).
void RedrawHoleMap();
