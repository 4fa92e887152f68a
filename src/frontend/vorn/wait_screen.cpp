/*
 * Opens, runs and closes the pop-up shown while a professional's shot is still downloading.
 * Opening takes the banner index path from the chosen game, builds the dialog and starts the busy
 * pump, whose per-frame call of WaitBanners::Update then fetches banners, follows clicks and turns
 * a press on Quit into gWaitQuitRequested. The event gWaitEvent is reset while an update runs and
 * set when it ends, which lets closing see whether one is under way. Closing stops the pump before
 * it frees the screen and the event, since the update uses both.
 */
#include "frontend/vorn/wait_screen.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "game/online/vorn_game.h"
#include "game/online/services/vorn_http.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "ui/busy_pump.h"
#include "ui/game_text.h"

WaitScreen *gWaitScreen = nullptr;
EVENT gWaitEvent = nullptr;
std::atomic<uint32_t> gBannerInterval{kDefaultBannerInterval};
std::atomic<uint32_t> gNextRotation{0};
std::atomic<uint32_t> gLastBannerLoad{0};
std::string gBannerIndexPath;

namespace {

constexpr const char *kAgent = "WAITSCREEN";
constexpr int32_t kWidths[5] = {640, 640, 767, 896, 896};
constexpr int32_t kHeights[5] = {460, 460, 551, 644, 644};
constexpr uint32_t kQuitLit = 0xFFFFFFFF, kQuitDim = 0xFF9E9E9E;
constexpr uint32_t kFirstLoadMs = 10;
constexpr uint32_t kMinShownMs = 10000;
constexpr uint32_t kStepMs = 100;
constexpr int kLastWaits = 150;

uint32_t gSavedSuspend = 0;

// An index outside the two tables falls back to 1, so the constructor can use the result
// unchecked.
int32_t ModeIndex() { return gDisplayModeIndex >= 0 && gDisplayModeIndex < 5 ? gDisplayModeIndex : 1; }

bool Signalled() { return EVENT_waitmany(1, &gWaitEvent, kStepMs) != nullptr; }

// A load the pump runs ends when the pump is told to stop; one run
// elsewhere goes to its end.
bool PumpGoesOn() { return !(OnBusyPumpThread() && BusyPumpStopRequested()); }

// Past the tick, with the counter's wrap.
bool Reached(uint32_t now, uint32_t tick) { return static_cast<int32_t>(now - tick) >= 0; }

}  // namespace

// ---- the banners -------------------------------------------------------------------------------

void ClearBanners() {
  WaitScreen *screen = gWaitScreen;
  if (!screen) return;
  for (WaitBanner &b : screen->table_) {
    // The flag says whether the entry holds a brush; dropping it once the brush is freed makes a
    // second call, such as the destructor's, harmless.
    if (b.loaded) {
      BrushUnlock(&b.brush);
      BrushFree(&b.brush);
    }
    b.loaded = 0;
  }
}

void LoadBanners() {
  WaitScreen *screen = gWaitScreen;
  if (!screen) return;
  JW_ShowCursor();
  JW_FileSpec folder = gProgramFolderSpec;
  JW_CreateFolder(&folder, gTempFolderName);
  JW_CreateFolder(&folder, "VORN");

  VornInternet *handle = VornOpenInternet(kAgent);
  if (handle) handle->keepGoing = PumpGoesOn;
  char text[kBannerIndexBytes] = {};
  std::string path;
  // A failed open or a path that cannot be built keeps this status: the index is skipped, the old
  // path and interval stay in force, and the load is still stamped and drawn at the end.
  int32_t status = 500;
  if (handle && VornRequestPath(gBannerIndexPath, path))
    status = VornGetHttp(handle, path.c_str(), text, sizeof text - 1, 0);
  if (status == 200) {
    const BannerIndex index = ReadBannerIndex(std::string_view(text, sizeof text - 1), gBannerIndexPath,
                                              gBannerInterval.load());
    gBannerIndexPath = index.path;
    gBannerInterval = index.interval;
    for (size_t k = 0; k < index.banners.size(); ++k) {
      // Told to stop: the rest waits for another opening.
      if (!PumpGoesOn()) break;
      JW_IdleCursor();
      const BannerLine &line = index.banners[k];
      WaitBanner &b = screen->table_[k];
      // Set again only when both the download and the brush succeed, so a failure leaves the entry
      // undrawn and unclickable. Callers run ClearBanners first, as dropping the flag here would
      // lose a brush still held.
      b.loaded = 0;
      b.link = line.link;
      b.clickable = line.clickable;
      char name[16];
      std::snprintf(name, sizeof name, "%d.fsh", static_cast<int>(k));
      char file[600] = {};
      std::string picture;
      if (JW_GetFilePath(&folder, name, file, sizeof file) != 0 || !VornRequestPath(line.picture, picture)) continue;
      if (VornReadHttpReply(handle, picture.c_str(), file) == 200 && BrushLoad(&b.brush, &folder, name, 0, 0, 0, 0) == 0) {
        b.loaded = 1;
        // Index positions belong to a layout 640 wide: on a frame 896 wide the scale is 1.4, and x
        // = 100 lands 140 pixels right of the frame's left edge.
        b.x = screen->rect_.left + static_cast<int32_t>(static_cast<float>(line.x) * screen->scale_);
        b.y = screen->rect_.top + static_cast<int32_t>(static_cast<float>(line.y) * screen->scale_);
        b.width = static_cast<int32_t>(static_cast<float>(b.brush.width) * screen->scale_);
        b.height = static_cast<int32_t>(static_cast<float>(b.brush.height) * screen->scale_);
      }
      JW_DeleteFile(&folder, name);
    }
  }
  // Stamped even when no banner loaded; a value other than 0 tells CloseWaitScreen that a load has
  // finished.
  gLastBannerLoad = PLAT_GetTickCount();
  screen->Draw(0);
  VornCloseInternet(handle);
}

// ---- opening and closing -----------------------------------------------------------------------

void OpenWaitScreen() {
  if (gWaitScreen) return;
  gWaitEvent = EVENT_create();
  // Starts set, so that closing before the first update has nothing to wait for.
  EVENT_set(gWaitEvent);
  gSavedSuspend = gAnimationsSuspended;
  SetAnimationsSuspended(1);
  gBannerInterval = kDefaultBannerInterval;
  // Puts the first load in an update on the pump's thread, which keeps its network waits out of
  // this call.
  gNextRotation = PLAT_GetTickCount() + kFirstLoadMs;
  char path[vorn_entry::kBannerPathBytes + 1] = {};
  std::memcpy(path, reinterpret_cast<const uint8_t *>(&gVornGame) + vorn_entry::kBannerPathAt,
              vorn_entry::kBannerPathBytes);
  gBannerIndexPath = path;
  gWaitScreen = new (std::nothrow) WaitScreen;
  gLastBannerLoad = 0;
  if (gWaitScreen) gWaitScreen->Draw(1);
  StartBusyPump();
}

void CloseWaitScreen() {
  if (!gWaitQuitRequested.load() && gLastBannerLoad.load() != 0) {
    // Banners stay up a while once shown, however soon the shot came.
    const uint32_t interval = gBannerInterval.load();
    // An interval of 4000 ms holds the screen 4 seconds from the last load, one of 30000 is cut to
    // 10 seconds, and 0 does not hold it. The pump still runs meanwhile, so Quit can end the wait.
    const uint32_t least = interval < kMinShownMs ? interval : kMinShownMs;
    while (!gWaitQuitRequested.load() && PLAT_GetTickCount() - gLastBannerLoad.load() < least) PLAT_Sleep(kStepMs);
  }
  // The pump is joined here: no update of the screen runs past this line.
  StopBusyPump();
  if (gWaitScreen && gWaitEvent) {
    JW_ShowCursor();
    // One wait and up to 150 more, about 15 seconds at 100 ms apiece; after that the event is
    // closed whether it was set or not.
    if (!Signalled())
      for (int i = 0; i < kLastWaits && !Signalled(); ++i) JW_IdleCursor();
  }
  if (gWaitEvent) EVENT_close(gWaitEvent);
  gWaitEvent = nullptr;
  if (WaitScreen *screen = gWaitScreen) {
    screen->EndDialog(1);
    delete screen;
  }
  gWaitScreen = nullptr;
  SetAnimationsSuspended(gSavedSuspend);
  JW_WaitForClick();
}

// ---- the screen --------------------------------------------------------------------------------

WaitScreen::WaitScreen()
    : ZelDialog(UiArtArchive(), "bkdialog.fsh", (gScreenWidth - kWidths[ModeIndex()]) / 2,
                (gScreenHeight - kHeights[ModeIndex()]) / 2, 0, "aurora16.ffn", kWidths[ModeIndex()],
                kHeights[ModeIndex()]) {
  gWaitScreen = this;
  rect_ = Frame();
  scale_ = static_cast<float>(rect_.right - rect_.left) / 640.0f;
  char pro[vorn_entry::kProNameBytes + 1] = {};
  std::memcpy(pro, gVornGame.proName, vorn_entry::kProNameBytes);
  std::snprintf(text_, sizeof text_, "%s%s%s", gWaitingForShotPrefixStr ? gWaitingForShotPrefixStr : "", pro,
                gWaitingForShotSuffixStr ? gWaitingForShotSuffixStr : "");
  title_ = text_;
  titleX_ = 180;
  titleY_ = 64;
  titleScale_ = scale_;
  banners_ = new (std::nothrow) WaitBanners(this);
  if (banners_ && AddControl(banners_) != 0) {
    delete banners_;
    banners_ = nullptr;
  }
  ZelDialog::DrawAll(0);
}

WaitScreen::~WaitScreen() {
  ClearBanners();
  if (gWaitScreen == this) gWaitScreen = nullptr;
}

void WaitScreen::DrawAll(int32_t present) {
  ZelDialog::DrawAll(0);
  DrawTexts();
  for (WaitBanner &b : table_)
    if (b.loaded) BrushDrawCached(&b.brush, &gPageWorlds[gWorkPage], rect_, b.width, b.height, b.x, b.y);
  FnpSetFont(font1_, &gPageWorlds[gWorkPage], kFnpLeft, quitHover_ ? kQuitLit : kQuitDim, 0, 0, 0, 0);
  FnpDrawText(rect_.right - 150, rect_.bottom - 95, gQuitStr ? gQuitStr : "");
  JW_AddDirtyRect(&rect_);
  (void)present;
}

int32_t WaitScreen::BannerAt(int32_t x, int32_t y) const {
  int32_t found = -1;
  // Running on past a hit makes the last banner win, which matches DrawAll: later entries are
  // painted over earlier ones.
  for (int32_t i = 0; i < static_cast<int32_t>(kMaxBanners); ++i) {
    const WaitBanner &b = table_[i];
    if (b.loaded && b.clickable && x > b.x && x < b.x + b.width && y > b.y && y < b.y + b.height) found = i;
  }
  return found;
}

bool WaitScreen::OverQuit(int32_t x, int32_t y) const {
  // The box starts where DrawAll puts the text and is not scaled with the frame; the strict tests
  // leave 19 by 9 pixels.
  return x > rect_.right - 150 && x < rect_.right - 130 && y > rect_.bottom - 95 && y < rect_.bottom - 85;
}

WaitBanners::WaitBanners(WaitScreen *screen) : UiControl(kUiEnabled | kUiShown, 0, 0, 0, screen), screen_(screen) {}

WaitBanners::~WaitBanners() {
  if (handShown_) JW_SetArrowCursor();
}

int32_t WaitBanners::Update() {
  if (gWaitEvent) EVENT_reset(gWaitEvent);
  const uint32_t interval = gBannerInterval.load();
  // Interval 0 turns rotation off. The next tick is counted from the end of the load, with the
  // interval the new index may have set.
  if (interval != 0 && Reached(PLAT_GetTickCount(), gNextRotation.load())) {
    ClearBanners();
    LoadBanners();
    gNextRotation = PLAT_GetTickCount() + gBannerInterval.load();
  }
  int16_t mx = 0, my = 0;
  JW_GetMousePos(&mx, &my);
  const int32_t over = screen_->BannerAt(mx, my);
  if (over >= 0 && !handShown_) {
    JW_SetHandCursor();
    handShown_ = true;
  } else if (over < 0 && handShown_) {
    JW_SetArrowCursor();
    handShown_ = false;
  }
  const bool down = JW_IsMouseButtonDown() != 0;
  if (down && over >= 0) {
    JW_SetArrowCursor();
    handShown_ = false;
    // Copied out before LoadBanners overwrites the table entry the link came from.
    gBannerIndexPath = screen_->table_[over].link;
    ClearBanners();
    LoadBanners();
    JW_WaitForClick();
    gNextRotation = PLAT_GetTickCount() + gBannerInterval.load();
    // This early return needs its own set, or closing would sit through its whole wait.
    if (gWaitEvent) EVENT_set(gWaitEvent);
    return 1;
  }
  const uint32_t hover = screen_->OverQuit(mx, my) ? 1 : 0;
  if (hover != screen_->quitHover_) {
    screen_->quitHover_ = hover;
    screen_->Draw(0);
  }
  if (down && screen_->quitHover_) gWaitQuitRequested = 1;
  if (gWaitEvent) EVENT_set(gWaitEvent);
  return 1;
}
