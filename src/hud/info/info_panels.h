// The distance and lie panels of the HUD bar. The distance panel names the
// distance to the pin with either the height change to it or, after a
// shot, that shot's length; the lie panel shows the ground the ball lies on
// as a small shaded block, with the surface's name and notes on the lie.
// Mode 0 is before the shot, 2 after it (1 reads as 0).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"
#include "hud/info/info_text.h"
#include "ui/ui_control.h"

struct SwPoint;
class HudBar;

inline constexpr int kHudArtLieSlot = 14;       // "lieinf98.fsh"
inline constexpr int kHudArtDistanceSlot = 18;  // "dstinfui.fsh"

class DistanceInfo : public UiControl {
 public:
  DistanceInfo();
  ~DistanceInfo() override;
  void Create();
  void Update(int32_t mode);
  int32_t Update() override { return 1; }
  void Draw(int32_t toFront) override;
  void Erase(int32_t toFront) override;
  // Where the icons' anchors and the texts' left ends go for the texts the
  // panel holds now.
  struct Places {
    int32_t firstIcon, firstText, secondIcon, secondText;
  };
  Places PlacesNow() const;

  int32_t mode = 0;
  int32_t firstFrame = 1, secondFrame = 3;
  char firstText[kInfoTextBytes] = {};
  char secondText[kInfoTextBytes] = {};
  Brush frames[5] = {};  // frames 1-4 of the art
};

// The lie block's geometry for a frame's size and the lie's two slopes.
struct LieBoxShape {
  JW_Rect outer{}, block{};
  int16_t top[4][2] = {};    // the top face's corners (x, y)
  int16_t left[4][2] = {};   // the two side faces
  int16_t right[4][2] = {};
  uint8_t topShades[4] = {};
  int32_t hh = 0;
};
// mode is the display mode 0-4, right and bottom the HUD bar's edges.
LieBoxShape LayOutLieBox(int32_t frame, int32_t frameWidth, int32_t frameHeight, int32_t mode, int32_t right,
                         int32_t bottom, float slopeA, float slopeB);

class LieInfo : public UiControl {
 public:
  LieInfo();
  ~LieInfo() override;
  void Create();
  void Update(int32_t mode);
  int32_t Update() override { return 1; }
  void Draw(int32_t toFront) override;
  void Erase(int32_t toFront) override;
  // The block alone, into the current page (the benchmark draws it too).
  void DrawLieBox();

  int32_t frame = 1;
  int32_t mode = 0;
  uint8_t surface = 0x90;
  uint8_t moving = 0;
  char lieName[kInfoTextBytes] = {};
  char lieNotes[kLieNotesBytes] = {};
  JW_Rect outerRect{}, blockRect{};
  Brush frames[11] = {};  // frames 1-10 of the art
};

extern DistanceInfo *gDistanceInfo;

// The furthest right the distance panel's texts reach on this screen, with
// the widest distances it shows ("888 yds" twice): the shot bar keeps its
// shot type clear of it.
int32_t DistancePanelWidestRight();
extern LieInfo *gLieInfo;

// The four edges of a quad in one colour, into the current window.
void SwDrawQuadOutline(const SwPoint corners[4], uint32_t colour);

UiControl *MakeDistanceInfo(HudBar *bar);
UiControl *MakeLieInfo(HudBar *bar);
