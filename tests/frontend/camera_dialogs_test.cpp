// The in-game view dialogs over the harness's hole: the
// camera position dialog from the settings menu (moves, limits, Random,
// Reset, OK, Cancel, Escape, the German layout), the view rotation dialog
// (its preview by display mode, turns, Reset, OK, Cancel, Escape) and the
// picture button that repaints its dialog under it; the pictures of both
// dialogs over the sample course's first tee.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontend/camera/camera_dialog.h"
#include "frontend/camera/dialog_image_button.h"
#include "frontend/camera/rotate_view_dialog.h"
#include "gfx/jw/shell_anim.h"
#include "gfx/shapes/shape_file.h"
#include "hud/settings_menu.h"
#include "platform/winmsg.h"
#include "support/harness_round.h"
#include "ui/controls/tree_list_box.h"
#include "ui/game_text.h"

namespace {

// What the modal loop does on each of its idle turns, given the dialog.
std::vector<std::function<void(ZelDialog *)>> gScript;
size_t gStep = 0;

int RunScript() {
  auto *dialog = dynamic_cast<ZelDialog *>(gCurrentScreen);
  if (!dialog) return 0;
  if (gStep < gScript.size())
    gScript[gStep++](dialog);
  else
    PLAT_PostMessage(gQueueWindow, WM_CHAR, kUiKeyEscape, 0);  // a script that ran out ends as Escape
  return 0;
}

void Fire(ZelDialog *dialog, uint16_t id) {
  if (auto *camera = dynamic_cast<CameraDialog *>(dialog)) {
    static_cast<GenericControl *>(camera->controls[id])->Fire();
  } else if (auto *rotate = dynamic_cast<RotateViewDialog *>(dialog)) {
    static_cast<GenericControl *>(rotate->controls[id])->Fire();
  }
}
std::function<void(ZelDialog *)> Press(uint16_t id) {
  return [id](ZelDialog *d) { Fire(d, id); };
}
std::function<void(ZelDialog *)> Escape() {
  return [](ZelDialog *) { PLAT_PostMessage(gQueueWindow, WM_CHAR, kUiKeyEscape, 0); };
}

class ViewDialogs : public HarnessRound {
 protected:
  void SetUp() override {
    HarnessRound::SetUp();
    if (HasFatalFailure()) return;
    gScript.clear();
    gStep = 0;
    SetModalIdleStep(RunScript);
  }
  void Script(std::vector<std::function<void(ZelDialog *)>> steps) {
    gScript = std::move(steps);
    gStep = 0;
  }
  static std::string Reference(const char *name) { return std::string(FRONTEND_TEST_REFERENCES) + "/" + name; }
  static CameraDialog *Camera() { return dynamic_cast<CameraDialog *>(gCurrentScreen); }
  static bool Enabled(CameraDialog *d, uint16_t id) { return (d->controls[id]->Flags() & kUiEnabled) != 0; }
  // The settings menu opened by I and its camera entry chosen: the dialog
  // runs its script and closes.
  static void RunCameraEntry() {
    gCurrentScreen->OnKeyDown('I');
    ASSERT_TRUE(gSettingsMenu->IsOpen());
    TreeListItem *item = gSettingsMenu->list->FindItemByData(kEntryCamera);
    ASSERT_NE(item, nullptr);
    item->Select();
    gCurrentScreen->OnKeyDown(kUiKeyEnter);
  }
};

// The road: the settings menu's camera entry over the hole, two steps back
// (Up) and OK: the main view and the player's camera offsets take the new
// place; the page under the dialog comes back.
TEST_F(ViewDialogs, TheMenuOpensTheCameraDialogAndOkMakesTheMovedViewTheMainView) {
  const float side = game_->GetTurnViewA(), back = gMainView.backOffset;
  const testsupport::RgbImage before = PagePicture();
  Script({Press(4), Press(4), Press(1)});
  ASSERT_NO_FATAL_FAILURE(RunCameraEntry());
  EXPECT_EQ(gStep, 3u) << "the dialog ran its script";
  EXPECT_FLOAT_EQ(gMainView.backOffset, back + 2.0f);
  EXPECT_FLOAT_EQ(game_->GetTurnViewB(), back + 2.0f);
  EXPECT_FLOAT_EQ(game_->GetTurnViewA(), side);
  EXPECT_EQ(gCurrentScreen, gGameScreen);
  EXPECT_GE(testsupport::Psnr(PagePicture(), before), 30.0) << "the hole is back under the dialog";
}

// The preview draws through its own window of the dialog; closed with OK or
// Cancel, the main view keeps its own window (the whole picture, its centre
// and scale), not the preview's 447 x 320, which drew the hole zoomed until
// the next shot was set up.
TEST_F(ViewDialogs, TheMainViewKeepsItsWindowWhenTheCameraDialogCloses) {
  for (const uint16_t button : {uint16_t{1}, uint16_t{0}}) {
    SCOPED_TRACE(button == 1 ? "OK" : "Cancel");
    // The main view as a turn sets it up: the whole screen.
    gMainView.SetViewport(gScreenRect, nullptr, 0, gMainView.fovMode);
    gMainView.UpdateFromOffsets();
    const ViewProjection before = gMainView;
    ASSERT_GT(before.width, 447);
    Script({Press(4), Press(button)});
    ASSERT_NO_FATAL_FAILURE(RunCameraEntry());
    EXPECT_EQ(gStep, 2u) << "the dialog ran its script";
    EXPECT_EQ(gMainView.originX, before.originX);
    EXPECT_EQ(gMainView.originY, before.originY);
    EXPECT_EQ(gMainView.width, before.width);
    EXPECT_EQ(gMainView.height, before.height);
    EXPECT_EQ(gMainView.centerX, before.centerX);
    EXPECT_FLOAT_EQ(gMainView.focal, before.focal);
    EXPECT_FLOAT_EQ(gMainView.nearClip, before.nearClip);
    EXPECT_FLOAT_EQ(gMainView.halfFovDegrees, before.halfFovDegrees);
    EXPECT_FLOAT_EQ(gMainView.backOffset, before.backOffset + (button == 1 ? 1.0f : 0.0f));
    EXPECT_EQ(gCurrentScreen, gGameScreen);
  }
}

// A player on a random camera previews the plain one; Reset goes back to
// the main view's offsets at opening, not to (0, 0).
TEST_F(ViewDialogs, ARandomCameraPreviewsThePlainOneAndResetGoesBackToTheOpeningView) {
  gMainView.SetOffsets(0.5f, -2.0f);
  game_->SetTurnViewA(kRandomViewOffset);
  game_->SetTurnViewB(kRandomViewOffset);
  float seen[4] = {};
  Script({[&](ZelDialog *) {
            seen[0] = Camera()->working.sideOffset;
            seen[1] = Camera()->working.backOffset;
          },
          Press(6), Press(7),
          [&](ZelDialog *) {
            seen[2] = Camera()->working.sideOffset;
            seen[3] = Camera()->working.backOffset;
          },
          Press(0)});
  EXPECT_EQ(RunCameraDialog(), 0);
  EXPECT_FLOAT_EQ(seen[0], 0.0f);
  EXPECT_FLOAT_EQ(seen[1], 0.0f);
  EXPECT_FLOAT_EQ(seen[2], 0.5f);
  EXPECT_FLOAT_EQ(seen[3], -2.0f);
  EXPECT_EQ(game_->GetTurnViewA(), kRandomViewOffset) << "Cancel keeps the random camera";
}

// Each move is checked against its limit after the step: a step may pass
// the limit (0.75 + 0.5 = 1.25), and the hotspot that would go further is
// disabled until a move brings the camera back.
TEST_F(ViewDialogs, TheMovesStopAtTheirLimitsAfterTheStepThatPassesThem) {
  struct Case {
    float side, back;
    uint16_t press;
    float wantSide, wantBack;
    uint16_t disabled;
  };
  const Case cases[] = {{0.75f, 0.0f, 6, 1.25f, 0.0f, 6},   {-2.0f, 0.0f, 3, -2.5f, 0.0f, 3},
                        {0.0f, 0.5f, 4, 0.0f, 1.5f, 4},     {0.0f, -6.5f, 5, 0.0f, -7.5f, 5}};
  for (const Case &c : cases) {
    gMainView.SetOffsets(c.side, c.back);
    game_->SetTurnViewA(c.side);
    game_->SetTurnViewB(c.back);
    bool before = false, after = true, others = false;
    Script({[&](ZelDialog *) { before = Enabled(Camera(), c.disabled); }, Press(c.press),
            [&](ZelDialog *) {
              after = Enabled(Camera(), c.disabled);
              others = true;
              for (uint16_t id : {3, 4, 5, 6})
                if (id != c.disabled) others = others && Enabled(Camera(), id);
            },
            Press(1)});
    EXPECT_EQ(RunCameraDialog(), 1);
    EXPECT_TRUE(before) << c.press;
    EXPECT_FALSE(after) << c.press;
    EXPECT_TRUE(others) << c.press;
    EXPECT_FLOAT_EQ(gMainView.sideOffset, c.wantSide) << c.press;
    EXPECT_FLOAT_EQ(gMainView.backOffset, c.wantBack) << c.press;
  }
}

// Random may put the camera past the side limit without touching the
// hotspots; the next side move sets them right.
TEST_F(ViewDialogs, AfterRandomAHotspotStaysEnabledUntilTheNextMove) {
  gMainView.SetOffsets(0.0f, 0.0f);
  game_->SetTurnViewA(0.0f);
  game_->SetTurnViewB(0.0f);
  bool found = false, enabledAfterRandom = false, enabledAfterMove = true;
  std::vector<std::function<void(ZelDialog *)>> steps;
  for (int k = 0; k < 400; ++k)
    steps.push_back([&](ZelDialog *d) {
      if (found) return;
      Fire(d, 2);
      if (Camera()->working.sideOffset > 1.0f) {
        found = true;
        enabledAfterRandom = Enabled(Camera(), 6);
        Fire(d, 3);  // back by half a yard: still at or past the limit
        Fire(d, 6);
        enabledAfterMove = Enabled(Camera(), 6);
      }
    });
  steps.push_back(Press(0));
  Script(steps);
  EXPECT_EQ(RunCameraDialog(), 0);
  ASSERT_TRUE(found) << "Random draws a side offset above 1.0 now and then";
  EXPECT_TRUE(enabledAfterRandom);
  EXPECT_FALSE(enabledAfterMove);
}

// OK after turning alone keeps the offsets and makes the turned view the
// main one; Cancel changes nothing; Escape ends with 1 and applies nothing.
TEST_F(ViewDialogs, OkAfterTurningCancelAndEscape) {
  gMainView.SetOffsets(0.5f, -1.0f);
  game_->SetTurnViewA(0.5f);
  game_->SetTurnViewB(-1.0f);
  const uint32_t heading = gMainView.heading;
  Script({Press(8), Press(1)});
  EXPECT_EQ(RunCameraDialog(), 1);
  EXPECT_EQ(gMainView.heading, (heading + gCameraRotateStep) & 0xFFFF);
  EXPECT_FLOAT_EQ(game_->GetTurnViewA(), 0.5f);
  EXPECT_FLOAT_EQ(game_->GetTurnViewB(), -1.0f);

  const uint32_t turned = gMainView.heading;
  Script({Press(9), Press(4), Press(0)});
  EXPECT_EQ(RunCameraDialog(), 0);
  Script({Press(9), Press(6), Escape()});
  EXPECT_EQ(RunCameraDialog(), 1);
  EXPECT_EQ(gMainView.heading, turned);
  EXPECT_FLOAT_EQ(gMainView.sideOffset, 0.5f);
  EXPECT_FLOAT_EQ(gMainView.backOffset, -1.0f);
  EXPECT_FLOAT_EQ(game_->GetTurnViewB(), -1.0f);
}

// In German every control, the hotspots too, sits 25 pixels further left.
TEST_F(ViewDialogs, GermanMovesEveryControlLeft) {
  auto lefts = [](int32_t language) {
    const int32_t saved = gLanguageId;
    gLanguageId = language;
    auto *dialog = new CameraDialog;
    std::vector<int32_t> x;
    for (UiControl *c : dialog->controls) {
      auto *button = dynamic_cast<PushButton *>(c);
      x.push_back(button ? button->captionX_ : c->rect_.left);
    }
    delete dialog;
    gLanguageId = saved;
    return x;
  };
  const std::vector<int32_t> english = lefts(1), german = lefts(3);
  ASSERT_EQ(english.size(), german.size());
  for (size_t i = 0; i < english.size(); ++i) EXPECT_EQ(german[i], english[i] - 25) << "control " << i;
}

// The rotation road: three left turns and OK turn the main view by
// 3 x 546; the page under the dialog comes back.
TEST_F(ViewDialogs, ThreeLeftTurnsAndOkTurnTheMainView) {
  const uint32_t heading = gMainView.heading;
  const float side = gMainView.sideOffset, back = gMainView.backOffset;
  Script({Press(2), Press(2), Press(2), Press(1)});
  EXPECT_EQ(RunRotateViewDialog(0), 1);
  EXPECT_EQ(gMainView.heading, (heading + 1638) & 0xFFFF);
  EXPECT_FLOAT_EQ(gMainView.sideOffset, side);
  EXPECT_FLOAT_EQ(gMainView.backOffset, back);
}

// OK unturned keeps the heading; Reset goes back to the opening heading;
// Cancel leaves the main view after turns; Escape keeps the turn.
TEST_F(ViewDialogs, TheRotationIsKeptOnlyByOkAndEscape) {
  const uint32_t heading = gMainView.heading;
  struct Case {
    std::vector<std::function<void(ZelDialog *)>> steps;
    int32_t result;
    uint32_t want;
  };
  const Case cases[] = {
      {{Press(1)}, 1, heading},
      {{Press(4), Press(4), Press(3), Press(1)}, 1, heading},
      {{Press(2), Press(2), Press(0)}, 0, heading},
      {{Press(4), Escape()}, 1, (heading + 65536 - 546) & 0xFFFF},
  };
  for (const Case &c : cases) {
    gMainView.heading = heading;
    ViewSetHeading(&gMainView, heading);
    Script(c.steps);
    EXPECT_EQ(RunRotateViewDialog(0), c.result);
    EXPECT_EQ(gMainView.heading, c.want) << c.steps.size();
  }
}

// The preview is half the dialog across and down: 320 x 230 at (160, 110)
// of a 640 x 460 dialog, scaled with the dialog in modes 2-4.
TEST_F(ViewDialogs, ThePreviewScalesWithTheDialog) {
  const int32_t saved = gDisplayModeIndex;
  const struct {
    int32_t mode, width, height, dx, dy;
  } cases[] = {{0, 320, 230, 160, 110}, {1, 320, 230, 160, 110}, {2, 383, 275, 192, 132},
               {3, 448, 322, 224, 154}, {4, 448, 322, 224, 154}};
  for (const auto &c : cases) {
    gDisplayModeIndex = c.mode;
    auto *dialog = new RotateViewDialog(0);
    const JW_Rect p = dialog->preview;
    EXPECT_EQ(p.right - p.left, c.width) << c.mode;
    EXPECT_EQ(p.bottom - p.top, c.height) << c.mode;
    EXPECT_EQ(p.left - dialog->x_, c.dx) << c.mode;
    EXPECT_EQ(p.top - dialog->y_, c.dy) << c.mode;
    delete dialog;
  }
  gDisplayModeIndex = saved;
}

// Without an owner the button erases from the background page; in a
// dialog, its images are erased to the dialog's own art; a hidden button
// draws nothing; the hotkey shows the focused look from press to release.
TEST_F(ViewDialogs, TheImageButtonRepaintsThroughItsDialog) {
  auto *dialog = new RotateViewDialog(0);
  dialog->Show(0);
  auto *left = dynamic_cast<DialogImageButton *>(dialog->controls[2]);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(left->normalArt_, nullptr);
  EXPECT_EQ(left->normalArt_->ownerWord, reinterpret_cast<uintptr_t>(static_cast<ZelDialog *>(dialog)));
  const JW_Rect r = left->rect_;
  ASSERT_GT(r.right - r.left, 0);
  const testsupport::RgbImage shown = PagePicture();

  // Pressed Ctrl+Left: the focused image over the dialog's art; released: normal again.
  PLAT_SetAsyncKeyState(VK_CONTROL, true);
  EXPECT_EQ(left->OnKeyDown(kUiKeyLeft), 1);
  EXPECT_TRUE(left->HasFocus());
  left->Draw(0);
  EXPECT_LT(testsupport::Psnr(PagePicture(), shown), 60.0) << "the focused look differs";
  EXPECT_EQ(left->OnKeyUp(kUiKeyLeft), 1);
  PLAT_SetAsyncKeyState(VK_CONTROL, false);
  EXPECT_FALSE(left->HasFocus());
  left->Draw(0);
  EXPECT_GE(testsupport::Psnr(PagePicture(), shown), 60.0) << "the focused image went to the dialog's art";

  // Erased in the dialog: the dialog's art, not the page behind it.
  left->Erase(0);
  const testsupport::RgbImage erased = PagePicture();
  dialog->PaintBackground(&r, 0);
  EXPECT_GE(testsupport::Psnr(PagePicture(), erased), 60.0);
  // Hidden, it draws nothing.
  left->SetShown(0, 0);
  left->Draw(0);
  EXPECT_GE(testsupport::Psnr(PagePicture(), erased), 60.0);
  delete dialog;

  // Without an owner: the background page under it.
  ShapeFile art;
  ASSERT_EQ(art.Load(UiArtArchive(), "btncarol.fsh", 0), 0);
  DialogImageButton loose(nullptr, 0, 0, 3, kUiEnabled | kUiShown, 0, nullptr);
  loose.SetNormalArtShape(&art, 100, 100, kAnimLoop, 15, 1);
  dtest::Fill(gPageWorlds[gBackgroundPage].window, 0, 0, 800, 600, 0x1234);
  loose.Draw(0);
  const JW_Rect lr = loose.rect_;
  ASSERT_GT(lr.right - lr.left, 0);
  loose.Erase(0);
  const auto *page = reinterpret_cast<const uint16_t *>(JW_GetImagePixels(gPageWorlds[gWorkPage].window));
  const int32_t pitch = gPageWorlds[gWorkPage].window->pitch / 2;
  for (int32_t y = lr.top; y < lr.bottom; ++y)
    for (int32_t x = lr.left; x < lr.right; ++x) ASSERT_EQ(page[y * pitch + x], 0x1234) << x << "," << y;
  loose.normalArt_->Stop(0);
}

// render_hole --hud --dialogs: the camera dialog chosen in the settings
// menu and the rotation dialog over the sample course's first tee, each
// with its preview of the hole, match the reviewed pictures. Redrawn with
// QRL_UPDATE_REFERENCES=1 build-test/tests/test_frontend --gtest_filter='ViewDialogPictures.*'
TEST(ViewDialogPictures, BothDialogsOverTheFirstTeeMatchTheReviewedPictures) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  const auto dir = std::filesystem::temp_directory_path() / ("qrl_viewpic_" + std::to_string(PLAT_GetProcessId()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "dialogs.png";
  const std::string command =
      std::string(RENDER_HOLE_TOOL) + " --hud --dialogs --size 800 --out " + file.string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::pair<const char *, const char *> pictures[] = {{"dialogs-camera.png", "camera_dialog.png"},
                                                            {"dialogs-rotate.png", "rotate_view_dialog.png"}};
  for (const auto &[made, name] : pictures) {
    testsupport::RgbImage picture;
    ASSERT_TRUE(testsupport::ReadPng((dir / made).string(), picture)) << made;
    const auto match = testsupport::MatchReference(picture, std::string(FRONTEND_TEST_REFERENCES) + "/" + name, 40.0,
                                                   (dir / (std::string("failed_") + name)).string());
    EXPECT_TRUE(match.matched) << name << ": " << match.message;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
