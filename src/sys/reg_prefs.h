// The 17 numbered registry preferences (graphics, input and start-up
// settings) under the game's registry key, with their coupled rules.
#pragma once

#include <cstddef>
#include <cstdint>

enum RegPref : int {
  kRegHardwareAcceleration = 0,
  kReg3DCard = 1,
  kReg3DDeviceDescription = 2,
  kRegGroup = 3,
  kRegDriverEnumeration = 4,
  kRegD3DDevice = 5,
  kRegDrovakDriver = 6,
  kRegFogDensity = 7,
  kRegObjectTextureDepth = 8,
  kRegObjectDetail = 9,
  kRegTerrainDetail = 10,
  kRegAnimateWater = 11,
  kRegGameScreenResolution = 12,
  kRegDrovakResolution = 13,
  kRegAnalogCalibration = 14,
  kRegLaunchTime = 15,
  kRegLaunching = 16,
};
constexpr int kRegPrefCount = 17;

struct RegPrefEntry {
  const char *section;  // subkey: "Graphics", "Input" or "Start"
  const char *name;
};
extern const RegPrefEntry gRegPrefTable[kRegPrefCount];

// The names of the display modes as written to "Drovak Resolution": the
// plain sizes, the same in every language, so a language change never loses
// the stored mode (the localized texts gDisplayModeText hold the same sizes).
extern const char *gDisplayModeNames[5];

// 0 when read, 1 when not (also for a null out or an index above 16).
int ReadRegPref(int index, uint32_t *value);
int ReadRegPrefString(int index, char *buffer, size_t size);
// 0 when written, 1 when not.
int WriteRegPref(int index, uint32_t value);
int WriteRegPrefString(int index, const char *text);
