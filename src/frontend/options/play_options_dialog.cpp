/*
 * Shows and edits the current golfer's playing options in a modal dialog, then brings the game
 * into line with what changed. The constructor builds the rows, decides from the game mode, the
 * network game and the golfer which may be changed, and loads them from the golfer's record.
 * PlayOptionsAction receives the controls' events; a change of level loads a preset, while a
 * change of most other rows turns the level to custom. OK writes the rows back into the record,
 * and after the dialog is gone AfterPlayOptions compares the record with gPlayOptionsOld, the
 * values saved on opening.
 */
#include "frontend/options/play_options_dialog.h"

#include <strings.h>

#include <initializer_list>
#include <new>

#include "frontend/options/options_dialog_parts.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_screen.h"
#include "hud/info/golfer_inset.h"
#include "hud/settings_menu.h"
#include "hud/setup/shot_bar.h"
#include "scene/anims/flag_anim.h"
#include "ui/game_text.h"

// One list per choice row, in id order from kPlayLevel on. The rows hold pointers into it, so
// FillSwingList can change the swing texts of an open dialog in place.
const char *gPlayOptionLists[kPlayOptionListCount][kPlayOptionListSize] = {};
// A global rather than a member because it is read after the dialog has been deleted.
PlayOptionsOldValues gPlayOptionsOld = {};

namespace {

constexpr int32_t kModeTournament = 2, kModeStrokePlay = 0, kModePractice = 1, kModeRange = 11, kModeSeason = 13,
                  kModeTeamCup = 15;
// Values of the golfer's level, which are also indexes of the level row. Levels 0 to 3 have
// presets; 4 means the rows were set one by one.
constexpr int32_t kCustom = 4, kOneClick = 3;
constexpr int kHandicaps = 19;

PlayOptionsDialog *gOpenDialog = nullptr;

GolfPlayer *Player() { return gCurrentPlayer; }
// Points into the current player, so changes through it are changes to the golfer; null without a
// player.
GolferRecord *Record() { return gCurrentPlayer ? &gCurrentPlayer->record : nullptr; }
int32_t GameMode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }
// True in a network game, where most rows are locked.
bool TurnOrder() { return gCurrentGame && gCurrentGame->IsNetworkGame(); }
bool SeasonOrCup() { return GameMode() == kModeSeason || GameMode() == kModeTeamCup; }
// A stroke game's tap-ins may be taken unless the mode turned its shot
// options on (the tournaments and the online modes play every putt out).
bool TapInsAllowed() { return !gCurrentGame || gCurrentGame->allowShotOptions == 0; }
// Without a game there is nothing to forbid them.
bool MulligansAllowed() { return !gCurrentGame || gCurrentGame->allowMulligans != 0; }

// The id must be kPlayLevel or above; it is not checked here.
const char **List(int id) { return gPlayOptionLists[id - kPlayLevel]; }

// The label, the values, a closing entry and nulls. Values stop two slots before the end, which
// keeps room for the closing entry and at least one null; any beyond that are dropped. The closing
// entry is dialog text 1 or, with endWithEntry1 false, an empty text.
void FillList(int id, const char *label, std::initializer_list<const char *> values, bool endWithEntry1) {
  const char **list = List(id);
  int n = 0;
  list[n++] = OrEmpty(label);
  for (const char *v : values)
    if (n < kPlayOptionListSize - 2) list[n++] = OrEmpty(v);
  if (endWithEntry1) list[n++] = DialogStrText(1);
  else list[n++] = "";
  while (n < kPlayOptionListSize) list[n++] = nullptr;
}

// The swing type offers the one-click swing alone at level 3.
void FillSwingList(bool oneClick) {
  // The null goes right behind the closing "", so texts left over from a longer list are cut off
  // when three-click and pro touch give way to one-click.
  const char **list = List(kPlaySwingType);
  list[0] = OrEmpty(SwingTypeStr);
  if (oneClick) {
    list[1] = OrEmpty(g1ClickSetting);
    list[2] = "";
    list[3] = nullptr;
  } else {
    list[1] = OrEmpty(ThreeClickStr);
    list[2] = OrEmpty(ProTouchStr);
    list[3] = "";
    list[4] = nullptr;
  }
}

void FillLists(bool oneClick) {
  auto d = DialogStrText;
  FillList(kPlayLevel, d(3), {d(4), d(5), d(6), d(7), d(8)}, true);
  FillList(kPlayShaft, d(9), {d(10), d(11), d(12)}, true);
  // The chosen index is stored directly as the golfer's tee, so the order of these texts fixes
  // what each stored number means.
  FillList(kPlayTees, d(13), {d(16), d(14), d(15), d(17)}, true);
  FillList(kPlayTapIns, d(20), {d(21), d(22)}, true);
  FillList(kPlayRiskMeter, d(26), {d(21), d(22)}, true);
  FillList(kPlayPowerGuide, d(28), {d(21), d(22)}, true);
  FillList(kPlayTargetingArc, d(77), {d(78), d(79)}, true);
  FillList(kPlayClubCaddie, gClubCaddieStr, {d(21), d(22)}, true);
  FillList(kPlayGreenReader, gGreenReaderStr, {d(21), d(22)}, true);
  FillList(kPlayPuttingArrow, d(30), {d(21), d(22)}, true);
  FillList(kPlayPuttingCaddie, d(29), {d(21), d(22)}, true);
  FillList(kPlayMulligans, d(18), {d(21), d(22), d(19)}, true);
  // Called without values just for the label and the nulls. The closing text it puts in slot 1 is
  // overwritten below: the numbers take slots 1 to 19, the closing text slot 20 and the null slot
  // 21.
  FillList(kPlayHandicap, d(103), {}, true);
  const char **handicap = List(kPlayHandicap);
  for (int i = 0; i < kHandicaps; ++i) handicap[1 + i] = OrEmpty(gCountingNumbersStr[i]);
  handicap[1 + kHandicaps] = DialogStrText(1);
  handicap[2 + kHandicaps] = nullptr;
  FillList(kPlayCourseManagement, gCourseManagementStr, {gOffStr, gOnStr}, false);
  FillSwingList(oneClick);
}

// A row that could not be created is passed over.
void SetEnabled(PlayOptionsDialog *dialog, int id, bool on, bool redraw = false) {
  if (GenericControl *c = dialog->controls_[id]) c->SetEnabled(on ? 1 : 0, redraw ? 1 : 0);
}

// The choice's values counted again after its list changed in place.
void RecountChoices(DialogChoiceButton *choice) {
  if (choice) choice->RefreshChoices();
}

}  // namespace

// ---- the swing restriction and the golfer ---------------------------------------------------

uint32_t SwingRestriction() {
  // Bits 4 to 7 of the network game's options: 0x25 gives 2. Without the service the result is 0,
  // no restriction.
  const uint32_t options = gGameModeServices.netGameOptions ? gGameModeServices.netGameOptions() : 0;
  return (options >> 4) & 15u;
}
// 0 leaves both swings open, 1 the click alone and 2 the mouse alone; any higher value fails both
// tests.
bool SwingRestrictionAllowsMouse() { return SwingRestriction() == 0 || SwingRestriction() == 2; }
bool SwingRestrictionAllowsClick() { return SwingRestriction() == 0 || SwingRestriction() == 1; }

// A golfer counts as the user's own unless the name matches a built-in one, upper and lower case
// being alike. Without a current golfer the answer is true.
bool IsCurrentGolferUserGolfer() {
  const GolferRecord *r = Record();
  if (!r) return true;
  // The names are fixed-size fields that may fill their whole length without a terminator, so each
  // is copied into a zeroed buffer one byte longer before it is compared.
  char name[sizeof r->name + 1] = {};
  for (size_t i = 0; i < sizeof r->name && r->name[i]; ++i) name[i] = r->name[i];
  for (int g = 0; g < kRosterGolfers; ++g) {
    char builtIn[sizeof GolferRoster.displayNames[g] + 1] = {};
    for (size_t i = 0; i < sizeof GolferRoster.displayNames[g] && GolferRoster.displayNames[g][i]; ++i)
      builtIn[i] = GolferRoster.displayNames[g][i];
    // Empty roster names are skipped; otherwise a golfer with no name would pass for a built-in
    // one.
    if (builtIn[0] && strcasecmp(name, builtIn) == 0) return false;
  }
  return true;
}

// ---- the dialog ----------------------------------------------------------------------------

PlayOptionsDialog::PlayOptionsDialog()
    : ZelDialog(UiArtArchive(), "bkdialog.fsh", (gScreenWidth - OptionsDialogWidth()) / 2,
                (gScreenHeight - OptionsDialogHeight()) / 2, 0, "aurora16.ffn", OptionsDialogWidth(),
                OptionsDialogHeight()) {
  const int32_t w = width_;
  scale_ = static_cast<float>(w) / 640.0f;
  titleScale_ = scale_;
  auto s = [this](float v) { return static_cast<int32_t>(v * scale_); };
  title_ = OrEmpty(gSettingsListStr[6]);
  centreTitles_ = 1;
  titleColour_ = 0xFF000000;
  const GolferRecord *r = Record();
  // Needed before the lists are filled, as the level decides which swing texts are offered.
  level_ = r ? r->level : 0;
  FillLists(level_ == kOneClick);

  controls_[kPlayCancel] =
      AddOptionsButton(this, s(400), s(364), gGameDialogStrings[12], kPlayCancel, 2, gCancelHelp, PlayOptionsAction);
  controls_[kPlayOk] =
      AddOptionsButton(this, s(240), s(364), gGameDialogStrings[10], kPlayOk, 1, gContinueHelp, PlayOptionsAction);
  // The starting state of all the rows. The steps after the loop override it one row at a time,
  // and the later ones win, so their order matters.
  const bool open = !TurnOrder() && GameMode() != kModeTournament;
  for (int id = kPlayLevel; id < kPlayControlCount; ++id) {
    int32_t x, y;
    if (id == kPlayLevel) {
      x = static_cast<int32_t>((IsLanguage5() ? 0.6f : 0.5f) * static_cast<float>(w));
      y = s(112);
    } else if (id <= kPlayClubCaddie) {
      // Left column. The right one below uses 24 * id - 90, which is 24 * (id - 7) + 78, so a row
      // there stands level with the left row whose id is seven lower.
      x = static_cast<int32_t>(0.3f * static_cast<float>(w));
      y = s(static_cast<float>(24 * id + 78));
    } else {
      x = static_cast<int32_t>(0.75f * static_cast<float>(w));
      y = s(static_cast<float>(24 * id - 90));
    }
    controls_[id] = AddOptionsChoice(this, x, y, List(id), static_cast<uint16_t>(id), PlayOptionsAction);
    SetEnabled(this, id, open);
  }

  const int32_t mode = GameMode();
  if (!TurnOrder()) {
    // Modes 2 to 4 and 6 to 11 settle the tees themselves; modes 0, 1 and 5 and those from 12 on
    // leave them to the player.
    const bool fixedTees = (mode >= 2 && mode <= 4) || (mode >= 6 && mode <= 11);
    SetEnabled(this, kPlayTees, !fixedTees);
    if (mode == kModeRange) SetEnabled(this, kPlayCourseManagement, false);
  }
  SetEnabled(this, kPlayRiskMeter, !TurnOrder());
  // Does not depend on the starting state: even in a network game the swing type may be changed,
  // provided the game sets no restriction and the golfer is not at the one-click level.
  SetEnabled(this, kPlaySwingType, level_ != kOneClick && SwingRestriction() == 0);
  // Handicap is shown for information and cannot be changed here.
  SetEnabled(this, kPlayHandicap, false);
  SetEnabled(this, kPlayTapIns, !TurnOrder() && TapInsAllowed());
  SetEnabled(this, kPlayMulligans, !TurnOrder() && MulligansAllowed());
  // The swing type, the green reader and the handicap are not in this list, so they keep the state
  // given above even for a built-in golfer.
  static constexpr int kLockedForBuiltIn[] = {kPlayLevel,        kPlayShaft,         kPlayTees,
                                              kPlayRiskMeter,    kPlayTargetingArc,  kPlayClubCaddie,
                                              kPlayPowerGuide,   kPlayPuttingArrow,  kPlayPuttingCaddie,
                                              kPlayCourseManagement, kPlayMulligans, kPlayTapIns};
  // After the mode's rules, so that a lock here takes back anything they enabled.
  if (!IsCurrentGolferUserGolfer()) {
    for (int id : kLockedForBuiltIn) SetEnabled(this, id, false);
  } else if (SeasonOrCup()) {
    // The tour and the cup keep the golfer as entered; mulligans and tap-ins
    // follow the mode's own flags.
    for (int id : kLockedForBuiltIn)
      if (id != kPlayMulligans && id != kPlayTapIns) SetEnabled(this, id, false);
  }
  // Must follow the enabling, because InitChoices looks at whether the risk meter row is enabled.
  InitChoices();
  gOpenDialog = this;
}

PlayOptionsDialog::~PlayOptionsDialog() {
  if (gOpenDialog == this) gOpenDialog = nullptr;
}

void PlayOptionsDialog::Show(int32_t present) {
  // The texts are drawn over the finished background and controls, then the whole frame is marked
  // for the screen.
  DrawAll(present);
  DrawTexts();
  JW_AddDirtyRect(&frame_);
}

// Ids below kPlayLevel, such as those of OK and Cancel, give null, since the cast is right for
// choice rows alone.
DialogChoiceButton *PlayOptionsDialog::Choice(int id) const {
  return id >= kPlayLevel && id < kPlayControlCount ? static_cast<DialogChoiceButton *>(controls_[id]) : nullptr;
}
// A missing row reads as 0.
int32_t PlayOptionsDialog::Index(int id) const {
  DialogChoiceButton *c = Choice(id);
  return c ? static_cast<int32_t>(c->GetIndex()) : 0;
}
void PlayOptionsDialog::SetChoice(int id, int32_t index) {
  if (DialogChoiceButton *c = Choice(id)) c->SetIndex(index);
}
// Asks the control itself, so it reflects any later SetEnabled; a missing control counts as
// disabled.
bool PlayOptionsDialog::Enabled(int id) const {
  return controls_[id] && (controls_[id]->Flags() & kUiEnabled) != 0;
}

// Loads the rows from the record and takes the snapshot for AfterPlayOptions. Without a golfer
// both are left as they are.
void PlayOptionsDialog::InitChoices() {
  const GolferRecord *r = Record();
  if (!r) return;
  // A level above custom is shown, and remembered, as 0.
  const int32_t level = r->level <= kCustom ? r->level : 0;
  SetChoice(kPlayLevel, level);
  // The row lists the shafts in another order than their stored numbers: 1 is index 0, 2 is index
  // 1 and 0 is index 2. kShaftByIndex in ApplyPlayOptions is the reverse and must change along
  // with this.
  SetChoice(kPlayShaft, r->shaft == 0 ? 2 : r->shaft == 1 ? 0 : 1);
  SetChoice(kPlayTees, r->tee);
  SetChoice(kPlayTapIns, (r->flags & kGolferTapIns) && TapInsAllowed() ? 1 : 0);
  const uint8_t mulligans = r->GetMulliganMode();
  // The golfer's mulligan mode is itself the index; where the game forbids mulligans the row shows
  // 0 whatever is stored.
  SetChoice(kPlayMulligans, mulligans != 0 && MulligansAllowed() ? mulligans : 0);
  SetChoice(kPlayHandicap, static_cast<int32_t>(r->handicap));
  SetChoice(kPlayCourseManagement, r->courseManagement ? 1 : 0);
  // One-click has a single swing text and a fixed power guide, so both rows are locked.
  if (level == kOneClick) {
    SetChoice(kPlaySwingType, 0);
    SetEnabled(this, kPlaySwingType, false);
    SetEnabled(this, kPlayPowerGuide, false);
  } else {
    SetChoice(kPlaySwingType, r->swingType == kSwingProTouch ? 1 : 0);
  }
  SetChoice(kPlayPowerGuide, r->powerGuide ? 1 : 0);
  SetChoice(kPlayTargetingArc, r->targetingArc == 2 ? 1 : 0);
  SetChoice(kPlayClubCaddie, r->clubCaddie ? 1 : 0);
  SetChoice(kPlayGreenReader, r->greenReader ? 1 : 0);
  SetChoice(kPlayPuttingCaddie, (r->flags & kGolferPuttingCaddie) ? 1 : 0);
  // A locked row shows off even if the golfer has the meter. ApplyPlayOptions skips the row when
  // it is locked, so the stored flag survives.
  SetChoice(kPlayRiskMeter, (r->flags & kGolferRiskMeter) && Enabled(kPlayRiskMeter) ? 1 : 0);
  SetChoice(kPlayPuttingArrow, (r->flags & kGolferPuttingArrow) ? 1 : 0);
  puttingArrow_ = (r->flags & kGolferPuttingArrow) ? 1 : 0;
  gPlayOptionsOld = {level, r->shaft, r->tee, r->targetingArc, r->powerGuide,
                     static_cast<int32_t>(r->clubCaddie), static_cast<int32_t>(r->greenReader), r->swingType};
}

// ---- reacting to the controls ----------------------------------------------------------------

void PlayOptionsSetLevel(PlayOptionsDialog *dialog, int32_t level) {
  // Brings the dialog into line with a level: the swing list, the swing and power rows, and course
  // management. A call with custom means that some other row was changed.
  if (!dialog) return;
  // When the level row itself was changed, this already equals the new level; otherwise it is the
  // level before the change.
  const int32_t current = dialog->Index(kPlayLevel);
  if (current == kCustom && level == kCustom) return;
  DialogChoiceButton *swing = dialog->Choice(kPlaySwingType);
  DialogChoiceButton *power = dialog->Choice(kPlayPowerGuide);
  // Testing the current level too makes one-click sticky: changing, say, the shaft asks for
  // custom, but the level stays at 3 until the level row is moved.
  if (current == kOneClick || level == kOneClick) {
    FillSwingList(true);
    // The list now has fewer values, so they are counted again before an index is set.
    RecountChoices(swing);
    dialog->SetChoice(kPlayLevel, kOneClick);
    if (swing) {
      swing->SetEnabled(0, 0);
      swing->SetIndex(0);
      RedrawControl(swing);
    }
    if (power) {
      power->SetEnabled(0, 0);
      // One-click is played with the power guide on, and the row is locked that way.
      power->SetIndex(1);
      RedrawControl(power);
    }
    dialog->SetChoice(kPlayCourseManagement, 1);
    return;
  }
  FillSwingList(false);
  RecountChoices(swing);
  // In the season and cup modes a changed row does not turn the level to custom.
  if (!(level == kCustom && SeasonOrCup())) dialog->SetChoice(kPlayLevel, level);
  // Under a network swing restriction the swing and power rows stay as they are.
  if (SwingRestriction() == 0) {
    if (swing) swing->SetEnabled(1, 0);
    if (!SeasonOrCup() && !TurnOrder() && IsCurrentGolferUserGolfer() && power) {
      power->SetEnabled(1, 0);
      RedrawControl(power);
    }
  }
  RedrawControl(swing);
  // Level 2 has course management off, 0 and 1 have it on. Custom leaves the player's choice
  // alone.
  if (level != kCustom) dialog->SetChoice(kPlayCourseManagement, level == 2 ? 0 : 1);
}

// The result tells the caller whether the dialog must be redrawn.
bool PlayOptionsOnChoiceChanged(PlayOptionsDialog *dialog, GenericControl *, int id) {
  if (!dialog) return false;
  switch (id) {
    case kPlayLevel: {
      const int32_t level = dialog->Index(kPlayLevel);
      // Loads the nine preset rows of the level. Custom has no presets, and the range test also
      // keeps the index inside the table. PlayOptionsSetLevel runs afterwards, so what it sets has
      // the last word.
      if (level >= 0 && level < kCustom)
        for (int k = 0; k < 9; ++k) dialog->SetChoice(kPlayPresetIds[k], kPlayLevelPresets[level][k]);
      PlayOptionsSetLevel(dialog, level);
      return true;
    }
    // Tap-ins are no part of a level, so changing them neither makes it custom nor needs a redraw.
    case kPlayTapIns:
      return false;
    case kPlayMulligans:
      // In stroke play and practice, mulligans may be changed without turning the level to custom.
      if (GameMode() != kModeStrokePlay && GameMode() != kModePractice) PlayOptionsSetLevel(dialog, kCustom);
      return true;
    default:
      PlayOptionsSetLevel(dialog, kCustom);
      return true;
  }
}

// The action of all the dialog's controls; a control owned by another kind of dialog is ignored.
int32_t PlayOptionsAction(GenericControl *control) {
  auto *dialog = control ? dynamic_cast<PlayOptionsDialog *>(control->Owner()) : nullptr;
  if (!dialog) return 0;
  const int id = control->Id();
  switch (id) {
    case kPlayCancel:
      dialog->EndDialog(0);
      return 0;
    case kPlayOk:
      ApplyPlayOptions(dialog);
      dialog->EndDialog(1);
      return 0;
    // Handled apart from the other rows: the level stays as it is, and the power guide is opened
    // again unless the game or the golfer locks it.
    case kPlaySwingType:
      if (!TurnOrder() && !SeasonOrCup() && IsCurrentGolferUserGolfer())
        if (GenericControl *power = dialog->controls_[kPlayPowerGuide]) power->SetEnabled(1, 0);
      RedrawControl(dialog->controls_[kPlayPowerGuide]);
      return 0;
    case kPlayHandicap:
      return 0;
    case kPlayLevel:
      // The custom level is never chosen by hand: the step passes over it.
      if (dialog->Index(kPlayLevel) == kCustom) dialog->SetChoice(kPlayLevel, control->rightButton_ ? kOneClick : 0);
      // With custom passed over, the level now shown has a preset, and the common path loads it.
      [[fallthrough]];
    default:
      if (PlayOptionsOnChoiceChanged(dialog, control, id)) dialog->Show(0);
      return 0;
  }
}

// Writes the rows into the current golfer's record. Most are copied as shown; the risk meter and
// mulligans are skipped while locked, because their rows may then show 0 in place of the stored
// setting.
void ApplyPlayOptions(PlayOptionsDialog *dialog) {
  GolfPlayer *player = Player();
  if (!dialog || !player) return;
  GolferRecord &r = player->record;
  auto flag = [&r](uint32_t bit, bool on) { r.flags = on ? (r.flags | bit) : (r.flags & ~bit); };
  // Index to stored shaft: 0 gives 1, 1 gives 2 and 2 gives 0.
  static constexpr uint8_t kShaftByIndex[3] = {1, 2, 0};
  const int32_t shaft = dialog->Index(kPlayShaft);
  r.SetShaft(kShaftByIndex[shaft >= 0 && shaft < 3 ? shaft : 0]);
  r.tee = static_cast<uint8_t>(dialog->Index(kPlayTees));
  r.handicap = static_cast<uint32_t>(dialog->Index(kPlayHandicap));
  r.courseManagement = static_cast<uint32_t>(dialog->Index(kPlayCourseManagement));
  // At the one-click level the row has index 0 as well, so such a golfer is stored with the
  // three-click swing and is told apart by the level.
  r.swingType = dialog->Index(kPlaySwingType) == 0 ? kSwingThreeClick : kSwingProTouch;
  // Stored as 1 or 2, not as 0 or 1 like the on and off rows.
  r.targetingArc = dialog->Index(kPlayTargetingArc) == 0 ? 1 : 2;
  r.clubCaddie = static_cast<uint32_t>(dialog->Index(kPlayClubCaddie));
  r.powerGuide = static_cast<uint8_t>(dialog->Index(kPlayPowerGuide));
  flag(kGolferPuttingCaddie, dialog->Index(kPlayPuttingCaddie) != 0);
  if (dialog->Enabled(kPlayRiskMeter)) flag(kGolferRiskMeter, dialog->Index(kPlayRiskMeter) != 0);
  r.SetLevel(static_cast<uint8_t>(dialog->Index(kPlayLevel)));
  flag(kGolferTapIns, dialog->Index(kPlayTapIns) != 0);
  r.greenReader = static_cast<uint32_t>(dialog->Index(kPlayGreenReader));
  if (dialog->Enabled(kPlayMulligans)) player->SetMulliganMode(static_cast<uint8_t>(dialog->Index(kPlayMulligans)));
  flag(kGolferPuttingArrow, dialog->Index(kPlayPuttingArrow) != 0);
  // A golfer with the roster flag changes in memory but is not saved to a profile.
  if (!(r.flags & kGolferRoster)) {
    SaveGolferProfile(player);
    CopyGolferProfile(player);
  }
}

// ---- running it ------------------------------------------------------------------------------

namespace {

void ForgetInsetPlayers() {
  if (gGolferInsetPanel) gGolferInsetPanel->ForgetPlayers();
}

// Plans the shot again through the player's computer shot; without a player it does nothing.
void ReplanShot(GolfPlayer *player) {
  if (player) player->PlayComputerShot();
}

// The game brought up to date with what OK changed.
void AfterPlayOptions() {
  GolfPlayer *player = Player();
  gFlagAnim.RetargetWindow(0);
  uint32_t strokes = 0, putts = 0;
  if (player) player->GetHoleStrokes(&strokes, &putts);
  const GolferRecord *r = player ? &player->record : nullptr;
  // The record already holds the new values, the snapshot those from before the dialog.
  const PlayOptionsOldValues &old = gPlayOptionsOld;
  const bool teesChanged = r && r->tee != old.tees;
  const bool shaftChanged = r && r->shaft != old.shaft;
  const bool swingChanged = r && r->swingType != old.swingKind;
  const bool replanChange = r && (r->targetingArc != old.targetingArc || shaftChanged || r->level != old.level);
  // On the range the ball is not put back on a tee and no shot is planned; a new shaft refreshes
  // the shot bar and the aim, a new swing alone just the inset.
  if (GameMode() == kModeRange) {
    RefreshGameScreen(1, 0, 0, 1);
    if (shaftChanged) {
      if (gShotBar) gShotBar->Refresh();
      RefreshAimIfPlayerTurn();
    } else if (swingChanged) {
      ForgetInsetPlayers();
      RefreshGameScreen(1, 0, 0, 1);
    }
    return;
  }
  // New tees move the ball only while the hole has no strokes yet; after that they count as no
  // move. The ball is placed before the shot is planned, so that the plan starts from the new tee.
  if (player && strokes == 0 && player->GetAimAtHoleTarget() && teesChanged) {
    player->PlaceBallOnTee();
    ReplanShot(player);
    if (gSettingsMenuSeams.resetAggrSafeChoice) gSettingsMenuSeams.resetAggrSafeChoice();
    if (gShotBar) gShotBar->Refresh();
  } else if (replanChange) {
    ReplanShot(player);
  } else if (swingChanged) {
    ForgetInsetPlayers();
  } else {
    // The shot is planned again even when none of the compared values changed; only a change of
    // swing type alone goes without it.
    ReplanShot(player);
  }
  RefreshGameScreen(1, 0, 0, 1);
}

}  // namespace

// The dialog is deleted before the game is refreshed, so the refresh works from the record and the
// snapshot. The animations stay suspended through both, until this function returns. Cancel and a
// failed allocation both give 0 and leave the game untouched.
int32_t RunPlayOptionsDialog() {
  ScopedAnimationPause pause;
  auto *dialog = new (std::nothrow) PlayOptionsDialog;
  if (!dialog) return 0;
  const int32_t result = dialog->DoModal();
  delete dialog;
  if (result == 1) AfterPlayOptions();
  return result;
}
