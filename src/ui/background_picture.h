// Full-screen background pictures of the menus: ".dct" pictures, images in
// the other formats as brushes, and ".uv" pictures, which this game does not
// decode. A picture goes into the background page and the work page, and the
// whole work page is marked dirty.
#pragma once

#include <cstdint>

#include "sys/jw/jw_file.h"

// 1 when a picture was drawn; nothing without a name.
int DrawBackgroundPicture(JW_FileSpec *archive, const char *name);
// The same from the menus folder.
int DrawMenuPicture(const char *name);
