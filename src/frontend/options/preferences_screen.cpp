/*
 * Builds the front end's preferences screen and carries its choices into the stored preferences,
 * the running sound system and the 3-D set-up. The constructor fills the text lists, sets the
 * choices from gGolfPrefs and asks TDSetup for renderers and resolutions. While the player clicks,
 * handlers reach the screen through gPreferencesScreen and keep dependent choices in step.
 * Continue runs ApplyPreferences, which copies the control indexes into the screen's fields before
 * CommitDisplaySetup reads them. Cancel loads those same fields from gDisplaySetupAtStart and
 * commits again, so both ways out share one path to the set-up.
 */
#include "frontend/options/preferences_screen.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "audio/music/music_source.h"
#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "frontend/frontend_seams.h"
#include "frontend/main_menu.h"
#include "frontend/options/options_dialog_parts.h"
#include "frontend/options/sound_prefs_dialog.h"
#include "game/online/services/login_store.h"
#include "gfx/drovak/tdsetup.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "sys/reg_prefs.h"
#include "sys/registry_key.h"
#include "sys/trace_stage.h"
#include "ui/controls/detail_options.h"
#include "ui/controls/image_button.h"
#include "ui/controls/message_box.h"
#include "ui/controls/push_button.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

int32_t gLayoutOriginX = 0, gLayoutOriginY = 0;
DisplaySetupAtStart gDisplaySetupAtStart = {};
uint32_t gDisplaySetupPending = 1;
// Set by the constructor and cleared by the destructor. The click handlers are passed a control,
// not the screen, so they find the screen here and do nothing when it is null.
PreferencesScreen *gPreferencesScreen = nullptr;

namespace {

constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr int32_t kChoiceX = 375;
// The number of resolution texts after the label. The wrap in FitResolutionToRenderer and the
// bounds in ResolutionText rest on it, and the list needs two entries more, for label and end.
constexpr int32_t kResolutionChoices = 5;

// The accelerator list's label: the set-up's name and a colon.
char gAcceleratorLabel[256] = {};

// The lists of the choices: the label (entry 1), the values, an empty end.
const char *gSoundsList[4] = {};
// One entry longer than the on/off lists, since MP3 adds a third source: label, up to three
// choices, end.
const char *gMusicList[5] = {};
const char *gMenuSoundsList[4] = {};
const char *gCommentaryList[4] = {};
const char *gRememberList[4] = {};
const char *gLanList[4] = {};
const char *gResolutionList[kResolutionChoices + 2] = {};

// Must run before the choices are built on these arrays. In the on/off lists choice 0 is on and
// choice 1 is off, which is why the code tests for index 0 to mean on.
void FillLists(bool mp3) {
  for (int i = 0; i < 3; ++i) {
    gSoundsList[i] = OrEmpty(gSoundsText[i]);
    gMenuSoundsList[i] = OrEmpty(gMenuSoundText[i]);
    gCommentaryList[i] = OrEmpty(gCommentaryText[i]);
    gRememberList[i] = OrEmpty(gRememberInetPasswordText[i]);
    gLanList[i] = OrEmpty(gLanConfigurationText[i]);
  }
  gSoundsList[3] = gMenuSoundsList[3] = gCommentaryList[3] = gRememberList[3] = gLanList[3] = "";
  // Without MP3 entry 3 is already empty, so the list ends after two choices instead of three.
  for (int i = 0; i < 4; ++i) gMusicList[i] = OrEmpty(mp3 ? gMusicText[i] : (i < 3 ? gCDMusicOnlyText[i] : ""));
  gMusicList[4] = "";
  for (int i = 0; i <= kResolutionChoices; ++i) gResolutionList[i] = OrEmpty(gDisplayModeText[i]);
  gResolutionList[kResolutionChoices + 1] = "";
}

// A choice that could not be created counts as index 0, which for the on/off choices means on.
int32_t IndexOf(const ChoiceButton *c) { return c ? static_cast<int32_t>(c->index_) : 0; }

void Redraw(GenericControl *c) {
  if (!c) return;
  c->Erase(0);
  c->Draw(0);
}

void SetIndex(ChoiceButton *c, int32_t index) {
  if (c) c->SetIndex(index);
}

// Callers or the results of several set-up calls together and report once at the end, so a run of
// failures shows one box.
void ReportSetupFailure(int failed) {
  if (failed) ShowMessageBox(OrEmpty(gGameSetupFailed), 1, 0, nullptr, 0, nullptr);
}

// Creates a choice and hands it to the screen. When AddControl refuses it, it is still ours and is
// deleted here. The null returned then, or when memory runs out, is stored by the constructor, so
// code using these members has to test them.
ChoiceButton *AddChoice(PreferencesScreen *screen, int32_t y, const char *const *list, uint16_t id,
                        int32_t (*action)(GenericControl *), const char *help) {
  auto *c = new (std::nothrow) ChoiceButton(kChoiceX, y, list, screen->SizeFont(kFont18), screen, 0, id, kShown,
                                            0xFF000000, kMenuButtonColours.normal);
  if (!c) return nullptr;
  if (screen->AddControl(c) != 0) {
    delete c;
    return nullptr;
  }
  c->SetColours(kMenuButtonColours.normal, kMenuButtonColours.disabled, kMenuButtonColours.focused, kMenuButtonColours.pressed);
  c->shadowColour_ = 0;
  c->SetAction(action);
  screen->SetControlHelp(c, help, -1, -1);
  return c;
}

// The sound the control already holds is released before the menu sound takes its place.
void UseMenuSound(GenericControl *c, int32_t index) {
  if (!c) return;
  c->ReleaseSound();
  c->clickSound_ = GetMenuSound(index);
}

// The LAN protocol as stored by the network screens: 1 TCP/IP, 2 IPX/SPX.
int32_t StoredLanIndex() {
  RegistryKey key(OrEmpty(gNetworkStr), 1);
  uint32_t value = 0;
  const bool read = key.GetDword(OrEmpty(gProtocolStr), &value) == 1;
  key.Close();
  // Anything but the two protocols is the default one.
  return read && (value == 1 || value == 2) ? static_cast<int32_t>(value - 1) : 0;
}

// A text of the set-up into a buffer of its own, always terminated.
template <size_t N>
int ReadSetupText(int (*call)(char *, size_t), char (&buffer)[N]) {
  // Emptied first, so a call that fails without writing leaves an empty name, not stack contents,
  // for the comparisons that follow.
  buffer[0] = '\0';
  const int r = call(buffer, N);
  buffer[N - 1] = '\0';
  return r;
}

}  // namespace

// ---- the screen ---------------------------------------------------------------------------

const char *PreferencesScreen::RendererName(int32_t index) const {
  // Entry 0 of the list is the label, so renderer 0 is entry 1.
  if (!acceleratorList_ || index < 0 || index >= rendererCount_) return "";
  return OrEmpty(acceleratorList_[1 + index]);
}

const char *PreferencesScreen::ResolutionText(int32_t index) const {
  if (!resolutionList_ || index < 0 || index >= kResolutionChoices) return "";
  return OrEmpty(resolutionList_[1 + index]);
}

// The order matters: the lists come before the choices that show them, BuildDisplayChoices before
// the two display choices that use its list and indexes, and FitResolutionToRenderer last because
// it reads and redraws those controls.
PreferencesScreen::PreferencesScreen() : ZelMenu("genback.dct", nullptr, 0, 0, MainArchive(), 0, 0) {
  gPreferencesScreen = this;
  gCurrentScreen = this;
  CopyBackgroundToPage();
  const int32_t ox = gLayoutOriginX, oy = gLayoutOriginY;
  FillLists(gMp3MusicSource.IsAvailable() != 0);
  resolutionList_ = gResolutionList;

  // An area of the background that leads to the main menu. It belongs to the screen once
  // AddControl returns 0; otherwise it is deleted here.
  if (auto *home = new (std::nothrow) HotspotButton(this, kUiKeyEscape, 0, 3, kShown, 0, nullptr)) {
    home->SetRect(50, 20, 260, 190);
    home->SetAction(OpenMainMenu);
    if (AddControl(home) != 0)
      delete home;
    else
      SetControlHelp(home, gGoMainMenuHelp, -1, -1);
  }
  AddMenuText(this, 775, 75, gPrefsTitle, kFont45, kFnpRight, kMenuTitleColours, nullptr, nullptr);
  if (PushButton *sub = AddMenuText(this, 775, 152, gStrChooseFromList, kFont18, kFnpRight, kMenuLabelColours, nullptr,
                                    nullptr))
    sub->shadowColour_ = 0xFFFFFFFF;
  if (PushButton *b = AddMenuText(this, 780 + ox, 555 + oy, DialogStrText(121), kFont26, kFnpRight, kMenuButtonColours,
                                  OnPreferencesContinue, gContinueHelp))
    UseMenuSound(b, 1);
  if (PushButton *b = AddMenuText(this, 12 + ox, 555 + oy, gGameDialogStrings[12], kFont26, kFnpLeft, kMenuButtonColours,
                                  OnPreferencesCancel, gCancelHelp))
    UseMenuSound(b, 2);

  // The rows from here down stand 36 pixels apart, from 200 for the sounds to 488 for the 3-D
  // options.
  sounds_ = AddChoice(this, oy + 200, gSoundsList, 10, OnSoundsChoice, gSoundsHelp);
  music_ = AddChoice(this, oy + 236, gMusicList, 11, NullClickHandler, gMusicHelp);
  menuSounds_ = AddChoice(this, oy + 272, gMenuSoundsList, 12, NullClickHandler, gMenuSoundsHelp);
  commentary_ = AddChoice(this, oy + 308, gCommentaryList, 13, nullptr, gCommentaryHelp);
  SetIndex(sounds_, gGolfPrefs.GetGameSounds() ? 0 : 1);
  // The list order is 0 neither, 1 CD, 2 MP3; MP3 wins if both preferences are set.
  SetIndex(music_, gGolfPrefs.GetMp3Music() ? 2 : gGolfPrefs.GetCdMusic() ? 1 : 0);
  SetIndex(menuSounds_, gGolfPrefs.GetMenuSounds() ? 0 : 1);
  SetIndex(commentary_, gGolfPrefs.GetCommentary() ? 0 : 1);
  if (gGolfPrefs.GetGameSounds())
    EnableSoundChoices(this);
  else
    DisableSoundChoices(this);

  rememberLogin_ = AddChoice(this, oy + 344, gRememberList, 14, nullptr, gRememberInetPasswordHelp);
  SetIndex(rememberLogin_, gGolfPrefs.GetSaveLogin() ? 0 : 1);
  lanProtocol_ = AddChoice(this, oy + 380, gLanList, 15, nullptr, gLANListHelpStr);
  SetIndex(lanProtocol_, StoredLanIndex());

  // Also sets resolutionIndex_ and rendererIndex_ from the set-up, which the SetIndex calls below
  // need.
  BuildDisplayChoices(this);
  resolution_ = AddChoice(this, oy + 416, resolutionList_, 16, OnDisplayChoice, gDisplayHelp);
  SetIndex(resolution_, resolutionIndex_);
  accelerator_ = AddChoice(this, oy + 452, acceleratorList_, 17, OnAcceleratorChoice, g3dAccelHelp);
  SetIndex(accelerator_, rendererIndex_);
  threeDOptions_ = AddMenuText(this, kChoiceX, oy + 488, DialogStrText(45), kFont18, kFnpLeft, kMenuButtonColours,
                               OnThreeDOptions, g3dOptionsHelp[1]);
  if (threeDOptions_) UseMenuSound(threeDOptions_, 1);
  FitResolutionToRenderer(this, 0);
}

PreferencesScreen::~PreferencesScreen() {
  // The screen is going in a switch: a box here would stand over the next
  // screen, and the set-up holds nothing a failed release could lose.
  TDSetup().release();
  // Just the array of pointers is owned here: the names lie in text_ and the label is a static
  // buffer.
  delete[] acceleratorList_;
  acceleratorList_ = nullptr;
  // Left alone if another screen has already put itself there.
  if (gPreferencesScreen == this) gPreferencesScreen = nullptr;
}

// The base class sees the key first, so a key it handles does not reach Cancel or Continue below.
int32_t PreferencesScreen::OnKeyDown(uint32_t key) {
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEscape) {
    OnPreferencesCancel(nullptr);
    return 1;
  }
  if (key == kUiKeyEnter) {
    OnPreferencesContinue(nullptr);
    return 1;
  }
  return 0;
}

void PreferencesScreen::DrawAll(int32_t present) { UiScreen::DrawAll(present); }

void PreferencesScreen::Show(int32_t present) { ZelMenu::Show(present); }

// The old screen is deleted before the new one is built, and gCurrentScreen is null in between so
// that nothing finds the deleted one. If memory runs out it stays null. The previous suspension
// state is put back at the end, not simply cleared, so a caller that had already suspended the
// animations keeps them so.
void OpenPreferencesScreen() {
  const uint32_t suspended = AnimationsSuspended();
  SetAnimationsSuspended(1);
  JW_WaitForClick();
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  auto *screen = new (std::nothrow) PreferencesScreen;
  gCurrentScreen = screen;
  if (screen) screen->Show(0);
  JW_AddDirtyRect(&gScreenRect);
  TraceStage("preferences");
  SetAnimationsSuspended(suspended);
}

// ---- the display choices ------------------------------------------------------------------

void BuildDisplayChoices(PreferencesScreen *screen) {
  if (!screen) return;
  int failed = 0;
  char *text = screen->text_;
  const size_t size = PreferencesScreen::kTextBufferSize;
  // text_ serves twice: first it carries the program folder to init, then it is cleared to receive
  // the names.
  std::snprintf(text, size, "%s", PLAT_ProgramFolder().c_str());
  failed |= TDSetup().init(text);
  std::memset(text, 0, size);
  failed |= TDSetup().getRenderOptions(text, size);
  // The names run up to an empty one, and never past the buffer.
  text[size - 1] = '\0';
  int32_t n = 0;
  // The names lie one after another, each with its own terminator. With "A", "BC" and an empty end
  // the offsets are 0, 2 and 5, so n is 2.
  for (size_t at = 0; at < size && text[at]; at += std::strlen(text + at) + 1) ++n;
  delete[] screen->acceleratorList_;
  // Two more than the names, for the label and the closing null: two names need four entries.
  screen->acceleratorList_ = new const char *[static_cast<size_t>(n) + 2];
  std::snprintf(gAcceleratorLabel, sizeof gAcceleratorLabel, "%s:", OrEmpty(gStr3DSetup));
  screen->acceleratorList_[0] = gAcceleratorLabel;
  size_t at = 0;
  for (int32_t i = 0; i < n; ++i, at += std::strlen(text + at) + 1) screen->acceleratorList_[1 + i] = text + at;
  screen->acceleratorList_[1 + n] = nullptr;
  screen->rendererCount_ = n;

  char renderer[PreferencesScreen::kNameBufferSize];
  char resolution[PreferencesScreen::kNameBufferSize];
  failed |= ReadSetupText(TDSetup().getCurrentRenderer, renderer);
  failed |= ReadSetupText(TDSetup().getCurrentResolution, resolution);
  // Index 0 stands when the set-up's current name is not in the list; the resolution below does
  // the same.
  screen->rendererIndex_ = 0;
  for (int32_t i = 0; i < n; ++i)
    if (strcasecmp(screen->RendererName(i), renderer) == 0) {
      screen->rendererIndex_ = i;
      break;
    }
  screen->resolutionIndex_ = 0;
  for (int32_t i = 0; i < kResolutionChoices; ++i)
    if (strcasecmp(screen->ResolutionText(i), resolution) == 0) {
      screen->resolutionIndex_ = i;
      break;
    }
  // Taken once, on the first visit. Taking it again later would hide a change that still waits for
  // a restart, and Cancel would have nothing older to go back to.
  if (gDisplaySetupPending) {
    gDisplaySetupPending = 0;
    const DetailSettings &d = CurrentDetailSettings();
    gDisplaySetupAtStart = {screen->resolutionIndex_, screen->rendererIndex_, *d.fogDensity, *d.d3dDevice,
                            *d.objectDetail, *d.terrainDetail};
  }
  ReportSetupFailure(failed);
}

// Runs when game sounds are switched on and at the opening if they are on. It sets the dependent
// choices from the preferences and then lets them be clicked again.
void EnableSoundChoices(PreferencesScreen *screen) {
  if (!screen) return;
  SetIndex(screen->music_, gGolfPrefs.GetMp3Music() ? 2 : gGolfPrefs.GetCdMusic() ? 1 : 0);
  // This is the stored preference, not the choice just clicked. When sounds were stored as off,
  // menu sounds and commentary are switched on along with them, so the two tests below move both
  // choices to on.
  if (!gGolfPrefs.GetGameSounds()) {
    gGolfPrefs.SetMenuSounds(1);
    gGolfPrefs.SetCommentary(1);
  }
  // A stored off needs no step, because the choice already stands at index 1, from the constructor
  // or from DisableSoundChoices.
  if (gGolfPrefs.GetMenuSounds()) SetIndex(screen->menuSounds_, 0);
  if (gGolfPrefs.GetCommentary()) SetIndex(screen->commentary_, 0);
  for (ChoiceButton *c : {screen->music_, screen->menuSounds_, screen->commentary_})
    if (c) c->SetEnabled(1, 1);
}

// Moves the choices to their off positions as well as disabling them. ApplyPreferences reads those
// indexes later, so sounds off also gives no music source, no menu sounds and no commentary.
void DisableSoundChoices(PreferencesScreen *screen) {
  if (!screen) return;
  SetIndex(screen->music_, 0);
  SetIndex(screen->menuSounds_, 1);
  SetIndex(screen->commentary_, 1);
  for (ChoiceButton *c : {screen->music_, screen->menuSounds_, screen->commentary_})
    if (c) c->SetEnabled(0, 1);
}

int32_t OnSoundsChoice(GenericControl *) {
  PreferencesScreen *screen = gPreferencesScreen;
  if (!screen) return 0;
  if (IndexOf(screen->sounds_) == 0)
    EnableSoundChoices(screen);
  else
    DisableSoundChoices(screen);
  return 0;
}

// To ask for a renderer's resolutions it has to be made the current one, and it stays current on
// return. The caller must remember the earlier renderer and put it back. An empty text does not
// match, because the scan stops at the first empty entry.
bool RendererSupportsResolution(PreferencesScreen *screen, const char *text, int *failed) {
  if (!screen || !text) return false;
  int f = TDSetup().setCurrentRenderer(screen->RendererName(IndexOf(screen->accelerator_)));
  char sizes[PreferencesScreen::kResolutionBufferSize];
  std::memset(sizes, 0, sizeof sizes);
  f |= TDSetup().getResolutionOptions(sizes, sizeof sizes);
  sizes[sizeof sizes - 1] = '\0';
  if (failed) *failed |= f;
  for (size_t at = 0; at < sizeof sizes && sizes[at]; at += std::strlen(sizes + at) + 1)
    if (strcasecmp(sizes + at, text) == 0) return true;
  return false;
}

// Moves the resolution choice on until the chosen renderer offers it, trying the set-up with that
// renderer and then restoring the one it had. A resolution that is already offered is kept.
void FitResolutionToRenderer(PreferencesScreen *screen, int32_t direction) {
  if (!screen) return;
  int failed = 0;
  const int32_t start = IndexOf(screen->resolution_);
  int32_t i = start;
  char remembered[PreferencesScreen::kNameBufferSize];
  // Has to be read before the loop, whose first test already changes the current renderer.
  failed |= ReadSetupText(TDSetup().getCurrentRenderer, remembered);
  int wraps = 0;
  // The second wrap ends the search when nothing fits. Going forward from 3 with no match it tries
  // 3, 4, wraps to 0, runs to 4 and wraps again, so every choice has been tried.
  while (wraps < 2 && !RendererSupportsResolution(screen, screen->ResolutionText(i), &failed)) {
    if (direction == 1) {
      if (++i > kResolutionChoices - 1) i = 0, ++wraps;
    } else {
      if (--i < 0) i = kResolutionChoices - 1, ++wraps;
    }
  }
  // Saved while the tried renderer is still current, so that the hardware flag is read before the
  // earlier renderer returns. The flag decides whether the 3-D options can be clicked.
  failed |= TDSetup().saveSettings();
  uint32_t hardware = 0;
  if (ReadRegPref(kRegHardwareAcceleration, &hardware) == 0 && screen->threeDOptions_) {
    screen->threeDOptions_->SetEnabled(hardware != 0 ? 1 : 0, 0);
    Redraw(screen->threeDOptions_);
  }
  // The trial is undone and saved again; the player's renderer is written for good in
  // CommitDisplaySetup.
  failed |= TDSetup().setCurrentRenderer(remembered);
  failed |= TDSetup().saveSettings();
  if (wraps >= 2) i = 0;
  if (i != start && screen->resolution_) {
    screen->resolution_->SetIndex(i);
    Redraw(screen->resolution_);
  }
  ReportSetupFailure(failed);
}

int32_t OnDisplayChoice(GenericControl *) {
  FitResolutionToRenderer(gPreferencesScreen, 1);
  return 0;
}

int32_t OnAcceleratorChoice(GenericControl *) {
  PreferencesScreen *screen = gPreferencesScreen;
  if (!screen) return 0;
  screen->rendererIndex_ = IndexOf(screen->accelerator_);
  FitResolutionToRenderer(screen, 0);
  return 0;
}

// Works from rendererIndex_ and resolutionIndex_, not from the controls, so callers must set both
// fields first.
void CommitDisplaySetup(PreferencesScreen *screen) {
  if (!screen) return;
  int failed = 0;
  char current[PreferencesScreen::kNameBufferSize];
  failed |= ReadSetupText(TDSetup().getCurrentRenderer, current);
  const char *chosen = screen->RendererName(screen->rendererIndex_);
  // Must be compared before setCurrentRenderer overwrites the current one. A change of renderer
  // sets the game defaults.
  if (strcasecmp(chosen, current) != 0) gGolfPrefs.SetGameDefaults();
  failed |= TDSetup().setCurrentRenderer(chosen);
  failed |= TDSetup().setCurrentResolution(screen->ResolutionText(screen->resolutionIndex_));
  failed |= TDSetup().saveSettings();
  ReportSetupFailure(failed);
}

// ---- applying -------------------------------------------------------------------------------

void ApplyPreferences(PreferencesScreen *screen) {
  if (!screen) return;
  screen->rendererIndex_ = IndexOf(screen->accelerator_);
  screen->resolutionIndex_ = IndexOf(screen->resolution_);
  gDisplayModeIndex = screen->resolutionIndex_;
  CommitDisplaySetup(screen);

  // The preference is set before the sound system starts, and in the other branch cleared after it
  // has shut down.
  if (IndexOf(screen->sounds_) == 0) {
    gGolfPrefs.SetGameSounds(1);
    EnsureSoundStarted();
    ResetSoundLoadFailures();
    CreateGameSounds();
  } else {
    FrontEnd().stopAmbienceAndMusic();
    SoundShutdown();
    gGolfPrefs.SetGameSounds(0);
  }
  if (IndexOf(screen->menuSounds_) == 0) {
    gGolfPrefs.SetMenuSounds(1);
    if (gMusicSource) gMusicSource->Update();
  } else {
    FrontEnd().stopAmbienceAndMusic();
    gGolfPrefs.SetMenuSounds(0);
    if (gMusicSource) gMusicSource->Stop();
  }
  // Comes after the sound branches because it may replace gMusicSource, and it ends by updating
  // whichever source is then in use.
  ApplyMusicChoice(IndexOf(screen->music_));
  gGolfPrefs.SetCommentary(IndexOf(screen->commentary_) == 0 ? 1 : 0);

  if (IndexOf(screen->rememberLogin_) == 0) {
    gGolfPrefs.SetSaveLogin(1);
  } else {
    // The kept login goes through the one store that keeps it.
    EraseLogin();
    gGolfPrefs.SetSaveLogin(0);
  }
  {
    RegistryKey network(OrEmpty(gNetworkStr), 1);
    // StoredLanIndex takes off the 1 added here: index 1 is stored as 2 and read back as index 1.
    network.SetDword(OrEmpty(gProtocolStr), static_cast<uint32_t>(IndexOf(screen->lanProtocol_) + 1));
    network.Close();
  }
  gGolfPrefs.Save();
}

// Compares with the state of the first visit, not with the last one applied, so going back to the
// starting values needs no restart.
bool DisplayChangeNeedsRestart(const PreferencesScreen *screen) {
  if (!screen) return false;
  const DetailSettings &d = CurrentDetailSettings();
  const DisplaySetupAtStart &s = gDisplaySetupAtStart;
  if (*d.d3dDevice != s.cardSetting || *d.objectDetail != s.objectDetail || *d.terrainDetail != s.terrainDetail)
    return true;
  // Only a step up counts, and only to index 2 or above: from 0 to 1 or from 3 to 2 needs no
  // restart, from 1 to 3 does.
  if (screen->resolutionIndex_ > s.resolution && screen->resolutionIndex_ > 1) return true;
  return screen->rendererIndex_ != s.renderer;
}

int32_t OnPreferencesContinue(GenericControl *) {
  PreferencesScreen *screen = gPreferencesScreen;
  if (!screen) return 0;
  ApplyPreferences(screen);
  if (DisplayChangeNeedsRestart(screen)) {
    // An answer of 0 relaunches the program; any other goes on to the main menu with the new
    // set-up already saved.
    const int32_t answer = ShowMessageBox(OrEmpty(gMustRestartStr), 4, 0, nullptr, 0, "aurora12.ffn");
    // This run keeps the mode it started with; the new one is the next run's.
    if (gDisplayModeIndex > gDisplaySetupAtStart.resolution) gDisplayModeIndex = gDisplaySetupAtStart.resolution;
    if (answer == 0) FrontEnd().relaunchProgram();
  }
  OpenMainMenu(nullptr);
  return 0;
}

// Writes the starting display state through the same commit as Continue, since the 3-D options
// button may have applied a different one during the visit.
int32_t OnPreferencesCancel(GenericControl *) {
  PreferencesScreen *screen = gPreferencesScreen;
  if (!screen) return 0;
  const DisplaySetupAtStart &s = gDisplaySetupAtStart;
  gDisplayModeIndex = s.resolution;
  screen->resolutionIndex_ = s.resolution;
  screen->rendererIndex_ = s.renderer;
  CommitDisplaySetup(screen);
  // The settings are reached through pointers, so these assignments change the live values. They
  // follow the commit, which can set the game defaults, and are then saved.
  const DetailSettings &d = CurrentDetailSettings();
  *d.fogDensity = s.fogDensity;
  *d.d3dDevice = s.cardSetting;
  *d.objectDetail = s.objectDetail;
  *d.terrainDetail = s.terrainDetail;
  SaveDetailPrefs();
  OpenMainMenu(nullptr);
  return 0;
}

// The choices are applied before the detail screen opens, so it finds the chosen renderer in the
// set-up. gDisplaySetupAtStart is not touched, and a later Continue still compares with the first
// state.
int32_t OnThreeDOptions(GenericControl *) {
  ApplyPreferences(gPreferencesScreen);
  OpenDetailOptionsScreen();
  return 0;
}
