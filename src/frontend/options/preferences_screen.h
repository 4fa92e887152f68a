// The preferences screen of the front end: sounds, the music source, menu
// sounds, commentary, whether the Internet login is remembered, the LAN
// protocol, the display resolution and the renderer. The renderer and its
// resolutions come from the 3-D set-up (gfx/drovak/tdsetup.h). Continue
// applies everything, saves the preferences and, when the display change
// needs a restart, offers to start the game again; Cancel puts the display
// state of the first visit back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/zel_menu.h"

class ChoiceButton;
class GenericControl;
class PushButton;

// Offsets added to the screen's lower controls; the front end's own, 0
// unless a screen sets them.
extern int32_t gLayoutOriginX, gLayoutOriginY;

// The display state at the first visit of the run, against which every
// later visit asks whether a restart is needed.
struct DisplaySetupAtStart {
  int32_t resolution;
  int32_t renderer;
  uint32_t fogDensity;
  uint32_t cardSetting;  // the set-up's card-dependent setting
  uint32_t objectDetail;
  uint32_t terrainDetail;
};
extern DisplaySetupAtStart gDisplaySetupAtStart;
// Set at start-up; the first visit takes gDisplaySetupAtStart and clears it.
extern uint32_t gDisplaySetupPending;

class PreferencesScreen : public ZelMenu {
 public:
  static constexpr size_t kTextBufferSize = 2048;
  static constexpr size_t kResolutionBufferSize = 1024;
  static constexpr size_t kNameBufferSize = 256;

  PreferencesScreen();
  ~PreferencesScreen() override;
  int32_t OnKeyDown(uint32_t key) override;
  void DrawAll(int32_t present) override;
  void Show(int32_t present) override;

  ChoiceButton *sounds_ = nullptr;
  ChoiceButton *music_ = nullptr;
  ChoiceButton *menuSounds_ = nullptr;
  ChoiceButton *commentary_ = nullptr;
  ChoiceButton *rememberLogin_ = nullptr;
  ChoiceButton *lanProtocol_ = nullptr;
  ChoiceButton *resolution_ = nullptr;
  ChoiceButton *accelerator_ = nullptr;
  PushButton *threeDOptions_ = nullptr;

  int32_t rendererIndex_ = 0;
  int32_t resolutionIndex_ = 0;
  char text_[kTextBufferSize] = {};
  const char *const *resolutionList_ = nullptr;
  const char **acceleratorList_ = nullptr;  // label, names, null
  int32_t rendererCount_ = 0;

  // The name of renderer i of the accelerator list ("" outside it).
  const char *RendererName(int32_t index) const;
  // The text of resolution choice i ("" outside the list).
  const char *ResolutionText(int32_t index) const;
};

extern PreferencesScreen *gPreferencesScreen;

void OpenPreferencesScreen();
void BuildDisplayChoices(PreferencesScreen *screen);
void EnableSoundChoices(PreferencesScreen *screen);
void DisableSoundChoices(PreferencesScreen *screen);
// Whether the renderer of the accelerator choice offers the resolution;
// a failing set-up call is added to *failed.
bool RendererSupportsResolution(PreferencesScreen *screen, const char *text, int *failed);
// direction 1 steps forward to the next resolution the renderer offers,
// 0 backward; after two wraps the first.
void FitResolutionToRenderer(PreferencesScreen *screen, int32_t direction);
void CommitDisplaySetup(PreferencesScreen *screen);
void ApplyPreferences(PreferencesScreen *screen);
bool DisplayChangeNeedsRestart(const PreferencesScreen *screen);

int32_t OnPreferencesContinue(GenericControl *control);
int32_t OnPreferencesCancel(GenericControl *control);
int32_t OnThreeDOptions(GenericControl *control);
int32_t OnSoundsChoice(GenericControl *control);
int32_t OnDisplayChoice(GenericControl *control);
int32_t OnAcceleratorChoice(GenericControl *control);
