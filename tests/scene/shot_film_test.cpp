// Shots on a sample hole filmed by the real shot cameras through the camera
// chain and the movers, with the renderer module as the hardware renderer:
// a fixture drive from the first tee and a chip that ends a yard from the
// pin, for a kind of every camera class. Every frame's view is compared with
// a reviewed record (the camera that placed it and the heading exactly, the
// rest to 0.001), and the launch, apex and rest frames (and the glide's last)
// of a film of every class with reviewed pictures (PSNR 40 dB or better).
//
// A missing record or picture is written in place and the test fails until
// it is looked at and committed. To write them all anew after a change to
// the scene (then look at every picture before committing):
//   QRL_UPDATE_REFERENCES=1 GTEST_FILTER='*ShotFilm*' ctest --test-dir build-test -R '^scene/'
// (the filter leaves the scene's other reviewed pictures alone).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hw_fixture.h"
#include "platform/platform.h"
#include "scene/cameras/camera.h"
#include "scene/cameras/camera_kinds.h"
#include "scene/cameras/camera_sequence.h"
#include "scene/cameras/transition_camera.h"
#include "shot_film.h"
#include "support/png_image.h"
#include "sys/util/rand.h"

using namespace hwtest;

namespace {

struct ViewLine {
  int frame = 0;
  float eye[3] = {}, focal = 0, centre[2] = {};
  unsigned heading = 0;
  int camera = 0;
};

std::vector<ViewLine> ParseViews(const std::string &text) {
  std::vector<ViewLine> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    ViewLine v;
    if (std::sscanf(line.c_str(), "%d eye %f %f %f heading %u focal %f centre %f %f camera %d", &v.frame, &v.eye[0],
                    &v.eye[1], &v.eye[2], &v.heading, &v.focal, &v.centre[0], &v.centre[1], &v.camera) == 9)
      lines.push_back(v);
  }
  return lines;
}

bool UpdatingReferences() {
  const char *update = std::getenv("QRL_UPDATE_REFERENCES");
  return update && *update && std::string(update) != "0";
}

class ShotFilm : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    if (IsSkipped()) return;
    Recording() = false;  // pictures and views are looked at, not the module's calls
    PLAT_ForceHeadless(true);
    // The hole's gallery is placed from the random cursor as the hole
    // loads: start it from where the reviewed pictures had it, whatever the
    // tests before left it at, so the same spectators stand near the ball.
    gRandomIndex = 66, gRandomIndexB = 90;
    dir_ = std::filesystem::temp_directory_path() / ("qrl_shots_" + std::to_string(PLAT_GetProcessId()));
    OpenSampleHole(dir_);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      for (int c = 1; c < static_cast<int>(CameraClass::kCount); ++c)
        RegisterCameraClass(static_cast<CameraClass>(c), nullptr);
      CloseSampleHole(dir_);
    }
    HwTest::TearDown();
  }
  std::filesystem::path dir_;
};

// Compares a film's views with the reviewed record `stem`.txt (writing it
// when missing or when asked to).
void CheckViews(const std::string &stem, const render_hole::ShotFilm &film) {
  const std::string viewsPath = std::string(SCENE_TEST_SOURCE_DIR) + "/shots/" + stem + ".txt";
  std::ifstream in(viewsPath);
  if (!in || UpdatingReferences()) {
    std::filesystem::create_directories(std::filesystem::path(viewsPath).parent_path());
    std::ofstream(viewsPath) << film.views;
    ADD_FAILURE() << "no reviewed views: wrote " << viewsPath;
    return;
  }
  std::stringstream reviewed;
  reviewed << in.rdbuf();
  const std::vector<ViewLine> want = ParseViews(reviewed.str()), got = ParseViews(film.views);
  ASSERT_EQ(got.size(), want.size()) << stem;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].camera, want[i].camera) << stem << " frame " << i;
    EXPECT_EQ(got[i].heading, want[i].heading) << stem << " frame " << i;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i].eye[k], want[i].eye[k], 1e-3) << stem << " frame " << i;
    EXPECT_NEAR(got[i].focal, want[i].focal, 1e-3) << stem << " frame " << i;
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(got[i].centre[k], want[i].centre[k], 1e-3) << stem << " frame " << i;
  }
}

TEST_P(ShotFilm, EveryClassFilmsADriveAndAChip) {
  // Pictures of one film at least of every class: the ball camera, the
  // gallery, the tower, the static and rotate cameras, the transitions from
  // the main view, the hole pop-up taking the chip over on the green and
  // the glide behind the ball at the end of a drive.
  struct Case {
    int32_t kind;
    bool chip;
    const char *chain;
    bool pictures;
  } cases[] = {
      {kFullBallCam, false, "22 30", true},
      {kFullBallCam, true, "22 31", true},
      {kPipBallCam, false, "2 10", true},
      {kFullReverseBallCam2, false, "35 30", false},
      {kFullGalleryCam, false, "24 30", true},
      {kFullQtrGalleryCam, true, "32 31", false},
      {kFullTowerCam, false, "23 30", true},
      {kFullTowerCam, true, "23 31", false},
      {kFullStaticCam, false, "21 30", true},
      {kFullSnapToPinCam, false, "38 30", false},
      {kFullSnapToLieCam, true, "37 31", false},
      {kFullRotateCam, false, "25 30", true},
      {kFullTransitionBallCam, false, "28 30", true},
      {kFullTransitionGallCam, false, "29 30", true},
      {kFullTransitionCam, true, "27 31", true},
  };
  const std::string source = SCENE_TEST_SOURCE_DIR;
  for (const Case &c : cases) {
    const std::string stem = "shot_" + std::to_string(c.kind) + (c.chip ? "_chip" : "_drive");
    render_hole::ShotFilm film;
    std::string error;
    render_hole::ShotRequest request;
    request.kind = c.kind;
    request.chip = c.chip;
    ASSERT_TRUE(render_hole::FilmShot(request, film, error)) << stem << ": " << error;
    EXPECT_EQ(film.chain, c.chain) << stem;
    // A rotate camera never lets the chain go: the view stays the main view.
    EXPECT_EQ(film.finished, c.kind != kFullRotateCam) << stem;
    CheckViews(stem, film);
    if (!c.pictures) continue;
    ASSERT_EQ(film.frames.size(), 3u) << stem;
    std::vector<std::pair<std::string, const testsupport::RgbImage *>> pictures = {
        {"_launch.png", &film.frames[0]}, {"_apex.png", &film.frames[1]}, {"_rest.png", &film.frames[2]}};
    if (film.glideLast >= 0) pictures.emplace_back("_glide.png", &film.glideEnd);
    for (const auto &[suffix, picture] : pictures) {
      const std::string name = stem + suffix;
      const auto match =
          testsupport::MatchReference(*picture, source + "/shots/" + name, 40.0, (dir_ / name).string());
      EXPECT_TRUE(match.matched) << match.message;
    }
  }
}

// A drive asked for as the game asks at a shot (the full-screen preference
// 3: the ball camera) is filmed to its rest; then the glide back behind the
// ball takes 0.6, 0.9 or 1.7 s of the clock by the size of its turn, and its
// last frame is the target: the eye behind the ball, facing the pin.
TEST_P(ShotFilm, TheGlideBehindTheBallTakesItsTimeByTheTurn) {
  struct Case {
    float pinOffLine;  // degrees
    uint32_t ms;
    int32_t fewestTurn, mostTurn;  // the turn's band, heading units
  } cases[] = {{20.0f, 600, 0, 8192}, {65.0f, 900, 8193, 16384}, {130.0f, 1700, 16385, 32768}};
  for (const Case &c : cases) {
    render_hole::ShotFilm film;
    std::string error;
    render_hole::ShotRequest request;
    request.fullPreference = 3;
    request.pinOffLine = c.pinOffLine;
    ASSERT_TRUE(render_hole::FilmShot(request, film, error)) << c.pinOffLine << ": " << error;
    EXPECT_EQ(film.chain, "22 30") << c.pinOffLine;
    EXPECT_TRUE(film.finished) << c.pinOffLine;
    ASSERT_GE(film.glideFirst, 0) << c.pinOffLine;
    ASSERT_GE(film.glideLast, 0) << c.pinOffLine;
    const int32_t turn = std::abs(HeadingDelta(int32_t(film.glideFrom.heading), int32_t(film.glideTo.heading)));
    EXPECT_GE(turn, c.fewestTurn) << c.pinOffLine;
    EXPECT_LE(turn, c.mostTurn) << c.pinOffLine;
    EXPECT_EQ(film.glideMs, c.ms) << c.pinOffLine;
    // Frames come 40 ms apart: the glide ends on the first frame at or past
    // its time from its own first frame.
    const uint32_t elapsed = uint32_t(film.glideLast - film.glideFirst) * 40u;
    EXPECT_GE(elapsed, c.ms) << c.pinOffLine;
    EXPECT_LT(elapsed, c.ms + 40u) << c.pinOffLine;

    const std::vector<ViewLine> views = ParseViews(film.views);
    ASSERT_GT(views.size(), size_t(film.glideLast)) << c.pinOffLine;
    const ViewLine &last = views[size_t(film.glideLast)];
    EXPECT_EQ(last.camera, kFullTransitionPinCam) << c.pinOffLine;
    const int32_t facing = WrapHeading(HeadingBetween(film.rest, film.pin));
    EXPECT_NEAR(int32_t(last.heading), facing, 2) << c.pinOffLine;
    EXPECT_NEAR(last.eye[0], film.glideTo.eyeX, 1e-3) << c.pinOffLine;
    EXPECT_NEAR(last.eye[1], film.glideTo.eyeY, 1e-3) << c.pinOffLine;
    EXPECT_NEAR(last.eye[2], film.glideTo.eyeAbsHeight, 1e-3) << c.pinOffLine;
    // Behind the ball: a view looks along -(sin, cos) of its heading, and
    // the ball lies ahead of the eye.
    const float ahead = (film.rest.x - last.eye[0]) * -film.glideTo.sinHeading +
                        (film.rest.y - last.eye[1]) * -film.glideTo.cosHeading;
    EXPECT_GT(ahead, 0.0f) << c.pinOffLine;
  }
}

// Putts of 27 to 39 feet from round the pin, the main view at the address
// placed from the turn's offsets (plain, and pulled back to either side as
// far as a random turn view goes), each filmed by the three cameras the
// automatic request takes in turn from the green: the reverse ball camera,
// the snap back to the lie and the static camera. The address picture shows
// the pin and the coming rest clear of the inset's corner (where the window
// camera and the green reader stand), and once the ball has stopped every
// frame of the film shows it in the picture and clear of that corner.
TEST_P(ShotFilm, ALongPuttRestsInThePictureClearOfTheInset) {
  const JW_Rect page{0, 0, gScreenWidth, gScreenHeight};
  const JW_Rect inset = PipWindowRect(gDisplayModeIndex, gScreenWidth, gScreenHeight);
  struct Case {
    float yards, bearing;  // from the pin, degrees round it from the tee's side
    float side, back;      // the turn view's offsets
  } cases[] = {
      {9.0f, 0.0f, 0.0f, 0.0f},    {9.0f, 180.0f, -1.5f, -7.0f}, {10.0f, 0.0f, 1.5f, -7.0f},
      {10.0f, 240.0f, 0.0f, 0.0f}, {13.0f, 180.0f, 0.0f, -3.5f}, {13.0f, 240.0f, -1.5f, 0.0f},
      {13.0f, 300.0f, 1.5f, 0.0f}, {10.0f, 300.0f, 0.0f, -7.0f},
  };
  // The putt rotation's counter lasts the run: from 0 it gives the reverse
  // ball camera, the snap to the lie, then the static camera.
  ResetCameraKindCounters();
  for (const Case &c : cases) {
    for (const char *chain : {"34", "37", "21"}) {
      char name[96];
      std::snprintf(name, sizeof name, "%.0f ft at %.0f degrees, offsets %.1f %.1f, camera %s", c.yards * 3.0f,
                    c.bearing, c.side, c.back, chain);
      render_hole::ShotFilm film;
      std::string error;
      render_hole::ShotRequest request;
      request.fullPreference = 6;  // the automatic camera, the game's first choice
      request.puttYards = c.yards;
      request.puttBearing = c.bearing;
      request.mainSide = c.side;
      request.mainBack = c.back;
      ASSERT_TRUE(render_hole::FilmShot(request, film, error)) << name << ": " << error;
      EXPECT_EQ(film.chain, chain) << name;
      EXPECT_TRUE(film.finished) << name;
      // The address picture, which stays the main view while the window
      // camera films a putt: the pin and the rest in it, clear of the inset.
      for (const auto &[what, point] : {std::pair{"the pin", film.pin}, std::pair{"the rest", film.rest}}) {
        ViewPixel at{};
        EXPECT_GT(film.address.WorldToScreen(point, at), 0.0f) << name << ": " << what << " behind the eye";
        EXPECT_TRUE(JW_PtInRect(at.x, at.y, &page) && !JW_PtInRect(at.x, at.y, &inset))
            << name << ": " << what << " at " << at.x << "," << at.y << " in the address picture";
      }
      ASSERT_GT(film.ball.size(), size_t(film.restFrame)) << name;
      for (size_t f = size_t(film.restFrame); f < film.ball.size(); ++f) {
        const auto &b = film.ball[f];
        EXPECT_TRUE(b.ahead) << name << ", frame " << f << ": the ball behind the eye";
        EXPECT_TRUE(JW_PtInRect(b.at.x, b.at.y, &page))
            << name << ", frame " << f << ": the ball at " << b.at.x << "," << b.at.y << " off the picture";
        EXPECT_FALSE(JW_PtInRect(b.at.x, b.at.y, &inset))
            << name << ", frame " << f << ": the ball at " << b.at.x << "," << b.at.y << " under the inset";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShotFilm, ::testing::Values(4));

}  // namespace
