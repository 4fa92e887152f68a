/*
 * Runs the menu that follows a shot: it fills the main list with the items turned on, opens the
 * camera list beside the replay-camera row, and turns a row, a key or a timeout into a choice.
 * Apart from replay and save shot, a choice goes out through SendAfterShotMessage, which clears
 * gCurrentScreen; code that wants the menu back therefore checks first that the bar is still the
 * current screen. lastInputTick holds the countdown: input handlers stop or restart it, and Update
 * takes the default once it runs out. CreateReplayBar comes first, then SetItemEnabled, then
 * BuildMenu, which reads the flags.
 */
#include "hud/shot/replay_bar.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <sys/statvfs.h>

#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/records/saved_shots.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/cora/window.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_view.h"
#include "hud/popup_list.h"
#include "hud/road_trace.h"
#include "hud/shot/after_shot.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/view.h"
#include "sys/frame_due.h"
#include "sys/jw/jw_file.h"
#include "sys/trace_stage.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

// The hooks start out null, so each use tests its pointer. Without freeSpace or saveShot the
// defaults below do the work; without runReplay a replay choice plays nothing and the menu simply
// returns.
ReplayBarSeams gReplayBarSeams;

namespace {

// Item id -> entry of gMenuBarString (entries start at 1).
constexpr int kLabelEntry[12] = {4, 6, 7, 8, 5, 10, 11, 12, 13, 14, 9, 17};
// Camera-list rows: their user data and entry of gReplayListStr.
constexpr int kCameraChoice[4] = {0, 1, 2, 4};
// Read in step with kCameraChoice, by row: row 3 shows entry 5 and stands for choice 4. A row
// added to one array needs its partner in the other.
constexpr int kCameraEntry[4] = {1, 2, 3, 5};
// Not among the camera rows' choices: it is what the main list's replay item passes to the
// runReplay hook.
constexpr int kReplayChoiceAuto = 6;

// Entries count from 1, so entry 4 reads array[3]. An entry outside the array or a null string
// gives "", so callers can print the result without a test.
const char *Entry(const char *const *array, int count, int entry) {
  const int i = entry - 1;
  return i >= 0 && i < count && array[i] ? array[i] : "";
}
const char *MenuText(int entry) { return Entry(gMenuBarString, 18, entry); }
const char *SaveText(int entry) { return Entry(gSaveShotString, 5, entry); }

bool AutoContinue() { return gCurrentGame && gCurrentGame->IsFastPlay(); }
bool SavedShotReplay() { return gCurrentGame && gCurrentGame->highlightPlayback; }
bool DrivingRange() { return gCurrentGame && gCurrentGame->IsDrivingRange(); }

bool Shown(const PopupList *list) { return list && (list->Flags() & kUiShown); }

// The list keeps no selection (an item turned off lets go of it).
void Deselect(PopupList *list) {
  // Off and on again drops the selection but leaves the item usable. An item already disabled is
  // skipped, because the second call would enable it.
  if (TreeListItem *selected = list->Selected(); selected && selected->Enabled()) {
    selected->SetEnabled(0);
    selected->SetEnabled(1);
  }
}

// The replay starts from a quiet list: what the shot left finished goes,
// the rest is rewound. The open lists suspended the animations; the replay
// runs them, and the lists' state comes back after it.
void RunReplayWith(int32_t choice) {
  ReplayBar *bar = TheReplayBar();
  JW_ShowCursor();
  AnimListReset();
  AnimListStopAll();
  if (bar) {
    bar->mainList->SetActive(0, 1);
    bar->cameraList->SetActive(0, 1);
  }
  // The former value is kept and put back, not assumed, so a caller that had the animations
  // running finds them running again.
  const uint32_t suspended = AnimationsSuspended();
  SetAnimationsSuspended(0);
  if (gReplayBarSeams.runReplay) gReplayBarSeams.runReplay(choice);
  JW_HideCursor();
  SetAnimationsSuspended(suspended);
  // The replay can end with another screen current, and fast play waits for no menu; in both cases
  // the list stays hidden.
  if (bar && !AutoContinue() && gCurrentScreen == bar) bar->ShowMainList();
}

// Returns 0 when there is no item or bar, otherwise 1, whatever became of the choice. The lists
// are hidden before the choice runs, so a choice that is declined or leaves the menu open has to
// show the main list again itself.
int32_t MainAction(TreeListItem *item) {
  ReplayBar *bar = TheReplayBar();
  if (!item || !bar) return 0;
  bar->StopCountdown();
  const auto id = static_cast<int32_t>(item->userData);
  // Returns before HideLists, since the main list must stay up beside the camera list. The opening
  // itself is done by OpenCameraListIfOnItem3 after the key or mouse release.
  if (id == kItemReplayCamera) return 1;  // only opens the camera list
  bar->HideLists();
  switch (id) {
    case kItemContinue: ChooseContinue(); break;
    case kItemGimme: ChooseGimme(); break;
    case kItemReplay: RunReplayWith(kReplayChoiceAuto); break;
    case kItemMulligan: ChooseMulligan(); break;
    case kItemPickUp:
    case kItemProAmPickUp: ChoosePickUp(); break;
    case kItemDrop: ChooseDrop(); break;
    case kItemStrokeAndDistance: ChooseStrokeAndDistance(); break;
    case kItemSaveShot: ChooseSaveShot(); break;
    default: break;
  }
  return 1;
}

// A camera row's user data is already the replay choice from kCameraChoice, so it is passed on
// without translation.
int32_t CameraAction(TreeListItem *item) {
  ReplayBar *bar = TheReplayBar();
  if (!item || !bar) return 0;
  bar->StopCountdown();
  bar->HideLists();
  RunReplayWith(static_cast<int32_t>(item->userData));
  return 1;
}

// AddControl hands the list to the bar, which is why the bar's destructor does not delete it. Null
// means the allocation failed.
PopupList *MakeList(ReplayBar *bar, int32_t x, int32_t y, ListAction action) {
  auto *list = new (std::nothrow) PopupList(x, y, 255, gFnpFontSet[1], bar, kListBottomAnchored | kListNoScrollBar, 0,
                                            0, 0, 0);
  if (!list) return nullptr;
  list->SetListAction(action);
  bar->AddControl(list);
  return list;
}

}  // namespace

// ---- the bar ---------------------------------------------------------------------------------------

ReplayBar::ReplayBar() {
  keyboardNav_ = 0;
}

ReplayBar::~ReplayBar() = default;  // the lists are controls of the screen

ReplayBar *TheReplayBar() { return static_cast<ReplayBar *>(gReplayBar); }

// Calling it again while a bar exists does nothing and returns 0. gReplayBar is set only once both
// lists exist, so a failure never leaves a half-made bar behind for TheReplayBar to return.
int16_t CreateReplayBar() {
  if (gReplayBar) return 0;
  auto *bar = new (std::nothrow) ReplayBar;
  if (!bar || bar->Init(4) != 0) {
    delete bar;
    return 4;
  }
  // The localized layout starts further left and so leaves more room to the right: on a screen 800
  // wide the list is placed at 440 instead of 504.
  const double x = IsLocalizedLanguage() ? 0.55 : 0.63;
  bar->mainList = MakeList(bar, static_cast<int32_t>(gScreenWidth * x), static_cast<int32_t>(gScreenHeight * 0.7),
                           MainAction);
  bar->cameraList = MakeList(bar, gScreenWidth / 2, static_cast<int32_t>(gScreenHeight * 0.7), CameraAction);
  if (!bar->mainList || !bar->cameraList) {
    delete bar;
    return 4;
  }
  bar->stackingOrder_ = 1;
  gReplayBar = bar;
  gAfterShot.saveShotAllowed = 1;
  return 0;
}

void ReplayBar::SetItemEnabled(int32_t item, bool on) {
  if (item >= 0 && item < 12) itemEnabled[item] = on;
}

bool ReplayBar::MainShown() const { return Shown(mainList); }
bool ReplayBar::CameraShown() const { return Shown(cameraList); }

void ReplayBar::BuildMenu() {
  for (int i = 0; i < 12; ++i) labels[i] = MenuText(kLabelEntry[i]);
  defaultItem = nullptr;
  // On the driving range the labels are refreshed and defaultItem is cleared, but neither list is
  // filled or shown.
  if (DrivingRange()) return;
  mainList->Clear();
  for (int id = 0; id < 12; ++id) {
    if (!itemEnabled[id]) continue;
    TreeListItem *item = mainList->AddItem(labels[id], id, nullptr);
    if (!item) continue;
    item->SetEnabled(1);
    // Ids are walked in rising order, so the first enabled one of these three becomes the default
    // and later ones leave it alone.
    if (!defaultItem && (id == kItemContinue || id == kItemDrop || id == kItemStrokeAndDistance)) {
      defaultItem = item;
      item->Select();
    }
    if (id == kItemReplayCamera) item3Row = item->row;
  }
  if (mainList->Items()) ShowMainList();
  cameraList->Clear();
  for (int row = 0; row < 4; ++row) {
    TreeListItem *item = cameraList->AddItem(Entry(gReplayListStr, 5, kCameraEntry[row]), kCameraChoice[row], nullptr);
    if (!item) continue;
    // Row 0 is never put to the cameraAllowed hook, so one camera can be used whatever the hook
    // answers. The others stay in the list but are disabled when refused.
    const bool usable =
        row == 0 || !gReplayBarSeams.cameraAllowed || gReplayBarSeams.cameraAllowed(kCameraChoice[row]);
    item->SetEnabled(usable ? 1 : 0);
    if (row == 0) item->Select();
  }
  cameraRow = 0;
}

void ReplayBar::ShowMainList() {
  mainList->SetActive(1, 1);
  // The list takes the focus, not only the screen's word for it: a list
  // hidden before lost its focus with its enabled flag, and without it a
  // click on a row would only move the highlight.
  SetFocusControl(mainList);
  mainList->SetFocus(1);
  mainList->Draw(1);  // on the screen now: the player is waited for
}

void ReplayBar::HideLists() {
  mainList->SetActive(0, 1);
  cameraList->SetActive(0, 1);
}

// Works from itemEnabled rather than defaultItem or the list's selection, so it also serves when
// the main list is not up, as for Enter in fast play. The countdown is stopped first so that
// Update does not fire a second time.
void ReplayBar::TakeDefault() {
  StopCountdown();
  HideLists();
  if (itemEnabled[kItemContinue])
    ChooseContinue();
  else if (itemEnabled[kItemDrop])
    ChooseDrop();
  else if (itemEnabled[kItemStrokeAndDistance])
    ChooseStrokeAndDistance();
}

void ReplayBar::OpenCameraListIfOnItem3(int32_t y) {
  const TreeListItem *selected = mainList->Selected();
  const bool onItem3 = selected && selected->userData == kItemReplayCamera;
  if (onItem3 && !CameraShown()) {
    JW_Rect row{};
    selected->GetRowRect(&row);
    cameraList->SetOrigin(row.right + 10, y);
    // The camera list opens without a selection. A selection there means the player has moved into
    // it, and the branch below then keeps it open although the main list has left the
    // replay-camera row.
    Deselect(cameraList);
    cameraList->SetActive(1, 1);
  } else if (!onItem3 && CameraShown() && !cameraList->Selected()) {
    cameraList->SetActive(0, 1);
  }
}

int32_t ReplayBar::OnKeyDown(uint32_t key) {
  // In fast play with the main list hidden, Enter takes the default at once instead of waiting for
  // the timeout.
  if (AutoContinue() && !MainShown() && key == kUiKeyEnter) {
    TakeDefault();
    return 1;
  }
  int32_t handled = 0;
  if (MainShown()) {
    StopCountdown();
    handled = 1;
  }
  // The three keys act alike and toggle: from the replay-camera row into the camera list, or from
  // the camera list back. cameraRow remembers the row left behind, so a later visit starts there.
  if (key == kUiKeyTab || key == kUiKeyLeft || key == kUiKeyRight) {
    const TreeListItem *selected = mainList->Selected();
    if (CameraShown() && FocusControl() == mainList && selected && selected->userData == kItemReplayCamera) {
      if (TreeListItem *row = cameraList->FindItem(cameraRow)) row->Select();
      SetFocusControl(cameraList);
    } else if (FocusControl() == cameraList) {
      if (const TreeListItem *row = cameraList->Selected()) cameraRow = row->row;
      if (TreeListItem *item3 = mainList->FindItemByData(kItemReplayCamera)) item3->Select();
      SetFocusControl(mainList);
    }
    mainList->Draw(0);
    cameraList->Draw(0);
    handled = 1;
  } else if (key == kUiKeyUp || key == kUiKeyDown || key == kUiKeyEnter) {
    // The camera list gets the key only while it holds a selection; merely being open beside the
    // main list is not enough. With neither list to take it, the key does nothing here.
    PopupList *target = CameraShown() && cameraList->Selected() ? cameraList : MainShown() ? mainList : nullptr;
    if (target) {
      // The list has the focus for the call, and what it had after.
      const int32_t had = target->HasFocus();
      target->SetFocus(1);
      handled = target->OnKeyDown(key) || key == kUiKeyEnter ? 1 : handled;
      if (!had) target->SetFocus(0);
    }
  } else {
    handled = UiScreen::OnKeyDown(key) ? 1 : handled;
  }
  // Run after the key, since the selection may just have moved onto or off the replay-camera row.
  // The key may also have made a choice that cleared gCurrentScreen, and then no list may be
  // opened.
  if (gCurrentScreen == this && MainShown()) OpenCameraListIfOnItem3(static_cast<int32_t>(gScreenHeight * 0.68));
  // handled starts at 1 when the main list was up, and no branch sets it back to 0. This part is
  // therefore reached only by a key that arrived while the list was hidden and that nothing took.
  if (!handled) {
    if (!AutoContinue())
      StartCountdown(PLAT_GetTickCount());
    else if (MainShown())
      StopCountdown();
  }
  return handled;
}

namespace {

// Runs an input pass with the countdown held. If it was running, the list is still up and the pass
// took nothing, it restarts from the present, so a stray click earns the full time again; input
// that was taken leaves it stopped. The result tells whether the list was up beforehand, not what
// the pass returned.
template <typename Pass>
int32_t CountdownAround(ReplayBar &bar, Pass pass) {
  const bool shown = bar.MainShown();
  // Must be read before StopCountdown, which zeroes lastInputTick.
  const bool running = bar.lastInputTick != 0;
  if (shown) bar.StopCountdown();
  const int32_t took = pass();
  if (bar.MainShown() && running && !took) bar.StartCountdown(PLAT_GetTickCount());
  return shown ? 1 : 0;
}

}  // namespace

int32_t ReplayBar::OnKeyUp(uint32_t key) {
  return CountdownAround(*this, [&] { return UiScreen::OnKeyUp(key); });
}
int32_t ReplayBar::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  return CountdownAround(*this, [&] { return UiScreen::OnMouseDown(x, y, buttons); });
}
int32_t ReplayBar::OnMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  return CountdownAround(*this, [&] {
    const int32_t took = UiScreen::OnMouseUp(x, y, buttons);
    if (gCurrentScreen == this && MainShown()) OpenCameraListIfOnItem3(static_cast<int32_t>(gScreenHeight * 0.7));
    return took;
  });
}

// Over a shown list the move ends here with the hand cursor; the base screen sees only moves
// elsewhere.
int32_t ReplayBar::OnMouseMove(int32_t x, int32_t y, uint32_t buttons) {
  for (PopupList *list : {mainList, cameraList})
    if (Shown(list) && list->HitTest(x, y, 0)) {
      JW_SetHandCursor();
      return 1;
    }
  return UiScreen::OnMouseMove(x, y, buttons);
}

// Keeps the highlight in one list when the focus changes: the list left behind is deselected and
// the other gets its default or remembered row. If the focus lands on neither list, an open camera
// list gets the highlight, otherwise the main list does. An unchanged focus leaves both as they
// are.
void ReplayBar::FocusControlAt(int32_t x, int32_t y, uint32_t button) {
  UiControl *before = FocusControl();
  UiScreen::FocusControlAt(x, y, button);
  UiControl *after = FocusControl();
  if (before == after) return;
  if (after == mainList) {
    Deselect(cameraList);
    if (defaultItem) defaultItem->Select();
  } else if (after == cameraList) {
    Deselect(mainList);
    if (TreeListItem *row = cameraList->FindItem(cameraRow)) row->Select();
  } else if (CameraShown()) {
    Deselect(mainList);
    if (TreeListItem *row = cameraList->FindItem(cameraRow)) row->Select();
  } else {
    Deselect(cameraList);
    if (defaultItem) defaultItem->Select();
  }
  mainList->Draw(0);
  cameraList->Draw(0);
}

int32_t ReplayBar::Update() {
  const int32_t result = UiScreen::Update();
  // The menu is up and the game waits on the player (a shot played on at
  // once built it but never waited): the shot's stage too, where the
  // menu was not opened as the fast play's is (a network round's).
  if (gCurrentScreen == this && MainShown()) {
    TraceStage("after-shot menu");
    TraceShotStage("after-shot menu", &gMainView);
  }
  if (lastInputTick != 0 && !SavedShotReplay()) {
    // The test is strict, hence the + 1 in the frame request: a countdown started at tick 5000
    // with the 10000 ms limit runs out at 15001, and a frame is asked for at just that tick.
    const uint32_t limit = AutoContinue() ? kMenuTimeoutAutoMs : kMenuTimeoutMs;
    if (PLAT_GetTickCount() - lastInputTick > limit)
      TakeDefault();
    else
      FrameDueAt(lastInputTick + limit + 1);
  }
  return result;
}

// ---- the choices -----------------------------------------------------------------------------------

void SendAfterShotMessage(uint32_t id) {
  if (gCurrentGame && gCurrentGame->IsNetworkGame()) {
    if (gReplayBarSeams.sendToGroup)
      gReplayBarSeams.sendToGroup(id);
    else if (gGameComm.sendToAll)
      gGameComm.sendToAll(id, 0);
  } else {
    PostGolfMessage(id, 0);
  }
  gCurrentScreen = nullptr;
}

void ChooseContinue() { SendAfterShotMessage(kGolfRetakeOneStroke); }
void ChooseGimme() { SendAfterShotMessage(kGolfHoleOut); }
void ChooseMulligan() { SendAfterShotMessage(kGolfTakeBackShot); }
void ChooseDrop() { SendAfterShotMessage(kGolfDropBall); }
void ChooseStrokeAndDistance() { SendAfterShotMessage(kGolfRetakeTwoStrokes); }

// The question is put only when it is the local player's turn; otherwise the message goes straight
// out. A nonzero answer from the box declines, and the list that MainAction hid is shown again.
int32_t ChoosePickUp() {
  if (gCurrentGame && gCurrentGame->IsLocalPlayersTurn()) {
    const int entry = gCurrentGame->GetGameMode(0) == 14 ? 16 : 7;
    const char *question = entry - 1 < 17 && gGameDialogStrings[entry - 1] ? gGameDialogStrings[entry - 1] : "";
    if (ShowMessageBox(question, 2, 2, nullptr, 0, nullptr) != 0) {
      if (ReplayBar *bar = TheReplayBar(); bar && gCurrentScreen == bar) bar->ShowMainList();
      return 0;
    }
  }
  SendAfterShotMessage(kGolfPickUpBalls);
  return 1;
}

namespace {

bool DefaultFreeSpace(uint64_t &bytes) {
  JW_FileSpec folder;
  char path[600];
  if (GetSavedShotsFolder(&folder) != 0 || JW_GetFilePath(&folder, nullptr, path, sizeof path) != 0) return false;
  struct statvfs fs {};
  if (statvfs(path, &fs) != 0) return false;
  // f_bavail counts blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096 give
  // 4096000 bytes. Widening before the multiplication keeps large disks from overflowing a 32-bit
  // product.
  bytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  return true;
}

int16_t DefaultSaveShot(const char *name, char *fileName, uint32_t size) {
  int16_t error = 0;
  const char *file = SaveShotToFile(name, nullptr, 0.0f, nullptr, nullptr, &error);
  // A failure that reports no error code becomes 1, because the caller takes 0 for success.
  if (!file) return error ? error : 1;
  std::snprintf(fileName, size, "%s", file);
  return 0;
}

// True for the empty string as well as for one made only of spaces.
bool Blank(const char *s) {
  for (; *s; ++s)
    if (*s != ' ') return false;
  return true;
}

}  // namespace

namespace {

// The picture the after-shot menu stands on, kept while the save's boxes
// are up. A box presents the game's frame as it closes: a turn's frame, the
// HUD baked in and the golfer at the ball, over the shot's last picture.
// Afterwards the pages go back as they were and the picture with them.
class KeptAfterShotScreen {
 public:
  KeptAfterShotScreen() {
    view_ = gCurrentGame ? gCurrentGame->gameView : nullptr;
    // Notes whether the view already had a saved page, so that PutBack can tell a page saved while
    // the boxes were up from an earlier one.
    presented_ = view_ && view_->pageSaved;
    kept_.window = WINDOW_trycreate(gScreenWidth, gScreenHeight, 16, 1);
    if (kept_.window) JW_CopyWorldRect(&kept_, &gScreenRect, &gPageWorlds[gWorkPage], &gScreenRect);
  }
  ~KeptAfterShotScreen() {
    if (kept_.window) WINDOW_destroy(kept_.window);
  }
  // The object owns its window, and a copy would destroy it a second time.
  KeptAfterShotScreen(const KeptAfterShotScreen &) = delete;
  KeptAfterShotScreen &operator=(const KeptAfterShotScreen &) = delete;

  // The view's page is restored first and the kept picture copied over the work page last, so the
  // picture is what remains. The view is touched only if it is still the game's view and its page
  // was saved since the constructor ran. If the window could not be made, nothing is put back.
  void PutBack() {
    if (!kept_.window) return;
    if (view_ && gCurrentGame && gCurrentGame->gameView == view_ && view_->pageSaved && !presented_)
      view_->RestoreSavedPage();
    JW_CopyWorldRect(&gPageWorlds[gWorkPage], &gScreenRect, &kept_, &gScreenRect);
    JW_AddDirtyRect(&gScreenRect);
  }

 private:
  GameView *view_ = nullptr;
  bool presented_ = false;
  JW_GraphicsWorld kept_{};
};

}  // namespace

void ChooseSaveShot() {
  ReplayBar *bar = TheReplayBar();
  // Has to be made before the first dialog opens, while the work page still holds the after-shot
  // picture.
  KeptAfterShotScreen screen;
  char name[kShotNameSize] = {};
  std::snprintf(name, sizeof name, "%s", SaveText(1));
  if (RunTextInputDialog(SaveText(3), name, kShotNameSize, nullptr) == 0) {  // OK, not Escape
    // A name cleared or left as spaces falls back to the text the dialog was filled with.
    if (Blank(name)) std::snprintf(name, sizeof name, "%s", SaveText(1));
    char message[160];
    uint64_t free = 0;
    char file[64] = {};
    const bool haveFree = gReplayBarSeams.freeSpace ? gReplayBarSeams.freeSpace(free) : DefaultFreeSpace(free);
    // The typed name is kept in the file: one that is no plain name is refused.
    if (!haveFree || !JW_IsPlainName(name)) {
      std::snprintf(message, sizeof message, "%s", SaveText(5));
    } else if (free <= kShotSaveMinFree) {
      // The limit itself is refused: 1416 free bytes give this message, 1417 go on to the save.
      std::snprintf(message, sizeof message, "%s", SaveText(4));
    } else if ((gReplayBarSeams.saveShot ? gReplayBarSeams.saveShot(name, file, sizeof file)
                                         : DefaultSaveShot(name, file, sizeof file)) != 0) {
      std::snprintf(message, sizeof message, "%s", SaveText(5));
    } else {
      std::snprintf(message, sizeof message, "%s%s", SaveText(2), file);
      // Reached only after a successful save; a refused or failed one leaves the item on, so the
      // player can try again.
      gAfterShot.saveShotAllowed = 0;
      if (bar) bar->SetItemEnabled(kItemSaveShot, false);
    }
    ShowMessageBox(message, 1, 0, nullptr, 0, nullptr);
  }
  screen.PutBack();
  // Saving sends no golf message, so the bar is normally still current and the menu returns,
  // whether the shot was saved, refused or the dialog cancelled.
  if (bar && gCurrentScreen == bar) bar->ShowMainList();
}
