// The waving flag on top of the pin. The scene renderer draws the pin and
// records in the view where its top landed on the screen and at which
// depth; the flag places a looping sprite there, chooses one of seven image
// sets by the wind's direction relative to the view's heading, and flutters
// at a rate set by the wind's strength. gFlagAnim serves the main picture,
// gInsetFlagAnim the picture-in-picture view. Main thread only.
#pragma once

#include <cstdint>

#include "scene/anims/sprite_anim.h"

inline constexpr int kFlagImageSets = 7;

class FlagAnim : public OverlayAnim {
 public:
  FlagAnim();

  void SetView(ViewProjection *newView) override;
  uint32_t IsDue(uint32_t now) override;
  bool NextDue(uint32_t now, uint32_t *tick) override;
  JW_Error Update(uint32_t *done, uint32_t now) override;
  void RetargetWindow(intptr_t arg) override { TargetCurrentPage(uint32_t(arg)); }
  void UpdateScreenPosition() override;
  virtual void Detach();
  virtual void SetListed(uint32_t flag) { listed = flag; }
  virtual uint32_t IsListed() { return listed; }

  // 0 calm; else by 45-degree sectors centred on the view's heading.
  uint32_t ChooseImageSet(const ViewProjection *inView);
  void SetImageSet(uint32_t set);
  void ApplyWindImageSet();

  int32_t previousSet = -1;
  uint32_t currentSet = 0;
  uint32_t listed = 0;

 private:
  bool OverlapsAimMarker() const;
  bool PinOnScreen() const;
};

extern FlagAnim gFlagAnim;
extern FlagAnim gInsetFlagAnim;

// The end-of-hole clean-up's call; the flags keep nothing to free.
void FlagAnimShutdown();
// The frame rate (16.16) of a wind class: 2, 10 or 12 a second.
int32_t FlagFrameRate(uint32_t windClass);

// What the flag asks of parts built elsewhere. The stand-in answers from
// the current game and player: the wind class of the current player, a
// wind from heading 0, no aim marker shown.
class FlagAnimLink {
 public:
  virtual ~FlagAnimLink() = default;
  virtual uint32_t WindClass();
  virtual uint32_t WindDirection() { return 0; }
  // The aim marker's rectangle while it is shown, else false.
  virtual bool AimMarker(JW_Rect *rect) { return false; }
  // The aim marker redraws itself clipped to a rectangle.
  virtual void RedrawAimMarker(const JW_Rect &clip) {}
  virtual bool CalibrationActive() { return false; }
  // In the shot view the flag is drawn over the golfer standing there: the
  // player's second swing animation draws itself again once it has finished
  // (the swing animation's own drawing; none until it exists).
  virtual void RedrawFinishedShotGolfer() {}
  virtual bool BallOnGreen();
};
FlagAnimLink &FlagLink();
void SetFlagAnimLink(FlagAnimLink *link);  // null puts the stand-in back
