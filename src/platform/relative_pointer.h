// The pointer's relative mode, for a stroke read as motion away from a
// centre the pointer is moved back to (the mouse swing).
#pragma once

// Where the display refuses to move the pointer (Wayland), on asks for
// SDL's relative mode, and while it holds each motion is added to the
// pointer's last place (PLAT_MovePointer then only sets that place). True
// when the motion comes relative; false where moves serve, where relative
// mode is refused too, headless, and after off.
bool PLAT_SetPointerRelative(bool on);
