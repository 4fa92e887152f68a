// The green reader: the small panel in a corner of the game screen that
// shows the player the height-coloured top view of the green (gGreenGrid)
// while the shot is near or on it. It shows itself when the landing point
// lies on the green or fringe or the ball is within 200 yards of the pin,
// lays its view out around the ball, the pin and the landing point, turns
// with the main view, fades away 5 seconds after the pointer left it and
// moves to the other side of the screen when the aim would hide under it.
// The player aims by dragging on it, pans and zooms it with its three mode
// buttons, and switches it and its overlays with G, F, +, -, B, H, R, L, T
// and W.
//
// Main thread only; its drags are modal loops that keep the game's frame
// running themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "course/vec3.h"
#include "ui/ui_control.h"

class ShellAnim;

inline constexpr uint16_t kGreenReaderId = 2156;
inline constexpr int kGreenZoomSteps = 15;
// The reader stays up this long after the pointer left it, then fades over
// 15 frames: 10 gentle steps, then 5 strong ones.
inline constexpr uint32_t kGreenFadeDelay = 5000;
inline constexpr uint32_t kGreenFadeFrames = 15;
inline constexpr uint32_t kGreenGentleFrames = 10;
// Ball-to-pin distance (yards) within which the reader shows whatever the aim.
inline constexpr float kGreenShowDistance = 200.0f;
// The aim may be dragged this far either side of the view's heading (45°).
inline constexpr int32_t kGreenAimCone = 0x2000;

enum : int32_t { kGreenModeAim = 0, kGreenModePan = 1, kGreenModeZoom = 2 };

// Pieces built elsewhere that the reader uses; each may be null.
struct GreenReaderServices {
  // The height change to a point as text (for the lie line): 1 when the
  // point lies higher, 0 when lower, -1 for no answer.
  int32_t (*formatHeightText)(char *text, size_t size, int32_t flag, const Vec3 &point) = nullptr;
};
extern GreenReaderServices gGreenReaderServices;

// The landing point lies on the green or fringe, or the ball is within the
// show distance of the pin.
bool GreenReaderWanted();

class GreenReader : public UiControl {
 public:
  GreenReader();
  ~GreenReader() override;

  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t OnKeyDown(uint32_t key) override;
  int32_t OnKeyUp(uint32_t) override { return 0; }
  int32_t MatchHotkey(uint32_t) override { return 0; }
  int32_t HitTest(int32_t x, int32_t y, uint32_t button) override;
  int32_t Update() override;
  void Activate(uint32_t) override {}
  UiControl *FocusNext() override { return nullptr; }
  UiControl *FocusPrev() override { return nullptr; }
  void Draw(int32_t toScreen) override;
  void Erase(int32_t toScreen) override;
  void OnStateChanged() override {}

  void SetAvoidRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void FollowAim(int32_t keepFocus);
  void ClearAimCache() { cachedAim = {}; }
  void HideForInset();
  void ShowAfterAim();
  void SetZoom(float zoom);
  void ZoomDrag(int32_t x, int32_t y);
  void PanDrag(int32_t x, int32_t y);
  void AimDrag(int32_t x, int32_t y, int32_t autoClub);
  bool IsInAimCone(int32_t x, int32_t y);

  float layoutDistance = 0.0f;
  float aspect = 1.0f;
  int16_t layoutHole = -1;
  float quad[8] = {};
  float zoomSteps[kGreenZoomSteps] = {};
  uint32_t drawn = 0;
  int32_t avoidRect[4] = {};
  uint32_t faded = 0;
  // The fade ran to its end: the panel is off the page until shown again.
  bool FadedOut() const { return faded && fadeStep >= kGreenFadeFrames; }
  uint32_t hoverTime = 0;
  ShellAnim *zoomSprite = nullptr;
  ShellAnim *panSprite = nullptr;
  Vec3 cachedAim{};
  uint32_t viewLocked = 0;
  uint32_t mode = kGreenModeAim;
  uint32_t fadeStep = kGreenFadeFrames;
  int32_t layoutHeading = 0;

 private:
  bool Ready() const;  // local, turn, switched on
  bool QuadAccepted(const float candidate[8]);
  void Layout(float distance);
  void EndDrag(int32_t x, int32_t y);
};

// The reader on the game screen (gGreenReader in hud/game_screen.h is the
// same object as a control); null while there is none.
GreenReader *TheGreenReader();
// Makes the reader with its art (the game screen's factory).
UiControl *MakeGreenReader();
