// The in-game screen over a sample hole's first tee, for render_hole --hud.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render_hole {

struct HudPicture {
  int32_t width = 0, height = 0;
  std::vector<uint16_t> pixels;  // the composed page, 5:6:5
};

// Opens the game display of the display mode (0: 640 x 480, 1: 800 x 600)
// with the software renderer, starts a one-player stroke-play game (a local
// person) on the course's first hole, places the view behind the first tee
// facing the pin, enters the in-game screen and presents the frame. False
// with a reason when a step fails.
// With stops, a practice swing follows on the test clock: the start press
// and two left presses on the dial at the given ms after it; the frames at
// the power mark and at the accuracy mark go into swingFrames.
struct SwingStops {
  uint32_t power = 0, accuracy = 0;
};
// The picture shows the default aim of the tee shot (arrows and ribbon).
// With aimFrames, two frames of the aim follow: a putt from the green short
// of the pin (grid, disc and arrow), and the tee shot's aim with its
// information box. With menuFrame, the settings menu is opened by a click
// on the first icon of the bar and that frame goes into menuFrame (before
// the aim frames and any swing).
// With shotSetupFrames, a person's shot setup follows the menu: a click on
// the shorter-club arrow, the shot-type list open on row 5 (then chosen),
// the draw button held to the club's side limit; a frame each.
// With afterShotFrame (and stops), once the swing's ball rests the
// after-shot handling runs without the automatic-continue option and the
// frame with its menu open goes into afterShotFrame; then, with
// bannerFrames, the result banners (a lie, a length, a score name, a
// two-line skins win) one frame each over the hole.
// With green, the in-game screen has its green reader: the ball `feet`
// from the pin toward the tee, seen from behind it, the putt aimed at the
// pin; out is then that page with the reader up (the tee's picture is not
// kept), and keysFrame (when given) the page after the reader's R, L and H
// keys (the ruler on, its legend turned over, the blue-to-red ramp).
struct GreenReaderPage {
  float feet = 0.0f;
  HudPicture *keysFrame = nullptr;
};
// With infoPanels the screen also carries the distance, lie and hole
// panels and the golfer figure at the ball (render_hole --info).
extern bool gInfoPanels;
// With gHoleMapShown the screen also carries the hole map, a second
// golfer's ball on it and the tee shot's aim line (render_hole --map), drawn
// as the software scene draws it.
extern bool gHoleMapShown;
// With gHoleMapTexture (and gHoleMapShown) the map is then drawn as the
// hardware renderer's one 256 x 256 texture over the renderer's own picture
// of the hole, and that picture, read back, goes there.
extern HudPicture *gHoleMapTexture;
// With gDialogFrames the golfer swings with the mouse, and the settings
// menu's view and swing dialogs are opened over the hole, a frame each into
// it, and closed again: the swing speed panel, the swing help, the camera
// position dialog (through the menu) and the view rotation dialog.
extern std::vector<HudPicture> *gDialogFrames;
bool DrawHudPicture(int32_t course, int32_t mode, HudPicture &out, std::string &error,
                    const SwingStops *stops = nullptr, std::vector<HudPicture> *swingFrames = nullptr,
                    std::vector<HudPicture> *aimFrames = nullptr, HudPicture *menuFrame = nullptr,
                    HudPicture *afterShotFrame = nullptr, std::vector<HudPicture> *bannerFrames = nullptr,
                    std::vector<HudPicture> *shotSetupFrames = nullptr, const GreenReaderPage *green = nullptr);

}  // namespace render_hole
