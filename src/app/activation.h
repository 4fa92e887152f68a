// The application-active flag's companions: suspending when the game loses
// the focus, resuming when its window is painted again, and the keyboard
// filter that the library's keyboard hook asks about system key combinations.
#pragma once

#include <cstdint>

void SuspendApp();
// Acts only when the library window is active again and the game is still
// suspended. Returns 0.
int ResumeApp();
void SetKeyboardFilter(int on);
// Modifier scan code (56 Alt, 29 Ctrl, or 0) and key -> nonzero to swallow.
int KeyboardFilterProc(uint32_t modifier, uint32_t key);
