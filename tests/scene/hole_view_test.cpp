// The first tee of the sample course's first hole seen through the hardware
// scene at eight headings, one per walk order, at 640 x 480 and 800 x 600:
// render_hole draws each view on a still clock and every picture matches its
// reviewed reference kept here; the depth image is written beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "support/png_image.h"

namespace {

int RunTool(const std::string &arguments) {
  const std::string command = std::string(RENDER_HOLE_TOOL) + " " + arguments + " > /dev/null";
  return std::system(command.c_str());
}

// What the tool prints on success ("" when it fails).
std::string ToolReport(const std::string &arguments) {
  const std::string command = std::string(RENDER_HOLE_TOOL) + " " + arguments + " 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  return pclose(pipe) == 0 ? text : std::string();
}

// The row a report says the sky stood on; -1 when it says none.
int SkyRowOf(const std::string &report) {
  const size_t at = report.find("sky on row ");
  return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 11);
}

// The rows [0, rows) of a picture.
testsupport::RgbImage TopRows(const testsupport::RgbImage &p, int rows) {
  return {p.width, rows, std::vector<uint8_t>(p.rgb.begin(), p.rgb.begin() + ptrdiff_t(size_t(p.width) * rows * 3))};
}

class HoleView : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    dir_ = std::filesystem::temp_directory_path() / ("qrl_holeview_" + std::to_string(PLAT_GetProcessId()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// The references (the golfer at address on the tee) are redrawn with
// QRL_UPDATE_REFERENCES=1 build-test/tests/test_scene --gtest_filter='HoleView.*'
TEST_F(HoleView, EightHeadingsAtTwoSizesMatchTheirReferences) {
  for (const char *size : {"640x480", "800x600"})
    for (int degrees = 0; degrees < 360; degrees += 45) {
      const std::string name = std::string("hole_view_") + size + "_" + std::to_string(degrees) + ".png";
      const auto out = dir_ / name;
      ASSERT_EQ(RunTool("--heading " + std::to_string(degrees) + " --size " + size + " --out " + out.string()), 0)
          << name;
      testsupport::RgbImage picture;
      ASSERT_TRUE(testsupport::ReadPng(out.string(), picture));
      const auto match = testsupport::MatchReference(picture, std::string(SCENE_TEST_SOURCE_DIR) + "/" + name, 40.0,
                                                     (dir_ / ("failed_" + name)).string());
      EXPECT_TRUE(match.matched) << match.message;
    }
}

TEST_F(HoleView, TheDepthImageIsWrittenAndWrongSizesAreRefused) {
  const auto out = dir_ / "view.png", depth = dir_ / "depth.png";
  ASSERT_EQ(RunTool("--heading 180 --size 640x480 --out " + out.string() + " --depth " + depth.string()), 0);
  testsupport::RgbImage picture;
  ASSERT_TRUE(testsupport::ReadPng(depth.string(), picture));
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 480);
  // The terrain at the bottom is nearer (darker) than the ground band above it.
  const auto grey = [&](int x, int y) { return int(picture.rgb[(size_t(y) * 640 + x) * 3 + 1]); };
  EXPECT_LT(grey(320, 470), grey(320, 160));
  // No water in sight, none marked: the depth buffer's own low bit is no
  // water mark.
  size_t blue = 0;
  for (size_t k = 0; k + 2 < picture.rgb.size(); k += 3) blue += picture.rgb[k] == 0 && picture.rgb[k + 2] == 255;
  EXPECT_EQ(blue, 0u);
  EXPECT_NE(RunTool("--heading 90 --out " + out.string()), 0) << "no size";
  EXPECT_NE(RunTool("--heading 90 --size 64x48 --out " + out.string()), 0);
  EXPECT_NE(RunTool("--heading 90 --size wide --out " + out.string()), 0);
  EXPECT_NE(RunTool("--heading 90 --tiles --size 640x480 --out " + out.string()), 0) << "one picture at a time";
}

// The hardware and the software scene put the sky of a hole that measures
// no horizon on one row, the row the view gives it, at every heading and
// size; over the open fairway their skies and distant hills are one
// picture.
TEST_F(HoleView, BothScenesStandTheSkyOnOneRow) {
  for (const char *size : {"640x480", "800x600"})
    for (int degrees : {0, 90, 225}) {
      int rows[2] = {};
      testsupport::RgbImage pictures[2];
      for (int software = 0; software < 2; ++software) {
        const auto out = dir_ / ("sky" + std::to_string(software) + ".png");
        const std::string report = ToolReport("--heading " + std::to_string(degrees) + " --size " + size +
                                              (software ? " --sw" : "") + " --out " + out.string());
        rows[software] = SkyRowOf(report);
        ASSERT_GT(rows[software], 0) << size << " " << degrees << ": " << report;
        ASSERT_TRUE(testsupport::ReadPng(out.string(), pictures[software]));
      }
      EXPECT_EQ(rows[0], rows[1]) << size << " heading " << degrees;
      if (degrees == 0) {  // down the open fairway: the sky and the hills over the ground band
        EXPECT_GT(testsupport::Psnr(TopRows(pictures[0], rows[0]), TopRows(pictures[1], rows[0])), 28.0) << size;
      }
    }
}

// The downhill hole whose pond lies above lower ground, in sight from the
// tee: loaded for the hardware scene its water counts as lying over lower
// ground, so the frame runs the water-key pass and the depth image it writes
// carries the key marks only: bit 0 set under the pond, cleared wherever no
// water was keyed (not the depth buffer's own low bit). The picture matches
// its reviewed reference.
TEST_F(HoleView, WaterOverLowerGroundGivesAKeyedDepthImage) {
  const auto out = dir_ / "view.png", depth = dir_ / "water_depth.png";
  ASSERT_EQ(RunTool("--course HARROW --hole 14 --heading 180 --size 800x600 --out " + out.string() + " --depth " +
                    depth.string()),
            0);
  testsupport::RgbImage picture;
  ASSERT_TRUE(testsupport::ReadPng(depth.string(), picture));
  // Water is drawn blue, everything else grey.
  struct Odd {
    size_t count = 0;
    int top = 1 << 30, bottom = -1;
  };
  const auto odd = [](const testsupport::RgbImage &p) {
    Odd o;
    for (size_t k = 0; k + 2 < p.rgb.size(); k += 3)
      if (p.rgb[k] == 0 && p.rgb[k + 2] == 255) {
        ++o.count;
        const int row = int(k / 3 / size_t(p.width));
        o.top = std::min(o.top, row), o.bottom = std::max(o.bottom, row);
      }
    return o;
  };
  // The pond, 52 yards across and some 60 to 100 yards out, is seen low
  // across its width, the open water of the ground band beyond the hole
  // just above it: thousands of pixels in one band of rows below the
  // horizon, nowhere else.
  const Odd keyed = odd(picture);
  EXPECT_GT(keyed.count, 2000u);
  EXPECT_LT(keyed.count, 800u * 600u / 8);
  EXPECT_GT(keyed.top, 600 / 3);
  EXPECT_LT(keyed.bottom - keyed.top, 60);
  // A hole without such water runs no key pass: nothing it draws is water,
  // whatever the depth buffer's own low bits hold.
  const auto plain = dir_ / "plain_depth.png";
  ASSERT_EQ(RunTool("--heading 135 --size 800x600 --out " + out.string() + " --depth " + plain.string()), 0);
  testsupport::RgbImage unkeyed;
  ASSERT_TRUE(testsupport::ReadPng(plain.string(), unkeyed));
  EXPECT_EQ(odd(unkeyed).count, 0u);
  const auto match = testsupport::MatchReference(picture, std::string(SCENE_TEST_SOURCE_DIR) + "/water_over_ground_depth.png",
                                                 40.0, (dir_ / "failed_water_over_ground_depth.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

// The pond hole in the game's own view: with the renderer module's clip the
// frame draws its picture first and its key pass over the water's rectangle
// alone; the picture and the depth image with its water marks are those of
// the key pass drawn over the whole picture before it, pixel for pixel, at
// headings with the pond ahead, at either side of the picture, beside it
// and behind.
TEST_F(HoleView, TheGameViewKeysItsWaterOverItsRectangleAsOverTheWholePicture) {
  for (const int degrees : {150, 180, 200, 210, 270}) {
    testsupport::RgbImage pictures[2], depths[2];
    for (int whole = 0; whole < 2; ++whole) {
      const auto out = dir_ / ("game" + std::to_string(whole) + ".png");
      const auto depth = dir_ / ("game_depth" + std::to_string(whole) + ".png");
      ASSERT_EQ(RunTool("--course HARROW --hole 14 --game-view" + std::string(whole ? " --whole-key" : "") +
                        " --heading " + std::to_string(degrees) + " --size 800x600 --out " + out.string() +
                        " --depth " + depth.string()),
                0)
          << degrees;
      ASSERT_TRUE(testsupport::ReadPng(out.string(), pictures[whole]));
      ASSERT_TRUE(testsupport::ReadPng(depth.string(), depths[whole]));
    }
    EXPECT_TRUE(pictures[0].rgb == pictures[1].rgb) << degrees;
    EXPECT_TRUE(depths[0].rgb == depths[1].rgb) << degrees;
    if (degrees == 270) continue;  // the pond out of sight: no key pass, no rectangle
    size_t water = 0;
    for (size_t k = 0; k + 2 < depths[0].rgb.size(); k += 3)
      water += depths[0].rgb[k] == 0 && depths[0].rgb[k + 2] == 255;
    // At 210 degrees the pond is a sliver at the picture's left edge.
    EXPECT_GT(water, degrees == 210 ? 1000u : 2000u) << degrees;
    EXPECT_LT(water, 800u * 600u / 8) << degrees;
  }
}

// The parkland hole standing in its ring of scenery, seen from the tee over
// its pond through both scenes: the hills and clouds and the water mirror,
// then the water's eight steps and eight more of a ball's ring on the
// tool's clock; each matches its reviewed reference (redrawn as above with
// --gtest_filter='HoleView.Scenery*').
TEST_F(HoleView, SceneryMirroredInMovingWater) {
  for (const char *scene : {"sw", "hw"}) {
    const bool software = std::string(scene) == "sw";
    const auto out = dir_ / ("view_" + std::string(scene) + ".png");
    const auto wave = dir_ / ("view_" + std::string(scene) + "-wave.png");
    ASSERT_EQ(RunTool(std::string("--water ") + (software ? "--sw " : "") +
                      "--course HARROW --hole 14 --heading 180 --size 640x480 --out " + out.string()),
              0)
        << scene;
    const std::pair<std::filesystem::path, std::string> pictures[] = {
        {out, "scenery_" + std::string(scene) + ".png"}, {wave, "water_wave_" + std::string(scene) + ".png"}};
    for (const auto &[file, name] : pictures) {
      testsupport::RgbImage picture;
      ASSERT_TRUE(testsupport::ReadPng(file.string(), picture)) << name;
      const auto match = testsupport::MatchReference(picture, std::string(SCENE_TEST_SOURCE_DIR) + "/" + name, 40.0,
                                                     (dir_ / ("failed_" + name)).string());
      EXPECT_TRUE(match.matched) << match.message;
    }
    // The rings stand above the horizon: the top rows show the upper band's
    // sky, not the page's black.
    testsupport::RgbImage view;
    ASSERT_TRUE(testsupport::ReadPng(out.string(), view));
    size_t black = 0;
    for (size_t k = 0; k < size_t(view.width) * 40 * 3; k += 3)
      black += view.rgb[k] == 0 && view.rgb[k + 1] == 0 && view.rgb[k + 2] == 0 ? 1 : 0;
    EXPECT_EQ(black, 0u) << scene;
    // The water moves: the first step's band and the last one's differ.
    testsupport::RgbImage strip;
    ASSERT_TRUE(testsupport::ReadPng(wave.string(), strip));
    ASSERT_EQ(strip.height % 16, 0);
    const size_t band = size_t(strip.width) * size_t(strip.height / 16) * 3;
    EXPECT_FALSE(std::equal(strip.rgb.begin(), strip.rgb.begin() + ptrdiff_t(band), strip.rgb.end() - ptrdiff_t(band)))
        << scene;
  }
  // No water in sight: nothing to show; no depth file beside the water.
  EXPECT_NE(RunTool("--water --sw --heading 0 --size 640x480 --out " + (dir_ / "dry.png").string()), 0);
  EXPECT_NE(RunTool("--water --sw --heading 180 --size 640x480 --depth d.png --out " + (dir_ / "x.png").string()), 0);
}

}  // namespace
