#include "frontend/practice_screen.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "audio/sound_object.h"
#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "frontend/course_select_screen.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/game_mode_screen.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/main_menu.h"
#include "game/flow/current_game.h"
#include "game/flow/player_group.h"
#include "game/modes/driving_range.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/jw/shell_anim.h"
#include "gfx/shapes/shape_file.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"
#include "sys/trace_stage.h"
#include "ui/controls/push_button.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

uint32_t gPracticeHoleMask = 1;
PracticeScreen *gPracticeScreen = nullptr;
PracticeHoleList *gPracticeHoleList = nullptr;
uint32_t gPracticeReturnFlag = 0;

namespace {

constexpr uint32_t kBlue = 0xFF00308F, kGrey = 0xFF5B5B5B, kLightGrey = 0xFF9E9E9E, kRed = 0xFFD40139,
                   kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
constexpr int kChoiceCount = 8;
constexpr const char *kButtonArt[3] = {"pracbtna.fsh", "pracbtnb.fsh", "pracbtnc.fsh"};
constexpr const char *kPracticeArt[2] = {"mvkpract.dct", "bgpract.dct"};
constexpr int kSoundAction = 1, kSoundCancel = 2;

// The course title and the par labels the screen shows.
char gCourseTitle[260];
char gParLabels[kPracticeHoles][kParLabelChars];

using Colours = MenuColours;
constexpr Colours kStandard = {kBlue, kGrey, kRed, kRed};

PushButton *AddCaption(ZelMenu *screen, int32_t x, int32_t y, const char *caption, int font, uint8_t align,
                       const Colours &c, ControlAction action, const char *help, int sound) {
  PushButton *b = AddMenuText(screen, x, y, caption, font, align, c, action, help);
  if (b) b->clickSound_ = GetMenuSound(sound);
  return b;
}

void SetHotkeys(UiControl *control, std::initializer_list<uint16_t> keys) {
  if (!control) return;
  int i = 0;
  for (uint16_t k : keys)
    if (i < kUiHotkeyCount) control->hotkeys_[i++] = k;
}

bool HasActivePlayer() {
  return gCurrentGame && gCurrentGame->playerGroup && gCurrentGame->playerGroup->CountActivePlayers() > 0;
}

// No golfer to play: the message, then the golfer selection.
void RefuseWithoutPlayers() {
  ShowModalMessage(gNotEnoughPlayers, nullptr, nullptr, nullptr);
  FrontEnd().openGolferSelect(0);
}

bool HasPracticeArt(JW_FileSpec *folder) {
  for (const char *name : kPracticeArt)
    if (JW_FileExists(folder, name)) return true;
  return false;
}

// The page as it was before the screen drew on it.
void RestorePage() {
  CopyBackgroundToPage();
  JW_AddDirtyRect(&gScreenRect);
}

// The practice and range screens become current without the menu light,
// over the range's ambience.
int32_t ShowOwnScreen(ZelMenu *screen, const char *stage) {
  if (!screen) return 0;
  DeleteMenuLight();
  gCurrentScreen = screen;
  FrontEnd().startRangeAmbience();
  screen->Show(0);
  JW_AddDirtyRect(&gScreenRect);
  TraceStage(stage);
  return 0;
}

// Formats into a fixed buffer; the text is cut where it does not fit.
template <class... Args>
void FormatInto(char *out, size_t size, const char *format, Args... args) {
  if (!format) format = "";
  const int n = std::snprintf(out, size, format, args...);
  if (n < 0 && size > 0) out[0] = '\0';
}

int32_t LeftButtonAction(GenericControl *control);

}  // namespace

// ---- the hole choice -------------------------------------------------------------------

int32_t FirstPracticeHole(uint32_t mask) {
  mask &= kAllPracticeHoles;
  return mask ? std::countr_zero(mask) : -1;
}

int32_t CountPracticeHoles(uint32_t mask) { return std::popcount(mask & kAllPracticeHoles); }

uint32_t PracticeChoiceMask(int32_t choice, uint32_t current, const int32_t *pars) {
  auto byPar = [&](int32_t par) {
    if (!pars) return current;
    uint32_t mask = 0;
    for (int h = 0; h < kPracticeHoles; ++h)
      if (pars[h] == par) mask |= 1u << h;
    return mask;
  };
  switch (choice) {
    case 0: return 0x1FFu;
    case 1: return 0x1FFu << 9;
    case 2: return kAllPracticeHoles;
    case 3: case 4: case 5: return byPar(choice);
    case 6: return 0;
    case 7: return ~current & kAllPracticeHoles;
    default: return current;
  }
}

void ResetPracticeHoles() { gPracticeHoleMask = 1; }

// ---- the controls ----------------------------------------------------------------------

PracticeHoleButton::PracticeHoleButton(UiScreen *owner, uint16_t hole) : ToggleButton(owner, 0, hole, 3, 6) {}

void PracticeHoleButton::Draw(int32_t) {
  if (!(flags_ & kUiShown)) return;
  ShellAnim *image = On() && checkedArt_ ? checkedArt_ : normalArt_;
  DrawChosen(image, checkedArt_);
  if (HasFocus() && focusArt_) {
    focusArt_->Start();
    focusArt_->Update();
  }
}

void PracticeHoleButton::OnStateChanged() {
  if (gPracticeScreen) {
    gPracticeScreen->Hide(0);
    gPracticeScreen->Show(0);
  }
}

int32_t PracticeHoleButton::Fire() { return ToggleButton::Fire(); }

void PracticeHoleButton::SetOn(bool on) {
  if (on != On()) style_ ^= kStyleChecked;
}

void PracticeHoleList::Erase(int32_t present) {
  if (!owner_) {
    JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
    JW_GraphicsWorld *background = &gPageWorlds[gBackgroundPage];
    if (page->window && background->window) JW_CopyWorldRect(page, &rect_, background, &rect_);
    JW_AddDirtyRect(&rect_);
    return;
  }
  TreeListBox::Erase(present);
}

void PracticeHoleList::SetShown(int32_t on, int32_t redraw) {
  UiControl::SetShown(on, redraw);
  if (on) SetFocus(1);
}

int32_t OnPracticeHoleToggled(GenericControl *control) {
  PracticeScreen *screen = gPracticeScreen;
  auto *button = dynamic_cast<PracticeHoleButton *>(control);
  if (!screen || !button || button->Id() >= kPracticeHoles) return 0;
  const uint32_t bit = 1u << button->Id();
  screen->holeMask_ = button->On() ? screen->holeMask_ | bit : screen->holeMask_ & ~bit;
  return 0;
}

int32_t OnPracticeChoice(TreeListItem *item) {
  PracticeScreen *screen = gPracticeScreen;
  if (!screen || !item) return 0;
  const int32_t choice = static_cast<int32_t>(item->userData);
  // The par choices need the scorecard: without it nothing changes.
  const bool byPar = choice >= 3 && choice <= 5;
  if (!(byPar && !screen->scorecardRead_)) {
    screen->holeMask_ = PracticeChoiceMask(choice, screen->holeMask_, screen->scorecardRead_ ? screen->pars_ : nullptr);
    for (int h = 0; h < kPracticeHoles; ++h)
      if (PracticeHoleButton *b = screen->holeButtons_[h]) b->SetOn((screen->holeMask_ >> h) & 1u);
  }
  if (gPracticeHoleList) {
    gPracticeHoleList->selected_ = nullptr;  // the list is a row of commands
    gPracticeHoleList->OnStateChanged();
  }
  screen->Hide(0);
  screen->Show(0);
  return 0;
}

int32_t PracticeTeeOff(GenericControl *) {
  GameModeBase *game = gCurrentGame;
  const uint32_t mask = (gPracticeScreen ? gPracticeScreen->holeMask_ : gPracticeHoleMask) & kAllPracticeHoles;
  if (!game || mask == 0) return 0;
  const int32_t first = FirstPracticeHole(mask);
  if (!HasActivePlayer()) {
    RefuseWithoutPlayers();
    return 0;
  }
  FrontEnd().stopAmbienceAndMusic();
  FrontEnd().checkGameMusic();
  CourseSelection &c = game->courseSelection;
  c.holeCount = static_cast<uint16_t>(CountPracticeHoles(mask));
  c.currentHole = c.firstHole = static_cast<uint16_t>(first);
  FrontEnd().setPracticeHoleMask(game, mask);
  gPracticeHoleMask = mask;
  c.SetCurrentPlayerIndex(0);
  TraceStage("tee off");
  game->StartGame();
  return 0;
}

namespace {

int32_t LeftButtonAction(GenericControl *) {
  if (gPracticeReturnFlag) return OpenMainMenu(nullptr);
  return OpenCourseSelect(nullptr);
}

// The scorecard of the current course: the par labels, the hole texts and
// the pars. False when it cannot be read.
bool ReadHoleInformation(PracticeScreen *screen) {
  GetCourseVideoSpec();
  CourseLoadContext context{};
  if (LoadScorecardFile(&gCourseSpec, &context) != 0 || !gScorecard) return false;
  const auto *card = static_cast<const ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  if (!card) return false;
  screen->holeInfoBlock_ = new (std::nothrow) char[kPracticeHoles * kHoleInfoChars]();
  for (int h = 0; h < kPracticeHoles; ++h) {
    screen->pars_[h] = card->par[h];
    FormatInto(gParLabels[h], kParLabelChars, "%s: %d", gParStr ? gParStr : "", card->par[h]);
    if (!screen->holeInfoBlock_) continue;
    char *text = screen->holeInfoBlock_ + h * kHoleInfoChars;
    if (card->krn[h] > 0)
      FormatInto(text, kHoleInfoChars, gHoleInfoFmtStr, card->par[h], card->krn[h], card->blue[h], card->white[h],
                 card->red[h]);
    else
      FormatInto(text, kHoleInfoChars, gHoleInfoFmtNoTourneyTeeStr, card->par[h], card->blue[h], card->white[h],
                 card->red[h]);
    screen->holeInfo_[h] = text;
  }
  JW_MemUnlockHandle(gScorecard);
  return true;
}

}  // namespace

// ---- the practice screen ---------------------------------------------------------------

PracticeScreen::PracticeScreen(uint32_t mask, uint32_t returnFlag)
    : ZelMenu("genback.dct", nullptr, 0, 0, MainArchive(), 1, 0), holeMask_(mask & kAllPracticeHoles) {
  gPracticeScreen = this;
  gPracticeReturnFlag = returnFlag;
  CopyBackgroundToPage();
  CourseRecord record{};
  GetCourseRecord(gCurrentGame ? gCurrentGame->courseSelection.courseIndex : 0, &record);
  CourseDisplayName(record.courseName, gCourseTitle, sizeof gCourseTitle);

  AddMainMenuHotspot(this);
  if (PushButton *title = AddCaption(this, 775, 75, gCourseTitle, kFont45, kFnpRight, {kBlue, kLightGrey, kRed, kBlue},
                                     nullptr, nullptr, kSoundAction))
    title->pressedColour_ = kBlue;
  if (PushButton *subtitle = AddCaption(this, 775, 152, gHoleChoiceHelp, kFont18, kFnpRight,
                                        {kGrey, kGrey, kRed, kBlue}, nullptr, nullptr, 0))
    subtitle->shadowColour_ = kWhite;
  leftButton_ = AddCaption(this, 12, 555, returnFlag ? gCancelStr : gStrBack, kFont26, kFnpLeft, kStandard,
                           LeftButtonAction, gCancelHelp, kSoundCancel);
  SetHotkeys(leftButton_, {'m', kUiKeyEscape});
  PushButton *teeOff = AddCaption(this, 780, 555, gStrTeeOff, kFont26, kFnpRight, kStandard, PracticeTeeOff,
                                  gPracticeTeeoffHelp, kSoundAction);
  SetHotkeys(teeOff, {'p'});

  auto *list = new (std::nothrow)
      PracticeHoleList(200, 225, 20, SizeFont(kFont26), this, 0x484, 0, 0, kUiKindListBox, 2, kStyleOwnItemText, 0);
  if (list && AddControl(list) != 0) {
    delete list;
    list = nullptr;
  }
  gPracticeHoleList = list;
  if (list) {
    list->SetColours(kBlue, kGrey, kRed, 0xFF6C000E);
    list->SetRowHeight(40);
    for (int i = 0; i < kChoiceCount; ++i) list->AddItem(gHoleChoiceText[i], i, nullptr);
    list->SetListAction(OnPracticeChoice);
    SetControlHelp(list, gHoleChoiceHelp, -1, -1);
    list->SetShown(1, 1);
  }

  scorecardRead_ = ReadHoleInformation(this);
  JW_FileSpec *artFolder = JW_FileExists(&gCourseSpec, kButtonArt[0]) ? &gCourseSpec : MainArchive();
  for (int i = 0; i < 3; ++i) {
    buttonArt_[i] = new (std::nothrow) ShapeFile;
    if (buttonArt_[i] && buttonArt_[i]->Load(artFolder, kButtonArt[i], 0) != kShapeFileOk) {
      delete buttonArt_[i];
      buttonArt_[i] = nullptr;
    }
  }
  for (int h = 0; h < kPracticeHoles; ++h) {
    const int32_t x = h < 9 ? 400 : 550, y = 200 + 40 * (h % 9);
    if (scorecardRead_)
      if (PushButton *par = AddCaption(this, x + 40, y + 7, gParLabels[h], kFont18, kFnpLeft,
                                       {kBlack, kBlack, kRed, kBlue}, nullptr, nullptr, 0))
        par->shadowColour_ = 0;
    auto *button = new (std::nothrow) PracticeHoleButton(this, static_cast<uint16_t>(h));
    if (button && AddControl(button) != 0) {
      delete button;
      button = nullptr;
    }
    holeButtons_[h] = button;
    if (!button) continue;
    if (buttonArt_[0]) button->SetNormalArtShape(buttonArt_[0], x, y, kAnimLoop, 0, h + 1);
    if (buttonArt_[1]) button->SetFocusArtShape(buttonArt_[1], x, y, kAnimLoop, 0, h + 1);
    if (buttonArt_[2]) button->SetCheckedArt(buttonArt_[2], x, y, kAnimLoop, 0, h + 1);
    if (!buttonArt_[0]) button->SetRect(x, y, x + 32, y + 32);
    button->SetAction(OnPracticeHoleToggled);
    if (holeInfo_[h]) SetControlHelp(button, holeInfo_[h], -1, -1);
    button->SetOn((holeMask_ >> h) & 1u);
  }
}

PracticeScreen::~PracticeScreen() {
  // The hole buttons go before the art they show.
  for (PracticeHoleButton *&button : holeButtons_) {
    if (button && RemoveControl(button)) delete button;
    button = nullptr;
  }
  for (ShapeFile *&art : buttonArt_) {
    delete art;
    art = nullptr;
  }
  delete[] holeInfoBlock_;
  holeInfoBlock_ = nullptr;
  if (gPracticeScreen == this) gPracticeScreen = nullptr;
  gPracticeHoleList = nullptr;
}

int32_t PracticeScreen::OnKeyDown(uint32_t key) {
  // Escape is the left button's, before the home hot spot's hotkey.
  if (key == kUiKeyEscape) {
    LeftButtonAction(leftButton_);
    return 1;
  }
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEnter) {
    PracticeTeeOff(nullptr);
    return 1;
  }
  return 0;
}

void PracticeScreen::Show(int32_t present) {
  ZelMenu::Show(0);
  (void)present;  // the next frame presents the whole page
  JW_AddDirtyRect(&gScreenRect);
}

void PracticeScreen::Hide(int32_t) { RestorePage(); }

int32_t OpenPracticeScreen(GenericControl *, uint32_t returnFlag) {
  GameModeBase *game = gCurrentGame;
  if (!game) return 0;
  JW_WaitForClick();
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  int32_t first = 0;
  if (returnFlag) {
    FrontEnd().applyMusicPrefs();
    first = FirstPracticeHole(gPracticeHoleMask);
    if (first < 0) first = 0;
  }
  CourseSelection &c = game->courseSelection;
  c.currentHole = c.firstHole = static_cast<uint16_t>(first);
  c.holeCount = static_cast<uint16_t>(CountPracticeHoles(gPracticeHoleMask));
  // The practice pictures must be at hand; a declined disc prompt goes back
  // to the course selection instead of asking for ever.
  GetCourseVideoSpec();
  while (!HasPracticeArt(&gCourseSpec)) {
    CourseRecord record{};
    GetCourseRecord(c.courseIndex, &record);
    if (PromptForCourseDisc(record.courseName, record.folderName, "mvkpract.dct or bgpract.dct", true) == 27)
      return OpenCourseSelect(nullptr);
    FindCourseFiles();
  }
  FrontEnd().setPracticeHoleMask(game, gPracticeHoleMask);
  return ShowOwnScreen(new (std::nothrow) PracticeScreen(gPracticeHoleMask, returnFlag), "practice holes");
}

// ---- the driving range -----------------------------------------------------------------

namespace {

int32_t StartRange0(GenericControl *c) { return StartRangeGame(c, 0); }
int32_t StartRange1(GenericControl *c) { return StartRangeGame(c, 1); }
int32_t StartRange2(GenericControl *c) { return StartRangeGame(c, 2); }

}  // namespace

DrivingRangeGameScreen::DrivingRangeGameScreen(uint32_t returnFlag)
    : ZelMenu("netconn.dct", nullptr, 0, 0, MainArchive(), 1, 0) {
  CopyBackgroundToPage();
  AddMainMenuHotspot(this);
  if (PushButton *title = AddCaption(this, 775, 75, GetGameModeName(0), kFont45, kFnpRight,
                                     {kBlue, kLightGrey, kRed, kBlue}, nullptr, nullptr, kSoundAction))
    title->pressedColour_ = kBlue;
  if (PushButton *subtitle = AddCaption(this, 775, 152, gStrChooseFromList, kFont18, kFnpRight,
                                        {kGrey, kGrey, kRed, kGrey}, nullptr, nullptr, 0))
    subtitle->shadowColour_ = kWhite;
  PushButton *left = AddCaption(this, 12, 555, returnFlag ? gCancelStr : gStrBack, kFont26, kFnpLeft, kStandard,
                                returnFlag ? RangeGameCancel : RangeGameBack, gCancelHelp, kSoundCancel);
  SetHotkeys(left, {'m', kUiKeyEscape});
  const struct {
    int32_t x, y;
    ControlAction action;
  } games[3] = {{775, 298, StartRange0}, {770, 333, StartRange1}, {760, 368, StartRange2}};
  for (int i = 0; i < 3; ++i) {
    PushButton *b = AddCaption(this, games[i].x, games[i].y, gDrivingRangeGameStrings[i], kFont22,
                               kFnpRight, kStandard, games[i].action, gDrivingRangeGameStrings[i + 3],
                               kSoundAction);
    if (!b) continue;
    b->shadowColour_ = kWhite;
    if (i == 0) SetFocusControl(b);
  }
}

int32_t DrivingRangeGameScreen::OnKeyDown(uint32_t key) {
  // Escape is Back from a key, whatever the left button reads.
  if (key == kUiKeyEscape) {
    FrontEnd().openGolferSelect(0);
    return 1;
  }
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEnter) {
    StartRangeGame(nullptr, 0);
    return 1;
  }
  return 0;
}

void DrivingRangeGameScreen::Show(int32_t present) {
  ZelMenu::Show(0);
  (void)present;  // the next frame presents the whole page
  JW_AddDirtyRect(&gScreenRect);
}

void DrivingRangeGameScreen::Hide(int32_t) { RestorePage(); }

int32_t OpenDrivingRangeScreen(GenericControl *, uint32_t returnFlag) {
  if (!gCurrentGame) return 0;
  JW_WaitForClick();
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  return ShowOwnScreen(new (std::nothrow) DrivingRangeGameScreen(returnFlag), "range games");
}

int32_t StartRangeGame(GenericControl *control, uint32_t gameType) {
  // Enter stands for a click on the first game.
  if (control && !control->Owner()) return 0;
  GameModeBase *game = gCurrentGame;
  if (!game) return 0;
  if (!HasActivePlayer()) {
    RefuseWithoutPlayers();
    return 0;
  }
  FrontEnd().stopAmbienceAndMusic();
  if (auto *range = dynamic_cast<DrivingRangeGame *>(game)) range->rangeKind = gameType;
  game->courseSelection.SetCurrentPlayerIndex(0);
  TraceStage("tee off");
  game->StartGame();
  return 0;
}

int32_t RangeGameBack(GenericControl *control) {
  if (control && !control->Owner()) return 0;
  FrontEnd().openGolferSelect(0);
  return 0;
}

int32_t RangeGameCancel(GenericControl *control) {
  if (!control || !control->Owner()) return 0;
  return OpenMainMenu(nullptr);
}
