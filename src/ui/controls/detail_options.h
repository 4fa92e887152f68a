// The 3-D detail options screen: fog density, object detail and terrain
// detail, each a choice of four levels, with Reset, OK and Cancel. It edits
// the display set-up's detail settings and their stored preferences.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/zel_menu.h"

class ChoiceButton;

// The display set-up's detail settings, which the program owns, and the
// settling of an undecided renderer choice. Until the program hands them in,
// the screen works on settings of its own and the settling is logged as not
// built.
struct DetailSettings {
  char *rendererName;
  size_t rendererNameSize;
  uint32_t *driverEnumeration;  // 0, 1, or 3 = undecided
  uint32_t *d3dDevice;
  uint32_t *fogDensity;
  uint32_t *objectDetail;
  uint32_t *terrainDetail;
  void (*resolve3DChoice)();
};
// Null puts the stand-in back.
void SetDetailSettings(const DetailSettings *settings);
const DetailSettings &CurrentDetailSettings();

// Where the screen's buttons lead: the main menu and the preferences screen,
// which the front end hands in; logged as not built until then.
using ScreenOpener = void (*)();
void SetMainMenuOpener(ScreenOpener opener);
void SetPreferencesOpener(ScreenOpener opener);
bool MainMenuOpenerIsStandIn();
bool PreferencesOpenerIsStandIn();

// Reads the renderer name, the device flag, the renderer choice (3 when
// missing) and the three details (each 0-3; 0 when missing).
void LoadDetailPrefs();
// Writes the three details back.
void SaveDetailPrefs();

// Deletes the current screen and shows the detail options screen in its place.
void OpenDetailOptionsScreen();

// The choice rows' y below the interface offset, by display mode.
int32_t DetailChoiceY(int32_t displayMode, int row);

class DetailOptionsScreen : public ZelMenu {
 public:
  DetailOptionsScreen();
  ~DetailOptionsScreen() override;
  int32_t OnKeyDown(uint32_t key) override;

  // The three lists: label, four values, the end.
  const char *fogList_[6] = {};
  const char *objectList_[6] = {};
  const char *terrainList_[6] = {};
  ChoiceButton *fog_ = nullptr;
  ChoiceButton *object_ = nullptr;
  ChoiceButton *terrain_ = nullptr;

  void SetChoicesFromSettings();
  void Reset();
  void Accept();
};
