// When the idle step has work next. The main loop rests between events:
// the parts that change the screen or act on the clock say, during a frame,
// at which tick they want the next one (an animation's next picture, a
// time-out, a caret, the attract demo's minute). The idle step takes the
// earliest and the loop waits for it or for the next event, whichever
// comes first; nothing asked means nothing to do until an event.
#pragma once

#include <cstdint>

// A frame is wanted at that tick (the earliest asked for counts).
void FrameDueAt(uint32_t tick);
// A frame is wanted that many milliseconds after the frame tick.
void FrameDueIn(uint32_t ms);
// An animation runs: the next frame at the display's pace.
void FrameDueSoon();

// The idle step's side: whether a frame was asked for since the last take
// and, if so, at which tick (FrameDueSoon asks for `soon`).
bool TakeFrameDue(uint32_t soon, uint32_t *tick);
