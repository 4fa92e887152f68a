// The texture manager's calls the hardware back end draws through.
#pragma once

#include <cstdint>

#include "gfx/cora/shape.h"

// Declares the calls that create, look up by key, select, check and release texture records.
// TextureRecord stays an incomplete type here, so callers can pass record pointers but not read
// their fields.
struct TextureRecord;

uint32_t TextureSelect(TextureRecord *record);
bool TextureIsCurrent(const TextureRecord *record, uint32_t key);
TextureRecord *CreateTextureFromShape(SHAPE *shape, int32_t size, int32_t format, int32_t flags, uint32_t key,
                                      uint8_t priority, const void *palette, TextureRecord **ownerSlot);
TextureRecord *FindTextureByKey(uint32_t key, int32_t sizeLess1, int32_t format);
void ReleaseTextureRecord(TextureRecord *record);
void AdvanceTextureFrame(uint32_t frames);
