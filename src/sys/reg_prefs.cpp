/*
 * Maps a preference number to a section and value name through gRegPrefTable and reads or writes
 * it with a short-lived RegistryKey. The four public calls check the index first, since the
 * helpers use it unchecked. The number calls also keep related values in step: the screen
 * resolution has a mode name beside it, and the driver enumeration is tied to the D3D device and
 * the group. The string calls touch just the one value.
 */
#include "sys/reg_prefs.h"

#include <strings.h>

#include "sys/appstate.h"
#include "sys/registry_key.h"

// Rows stand in the order of the RegPref enum, which indexes them; moving a row would redirect a
// preference to another stored value.
const RegPrefEntry gRegPrefTable[kRegPrefCount] = {
    {"Graphics", "Hardware Acceleration"},
    {"Graphics", "3D Card"},
    {"Graphics", "3D Device Description"},
    {"Graphics", "Group"},
    {"Graphics", "Driver Enumeration"},
    {"Graphics", "D3D Device"},
    {"Graphics", "Drovak Driver"},
    {"Graphics", "Fog Density"},
    {"Graphics", "Object Texture Depth"},
    {"Graphics", "Object Detail"},
    {"Graphics", "Terrain Detail"},
    {"Graphics", "Animate Water"},
    {"Graphics", "Game Screen Resolution"},
    {"Graphics", "Drovak Resolution"},
    {"Input", "Analog Calibration"},
    {"Start", "Launch Time"},
    {"Start", "Launching (Fail-safe)"},
};

// The position is the display mode's number: ReadRegPref turns a stored name back into its
// position here.
const char *gDisplayModeNames[5] = {"640 x 480", "800 x 600", "1024 x 768", "1280 x 1024",
                                   "1600 x 1200"};

namespace {

bool ValidIndex(int index) { return index >= 0 && index < kRegPrefCount; }

// One value read or written with its own key, opened and closed around it.
bool ReadNumber(int index, uint32_t *value) {
  // Create is 1 for reads as well, so even a read makes a missing subkey.
  RegistryKey key(gRegPrefTable[index].section, 1);
  int ok = key.GetDword(gRegPrefTable[index].name, value);
  key.Close();
  return ok == 1;
}

bool ReadText(int index, char *buffer, size_t size) {
  RegistryKey key(gRegPrefTable[index].section, 1);
  int ok = key.GetString(gRegPrefTable[index].name, buffer, size);
  key.Close();
  return ok == 1;
}

bool WriteNumber(int index, uint32_t value) {
  RegistryKey key(gRegPrefTable[index].section, 1);
  int ok = key.SetDword(gRegPrefTable[index].name, value);
  key.Close();
  return ok == 1;
}

bool WriteText(int index, const char *text) {
  RegistryKey key(gRegPrefTable[index].section, 1);
  int ok = key.SetString(gRegPrefTable[index].name, text);
  key.Close();
  return ok == 1;
}

}  // namespace

int ReadRegPref(int index, uint32_t *value) {
  if (!value || !ValidIndex(index)) return 1;
  bool read = ReadNumber(index, value);
  if (index == kRegGameScreenResolution) {
    // The mode's name wins over the number whenever it can be read.
    char text[32];
    if (ReadText(kRegDrovakResolution, text, sizeof text)) {
      // Case is ignored and the position found becomes the mode: "1024 X 768" gives 2.
      for (uint32_t k = 0; k < 5; ++k) {
        if (gDisplayModeNames[k] && strcasecmp(text, gDisplayModeNames[k]) == 0) {
          *value = k;
          break;
        }
      }
      read = true;
    }
  } else if (index == kRegDriverEnumeration) {
    // A readable D3D Device value replaces the stored number: 0 gives 1, 1 gives 0 and anything
    // else gives 3.
    uint32_t device = 0;
    if (ReadNumber(kRegD3DDevice, &device)) {
      *value = device == 0 ? 1 : device == 1 ? 0 : 3;
      read = true;
    }
  }
  return read ? 0 : 1;
}

int ReadRegPrefString(int index, char *buffer, size_t size) {
  if (!buffer || size == 0 || !ValidIndex(index)) return 1;
  return ReadText(index, buffer, size) ? 0 : 1;
}

int WriteRegPref(int index, uint32_t value) {
  if (!ValidIndex(index)) return 1;
  // This write alone decides the result; the coupled values are written after it and their
  // failures are not reported.
  if (!WriteNumber(index, value)) return 1;
  if (index == kRegGameScreenResolution) {
    // The name of the mode in use, whatever number was written.
    const int32_t mode = gDisplayModeIndex;
    if (mode >= 0 && mode < 5 && gDisplayModeNames[mode]) WriteText(kRegDrovakResolution, gDisplayModeNames[mode]);
  } else if (index == kRegHardwareAcceleration && value == 0) {
    // Switching acceleration off overwrites the card, description and group texts; a nonzero value
    // leaves them alone.
    WriteText(kReg3DCard, "Software Renderer");
    WriteText(kReg3DDeviceDescription, "Software Renderer");
    WriteText(kRegGroup, "Software");
  } else if (index == kRegDriverEnumeration) {
    // The device number runs opposite to the enumeration: 0 stores device 1, which ReadRegPref
    // turns back into 0.
    if (value == 0) {
      WriteNumber(kRegD3DDevice, 1);
      WriteText(kRegGroup, "3Dfx");
    } else {
      WriteNumber(kRegD3DDevice, 0);
      // Value 3 keeps whatever group is stored.
      if (value != 3) WriteText(kRegGroup, "D3D");
    }
  }
  return 0;
}

int WriteRegPrefString(int index, const char *text) {
  if (!text || !ValidIndex(index)) return 1;
  return WriteText(index, text) ? 0 : 1;
}
