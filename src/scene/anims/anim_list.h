// Everything that moves on the course picture is an animated object: the
// ball, the golfer, the flag, ground effects, the ball cart and the camera
// movers (whose update moves the camera and draws the scene). The animation
// list holds up to 16 of them and steps them once per idle frame while a game
// is shown: it asks what is due, erases the old pictures (2-D drawing), lets
// every object update and draw at one common tick in entry order (so entry
// order is drawing order), drops finished entries as each asks, and in 3-D
// mode ends the frame with the renderer's page flip.
//
// The list never owns its objects. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"

struct ViewProjection;
struct ViewPixel;

// Tells the camera movers an animated object is gone.
class AnimObject;
void NoteAnimObjectGone(const AnimObject *object);

class AnimObject {
 public:
  AnimObject() { Reset(); }
  // A destroyed object is forgotten by the camera movers that track it.
  virtual ~AnimObject();
  AnimObject(const AnimObject &) = delete;
  AnimObject &operator=(const AnimObject &) = delete;

  virtual void SetView(ViewProjection *newView);
  virtual void SetHidden(uint32_t flag) { hidden = flag; }
  virtual void Set3DMode(uint32_t flag) { in3D = flag; }
  virtual void SetFrozen(uint32_t flag) {}
  virtual void ChangeView(ViewProjection *oldView, ViewProjection *newView);
  virtual ViewPixel *GetScreenPos(ViewPixel *out);
  virtual void SetScreenPos(const ViewPixel &point) {}
  virtual uint32_t IsDue(uint32_t now) { return 0; }
  // The tick of its next step when the clock alone brings it on (false: it
  // is due only while IsDue says so, or waits for other objects or input).
  virtual bool NextDue(uint32_t now, uint32_t *tick);
  virtual uint32_t IsFinished() { return 0; }
  // Called when the list drops the object.
  virtual void OnRemove() {}
  virtual JW_Error Update(uint32_t *done, uint32_t now) {
    *done = 0;
    return 0;
  }
  // Puts the clean background back under the last picture.
  virtual JW_Error Erase();
  virtual void Stop() {}
  // Called when the pages are swapped.
  virtual void RetargetWindow(intptr_t arg) {}

  void Reset();

  ViewProjection *view;
  AnimObject *linked;  // has to finish before this one is due, or null
  uint32_t startTick;  // of the last frame step; 0 = not started
  uint32_t initWord;
  JW_Rect rect;                 // the screen rectangle last drawn
  uint32_t drawn;               // a picture is on the page and must be erased
  uint32_t paused;              // keeps its frame; never due
  uint32_t drawWhilePaused;     // a paused object still draws (1 by default)
  uint32_t loop;                // never counts as finished
  uint32_t frozen;              // neither draws nor erases
  uint32_t in3D;                // drawn by the 3-D renderer: no 2-D erasing
  uint32_t privateView;         // draws into a view other than the primary and secondary
  uint32_t hidden;              // not drawn; removed by RemoveFinished
};

inline constexpr int kAnimListEntries = 16;

class AnimList {
 public:
  struct Entry {
    AnimObject *object = nullptr;
    uint32_t removeWhenDone = 0;
    uint32_t eraseWhenDone = 0;
  };

  // slot 0 or 1: that entry; 3 and 4: entries 14 and 15 (a fixed entry is
  // overwritten without notice); any other value: the first empty entry of
  // 2..13. 0, or 2 when no entry is free. An object already listed is left
  // as it is.
  int32_t Add(int32_t slot, AnimObject *object, uint32_t removeWhenDone, uint32_t eraseWhenDone,
              uint32_t startPaused);
  void Remove(AnimObject *object, uint32_t notify);
  void RemoveFinished(uint32_t eraseFirst);
  void Clear();
  // Whether some object of entries 1..15 is neither finished nor looping.
  uint32_t AnyRunning();
  // Tells the idle step when the next object's step falls due (after a
  // frame that ran, at the display's pace at the latest).
  void AskForNextFrame(uint32_t now, bool ran);
  void RunFrame();
  void Set3DMode(uint32_t flag);
  void ChangeViewAll(ViewProjection *oldView, ViewProjection *newView);
  JW_Error UpdateAll();
  void EraseAll();
  void StopAll();
  void RetargetAll(intptr_t arg);
  void SetAllStartTicks(uint32_t tick);
  void SetAllDrawnFlags(uint32_t value);

  Entry entries[kAnimListEntries];
  uint32_t lastRunTick = 0;
  uint32_t in3D = 0;
  uint32_t skipFlip = 0;
};

extern AnimList gAnimList;
extern uint32_t gAnimationsSuspended;
extern uint32_t gAnimSkipToEnd;
// Set by AnimFrame once it has cut the announcer; the player code clears it
// at every shot.
extern uint32_t gCommentaryCut;
// gAnimIn3DMode (the list's 3-D flag as a byte) is declared with the drawing
// layer that reads it (gfx/jw/jw_graphics.h).

int32_t AnimListAdd(int32_t slot, AnimObject *object, uint32_t removeWhenDone, uint32_t eraseWhenDone,
                    uint32_t startPaused);
void AnimListRemove(AnimObject *object);
void AnimListRemoveFinished(uint32_t eraseFirst);
void AnimListClear();
uint32_t AnimListAnyRunning();
void AnimListRunFrame();
void AnimListSetAllDrawnFlags(uint32_t value);
JW_Error AnimListUpdateAll();
void AnimListEraseAll();
void AnimListStopAll();
void AnimListRetargetAll(intptr_t arg);
void AnimListSetAllStartTicks(uint32_t tick);
void AnimListSet3DMode(uint32_t flag);
void AnimListChangeViewAll(ViewProjection *oldView, ViewProjection *newView);

// The per-frame entry of the screen manager's idle step.
void AnimFrame();
void SetAnimationsSuspended(uint32_t flag);
uint32_t AnimationsSuspended();
void SetAnimSkipToEnd(uint32_t flag);
uint32_t AnimSkipToEnd();
// Drops finished entries without erasing them and restarts the ball cart.
void AnimListReset();

// What the frame asks of parts built elsewhere: the water overlay, the
// announcer, the ball cart and the attract demo. The stand-in steps the
// water overlay itself, answers "not running" and does nothing else; the
// parts install their own.
class AnimFrameLink {
 public:
  virtual ~AnimFrameLink() = default;
  virtual uint32_t WaterOverlayIsDue(uint32_t now);
  virtual void WaterOverlayStep(uint32_t now);
  // Stops the announcer's clip when it may be interrupted.
  virtual void CutCommentary();
  virtual void BallCartRestart();
  virtual uint32_t AttractDemoRunning() { return 0; }
  // The caption drawn over the attract demo (the menu bar text of entry 15).
  virtual const char *AttractCaption() { return ""; }
  // The in-game font.
  virtual JW_Handle InGameFont();
};
AnimFrameLink &FrameLink();
void SetAnimFrameLink(AnimFrameLink *link);  // null puts the stand-in back
