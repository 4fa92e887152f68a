// Full-screen background pictures of the menus: ".dct" pictures, images in
// the other formats as brushes, and ".uv" pictures, which this game does not
// decode. A picture goes into the background page and the work page, and the
// whole work page is marked dirty.
#pragma once

#include <cstdint>

#include "sys/jw/jw_file.h"

// The ".dct" picture header: the tag, then width and height as signed
// 16-bit values at bytes 12 and 14; the compressed data follow byte 24.
inline constexpr uint32_t kDctTag = 0x4443546Du;
inline constexpr uint32_t kDctHeaderBytes = 24;

// 1 when a picture was drawn; nothing without a name.
int DrawBackgroundPicture(JW_FileSpec *archive, const char *name);
// The same from the menus folder.
int DrawMenuPicture(const char *name);
