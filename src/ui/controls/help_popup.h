// Pop-up help: the small text box that explains the control under the
// pointer or in focus. One box at most is on screen; it is drawn straight
// into the draw page and what lay under it is kept in a save-under window,
// so hiding it restores the page exactly. Every clickable control carries
// one of these; its update decides each frame whether the box shows.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "sys/jw/jw_mem.h"

// Style bits.
enum : uint32_t {
  kHelpFramed = 1u << 0,      // shaded frame, text inset 3 pixels
  kHelpPlain = 1u << 1,       // filled box with a one-pixel frame
  kHelpOwnFont = 1u << 2,     // the font is the object's own and is freed with it
  kHelpStatusLine = 1u << 3,  // placed on the status line
};

// Horizontal anchors: centred on anchor x, ending at it; anything else starts at it.
enum : int32_t { kHelpCentred = 1, kHelpRightEdge = 4 };

class HelpPopup {
 public:
  explicit HelpPopup(uint32_t style);
  virtual ~HelpPopup();
  HelpPopup(const HelpPopup &) = delete;
  HelpPopup &operator=(const HelpPopup &) = delete;

  // The per-frame decision for a control's rectangle.
  void ShowPopupHelp(const JW_Rect *rect, int32_t show);

  const char *helpText_ = nullptr;  // not owned
  int32_t anchorX_;                 // -1: at the pointer (or the control's centre)
  int32_t anchorY_;                 // the box's bottom; -1: the control's top
  uint32_t textColour_ = 0xFFFFFFFF;
  uint32_t fillColour_ = 0;
  uint32_t frameColour_ = 0;
  JW_Handle font_;
  float delay_ = 0.0f;  // seconds without input before the box shows
  int32_t horizontalAnchor_ = kHelpRightEdge;
  uint32_t helpStyle_;
};

// Puts back what lay under the shown box, if any, and forgets it.
void HidePopupHelp();
// The owner of the box on screen (null when none) and its rectangle.
HelpPopup *PopupHelpOwner();
JW_Rect PopupHelpRect();
// The shared help font of the current display mode (0 when it could not be loaded).
JW_Handle SharedHelpFont();
// Frees it (shut-down); the next help box loads it again.
void FreeSharedHelpFont();
