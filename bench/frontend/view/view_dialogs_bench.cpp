// The previews of the in-game view dialogs over the first sample hole at
// 800 x 600, each one render of its rectangle through the renderer module
// as the dialog draws it after a move or a turn (the camera dialog's
// 447 x 320, the rotation dialog's 320 x 230), beside a full-screen
// RenderMainView of the same view: the frame the game draws anyway.
#include <benchmark/benchmark.h>

#include <cmath>

#include "frontend/camera/camera_dialog.h"
#include "frontend/camera/rotate_view_dialog.h"
#include "scene/anims/anim_list.h"
#include "scene/render_view.h"
#include "ui/game_text.h"

#include "bench_hole.h"

namespace {

CameraDialog *gCamera = nullptr;
RotateViewDialog *gRotate = nullptr;

// The hole, the main view 6 yards behind the first tee facing the pin, and
// both dialogs open over it (made once; the program ends with them).
bool Start() {
  static const bool ok = [] {
    benchhole::Views views{};
    if (!benchhole::StartHole(views)) return false;
    SetAppActive();
    gScreenUpdatesEnabled = 1;
    if (JW_CreateDisplay(nullptr, &gScreenRect, 16) != 1) return false;
    SetLanguage(1);
    const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    Vec3 pin, tee;
    CellCenterPoint(header->pins[0], pin);
    CellCenterPoint(header->tees[0], tee);
    JW_MemUnlockHandle(gHoleHeader);
    tee.z = TerrainHeightAt(tee.x, tee.y);
    const float d = std::hypot(pin.x - tee.x, pin.y - tee.y);
    gMainView.SetHeading(HeadingBetween(tee, pin));
    gMainView.PlaceEye(tee.x - 6.0f * (pin.x - tee.x) / d, tee.y - 6.0f * (pin.y - tee.y) / d, tee.z);
    gMainView.UpdateTransform();
    gPrimaryView = &gMainView;
    if (RenderMainView(false, true) != 0) return false;
    gCamera = new CameraDialog;
    if (!gCamera->hasArt_) return false;
    gRotate = new RotateViewDialog(0);
    return gRotate->hasArt_ != 0;
  }();
  return ok;
}

void BM_CameraDialogPreview(benchmark::State &state) {
  if (!Start()) return state.SkipWithError("the sample hole or the dialog art could not be had");
  for (auto _ : state) gCamera->RenderPreview(0);
  state.counters["pixels"] = static_cast<double>((gCamera->preview.right - gCamera->preview.left) *
                                                 (gCamera->preview.bottom - gCamera->preview.top));
}
BENCHMARK(BM_CameraDialogPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RotateViewDialogPreview(benchmark::State &state) {
  if (!Start()) return state.SkipWithError("the sample hole or the dialog art could not be had");
  for (auto _ : state) gRotate->RenderPreview(0);
  state.counters["pixels"] = static_cast<double>((gRotate->preview.right - gRotate->preview.left) *
                                                 (gRotate->preview.bottom - gRotate->preview.top));
}
BENCHMARK(BM_RotateViewDialogPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the whole screen of the same view.
void BM_RenderMainView(benchmark::State &state) {
  if (!Start()) return state.SkipWithError("the sample hole could not be had");
  for (auto _ : state) RenderMainView(false, true);
  state.counters["pixels"] = 800.0 * 600.0;
}
BENCHMARK(BM_RenderMainView)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
