/*
 * Runs the sound preferences as a modal dialog over the game and applies them when the player
 * presses OK. RunPreferencesDialog creates the dialog, whose constructor sets the choices from
 * gGolfPrefs and publishes itself in gPreferencesDialog for the click handlers. Switching the
 * sounds choice enables or disables the other three; the preferences are written in
 * ApplySoundPreferences, which then ends the dialog. ApplyMusicChoice changes the music source and
 * is shared with the front end's preferences screen.
 */
#include "frontend/options/sound_prefs_dialog.h"

#include <new>

#include "audio/music/music_source.h"
#include "audio/sound_service.h"
#include "frontend/frontend_seams.h"
#include "frontend/options/options_dialog_parts.h"
#include "game/flow/current_game.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/golf_prefs.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"

// Set at the end of the choices' set-up and cleared by the destructor; it is also how
// RunPreferencesDialog knows that the dialog still has to be deleted.
PreferencesDialog *gPreferencesDialog = nullptr;

namespace {

constexpr int32_t kModeRange = 11;

// Each list: the label (entry 1), the choices, an empty end.
const char *gSoundsList[4] = {};
const char *gMusicList[5] = {};
const char *gMenuSoundsList[4] = {};
const char *gCommentaryList[4] = {};

void FillLists(bool mp3) {
  for (int i = 0; i < 3; ++i) {
    gSoundsList[i] = OrEmpty(gSoundsText[i]);
    gMenuSoundsList[i] = OrEmpty(gMenuSoundText[i]);
    gCommentaryList[i] = OrEmpty(gCommentaryText[i]);
  }
  gSoundsList[3] = gMenuSoundsList[3] = gCommentaryList[3] = "";
  // Without MP3 entry 3 is empty and closes the list after two choices.
  for (int i = 0; i < 4; ++i) gMusicList[i] = OrEmpty(mp3 ? gMusicText[i] : (i < 3 ? gCDMusicOnlyText[i] : ""));
  gMusicList[4] = "";
}

void SetChoice(DialogChoiceButton *choice, int32_t index) {
  if (choice) choice->SetIndex(index);
}

}  // namespace

// Choice 1 is CD, 2 is MP3 and anything else the plain source. A CD or MP3 choice that is already
// the stored one keeps its running source and is just updated, so pressing OK without a change
// does not restart the music.
void ApplyMusicChoice(int32_t choice) {
  if (choice == 1 || choice == 2) {
    const bool cd = choice == 1;
    if (!(cd ? gGolfPrefs.GetCdMusic() : gGolfPrefs.GetMp3Music())) {
      // Both preferences are cleared before one is set, so CD and MP3 are not on together. From CD
      // to MP3 the old source is stopped, the MP3 preference set and the new source created.
      gGolfPrefs.SetMusicSources(0, 0);
      if (gMusicSource) gMusicSource->Stop();
      if (cd)
        gGolfPrefs.SetCdMusic(1);
      else
        gGolfPrefs.SetMp3Music(1);
      gMusicSource = CreateMusicSource(cd ? kCdAudioPlayer : kMp3MusicSource);
    }
  } else {
    if (gMusicSource) gMusicSource->Stop();
    gGolfPrefs.SetMusicSources(0, 0);
    gMusicSource = CreateMusicSource(kPlainMusicSource);
  }
  if (gMusicSource) gMusicSource->Update();
}

PreferencesDialog::PreferencesDialog()
    : ZelDialog(UiArtArchive(), "bkdialog.fsh", (gScreenWidth - OptionsDialogWidth()) / 2,
                (gScreenHeight - OptionsDialogHeight()) / 2, 0, "aurora16.ffn", OptionsDialogWidth(),
                OptionsDialogHeight()) {
  const float scale = static_cast<float>(width_) / 640.0f;
  // Positions are given for a dialog 640 wide and scaled to the real width: 240 stays 240 at 640
  // and becomes 120 at 320.
  auto s = [scale](int32_t v) { return static_cast<int32_t>(static_cast<float>(v) * scale); };
  const bool mp3 = gMp3MusicSource.IsAvailable() != 0;
  FillLists(mp3);
  title_ = DialogStrText(116);
  centreTitles_ = 1;
  titleColour_ = 0xFF000000;
  // The ids 1 and 2 tell OK from Cancel; ApplySoundPreferences passes its button's id to
  // EndDialog.
  ok_ = AddOptionsButton(this, s(240), s(364), gGameDialogStrings[10], 0, 1, gContinueHelp, ApplySoundPreferences);
  cancel_ = AddOptionsButton(this, s(400), s(364), gGameDialogStrings[12], 0, 2, gCancelHelp, EndDialogWithButtonId);
  const int32_t x = width_ / 2 + 20;
  sounds_ = AddOptionsChoice(this, x, s(120), gSoundsList, 2, OnSoundsChoiceInGame);
  music_ = AddOptionsChoice(this, x, s(155), gMusicList, 3, NullClickHandler);
  menuSounds_ = AddOptionsChoice(this, x, s(190), gMenuSoundsList, 4, NullClickHandler);
  commentary_ = AddOptionsChoice(this, x, s(225), gCommentaryList, 5, nullptr);

  SetChoice(sounds_, gGolfPrefs.GetGameSounds() ? 0 : 1);
  // MP3 is tested last and so wins if both preferences are set.
  int32_t music = 0;
  if (gGolfPrefs.GetCdMusic()) music = 1;
  if (gGolfPrefs.GetMp3Music()) music = 2;
  // Without MP3 the list has no third choice: the choice shows none.
  SetChoice(music_, music);
  SetChoice(menuSounds_, gGolfPrefs.GetMenuSounds() ? 0 : 1);
  SetChoice(commentary_, gGolfPrefs.GetCommentary() ? 0 : 1);
  // In this game mode the commentary choice is made inactive.
  if (gCurrentGame && gCurrentGame->GetGameMode(0) == kModeRange && commentary_) commentary_->SetActive(0, 0);
  gPreferencesDialog = this;
  if (gGolfPrefs.GetGameSounds())
    EnableSoundChoicesInGame(this);
  else
    DisableSoundChoicesInGame(this);
}

PreferencesDialog::~PreferencesDialog() {
  if (gPreferencesDialog == this) gPreferencesDialog = nullptr;
}

// The texts are drawn after the controls, and the frame is marked dirty once both are in place.
void PreferencesDialog::Show(int32_t present) {
  DrawAll(present);
  DrawTexts();
  JW_AddDirtyRect(&frame_);
}

// Changes no preference, unlike the front end's version. A stored on moves its choice to index 0;
// a stored off leaves the choice where it stands.
void EnableSoundChoicesInGame(PreferencesDialog *dialog) {
  if (!dialog) return;
  if (dialog->music_) dialog->music_->SetEnabled(1, 1);
  if (gGolfPrefs.GetMenuSounds()) SetChoice(dialog->menuSounds_, 0);
  if (gGolfPrefs.GetCommentary()) SetChoice(dialog->commentary_, 0);
  if (dialog->menuSounds_) dialog->menuSounds_->SetEnabled(1, 1);
  if (dialog->commentary_) dialog->commentary_->SetEnabled(1, 1);
}

// The indexes are moved to off as well as disabled, because ApplySoundPreferences reads them: menu
// sounds and commentary at 1 are stored as 0, and music at 0 selects the plain source.
void DisableSoundChoicesInGame(PreferencesDialog *dialog) {
  if (!dialog) return;
  SetChoice(dialog->music_, 0);
  if (dialog->music_) dialog->music_->SetEnabled(0, 1);
  SetChoice(dialog->menuSounds_, 1);
  SetChoice(dialog->commentary_, 1);
  if (dialog->menuSounds_) dialog->menuSounds_->SetEnabled(0, 1);
  if (dialog->commentary_) dialog->commentary_->SetEnabled(0, 1);
}

int32_t OnSoundsChoiceInGame(GenericControl *) {
  PreferencesDialog *dialog = gPreferencesDialog;
  if (!dialog || !dialog->sounds_) return 0;
  if (dialog->sounds_->GetIndex() == 0)
    EnableSoundChoicesInGame(dialog);
  else
    DisableSoundChoicesInGame(dialog);
  return 0;
}

// Writes the choices to the preferences and the sound system, in an order that matters: sounds
// start after their preference is set and shut down before it is cleared, and the music source is
// chosen when both on/off branches are done.
int32_t ApplySoundPreferences(GenericControl *control) {
  PreferencesDialog *dialog = gPreferencesDialog;
  if (!dialog) return 0;
  // A missing choice reads as 0, which is on for the on/off choices and no source for the music.
  auto index = [](DialogChoiceButton *c) { return c ? static_cast<int32_t>(c->GetIndex()) : 0; };
  if (index(dialog->sounds_) == 0) {
    gGolfPrefs.SetGameSounds(1);
    EnsureSoundStarted();
    ResetSoundLoadFailures();
    CreateGameSounds();
    FrontEnd().startRangeAmbience();
  } else {
    FrontEnd().stopAmbienceAndMusic();
    SoundShutdown();
    gGolfPrefs.SetGameSounds(0);
  }
  if (index(dialog->menuSounds_) == 0) {
    gGolfPrefs.SetMenuSounds(1);
    FrontEnd().startRangeAmbience();
  } else {
    FrontEnd().stopAmbienceAndMusic();
    gGolfPrefs.SetMenuSounds(0);
  }
  ApplyMusicChoice(index(dialog->music_));
  gGolfPrefs.SetCommentary(index(dialog->commentary_) == 0 ? 1 : 0);
  gGolfPrefs.Save();
  // Last, after the dialog's choices have been read and saved. Without a control the result is 0.
  dialog->EndDialog(control ? control->Id() : 0);
  return 0;
}

// The animations stay paused until this returns. The result is fetched before the dialog is
// deleted, and 0 is returned when it could not be created.
int32_t RunPreferencesDialog() {
  ScopedAnimationPause pause;
  auto *dialog = new (std::nothrow) PreferencesDialog;
  if (!dialog) return 0;
  const int32_t result = dialog->DoModal();
  if (gPreferencesDialog) {
    delete gPreferencesDialog;
    gPreferencesDialog = nullptr;
  }
  return result;
}
