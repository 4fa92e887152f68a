// The road of a hole's ground: the render_hole tool loads a sample course,
// sets up the texture memory, binds hole 1 and writes the atlas of its
// composite, shadow and level tiles, drawn through the renderer module. Two
// runs give the same file, and it matches the reviewed picture kept here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/png_image.h"

namespace {

std::vector<char> Bytes(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int RunTool(const std::string &arguments) {
  const std::string command = std::string(RENDER_HOLE_TOOL) + " " + arguments + " > /dev/null";
  return std::system(command.c_str());
}

TEST(TileAtlas, RenderHoleWritesTheTilesOfHoleOne) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  const auto dir = std::filesystem::temp_directory_path() / ("qrl_tiles_" + std::to_string(PLAT_GetProcessId()));
  std::filesystem::create_directories(dir);
  const auto first = dir / "first.png", second = dir / "second.png";
  ASSERT_EQ(RunTool("--tiles --out " + first.string()), 0);
  ASSERT_EQ(RunTool("--tiles --out " + second.string() + " --course HARROW --hole 1"), 0);
  const std::vector<char> a = Bytes(first);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, Bytes(second));
  testsupport::RgbImage picture;
  ASSERT_TRUE(testsupport::ReadPng(first.string(), picture));
  const auto match = testsupport::MatchReference(picture, std::string(SCENE_TEST_SOURCE_DIR) + "/hole_tiles.png", 40.0,
                                                 (dir / "hole_tiles.png").string());
  EXPECT_TRUE(match.matched) << match.message;
  // Wrong arguments are refused.
  EXPECT_NE(RunTool("--out " + first.string()), 0);
  EXPECT_NE(RunTool("--tiles --out " + first.string() + " --hole 19"), 0);
  EXPECT_NE(RunTool("--tiles --out " + first.string() + " --course NOSUCH"), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
