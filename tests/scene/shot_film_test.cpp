// Shots on a sample hole filmed by the real shot cameras through the camera
// chain and the movers, with the renderer module as the hardware renderer:
// a fixture drive from the first tee and a chip that ends a yard from the
// pin, for a kind of every camera class. Every frame's view is compared with
// a reviewed record (headings exactly, the rest to 0.001) and the launch,
// apex and rest frames of some with reviewed pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hw_fixture.h"
#include "platform/platform.h"
#include "scene/camera_kinds.h"
#include "scene/camera_sequence.h"
#include "shot_film.h"
#include "support/png_image.h"

using namespace hwtest;

namespace {

struct ViewLine {
  int frame = 0;
  float eye[3] = {}, focal = 0, centre[2] = {};
  unsigned heading = 0;
};

std::vector<ViewLine> ParseViews(const std::string &text) {
  std::vector<ViewLine> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    ViewLine v;
    if (std::sscanf(line.c_str(), "%d eye %f %f %f heading %u focal %f centre %f %f", &v.frame, &v.eye[0], &v.eye[1],
                    &v.eye[2], &v.heading, &v.focal, &v.centre[0], &v.centre[1]) == 8)
      lines.push_back(v);
  }
  return lines;
}

class ShotFilm : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    if (IsSkipped()) return;
    PLAT_ForceHeadless(true);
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

// The references are redrawn with
// QRL_UPDATE_REFERENCES=1 build-test/tests/test_scene --gtest_filter='*ShotFilm*'
TEST_P(ShotFilm, EveryClassFilmsADriveAndAChip) {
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
      {kFullStaticCam, false, "21 30", false},
      {kFullSnapToPinCam, false, "38 30", false},
      {kFullSnapToLieCam, true, "37 31", false},
      {kFullRotateCam, false, "25 30", false},
      {kFullTransitionBallCam, false, "28 30", false},
      {kFullTransitionGallCam, false, "29 30", false},
      {kFullTransitionCam, true, "27 31", false},
  };
  const std::string source = SCENE_TEST_SOURCE_DIR;
  for (const Case &c : cases) {
    const std::string stem = "shot_" + std::to_string(c.kind) + (c.chip ? "_chip" : "_drive");
    render_hole::ShotFilm film;
    std::string error;
    ASSERT_TRUE(render_hole::FilmShot(c.kind, c.chip, film, error)) << stem << ": " << error;
    EXPECT_EQ(film.chain, c.chain) << stem;
    // A rotate camera never lets the chain go: the view stays the main view.
    EXPECT_EQ(film.finished, c.kind != kFullRotateCam) << stem;

    const std::string viewsPath = source + "/shots/" + stem + ".txt";
    std::ifstream in(viewsPath);
    if (!in) {
      std::filesystem::create_directories(source + "/shots");
      std::ofstream(viewsPath) << film.views;
      ADD_FAILURE() << "no reviewed views: wrote " << viewsPath;
      continue;
    }
    std::stringstream reviewed;
    reviewed << in.rdbuf();
    const std::vector<ViewLine> want = ParseViews(reviewed.str()), got = ParseViews(film.views);
    ASSERT_EQ(got.size(), want.size()) << stem;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].heading, want[i].heading) << stem << " frame " << i;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i].eye[k], want[i].eye[k], 1e-3) << stem << " frame " << i;
      EXPECT_NEAR(got[i].focal, want[i].focal, 1e-3) << stem << " frame " << i;
      for (int k = 0; k < 2; ++k) EXPECT_NEAR(got[i].centre[k], want[i].centre[k], 1e-3) << stem << " frame " << i;
    }
    if (!c.pictures) continue;
    ASSERT_EQ(film.frames.size(), 3u) << stem;
    const char *names[] = {"_launch.png", "_apex.png", "_rest.png"};
    for (size_t k = 0; k < 3; ++k) {
      const std::string name = stem + names[k];
      const auto match =
          testsupport::MatchReference(film.frames[k], source + "/shots/" + name, 40.0, (dir_ / name).string());
      EXPECT_TRUE(match.matched) << match.message;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShotFilm, ::testing::Values(4));

}  // namespace
