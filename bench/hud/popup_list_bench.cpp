// Showing and hiding a 20-row popup list over an 800 x 600 page (the cell
// marks under it cleared and set again, the rows drawn, the rectangle erased
// from the background page), in microseconds, beside memcpy of the list's
// rectangle between two 800 x 600 pages.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/bench_display.h"
#include "../support/bench_pages.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/hud_bar.h"
#include "hud/popup_list.h"
#include "scene/anims/anim_list.h"

namespace {

constexpr int kRows = 20;

// The list as the settings menu makes it: bottom-anchored, no scroll bar,
// rows 17 pixels high, in the 800 x 600 menu font.
struct Fixture {
  JW_Handle font = 0;
  PopupList *list = nullptr;
  bool Make() {
    if (!benchsupport::MakePages(800, 600)) return false;
    benchsupport::UseSampleFolders();
    FnpLoadFont(&font, &gFontsSpec, "aurora14.ffn", 0);
    list = new PopupList(16, 560, 255, font, nullptr, kListBottomAnchored | kListNoScrollBar, 0, 0, 0, 0);
    list->SetRowHeight(17);
    for (int i = 0; i < kRows; ++i) list->AddItem(("Settings entry " + std::to_string(i + 1)).c_str(), i, nullptr);
    list->SetEnabled(1, 0);
    return true;
  }
  ~Fixture() {
    delete list;
    FnpFreeFont(&font);
    FreeHudPageMasks();
    benchsupport::FreePages();
  }
};

void BM_PopupListShowHide(benchmark::State &state) {
  Fixture f;
  if (!f.Make()) {
    state.SkipWithError("no page worlds");
    return;
  }
  for (auto _ : state) {
    f.list->SetShown(1, 0);
    f.list->Draw(0);
    f.list->SetShown(0, 0);
    SetAnimationsSuspended(0);
    JW_ResetDirtyRects();
  }
  const JW_Rect r = f.list->rect_;
  state.counters["width"] = r.right - r.left;
  state.counters["height"] = r.bottom - r.top;
}
BENCHMARK(BM_PopupListShowHide)->Unit(benchmark::kMicrosecond);

// The list's rectangle (the same fixture's) copied row by row between pages.
void BM_MemcpyListRect(benchmark::State &state) {
  Fixture f;
  if (!f.Make()) {
    state.SkipWithError("no page worlds");
    return;
  }
  const JW_Rect r = f.list->rect_;
  const int w = r.right - r.left, h = r.bottom - r.top;
  std::vector<uint16_t> from(800 * 600, 0x1234), to(800 * 600);
  for (auto _ : state) {
    for (int y = r.top; y < r.top + h; ++y)
      std::memcpy(&to[size_t(y) * 800 + r.left], &from[size_t(y) * 800 + r.left], size_t(w) * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 2);
}
BENCHMARK(BM_MemcpyListRect)->Unit(benchmark::kMicrosecond);

}  // namespace
