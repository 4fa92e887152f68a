// The sound dialog of play: game sounds, the music source, menu sounds and
// commentary. OK applies the choices to the sound system at once and saves
// the preferences file; Cancel leaves everything as it was.
#pragma once

#include <cstdint>

#include "ui/dialog.h"

class GenericControl;

class PreferencesDialog : public ZelDialog {
 public:
  PreferencesDialog();
  ~PreferencesDialog() override;
  void Show(int32_t present) override;

  DialogButton *ok_ = nullptr;
  DialogButton *cancel_ = nullptr;
  DialogChoiceButton *sounds_ = nullptr;
  DialogChoiceButton *menuSounds_ = nullptr;
  DialogChoiceButton *commentary_ = nullptr;
  DialogChoiceButton *music_ = nullptr;
};

// The dialog while it runs, null otherwise.
extern PreferencesDialog *gPreferencesDialog;

// 0 after OK and Cancel, 1 after Esc.
int32_t RunPreferencesDialog();
int32_t ApplySoundPreferences(GenericControl *control);
int32_t OnSoundsChoiceInGame(GenericControl *control);
void EnableSoundChoicesInGame(PreferencesDialog *dialog);
void DisableSoundChoicesInGame(PreferencesDialog *dialog);

// The music choice (0 none, 1 CD audio, 2 MP3) made the current source:
// a source already in use keeps playing; then the source's update runs.
// The preferences screen applies its choice the same way.
void ApplyMusicChoice(int32_t choice);
