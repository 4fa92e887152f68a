// The art-drawn pieces of the shot bar: the club icon button at the
// screen's bottom-right corner (it opens the club list) and the two arrows
// under the club frame (the next longer and the next shorter club), with
// the four club-group boxes the bar also makes. All draw frames of the club
// art "clubsel.fsh" (HUD art slot 16) and hold them while they live.
//
// The group boxes are never usable: they take no input and draw nothing,
// so the bar offers only the arrows, the icon and the lists.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"
#include "hud/game_panel.h"

inline constexpr int32_t kHudArtClubSlot = 16;
inline constexpr uint32_t kClubArtShapes = 22;
inline constexpr uint32_t kLongerArrow = 8, kShorterArrow = 11;

// The club art's shapes 1-21 as brushes (CLUT chained), shared by every
// piece while one lives.
class ClubArt {
 public:
  // Locks the art; false when it cannot be had.
  static bool Acquire();
  static void Release();
  // Shape n (1-21), null when missing.
  static SHAPE *Shape(uint32_t n);

 private:
  static inline Brush shapes_[kClubArtShapes]{};
  static inline uint32_t users_ = 0;
};

class ClubSelector : public GamePanel {
 public:
  explicit ClubSelector(uint32_t kind);
  ~ClubSelector() override;

  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  void Draw(int32_t toFront) override;
  int32_t HasFocus() override;
  int32_t IsActive() override { return IsUsable() ? 1 : 0; }

  bool IsUsable() override;
  SHAPE *GetStateShape(uint32_t pointerIn) override;
  bool PointInside(int32_t x, int32_t y) override;
  void OnClick() override;
  // Lays the piece out from the club frame's bottom-right corner (the
  // arrows) or its top-left corner (the boxes).
  void Place(int32_t &x, int32_t &y);

  int32_t hudRight = 0, hudBottom = 0;
  uint32_t listHit = 0;
  JW_Rect extended{};
  bool artHeld = false;
  uint32_t state = 0;  // 0 normal, 1 pointer over it, 2 pressed
};

class ClubButton : public GameButton {
 public:
  ClubButton();
  ~ClubButton() override;

  bool IsUsable() override;
  SHAPE *GetStateShape(uint32_t pointerIn) override;
  void OnClick() override;
  void Place(int32_t &x, int32_t &y) override;

  bool artHeld = false;
  uint32_t latched = 0;  // nothing in the game latches it: shapes 5-7 stay unused
};

// The state a piece shows: 0 without the focus or with the pointer
// outside, else 2 while a button is held and 1 while not.
uint32_t PieceState(bool focus, bool pointerIn, bool buttonDown);
