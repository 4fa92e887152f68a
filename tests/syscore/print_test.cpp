// Debug print channels and devices, the environment settings, and the
// monochrome text page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sys/cora/cora_print.h"

namespace {

std::vector<int> Enabled(int (*enabled)(int32_t), int count) {
  std::vector<int> on;
  for (int i = 0; i < count; ++i)
    if (enabled(i)) on.push_back(i);
  return on;
}
std::vector<int> Channels() { return Enabled(PRINT_channelenabled, PRINT_CHANNELS); }
std::vector<int> Devices() { return Enabled(PRINT_deviceenabled, PRINT_DEVICES); }

std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

class Print : public ::testing::Test {
 protected:
  void SetUp() override { Settings(nullptr, nullptr); }
  void TearDown() override { Settings(nullptr, nullptr); }
  // Sets both environment settings (null removes one) and sets up again.
  static void Settings(const char *channels, const char *devices) {
    if (channels)
      setenv("PRINT_CHANNEL", channels, 1);
    else
      unsetenv("PRINT_CHANNEL");
    if (devices)
      setenv("PRINT_DEVICE", devices, 1);
    else
      unsetenv("PRINT_DEVICE");
    PRINT_shutdown();
    PRINT_init();
    MONO_reset();
  }
};

TEST_F(Print, WithoutSettingsOnlyAlertPrintsOnTheConsole) {
  EXPECT_EQ(Channels(), (std::vector<int>{PRINT_ALERT}));
  EXPECT_EQ(Devices(), (std::vector<int>{PRINT_CONSOLE}));
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  debugprint(PRINT_GRAPHICS, "not shown %d\n", 6);
  debugprint(PRINT_ALERT, "shown %d\n", 2);
  debugprint(-1, "no such channel\n");
  debugprint(PRINT_CHANNELS, "no such channel\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "shown 2\n");

  // Set-up happens once: switching survives a second PRINT_init.
  PRINT_setchannel(PRINT_FILE, 1);
  PRINT_init();
  EXPECT_EQ(Channels(), (std::vector<int>{PRINT_ALERT, PRINT_FILE}));
}

TEST_F(Print, SettingsPickTheLongestCommonPrefix) {
  const struct {
    const char *channels, *devices;
    std::vector<int> channelsOn, devicesOn;
  } cases[] = {
      {"-alert,file", nullptr, {PRINT_FILE}, {PRINT_CONSOLE}},
      {"GRAPH", nullptr, {PRINT_ALERT, PRINT_GRAPHICS}, {PRINT_CONSOLE}},
      {"Graphicsfoo 3D,,  codec", nullptr, {PRINT_ALERT, PRINT_GRAPHICS, PRINT_3D, PRINT_CODEC}, {PRINT_CONSOLE}},
      {"f", nullptr, {PRINT_ALERT, PRINT_FILE}, {PRINT_CONSOLE}},  // a tie: the first entry wins
      {"c", nullptr, Range(0, 15), {PRINT_CONSOLE}},                // "cora": the library group
      {"xyz -q", nullptr, {PRINT_ALERT}, {PRINT_CONSOLE}},           // shares nothing: ignored
      {"all -memory", nullptr, [] {
         std::vector<int> v = Range(0, 63);
         v.erase(v.begin() + PRINT_MEMORY);
         return v;
       }(), {PRINT_CONSOLE}},
      {"-cora", nullptr, {}, {PRINT_CONSOLE}},
      {nullptr, "debugger", {PRINT_ALERT}, {PRINT_CONSOLE, PRINT_DEBUGGER}},
      {nullptr, "-CONSOLE,mono", {PRINT_ALERT}, {PRINT_MONO}},
  };
  for (const auto &c : cases) {
    const std::string what = std::string(c.channels ? c.channels : "") + " | " + (c.devices ? c.devices : "");
    Settings(c.channels, c.devices);
    EXPECT_EQ(Channels(), c.channelsOn) << what;
    EXPECT_EQ(Devices(), c.devicesOn) << what;
  }
}

TEST_F(Print, SettingsWinOverLaterSwitching) {
  Settings("-alert zed", "-console");
  PRINT_setchannel(PRINT_ALERT, 1);
  PRINT_setdevice(PRINT_CONSOLE, 1);
  EXPECT_FALSE(PRINT_channelenabled(PRINT_ALERT));
  EXPECT_FALSE(PRINT_deviceenabled(PRINT_CONSOLE));
  // A channel named later is switched by the setting as soon as it has its name.
  EXPECT_FALSE(PRINT_channelenabled(40));
  PRINT_setchannelname(40, "zed");
  EXPECT_TRUE(PRINT_channelenabled(40));
  PRINT_setchannel(40, 0);
  EXPECT_TRUE(PRINT_channelenabled(40));

  // A new set-up forgets the names of channels 16-63.
  Settings("zed", nullptr);
  EXPECT_EQ(Channels(), (std::vector<int>{PRINT_ALERT}));
}

TEST_F(Print, LibraryGroupSwitchSparesProgramChannels) {
  PRINT_setchannelname(20, "golf");
  PRINT_setchannel(PRINT_ALL, 1);
  EXPECT_EQ(Channels(), Range(0, 63));
  PRINT_setchannel(PRINT_CORA, 0);
  EXPECT_EQ(Channels(), Range(16, 63));
  PRINT_setchannel(PRINT_CORA, 1);
  PRINT_setchannel(PRINT_ALL, 0);
  EXPECT_EQ(Channels(), std::vector<int>{});
}

TEST_F(Print, TextIsCutToTheBufferOnEveryDevice) {
  PRINT_setdevice(PRINT_MONO, 1);
  PRINT_setdevice(PRINT_DEBUGGER, 1);
  const std::string text(1000, 'x');
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  debugprint(PRINT_ALERT, "%s%s", text.c_str(), text.c_str());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(PRINT_BUFFERSIZE - 1, 'x'));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(PRINT_BUFFERSIZE - 1, 'x'));
  // The mono page took it too: it wrapped from row 12 onwards.
  EXPECT_EQ(MONO_cursor(), 1920 + 2 * (PRINT_BUFFERSIZE - 1));

  // A device call runs the output whether or not the device is on.
  PRINT_setdevice(PRINT_DEBUGGER, 0);
  ::testing::internal::CaptureStderr();
  PRINT_devicecall(PRINT_DEBUGGER, PRINT_GENERAL, "direct\n");
  PRINT_devicecall(5, PRINT_GENERAL, "no device 5\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "direct\n");
}

// ---- the monochrome page ---------------------------------------------------------

std::string Row(int row) {
  std::string s;
  for (int c = 0; c < MONO_COLUMNS; ++c) {
    const char ch = static_cast<char>(MONO_cells()[row * MONO_COLUMNS + c] & 0xFF);
    s += ch ? ch : ' ';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
int Column() { return (MONO_cursor() % 160) / 2; }
int RowOf() { return MONO_cursor() / 160; }

TEST_F(Print, MonoCursorRules) {
  // Tabs go to the next multiple of the width within the row.
  MONO_printat(3, 0, "\t");
  EXPECT_EQ(Column(), 8);
  MONO_write("ab\t");
  EXPECT_EQ(Column(), 16);
  MONO_printat(77, 0, "\t");
  EXPECT_EQ(Column(), 77);
  MONO_settab(0);  // ignored
  MONO_settab(5);
  MONO_printat(3, 1, "\t");
  EXPECT_EQ(Column(), 5);
  MONO_settab(1);  // width 1: tabs do nothing
  MONO_write("\t");
  EXPECT_EQ(Column(), 5);

  // Backspace stops at the first cell; control characters without a rule are dropped.
  MONO_printat(0, 0, "\b\x01\x1f");
  EXPECT_EQ(MONO_cursor(), 0);
  MONO_printat(2, 3, "xy\bz");
  EXPECT_EQ(Row(3), "  xz");

  // 0x0E: the next character is the attribute.
  MONO_printat(0, 4, "a\x0e\x70" "b");
  EXPECT_EQ(MONO_cells()[4 * 80], 0x0700 | 'a');
  EXPECT_EQ(MONO_cells()[4 * 80 + 1], 0x7000 | 'b');

  // A position outside the page leaves the cursor where it is.
  MONO_printat(80, 0, "c");
  MONO_printat(0, 25, "d");
  EXPECT_EQ(Row(4), "abcd");
}

TEST_F(Print, MonoScrollsBelowTheTopRow) {
  MONO_settop(2);
  for (int r = 0; r < 25; ++r) MONO_printat(0, r, "row%d", r);
  // A line feed on the last row scrolls rows 3-24 up and stays on row 24.
  MONO_write("\n");
  EXPECT_EQ(RowOf(), 24);
  EXPECT_EQ(Column(), 0);
  EXPECT_EQ(Row(1), "row1");  // above the region: untouched
  EXPECT_EQ(Row(2), "row3");
  EXPECT_EQ(Row(23), "row24");
  EXPECT_EQ(Row(24), "");
  // Writing past the last cell scrolls too.
  MONO_printat(78, 24, "xyz");
  EXPECT_EQ(Row(23), std::string(78, ' ') + "xy");
  EXPECT_EQ(Row(24), "z");
  // 11 goes to the region's first row; 12 clears the page and goes there too.
  MONO_write("\v");
  EXPECT_EQ(MONO_cursor(), 2 * 160);
  MONO_write("q\f");
  EXPECT_EQ(MONO_cursor(), 2 * 160);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(Row(r), "") << r;
  MONO_settop(25);  // out of range: ignored
  MONO_write("\v");
  EXPECT_EQ(RowOf(), 2);

  // The formatted printers cut to the buffer like debugprint.
  MONO_clear();
  MONO_printf("%s", std::string(500, 'm').c_str());
  EXPECT_EQ(MONO_cursor(), 2 * 160 + 2 * (PRINT_BUFFERSIZE - 1));

  // The second page is a page of its own.
  MONO_setpage(1);
  EXPECT_EQ(Row(2), "");
  MONO_setpage(0);
  EXPECT_EQ(Row(2), std::string(80, 'm'));
}

}  // namespace
