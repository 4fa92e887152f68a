/*
 * Runs the opening stages of a team cup's menus: the choice of side, then the choice of its
 * members, plus the base screen, key handling and list-picking code that the pairs stage uses too.
 * A button or key calls an opener, which goes through OpenKelmarCupStage to delete the old screen,
 * build the next and show it. Screens publish their controls in gKelmarCup, and the button and
 * list actions are free functions that find those controls there. Choices are written to the
 * current game, so the side's stage makes a cup game first and the members' stage then reads the
 * chosen side from it.
 */
#include "frontend/cup/kelmar_cup_screens.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audio/ambience.h"
#include "frontend/course_select_screen.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/main_menu.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/modes/team_cup.h"
#include "game/records/golfer_roster.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/jw/shell_anim.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/trace_stage.h"
#include "ui/controls/image_button.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

// Outlives the stages, so the options and the complete flags carry over from one screen to the
// next, while the list and arrow pointers are only good for the screen that set them.
KelmarCupFrontEnd gKelmarCup;

namespace {

constexpr uint16_t kCupModeId = 15;
constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr int32_t kMembers = kCupRosterSize;
constexpr int32_t kFlagRate = 10;
constexpr uint16_t kCupHoles = 18;

constexpr MenuColours kOrange = {0xFFE4B800, 0xFF5B5B5B, 0xFFE4B800, 0xFFE4B800};
constexpr MenuColours kTeal = {0xFF006E5E, 0xFF5B5B5B, 0xFFE4B800, 0xFFE4B800};
constexpr MenuColours kGrey = {0xFF5B5B5B, 0xFF5B5B5B, 0xFFD40139, 0xFF5B5B5B};
constexpr MenuColours kBlack = {0xFF000000, 0xFF5B5B5B, 0xFFE4B800, 0xFFE4B800};
constexpr uint32_t kListStyleAvailable = 0x1A8, kListStyleMembers = 0x1AC;

// Must never be 0: the shifts and xors of NextCupPick would turn 0 into 0 for good.
uint32_t gPickState = 1;

// Captions pass through here so that a null string becomes an empty one before it reaches strcmp,
// snprintf or a control.
const char *Text(const char *s) { return s ? s : ""; }

// A screen's label: no action, no click sound of its own but the menus'.
PushButton *Label(ZelMenu *menu, int32_t x, int32_t y, const char *caption, int font, uint8_t align,
                  const MenuColours &c) {
  return AddMenuText(menu, x, y, Text(caption), font, align, c, nullptr, nullptr);
}

// The push-button default click sound (menu sound 0), not the menus'
// action sound: the title and the option controls of the side screen.
void KeepDefaultSound(PushButton *b) {
  if (b) b->clickSound_ = GetMenuSound(0);
}

KelmarCupMatch *Cup() { return CurrentCup(); }

void Redraw(TreeListBox *list) {
  if (!list) return;
  list->Erase(0);
  list->Draw(0);
}

// Every row of the list whose text is the name, enabled or not.
void SetRowsOfName(TreeListBox *list, const char *name, int32_t enabled) {
  for (TreeListItem *i = list ? list->Items() : nullptr; i; i = i->next)
    if (std::strcmp(i->Text(), Text(name)) == 0) i->SetEnabled(enabled);
}

// Either bit counts as a double click. The caller clears button_ once it has acted on it.
bool Twice(const TreeListBox *list) { return list && (list->button_ & (8 | 16)) != 0; }

void DropSelection(TreeListBox *list) {
  if (!list) return;
  // The marked row and selected_ are separate state, so both are cleared before the list is drawn
  // again.
  list->SetMarkedItem(nullptr);
  list->selected_ = nullptr;
  Redraw(list);
}

// The skill names, poor to spectacular.
const char *SkillName(uint32_t skill) {
  // Built on each call, so it follows the string pointers as they stand now. A skill outside 0 to
  // 4 gets the first name instead of reading past the array.
  const char *names[kCupSkillLevels] = {gPoorStr, gFairStr, gGoodStr, gGreatStr, gSpectacularStr};
  return Text(names[skill < kCupSkillLevels ? skill : 0]);
}

void Enable(ImageButton *arrow, int32_t on) {
  if (arrow) arrow->SetEnabled(on, 1);
}

// A list of the members and pairs screens in the cup's colours and scroll bar.
TreeListBox *AddCupList(ZelMenu *screen, int32_t x, int32_t y, int32_t rows, int32_t width, int32_t gap,
                        uint32_t style, ListAction action, const char *help) {
  return AddMenuList(screen, x, y, rows, width, gap, kFont12, style, kShown, kTeal, action, help);
}

// The art is set through static functions of TreeListBox, not on one list, so a stage that
// switches to the cup's art has to switch back when it closes.
void SetCupScrollBar(bool cup) {
  if (cup) {
    TreeListBox::SetTrackEndArt("kcscroll-t.fsh", "kcscroll-b.fsh");
    TreeListBox::SetTrackArt("", "kcscroll-m.fsh", "");
    TreeListBox::SetThumbArt("kcthumb-t.fsh", "kcthumb-m.fsh", "kcthumb-b.fsh");
  } else {
    TreeListBox::SetTrackEndArt("track-t.fsh", "track-b.fsh");
    TreeListBox::SetTrackArt("", "track-m.fsh", "");
    TreeListBox::SetThumbArt("thumb-t.fsh", "thumb-m.fsh", "thumb-b.fsh");
  }
}

// Each list's pick: the list, the other list of its stage, whether the
// pick moves onto the other list (else off it) and with how much room
// there, and the move a double click makes.
struct PickRule {
  // Members of gKelmarCup rather than plain pointers: the lists are made anew with each screen, so
  // the rule looks them up at the time of the pick.
  TreeListBox *KelmarCupFrontEnd::*list;
  TreeListBox *KelmarCupFrontEnd::*other;
  bool adds;
  int32_t room;
  ControlAction move;
};
// Indexed by the value of KelmarCupPick, so the rows must stay in the order of that enum. Room
// counts only where adds is true; the removing rows leave it at 0.
const PickRule kPickRules[] = {
    {&KelmarCupFrontEnd::availableList, &KelmarCupFrontEnd::membersList, true, kMembers, AddSelectedGolferToTeam},
    {&KelmarCupFrontEnd::membersList, &KelmarCupFrontEnd::availableList, false, 0, RemoveGolferFromTeam},
    {&KelmarCupFrontEnd::pairSourceList, &KelmarCupFrontEnd::pairList, true, kCupPairRows, AddSelectedGolferToPairs},
    {&KelmarCupFrontEnd::pairList, &KelmarCupFrontEnd::pairSourceList, false, 0, RemoveGolferFromPairs},
};

// What AddProfileRow needs, handed through the enumerator's void pointer. The row is a pointer so
// that numbering runs on from one enumeration to the next.
struct ProfileFill {
  TreeListBox *list;
  uint32_t kind;
  uint32_t teamFlag;
  intptr_t *row;
};

// Called once for each profile name found. The side is a flag inside the profile, so the whole
// profile is loaded to test it and freed again on return; one that fails to load (a result other
// than 0) gets no row.
void AddProfileRow(const char *name, void *argument) {
  auto *fill = static_cast<ProfileFill *>(argument);
  if (!fill || !fill->list || !name || !gLoadGolferProfile) return;
  std::unique_ptr<GolfPlayer> player(new (std::nothrow) GolfPlayer);
  if (!player || gLoadGolferProfile(player.get(), name, fill->kind) != 0) return;
  if (!(player->record.flags & fill->teamFlag)) return;
  fill->list->AddItem(name, (*fill->row)++, nullptr);
}

}  // namespace

// Null both when there is no game and when the current game is of another mode, so callers need
// just one test.
KelmarCupMatch *CurrentCup() { return dynamic_cast<KelmarCupMatch *>(gCurrentGame); }

// Counts by walking the links, giving 0 for a null list. Disabled rows count too.
int32_t CupListRows(const TreeListBox *list) {
  int32_t n = 0;
  for (TreeListItem *i = list ? list->Items() : nullptr; i; i = i->next) ++n;
  return n;
}

void SeedCupPicks(uint32_t seed) { gPickState = seed ? seed : 1; }

// Starting from state 1, the three steps give 8193, 8193 and 270369, so a bound of 12 returns
// 270369 % 12 = 9. The result is below the bound; a bound of 0 returns 0 but still advances the
// state.
uint32_t NextCupPick(uint32_t bound) {
  // xorshift32: a stream of its own, apart from the game's draws.
  uint32_t x = gPickState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  gPickState = x;
  return bound ? x % bound : 0;
}

ImageButton *AddKelmarCupArrow(ZelMenu *screen, int32_t x, int32_t y, bool right, ControlAction action, const char *help) {
  auto *arrow = new (std::nothrow) ImageButton(screen, 0, 0, 3, kShown, 0, nullptr);
  if (!arrow) return nullptr;
  // The screen takes the arrow only when AddControl returns 0; on failure it is still ours and is
  // deleted here.
  if (screen->AddControl(arrow) != 0) {
    delete arrow;
    return nullptr;
  }
  arrow->SetDisabledArt(right ? "KelmArrowRightDim.fsh" : "KelmArrowLeftDim.fsh", x, y, kAnimLoop, 0, 1);
  arrow->SetNormalArt(right ? "KelmArrowRightOn.fsh" : "KelmArrowLeftOn.fsh", x, y, kAnimLoop, 0, 1);
  arrow->SetPressedArt(right ? "KelmArrowRightSel.fsh" : "KelmArrowLeftSel.fsh", x, y, kAnimLoop, 0, 1);
  // The button's present sound is let go before clickSound_ is overwritten.
  arrow->ReleaseSound();
  arrow->clickSound_ = GetMenuSound(6);
  arrow->SetAction(action);
  // Starts dark because nothing is selected yet; OnKelmarCupListPicked lights it when a row is
  // picked.
  arrow->SetEnabled(0, 0);
  screen->SetControlHelp(arrow, help, -1, -1);
  return arrow;
}

int32_t OnKelmarCupListPicked(TreeListItem *item, KelmarCupPick pick) {
  // The cast value is used as an index unchecked, so a new KelmarCupPick value needs its own row
  // in the table.
  const PickRule &rule = kPickRules[static_cast<size_t>(pick)];
  TreeListBox *list = gKelmarCup.*rule.list;
  if (!item || !list) return 0;
  TreeListBox *other = gKelmarCup.*rule.other;
  // Only one of the two lists may hold a selection, so that the lit arrow and the selected row
  // agree.
  DropSelection(other);
  ImageButton *lit = rule.adds ? gKelmarCup.addArrow : gKelmarCup.removeArrow;
  ImageButton *dark = rule.adds ? gKelmarCup.removeArrow : gKelmarCup.addArrow;
  // If the right arrow is already lit the other is already dark, so both are left alone and not
  // redrawn.
  if (lit && !(lit->Flags() & kUiEnabled)) {
    Enable(lit, 1);
    Enable(dark, 0);
  }
  // With 11 members a double click on an available golfer moves him; with 12 it only selects him.
  // Removing needs no room.
  if (Twice(list) && (!rule.adds || CupListRows(other) < rule.room)) {
    // Cleared before the move so that the same double click is not acted on twice. The move takes
    // no argument because it reads the list's selection itself.
    list->button_ = 0;
    rule.move(nullptr);
  }
  return 0;
}

// A list action receives only the item, so each list has its own function to say which rule
// applies.
int32_t OnAvailableGolferPicked(TreeListItem *item) { return OnKelmarCupListPicked(item, KelmarCupPick::kAvailable); }
int32_t OnTeamMemberPicked(TreeListItem *item) { return OnKelmarCupListPicked(item, KelmarCupPick::kMember); }
int32_t OnPairingSourcePicked(TreeListItem *item) { return OnKelmarCupListPicked(item, KelmarCupPick::kPairSource); }
int32_t OnPairingPicked(TreeListItem *item) { return OnKelmarCupListPicked(item, KelmarCupPick::kPair); }

// ---- the stage base ------------------------------------------------------------------

// What Esc and Enter open on each stage, and whether its controls see a
// key first (the side's stage keeps the keys from its buttons).
struct KelmarCupStageKeys {
  const char *background;
  ControlAction escape;
  ControlAction enter;
  // When false, the stage handles Esc and Enter itself and other keys are returned as not handled,
  // without going to the controls.
  bool controlsFirst;
};

namespace {

// The background's name is also the key by which a screen finds its row, so it must match the
// string the screen's constructor passes exactly.
const KelmarCupStageKeys kStageKeys[] = {
    {"kc1back.dct", OpenKelmarCupCourseScreen, OpenKelmarCupMembersScreen, false},
    {"kc2back.dct", OpenKelmarCupTeamScreen, OpenKelmarCupPairingScreen, true},
    {"kc3back.dct", OpenKelmarCupMembersScreen, OpenKelmarCupScheduleScreen, true},
    {"kc4back.dct", OpenKelmarCupPairingScreen, TeeOffKelmarCupMatch, true},
    {"kc5back.dct", OpenMainMenu, TeeOffKelmarCupMatch, true},
};

}  // namespace

KelmarCupScreen::KelmarCupScreen(const char *background)
    : ZelMenu(background, nullptr, 0, 0, MainArchive(), 0, 0) {
  // keys_ points into the static table, so it needs no freeing. It stays null for a background
  // that is not listed.
  for (const KelmarCupStageKeys &keys : kStageKeys)
    if (background && std::strcmp(keys.background, background) == 0) keys_ = &keys;
  CopyBackgroundToPage();
}

// The flag belongs to this screen. The shared pointer is cleared only if it still names this
// screen, so a stage opened since is not lost.
KelmarCupScreen::~KelmarCupScreen() {
  delete flag_;
  if (gKelmarCup.screen == this) gKelmarCup.screen = nullptr;
}

// For one call per screen, as flag_ is overwritten without freeing what it held. If the allocation
// fails the stage simply has no flag.
void KelmarCupScreen::StartFlag(bool usTeam, int32_t x, int32_t y) {
  flag_ = new (std::nothrow)
      ShellAnim(usTeam ? "kcusflag.fsh" : "kcintflag.fsh", UiArtArchive(), x, y, kAnimLoop, kFlagRate, 0, 0);
  if (flag_) flag_->Start();
}

// A screen with no table row lets its controls see the key first, as do the stages marked for it.
int32_t KelmarCupScreen::OnKeyDown(uint32_t key) {
  if ((!keys_ || keys_->controlsFirst) && UiScreen::OnKeyDown(key)) return 1;
  if (key == kUiKeyEscape) {
    // Esc is reported as handled even when Back is not offered. The openers in the table delete
    // the current screen, so no member may be touched after the call.
    if (offersBack_) (keys_ ? keys_->escape : OpenMainMenu)(nullptr);
    return 1;
  }
  if (key == kUiKeyEnter && keys_ && keys_->enter) {
    keys_->enter(nullptr);
    return 1;
  }
  return 0;
}

int32_t KelmarCupScreen::Update() {
  ZelMenu::Update();
  // The base's result is not passed on; the flag is erased and drawn only when its next frame is
  // due.
  if (flag_ && flag_->NeedsRedraw()) {
    flag_->Erase();
    flag_->Update();
  }
  return 1;
}

// Goes straight to UiScreen, past any version ZelMenu has; MoveFocus below does the same.
void KelmarCupScreen::DrawAll(int32_t present) { UiScreen::DrawAll(present); }

void KelmarCupScreen::MoveFocus(uint32_t key) { UiScreen::MoveFocus(key); }

// The argument is ignored, and the base is drawn first so that the flag ends up on top of it.
void KelmarCupScreen::Show(int32_t) {
  ZelMenu::Show(0);
  // The flag at its current frame: the first time drawn, later put back.
  if (flag_ && flag_->decodedFrame == -1)
    flag_->Update();
  else if (flag_)
    flag_->PaintOnce();
}

// Only the page is painted over; the controls stay as they are, so Show can bring them back. At a
// screen height of 600 the copied area ends at 592. The whole screen is marked dirty even if a
// page has no window and the copy is skipped.
void KelmarCupScreen::Hide(int32_t) {
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  JW_GraphicsWorld *background = &gPageWorlds[gBackgroundPage];
  if (page->window && background->window) {
    const JW_Rect above = {0, 0, gScreenWidth, gScreenHeight - 8};
    JW_CopyWorldRect(page, &above, background, &above);
  }
  JW_AddDirtyRect(&gScreenRect);
}

// ---- the openers ---------------------------------------------------------------------

ZelMenu *OpenKelmarCupStage(ZelMenu *(*make)(), bool music) {
  // The old stage must go before the new one is built. Its destructor clears the shared list and
  // arrow pointers and resets the scroll bar art, which would undo what the new constructor had
  // just set.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  gKelmarCup.screen = nullptr;
  if (music) FrontEnd().startCupMusic();
  // If make returns null, both screen pointers stay null and nothing is shown. During construction
  // gKelmarCup.screen is null as well, so the Hide and Show helpers do nothing yet.
  ZelMenu *screen = make ? make() : nullptr;
  if (!screen) return nullptr;
  gKelmarCup.screen = screen;
  gCurrentScreen = screen;
  screen->Show(0);
  JW_AddDirtyRect(&gScreenRect);
  return screen;
}

// The course screen is handed the opener of the side's stage as its way onward. The trace is
// written only if the screen was really made.
int32_t OpenKelmarCupCourseScreen(GenericControl *) {
  if (OpenKelmarCupStage([]() -> ZelMenu * { return new (std::nothrow) KelmarCupCourseScreen(OpenKelmarCupTeamScreen); },
                         true))
    TraceStage("team cup venue");
  return 0;
}

int32_t OpenKelmarCupTeamScreen(GenericControl *) {
  // The cup's game is made once the screen before is gone.
  OpenKelmarCupStage(
      []() -> ZelMenu * {
        // A cup game already in place is kept, so coming back to this stage does not lose the side
        // or the roster.
        if (!gCurrentGame || gCurrentGame->GetGameMode(0) != kCupModeId) CreateGameForMode(kCupModeId);
        if (gCurrentGame) {
          CourseSelection &cs = gCurrentGame->courseSelection;
          // A cup match is a full round, so the course selection is set back to all 18 holes from
          // the first each time the stage opens.
          cs.firstHole = 0;
          cs.holeCount = kCupHoles;
          cs.currentHole = 0;
        }
        return new (std::nothrow) KelmarCupTeamScreen;
      },
      false);
  return 0;
}

int32_t OpenKelmarCupMembersScreen(GenericControl *) {
  OpenKelmarCupStage([]() -> ZelMenu * { return new (std::nothrow) KelmarCupMembersScreen; }, false);
  return 0;
}

// ---- stage 1: the side ---------------------------------------------------------------

namespace {

// The user's side is shown in orange and the other in teal; with no cup game the first side counts
// as chosen. Redraw is 0 while the screen is being built, since it is drawn as a whole afterwards.
void ColourTeamButtons(int32_t redraw) {
  KelmarCupMatch *cup = Cup();
  const uint16_t team = cup ? cup->userTeam : 0;
  PushButton *buttons[2] = {gKelmarCup.firstTeamButton, gKelmarCup.secondTeamButton};
  for (uint16_t t = 0; t < 2; ++t) {
    PushButton *b = buttons[t];
    if (!b) continue;
    const MenuColours &c = t == team ? kOrange : kTeal;
    b->SetColours(c.normal, c.disabled, c.focused, c.pressed);
    if (redraw) {
      b->Erase(0);
      b->Draw(0);
    }
  }
}

void ChooseTeam(uint16_t team) {
  KelmarCupMatch *cup = Cup();
  if (!cup) return;
  // Members and pairs belong to a side, so changing it drops both complete flags and the members'
  // stage then starts with an empty team. Choosing the same side again keeps them.
  if (cup->userTeam != team) {
    gKelmarCup.teamComplete = 0;
    gKelmarCup.pairsComplete = 0;
  }
  cup->userTeam = team;
  ColourTeamButtons(1);
}

// The second half of a caption change: HideCupScreen restores the background over the old text,
// the caption is set, and this draws the controls again.
void ShowAgain(int32_t redraw) {
  if (redraw && gKelmarCup.screen) gKelmarCup.screen->Show(1);
}

void HideCupScreen(int32_t redraw) {
  if (redraw && gKelmarCup.screen) gKelmarCup.screen->Hide(0);
}

}  // namespace

KelmarCupTeamScreen::KelmarCupTeamScreen() : KelmarCupScreen("kc1back.dct") {
  gKelmarCup.firstTeamButton = gKelmarCup.secondTeamButton = nullptr;
  gKelmarCup.fastPlayButton = gKelmarCup.skillButton = nullptr;
  KeepDefaultSound(Label(this, 775, 75, gStrKelmCupChooseTeam, kFont45, kFnpRight, kOrange));
  Label(this, 775, 152, gStrSelectTeam, kFont18, kFnpRight, kGrey);
  AddMenuText(this, 780, 555, Text(gStrContinue), kFont26, kFnpRight, kTeal, OpenKelmarCupMembersScreen,
              gContinueHelp);
  AddMenuText(this, 12, 555, Text(gStrBack), kFont26, kFnpLeft, kTeal, OpenKelmarCupCourseScreen, gCancelHelp);
  gKelmarCup.firstTeamButton =
      AddMenuText(this, 391, 297, Text(gStrKelmCupUS), kFont20, kFnpLeft, kTeal, ChooseFirstTeam, gStrKelmCupHelp[0]);
  gKelmarCup.secondTeamButton = AddMenuText(this, 391, 368, Text(gStrKelmCupInternational), kFont20, kFnpLeft, kTeal,
                                            ChooseSecondTeam, gStrKelmCupHelp[1]);
  // Needs both buttons, so it comes after they are made.
  ColourTeamButtons(0);
  KeepDefaultSound(Label(this, 650, 466, gFastPlayStr, kFont12, kFnpRight, kBlack));
  gKelmarCup.fastPlayButton =
      AddMenuText(this, 655, 466, "", kFont12, kFnpLeft, kTeal, ToggleFastPlay, gFastPlayHelp);
  KeepDefaultSound(gKelmarCup.fastPlayButton);
  KeepDefaultSound(Label(this, 650, 488, gLevelStr, kFont12, kFnpRight, kBlack));
  gKelmarCup.skillButton = AddMenuText(this, 655, 488, "", kFont12, kFnpLeft, kTeal, CycleComputerSkill, gAISkillHelp);
  KeepDefaultSound(gKelmarCup.skillButton);
  // Both options are read from the game before the text functions run, because those write the
  // values back to it. The remainder keeps the skill in range: a stored 7 becomes 7 % 5 = 2.
  gKelmarCup.fastPlay = gCurrentGame && gCurrentGame->IsFastPlay() ? 1 : 0;
  gKelmarCup.computerSkill = gCurrentGame ? gCurrentGame->GetComputerSkill() % kCupSkillLevels : 0;
  SetFastPlayText(0);
  SetComputerSkillText(0);
  keyboardNav_ = 0;
}

int32_t ChooseFirstTeam(GenericControl *) {
  ChooseTeam(0);
  return 0;
}

int32_t ChooseSecondTeam(GenericControl *) {
  ChooseTeam(1);
  return 0;
}

int32_t ToggleFastPlay(GenericControl *) {
  // Works as a toggle because the value is only ever set to 0 or 1.
  gKelmarCup.fastPlay ^= 1;
  SetFastPlayText(1);
  return 0;
}

// Does more than set a caption: it also stores the option in the game and calls WriteLastGame,
// even when called from the constructor with redraw 0.
void SetFastPlayText(int32_t redraw) {
  HideCupScreen(redraw);
  std::snprintf(gKelmarCup.fastPlayText, sizeof gKelmarCup.fastPlayText, "%s",
                Text(gKelmarCup.fastPlay ? gOnStr : gOffStr));
  if (gKelmarCup.fastPlayButton) gKelmarCup.fastPlayButton->SetCaption(gKelmarCup.fastPlayText);
  if (gCurrentGame) gCurrentGame->SetFastPlay(gKelmarCup.fastPlay != 0);
  WriteLastGame();
  ShowAgain(redraw);
}

int32_t CycleComputerSkill(GenericControl *control) {
  uint32_t &skill = gKelmarCup.computerSkill;
  // The right mouse button steps backwards. A call without a control steps forwards.
  const bool back = control && static_cast<GenericControl *>(control)->rightButton_;
  // The skill is unsigned, so stepping back from 0 is handled apart: 0 goes to 4 rather than
  // wrapping to a huge number. Forwards, 4 goes to (4 + 1) % 5 = 0.
  skill = back ? (skill == 0 ? kCupSkillLevels - 1 : skill - 1) : (skill + 1) % kCupSkillLevels;
  SetComputerSkillText(1);
  return 0;
}

// The same order as SetFastPlayText: hide, change caption and game, save, show. The skill must be
// in range by now, as it goes to the game unchecked.
void SetComputerSkillText(int32_t redraw) {
  HideCupScreen(redraw);
  std::snprintf(gKelmarCup.skillText, sizeof gKelmarCup.skillText, "%s", SkillName(gKelmarCup.computerSkill));
  if (gKelmarCup.skillButton) gKelmarCup.skillButton->SetCaption(gKelmarCup.skillText);
  if (gCurrentGame) gCurrentGame->SetComputerSkill(gKelmarCup.computerSkill);
  WriteLastGame();
  ShowAgain(redraw);
}

// ---- stage 2: the members ------------------------------------------------------------

KelmarCupMembersScreen::KelmarCupMembersScreen() : KelmarCupScreen("kc2back.dct") {
  KelmarCupMatch *cup = Cup();
  const uint16_t team = cup ? cup->userTeam : 0;
  Label(this, 755, 59, gStrKelmCupSelect, kFont40, kFnpRight, kOrange);
  Label(this, 775, 103, gStrKelmCupTeamMembers, kFont32, kFnpRight, kOrange);
  Label(this, 775, 152, gStrChooseTeamGolfers, kFont18, kFnpRight, kGrey);
  AddMenuText(this, 780, 555, Text(gStrContinue), kFont26, kFnpRight, kTeal, OpenKelmarCupPairingScreen,
              gContinueHelp);
  AddMenuText(this, 12, 555, Text(gStrBack), kFont26, kFnpLeft, kTeal, OpenKelmarCupTeamScreen, gCancelHelp);
  // Any side but 1 gets the first side's flag, which covers the case of no cup game.
  StartFlag(team != 1, 404, 250);
  gKelmarCup.availableList =
      AddCupList(this, 149, 256, 15, 180, 16, kListStyleAvailable, OnAvailableGolferPicked, gAvailableGolferListHelp);
  gKelmarCup.membersList =
      AddCupList(this, 529, 254, 12, 180, 21, kListStyleMembers, OnTeamMemberPicked, gSelectedGolferListHelp);
  // After the lists: the first list of the program's lists loads the
  // standard scroll bar.
  SetCupScrollBar(true);
  Label(this, 179, 223, gStrAvailableGolfers, kFont18, kFnpLeft, kGrey);
  Label(this, 515, 223, gStrKelmCupTeamMembersCap, kFont18, kFnpLeft, kGrey);
  AddMenuText(this, 422, 448, Text(gStrKelmCupRandom), kFont14, kFnpLeft, kTeal, PickRandomTeam, gStrKelmCupHelp[2]);
  gKelmarCup.addArrow = AddKelmarCupArrow(this, 408, 340, true, AddSelectedGolferToTeam, gAddGolferHelp);
  Label(this, 444, 322, gAddStr, kFont12, kFnpCentre, kGrey);
  gKelmarCup.removeArrow = AddKelmarCupArrow(this, 408, 368, false, RemoveGolferFromTeam, gRemoveGolferHelp);
  Label(this, 448, 398, gStrRemove, kFont12, kFnpCentre, kGrey);
  // Must come before the members are restored, since the loop below disables their rows in this
  // list.
  FillAvailableGolfers();
  // Only a team marked complete is read back from the game's roster; otherwise the members' list
  // opens empty.
  if (gKelmarCup.teamComplete && cup && gKelmarCup.membersList) {
    for (uint16_t m = 0; m < kMembers; ++m) {
      const CupRosterEntry *entry = cup->GetRosterEntry(team, m);
      const char *name = entry ? entry->name : "";
      gKelmarCup.membersList->AddItem(name, m, nullptr);
      SetRowsOfName(gKelmarCup.availableList, name, 0);
    }
  }
}

KelmarCupMembersScreen::~KelmarCupMembersScreen() {
  // Puts the standard scroll bar back for the lists of other screens.
  SetCupScrollBar(false);
  // The list and arrow actions test these for null, so once the screen is gone they do nothing.
  gKelmarCup.availableList = gKelmarCup.membersList = nullptr;
  gKelmarCup.addArrow = gKelmarCup.removeArrow = nullptr;
}

void KelmarCupMembersScreen::FillAvailableGolfers() {
  KelmarCupMatch *cup = Cup();
  // Without a cup game the first side's golfers are listed.
  FillKelmarCupAvailableGolfers(gKelmarCup.availableList, cup && cup->userTeam == 1);
}

void FillKelmarCupAvailableGolfers(TreeListBox *list, bool secondTeam) {
  if (!list) return;
  intptr_t row = 0;
  // The professionals follow the stock golfers in the roster. With a count of 3 the loop covers
  // kStockGolfers to kStockGolfers + 2; with 0 it does not run. The sum is made in 64 bits so it
  // cannot overflow, and kRosterGolfers keeps the index inside the arrays.
  const int64_t last = static_cast<int64_t>(GolferRoster.proCount) + kStockGolfers - 1;
  for (int32_t g = kStockGolfers; g <= last && g < kRosterGolfers; ++g) {
    if (GolferRoster.golferInfo[g].installed == 0) continue;
    const char *name = GolferRoster.displayNames[g];
    // The comparison is limited to the size of the name field, so it cannot run past a name that
    // fills it.
    const bool theSecondTeams = std::strncmp(name, kCupSecondTeamGolfer, sizeof GolferRoster.displayNames[g]) == 0;
    // Keeps a golfer only when both answers agree: the first side skips this one name, and the
    // second side skips every other.
    if (secondTeam != theSecondTeams) continue;
    list->AddItem(name, row++, nullptr);
  }
  const uint32_t teamFlag = secondTeam ? kGolferTeamIntl : kGolferTeamUS;
  // Two passes, so a golfer with a profile of both kinds can get two rows. SetRowsOfName therefore
  // works by name and not by row.
  for (uint32_t kind : {kProfileKindTeamCup, 0u}) {
    // Row numbers carry on: after professionals in rows 0 to 7, the first matching profile gets
    // row 8.
    ProfileFill fill{list, kind, teamFlag, &row};
    EnumGolferProfiles(AddProfileRow, &fill, kind);
  }
}

int32_t AddSelectedGolferToTeam(GenericControl *) {
  TreeListBox *available = gKelmarCup.availableList;
  TreeListBox *members = gKelmarCup.membersList;
  if (!available || !members) return 0;
  TreeListItem *picked = available->Selected();
  // A golfer is his name: a second row of the same golfer (another kind
  // of profile) is disabled with the first, so no one joins twice.
  if (picked && picked->Enabled() && CupListRows(members) < kMembers &&
      !members->FindItemByText(picked->Text())) {
    // A copy of the name, so the steps below do not depend on the picked row while both lists
    // change.
    const std::string name = picked->Text();
    members->AddItem(name.c_str(), picked->userData, nullptr);
    SetRowsOfName(available, name.c_str(), 0);
    Redraw(available);
    Redraw(members);
    // The pairs were made from the earlier team, so they no longer count as done.
    gKelmarCup.pairsComplete = 0;
  }
  KelmarCupMatch *cup = Cup();
  if (!cup) return 0;
  // The roster is rewritten from the top of the list on each call, even if no one was added. With
  // A, B and C on the list, removing B and adding D leaves A, C and D in places 0 to 2. Places
  // beyond the last row are not touched.
  uint16_t r = 0;
  for (TreeListItem *i = members->Items(); i && r < kMembers; i = i->next, ++r)
    cup->SetRosterName(cup->userTeam, r, i->Text());
  return 0;
}

int32_t RemoveGolferFromTeam(GenericControl *) {
  TreeListBox *members = gKelmarCup.membersList;
  TreeListItem *picked = members ? members->Selected() : nullptr;
  if (!picked) return 0;
  // Comes before RemoveItem because it still needs the row's text. It enables each row of that
  // name, undoing what the add did.
  SetRowsOfName(gKelmarCup.availableList, picked->Text(), 1);
  members->RemoveItem(picked);
  // The selection would otherwise still point at the removed row.
  members->selected_ = nullptr;
  Redraw(gKelmarCup.availableList);
  Redraw(members);
  return 0;
}

int32_t PickRandomTeam(GenericControl *) {
  TreeListBox *available = gKelmarCup.availableList;
  TreeListBox *members = gKelmarCup.membersList;
  if (!available || !members) return 0;
  SeedCupPicks(PLAT_GetTickCount());
  // A full team is thrown away and drawn afresh, with all golfers made available again. A
  // part-filled one is kept and topped up: with 5 members, 7 more are drawn.
  if (CupListRows(members) >= kMembers) {
    members->Erase(0);
    members->Clear();
    for (TreeListItem *i = available->Items(); i; i = i->next) i->SetEnabled(1);
  }
  while (CupListRows(members) < kMembers) {
    // Only golfers not yet on the team are drawn; the draw ends when there
    // is none left.
    std::vector<TreeListItem *> free;
    for (TreeListItem *i = available->Items(); i; i = i->next)
      if (i->Enabled()) free.push_back(i);
    if (free.empty()) break;
    // The list is not empty here, so the bound is at least 1 and the index is in range.
    TreeListItem *pick = free[NextCupPick(static_cast<uint32_t>(free.size()))];
    // AddSelectedGolferToTeam works on the selection, so the drawn row is selected first. The add
    // disables that golfer's rows, which is what shrinks the next round's choice.
    pick->Select();
    AddSelectedGolferToTeam(nullptr);
  }
  // Also covers the case where no one was drawn and so no add has redrawn the lists.
  Redraw(available);
  Redraw(members);
  return 0;
}
