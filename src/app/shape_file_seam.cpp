// The loading picture's way into the shape-file loader. The loader lives
// with the shape files; until it is connected here, no picture is drawn and
// the loading screen stays clear.
#include "app/display_setup.h"

bool DrawShapeFilePicture(const char *, WINDOW *) { return false; }
