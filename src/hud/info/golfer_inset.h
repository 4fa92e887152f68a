// The golfer figure at the ball: for each player four pictures of the
// golfer addressing the ball (one per family of swings), scaled to the
// golfer's height as the main view sees him, with a depth key so nearer
// ground hides him. The HUD draws the current player's over the view, and
// the scene renderers draw the same picture inside the scene.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_sprite.h"
#include "ui/ui_control.h"

class GolferRecord;

inline constexpr uint16_t kGolferInsetId = 666;
inline constexpr uint16_t kUiKindGolferInset = 4;
inline constexpr int kInsetPages = 4;
inline constexpr int kInsetPlayers = 4;
inline constexpr int32_t kInsetMinPixels = 8;   // the smallest height a figure is scaled to
inline constexpr uint16_t kInsetDepthStep = 138;  // software mode draws the figure this much nearer

// The depth rules: the software key of a camera depth z (yards), and the
// step nearer (never below 1).
uint16_t InsetSoftwareDepth(float z, bool fullWidth);
uint16_t InsetNearerDepth(uint16_t depth);
// The 16.16 scale that makes a reference height of `reference` pixels
// `pixels` high (at least the floor); a reference of 0 or less (an empty or
// unfilled animation table) keeps `keep`.
int32_t InsetScale(float pixels, int32_t reference, int32_t keep);
// The page (0-3) of an animation once the featured golfer's are mapped.
int32_t InsetPageOf(uint32_t animation);

struct InsetRecord {
  struct JW_Sprite sprite {};
  uint16_t depth = 0;
  uint32_t animation = 0;
};

class GolferInset : public UiControl {
 public:
  explicit GolferInset(uint32_t flags);
  ~GolferInset() override;

  int32_t Update() override { return 1; }
  void Draw(int32_t toFront) override { Draw(toFront, 0); }
  void Erase(int32_t toFront) override;

  void Update(GolferRecord &g);
  void Draw(int32_t toFront, int32_t force);
  // The current player's record on the current page; null before the first
  // draw after a load.
  const InsetRecord *GetPlayerRecord() const;
  int32_t AnimationPage() const;
  void LoadRecord(GolferRecord &g, int32_t page, uint32_t animation);
  // The play options changed the golfers: every player loads again.
  void ForgetPlayers();

  InsetRecord records[kInsetPlayers * kInsetPages];
  uint32_t loaded[kInsetPlayers] = {};
  int32_t currentPage = -1;
  int32_t lastAnimation = -1;

 private:
  uint16_t DepthFor(const GolferRecord &g, bool nearerStep) const;
  void Place(InsetRecord &r, const GolferRecord &g, uint32_t animation) const;
  void FreeRecord(InsetRecord &r);
};

extern GolferInset *gGolferInsetPanel;

UiControl *MakeGolferInset();
