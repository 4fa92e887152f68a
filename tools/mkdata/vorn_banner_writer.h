// A banner of the recorded professionals' service as it sends one: a brush
// file of the given size in pixels (of the 640-wide dialog), in one of two
// looks by `which`.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> VornBannerFile(int which, int width = 200, int height = 60);
