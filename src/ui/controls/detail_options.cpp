/*
 * Builds the screen that edits three scene detail levels and carries them between the stored
 * preferences, the settings behind gSettings and the choice buttons. The constructor loads the
 * preferences, settles an undecided renderer choice and then sets the buttons. A level picked on a
 * button stays there until Accept copies it to the settings, the scene and the preferences, while
 * Reset changes the settings at once. The ways out go through opener functions that other code can
 * replace.
 */
#include "ui/controls/detail_options.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "audio/sound_object.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "scene/anims/anim_list.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/pending.h"
#include "sys/reg_prefs.h"
#include "ui/controls/image_button.h"
#include "ui/controls/push_button.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace {

// ---- the settings the screen edits -------------------------------------------------

struct OwnSettings {
  char rendererName[33] = "hq";
  uint32_t driverEnumeration = 3, d3dDevice = 0, fog = 0, object = 0, terrain = 0;
} gOwn;

// Settles only an undecided choice: 3 becomes 0 and the three levels drop to 0, while other values
// leave everything as it is.
void ResolveStandIn() {
  NotBuiltYet("Resolve3DChoice");
  if (*CurrentDetailSettings().driverEnumeration != 3) return;
  gOwn.driverEnumeration = 0;
  gOwn.fog = gOwn.object = gOwn.terrain = 0;
}

// Holds pointers into gOwn, so edits made through gSettings land there until SetDetailSettings
// points elsewhere.
const DetailSettings kOwnSettings = {gOwn.rendererName, sizeof gOwn.rendererName,
                                     &gOwn.driverEnumeration, &gOwn.d3dDevice,
                                     &gOwn.fog,          &gOwn.object,
                                     &gOwn.terrain,      ResolveStandIn};
DetailSettings gSettings = kOwnSettings;

void MainMenuStandIn() { NotBuiltYet("OpenMainMenu"); }
void PreferencesStandIn() { NotBuiltYet("OpenPreferencesScreen"); }
ScreenOpener gOpenMainMenu = MainMenuStandIn;
ScreenOpener gOpenPreferences = PreferencesStandIn;

constexpr uint32_t kNormal = kButtonNormalColour, kDisabled = kButtonDisabledColour,
                   kFocused = kButtonFocusedColour;
constexpr uint32_t kLevels = 4;  // the detail tables have four rows

// Text n of the dialog strings (they are numbered from 1).
const char *DialogText(int n) { return gDialogStr[n - 1]; }
const char *HelpText(int n) { return g3dOptionsHelp[n - 1]; }

// The cast holds only for controls whose owner is a DetailOptionsScreen, as with those the
// constructor builds with this.
DetailOptionsScreen *Screen(GenericControl *control) {
  return static_cast<DetailOptionsScreen *>(control->Owner());
}

// Reset may already have changed the settings, so they are read back from the preferences before
// the screen is left. LoadDetailPrefs also hands the stored levels back to the scene.
int32_t GoMainMenu(GenericControl *) {
  LoadDetailPrefs();
  gOpenMainMenu();
  return 0;
}
int32_t CancelClicked(GenericControl *) {
  LoadDetailPrefs();
  gOpenPreferences();
  return 0;
}
int32_t OkClicked(GenericControl *control) {
  Screen(control)->Accept();
  return 0;
}
int32_t ResetClicked(GenericControl *control) {
  Screen(control)->Reset();
  return 0;
}

// The sound the control already has is released before the pointer to it is overwritten.
void UseMenuSound(GenericControl *control, int32_t index) {
  control->ReleaseSound();
  control->clickSound_ = GetMenuSound(index);
}

}  // namespace

// Copies the pointers, not the values behind them: the caller's variables must live as long as the
// screen or the load and save functions may use them.
void SetDetailSettings(const DetailSettings *settings) { gSettings = settings ? *settings : kOwnSettings; }
const DetailSettings &CurrentDetailSettings() { return gSettings; }
void SetMainMenuOpener(ScreenOpener opener) { gOpenMainMenu = opener ? opener : MainMenuStandIn; }
void SetPreferencesOpener(ScreenOpener opener) { gOpenPreferences = opener ? opener : PreferencesStandIn; }
bool MainMenuOpenerIsStandIn() { return gOpenMainMenu == MainMenuStandIn; }
bool PreferencesOpenerIsStandIn() { return gOpenPreferences == PreferencesStandIn; }

void LoadDetailPrefs() {
  const DetailSettings &s = gSettings;
  char name[33] = {};
  // A missing or empty name leaves the present one alone; a longer one is cut to the size of the
  // target buffer.
  if (ReadRegPrefString(kRegDrovakDriver, name, sizeof name) == 0 && name[0] && s.rendererNameSize)
    std::snprintf(s.rendererName, s.rendererNameSize, "%s", name);
  const struct {
    int pref;
    uint32_t *value;
    uint32_t missing;
    bool level;
  } reads[] = {{kRegD3DDevice, s.d3dDevice, 0, false},
               {kRegDriverEnumeration, s.driverEnumeration, 3, false},
               {kRegFogDensity, s.fogDensity, 0, true},
               {kRegObjectDetail, s.objectDetail, 0, true},
               {kRegTerrainDetail, s.terrainDetail, 0, true}};
  // A preference that cannot be read gets its default. For example, a stored fog level of 7
  // becomes 3, a missing one 0, and a missing renderer choice becomes 3, which is undecided. Only
  // the rows marked as levels are limited.
  for (const auto &r : reads) {
    uint32_t v = 0;
    *r.value = ReadRegPref(r.pref, &v) == 0 ? v : r.missing;
    // The settings file can be edited by hand: the levels index four rows.
    if (r.level) *r.value = std::min(*r.value, kLevels - 1);
  }
  // Takes terrain, fog, object, in that order, unlike the fog, object, terrain order used
  // elsewhere here; all three are the same type, so a swap would compile.
  SetSceneDetail(*s.terrainDetail, *s.fogDensity, *s.objectDetail);
}

// Writes only the levels; the renderer name, device flag and renderer choice are read by
// LoadDetailPrefs but not stored here.
void SaveDetailPrefs() {
  WriteRegPref(kRegFogDensity, *gSettings.fogDensity);
  WriteRegPref(kRegObjectDetail, *gSettings.objectDetail);
  WriteRegPref(kRegTerrainDetail, *gSettings.terrainDetail);
}

int32_t DetailChoiceY(int32_t displayMode, int row) {
  static constexpr int32_t kRows[3][3] = {{86, 132, 155}, {300, 350, 400}, {110, 160, 185}};
  // Modes from 2 up share the last row of the table and negative ones use the first; row is held
  // to 0-2. So mode 4 with row 1 gives 160, and mode 0 with row 7 gives 155.
  const int32_t m = displayMode <= 0 ? 0 : displayMode == 1 ? 1 : 2;
  return kRows[m][std::clamp(row, 0, 2)];
}

void OpenDetailOptionsScreen() {
  // The earlier state is put back at the end instead of a plain 0, so a caller that had already
  // suspended the animations keeps them suspended.
  const uint32_t suspended = AnimationsSuspended();
  SetAnimationsSuspended(1);
  delete gCurrentScreen;
  // Cleared so that nothing run by the new screen's constructor finds the deleted one. If the
  // allocation fails, it stays null and only the dirty rectangle is added.
  gCurrentScreen = nullptr;
  auto *screen = new (std::nothrow) DetailOptionsScreen;
  gCurrentScreen = screen;
  if (screen) screen->Show(0);
  JW_AddDirtyRect(&gScreenRect);
  SetAnimationsSuspended(suspended);
}

DetailOptionsScreen::DetailOptionsScreen() : ZelMenu("genback.dct", nullptr, 0, 0, MainArchive(), 0, 0) {
  const int32_t ux = UiOffsetX(), uy = UiOffsetY();
  const uint32_t shown = kUiEnabled | kUiShown;
  // A control the list refuses is deleted here, since nothing else would release it. True means
  // the control is in the list and may still be used; a null control gives false.
  auto add = [this](GenericControl *c) {
    if (c && AddControl(c) != 0) {
      delete c;
      return false;
    }
    return c != nullptr;
  };

  if (auto *home = new (std::nothrow) HotspotButton(this, kUiKeyEscape, 0, 3, shown, 0, nullptr)) {
    home->SetRect(50, 20, 260, 190);
    home->SetAction(GoMainMenu);
    if (add(home)) SetControlHelp(home, gGoMainMenuHelp, -1, -1);
  }
  if (auto *title = new (std::nothrow)
          PushButton(775, 75, DialogText(45), SizeFont(20), this, 0, kFnpRight, 0, 0, shown, 0, nullptr)) {
    title->SetColours(0xFF00308F, 0xFF9E9E9E, 0xFFD40139, 0xFF00308F);
    add(title);
  }
  if (auto *hint = new (std::nothrow)
          PushButton(775, 152, gStrChooseFromList, SizeFont(9), this, 0, kFnpRight, 0, 0, shown, 0, nullptr)) {
    UseMenuSound(hint, 1);
    hint->SetColours(0xFF5B5B5B, 0xFF5B5B5B, 0xFFD40139, 0xFF5B5B5B);
    hint->shadowColour_ = 0xFFFFFFFF;
    add(hint);
  }
  struct ButtonRow {
    int32_t x, y;
    const char *caption;
    int font;
    uint8_t align;
    uint16_t id;
    int32_t sound;
    const char *help;
    ControlAction action;
    bool noShadow;
  };
  // The ids 0 to 2 go on as 3 to 5 for the choices further down.
  const ButtonRow buttons[] = {
      {ux + 12, uy + 555, gGameDialogStrings[12], 13, kFnpLeft, 0, 2, gCancelHelp, CancelClicked, false},
      {ux + 780, uy + 555, DialogText(121), 13, kFnpRight, 1, 1, gContinueHelp, OkClicked, false},
      {375, uy + 450, gResetString, 10, kFnpLeft, 2, 1, HelpText(3), ResetClicked, true},
  };
  for (const ButtonRow &b : buttons) {
    auto *button = new (std::nothrow)
        PushButton(b.x, b.y, b.caption, SizeFont(b.font), this, 0, b.align, b.id, 0, shown, 0, nullptr);
    if (!button) continue;
    UseMenuSound(button, b.sound);
    button->SetColours(kNormal, kDisabled, kFocused, kFocused);
    if (b.noShadow) button->shadowColour_ = 0;
    button->SetAction(b.action);
    if (add(button)) SetControlHelp(button, b.help, -1, -1);
  }

  // French has singular forms of low, medium and high for the fog list; the object and terrain
  // lists take the ordinary texts in either case.
  const bool french = IsLanguageFrench() != 0;
  const char *levels[3] = {french ? gLowSingular : DialogText(93), french ? gMedSingular : DialogText(94),
                           french ? gHighSingular : DialogText(95)};
  const char *fog[6] = {DialogText(47), DialogText(21), levels[0], levels[1], levels[2], DialogText(1)};
  const char *detail[5] = {DialogText(93), DialogText(94), DialogText(95), DialogText(96), DialogText(1)};
  // All three lists are complete before the choice buttons are built, as their constructors
  // receive these arrays.
  std::copy(std::begin(fog), std::end(fog), fogList_);
  objectList_[0] = DialogText(49);
  terrainList_[0] = DialogText(50);
  std::copy(std::begin(detail), std::end(detail), objectList_ + 1);
  std::copy(std::begin(detail), std::end(detail), terrainList_ + 1);

  // Ties each list to the member that will point at its button. The member is set only once the
  // button is in the list, so a failed one stays null, which SetChoicesFromSettings and Accept
  // allow for.
  const struct {
    const char *const *list;
    ChoiceButton **slot;
  } rows[] = {{fogList_, &fog_}, {objectList_, &object_}, {terrainList_, &terrain_}};
  for (int i = 0; i < 3; ++i) {
    // In display mode 1 the third choice, i = 2, stands at uy + 400, has id 5 and shows help text
    // 6.
    auto *choice = new (std::nothrow) ChoiceButton(375, uy + DetailChoiceY(gDisplayModeIndex, i), rows[i].list,
                                                   SizeFont(10), this, 0, static_cast<uint16_t>(3 + i), shown,
                                                   0xFF000000, kNormal);
    if (!choice) continue;
    choice->SetColours(kNormal, kDisabled, kFocused, kFocused);
    choice->shadowColour_ = 0;
    if (add(choice)) {
      SetControlHelp(choice, HelpText(4 + i), -1, -1);
      *rows[i].slot = choice;
    }
  }

  LoadDetailPrefs();
  if (gSettings.resolve3DChoice) gSettings.resolve3DChoice();
  SetChoicesFromSettings();
}

DetailOptionsScreen::~DetailOptionsScreen() = default;

void DetailOptionsScreen::SetChoicesFromSettings() {
  const uint32_t *values[3] = {gSettings.fogDensity, gSettings.objectDetail, gSettings.terrainDetail};
  ChoiceButton *choices[3] = {fog_, object_, terrain_};
  for (int i = 0; i < 3; ++i)
    if (choices[i]) choices[i]->SetIndex(static_cast<int32_t>(*values[i]));
}

// Marks the renderer choice undecided so that the settling function picks again, then shows
// whatever levels it left. The preferences are not written here; that waits for Accept.
void DetailOptionsScreen::Reset() {
  *gSettings.driverEnumeration = 3;
  if (gSettings.resolve3DChoice) gSettings.resolve3DChoice();
  SetChoicesFromSettings();
  Show(0);
}

// A choice that could not be built keeps its setting. The settings are filled first because both
// the scene and SaveDetailPrefs read from them. The opener comes last, and no member is touched
// after it.
void DetailOptionsScreen::Accept() {
  uint32_t *values[3] = {gSettings.fogDensity, gSettings.objectDetail, gSettings.terrainDetail};
  ChoiceButton *choices[3] = {fog_, object_, terrain_};
  for (int i = 0; i < 3; ++i)
    if (choices[i]) *values[i] = choices[i]->GetIndex();
  SetSceneDetail(*gSettings.terrainDetail, *gSettings.fogDensity, *gSettings.objectDetail);
  SaveDetailPrefs();
  gOpenPreferences();
}

int32_t DetailOptionsScreen::OnKeyDown(uint32_t key) {
  // The menu gets the key first, so an Enter it has handled does not accept the screen as well.
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEnter) {
    Accept();
    return 1;
  }
  if (key == kUiKeyEscape) {
    gOpenPreferences();
    return 1;
  }
  return 0;
}
