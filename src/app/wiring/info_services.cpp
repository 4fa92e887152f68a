// The information panels as the program wires them: the in-game screen
// makes them, the shot and the after-shot refresh them, the aim asks the
// distance texts of its marker, and the banners write distances as the
// panel does.
#include "app/wiring/info_services.h"

#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "hud/game_screen.h"
#include "hud/green/green_reader.h"
#include "hud/info/golfer_inset.h"
#include "hud/info/hole_info.h"
#include "hud/info/info_panels.h"
#include "hud/info/info_text.h"
#include "hud/settings_menu.h"
#include "hud/setup/shot_bar.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/shot_banners.h"

void InstallInfoPanels() {
  // The green reader's lie line carries the same height text as the panels.
  gGreenReaderServices.formatHeightText = [](char *text, size_t size, int32_t flag, const Vec3 &point) {
    return FormatHeightText(text, size, flag, &point);
  };
  static GameScreenParts parts;
  parts = GameParts();
  parts.golferInset = MakeGolferInset;
  parts.holeInfo = MakeHoleInfo;
  parts.lieInfo = MakeLieInfo;
  parts.distanceInfo = MakeDistanceInfo;
  parts.resetHoleInfo = [](UiControl *panel) { static_cast<HoleInfo *>(panel)->ResetForHole(); };
  // The argument is the panels' mode: 0 before the shot, 2 after it.
  parts.refreshLieInfo = [](UiControl *panel, int32_t mode) { static_cast<LieInfo *>(panel)->Update(mode); };
  parts.refreshDistanceInfo = [](UiControl *panel, int32_t mode) {
    static_cast<DistanceInfo *>(panel)->Update(mode);
  };
  parts.updateGolferInset = [](UiControl *inset) {
    if (gCurrentPlayer) static_cast<GolferInset *>(inset)->Update(gCurrentPlayer->record);
  };
  SetGameScreenParts(&parts);

  AimTargetServices &aim = gAimTargetServices;
  aim.updateLiePanel = [] {
    if (gLieInfo) gLieInfo->UiControl::Update();
  };
  aim.holeInfoLines = [](const Vec3 &point, char *distance, char *second, int32_t size, int32_t *suffix) {
    if (size <= 0) return false;
    FormatDistanceText(distance, static_cast<size_t>(size), kDistanceToPoint, &point);
    const int32_t up = FormatHeightText(second, static_cast<size_t>(size), kDistanceToPoint, &point);
    if (suffix) *suffix = second[0] ? up : -1;
    return true;
  };
  aim.redrawHoleInfo = [] {
    if (!gHoleInfoPanel) return;
    gHoleInfoPanel->Erase(0);
    gHoleInfoPanel->Draw(0);
  };
  gSettingsMenuSeams.holeInfoKey = [](uint32_t) {
    if (gHoleInfoPanel) gHoleInfoPanel->ShowFully();
  };
  // The featured golfer's retaken stroke shows his usual face again.
  gAfterShotSeams.refreshHoleInfoLine = [](int player) {
    if (!gHoleInfoPanel) return;
    gHoleInfoPanel->SetPortrait(player);
    gHoleInfoPanel->RedrawPortrait();
  };
  // The featured golfer's safe and aggressive faces follow the choice of
  // the two buttons (0 his usual face, 1 safe, 2 aggressive).
  gShotSetupSeams.setPortrait = [](int32_t player, int32_t variant) {
    if (!gHoleInfoPanel) return;
    if (variant == 1)
      gHoleInfoPanel->SetPortraitVariant2(player);
    else if (variant == 2)
      gHoleInfoPanel->SetPortraitVariant3(player);
    else
      gHoleInfoPanel->SetPortrait(player);
  };
  gShotSetupSeams.redrawPortrait = [] {
    if (gHoleInfoPanel) gHoleInfoPanel->RedrawPortrait();
  };
  gShotServices.hideHoleInfo = HideHoleInfo;
  gShotServices.drawGolferInset = [] {
    if (gGolferInsetPanel) gGolferInsetPanel->Draw(0, 0);
  };
  gShotBannerSeams.formatDistance = [](float yards, char *out, size_t size) {
    const GolfPlayer *p = gCurrentPlayer;
    FormatDistanceValue(out, size, yards, kDistanceToPoint, p ? p->record.club : 0,
                        p ? p->record.ballAnim.ball.surfaceType & 0x0F : 0);
  };
}
