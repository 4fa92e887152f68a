// The processor record from canned CPUID words and counter readings, the
// nominal clock, and the performance driver through a recording driver.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sys/cora/cora_error.h"
#include "sys/cora/cora_proc.h"
#include "report_hook.h"

namespace {

// ---- canned readings ----------------------------------------------------------

struct Canned {
  int hasCpuid = 1;
  std::map<uint32_t, std::vector<uint32_t>> leaves;  // EAX, EBX, EDX, ECX
  uint64_t frequency = 0;                            // 0: no performance counter
  uint64_t counter = 0;                              // advances one per read
  std::vector<uint64_t> stamps;                      // time-stamp readings in order
  size_t nextStamp = 0;
};
Canned gCanned;

const CPU_readings kCannedReadings = {
    [] { return gCanned.hasCpuid; },
    [](uint32_t w[4], uint32_t leaf) {
      const auto it = gCanned.leaves.find(leaf);
      for (int i = 0; i < 4; ++i) w[i] = it == gCanned.leaves.end() ? 0 : it->second[i];
    },
    [] { return gCanned.nextStamp < gCanned.stamps.size() ? gCanned.stamps[gCanned.nextStamp++] : uint64_t{0}; },
    [] { return gCanned.counter++; },
    [] { return gCanned.frequency; },
};

// The vendor text as leaf 0 hands it out: EBX, EDX, ECX.
std::vector<uint32_t> Leaf0(uint32_t highest, const char *vendor) {
  uint32_t w[3];
  std::memcpy(w, vendor, 12);
  return {highest, w[0], w[1], w[2]};
}

constexpr uint32_t kTsc = 1u << 4, kCmov = 1u << 15, kMmx = 1u << 23, kSse = 1u << 25;

uint32_t Signature(uint32_t family, uint32_t model, uint32_t stepping) {
  return family << 8 | model << 4 | stepping;
}

class Proc : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *v : {"ISMMX", "ISKNI", "ISK3D", "ISMOVNT"}) unsetenv(v);
    gCanned = Canned{};
    CPU_setreadings(&kCannedReadings);
  }
  void TearDown() override {
    for (const char *v : {"ISMMX", "ISKNI", "ISK3D", "ISMOVNT"}) unsetenv(v);
    CPU_setreadings(nullptr);
    CPU_setclockstore(nullptr);
    PROCINFO = {};
  }
};

TEST(NominalClock, RoundsToTheNominalValue) {
  const struct {
    double mhz;
    uint64_t nominal;
  } cases[] = {{447, 450}, {233.4, 233}, {199.6, 200}, {266, 267}, {166, 167}, {120, 120}, {0, 0},
               // A multiple of 50 below the measurement beats one of 33 1/3 far above it.
               {410, 400},
               // Clocks of today, beyond 32 bits of Hz.
               {3000, 3000}, {4700, 4700}};
  for (const auto &c : cases)
    EXPECT_EQ(CPU_nominalclock(static_cast<uint64_t>(c.mhz * 1e6)), c.nominal * 1000000u) << c.mhz;
}

TEST_F(Proc, IdentifiesFromCpuidWords) {
  const struct {
    const char *what;
    std::map<uint32_t, std::vector<uint32_t>> leaves;
    uint32_t family, model, stepping;
    uint8_t f5, f6, mmx, sse, k3d, tsc, cmov, movnt, intel, amd, cyrix, centaur;
  } cases[] = {
      {"GenuineIntel",
       {{0, Leaf0(2, "GenuineIntel")}, {1, {Signature(6, 5, 2), 0, kMmx | kTsc | kCmov, 0}},
        // No extended leaf above 0x80000000: leaf 0x80000001 is not asked.
        {0x80000000u, {0x80000000u, 0, 0, 0}}, {0x80000001u, {0, 0, 1u << 31, 0}}},
       6, 5, 2, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 0},
      {"GenuineIntel",
       {{0, Leaf0(3, "GenuineIntel")}, {1, {Signature(6, 7, 3), 0, kMmx | kSse | kTsc, 0}}},
       6, 7, 3, 1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0},
      {"AuthenticAMD",  // family 6 without SSE still has non-temporal moves
       {{0, Leaf0(1, "AuthenticAMD")}, {1, {Signature(6, 1, 2), 0, kMmx | kTsc, 0}},
        {0x80000000u, {0x80000004u, 0, 0, 0}}, {0x80000001u, {0, 0, 1u << 31, 0}}},
       6, 1, 2, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 0},
      {"AuthenticAMD",  // family 5: 3DNow! but no non-temporal moves
       {{0, Leaf0(1, "AuthenticAMD")}, {1, {Signature(5, 8, 0), 0, kMmx | kTsc, 0}},
        {0x80000000u, {0x80000001u, 0, 0, 0}}, {0x80000001u, {0, 0, 1u << 31, 0}}},
       5, 8, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0},
      {"CyrixInstead",
       {{0, Leaf0(1, "CyrixInstead")}, {1, {Signature(5, 2, 0), 0, kTsc, 0}}},
       5, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
      {"CentaurHauls",  // highest leaf 0: only the vendor
       {{0, Leaf0(0, "CentaurHauls")}, {1, {Signature(6, 1, 1), 0, kMmx, 0}}},
       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
  };
  for (const auto &c : cases) {
    // A record full of leftovers: identification starts from a clear one.
    std::memset(&PROCINFO, 0xFF, sizeof PROCINFO);
    gCanned.leaves = c.leaves;
    EXPECT_EQ(PROC_identify(), 0u) << c.what;  // no performance counter: clock 0
    const PROCINFO_record &p = PROCINFO;
    EXPECT_STREQ(p.vendor, c.what);
    EXPECT_EQ(p.family, c.family) << c.what;
    EXPECT_EQ(p.model, c.model) << c.what;
    EXPECT_EQ(p.stepping, c.stepping) << c.what;
    const uint8_t got[] = {p.family5, p.family6, p.mmx, p.sse,   p.k3d, p.tsc,
                           p.cmov,    p.movnt,   p.intel, p.amd, p.cyrix, p.centaur};
    const uint8_t want[] = {c.f5, c.f6, c.mmx, c.sse, c.k3d, c.tsc, c.cmov, c.movnt, c.intel, c.amd, c.cyrix, c.centaur};
    for (size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(got[i], want[i]) << c.what << " flag " << i;
  }
}

TEST_F(Proc, LeafThreeWordsAndOverrides) {
  gCanned.leaves = {{0, Leaf0(3, "GenuineIntel")},
                    {1, {Signature(6, 8, 1), 0, kMmx | kSse | kTsc, 0}},
                    {3, {0, 0x33, 0x22, 0x11}}};
  PROC_identify();
  EXPECT_EQ(PROCINFO.leaf3[0], 0x11u);  // ECX, EDX, EBX
  EXPECT_EQ(PROCINFO.leaf3[1], 0x22u);
  EXPECT_EQ(PROCINFO.leaf3[2], 0x33u);

  // A setting that is present replaces the detected value, either way.
  setenv("ISMMX", "0", 1);
  setenv("ISKNI", "0", 1);
  setenv("ISK3D", "1", 1);
  setenv("ISMOVNT", "0", 1);
  PROC_identify();
  EXPECT_EQ(PROCINFO.mmx, 0);
  EXPECT_EQ(PROCINFO.sse, 0);
  EXPECT_EQ(PROCINFO.k3d, 1);
  EXPECT_EQ(PROCINFO.movnt, 0);
}

TEST_F(Proc, TimeStampClockIsTheSecondSmallestOfFourRounds) {
  // One performance count per read at 5000 a second: a round spans 1000
  // counts. The time-stamp counter is read twice per round.
  gCanned.frequency = 5000;
  auto rounds = [](std::vector<uint64_t> cycles) {
    std::vector<uint64_t> stamps;
    uint64_t t = 1000;
    for (uint64_t c : cycles) {
      stamps.push_back(t);
      stamps.push_back(t + c);
      t += c + 7;
    }
    return stamps;
  };
  // The first round is thrown away even when it is the smallest.
  gCanned.stamps = rounds({10, 300, 100, 200, 400});
  EXPECT_EQ(CPU_measuretsc(), 1000u);
  EXPECT_EQ(gCanned.nextStamp, 10u);
  gCanned.nextStamp = 0;
  gCanned.stamps = rounds({500, 90, 90, 400, 95});
  EXPECT_EQ(CPU_measuretsc(), 450u);

  // Through the identification: 89.4 M cycles a fifth of a second is a
  // measured 447 MHz, which is a 450 MHz part.
  gCanned.leaves = {{0, Leaf0(1, "GenuineIntel")}, {1, {Signature(6, 5, 0), 0, kTsc | kMmx, 0}}};
  gCanned.nextStamp = 0;
  gCanned.stamps = rounds({1, 89400000, 89400000, 89500000, 90000000});
  EXPECT_EQ(PROC_identify(), 450000000u);
  EXPECT_EQ(PROCINFO.clock, 450000000u);
}

// Where the clock comes from: the processor's or its hypervisor's own
// word first, then what an earlier start kept for this processor, and only
// then a measurement, which is kept for the next start.
TEST_F(Proc, ClockIsStatedKeptOrMeasuredOnceAndKept) {
  struct Store {
    std::map<std::string, uint64_t> kept;
    int recalls = 0, keeps = 0;
  };
  static Store store;
  static const CPU_clockstore kStore = {
      [](const char *processor) -> uint64_t {
        ++store.recalls;
        const auto it = store.kept.find(processor);
        return it == store.kept.end() ? 0 : it->second;
      },
      [](const char *processor, uint64_t hz) {
        ++store.keeps;
        store.kept[processor] = hz;
      },
  };
  CPU_setclockstore(&kStore);
  gCanned.frequency = 5000;
  const std::vector<uint64_t> measuring = {1000, 1001, 2000, 2000 + 89400000, 90000000, 90000000 + 89400000,
                                           180000000, 180000000 + 89500000, 270000000, 270000000 + 90000000};
  auto brand = [](const char *text) {
    std::map<uint32_t, std::vector<uint32_t>> leaves;
    char b[48] = {};
    std::memcpy(b, text, std::strlen(text));
    leaves[0x80000000u] = {0x80000004u, 0, 0, 0};
    for (uint32_t k = 0; k < 3; ++k) {
      uint32_t w[4];
      std::memcpy(w, b + 16 * k, 16);
      leaves[0x80000002u + k] = {w[0], w[1], w[3], w[2]};  // EAX, EBX, EDX, ECX as the readings hand them out
    }
    return leaves;
  };
  const struct {
    const char *what;
    std::map<uint32_t, std::vector<uint32_t>> leaves;
    uint64_t clock;
    bool measures;
  } cases[] = {
      // 25 MHz crystal x 84 / 2.
      {"crystal ratio", {{0, Leaf0(0x15, "GenuineIntel")}, {0x15, {2, 84, 0, 25000000}}}, 1050000000u, false},
      {"base frequency", {{0, Leaf0(0x16, "GenuineIntel")}, {0x16, {2100, 0, 0, 0}}}, 2100000000u, false},
      // No crystal named: the base frequency leaf speaks.
      {"ratio without crystal",
       {{0, Leaf0(0x16, "GenuineIntel")}, {0x15, {2, 84, 0, 0}}, {0x16, {2100, 0, 0, 0}}}, 2100000000u, false},
      {"hypervisor",
       {{0, Leaf0(1, "AuthenticAMD")}, {1, {Signature(6, 1, 0), 0, kTsc, 1u << 31}},
        {0x40000000u, {0x40000010u, 0, 0, 0}}, {0x40000010u, {2994000, 0, 0, 0}}}, 3000000000u, false},
      // A hypervisor without the timing leaf says nothing of the clock.
      {"measured", {{0, Leaf0(1, "AuthenticAMD")}, {1, {Signature(6, 1, 0), 0, kTsc, 1u << 31}},
                    {0x40000000u, {0x40000001u, 0, 0, 0}}}, 450000000u, true},
  };
  for (const auto &c : cases) {
    store = {};
    gCanned.leaves = c.leaves;
    gCanned.stamps = measuring;
    gCanned.nextStamp = 0;
    EXPECT_EQ(PROC_identify(), c.clock) << c.what;
    EXPECT_EQ(gCanned.nextStamp != 0, c.measures) << c.what;
    EXPECT_EQ(store.keeps, c.measures ? 1 : 0) << c.what;
  }

  // Measured once on a processor and kept under its name...
  store = {};
  gCanned.leaves = brand("  Test Processor 447");
  gCanned.leaves[0] = Leaf0(1, "GenuineIntel");
  gCanned.leaves[1] = {Signature(6, 5, 2), 0, kTsc, 0};
  gCanned.stamps = measuring;
  gCanned.nextStamp = 0;
  EXPECT_EQ(PROC_identify(), 450000000u);
  ASSERT_EQ(store.kept.size(), 1u);
  EXPECT_EQ(store.kept.begin()->first, "GenuineIntel 6.5.2 Test Processor 447");
  EXPECT_EQ(store.kept.begin()->second, 447000000u);
  // ...the next start takes it and reads no counter.
  gCanned.nextStamp = 0;
  EXPECT_EQ(PROC_identify(), 450000000u);
  EXPECT_EQ(gCanned.nextStamp, 0u);
  EXPECT_EQ(store.keeps, 1);
  // Another stepping is another processor: measured and kept apart.
  gCanned.leaves[1] = {Signature(6, 5, 3), 0, kTsc, 0};
  EXPECT_EQ(PROC_identify(), 450000000u);
  EXPECT_NE(gCanned.nextStamp, 0u);
  EXPECT_EQ(store.kept.size(), 2u);
}

TEST_F(Proc, LoopFactorByProcessorClass) {
  const struct {
    uint8_t amd, family5, family6, cyrix;
    double factor;
  } cases[] = {{1, 1, 1, 0, 4.6134934e-5}, {0, 1, 1, 0, 4.134203e-5}, {0, 1, 0, 0, 5.7443423e-5},
               {0, 0, 0, 1, 5.7298996e-5}, {0, 0, 0, 0, 5.840005e-5}};
  for (const auto &c : cases) {
    PROCINFO = {};
    PROCINFO.amd = c.amd, PROCINFO.family5 = c.family5, PROCINFO.family6 = c.family6, PROCINFO.cyrix = c.cyrix;
    EXPECT_EQ(CPU_loopfactor(), c.factor);
  }
}

TEST_F(Proc, ThisMachine) {
  CPU_setreadings(nullptr);
  if (!CPU_hascpuid()) GTEST_SKIP() << "no CPUID on this processor";
  uint32_t w[4];
  CPU_cpuid(w, 0);
  char vendor[13] = {};
  std::memcpy(vendor, &w[1], 4);
  std::memcpy(vendor + 4, &w[2], 4);
  std::memcpy(vendor + 8, &w[3], 4);
  CPU_cpuid(w, 1);
  const uint32_t family = (w[0] >> 8) & 15, edx = w[2];
  // The whole identification with the clock measured (about a second).
  setenv("ISMMX", "0", 1);
  unsetenv("QRL_CPU_HZ");
  const uint64_t clock = PROC_identify();
  EXPECT_STREQ(PROCINFO.vendor, vendor);
  EXPECT_EQ(PROCINFO.family, family);
  EXPECT_EQ(PROCINFO.tsc, (edx >> 4) & 1);
  EXPECT_EQ(PROCINFO.sse, (edx >> 25) & 1);
  EXPECT_EQ(PROCINFO.mmx, 0);  // the setting wins over the processor
  EXPECT_EQ(PROCINFO.clock, clock);
  EXPECT_EQ(clock % 1000000u, 0u);
  EXPECT_GT(clock, 200000000u);
  EXPECT_LT(clock, 10000000000u);
}

// ---- the performance driver ------------------------------------------------------

struct Recorder {
  bool present = true;
  int closeResult = 1;
  int opens = 0, closes = 0;
  uint32_t register11[2] = {0x00AB00CDu, 0x5u};
  std::vector<std::string> writes;
};
Recorder gRec;

const CPU_perfdriver kRecordingDriver = {
    [] { return gRec.opens++, gRec.present ? 1 : 0; },
    [] { return gRec.closes++, gRec.closeResult; },
    [](uint32_t reg, uint32_t words[2]) {
      if (reg != 0x11) return 0;
      words[0] = gRec.register11[0], words[1] = gRec.register11[1];
      return 1;
    },
    [](uint32_t reg, uint32_t low, uint32_t high) {
      char text[48];
      std::snprintf(text, sizeof text, "%X=%X:%X", reg, low, high);
      gRec.writes.push_back(text);
      return 1;
    },
    [](int32_t counter) { return uint64_t{1000} + static_cast<uint64_t>(counter); },
};

using syscoretest::CollectReports;
using syscoretest::gReports;

class Perf : public ::testing::Test {
 protected:
  void SetUp() override {
    gRec = Recorder{};
    gReports.clear();
    CPU_setperfdriver(&kRecordingDriver);
    ERROR_hook = CollectReports;
  }
  void TearDown() override {
    CPU_performancerestore();
    CPU_setperfdriver(nullptr);
    installabortbox();
    PROCINFO = {};
  }
  static void Processor(const char *vendor, uint32_t family) {
    PROCINFO = {};
    std::snprintf(PROCINFO.vendor, sizeof PROCINFO.vendor, "%s", vendor);
    PROCINFO.intel = std::strcmp(vendor, "GenuineIntel") == 0;
    PROCINFO.amd = std::strcmp(vendor, "AuthenticAMD") == 0;
    PROCINFO.family = family;
  }
};

TEST_F(Perf, EventChoiceByVendorAndFamily) {
  const struct {
    const char *vendor;
    uint32_t family;
    std::vector<std::string> writes;
    int32_t served;
  } cases[] = {
      // Opening on family 6 counts event 0x79 in both modes on both counters;
      // the game's two events then count in user mode: event 3 on counter 0,
      // event 1 on counter 1.
      {"GenuineIntel", 6, {"186=470079:0", "187=470079:0", "186=4500C1:0", "187=450048:0"}, 6},
      // Family 5: the selection register holds both counters; the other
      // counter's half is kept and the chosen counter is cleared first.
      {"GenuineIntel", 5,
       {"11=AB0000:5", "12=0:0", "11=AB00A2:5", "11=CD:5", "13=0:0", "11=8300CD:5"}, 5},
      {"GenuineIntel", 15, {}, 0},  // a family the driver does not serve
      {"AuthenticAMD", 6, {}, 0},   // not Intel: nothing selected, the driver not even opened
  };
  for (const auto &c : cases) {
    gRec = Recorder{};
    Processor(c.vendor, c.family);
    CPU_performanceset(0, 3);
    CPU_performanceset(1, 1);
    EXPECT_EQ(gRec.writes, c.writes) << c.vendor << " " << c.family;
    EXPECT_EQ(CPU_perffamily(), c.served) << c.vendor << " " << c.family;
    EXPECT_EQ(gRec.opens, c.vendor[0] == 'G' ? 1 : 0);
    CPU_performancerestore();
    EXPECT_EQ(CPU_perffamily(), 0);
  }
  EXPECT_TRUE(gReports.empty());
}

TEST_F(Perf, SelectionRulesAndReads) {
  Processor("GenuineIntel", 6);
  CPU_performanceinit();
  gRec.writes.clear();
  EXPECT_EQ(CPU_perfselect(0x60C10100u, 1, 1, 0), 0);  // the code does not allow counter 1
  EXPECT_EQ(CPU_perfselect(0x50030300u, 0, 1, 0), 0);  // a family 5 code
  EXPECT_EQ(CPU_perfselect(0x60480300u, 2, 1, 0), 0);  // no counter 2
  CPU_performanceset(0, 0);                             // event 0 counts nothing
  EXPECT_TRUE(gRec.writes.empty());
  CPU_performanceset(1, 0x60C50321);                    // 10 or more: the code itself, with its unit mask
  EXPECT_EQ(gRec.writes, (std::vector<std::string>{"187=4521C5:0"}));
  EXPECT_EQ(CPU_readpmc(1), 1001u);
  uint32_t words[2] = {};
  EXPECT_EQ(CPU_readmsr(0x11, words), 1);
  EXPECT_EQ(words[0], 0x00AB00CDu);
  EXPECT_EQ(CPU_readmsr(0x10, words), 0);
}

TEST_F(Perf, NoDriverRunsUnchangedAndAFailedCloseIsReported) {
  Processor("GenuineIntel", 6);
  CPU_setperfdriver(nullptr);  // the platform has none
  CPU_performanceset(0, 3);
  EXPECT_EQ(CPU_perffamily(), 0);
  EXPECT_EQ(CPU_readpmc(0), 0u);
  uint32_t words[2] = {7, 7};
  EXPECT_EQ(CPU_readmsr(0x186, words), 0);
  EXPECT_EQ(CPU_writemsr(0x186, 1, 0), 0);
  CPU_performancerestore();
  EXPECT_TRUE(gReports.empty());

  CPU_setperfdriver(&kRecordingDriver);
  gRec.closeResult = 0;
  CPU_performanceset(0, 3);
  CPU_performancerestore();
  EXPECT_EQ(gRec.closes, 1);
  EXPECT_EQ(gReports, (std::vector<std::string>{"CPU_performancerestore - FAILED TO SHUTDOWN.\n"}));
  CPU_performancerestore();  // not started any more: nothing to close
  EXPECT_EQ(gRec.closes, 1);
}

}  // namespace
