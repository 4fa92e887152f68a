// render_hole: draws a sample hole headless through the renderer module and
// writes the picture as a PNG.
//
//   render_hole --tiles --out FILE.png [--course NAME] [--hole N]
//   render_hole --heading DEG --size WxH --out FILE.png [--depth FILE.png]
//               [--course NAME] [--hole N] [--sw [--small-buffers]] [--game-view] [--whole-key]
//   render_hole --water --heading DEG --size WxH --out FILE.png [--course NAME] [--hole N] [--sw]
//   render_hole --hud --out FILE.png [--course NAME] [--size 640x480|800x600] [--swing P,A]
//               [--aim-frames] [--menu] [--shot-setup] [--after-shot] [--dialogs] [--map|--map-texture]
//   render_hole --hud --ball-to-pin FEET --out FILE.png [--keys] [--size 640x480|800x600]
//   render_hole --shot KIND --out FILE.png [--chip] [--course NAME]
//   render_hole --grid MODE --size WxH --out FILE.png [--course NAME] [--hole N] [--sw]
//
// --tiles: the atlas of the hole's composite, shadow and level tiles.
// --heading: the main view at the hole's first tee turned to that heading
// (degrees, 0 looks south), drawn at the size given, the golfer standing at
// address on the tee with the ball teed up; the report ends with the row
// the sky's images stood on (for a hole whose sky rings are not drawn
// instead); --depth also writes
// the depth image (grey, nearer is darker; water marked blue). --sw draws
// the same view through the program's own software scene (no 3-D hardware,
// no renderer module); --small-buffers then gives every work buffer of that
// scene a few kilobytes, so the lists are run many times a frame, most of
// them in the middle of a scan line.
// --game-view draws the view in the game's own field-of-view mode (its
// first frame drawn, a second one kept); --whole-key has a frame whose
// water is keyed run its key pass over the whole picture (the renderer
// module's clip left unused).
// --water: the same view with its water mirrored (FILE.png), then the
// water's motion on a test clock of 40 ms a step: FILE-wave.png stacks the
// water's rectangle after each of eight steps, then after each of eight
// more once a ball came down in the water (its ring).
// --info (with --hud) adds the distance, lie and hole panels and the golfer
// figure at the ball.
// --map (with --hud) adds the hole map at the left (as the software scene
// draws it), a second golfer's ball on it and the aim line; --map-texture
// does the same at the highest terrain detail and also writes
// FILE-texture.png: the map as the hardware renderer's one 256 x 256
// texture over the renderer's picture of the hole.
// --hud: the in-game screen at the first tee of the hole: the rendered
// hole with the ball on the tee, the darkened strip, the bar art, the wind
// panel, the swing meter at address and the tee shot's default aim, at
// 800 x 600 (default) or 640 x 480 (a size may also be given by its width
// alone). --swing P,A then swings on a test clock, started by a press on the
// dial and stopped by left presses P and A ms after the start, flies the
// shot and writes the frames at the power mark, at the accuracy mark, with
// the ball climbing in its flight and at rest beside FILE (FILE-power.png,
// FILE-accuracy.png, FILE-flight.png, FILE-rest.png). --aim-frames adds a
// putt from the green (FILE-putt.png) and the tee shot's aim with its
// information box (FILE-info.png).
// --shot-setup also writes a person's shot setup: the shorter-club arrow
// clicked (FILE-shorter.png), the shot-type list on row 5 (FILE-row5.png)
// and the draw button held to the side limit (FILE-draw.png).
// --dialogs also writes, for a golfer who swings with the mouse, the
// settings menu's dialogs over the hole, each opened and closed again: the
// swing speed panel (FILE-speed.png) and the swing help (FILE-help.png)
// chosen in the menu, the camera position dialog chosen in the menu
// (FILE-camera.png) and the view rotation dialog (FILE-rotate.png).
// --menu also writes the frame with the settings menu opened by a click on
// the first icon (FILE-menu.png). --after-shot (with --swing) writes the
// frame with the after-shot menu open once the ball rests
// (FILE-after-shot.png) and then the result banners over the hole, one a
// frame: a lie, a length, a score name and a two-line skins win
// (FILE-banner-lie.png, -banner-length, -banner-score, -banner-skins).
// --grid: the terrain grid of a mode (1-5) over the hole's green, the ball
// a few yards short of the pin with the putt's predicted roll drawn over it
// (--sw: through the software scene).
// --shot: a fixture drive from the first tee (or with --chip a chip that
// ends a yard from the pin) filmed at 800 x 600 by the shot cameras of that
// camera kind (2-19 in the window, 21-38 full screen) through the camera
// mover, on a test clock of 40 ms a frame: the launch, apex and rest frames
// go to FILE-launch.png, FILE-apex.png and FILE-rest.png, the last frame of
// the glide back behind the ball (when the chain ends with it) to
// FILE-glide.png, every frame's view (eye, heading, focal length, screen
// centre) to FILE-views.txt.
// --ball-to-pin: the putt from FEET feet short of the pin with the green
// reader up in its corner (one player, no message panel); --keys also
// writes the page after the reader's R, L and H keys (FILE-keys.png).
// The course is a folder name of the course catalogue (default: the first
// course), the hole 1-18 (default 1). The sample data is read from the
// program folder; the clock stands still at 0.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/display_setup.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "scene/hole_render_data.h"
#include "scene/scenery/water_overlay.h"
#include "scene/scene_course_link.h"
#include "scene/texture_manager.h"
#include "support/png_image.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#include "grid_view.h"
#include "hole_view.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_frame.h"
#include "scene/sky.h"
#include "scene/scene_services.h"
#include "scene/software/sw_scene.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "hud_picture.h"
#include "shot_film.h"
#include "tile_atlas.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: render_hole --tiles --out FILE.png [--course NAME] [--hole N]\n"
               "       render_hole --heading DEG --size WxH --out FILE.png [--depth FILE.png] [--course NAME] "
               "[--hole N] [--sw [--small-buffers]] [--game-view] [--whole-key]\n"
               "       render_hole --water --heading DEG --size WxH --out FILE.png [--course NAME] [--hole N] [--sw]\n"
               "       render_hole --hud --out FILE.png [--course NAME] [--size 640x480|800x600] [--swing P,A]\n"
               "                   [--aim-frames] [--menu] [--shot-setup] [--after-shot] [--dialogs] [--map|--map-texture]\n"
               "       render_hole --hud --ball-to-pin FEET --out FILE.png [--keys] [--size 640x480|800x600]\n"
               "       render_hole --shot KIND --out FILE.png [--chip] [--course NAME]\n"
               "       render_hole --grid MODE --size WxH --out FILE.png [--course NAME] [--hole N] [--sw]\n");
  return 2;
}

int Fail(const std::string &what) {
  std::fprintf(stderr, "render_hole: %s\n", what.c_str());
  return 1;
}

// The software renderer module on its own (no window), hidden page first.
bool StartRenderer(int width, int height) {
  if (!DROVAKDRIVER_set("plainpixz")) return false;
  DROVAK.setstate(DROVAK_STATE_CALLBACKS, reinterpret_cast<intptr_t>(&DROVAK_callbacktable));
  if (!DROVAK.init()) return false;
  const int mode = width > 0 ? findvideomode(width, height, 16, 2, 1) : 1;
  return mode != 0 && DROVAK.setvideomode(mode, 2, DROVAK_DEPTH_16);
}

// The depth image as grey (the distance bits, nearer darker); water blue.
// What marks water is the scene's own rule for the frame just drawn: bit 0
// of a depth word in the software scene or after the hardware scene's
// water-key pass, else a word inside the water's depth band (the hardware
// depth buffer's own low bit is no mark).
testsupport::RgbImage DepthImage(const render_hole::Picture &depth) {
  testsupport::RgbImage image{depth.width, depth.height, std::vector<uint8_t>(depth.pixels.size() * 3)};
  for (size_t k = 0; k < depth.pixels.size(); ++k) {
    const uint16_t d = depth.pixels[k];
    const bool water = IsWaterDepth(d);
    const auto grey = static_cast<uint8_t>((d & 0x7FFE) >> 7);
    image.rgb[3 * k] = water ? 0 : grey;
    image.rgb[3 * k + 1] = water ? grey / 2 : grey;
    image.rgb[3 * k + 2] = water ? 255 : grey;
  }
  return image;
}

uint32_t TheClock() { return 0; }

// The water's clock: far from 0, moved on by its steps alone.
uint32_t gWaterNow = 0x40000000u;
uint32_t WaterClock() { return gWaterNow; }
void AdvanceWaterClock(uint32_t ms) { gWaterNow += ms; }

// The water's steps, its rectangle of each one under the other.
testsupport::RgbImage WaterStrip(const render_hole::WaterFrames &f) {
  const int w = f.right - f.left, h = f.bottom - f.top;
  std::vector<const render_hole::Picture *> steps;
  for (const auto &p : f.waves) steps.push_back(&p);
  for (const auto &p : f.splash) steps.push_back(&p);
  testsupport::RgbImage strip{w, h * int(steps.size()), std::vector<uint8_t>(size_t(w) * h * steps.size() * 3)};
  for (size_t k = 0; k < steps.size(); ++k) {
    const testsupport::RgbImage full =
        testsupport::RgbFrom565(steps[k]->pixels.data(), steps[k]->width, steps[k]->height, steps[k]->width);
    for (int y = 0; y < h; ++y)
      std::memcpy(&strip.rgb[((k * size_t(h) + size_t(y)) * size_t(w)) * 3],
                  &full.rgb[(size_t(f.top + y) * size_t(full.width) + size_t(f.left)) * 3], size_t(w) * 3);
  }
  return strip;
}

// The shot's three frames and its views beside FILE.
int FilmShot(int32_t kind, bool chip, const std::string &out) {
  render_hole::ShotFilm film;
  std::string error;
  render_hole::ShotRequest request;
  request.kind = kind;
  request.chip = chip;
  if (!render_hole::FilmShot(request, film, error)) return Fail(error);
  const std::string stem = out.size() > 4 ? out.substr(0, out.size() - 4) : out;
  const char *names[] = {"-launch.png", "-apex.png", "-rest.png"};
  for (size_t k = 0; k < film.frames.size() && k < 3; ++k)
    if (!testsupport::WritePng(stem + names[k], film.frames[k])) return Fail("could not write " + stem + names[k]);
  if (film.glideLast >= 0 && !testsupport::WritePng(stem + "-glide.png", film.glideEnd))
    return Fail("could not write " + stem + "-glide.png");
  FILE *f = std::fopen((stem + "-views.txt").c_str(), "w");
  if (!f || std::fputs(film.views.c_str(), f) < 0) {
    if (f) std::fclose(f);
    return Fail("could not write " + stem + "-views.txt");
  }
  std::fclose(f);
  std::printf("%s: kind %d filmed by the chain %s%s\n", out.c_str(), kind, film.chain.c_str(),
              film.finished ? "" : " (not finished after 120 frames)");
  return 0;
}

void StopRenderer() {
  TextureManagerRelease();
  if (DROVAK_loaded()) DROVAK.restore();
  DROVAKDRIVER_set(nullptr);
}

}  // namespace

int main(int argc, char **argv) {
  bool shotSetup = false, dialogs = false, mapTextureFrame = false;
  bool tiles = false, view = false, hud = false, swing = false, aimFrames = false, menu = false, shot = false,
       chip = false, afterShot = false, software = false, smallBuffers = false, keys = false, water = false;
  double ballToPin = -1.0;
  int32_t shotKind = 0;
  int32_t gridMode = 0;
  render_hole::SwingStops stops;
  std::string out, courseName, depthOut;
  int hole = 1, width = 0, height = 0;
  double degrees = 0.0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--tiles") tiles = true;
    else if (a == "--hud") hud = true;
    else if (a == "--info") render_hole::gInfoPanels = true;
    else if (a == "--map") render_hole::gHoleMapShown = true;
    else if (a == "--map-texture") render_hole::gHoleMapShown = true, mapTextureFrame = true;
    else if (a == "--aim-frames") aimFrames = true;
    else if (a == "--menu") menu = true;
    else if (a == "--dialogs") dialogs = true;
    else if (a == "--shot-setup") shotSetup = true;
    else if (a == "--chip") chip = true;
    else if (a == "--shot" && more) shot = true, shotKind = std::atoi(argv[++i]);
    else if (a == "--after-shot") afterShot = true;
    else if (a == "--keys") keys = true;
    else if (a == "--ball-to-pin" && more) ballToPin = std::atof(argv[++i]);
    else if (a == "--sw") software = true;
    else if (a == "--water") water = true;
    else if (a == "--game-view") render_hole::gHoleViewWay.gameView = true;
    else if (a == "--whole-key") render_hole::gHoleViewWay.wholeKey = true;
    else if (a == "--small-buffers") smallBuffers = true;
    else if (a == "--swing" && more) {
      swing = true;
      if (std::sscanf(argv[++i], "%u,%u", &stops.power, &stops.accuracy) != 2 || stops.power >= stops.accuracy)
        return Usage();
    }
    else if (a == "--out" && more) out = argv[++i];
    else if (a == "--course" && more) courseName = argv[++i];
    else if (a == "--hole" && more) hole = std::atoi(argv[++i]);
    else if (a == "--heading" && more) view = true, degrees = std::atof(argv[++i]);
    else if (a == "--grid" && more) view = true, gridMode = std::atoi(argv[++i]);
    else if (a == "--size" && more) {
      // WxH, or a width alone for the 4:3 sizes.
      const int read = std::sscanf(argv[++i], "%dx%d", &width, &height);
      if (read == 1) height = width * 3 / 4;
      else if (read != 2) return Usage();
    } else if (a == "--depth" && more) depthOut = argv[++i];
    else return Usage();
  }
  if (int(tiles) + int(view) + int(hud) + int(shot) != 1 || out.empty() || hole < 1 || hole > 18) return Usage();
  if (chip && !shot) return Usage();
  if (gridMode != 0 && (gridMode < 1 || gridMode > 5 || shot || !depthOut.empty())) return Usage();
  if (shot) view = true, width = 800, height = 600;
  if (view && (width < 320 || height < 200 || width > 1600 || height > 1200)) return Usage();
  if ((swing || aimFrames || menu || shotSetup || dialogs || mapTextureFrame) && !hud) return Usage();
  if (afterShot && !swing) return Usage();
  const bool green = ballToPin >= 0.0;
  if ((green || keys) && (!hud || !green || swing || aimFrames || menu || shotSetup || ballToPin > 600.0))
    return Usage();
  if (water && (!view || shot || !depthOut.empty() || smallBuffers)) return Usage();
  if ((software && (!view || shot)) || (smallBuffers && !software)) return Usage();
  if (hud && width == 0) width = 800, height = 600;
  if (hud && !((width == 640 && height == 480) || (width == 800 && height == 600))) return Usage();

  PLAT_ForceHeadless(true);
  if (!MEM_pools[0] && MEM_initdefault() <= 0) return Fail("no memory");
  PLAT_FilesSetRoots({});
  PLAT_FilesForgetAll();
  SetUpDataFolders();
  if (BuildCourseCatalogue() != 0 || GetCourseCount() <= 0) return Fail("no course catalogue in the program folder");
  const int32_t course = courseName.empty() ? 0 : FindCourseByName(courseName.c_str());
  if (course < 0 || course >= GetCourseCount()) return Fail("no course named " + courseName);

  if (hud) {
    render_hole::HudPicture picture;
    std::string error;
    int status = 0;
    std::vector<render_hole::HudPicture> frames, aims;
    const auto write = [](const std::string &file, const render_hole::HudPicture &p) {
      return testsupport::WritePng(file, testsupport::RgbFrom565(p.pixels.data(), p.width, p.height, p.width));
    };
    render_hole::HudPicture menuFrame, afterShotFrame;
    std::vector<render_hole::HudPicture> banners, setup;
    render_hole::HudPicture keysFrame;
    std::vector<render_hole::HudPicture> dialogFrames;
    render_hole::HudPicture mapTexture;
    if (mapTextureFrame) render_hole::gHoleMapTexture = &mapTexture;
    if (dialogs) render_hole::gDialogFrames = &dialogFrames;
    render_hole::GreenReaderPage greenPage;
    greenPage.feet = static_cast<float>(ballToPin);
    greenPage.keysFrame = keys ? &keysFrame : nullptr;
    if (!render_hole::DrawHudPicture(course, width == 640 ? 0 : 1, picture, error, swing ? &stops : nullptr,
                                     &frames, aimFrames ? &aims : nullptr, menu ? &menuFrame : nullptr,
                                     afterShot ? &afterShotFrame : nullptr, afterShot ? &banners : nullptr,
                                     shotSetup ? &setup : nullptr, green ? &greenPage : nullptr))
      status = Fail(error);
    else if (!write(out, picture))
      status = Fail("could not write " + out);
    else
      std::printf("%s: the in-game screen at %d x %d\n", out.c_str(), picture.width, picture.height);
    // The swing's frames beside it: FILE-power.png, FILE-accuracy.png,
    // FILE-flight.png and FILE-rest.png.
    const std::string stem = out.size() > 4 ? out.substr(0, out.size() - 4) : out;
    const char *names[] = {"-power.png", "-accuracy.png", "-flight.png", "-rest.png"};
    if (swing && status == 0 && frames.size() != 4) status = Fail("the swing did not make all its frames");
    if (keys && status == 0 && !write(stem + "-keys.png", keysFrame))
      status = Fail("could not write " + stem + "-keys.png");
    if (menu && status == 0 && !write(stem + "-menu.png", menuFrame))
      status = Fail("could not write " + stem + "-menu.png");
    // The shot setup's pages: FILE-shorter.png, FILE-row5.png, FILE-draw.png.
    const char *setupNames[] = {"-shorter.png", "-row5.png", "-draw.png"};
    if (shotSetup && status == 0 && setup.size() != 3) status = Fail("the shot setup did not make all its pages");
    for (size_t k = 0; shotSetup && status == 0 && k < setup.size(); ++k)
      if (!write(stem + setupNames[k], setup[k])) status = Fail("could not write " + stem + setupNames[k]);
    for (size_t k = 0; swing && status == 0 && k < frames.size(); ++k)
      if (!write(stem + names[k], frames[k])) status = Fail("could not write " + stem + names[k]);
    if (afterShot && status == 0 && !write(stem + "-after-shot.png", afterShotFrame))
      status = Fail("could not write " + stem + "-after-shot.png");
    // The banners after it: FILE-banner-lie.png, -length, -score, -skins.
    const char *bannerNames[] = {"-banner-lie.png", "-banner-length.png", "-banner-score.png", "-banner-skins.png"};
    if (afterShot && status == 0 && banners.size() != 4) status = Fail("the banners were not drawn");
    for (size_t k = 0; afterShot && status == 0 && k < banners.size(); ++k)
      if (!write(stem + bannerNames[k], banners[k])) status = Fail("could not write " + stem + bannerNames[k]);
    if (mapTextureFrame && status == 0 && !write(stem + "-texture.png", mapTexture))
      status = Fail("could not write " + stem + "-texture.png");
    // The dialogs: FILE-speed.png, FILE-help.png, FILE-camera.png, FILE-rotate.png.
    const char *dialogNames[] = {"-speed.png", "-help.png", "-camera.png", "-rotate.png"};
    if (dialogs && status == 0 && dialogFrames.size() != 4) status = Fail("the dialogs were not all shown");
    for (size_t k = 0; dialogs && status == 0 && k < dialogFrames.size(); ++k)
      if (!write(stem + dialogNames[k], dialogFrames[k])) status = Fail("could not write " + stem + dialogNames[k]);
    const char *aimNames[] = {"-putt.png", "-info.png"};
    if (aimFrames && status == 0 && aims.size() != 2) status = Fail("the aim frames were not drawn");
    for (size_t k = 0; aimFrames && status == 0 && k < aims.size(); ++k)
      if (!write(stem + aimNames[k], aims[k])) status = Fail("could not write " + stem + aimNames[k]);
    UnloadCourse();
    FreeHoleData();
    FreeCourseCatalogue();
    JW_DisposeDisplay();
    return status;
  }

  // The texture memory set-up of the hardware renderer kinds with 16-bit
  // textures, then the course and the hole start's binding.
  const PlatTestClock still{water ? WaterClock : TheClock, [](uint32_t) {}};
  PLAT_SetTestClock(&still);
  if (view) {
    gScreenWidth = width, gScreenHeight = height, gScreenDepth = 16;
    gScreenRect = {0, 0, width, height};
    gDisplayModeIndex = width <= 640 ? 0 : width <= 800 ? 1 : width <= 1024 ? 2 : width <= 1280 ? 3 : 4;
    SetSceneDetail(2, 0, 2);
    InitDepthRanges();
  }
  if (software) {
    gHardware3DMode = 0;
    InitSoftwareTileTables();
    if (smallBuffers) gSwBufferSizes = {8192, 6144, 4096, 3072, 2400, 1920, 2400, 1920};
  } else {
    if (!StartRenderer(view ? width : 0, height)) return Fail("the renderer module could not be started");
    gHardware3DMode = 1;
    SetRendererTextureOptions(4);
    AllocateTextureMemory(0);
  }
  SetCourseLoadLink(&gSceneCourseLink);
  int status = 0;
  if (!software && !TextureManagerIsActive()) {
    status = Fail("the texture memory set-up made no textures");
  } else if (LoadCourseFiles(course, hole, false) != 0) {
    status = Fail("the course could not be loaded (see loadlog.txt)");
  } else if (const int16_t bound = LockHoleRenderData(); bound != 0) {
    status = Fail("the hole's render data could not be bound (" + std::to_string(bound) + ")");
  } else if (view) {
    if (!software) {
      gDisplayKind = 4;
      InitRendererWorkImages();
      SetDefaultRenderStates();
      AllocateTextureMemory(0);  // the hole start's: terrain textures and packed object images
    }
    InstallSkyOperations();
    InstallSwGroundBands();
    render_hole::Picture picture, depth;
    std::string error;
    const auto heading = static_cast<uint32_t>(std::lround(degrees * 65536.0 / 360.0)) & 0xFFFF;
    if (AllocSceneBuffers() != 0) {
      status = Fail("no memory for the scene");
    } else if (shot) {
      status = FilmShot(shotKind, chip, out);
    } else if (water) {
      std::optional<render_hole::TeeGolfer> golfer{std::in_place};
      render_hole::WaterFrames frames;
      const std::string stem = out.size() > 4 ? out.substr(0, out.size() - 4) : out;
      if (!render_hole::DrawWaterFrames(heading, frames, error, software, WaterClock, AdvanceWaterClock))
        status = Fail(error);
      else if (!testsupport::WritePng(out, testsupport::RgbFrom565(frames.view.pixels.data(), frames.view.width,
                                                                    frames.view.height, frames.view.width)))
        status = Fail("could not write " + out);
      else if (!testsupport::WritePng(stem + "-wave.png", WaterStrip(frames)))
        status = Fail("could not write " + stem + "-wave.png");
      else
        std::printf("%s: heading %g at %dx%d, water in columns %d-%d, rows %d-%d\n", out.c_str(), degrees, width,
                    height, frames.left, frames.right, frames.top, frames.bottom);
    } else if (gridMode != 0) {
      render_hole::TeeGolfer golfer;
      if (!render_hole::DrawGridView(gridMode, picture, error, software))
        status = Fail(error);
      else if (!testsupport::WritePng(out, testsupport::RgbFrom565(picture.pixels.data(), picture.width,
                                                                   picture.height, picture.width)))
        status = Fail("could not write " + out);
      else
        std::printf("%s: grid mode %d over the green at %dx%d\n", out.c_str(), gridMode, width, height);
    } else if (std::optional<render_hole::TeeGolfer> golfer{std::in_place};
               !render_hole::DrawHoleView(heading, picture, depthOut.empty() ? nullptr : &depth, error, software)) {
      status = Fail(error);
    } else if (!testsupport::WritePng(out, testsupport::RgbFrom565(picture.pixels.data(), picture.width,
                                                                   picture.height, picture.width))) {
      status = Fail("could not write " + out);
    } else if (!depthOut.empty() && !testsupport::WritePng(depthOut, DepthImage(depth))) {
      status = Fail("could not write " + depthOut);
    } else if (software) {
      std::printf("%s: heading %g at %dx%d, octant %d from step %d, %u cells, %u lines, %u flushes%s, %u objects, "
                  "sky on row %d\n",
                  out.c_str(), degrees, width, height, gSwFrameStats.octant, gSwFrameStats.startStep,
                  gSwFrameStats.cells, gSwFrameStats.lines, gSwFrameStats.flushes,
                  gSwFrameStats.flushedBeforeSky ? " (the first before the sky)" : "", gSwFrameStats.objects,
                  gSkyDrawnRow);
    } else {
      std::printf("%s: heading %g at %dx%d, %u cells, %u flushes, sky on row %d\n", out.c_str(), degrees, width,
                  height, gHwFrame.cells, gHwFrame.flushes, gSkyDrawnRow);
    }
    FreeSceneBuffers();
  } else {
    render_hole::Picture picture;
    render_hole::AtlasCounts counts;
    std::string error;
    if (!render_hole::DrawTileAtlas(picture, counts, error)) {
      status = Fail(error);
    } else if (!testsupport::WritePng(out, testsupport::RgbFrom565(picture.pixels.data(), picture.width,
                                                                   picture.height, picture.width))) {
      status = Fail("could not write " + out);
    } else {
      std::printf("%s: %d composite, %d shadow and %d level tiles\n", out.c_str(), counts.composites, counts.shadows,
                  counts.levels);
    }
  }
  CourseLink().UnlockHoleRenderData();
  CourseLink().ReleaseHoleTextures();
  UnloadCourse();
  FreeHoleData();
  FreeCourseCatalogue();
  SetCourseLoadLink(nullptr);
  StopRenderer();
  PLAT_SetTestClock(nullptr);
  return status;
}
