// What the start-up and shut-down ask of the UI framework that is not built
// yet. Each call records its name in the not-built log (sys/pending.h).
#pragma once

#include <cstdint>

// Set while the attract demo plays (it never plays yet).
#include "ui/screen_manager.h"  // gAttractDemo

// A modal message box (button set 1 OK, 2 OK and Cancel): 0 when the first
// button was chosen. Until the framework's boxes exist, the platform's box
// shows the text.
int ShowMessageBox(const char *text, int32_t buttons, int32_t defaultButton, int32_t centredLine,
                   int32_t timeout, int32_t extra);
// Tells the current screen that a message box was shown over it.
void TellCurrentScreen(int32_t value);
// Deletes the menus' shared light animation.
void DeleteMenuLight();
