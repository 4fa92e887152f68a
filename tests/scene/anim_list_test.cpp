#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/current_game.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/view.h"
#include "sys/appstate.h"

namespace {

std::vector<std::string> gCalls;

// An animated object that writes every call the list makes into gCalls.
struct Recorder : AnimObject {
  explicit Recorder(std::string n) : name(std::move(n)) {}
  void Set3DMode(uint32_t flag) override {
    AnimObject::Set3DMode(flag);
    gCalls.push_back(name + ".3d" + std::to_string(flag));
  }
  uint32_t IsDue(uint32_t now) override {
    gCalls.push_back(name + ".due");
    return due;
  }
  uint32_t IsFinished() override { return finished; }
  void OnRemove() override { gCalls.push_back(name + ".remove"); }
  JW_Error Update(uint32_t *done, uint32_t now) override {
    gCalls.push_back(name + ".update@" + std::to_string(now));
    *done = doneFlag;
    return error;
  }
  JW_Error Erase() override {
    gCalls.push_back(name + ".erase");
    return 0;
  }
  std::string name;
  uint32_t due = 0, finished = 0, doneFlag = 0;
  JW_Error error = 0;
};

// Records what the frame asks of the water overlay, the announcer and the
// ball cart.
struct RecordingLink : AnimFrameLink {
  uint32_t WaterOverlayIsDue(uint32_t now) override {
    gCalls.push_back("water.due");
    return waterDue;
  }
  void WaterOverlayStep(uint32_t now) override { gCalls.push_back("water.step"); }
  void CutCommentary() override { gCalls.push_back("cut"); }
  void BallCartRestart() override { gCalls.push_back("cart"); }
  uint32_t waterDue = 0;
};

// The renderer's flip calls, recorded in place of a module's entries.
std::vector<std::string> gDrovakCalls;

class AnimListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gDrovakCalls.clear();
    gAnimList = AnimList{};
    SetAnimFrameLink(&link_);
    SetAppActive();
    clock_ = {[this] { return now_; }, [this](uint32_t ms) { now_ += ms; }};
    PLAT_SetTestClock(&clock_);
    saved_ = DROVAK;
    DROVAK.sync = [](int32_t word) {
      gDrovakCalls.push_back("sync" + std::to_string(word));
      return 0;
    };
    DROVAK.pageflip = [] { gDrovakCalls.push_back("pageflip"); };
    DROVAK.window = [](int32_t n) {
      gDrovakCalls.push_back("window" + std::to_string(n));
      return 1;
    };
    DROVAK.flushwindow = [] { gDrovakCalls.push_back("flush"); };
    PLAT_SetMessageBoxHook([](const char *text, const char *, uint32_t) {
      gCalls.push_back(std::string("box:") + text);
      return static_cast<int>(PLAT_IDOK);
    });
  }
  void TearDown() override {
    PLAT_SetMessageBoxHook(nullptr);
    DROVAK = saved_;
    PLAT_SetTestClock(nullptr);
    SetAnimFrameLink(nullptr);
    gAnimList = AnimList{};
    gAnimationsSuspended = 0;
    gAnimIn3DMode = 0;
  }
  RecordingLink link_;
  PlatTestClock clock_;
  uint32_t now_ = 5000;
  DROVAK_entries saved_{};
};

TEST_F(AnimListTest, AddFillsFixedSlotsAndTheFirstFreeEntry) {
  Recorder a("a"), b("b"), c("c"), d("d"), e("e");
  gAnimList.in3D = 1;
  EXPECT_EQ(AnimListAdd(0, &a, 1, 0, 1), 0);
  EXPECT_EQ(gCalls, std::vector<std::string>{"a.3d1"});
  EXPECT_EQ(a.paused, 1u);
  // Listed already: nothing changes, not even the paused flag.
  gCalls.clear();
  EXPECT_EQ(AnimListAdd(7, &a, 0, 1, 0), 0);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(a.paused, 1u);
  EXPECT_EQ(gAnimList.entries[0].removeWhenDone, 1u);
  // Slots 1, 3 and 4 are entries 1, 14 and 15; a fixed entry is overwritten
  // without OnRemove.
  struct Case {
    int32_t slot;
    int entry;
  } fixed[] = {{1, 1}, {3, 14}, {4, 15}};
  for (const Case &k : fixed) {
    EXPECT_EQ(AnimListAdd(k.slot, &b, 0, 0, 0), 0);
    EXPECT_EQ(gAnimList.entries[k.entry].object, &b) << k.slot;
    AnimListRemove(&b);
  }
  gCalls.clear();
  AnimListAdd(0, &c, 0, 0, 0);
  EXPECT_EQ(gAnimList.entries[0].object, &c);
  EXPECT_EQ(gCalls, std::vector<std::string>{"c.3d1"});
  // Any other slot takes the first free entry of 2..13, and with all
  // twelve taken, slot 2 gets 2 and nothing is listed.
  std::vector<std::unique_ptr<Recorder>> many;
  for (int i = 0; i < 12; ++i) {
    many.push_back(std::make_unique<Recorder>("m" + std::to_string(i)));
    EXPECT_EQ(AnimListAdd(i == 0 ? -1 : 2, many.back().get(), 0, 0, 0), 0);
    EXPECT_EQ(gAnimList.entries[2 + i].object, many.back().get());
  }
  EXPECT_EQ(AnimListAdd(2, &d, 0, 0, 0), 2);
  for (const auto &entry : gAnimList.entries) EXPECT_NE(entry.object, &d);
  // Entries 14 and 15 are not taken on demand.
  EXPECT_EQ(gAnimList.entries[14].object, nullptr);
  AnimListRemove(many[5].get());
  EXPECT_EQ(AnimListAdd(9, &e, 0, 0, 0), 0);
  EXPECT_EQ(gAnimList.entries[7].object, &e);
}

TEST_F(AnimListTest, RemovingNotifiesAsAsked) {
  Recorder a("a"), b("b"), c("c"), d("d");
  AnimListAdd(0, &a, 0, 0, 0);
  AnimListAdd(2, &b, 0, 0, 0);
  AnimListAdd(2, &c, 1, 0, 0);
  AnimListAdd(3, &d, 0, 0, 0);
  gCalls.clear();
  gAnimList.Remove(&a, 0);
  AnimListRemove(&b);
  EXPECT_EQ(gCalls, std::vector<std::string>{"b.remove"});
  EXPECT_EQ(gAnimList.entries[0].object, nullptr);
  // RemoveFinished takes the finished, the hidden and removeWhenDone entries.
  Recorder f("f"), h("h"), keep("keep");
  AnimListAdd(2, &f, 0, 0, 0);
  AnimListAdd(2, &h, 0, 0, 0);
  AnimListAdd(2, &keep, 0, 0, 0);
  f.finished = 1;
  h.hidden = 1;
  gCalls.clear();
  AnimListRemoveFinished(1);
  // f took the entry b left (2), before c's (3).
  EXPECT_EQ(gCalls, (std::vector<std::string>{"f.erase", "f.remove", "c.erase", "c.remove", "h.erase", "h.remove"}));
  // The reset drops them without erasing and restarts the ball cart.
  keep.finished = 1;
  gCalls.clear();
  AnimListReset();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"keep.remove", "cart"}));
  gCalls.clear();
  AnimListClear();
  EXPECT_EQ(gCalls, std::vector<std::string>{"d.remove"});
  for (const auto &entry : gAnimList.entries) EXPECT_EQ(entry.object, nullptr);
}

TEST_F(AnimListTest, AnyRunningSkipsEntryZeroAndLoops) {
  Recorder camera("camera"), loop("loop"), done("done"), ball("ball");
  AnimListAdd(0, &camera, 0, 0, 0);
  EXPECT_EQ(AnimListAnyRunning(), 0u);
  loop.loop = 1;
  done.finished = 1;
  AnimListAdd(2, &loop, 0, 0, 0);
  AnimListAdd(4, &done, 0, 0, 0);
  EXPECT_EQ(AnimListAnyRunning(), 0u);
  AnimListAdd(3, &ball, 0, 0, 0);
  EXPECT_EQ(AnimListAnyRunning(), 1u);
}

TEST_F(AnimListTest, FrameRunsWhenSomethingIsDue) {
  Recorder a("a"), b("b");
  AnimListAdd(0, &a, 0, 0, 0);
  AnimListAdd(2, &b, 0, 0, 0);
  gCalls.clear();
  // The first frame ever runs with nothing due: erase, water, update at the
  // second tick reading.
  clock_.now = [this] { return now_++; };
  AnimListRunFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.due", "b.due", "water.due", "a.erase", "b.erase", "water.step",
                                              "a.update@5001", "b.update@5001"}));
  EXPECT_EQ(gAnimList.lastRunTick, 5001u);
  // Later, nothing due: no frame; the water overlay being due makes one.
  gCalls.clear();
  AnimListRunFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.due", "b.due", "water.due"}));
  link_.waterDue = 1;
  gCalls.clear();
  AnimListRunFrame();
  EXPECT_EQ(gCalls.size(), 8u);
  link_.waterDue = 0;
  // A due object runs the frame unless it is finished.
  b.due = 1;
  b.finished = 1;
  gCalls.clear();
  AnimListRunFrame();
  EXPECT_EQ(gCalls.back(), "water.due");
  b.finished = 0;
  gCalls.clear();
  AnimListRunFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.due", "b.due", "a.erase", "b.erase", "water.step",
                                              "a.update@5007", "b.update@5007"}));
  // Suspended: no update at all, but the frame still presents and cuts the
  // announcer; the game not shown: nothing.
  GameModeBase game;
  game.gameActive = 1;
  gCurrentGame = &game;
  SetAnimationsSuspended(1);
  gCalls.clear();
  gCommentaryCut = 0;
  AnimFrame();
  EXPECT_EQ(gCalls, std::vector<std::string>{"cut"});
  EXPECT_EQ(gCommentaryCut, 1u);
  EXPECT_EQ(AnimationsSuspended(), 1u);
  SetAnimationsSuspended(0);
  game.gameActive = 0;
  gCalls.clear();
  AnimFrame();
  EXPECT_TRUE(gCalls.empty());
  gCurrentGame = nullptr;
}

TEST_F(AnimListTest, DoneFlagsEraseAndEmptyTheEntryWithoutNotice) {
  struct Case {
    uint32_t eraseWhenDone, removeWhenDone;
    bool erased, emptied;
  } cases[] = {{0, 0, false, false}, {1, 0, true, false}, {0, 1, false, true}, {1, 1, true, true}};
  for (const Case &c : cases) {
    gAnimList = AnimList{};
    gCalls.clear();
    Recorder a("a");
    a.doneFlag = 1;
    a.in3D = 0;
    AnimListAdd(2, &a, c.removeWhenDone, c.eraseWhenDone, 0);
    AnimListRunFrame();
    std::vector<std::string> expected{"a.3d0", "a.due", "water.due", "a.erase", "water.step", "a.update@5000"};
    if (c.erased) expected.push_back("a.erase");
    EXPECT_EQ(gCalls, expected) << c.eraseWhenDone << c.removeWhenDone;
    EXPECT_EQ(gAnimList.entries[2].object == nullptr, c.emptied);
    // A finished entry without the flags stays and is updated every frame.
    if (!c.emptied) {
      gCalls.clear();
      gAnimList.lastRunTick = 0;
      AnimListRunFrame();
      EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "a.update@5000"), gCalls.end());
    }
    gAnimList = AnimList{};
  }
}

TEST_F(AnimListTest, FirstErrorStopsTheUpdatesIsReportedAndTheFrameStillFlips) {
  Recorder a("a"), b("b"), c("c");
  AnimListAdd(0, &a, 0, 0, 0);
  AnimListAdd(2, &b, 0, 0, 0);
  AnimListAdd(2, &c, 0, 0, 0);
  b.error = JW_ERR_FILENOTFOUND;
  AnimListSet3DMode(1);
  EXPECT_EQ(gAnimIn3DMode, 1);
  EXPECT_EQ(a.in3D, 1u);
  EXPECT_EQ(gAnimList.skipFlip, 1u);
  // The first frame after the switch draws on without a flip.
  gCalls.clear();
  AnimListRunFrame();
  EXPECT_EQ(gDrovakCalls, (std::vector<std::string>{"window2", "flush"}));
  ASSERT_EQ(gCalls.size(), 7u);
  EXPECT_EQ(gCalls[4], "a.update@5000");
  EXPECT_EQ(gCalls[5], "b.update@5000");  // no erase in 3-D, and c is never updated
  EXPECT_NE(gCalls[6].find("box:"), std::string::npos);
  EXPECT_NE(gCalls[6].find("(Animlist, line 365)"), std::string::npos);
  // Every later frame: sync(0), pageflip, window(2), flush and the window
  // released, once each.
  b.error = 0;
  b.due = 1;
  for (int frame = 0; frame < 2; ++frame) {
    gDrovakCalls.clear();
    WINDOW_current.tag = WINDOW_TAG;
    AnimListRunFrame();
    EXPECT_EQ(gDrovakCalls, (std::vector<std::string>{"sync0", "pageflip", "window2", "flush"}));
    EXPECT_EQ(WINDOW_current.tag, 0u);
  }
  AnimListSet3DMode(0);
  EXPECT_EQ(gAnimIn3DMode, 0);
}

TEST_F(AnimListTest, ViewsAndBroadcasts) {
  Recorder a("a"), b("b");
  ViewProjection own;
  a.SetView(&gMainView);
  b.SetView(&own);
  b.privateView = 1;
  AnimListAdd(0, &a, 0, 0, 0);
  AnimListAdd(2, &b, 0, 0, 0);
  // Only objects in the old view (or in none) move.
  AnimListChangeViewAll(&gMainView, &gShotView);
  EXPECT_EQ(a.view, &gShotView);
  EXPECT_EQ(a.privateView, 1u);
  EXPECT_EQ(b.view, &own);
  AnimListChangeViewAll(nullptr, gPrimaryView);
  EXPECT_EQ(b.view, gPrimaryView);
  EXPECT_EQ(b.privateView, 0u);
  AnimListSetAllStartTicks(77);
  AnimListSetAllDrawnFlags(1);
  EXPECT_EQ(a.startTick + b.startTick, 154u);
  EXPECT_EQ(a.drawn + b.drawn, 2u);
  b.error = 3;
  gCalls.clear();
  EXPECT_EQ(AnimListUpdateAll(), 3);
  EXPECT_EQ(gCalls.size(), 2u);
  SetAnimSkipToEnd(1);
  EXPECT_EQ(AnimSkipToEnd(), 1u);
  SetAnimSkipToEnd(0);
}

}  // namespace
