#include "platform/registry_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "sys/registry_key.h"

namespace {

std::string TempDir() {
  std::string dir = std::filesystem::temp_directory_path() / ("qrl_reg_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

const char *TitleText() { return "Test Title"; }

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempDir();
    file = dir + "/registry.txt";
    std::filesystem::remove(file);
    REGSTORE_UseFile(file);
    RegistryKey::SetProductKeySource(TitleText);
  }
  void TearDown() override {
    REGSTORE_UseFile("");
    std::filesystem::remove_all(dir);
  }
  std::string dir, file;
};

TEST_F(Registry, StoreSurvivesRestartAndIsOwnerOnly) {
  ASSERT_TRUE(REGSTORE_SetNumber("SOFTWARE\\A\\B", "Launch Time", 0x12345678));
  ASSERT_TRUE(REGSTORE_SetString("software\\a\\b", "Name with %", "x y\nz"));
  const uint8_t bin[3] = {0, 0xFF, 7};
  ASSERT_TRUE(REGSTORE_Set("SOFTWARE\\A\\B", "Bin", RegType::Binary, bin, 3));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  REGSTORE_UseFile(file);  // a restarted store reads the file again
  RegValue v;
  ASSERT_TRUE(REGSTORE_Get("Software\\A\\B", "LAUNCH TIME", &v));
  EXPECT_EQ(v.type, RegType::Number);
  EXPECT_EQ(v.data, (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
  ASSERT_TRUE(REGSTORE_Get("SOFTWARE\\A\\B", "name with %", &v));
  EXPECT_STREQ(reinterpret_cast<const char *>(v.data.data()), "x y\nz");
  ASSERT_TRUE(REGSTORE_Get("SOFTWARE\\A\\B", "Bin", &v));
  EXPECT_EQ(v.data, (std::vector<uint8_t>{0, 0xFF, 7}));
  EXPECT_TRUE(REGSTORE_KeyExists("SOFTWARE\\A"));
  EXPECT_FALSE(REGSTORE_KeyExists("SOFTWARE\\AB"));
}

TEST_F(Registry, DamagedFileKeepsReadableValuesAndTheOriginal) {
  {
    FILE *f = std::fopen(file.c_str(), "w");
    std::fputs("qrl3d registry 1\nK SOFTWARE\\X\nV Good 4 05000000\nV Bad 4 zz\ngarbage\n", f);
    std::fclose(f);
  }
  REGSTORE_UseFile(file);
  RegValue v;
  EXPECT_TRUE(REGSTORE_Get("SOFTWARE\\X", "Good", &v));
  EXPECT_FALSE(REGSTORE_Get("SOFTWARE\\X", "Bad", &v));
  ASSERT_TRUE(REGSTORE_SetNumber("SOFTWARE\\X", "New", 1));
  EXPECT_TRUE(std::filesystem::exists(dir + "/registry.bad"));
  REGSTORE_UseFile(file);
  EXPECT_TRUE(REGSTORE_Get("SOFTWARE\\X", "Good", &v));
  EXPECT_TRUE(REGSTORE_Get("SOFTWARE\\X", "New", &v));
}

TEST_F(Registry, KeyConversions) {
  RegistryKey key("Graphics", 1);
  ASSERT_TRUE(key.IsOpen());
  EXPECT_EQ(key.Path(), "SOFTWARE\\KV Sports\\Test Title\\Graphics");
  ASSERT_EQ(key.SetString("Text", "abcd"), 1);
  ASSERT_EQ(key.SetDword("Number", 1234), 1);
  ASSERT_EQ(key.SetString("Fifteen", "15"), 1);
  ASSERT_EQ(key.SetString("Word", "word"), 1);
  const uint8_t bin[2] = {0x34, 0x12};
  ASSERT_TRUE(REGSTORE_Set(key.Path(), "Bin", RegType::Binary, bin, 2));

  char small[4] = {1, 2, 3, 4};
  EXPECT_EQ(key.GetString("Text", small, sizeof small), 0);
  for (char c : small) EXPECT_EQ(static_cast<uint8_t>(c), 0xCCu);
  char buf[16];
  EXPECT_EQ(key.GetString("Number", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "1234");
  EXPECT_EQ(key.GetString("Text", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(key.GetString("Bin", buf, sizeof buf), 0);

  struct Case {
    const char *name;
    int result;
    uint32_t value;
  } cases[] = {{"Fifteen", 1, 15}, {"Word", 1, 0}, {"Number", 1, 1234}, {"Bin", 1, 0x1234}, {"Missing", 0, 99}};
  for (const Case &c : cases) {
    uint32_t n = 99;
    EXPECT_EQ(key.GetDword(c.name, &n), c.result) << c.name;
    EXPECT_EQ(n, c.value) << c.name;
  }
  // A value longer than the read buffer cannot be read.
  std::string big(600, 'x');
  ASSERT_EQ(key.SetString("Big", big.c_str()), 1);
  char bigBuf[1024];
  EXPECT_EQ(key.GetString("Big", bigBuf, sizeof bigBuf), 0);
  key.Close();

  RegistryKey missing("Locale", 0);
  EXPECT_FALSE(missing.IsOpen());
  uint32_t n = 5;
  EXPECT_EQ(missing.GetDword("CountryCode", &n), 0);
  EXPECT_EQ(missing.SetDword("CountryCode", 1), 0);
}

}  // namespace
