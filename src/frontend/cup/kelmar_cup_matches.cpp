// The cup's stages from the pairs to the tee: the pairings of a series, its
// schedule, the singles, the tee-off and the play-off.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "audio/ambience.h"
#include "course/course_catalogue.h"
#include "frontend/cup/kelmar_cup_screens.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/main_menu.h"
#include "game/flow/current_game.h"
#include "game/modes/team_cup.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/trace_stage.h"
#include "ui/controls/image_button.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace {

constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr int32_t kPairRows = kCupPairRows;
// Four series of five matches, 0 to 19, come before the singles.
constexpr uint16_t kFirstSingles = 20;
constexpr uint16_t kLastMatch = kCupMatches - 1;
constexpr uint32_t kListStyle = 0x1AC;
constexpr uint32_t kCompleteWaitMs = 50;

constexpr MenuColours kOrange = {0xFFE4B800, 0xFF5B5B5B, 0xFFE4B800, 0xFFE4B800};
constexpr MenuColours kTeal = {0xFF006E5E, 0xFF5B5B5B, 0xFFE4B800, 0xFFE4B800};
constexpr MenuColours kGrey = {0xFF5B5B5B, 0xFF5B5B5B, 0xFFD40139, 0xFF5B5B5B};
constexpr MenuColours kVersus = {0xFF000000, 0xFF5B5B5B, 0xFFD40139, 0xFF000000};
constexpr MenuColours kAllBlack = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};

// Lets a null text pass as an empty one, also where a std::string is built from it, which null
// would not allow.
const char *Text(const char *s) { return s ? s : ""; }

// Plain text on the screen is a push button with no action and no help.
PushButton *Label(ZelMenu *menu, int32_t x, int32_t y, const char *caption, int font, uint8_t align,
                  const MenuColours &c) {
  return AddMenuText(menu, x, y, Text(caption), font, align, c, nullptr, nullptr);
}

void Redraw(TreeListBox *list) {
  if (!list) return;
  list->Erase(0);
  list->Draw(0);
}

// The series' format: foursomes for the first and third, four-ball for
// the second and fourth.
const char *SeriesFormatName(uint16_t match) {
  // Match 7 is in series 7 / 5 = 1, which is odd, so it takes entry 10.
  const uint16_t series = static_cast<uint16_t>(match / 5);
  return Text(gModeName[series % 2 == 0 ? 9 : 10]);
}

TreeListBox *AddList(ZelMenu *screen, int32_t x, int32_t y, int32_t rows, int32_t width, const MenuColours &c,
                     ListAction action, const char *help) {
  return AddMenuList(screen, x, y, rows, width, 21, kFont12, kListStyle, kShown, c, action, help);
}

// The score line of the cup so far.
void AddScoreLabel(ZelMenu *screen, KelmarCupMatch *cup, int32_t x, int32_t y, char *buffer, size_t size) {
  if (!cup) return;
  // Halves are read from team 0 alone, since a halved match counts for both sides. The text goes
  // into the caller's buffer, which is static for both screens and so outlives their constructors.
  FormatKelmarCupScore(cup->GetTeamMatchesWon(0), cup->GetTeamMatchesWon(1), cup->GetTeamMatchesHalved(0), buffer,
                       size);
  Label(screen, x, y, buffer, kFont18, kFnpCentre, kAllBlack);
}

// The play-or-simulate button of a match, or none for a decided one.
void AddPlayOrSim(ZelMenu *screen, KelmarCupMatch *cup, uint16_t match, int32_t x, int32_t y, int font) {
  // The caption shows the present kind, 0 for a match to play and anything else for a simulated
  // one. The match number goes into the button's id, where ToggleMatchPlayOrSim reads it back.
  if (cup->IsMatchDecided(0, match)) return;
  const bool simulated = cup->GetMatchKind(cup->userTeam, match) != 0;
  PushButton *b = AddMenuText(screen, x, y, Text(simulated ? gStrSimMatch : gStrPlayMatch), font, kFnpLeft, kTeal,
                              ToggleMatchPlayOrSim, gStrKelmCupHelp[4]);
  if (b) b->id_ = match;
}

void AddSideNames(ZelMenu *screen, KelmarCupMatch *cup, int32_t y, int32_t secondX) {
  Label(screen, 286, y, cup->GetTeamName(0), kFont18, kFnpCentre, kGrey);
  Label(screen, secondX, y, cup->GetTeamName(1), kFont18, kFnpCentre, kGrey);
}

// A member number outside the roster falls back to member 0, and a missing entry gives an empty
// name, so callers need no check of their own.
const char *RosterName(KelmarCupMatch *cup, uint16_t team, uint16_t member) {
  const CupRosterEntry *entry = cup->GetRosterEntry(team, member < kCupRosterSize ? member : 0);
  return entry ? entry->name : "";
}

char gScheduleScore[32];
char gSinglesScore[32];

}  // namespace

// A halved match is worth half a point to each side, so two of them add a whole point to both.
// With 5 and 3 won and 3 halved, each side gains 1 and one half is left: "6.5 - 4.5". A null
// buffer or a size of 0 writes nothing.
void FormatKelmarCupScore(uint32_t won0, uint32_t won1, uint32_t halved, char *out, size_t size) {
  if (!out || size == 0) return;
  if (halved > 1) {
    won0 += halved / 2;
    won1 += halved / 2;
    halved %= 2;
  }
  if (halved == 1)
    std::snprintf(out, size, "%u.5 - %u.5", won0, won1);
  else
    std::snprintf(out, size, "%u - %u", won0, won1);
}

// ---- the openers ---------------------------------------------------------------------

namespace {

// Passes a function that makes the screen rather than a finished screen. The lambda captures
// nothing, and it yields null when memory runs out.
template <class Screen>
int32_t OpenCupStage() {
  OpenKelmarCupStage([]() -> ZelMenu * { return new (std::nothrow) Screen; }, true);
  return 0;
}

}  // namespace

int32_t OpenKelmarCupPairingScreen(GenericControl *) {
  gKelmarCup.teamComplete = 1;
  // A team left short is filled at random before the stage changes. The list is drawn and held for
  // 50 ms so the picks show before the next screen replaces it. Without a members list this step
  // is skipped.
  if (TreeListBox *members = gKelmarCup.membersList; members && CupListRows(members) < kCupRosterSize) {
    PickRandomTeam(nullptr);
    members->Draw(1);
    PLAT_Sleep(kCompleteWaitMs);
  }
  return OpenCupStage<KelmarCupPairingScreen>();
}

int32_t OpenKelmarCupScheduleScreen(GenericControl *) {
  // The pairing screen reads this flag when it is built again, so that coming back from the
  // schedule shows the chosen pairs.
  gKelmarCup.pairsComplete = 1;
  // The random picks go through AddSelectedGolferToPairs, which also writes them into the cup's
  // matches, so the schedule finds its golfers there.
  if (TreeListBox *pairs = gKelmarCup.pairList; pairs && CupListRows(pairs) < kPairRows) {
    PickRandomPairs(nullptr);
    pairs->Draw(1);
    PLAT_Sleep(kCompleteWaitMs);
  }
  return OpenCupStage<KelmarCupScheduleScreen>();
}

int32_t OpenKelmarCupSinglesScreen(GenericControl *) { return OpenCupStage<KelmarCupSinglesScreen>(); }

// Opens the stage that belongs to a background picture's name. Going through the openers also sets
// their flags, so "kc4back.dct" marks the pairs complete. A null or other name leads to the main
// menu.
void OpenKelmarCupScreenFor(const char *background) {
  const std::string name = Text(background);
  if (name == "kc3back.dct")
    OpenKelmarCupPairingScreen();
  else if (name == "kc4back.dct")
    OpenKelmarCupScheduleScreen();
  else if (name == "kc5back.dct")
    OpenKelmarCupSinglesScreen();
  else
    OpenMainMenu(nullptr);
}

// ---- stage 3: the pairs --------------------------------------------------------------

KelmarCupPairingScreen::KelmarCupPairingScreen() : KelmarCupScreen("kc3back.dct") {
  // Without a cup the screen is still built, as for match 0 and team 0, but its lists stay empty.
  KelmarCupMatch *cup = CurrentCup();
  const uint16_t match = cup ? cup->currentMatch : 0;
  const uint16_t team = cup ? cup->userTeam : 0;
  const uint16_t start = CupSeriesStart(match);
  Label(this, 755, 59, gStrKelmCupSetupPartners, kFont40, kFnpRight, kOrange);
  Label(this, 775, 103, SeriesFormatName(match), kFont32, kFnpRight, kOrange);
  Label(this, 775, 152, gStrChoosePairings, kFont18, kFnpRight, kGrey);
  AddMenuText(this, 780, 555, Text(gStrContinue), kFont26, kFnpRight, kTeal, OpenKelmarCupScheduleScreen,
              gContinueHelp);
  // From the second series on there is no way back to the choice of the team.
  offersBack_ = match == 0;
  if (offersBack_)
    AddMenuText(this, 12, 555, Text(gStrBack), kFont26, kFnpLeft, kTeal, OpenKelmarCupMembersScreen, gCancelHelp);
  StartFlag(team == 0, 377, 249);
  gKelmarCup.pairSourceList =
      AddList(this, 157, 253, kCupRosterSize, 180, kTeal, OnPairingSourcePicked, gAvailableGolferListHelp);
  gKelmarCup.pairList = AddList(this, 500, 253, kPairRows, 160, kTeal, OnPairingPicked, gStrKelmCupHelp[3]);
  gKelmarCup.addArrow = AddKelmarCupArrow(this, 383, 340, true, AddSelectedGolferToPairs, gAddGolferHelp);
  Label(this, 419, 322, gAddStr, kFont12, kFnpCentre, kGrey);
  gKelmarCup.removeArrow = AddKelmarCupArrow(this, 383, 368, false, RemoveGolferFromPairs, gRemoveGolferHelp);
  Label(this, 423, 398, gStrRemove, kFont12, kFnpCentre, kGrey);
  for (int n = 1; n <= 5; ++n) {
    // One static array serves all five labels, so their texts outlive the constructor.
    static char numbers[5][4];
    std::snprintf(numbers[n - 1], sizeof numbers[n - 1], "%d", n);
    // The numbers stand 42 apart, one for each two rows of the pair list: 262, 304 and so on to
    // 430.
    Label(this, 716, 262 + 42 * (n - 1), numbers[n - 1], kFont14, kFnpCentre, kVersus);
  }
  AddMenuText(this, 397, 440, Text(gStrKelmCupRandom), kFont14, kFnpLeft, kTeal, PickRandomPairs, gStrKelmCupHelp[2]);
  Label(this, 144, 223, gStrKelmCupTeamMembersCap, kFont18, kFnpLeft, kGrey);
  Label(this, 490, 223, gStrKelmCupSelectedPartners, kFont18, kFnpLeft, kGrey);
  if (!cup) return;
  // Each row carries its roster number as data; the searches by data and the writing of the
  // matches rely on it.
  for (uint16_t m = 0; m < kCupRosterSize && gKelmarCup.pairSourceList; ++m)
    gKelmarCup.pairSourceList->AddItem(RosterName(cup, team, m), m, nullptr);
  // Rebuilds the rows from the cup, two to a match. With start 5, row 5 is match 5 + 5 / 2 = 7,
  // golfer 5 % 2 = 1. Each golfer restored is disabled in the source list so that he cannot be
  // picked twice.
  if (gKelmarCup.pairsComplete && gKelmarCup.pairList) {
    for (int32_t r = 0; r < kPairRows; ++r) {
      const uint16_t member = cup->GetMatchGolfer(team, static_cast<uint16_t>(start + r / 2), static_cast<uint16_t>(r % 2));
      gKelmarCup.pairList->AddItem(RosterName(cup, team, member), member, nullptr);
      if (gKelmarCup.pairSourceList)
        if (TreeListItem *source = gKelmarCup.pairSourceList->FindItemByData(member)) source->SetEnabled(0);
    }
  }
}

// These pointers are shared with the click handlers and the openers, which take null to mean that
// the pairing screen is not there.
KelmarCupPairingScreen::~KelmarCupPairingScreen() {
  gKelmarCup.pairSourceList = gKelmarCup.pairList = nullptr;
  gKelmarCup.addArrow = gKelmarCup.removeArrow = nullptr;
}

// Moves the source list's selected golfer to the end of the pairs, then writes the pairs into the
// series' matches. PickRandomPairs uses it too, after selecting a golfer itself.
int32_t AddSelectedGolferToPairs(GenericControl *) {
  TreeListBox *source = gKelmarCup.pairSourceList;
  TreeListBox *pairs = gKelmarCup.pairList;
  if (!source || !pairs) return 0;
  if (CupListRows(pairs) >= kPairRows - 1) gKelmarCup.pairsComplete = 1;
  TreeListItem *picked = source->Selected();
  // A disabled golfer is already in a pair, and a full list takes no more; either way the matches
  // below are still written.
  if (picked && picked->Enabled() && CupListRows(pairs) < kPairRows) {
    const std::string name = picked->Text();
    pairs->AddItem(name.c_str(), picked->userData, nullptr);
    picked->SetEnabled(0);
    Redraw(source);
    Redraw(pairs);
  }
  KelmarCupMatch *cup = CurrentCup();
  if (!cup) return 0;
  const uint16_t start = CupSeriesStart(cup->currentMatch);
  int32_t r = 0;
  // All rows are written again, not just the new one: a removal moves the later rows up, which
  // changes their match and place. A row with a number outside the roster is skipped but still
  // takes up its place.
  for (TreeListItem *i = pairs->Items(); i && r < kPairRows; i = i->next, ++r) {
    const intptr_t member = i->userData;
    if (member < 0 || member >= kCupRosterSize) continue;
    cup->SetMatchGolfer(cup->userTeam, static_cast<uint16_t>(start + r / 2), static_cast<uint16_t>(r % 2),
                        static_cast<uint16_t>(member));
  }
  return 0;
}

// Only the lists change here. The cup's matches keep their golfers until the next
// AddSelectedGolferToPairs writes the rows again.
int32_t RemoveGolferFromPairs(GenericControl *) {
  TreeListBox *pairs = gKelmarCup.pairList;
  TreeListItem *picked = pairs ? pairs->Selected() : nullptr;
  if (!picked) return 0;
  // The golfer is enabled again first, since the search needs the text of the row that RemoveItem
  // takes away.
  if (gKelmarCup.pairSourceList)
    if (TreeListItem *source = gKelmarCup.pairSourceList->FindItemByText(picked->Text())) source->SetEnabled(1);
  pairs->RemoveItem(picked);
  // Keeps the list from holding on to the removed row as its selection.
  pairs->selected_ = nullptr;
  Redraw(gKelmarCup.pairSourceList);
  Redraw(pairs);
  return 0;
}

// Completes a partly filled list and keeps the picks already made; a full list is emptied and
// drawn afresh.
int32_t PickRandomPairs(GenericControl *) {
  TreeListBox *source = gKelmarCup.pairSourceList;
  TreeListBox *pairs = gKelmarCup.pairList;
  if (!source || !pairs) return 0;
  SeedCupPicks(PLAT_GetTickCount());
  if (CupListRows(pairs) >= kPairRows) {
    for (TreeListItem *i = source->Items(); i; i = i->next) i->SetEnabled(1);
    pairs->Erase(0);
    pairs->Clear();
  }
  // Each pass adds one golfer. The second condition ends the loop when the source has fewer
  // golfers than the pairs have rows.
  while (CupListRows(pairs) < kPairRows && CupListRows(pairs) < CupListRows(source)) {
    // Gathered anew on each pass, because the golfer just added is no longer free.
    std::vector<TreeListItem *> free;
    for (TreeListItem *i = source->Items(); i; i = i->next)
      if (!pairs->FindItemByData(i->userData)) free.push_back(i);
    if (free.empty()) break;
    TreeListItem *pick = free[NextCupPick(static_cast<uint32_t>(free.size()))];
    // AddSelectedGolferToPairs takes the source's selection and refuses a disabled row, so the
    // pick is enabled and selected first.
    pick->SetEnabled(1);
    pick->Select();
    AddSelectedGolferToPairs(nullptr);
  }
  Redraw(source);
  Redraw(pairs);
  return 0;
}

// ---- stage 4: the schedule -----------------------------------------------------------

KelmarCupScheduleScreen::KelmarCupScheduleScreen() : KelmarCupScreen("kc4back.dct") {
  KelmarCupMatch *cup = CurrentCup();
  const uint16_t match = cup ? cup->currentMatch : 0;
  const uint16_t start = CupSeriesStart(match);
  Label(this, 755, 59, gStrKelmCupPairings, kFont40, kFnpRight, kOrange);
  Label(this, 775, 103, SeriesFormatName(match), kFont32, kFnpRight, kOrange);
  Label(this, 775, 152, gStrTodaysSchedule, kFont18, kFnpRight, kGrey);
  AddMenuText(this, 780, 555, Text(gStrTeeOff), kFont26, kFnpRight, kTeal, TeeOffKelmarCupMatch, gTeeOffHelp);
  // Back to the pairs is offered only before the first match of a team series, when the current
  // match is still the series' start.
  offersBack_ = match == start && match < kFirstSingles;
  if (offersBack_)
    AddMenuText(this, 12, 555, Text(gStrBack), kFont26, kFnpLeft, kTeal, OpenKelmarCupPairingScreen, gCancelHelp);
  if (!cup) return;
  AddSideNames(this, cup, 220, 531);
  for (int32_t i = 0; i < 5; ++i) {
    const auto m = static_cast<uint16_t>(start + i);
    Label(this, 400, 259 + 42 * i, gStrKelmCupVersus, kFont16, kFnpLeft, kVersus);
    // The series' five rows may run past the cup's last match; such rows get no button here and no
    // names below.
    if (m < kCupMatches) AddPlayOrSim(this, cup, m, 672, 259 + 42 * i, kFont16);
  }
  const int32_t listX[2] = {183, 490};
  for (uint16_t t = 0; t < kCupTeams; ++t) {
    // The lists are for show and have no action. Each match adds two rows per team, both carrying
    // the match number.
    TreeListBox *list = AddList(this, listX[t], 251, kPairRows, 180, kAllBlack, nullptr, nullptr);
    if (!list) continue;
    for (int32_t i = 0; i < 5; ++i) {
      const auto m = static_cast<uint16_t>(start + i);
      if (m >= kCupMatches) break;
      for (uint16_t which = 0; which < 2; ++which)
        list->AddItem(RosterName(cup, t, cup->GetMatchGolfer(t, m, which)), m, nullptr);
    }
  }
  AddScoreLabel(this, cup, 407, 476, gScheduleScore, sizeof gScheduleScore);
}

// ---- stage 5: the singles ------------------------------------------------------------

KelmarCupSinglesScreen::KelmarCupSinglesScreen() : KelmarCupScreen("kc5back.dct") {
  KelmarCupMatch *cup = CurrentCup();
  Label(this, 755, 59, gStrKelmCupPairings, kFont40, kFnpRight, kOrange);
  Label(this, 775, 103, gStrKelmCupSingles, kFont32, kFnpRight, kOrange);
  Label(this, 775, 152, gStrIndividualMatches, kFont18, kFnpRight, kGrey);
  AddMenuText(this, 780, 555, Text(gStrTeeOff), kFont26, kFnpRight, kTeal, TeeOffKelmarCupMatch, gTeeOffHelp);
  if (!cup) return;
  AddSideNames(this, cup, 209, 531);
  for (uint16_t m = kFirstSingles; m < kCupMatches; ++m) {
    // Rows are 21 apart: match 23 is the fourth, at 234 + 21 * 3 = 297.
    const int32_t y = 234 + 21 * (m - kFirstSingles);
    Label(this, 411, y, gStrKelmCupVersus, kFont12, kFnpCentre, kVersus);
    AddPlayOrSim(this, cup, m, 672, y, kFont12);
  }
  const int32_t listX[2] = {183, 491};
  for (uint16_t t = 0; t < kCupTeams; ++t) {
    TreeListBox *list = AddList(this, listX[t], 238, kCupRosterSize, 180, kAllBlack, nullptr, nullptr);
    // The singles go in roster order: member r of one side meets member r
    // of the other.
    for (uint16_t r = 0; r < kCupRosterSize; ++r) {
      const auto m = static_cast<uint16_t>(kFirstSingles + r);
      // Stored even when the list could not be made, since the match needs its golfers either way.
      cup->SetMatchGolfer(t, m, 0, r);
      if (list) list->AddItem(RosterName(cup, t, r), m, nullptr);
    }
  }
  AddScoreLabel(this, cup, 409, 507, gSinglesScore, sizeof gSinglesScore);
}

// ---- the matches ---------------------------------------------------------------------

int32_t ToggleMatchPlayOrSim(GenericControl *control) {
  KelmarCupMatch *cup = CurrentCup();
  auto *button = dynamic_cast<PushButton *>(control);
  // The id is the match number that AddPlayOrSim stored. A control that is null or not a push
  // button also ends here.
  if (!cup || !button || button->Id() >= kCupMatches) return 0;
  // The screen is hidden while the button changes and shown again afterwards, so the new caption
  // appears.
  if (gKelmarCup.screen) gKelmarCup.screen->Hide(0);
  const uint16_t match = button->Id();
  // This is the kind to change to, so the caption set below names the new state. Only the user's
  // team has its kind changed.
  const bool simulate = cup->GetMatchKind(cup->userTeam, match) == 0;
  cup->SetMatchKind(cup->userTeam, match, simulate ? 1 : 0);
  button->SetCaption(Text(simulate ? gStrSimMatch : gStrPlayMatch));
  button->SetColours(kTeal.normal, kTeal.disabled, kTeal.focused, kTeal.pressed);
  if (gKelmarCup.screen) gKelmarCup.screen->Show(1);
  return 0;
}

// Starts the current match, or stays on the screen when the golfer or course files cannot be had.
// StartKelmarCupPlayoff calls it with no control.
int32_t TeeOffKelmarCupMatch(GenericControl *control) {
  // Cleared even if the start fails below. With pairsComplete 0, the next pairing screen opens
  // with no pairs filled in.
  gKelmarCup.teamComplete = 0;
  gKelmarCup.pairsComplete = 0;
  KelmarCupMatch *cup = CurrentCup();
  if (!cup) return 0;
  FrontEnd().stopAmbienceAndMusic();
  CourseRecord record;
  // An error here is reported but does not stop the start.
  if (const int16_t error = GetCourseRecord(cup->courseSelection.courseIndex, &record); error != 0)
    JW_ReportError(error, false);
  // Comes before the file checks, so that the golfer files are looked for once this match's
  // players are set.
  cup->SetupPlayersForMatch();
  if (!EnsurePlayerGolferFiles(true, false) || !EnsureCourseFiles(true)) {
    // The sound stopped above is brought back, as the player stays on this screen. The course
    // files are not looked for when the golfer files already failed.
    FrontEnd().startRangeAmbience();
    if (control) control->Draw(0);
    return 0;
  }
  // The screen goes only once the files are there, since the failure path above still needs it.
  // Both pointers to it are cleared, and control is not used after this.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  gKelmarCup.screen = nullptr;
  if (const int16_t error = FindCourseFiles(); error != 0) JW_ReportError(error, false);
  // The game starts with no save name, at the first player and not as a network game; all this is
  // set before StartGame.
  std::memset(cup->saveName, 0, sizeof cup->saveName);
  cup->courseSelection.SetCurrentPlayerIndex(0);
  cup->SetNetworkGame(0);
  TraceStage("cup tee off");
  cup->StartGame();
  return 0;
}

// Plays one extra hole in the last match's slot. Both teams' entries are reset to a match to play,
// golfer 0 and no result, so what that slot held is overwritten.
void StartKelmarCupPlayoff() {
  KelmarCupMatch *cup = CurrentCup();
  if (!cup) return;
  cup->playoff = 1;
  for (uint16_t t = 0; t < kCupTeams; ++t) {
    cup->SetMatchKind(t, kLastMatch, 0);
    cup->SetMatchGolfer(t, kLastMatch, 0, 0);
    cup->SetMatchResult(t, kLastMatch, 0);
  }
  // Without a random source the draw is 0, and the play-off is on hole index 0.
  const int32_t draw = gCupRandom ? gCupRandom() : 0;
  CourseSelection &cs = cup->courseSelection;
  // A negative draw loses its sign first, as % would keep it and give a hole below 0.
  cs.firstHole = static_cast<uint16_t>((draw < 0 ? -draw : draw) % kCourseHoles);
  cs.currentHole = cs.firstHole;
  cs.holeCount = 1;
  // Set before the tee-off, which starts the game from within the call.
  gKelmarCup.playoffPending = 1;
  TeeOffKelmarCupMatch(nullptr);
}
