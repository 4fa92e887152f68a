// Loading renderer modules, the driver slots, the probe and mode matching.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gfx/cora/display.h"
#include "gfx/drovak/drovak_driver.h"
#include "sys/cora/cora_print.h"
#include "sys/cora/cora_proc.h"
#include "renderer_test_util.h"
#include "sys/cora/cora_thread.h"

#include <thread>

namespace {

class Loader : public ::testing::Test {
 protected:
  void SetUp() override { rtest::UseTestFolder(); }
  void TearDown() override {
    DROVAKDRIVER_set(nullptr);
    unsetenv("DROVAK_DRIVERNAME");
    PROCINFO.sse = PROCINFO.k3d = 0;
    CORA_displayrequest.flags = 9;
  }
};

TEST_F(Loader, OnlyGetstateAndTfreeMayBeMissing) {
  struct Case {
    const char *name;
    int loads;
    const char *report;
  } cases[] = {
      {"fakefull", 1, nullptr},
      {"nofree", 1, nullptr},
      {"nogetstate", 1, nullptr},
      // Never called, but part of the contract.
      {"nopoint", 0, "DROVAK_opendll - not a 3drvk DLL"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    rtest::Reports().clear();
    EXPECT_EQ(DROVAK_opendll(c.name), c.loads);
    EXPECT_EQ(DROVAK_loaded(), c.loads == 1);
    if (c.report) {
      ASSERT_EQ(rtest::Reports().size(), 1u);
      EXPECT_EQ(rtest::Reports()[0], c.report);
      EXPECT_EQ(DROVAK.about, nullptr);
    } else {
      EXPECT_TRUE(rtest::Reports().empty());
      ASSERT_NE(DROVAK.getstate, nullptr);
      ASSERT_NE(DROVAK.tfree, nullptr);
      DROVAK.tfree(1);  // the stand-in does nothing
    }
    DROVAK_closedll();
  }
}

TEST_F(Loader, VersionIsSetOnLoadAndMissingGetstateAnswersZero) {
  ASSERT_EQ(DROVAK_opendll("fakefullz.dll"), 1);
  EXPECT_EQ(DROVAK.getstate(DROVAK_STATE_VERSION), 107);
  DROVAK_closedll();
  ASSERT_EQ(DROVAK_opendll("nogetstatez"), 1);
  DROVAK.setstate(DROVAK_STATE_BLEND, 2);
  EXPECT_EQ(DROVAK.getstate(DROVAK_STATE_BLEND), 0);
}

TEST_F(Loader, NamesAndTheirFailures) {
  EXPECT_EQ(DROVAK_opendll(nullptr), 0);
  ASSERT_EQ(rtest::Reports().size(), 1u);
  EXPECT_EQ(rtest::Reports()[0], "DROVAK_opendll - NO LIBRARY SPECIFIED.\n");
  rtest::Reports().clear();
  // Not there under either name: 0, nothing reported.
  EXPECT_EQ(DROVAK_opendll("nosuchmodule.dll"), 0);
  // Libraries of the system's search path are never taken.
  EXPECT_EQ(DROVAK_opendll("libm.so.6"), 0);
  EXPECT_EQ(DROVAK_opendll("libc"), 0);
  EXPECT_TRUE(rtest::Reports().empty());
  // A relative path would be found from wherever the program was started:
  // refused, even where such a file exists.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(RENDERER_TEST_MODULES), 0);
  EXPECT_EQ(DROVAK_opendll("./fakefullz.so"), 0);
  EXPECT_EQ(DROVAK_opendll("../renderer_modules/fakefullz"), 0);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_FALSE(DROVAK_loaded());
  // A full path given on purpose is used as it stands.
  EXPECT_EQ(DROVAK_opendll((rtest::Folder() + "fakefullz.so").c_str()), 1);
}

TEST_F(Loader, DriverSetHonoursBangAndTheEnvironment) {
  setenv("DROVAK_DRIVERNAME", "nofreez.dll", 1);
  EXPECT_EQ(DROVAKDRIVER_set("hq6"), 1);
  EXPECT_STREQ(DROVAK_dllname(), "nofreez.dll");
  EXPECT_EQ(DROVAKDRIVER_set("!hq6"), 1);
  EXPECT_STREQ(DROVAK_dllname(), "hq6");
  EXPECT_NE(DROVAK.about, nullptr);
  EXPECT_EQ(DROVAKDRIVER_set("!"), 0);
  EXPECT_FALSE(DROVAK_loaded());
  EXPECT_EQ(DROVAKDRIVER_set("!fakefull"), 1);
  EXPECT_EQ(DROVAKDRIVER_set(nullptr), 1);
  EXPECT_FALSE(DROVAK_loaded());
  EXPECT_EQ(DROVAK.about, nullptr);
}

TEST_F(Loader, DriverSlots) {
  EXPECT_EQ(DROVAKDRIVER_count(), 8);
  EXPECT_EQ(DROVAKDRIVER_current(), 0);
  ASSERT_EQ(DROVAKDRIVER_set("!fakefull"), 1);
  EXPECT_EQ(DROVAKDRIVER_current(), 1);
  const auto about = DROVAK.about;
  DROVAKDRIVER_store(5);
  DROVAKDRIVER_select(0);
  EXPECT_FALSE(DROVAK_loaded());
  EXPECT_EQ(DROVAK.about, nullptr);
  DROVAKDRIVER_select(5);
  EXPECT_TRUE(DROVAK_loaded());
  EXPECT_EQ(DROVAK.about, about);
  DROVAKDRIVER_select(42);  // outside 0..7 means slot 0
  EXPECT_EQ(DROVAKDRIVER_current(), 0);
  EXPECT_FALSE(DROVAK_loaded());
  DROVAKDRIVER_select(1);
  DROVAK_closedll();
  EXPECT_EQ(DROVAKDRIVER_current(), 0);
  DROVAKDRIVER_select(1);  // closing emptied the slot that was current
  EXPECT_FALSE(DROVAK_loaded());
  DROVAKDRIVER_select(5);  // and every other slot of the module that went
  EXPECT_FALSE(DROVAK_loaded());
}

TEST_F(Loader, ProbeScoresAndCandidateOrder) {
  struct Case {
    const char *family;
    bool sse, threednow, fullScreen;
    int score;
    const char *lastTried;
  } cases[] = {
      {"pfs", true, true, false, 100, "pfss.so"},   // found as the "s" build
      {"pfs", false, false, false, 0, "pfsa.so"},   // no SSE: never asked for
      {"pfk", false, true, false, 100, "pfkk.so"},
      {"pfk", false, false, false, 100, "pfkz.so"},
      {"pfa", false, false, false, 50, "pfaa.so"},  // the "a" build starts at 50
      {"pfv", false, false, false, 50, "pfvz.so"},  // speaks another version
      {"pfw", false, false, false, 50, "pfwz.so"},  // cannot render windowed
      {"pfw", false, false, true, 100, "pfwz.so"},
      {"pfr", false, false, false, 60, "pfrz.so"},  // suitability scales the score
      {"pfx", false, false, false, 10, "pfxz.so"},  // lacks "is"
      {"pf0", false, false, false, 0, "pf0z.so"},   // says it is unusable
      {"pfn", true, true, false, 0, "pfna.so"},     // nothing installed
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.family) + (c.sse ? " sse" : "") + (c.threednow ? " 3dnow" : ""));
    PROCINFO.sse = c.sse;
    PROCINFO.k3d = c.threednow;
    CORA_displayrequest.flags = c.fullScreen ? 1 : 0;
    char tried[512];
    EXPECT_EQ(DROVAKDRIVER_probe(c.family, tried, sizeof tried), c.score);
    EXPECT_EQ(std::string(tried), rtest::Folder() + c.lastTried);
  }
  EXPECT_FALSE(DROVAK_loaded());  // the probe frees what it loaded
}

TEST_F(Loader, FindTakesTheFirstPerfectFamilyOrTheEnvironment) {
  CORA_displayrequest.flags = 0;
  EXPECT_EQ(std::string(DROVAKDRIVER_find()), rtest::Folder() + "hq6z.so");
  setenv("DROVAK_DRIVERNAME", "pfrz.so", 1);
  EXPECT_STREQ(DROVAKDRIVER_find(), "pfrz.so");
}

TEST_F(Loader, FindVideoModeScoresDepthsAndPages) {
  ASSERT_EQ(DROVAKDRIVER_set("!fakefull"), 1);
  struct Case {
    int width, height, depth, pages, depthbuffer, mode;
  } cases[] = {
      {640, 480, 24, 2, 0, 2},    // 16 scores (24 - 16) x 2 = 16, 32 scores 8
      {640, 480, 16, 2, 1, 1},
      {640, 480, 32, 2, 0, 2},
      {640, 480, 8, 2, 0, 1},     // an 8-bit request on deeper modes: e x 4
      {800, 600, 16, 2, 0, 0},    // 16 not available, 8 unusable for 16
      {800, 600, 8, 2, 0, 4},
      {1024, 768, 16, 2, 1, 0},   // one page with a depth buffer only
      {1024, 768, 16, 1, 1, 5},
      {1024, 768, 16, 3, 0, 5},
      {1024, 768, 16, 4, 0, 0},
      {320, 200, 16, 1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.depth));
    EXPECT_EQ(findvideomode(c.width, c.height, c.depth, c.pages, c.depthbuffer), c.mode);
  }
}

}  // namespace

namespace {

TEST(Callbacks, ResetsLockMessagesAndTheDisplayObject) {
  rtest::UseTestFolder();
  const DROVAK_callbacks &cb = DROVAK_callbacktable;
  const int resets = DROVAK_resetcount();
  cb.event(DROVAK_EVENT_RESET, 0);
  cb.event(3, 0);  // other codes are ignored
  EXPECT_EQ(DROVAK_resetcount(), resets + 1);

  // The display object: a null hand-over while none is kept changes only
  // the generation count.
  const int generation = DROVAK_directdrawgeneration();
  EXPECT_NE(cb.directdraw(nullptr), 0);
  EXPECT_EQ(CORA_display.directdraw, nullptr);
  EXPECT_EQ(DROVAK_directdrawgeneration(), generation + 1);
  int object = 0;
  EXPECT_EQ(cb.directdraw(&object), 0);
  EXPECT_EQ(CORA_display.directdraw, &object);
  cb.directdraw(nullptr);
  EXPECT_EQ(DROVAK_directdrawgeneration(), generation + 3);

  EXPECT_EQ(DROVAK_islocked(), 0);
  cb.lock(1);
  EXPECT_EQ(DROVAK_islocked(), 1);
  cb.lock(0);
  EXPECT_EQ(DROVAK_islocked(), 0);

  // Messages print on the "alert" (kind 2) and "graphics" (any other kind)
  // channels; only "alert" is on by default.
  ::testing::internal::CaptureStdout();
  cb.message(2, "channel two\n");
  cb.message(1, "channel six\n");
  PRINT_setchannel(PRINT_GRAPHICS, 1);
  cb.message(3, "channel six\n");
  PRINT_setchannel(PRINT_GRAPHICS, 0);
  PRINT_setchannel(PRINT_ALERT, 0);
  cb.message(2, "alert off\n");
  PRINT_setchannel(PRINT_ALERT, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "channel two\nchannel six\n");
  cb.message(0, "DROVAK - fatal\n");
  ASSERT_EQ(rtest::Reports().size(), 1u);
  EXPECT_EQ(rtest::Reports()[0], "DROVAK - fatal\n");
  EXPECT_EQ(cb.nativewindow(nullptr), nullptr);  // headless: no on-screen window
}

TEST(Callbacks, AbortHookOnAnotherThreadKeepsTheDisplayLock) {
  rtest::UseTestFolder();
  CRITSECT *held = nullptr;
  std::thread other([&] { held = GRAPH_abort3d(); if (held) CRIT_leave(held); });
  other.join();
  EXPECT_EQ(held, THREAD_displaylock());
  EXPECT_EQ(GRAPH_abort3d(), nullptr);  // the main thread closes the 3-D mode instead
}

}  // namespace
