// The wait screen over a stalled download of the recorded-professionals
// mode: whose shot is awaited, the service's banners (rotated at the
// interval the banner index sets, a click following a banner's link to
// another set) and a Quit text with which the player asks to end the wait.
//
// Opened and closed by the main thread; between the two the busy pump's
// thread runs its per-frame update, and only that thread touches the
// banners. Closing stops the pump before the screen goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "frontend/vorn/vorn_files.h"
#include "gfx/shapes/brush.h"
#include "sys/cora/cora_thread.h"
#include "ui/dialog.h"

struct WaitBanner {
  Brush brush{};
  int32_t x = 0, y = 0, width = 0, height = 0;
  std::string link;
  int32_t clickable = 0;
  uint32_t loaded = 0;
};

class WaitScreen;

// The per-frame part: rotation, the hover cursor and the clicks.
class WaitBanners : public UiControl {
 public:
  explicit WaitBanners(WaitScreen *screen);
  ~WaitBanners() override;
  int32_t Update() override;

  WaitScreen *screen_;
  bool handShown_ = false;
};

class WaitScreen : public ZelDialog {
 public:
  WaitScreen();
  ~WaitScreen() override;
  void DrawAll(int32_t present) override;
  void Draw(int32_t present) { DrawAll(present); }

  // The loaded, clickable banner strictly around the point (the last in
  // the table), -1 when none.
  int32_t BannerAt(int32_t x, int32_t y) const;
  // Whether the point lies strictly inside the Quit text's box.
  bool OverQuit(int32_t x, int32_t y) const;

  char text_[256] = {};
  float scale_ = 1.0f;
  JW_Rect rect_{};
  uint32_t quitHover_ = 0;
  WaitBanners *banners_ = nullptr;
  WaitBanner table_[kMaxBanners];
};

extern WaitScreen *gWaitScreen;
extern EVENT gWaitEvent;
extern std::atomic<uint32_t> gBannerInterval;
extern std::atomic<uint32_t> gNextRotation;
extern std::atomic<uint32_t> gLastBannerLoad;
// The banner index path in force (from the chosen game, then the index
// and the clicks); the pump's thread only, while the screen is open.
extern std::string gBannerIndexPath;

void OpenWaitScreen();
void CloseWaitScreen();
void ClearBanners();
void LoadBanners();
