// What the start-up and shut-down ask of the UI framework that is not built
// yet. Each call records its name in the not-built log (sys/pending.h).
#pragma once

#include <cstdint>

// Set while the attract demo plays (it never plays yet).
#include "ui/screen_manager.h"  // gAttractDemo

#include "ui/controls/message_box.h"  // ShowMessageBox
// Tells the current screen that a message box was shown over it.
void TellCurrentScreen(int32_t value);
#include "ui/zel_menu.h"  // DeleteMenuLight
