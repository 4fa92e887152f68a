// The shot clock: the seconds a person has left to play a shot, shown near
// the top of the view on a clock face chosen by the player's infraction
// count. It counts only while the local human on turn may swing, so a
// dialog, another player's turn or a frame without an update costs nothing.
// A shot played after zero is an infraction: two warnings, one penalty
// stroke, two penalty strokes, then the player is out.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"
#include "sys/jw/jw_mem.h"
#include "ui/ui_control.h"

struct JW_GraphicsWorld;

inline constexpr uint16_t kUiKindShotClock = 6;
inline constexpr int kHudArtShotClockSlot = 17;  // "shotclok.fsh"
inline constexpr uint32_t kShotClockNone = 0xFFFF;
// The faces stand for 0 to 5 infractions; a higher count keeps the last.
inline constexpr int kShotClockFaces = 6;
// At this many seconds and below the digits turn red.
inline constexpr uint32_t kShotClockRedSeconds = 10;
inline constexpr uint32_t kShotClockRed = 0xFFD40139u;
inline constexpr uint32_t kShotClockWhite = 0xFFFFFFFFu;

// Where the face sits, where the plate sits from it, and the two fonts, by
// display mode 0-4.
struct ShotClockLayout {
  int32_t faceX, faceY;
  int32_t plateDx, plateDy;
  int32_t captionDy, digitsDy;
  const char *digitFont, *captionFont;
};
inline constexpr ShotClockLayout kShotClockLayout[5] = {
    {249, 6, 7, 2, -1, 13, "digi22.ffn", "aurora11.ffn"},
    {313, 8, 9, 3, 0, 17, "digi28.ffn", "aurora14.ffn"},
    {313, 8, 9, 3, 0, 17, "digi28.ffn", "aurora14.ffn"},
    {500, 23, 14, 4, 1, 28, "digi44.ffn", "aurora24.ffn"},
    {500, 23, 14, 4, 1, 28, "digi44.ffn", "aurora24.ffn"},
};

// What the clock asks of the rest of the game; every entry may be null.
struct ShotClockServices {
  // A one-button message box.
  void (*showMessage)(const char *text) = nullptr;
  // The hole information panel shows the player's strokes again.
  void (*refreshHoleInfo)(int32_t seat) = nullptr;
};
extern ShotClockServices gShotClockServices;

class ShotClock : public UiControl {
 public:
  ShotClock();
  ~ShotClock() override;

  // The art of HUD slot 17 and the two fonts of the display mode; the clock
  // starts stopped. 0, or the first font's error (the clock still runs).
  int16_t LoadArt();
  void Start();
  void Stop();
  // The local human on turn may swing now (and the mode has timed turns).
  bool IsRunning() const;
  void SetBackWindow(JW_GraphicsWorld *window, uint16_t value);
  bool IsTimedOut() const { return timedOut != 0; }
  // The late shot's infraction: counted, told, penalised.
  void OnTimeOut();

  // The seconds left now (0 at the limit); the allowed time when stopped.
  uint32_t RemainingSeconds() const;
  // The colour the digits are written in for a number of seconds.
  static uint32_t DigitColour(uint32_t seconds) {
    return seconds <= kShotClockRedSeconds ? kShotClockRed : kShotClockWhite;
  }
  // The face frame (2-7) for an infraction count.
  static uint32_t FaceFrame(uint32_t infractions) {
    return 2 + (infractions < kShotClockFaces ? infractions : kShotClockFaces - 1);
  }

  int32_t OnMouseMove(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t OnMouseDown(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t OnMouseUp(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t OnKeyDown(uint32_t) override { return 0; }
  int32_t OnKeyUp(uint32_t) override { return 0; }
  int32_t Update() override;
  void Draw(int32_t present) override;
  void Erase(int32_t present) override;

  Brush plate{};
  Brush faces[kShotClockFaces] = {};
  uint32_t startTick = 0;  // 0: stopped
  uint32_t lastTick = 0;
  uint32_t shownSeconds = kShotClockNone;
  JW_Handle labelFont = 0;
  JW_Handle digitFont = 0;
  uint32_t timedOut = 0;
  JW_GraphicsWorld *backWindow = nullptr;
  uint16_t backValue = 0;
  uint32_t copiedToBack = 0;
  JW_Rect faceRect{}, plateRect{};
  uint32_t shownColour = 0;  // the colour the digits were last written in

 private:
  void CopyToBack();
};

// The clock of the in-game screen (gShotClockPanel), null when there is none.
ShotClock *TheShotClock();

// Makes the clock with its art (null when memory ran out).
UiControl *MakeShotClock();
// The per-frame update when the clock exists.
void UpdateShotClock();
