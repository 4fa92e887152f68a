/*
 * Tests piecewise-linear curves, string helpers, growable arrays kept behind memory handles, a
 * single pending timeout, and the release of a block together with the one it points to. Locked
 * keeps an array's handle locked while a test reads its header and elements, and FullArrayOfFour
 * supplies an array that has to grow on the next append. Callbacks record their calls in globals,
 * which the tests reset before counting. Time comes from gNow through a test clock, so nothing
 * really waits.
 */
#include "sys/util/util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sys/cora/cora_mem.h"

namespace {

TEST(Curve, EndsAndInside) {
  struct Case {
    std::vector<CurvePoint> points;
    // A query closer than minSpan to the lower point, or inside a segment shorter than it, gives
    // the lower point's value instead of an interpolated one.
    float minSpan, x, want;
  };
  const Case cases[] = {
      {{{0, 0}, {10, 100}}, 1.0f, 5, 50},
      {{{0, 0}, {10, 100}}, 1.0f, -1, 0},
      {{{0, 0}, {10, 100}}, 1.0f, 20, 100},
      {{{0, 0}, {10, 100}}, 1.0f, 0, 0},
      {{{0, 0}, {10, 100}}, 1.0f, 10, 100},
      {{{0, 0}, {10, 100}}, 1.0f, 0.5f, 0},          // closer than the span to the lower point
      {{{0, 0}, {10, 100}, {20, 50}}, 1.0f, 15, 75},
      {{{0, 7}, {0.5f, 9}, {4, 1}}, 1.0f, 0.25f, 7},  // a step shorter than the span
      {{{3, 42}}, 1.0f, 100, 42},
  };
  for (const Case &c : cases) {
    Curve *curve = CurveCreate(static_cast<int32_t>(c.points.size()), c.minSpan);
    ASSERT_NE(curve, nullptr);
    // The points are filled in after creation, in rising order of x.
    std::memcpy(CurvePoints(curve), c.points.data(), c.points.size() * sizeof(CurvePoint));
    EXPECT_FLOAT_EQ(CurveEvaluate(curve, c.x), c.want) << c.x;
    JW_MemFreePtr(curve);
  }
  // A curve without points is valid and evaluates to 0, while a negative count is refused with
  // null.
  Curve *empty = CurveCreate(0, 1.0f);
  EXPECT_EQ(CurveEvaluate(empty, 3), 0.0f);
  JW_MemFreePtr(empty);
  EXPECT_EQ(CurveCreate(-1, 1.0f), nullptr);
}

TEST(Strings, Compare) {
  struct Case {
    const char *a, *b;
    // noCase is the difference between the first unequal characters after upper-casing, such as
    // 'A' - 'C' = -2, but 1 or -1 when one text is the start of the other. exact is only -1, 0 or
    // 1.
    int noCase, exact;
  };
  const Case cases[] = {
      {"abc", "ABD", -1, 1},  // 'C' - 'D'; exact: 'a' > 'A'
      {"ab", "AB", 0, 1},     {"abc", "ab", 1, 1},   {"ab", "abc", -1, -1},
      {"", "", 0, 0},         {"b", "a", 1, 1},      {"A", "c", -2, -1},
      {"\xE9", "e", -0x17 - 0x45, -1},  // high characters compare as signed bytes
  };
  for (const Case &c : cases) {
    EXPECT_EQ(StrCompareNoCase(c.a, c.b), c.noCase) << c.a << " " << c.b;
    EXPECT_EQ(StrCompare(c.a, c.b), c.exact) << c.a << " " << c.b;
  }
  char text[] = "Tee Box 7!";
  StrToUpper(text);
  EXPECT_STREQ(text, "TEE BOX 7!");
}

// A bounded copy ends inside its buffer and leaves the bytes after it alone.
TEST(Strings, BoundedCopy) {
  struct Case {
    const char *text;
    // The size includes the terminator: 7 is the smallest that holds all of Harrow, and 6 cuts it
    // to Harro. The return value is the length stored, not the length of the source.
    size_t size;
    const char *want;
  };
  const Case cases[] = {{"Harrow", 16, "Harrow"}, {"Harrow", 7, "Harrow"}, {"Harrow", 6, "Harro"},
                        {"Harrow", 1, ""},         {nullptr, 4, ""},         {"", 4, ""}};
  for (const Case &c : cases) {
    char out[20];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(StrCopyBounded(out, c.size, c.text), std::strlen(c.want)) << c.want;
    EXPECT_STREQ(out, c.want);
    EXPECT_EQ(out[c.size], '#') << c.want;
  }
  char untouched = '#';
  // With size 0 there is no room even for a terminator, so the byte must stay as it was.
  EXPECT_EQ(StrCopyBounded(&untouched, 0, "x"), 0u);
  EXPECT_EQ(untouched, '#');
}

int gDestroyed = 0;
std::vector<int> gDestroyedValues;
void CountDestroy(void *element) {
  ++gDestroyed;
  int v;
  // The value is copied out during the call because the element is about to be removed.
  std::memcpy(&v, element, sizeof v);
  gDestroyedValues.push_back(v);
}

// Locks a handle for the length of a scope. Don't copy one, since each copy would unlock the
// handle again. The header pointer is meant for use inside that scope, so the tests close the
// scope before they append to or dispose of the array.
struct Locked {
  JW_Handle handle;
  HandleArrayHeader *header;
  explicit Locked(JW_Handle h) : handle(h), header(static_cast<HandleArrayHeader *>(JW_MemLockHandle(h))) {}
  ~Locked() { JW_MemUnlockHandle(handle); }
  std::vector<int> Values() const {
    std::vector<int> v(header->count);
    std::memcpy(v.data(), HandleArrayElements(header), v.size() * sizeof(int));
    return v;
  }
};

JW_Handle FullArrayOfFour() {
  JW_Handle h = HandleArrayCreate(4, sizeof(int), CountDestroy);
  const int values[4] = {1, 2, 3, 4};
  EXPECT_EQ(HandleArrayAppend(h, values, 4), 0);
  return h;
}

TEST(HandleArray, CreateAndGrow) {
  JW_Handle h = HandleArrayCreate(4, sizeof(int), nullptr);
  ASSERT_NE(h, 0u);
  // Room is set aside for one element more than the capacity asked for: five ints and the header
  // for a capacity of 4.
  EXPECT_EQ(JW_MemGetHandleSize(h), 5 * sizeof(int) + kHandleArrayHeaderBytes);
  {
    Locked l(h);
    EXPECT_EQ(l.header->capacity, 4u);
    EXPECT_EQ(l.header->count, 0u);
    EXPECT_EQ(l.header->elementSize, sizeof(int));
  }
  EXPECT_EQ(HandleArrayDispose(h, 1), 0);

  struct Case {
    uint32_t append, capacity;
  };
  // The full array grows to the larger of twice its capacity and the exact need: adding 1 or 4
  // gives 8, adding 10 gives 4 + 10 = 14, and adding nothing leaves it at 4.
  for (Case c : {Case{1, 8}, Case{4, 8}, Case{10, 14}, Case{0, 4}}) {
    JW_Handle full = FullArrayOfFour();
    std::vector<int> more(c.append);
    for (uint32_t i = 0; i < c.append; ++i) more[i] = 100 + static_cast<int>(i);
    EXPECT_EQ(HandleArrayAppend(full, more.data(), c.append), 0);
    {
      Locked l(full);
      EXPECT_EQ(l.header->capacity, c.capacity) << c.append;
      EXPECT_EQ(l.header->count, 4 + c.append);
      std::vector<int> want = {1, 2, 3, 4};
      want.insert(want.end(), more.begin(), more.end());
      EXPECT_EQ(l.Values(), want);
    }
    EXPECT_EQ(JW_MemLockCount(full), 0);  // append leaves it unlocked
    HandleArrayDispose(full, 0);
  }
  EXPECT_EQ(HandleArrayAppend(0, nullptr, 1), JW_ERR_BADHANDLE);
  // No source: zeroed places, through a growth as well.
  JW_Handle full = FullArrayOfFour();
  EXPECT_EQ(HandleArrayAppend(full, nullptr, 3), 0);
  {
    Locked l(full);
    EXPECT_EQ(l.Values(), (std::vector<int>{1, 2, 3, 4, 0, 0, 0}));
  }
  HandleArrayDispose(full, 0);
}

TEST(HandleArray, RemoveAndDisposeRunTheCallback) {
  JW_Handle h = HandleArrayCreate(4, sizeof(int), CountDestroy);
  const int values[5] = {'a', 'b', 'c', 'd', 'e'};
  ASSERT_EQ(HandleArrayAppend(h, values, 5), 0);
  // Both records are globals that outlive a test, so they are cleared before anything is counted.
  gDestroyed = 0;
  gDestroyedValues.clear();
  {
    Locked l(h);
    HandleArrayRemoveAt(l.header, 1, 2);
    EXPECT_EQ(l.Values(), (std::vector<int>{'a', 'd', 'e'}));
    EXPECT_EQ(gDestroyedValues, (std::vector<int>{'b', 'c'}));

    HandleArrayRemoveAt(l.header, 2, 5);  // cut to the one element there
    EXPECT_EQ(l.Values(), (std::vector<int>{'a', 'd'}));
    HandleArrayRemoveAt(l.header, 7, 1);  // past the end: nothing
    EXPECT_EQ(gDestroyed, 3);

    int d = 'd', z = 'z';
    EXPECT_EQ(HandleArrayRemoveItem(l.header, &z), 0);
    // The result is 1 when a matching element was found and removed, and 0 when there was none.
    EXPECT_EQ(HandleArrayRemoveItem(l.header, &d), 1);
    EXPECT_EQ(l.Values(), (std::vector<int>{'a'}));
    EXPECT_EQ(gDestroyed, 3);  // removing an item does not call back
  }
  // A second argument of 1 runs the callback for the one element left, taking the count from 3 to
  // 4. With 0, as for the next array, the elements go without a call.
  EXPECT_EQ(HandleArrayDispose(h, 1), 0);
  EXPECT_EQ(gDestroyed, 4);

  JW_Handle quiet = FullArrayOfFour();
  EXPECT_EQ(HandleArrayDispose(quiet, 0), 0);
  EXPECT_EQ(gDestroyed, 4);
  EXPECT_EQ(HandleArrayDispose(0, 1), JW_ERR_BADHANDLE);
}

uint32_t gNow = 1000;
int gFired = 0;
void Fire() { ++gFired; }

TEST(Timeout, HoldRestartAndWrap) {
  // Sleeping only moves gNow forward, so the sleep calls below return at once and their length can
  // be measured.
  PlatTestClock clock{[] { return gNow; }, [](uint32_t ms) { gNow += ms; }};
  PLAT_SetTestClock(&clock);
  gFired = 0;

  StartTimeout(Fire, 4);
  gNow += 3999;
  CheckTimeout();
  EXPECT_EQ(gFired, 0);
  // The full 4000 ms have now passed, but no check has run yet, so holding the timeout here still
  // stops it from firing.
  gNow += 1;
  RestartTimeout(1);  // a dialog opens: held, countdown restarted
  gNow += 10000;
  CheckTimeout();
  EXPECT_EQ(gFired, 0);
  RestartTimeout(0);  // the dialog closes: the full period again
  gNow += 3999;
  CheckTimeout();
  EXPECT_EQ(gFired, 0);
  gNow += 1;
  CheckTimeout();
  EXPECT_EQ(gFired, 1);
  gNow += 60000;
  CheckTimeout();
  EXPECT_EQ(gFired, 1);  // runs once

  // A deadline beyond the tick's wrap waits for it.
  gNow = 0xFFFFFF00u;
  StartTimeout(Fire, 1);
  CheckTimeout();
  EXPECT_EQ(gFired, 1);
  gNow += 1000;
  CheckTimeout();
  EXPECT_EQ(gFired, 2);

  // (null, 0) disarms.
  StartTimeout(Fire, 1);
  StartTimeout(nullptr, 0);
  gNow += 5000;
  CheckTimeout();
  EXPECT_EQ(gFired, 2);

  uint32_t before = gNow;
  SleepSeconds(2);
  SleepMs(5);
  // Unsigned subtraction gives the right distance even if the tick wrapped in between: 2000 + 5
  // ms.
  EXPECT_EQ(gNow - before, 2005u);
  // The installed clock is a local object, so it is removed before the test returns.
  PLAT_SetTestClock(nullptr);
}

TEST(LibraryPair, FreesBothBlocks) {
  // The heap has to be set up before the MEM_alloc calls below.
  ASSERT_NE(MEM_initdefault(), 0);
  struct Pair {
    int32_t kind;
    void *data;
  };
  auto *pair = static_cast<Pair *>(MEM_alloc("pair", sizeof(Pair), 0));
  ASSERT_NE(pair, nullptr);
  pair->data = MEM_alloc("data", 64, 0);
  // The reading is taken after both allocations, so a rise in free memory can only come from the
  // release.
  int32_t before = MEM_totalfree();
  ReleaseLibraryPair(pair, sizeof(Pair));
  EXPECT_GT(MEM_totalfree(), before);
  EXPECT_NE(MEM_checkall(), 0);
}

}  // namespace
