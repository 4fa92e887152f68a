// The hole panel in the top-left corner of the round: the hole, its par
// and the stroke being played, a line per player with name and score, the
// current player's portrait, and while the player has a charge the charge
// art at the top of the screen. Five seconds after the pointer leaves it
// the panel fades away in steps; the pointer over it brings it back at once.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"
#include "hud/info/info_text.h"
#include "sys/jw/jw_mem.h"
#include "ui/ui_control.h"

struct PageMask;

inline constexpr uint16_t kUiKindHoleInfo = 15;
inline constexpr int kHoleInfoPlayers = 4;
inline constexpr uint32_t kHoleInfoFadeDelay = 5000;  // ms without the pointer
inline constexpr int32_t kHoleInfoFadeStep = 8;
inline constexpr const char *kNoPortrait = "sbea.fsh";
inline constexpr const char *kSeniorPortrait = "senior.fsh";
inline constexpr const char *kPortraitCircle = "circle.fsh";
inline constexpr const char *kChargeArt = "charge.fsh";
inline constexpr int32_t kChargeTop = 10;     // the charge art's top edge on the screen
inline constexpr uint8_t kChargeKey = 139;    // the charge art's see-through colour

// The panel's places for a display mode 0-4.
struct HoleInfoLayout {
  int32_t originX, originY;
  int32_t backX, backY;
  int32_t portraitX, portraitY, portraitW, portraitH;
  int32_t nameX, nameY, scoreX, scoreY, rowStep;
  int32_t holeX, holeY, parX, parY, strokeX, strokeY;
};
const HoleInfoLayout &HoleInfoLayoutFor(int32_t mode);

// The portrait a player shows: form 1 normal, 2 and 3 the other two.
// `userPicture` tells whether the player's name has a picture of its own;
// the result is a user BMP name or a shape file of the pictures folder.
void HolePortraitName(char *out, size_t size, const char *playerName, size_t nameBytes, uint32_t golferIndex,
                      bool userPicture, int form);

class HoleInfo : public UiControl {
 public:
  HoleInfo();
  ~HoleInfo() override;

  int32_t HitTest(int32_t x, int32_t y, uint32_t button) override;
  int32_t Update() override;
  void Draw(int32_t toFront) override;
  void Erase(int32_t toFront) override;

  void ShowFully();
  void Invalidate();
  void RestoreBackground(int32_t clear);
  void PresentArt();
  void ResetForHole();
  void RefreshScores();
  void RedrawPortrait();
  void SetPortrait(int32_t player);
  void SetPortraitVariant2(int32_t player);
  void SetPortraitVariant3(int32_t player);

  // The player lines and texts as they stand (for the draw and the tests).
  void BuildPlayerLines();
  void UpdateStrokeText();
  void UpdateHoleTexts();
  void UpdateScoreTexts();

  int32_t alpha = 255;
  uint32_t lastHover = 0;
  int32_t holeIndex = 0;
  int32_t players = 0;
  char names[kHoleInfoPlayers][kInfoTextBytes] = {};
  char scores[kHoleInfoPlayers][kInfoTextBytes] = {};
  char holeText[kInfoTextBytes] = {};
  char parText[kInfoTextBytes] = {};
  char strokeText[kInfoTextBytes] = {};
  char portraitNames[kHoleInfoPlayers][kInfoTextBytes] = {};
  Brush background = {};
  Brush portraits[kHoleInfoPlayers] = {};
  Brush circles[kHoleInfoPlayers] = {};
  Brush charge = {};
  JW_Handle font = 0;
  JW_Rect chargeRect{0, 0, 0, 0};
  // Where the last draw put the stroke, hole and par texts of the top line.
  JW_Rect lineRects[3] = {};

 private:
  void LoadPortrait(int32_t player, const char *name);
  void SetPortraitForm(int32_t player, int form);
  bool Charged() const;
  bool Usable() const;
  void CopyToBackground();
  void MarkChargeCells(PageMask &mask, int32_t set);
};

extern HoleInfo *gHoleInfoPanel;
// The hole map drawn again once the faded panel has left its corner (null
// until the hole map installs it).
extern void (*gHoleInfoRedrawHoleMap)();

UiControl *MakeHoleInfo();
