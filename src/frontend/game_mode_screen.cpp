/*
 * Lets the player pick a game mode and its options and carries each choice into the current game
 * at once. gModeSettings is the working copy: OpenGameModeScreen fills it from gCurrentGame,
 * clicks change it through StepOption, and ApplyModeSettings pushes it into the game and saves.
 * The rows work with indices, which OptionIndex and SetOptionIndex convert from and to the stored
 * values and OptionText turns into words. A mode change arranges the rows first, since that also
 * corrects the hole settings, and applies them afterwards. The free functions reach the open
 * screen through gGameModeScreen.
 */
#include "frontend/game_mode_screen.h"

#include <new>

#include "audio/sound_object.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/main_menu.h"
#include "frontend/pregame_seams.h"
#include "game/flow/current_game.h"
#include "game/flow/event_descriptor.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/trace_stage.h"
#include "sys/util/util.h"
#include "ui/controls/image_button.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

// Turns a list row into a mode id: row 0 is mode 11, row 2 is mode 0. ModeListRow searches it the
// other way, and the names in GetGameModeName follow the same order, so a row moved here has to
// move there too.
const uint16_t gModeListOrder[kModeListRows] = {11, 1, 0, 2, 14, 12, 13, 15, 3, 8, 9, 10, 4};
// Outlives the screen, so the last chosen mode is still known when the screen is opened again
// after a season game.
ModeSettings gModeSettings;
// Neither this pointer nor gModeList owns its object. Both are cleared when the screen is
// destroyed.
GameModeScreen *gGameModeScreen = nullptr;
TreeListBox *gModeList = nullptr;

namespace {


enum : uint16_t {
  kTournament = 2,
  kScheduledEvent = 12,
  kTeamCup = 15,
};

constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr uint32_t kBlack = 0xFF000000, kGrey = 0xFF5B5B5B, kBlue = 0xFF00308F, kRed = 0xFFD40139,
                   kDarkRed = 0xFF6C000E, kWhite = 0xFFFFFFFF, kShadow = 0xFF9E9E9E;
constexpr uint32_t kFairwaysPressed = 0xFF0000FF;

// Conditions the season tour and the team cup set themselves.
bool AutoConditions(uint16_t mode) { return mode == kModeSeason || mode == kTeamCup; }
// In the modes of AutoConditions these rows show the automatic text and cannot be clicked.
bool ConditionRow(int row) {
  return row == kRowWind || row == kRowGusts || row == kRowFairways || row == kRowRough || row == kRowGreens;
}

// Rounds and holes are drawn at the same height, so no mode may show both: rounds belong to mode 2
// alone, which the holes row leaves out. The modes that hide the shot clock are the ones for which
// ApplyModeSettings switches it off.
bool RowShown(int row, uint16_t mode) {
  switch (row) {
    case kRowRounds:
      return mode == kTournament;
    case kRowHoles:
      return mode == kModeStrokePlay || mode == kModeSkins || mode == kModeMatchPlay || mode == kModeFoursomes ||
             mode == kModeFourBall;
    case kRowShotClock:
      return !(mode == kModePractice || mode == kModeDrivingRange || mode == kModeSeason || mode == kModeProAm ||
               mode == kTeamCup);
    case kRowFastPlay:
    case kRowSkill:
    case kRowFairways:
      return mode != kModeDrivingRange;
    default:
      return true;
  }
}

// The value texts of each row.
const char *const *const kValueTexts[kModeOptionRows][12] = {
    {},
    {&gStrokeTypes[0], &gStrokeTypes[1], &gStrokeTypes[2]},
    {&gOffStr, &g10secStr, &g15secStr, &g20secStr, &g25secStr, &g30secStr, &g35secStr, &g40secStr, &g45secStr,
     &g50secStr, &g55secStr, &g60secStr},
    {&gOffStr, &gOnStr},
    {&gPoorStr, &gFairStr, &gGoodStr, &gGreatStr, &gSpectacularStr},
    {&gCalmStr, &gBreezyStr, &gStrongStr},
    {&gOffStr, &gOnStr},
    {&gDryStr, &gNormalStr, &gDampStr},
    {&gLightStr, &gHeavyStr},
    {&gFastStr, &gNormalStr, &gSlowStr},
};
// The rounds row has no entry in kValueTexts and takes its words from here, in step with kRounds.
constexpr const char *kRoundTexts[3] = {"1", "2", "4"};
constexpr uint16_t kRounds[3] = {1, 2, 4};
// Each count must match the number of texts its row has in kValueTexts. A larger one would let
// OptionText follow a null entry.
constexpr int32_t kCounts[kModeOptionRows] = {3, 3, 12, 2, 5, 3, 2, 3, 2, 3};

const char *const *const kTitles[kModeOptionRows] = {&gRoundsStr2, &gHolesStr,     &gShotClockStr, &gFastPlayStr,
                                                      &gOpponentsStr, &gWindStr,    &gWindGustsStr, &gFairwayStr,
                                                      &gRoughStr,    &gGreensStr};
const char *const *const kHelps[kModeOptionRows] = {&gRoundsHelp, &gHolesHelp,     &gShotClockHelp, &gFastPlayHelp,
                                                     &gAISkillHelp, &gWindHelp,     &gWindGustHelp, &gFairwaysHelp,
                                                     &gRoughHelp,  &gGreensHelp};
// The first two rows share y 278 because only one of them is visible at a time; the rest follow
// every 22 pixels.
constexpr int32_t kRowY[kModeOptionRows] = {278, 278, 300, 322, 344, 366, 388, 410, 432, 454};

// Limits a value to the last index: Nearest(7, 5) is 4. The value is unsigned, so there is no
// lower end to guard, but count must be at least 1.
uint32_t Nearest(uint32_t value, int32_t count) {
  return value < static_cast<uint32_t>(count) ? value : static_cast<uint32_t>(count - 1);
}

// Covers the rows whose stored value is the index itself. Rounds, holes and the shot clock give
// null, so callers have to deal with those three before they follow the pointer.
uint32_t *FieldOf(ModeOptionRow row, ModeSettings &s) {
  switch (row) {
    case kRowFastPlay: return &s.fastPlay;
    case kRowSkill: return &s.skill;
    case kRowWind: return &s.wind;
    case kRowGusts: return &s.gusts;
    case kRowFairways: return &s.fairways;
    case kRowRough: return &s.rough;
    case kRowGreens: return &s.greens;
    default: return nullptr;
  }
}

GameModeScreen *Screen() { return gGameModeScreen; }

// A value's standard colours (the fairways value presses blue).
void SetValueColours(int row) {
  PushButton *v = Screen() ? Screen()->values_[row] : nullptr;
  // The fairways exception has to be repeated here because this call sets all four colours at
  // once.
  if (v) v->SetColours(kBlue, kGrey, kRed, row == kRowFairways ? kFairwaysPressed : kDarkRed);
}

// The calm wind turns gusts off and locks them.
void ApplyCalmWind() {
  // This function only ever locks the gusts. Unlocking is left to OnValueClicked and to
  // ArrangeOptionsForMode.
  if (gModeSettings.wind != 0) return;
  gModeSettings.gusts = 0;
  if (!Screen()) return;
  if (PushButton *g = Screen()->values_[kRowGusts]) {
    g->SetCaption(OptionText(kRowGusts, gModeSettings));
    g->SetEnabled(0, 0);
  }
}

// The display step of a value click: caption, apply and save, redraw.
void DisplayOption(ModeOptionRow row, int32_t redraw) {
  // The caption does not depend on the redraw flag, and the settings are applied and saved even
  // when no screen is open.
  if (Screen() && Screen()->values_[row]) Screen()->values_[row]->SetCaption(OptionText(row, gModeSettings));
  ApplyModeSettings(0);
  if (redraw && Screen()) Screen()->DrawAll(0);
}

int32_t OnValueClicked(GenericControl *control) {
  GameModeScreen *screen = Screen();
  if (!screen) return 0;
  for (int row = 0; row < kModeOptionRows; ++row) {
    if (screen->values_[row] != control) continue;
    // The right button, or a set lowest bit in button_, steps backwards through the values.
    const bool back = control->rightButton_ != 0 || (control->button_ & 1) != 0;
    StepOption(static_cast<ModeOptionRow>(row), back, gModeSettings);
    // Tested after the step, so this is the new wind. Leaving calm unlocks the gusts but they stay
    // off, as calm had set them, until they are clicked.
    if (row == kRowWind) {
      PushButton *gusts = screen->values_[kRowGusts];
      if (gModeSettings.wind == 0) {
        ApplyCalmWind();
      } else if (gusts && !AutoConditions(gModeSettings.mode)) {
        gusts->SetEnabled(1, 0);
      }
      if (gusts) gusts->SetCaption(OptionText(kRowGusts, gModeSettings));
    }
    DisplayOption(static_cast<ModeOptionRow>(row), 1);
    MarkOptionClicked(screen->values_[row]);
    break;
  }
  return 0;
}

int32_t GoMainMenu(GenericControl *) { return OpenMainMenu(nullptr); }

PushButton *AddText(GameModeScreen *screen, int32_t x, int32_t y, const char *caption, int font, uint8_t align,
                    const char *help) {
  return AddMenuButton(screen, x, y, caption, font, align, help);
}

void ShowRow(GameModeScreen *screen, int row, bool on) {
  // Either button may be null when it could not be created.
  for (PushButton *b : {screen->labels_[row], screen->values_[row]})
    if (b) b->SetShown(on ? 1 : 0, 0);
}

}  // namespace

// ---- the option values ---------------------------------------------------------------

int32_t OptionCount(ModeOptionRow row) { return row >= 0 && row < kModeOptionRows ? kCounts[row] : 0; }

int32_t OptionIndex(ModeOptionRow row, const ModeSettings &s) {
  switch (row) {
    case kRowRounds:
      // Values other than the offered ones are rounded to an entry: 0 counts as one round, and 3
      // or more as four.
      return s.rounds <= 1 ? 0 : s.rounds == 2 ? 1 : 2;
    case kRowHoles:
      // Index 0 is all 18 holes, 1 the first nine and 2 the second nine, which starts at hole 9
      // counted from zero.
      return s.holeCount == 18 ? 0 : s.startHole == 9 ? 2 : 1;
    case kRowShotClock: {
      if (s.shotClock == 0) return 0;
      // The nearest 5-second step from 10 to 60.
      const uint32_t steps = (s.shotClock > 1000 ? 1000 : s.shotClock + 2) / 5;
      // 33 seconds give (33 + 2) / 5 = 7 and index 6, the 35-second text. 3 seconds are lifted to
      // index 1, which is 10 seconds, and 90 are held at index 11, which is 60. The cap at 1000
      // keeps a huge value from wrapping when 2 is added.
      return static_cast<int32_t>(steps < 2 ? 2 : steps > 12 ? 12 : steps) - 1;
    }
    default: {
      // FieldOf wants settings it may change, so a copy stands in for the const ones.
      ModeSettings copy = s;
      return static_cast<int32_t>(Nearest(*FieldOf(row, copy), kCounts[row]));
    }
  }
}

void SetOptionIndex(ModeOptionRow row, int32_t index, ModeSettings &s) {
  // An index outside the row becomes 0. It also keeps the lookup in kRounds inside its array.
  if (index < 0 || index >= OptionCount(row)) index = 0;
  switch (row) {
    case kRowRounds:
      s.rounds = kRounds[index];
      break;
    case kRowHoles:
      s.holeCount = index == 0 ? 18 : 9;
      s.startHole = index == 2 ? 9 : 0;
      break;
    case kRowShotClock:
      // The reverse of OptionIndex: index 1 gives 10 seconds and index 11 gives 60.
      s.shotClock = index == 0 ? 0 : static_cast<uint32_t>(index + 1) * 5;
      break;
    default:
      *FieldOf(row, s) = static_cast<uint32_t>(index);
  }
}

void StepOption(ModeOptionRow row, bool back, ModeSettings &s) {
  const int32_t count = OptionCount(row);
  // The stored value is brought into the row's range first, so stepping starts from the value the
  // player sees.
  const int32_t index = OptionIndex(row, s);
  SetOptionIndex(row, back ? PrevIndexWrap(index, count) : NextIndexWrap(index, count), s);
}

const char *OptionText(ModeOptionRow row, const ModeSettings &s) {
  // Only the words change; the stored settings stay and show again when another mode is chosen.
  if (ConditionRow(row) && AutoConditions(s.mode)) return gAuto;
  const int32_t index = OptionIndex(row, s);
  if (row == kRowRounds) return kRoundTexts[index];
  // The table holds the addresses of the text pointers, so a text assigned later is still picked
  // up. One that is not set shows as an empty string.
  const char *text = *kValueTexts[row][index];
  return text ? text : "";
}

// ---- names ---------------------------------------------------------------------------

const char *GetGameModeName(int32_t row) {
  // Row 0 comes from another table, and row 7, the team cup, uses name 12. The rows after it
  // therefore lag by one: row 8 takes name 7.
  static const char *const *const kNames[kModeListRows] = {
      &gMainModeNames[11], &gModeName[1], &gModeName[2], &gModeName[3],  &gModeName[4],
      &gModeName[5],       &gModeName[6], &gModeName[12], &gModeName[7], &gModeName[8],
      &gModeName[9],       &gModeName[10], &gModeName[11]};
  // Also takes the -1 that ModeListRow gives for an unlisted mode.
  if (row < 0 || row >= kModeListRows) return gModeName[0];
  return *kNames[row];
}

// The description texts have an order of their own, unrelated to the list rows. Practice and
// unknown modes share entry 0.
int32_t ModeDescriptionIndex(uint16_t mode) {
  switch (mode) {
    case 0: return 1;
    case 2: return 2;
    case 12: return 3;
    case 3: return 4;
    case 8: return 5;
    case 9: return 6;
    case 10: return 7;
    case 4: return 8;
    case 11: return 9;
    case 13: return 10;
    case 14: return 11;
    case 15: return 12;
    default: return 0;
  }
}

const char *GetModeDescription(int32_t n) {
  // 13 covers the indices 0 to 12 that ModeDescriptionIndex can return.
  return n >= 0 && n < 13 && gModeDescription[n] ? gModeDescription[n] : "";
}

int32_t ModeListRow(uint16_t mode) {
  for (int32_t row = 0; row < kModeListRows; ++row)
    if (gModeListOrder[row] == mode) return row;
  return -1;
}

// ---- applying ------------------------------------------------------------------------

namespace {

bool HoldsEvent(const CourseSelection &c) {
  // A round count of 0 marks a selection that no event has filled yet.
  return c.courseDescriptor.rounds >= 1 && c.courseDescriptor.rounds <= kEventMaxRounds;
}

// The first event of the schedule that lists the course, its courses found.
bool EventOfCourse(const char *folder, EventDescriptor *out) {
  const int32_t count = PreGame().scheduleEventCount();
  for (int32_t i = 0; i < count; ++i) {
    EventDescriptor event{};
    if (PreGame().scheduleEvent(i, &event) != 0 || !event.Load()) continue;
    // The loop is bounded by the array size as well as by the event's own count. out is written on
    // a match only, so on false the caller's event is unchanged.
    for (int32_t n = 0; n < event.courseCount && n < kEventCourses; ++n)
      if (StrCompareNoCase(event.courseName[n], folder) == 0) {
        *out = event;
        return true;
      }
  }
  return false;
}

}  // namespace

// Runs after every option click, after a mode change and when the screen is destroyed. Without a
// current game it does nothing.
void ApplyModeSettings(int32_t) {
  GameModeBase *game = gCurrentGame;
  if (!game) return;
  JW_ShowCursor();
  ModeSettings &s = gModeSettings;
  if (game->GetGameMode(0) != s.mode && CreateGameForMode(s.mode)) {
    // CreateGameForMode puts a new object in gCurrentGame, so the old pointer must not be used any
    // more. The new game also needs a player before it is saved.
    game = gCurrentGame;
    game->AddRosterPlayer();
  }
  game->SetNetworkGame(0);
  // Four rounds chosen for mode 2 must not carry over into a mode that does not show the rounds
  // row.
  if (s.mode != kTournament) s.rounds = 1;
  CourseSelection &c = game->courseSelection;
  const uint16_t mode = s.mode;
  // The five modes left out here do not take their rounds and holes from these rows.
  if (mode != kModePractice && mode != kScheduledEvent && mode != kModeSeason && mode != kModeProAm &&
      mode != kTeamCup) {
    c.roundCount = s.rounds;
    c.currentHole = c.firstHole = s.startHole;
    // A shoot-out is fixed at 3 holes, whatever the working copy says.
    c.holeCount = mode == kModeShootOut ? 3 : s.holeCount;
  }
  if (mode == kScheduledEvent || mode == kModeProAm) {
    // A game fresh from the factory holds a blank event (no rounds): on a
    // course of the schedule it takes that course's event, or it would be
    // saved as a game no loader takes back.
    EventDescriptor event{};
    // An event already held is kept when its course is in the schedule. The pro-am, and a
    // scheduled event on a course outside the schedule, take the first installed event on every
    // call.
    if (mode == kScheduledEvent && PreGame().courseInSchedule(c.courseFullName)) {
      if (!HoldsEvent(c) && EventOfCourse(c.courseFullName, &event)) c.InitFromSchedule(&event);
    } else if (PreGame().firstInstalledEvent(&event)) {
      c.InitFromSchedule(&event);
    }
  }
  const bool noClock = s.shotClock == 0 || mode == kModePractice || mode == kModeDrivingRange ||
                       mode == kModeSeason || mode == kModeProAm || mode == kTeamCup;
  game->SetShotClockOn(!noClock);
  // With the clock off the game keeps its old seconds, which is why OpenGameModeScreen asks
  // IsShotClockOn before it reads them.
  if (!noClock) game->shotClockSeconds = s.shotClock;
  game->SetFastPlay(s.fastPlay != 0);
  // The limit of 16 lets values up to 15 through, more than the rows offer. OptionIndex narrows
  // them further for display.
  game->SetWindSetting(Nearest(s.wind, 16));
  game->SetGustSetting(Nearest(s.gusts, 16));
  game->SetFairwaySetting(Nearest(s.fairways, 16));
  game->SetLieSetting(Nearest(s.rough, 16));
  game->SetGreenSetting(Nearest(s.greens, 16));
  game->SetComputerSkill(Nearest(s.skill, 16));
  // Saved once the settings above are in the game, so the file holds the new choice.
  WriteLastGame();
  if (game->playerGroup)
    if (GolfPlayer *first = game->playerGroup->GetPlayer(0)) first->record.flags |= kGolferSelected;
}

// ---- the rows ------------------------------------------------------------------------

void ArrangeOptionsForMode(int32_t) {
  // The settings are corrected even without a screen; the rows are touched only when there is one.
  GameModeScreen *screen = Screen();
  const uint16_t mode = gModeSettings.mode;
  if (mode == kTournament) {
    gModeSettings.startHole = 0;
    gModeSettings.holeCount = 18;
  }
  if (RowShown(kRowHoles, mode)) {
    // Any count but 18 becomes a nine. Coming from a shoot-out with 3 holes starting at 7, the
    // result is nine holes from hole 0.
    if (gModeSettings.holeCount != 18) {
      gModeSettings.holeCount = 9;
      if (gModeSettings.startHole != 9) gModeSettings.startHole = 0;
    } else {
      gModeSettings.startHole = 0;
    }
  }
  if (!screen) return;
  for (int row = 0; row < kModeOptionRows; ++row) {
    ShowRow(screen, row, RowShown(row, mode));
    if (PushButton *v = screen->values_[row]) {
      // This enables the gusts again along with the other condition rows, so ApplyCalmWind has to
      // come after the loop to lock them when the wind is calm.
      if (ConditionRow(row)) v->SetEnabled(AutoConditions(mode) ? 0 : 1, 0);
      v->SetCaption(OptionText(static_cast<ModeOptionRow>(row), gModeSettings));
    }
  }
  if (PushButton *title = screen->labels_[kRowSkill]) title->SetCaption(mode == kTeamCup ? gLevelStr : gOpponentsStr);
  ApplyCalmWind();
}

void HighlightFirstOption() {
  GameModeScreen *screen = Screen();
  if (!screen) return;
  for (int row = 0; row < kModeOptionRows; ++row) SetValueColours(row);
  int first = -1;
  // Each case names the topmost row that RowShown leaves visible. The driving range hides
  // everything above the wind, for instance. A change in RowShown has to be carried over here.
  switch (gModeSettings.mode) {
    case 0: case 3: case 8: case 9: case 10: first = kRowHoles; break;
    case 1: case 13: case 14: case 15: first = kRowFastPlay; break;
    case 2: first = kRowRounds; break;
    case 4: case 12: first = kRowShotClock; break;
    case 11: first = kRowWind; break;
    default: break;
  }
  if (first >= 0 && screen->values_[first]) {
    PushButton *v = screen->values_[first];
    v->normalColour_ = kWhite;
    v->pressedColour_ = kWhite;
  }
}

void MarkOptionClicked(PushButton *) {
  // The argument is not looked at: every row goes back to its standard colours, which also removes
  // the white highlight of the first option.
  if (!Screen()) return;
  for (int row = 0; row < kModeOptionRows; ++row) SetValueColours(row);
}

int32_t OnModeChosen(TreeListItem *item) {
  GameModeScreen *screen = Screen();
  if (!item || !screen) return 0;
  const intptr_t row = item->userData;
  if (row < 0 || row >= kModeListRows) return 0;
  const uint16_t mode = gModeListOrder[row];
  // Choosing the current mode again ends here, so its game is not touched and selecting its row
  // from code has no effect.
  if (mode == gModeSettings.mode) return 0;
  screen->Hide(0);
  // Must be set before the calls below, which all read the mode from gModeSettings.
  gModeSettings.mode = mode;
  ArrangeOptionsForMode(0);
  HighlightFirstOption();
  ApplyModeSettings(0);
  screen->Show(0);
  return 0;
}

int32_t ContinueFromModeScreen(GenericControl *) {
  if (gModeSettings.mode == kTeamCup) {
    // Deleting the screen runs its destructor, which applies and saves the settings once more
    // before the cup screens open.
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    PreGame().openTeamCupScreens();
    return 0;
  }
  FrontEnd().openGolferSelect(0);
  return 0;
}

// ---- the screen ----------------------------------------------------------------------

GameModeScreen::GameModeScreen() : ZelMenu("bgmodes.dct", nullptr, 0, 0, MainArchive(), 0, 0) {
  // Set before any control is made, because the row helpers called at the end of the constructor
  // find the screen through this pointer.
  gGameModeScreen = this;
  CopyBackgroundToPage();
  FnpSetFont(SizeFont(kFont11), &gPageWorlds[gWorkPage], kFnpLeft, kBlack, 0, 0, 1, kShadow);

  if (auto *logo = new (std::nothrow) HotspotButton(this, kUiKeyEscape, 0, 3, kShown, 0, nullptr)) {
    logo->SetRect(50, 20, 260, 190);
    logo->SetAction(GoMainMenu);
    // AddControl answers 0 when the screen has taken the control over. Otherwise it still belongs
    // to this code and has to be deleted here.
    if (AddControl(logo) != 0)
      delete logo;
    else
      SetControlHelp(logo, gGoMainMenuHelp, -1, -1);
  }
  if (PushButton *title = AddText(this, 775, 75, gStrGames, kFont45, kFnpRight, nullptr))
    title->SetColours(kBlue, kShadow, kRed, kBlue);
  if (PushButton *subtitle = AddText(this, 775, 152, gStrChooseGameDesc, kFont18, kFnpRight, nullptr)) {
    subtitle->SetColours(kGrey, kGrey, kRed, kGrey);
    subtitle->shadowColour_ = kWhite;
  }
  if (PushButton *back = AddText(this, 12, 555, gStrBack, kFont26, kFnpLeft, gCancelHelp)) {
    back->SetColours(kBlue, kGrey, kRed, kRed);
    back->SetAction(GoMainMenu);
  }
  if (PushButton *go = AddText(this, 780, 555, gStrContinue, kFont26, kFnpRight, gContinueHelp)) {
    go->SetColours(kBlue, kGrey, kRed, kRed);
    go->SetAction(ContinueFromModeScreen);
  }
  if (PushButton *label = AddText(this, 210, 197, gGameModesStr, kFont18, kFnpLeft, nullptr)) {
    label->SetColours(kGrey, kGrey, kRed, kGrey);
    label->shadowColour_ = kWhite;
  }

  auto *list = new (std::nothrow) TreeListBox(210, 237, kModeListRows, SizeFont(kFont12), this, 172, 0, 0,
                                              kUiKindListBox, kShown, kStyleOwnItemText, 0);
  if (list && AddControl(list) != 0) {
    delete list;
    // The pointer is cleared so that gModeList never refers to the deleted list; its users test it
    // for null.
    list = nullptr;
  }
  gModeList = list;
  if (list) {
    list->SetColours(kBlue, kGrey, kRed, kDarkRed);
    list->SetRowHeight(20);  // a row every 20 pixels
    EventDescriptor event{};
    const bool eventsInstalled = PreGame().firstInstalledEvent(&event) != 0;
    for (int32_t row = 0; row < kModeListRows; ++row) {
      TreeListItem *item = list->AddItem(GetGameModeName(row), row, nullptr);
      if (!item) continue;
      const uint16_t mode = gModeListOrder[row];
      // With no event installed there is nothing for these two modes to play, so their rows are
      // greyed out.
      if (!eventsInstalled && (mode == kScheduledEvent || mode == kModeProAm)) item->SetEnabled(0);
      if (mode == gModeSettings.mode) item->Select();
    }
    // Attached after the rows are filled and the current one selected, so building the list cannot
    // trigger a mode change.
    list->SetListAction(OnModeChosen);
    list->activateOnArrows_ = 1;
    SetControlHelp(list, gGameModesListStr, -1, -1);
  }
  if (PushButton *header = AddText(this, 616, 238, gOptionsStr, kFont18, kFnpCentre, nullptr)) {
    header->SetColours(kGrey, kGrey, kBlack, kGrey);
    header->shadowColour_ = kWhite;
  }
  for (int row = 0; row < kModeOptionRows; ++row) {
    const bool shown = RowShown(row, gModeSettings.mode);
    const char *title = row == kRowSkill && gModeSettings.mode == kTeamCup ? gLevelStr : *kTitles[row];
    if (PushButton *label = AddText(this, 616, kRowY[row], title, kFont12, kFnpRight, nullptr)) {
      label->SetColours(kBlack, kGrey, kBlack, kBlue);
      label->shadowOffset_ = 0;
      label->SetShown(shown ? 1 : 0, 0);
      // Left unset when the button could not be made. The helpers test labels_ and values_ for
      // null for that reason.
      labels_[row] = label;
    }
    const char *text = OptionText(static_cast<ModeOptionRow>(row), gModeSettings);
    if (PushButton *value = AddText(this, 621, kRowY[row], text, kFont12, kFnpLeft, *kHelps[row])) {
      value->shadowOffset_ = 0;
      value->SetAction(OnValueClicked);
      value->SetShown(shown ? 1 : 0, 0);
      values_[row] = value;
    }
  }
  // Runs last, since it sets captions and locks on buttons that must already exist.
  ArrangeOptionsForMode(0);
  HighlightFirstOption();
}

GameModeScreen::~GameModeScreen() {
  // Applied while the global pointer still leads to this screen.
  ApplyModeSettings(0);
  // The test keeps the pointers of another screen that may have registered itself since.
  if (gGameModeScreen == this) {
    gGameModeScreen = nullptr;
    gModeList = nullptr;
  }
}

int32_t GameModeScreen::OnKeyDown(uint32_t key) {
  // The base menu sees the key first; escape and enter are handled here only when it did not use
  // them.
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEscape) {
    OpenMainMenu(nullptr);
    return 1;
  }
  if (key == kUiKeyEnter) {
    // This may delete the screen itself, as it does for the team cup, so no member may be touched
    // afterwards and a constant is returned at once.
    ContinueFromModeScreen(nullptr);
    return 1;
  }
  return 0;
}

void GameModeScreen::DrawAll(int32_t present) {
  Hide(0);
  UiScreen::DrawAll(present);
}

void GameModeScreen::MoveFocus(uint32_t key) {
  // Tab drops the selection before the focus moves. If the focus lands on the list, the current
  // mode's row is selected again below; otherwise the list shows none.
  if (key == kUiKeyTab && gModeList) gModeList->selected_ = nullptr;
  ZelMenu::MoveFocus(key);
  if (!gModeList) return;
  if (key == kUiKeyTab && gModeList->HasFocus())
    if (TreeListItem *item = gModeList->FindItemByData(ModeListRow(gModeSettings.mode))) item->Select();
  gModeList->Draw(0);
}

void GameModeScreen::Show(int32_t) {
  ZelMenu::Show(0);
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  // Without a window behind the page there is nothing to draw the description on.
  if (!page->window) return;
  FnpSetFont(SizeFont(kFont10), page, kFnpLeft, kDarkRed, 0, 0, 0, kShadow);
  const JW_Rect box = {140, 510, 495, 560};
  FnpDrawTextBox(0, GetModeDescription(ModeDescriptionIndex(gModeSettings.mode)), &box, 12);
  // The same box that bounds the text is marked for the screen update, so the two have to change
  // together.
  JW_AddDirtyRect(&box);
}

void GameModeScreen::Hide(int32_t) { HideFrontEndScreen(); }

int32_t OpenGameModeScreen(GenericControl *) {
  GameModeBase *game = gCurrentGame;
  // A refusal to leave the network game returns before anything is closed, so the present screen
  // stays.
  if (game && game->IsNetworkGame() && PreGame().confirmQuitNetGame() == 0) return 0;
  PreGame().leaveNetClubhouse(0);
  JW_WaitForClick();
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  // Read again because deleting an open GameModeScreen applies its settings, which can replace the
  // game.
  game = gCurrentGame;
  if (game) {
    ModeSettings &s = gModeSettings;
    s.fastPlay = game->IsFastPlay() ? 1 : 0;
    s.skill = game->GetComputerSkill();
    // A season game is swapped for one of the mode last set in gModeSettings. Fast play and skill
    // were read just before and are carried into the new game; the remaining values are then read
    // from it.
    if (game->GetGameMode(0) == kModeSeason && CreateGameForMode(s.mode)) {
      game = gCurrentGame;
      game->SetFastPlay(s.fastPlay != 0);
      game->SetComputerSkill(s.skill);
    }
    s.mode = game->GetGameMode(0);
    s.rounds = game->courseSelection.roundCount;
    s.holeCount = game->courseSelection.holeCount;
    s.startHole = game->courseSelection.firstHole;
    s.wind = game->GetWindSetting();
    s.gusts = game->GetGustSetting();
    s.fairways = game->GetFairwaySetting();
    s.rough = game->GetLieSetting();
    s.greens = game->GetGreenSetting();
    // A clock that is off reads as 0, the value OptionIndex shows as the off text.
    s.shotClock = game->IsShotClockOn() ? game->shotClockSeconds : 0;
  }
  auto *screen = new (std::nothrow) GameModeScreen;
  if (!screen) return 0;
  gCurrentScreen = screen;
  screen->Show(0);
  JW_AddDirtyRect(&gScreenRect);
  TraceStage("game mode");
  return 0;
}
