/*
 * Works out which processor the program runs on and its nominal clock, and programs the
 * performance counters through an installable driver. CPUID, time-stamp and performance-counter
 * readings go through one replaceable table of functions. PROC_identify fills PROCINFO, and the
 * clock measurement, the loop factor, the processor name and the event codes read that record, so
 * they depend on identification having run. The counter half keeps separate state: a driver has to
 * be installed and opened before a register or counter can be reached through it, and closing it
 * makes those calls answer 0 again.
 */
#include "sys/cora/cora_proc.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sys/cora/cora_error.h"
#include "sys/cora/cora_timer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define QRL_X86 1
#endif

PROCINFO_record PROCINFO = {};

namespace {

// ---- the system readings -----------------------------------------------------

int SystemHasCpuid() {
#if QRL_X86
  // The ID bit of the flags always toggles on a processor that runs this
  // program in 64-bit mode; __get_cpuid_max makes the same test on 32-bit.
  return __get_cpuid_max(0, nullptr) != 0 ? 1 : 0;
#else
  return 0;
#endif
}

// The order is EAX, EBX, EDX, ECX, so words 1 to 3 of leaf 0 spell the vendor text without
// reshuffling. Subleaf 0 is requested each time, and on other architectures the four words come
// back zero.
void SystemCpuid(uint32_t words[4], uint32_t leaf) {
  unsigned a = 0, b = 0, c = 0, d = 0;
#if QRL_X86
  __cpuid_count(leaf, 0, a, b, c, d);
#endif
  words[0] = a, words[1] = b, words[2] = d, words[3] = c;
}

uint64_t SystemTimestamp() {
#if QRL_X86
  return __rdtsc();
#else
  return 0;
#endif
}

// The performance counter is the monotonic clock, counted in nanoseconds.
uint64_t SystemPerfCounter() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
uint64_t SystemPerfFrequency() { return 1000000000u; }

const CPU_readings kSystemReadings = {SystemHasCpuid, SystemCpuid, SystemTimestamp, SystemPerfCounter,
                                      SystemPerfFrequency};
// Kept non-null, because CPU_setreadings turns null into the system table; callers use it without
// a check.
const CPU_readings *gReadings = &kSystemReadings;
const CPU_clockstore *gClockStore = nullptr;

bool IsVendor(const char *name) { return std::strncmp(PROCINFO.vendor, name, 12) == 0; }

// A setting that is present replaces the detected flag.
void Override(const char *name, uint8_t &flag) {
  // The value goes through atoi, so a word such as "yes" reads as 0 and switches the flag off,
  // while "2" gives 1.
  if (const char *v = std::getenv(name)) flag = std::atoi(v) != 0 ? 1 : 0;
}

// Sorts the caller's array in place; count must be at least 1. Rounds lengthened by interruptions
// sort to the end, and one unusually low round is passed over: 100, 103, 104, 180 gives 103.
uint64_t SecondSmallest(uint64_t *values, int count) {
  std::sort(values, values + count);
  return count > 1 ? values[1] : values[0];
}

// The clock of the processor just identified: as the system states it, else
// as kept from an earlier start on the same processor, else measured (about
// a second) and kept for the next start.
uint64_t MeasuredOrKnownClock() {
  if (const uint64_t stated = CPU_systemclock()) return stated;
  char processor[96];
  CPU_processorname(processor, sizeof processor);
  if (gClockStore && gClockStore->recall)
    if (const uint64_t kept = gClockStore->recall(processor)) return kept;
  // Without a time-stamp counter the rate comes from counting loop passes, which needs the library
  // timer running.
  const uint64_t measured = PROCINFO.tsc ? CPU_measuretsc() : CPU_measureloop();
  // A zero result is not kept, since 0 from recall means that nothing is stored.
  if (measured && gClockStore && gClockStore->keep) gClockStore->keep(processor, measured);
  return measured;
}

// ---- the performance driver ----------------------------------------------------

const CPU_perfdriver *gDriver = nullptr;
// The register and counter calls test this flag before following gDriver. It is set only after the
// driver's own open has succeeded for a supported family.
bool gDriverOpen = false;
// Set even when opening the driver failed, so initialisation is not tried again until a restore
// clears it.
bool gStarted = false;
bool gOpenedByInit = false;
bool gRestoreRegistered = false;
// Taken from PROCINFO when the driver opens. CPU_perfselect compares it with the top four bits of
// an event code.
int32_t gServedFamily = 0;

}  // namespace

// ---- identification ------------------------------------------------------------

int CPU_hascpuid() { return gReadings->hascpuid(); }

void CPU_cpuid(uint32_t words[4], uint32_t leaf) { gReadings->cpuid(words, leaf); }

int CPU_iscyrix() {
#if QRL_X86
  // Clear the flags, divide 5 by 2 and see whether the division left them as
  // they were: only a Cyrix does.
  uint32_t flags;
  __asm__ volatile(
      "xorl %%eax, %%eax\n\t"
      "sahf\n\t"
      "movl $5, %%eax\n\t"
      "movl $2, %%ecx\n\t"
      "xorl %%edx, %%edx\n\t"
      "divl %%ecx\n\t"
      "lahf"
      : "=a"(flags)
      :
      : "ecx", "edx", "cc");
  return ((flags >> 8) & 0xD5) == 0 ? 1 : 0;
#else
  return 0;
#endif
}

void CPU_setreadings(const CPU_readings *readings) { gReadings = readings ? readings : &kSystemReadings; }

// Clears the record first, so a repeated call carries nothing over. The flags must be settled
// before the clock at the end, because measuring picks its method by the tsc flag and its factor
// by vendor and family.
uint64_t PROC_identify() {
  PROCINFO = {};
  if (!CPU_hascpuid()) {
#if QRL_X86
    PROCINFO.cyrix = static_cast<uint8_t>(CPU_iscyrix());
#else
    // Not an x86 processor: the plain routines, and a class that meets every
    // requirement of the program.
    PROCINFO.family = 6;
    PROCINFO.family5 = PROCINFO.family6 = 1;
#endif
  } else {
    uint32_t w[4];
    CPU_cpuid(w, 0);
    const uint32_t highest = w[0];
    std::memcpy(PROCINFO.vendor, &w[1], 4);
    std::memcpy(PROCINFO.vendor + 4, &w[2], 4);
    std::memcpy(PROCINFO.vendor + 8, &w[3], 4);
    PROCINFO.vendor[12] = '\0';
    PROCINFO.intel = IsVendor("GenuineIntel");
    PROCINFO.amd = IsVendor("AuthenticAMD");
    PROCINFO.cyrix = IsVendor("CyrixInstead");
    PROCINFO.centaur = IsVendor("CentaurHauls");
    if (highest >= 1) {
      CPU_cpuid(w, 1);
      // A signature of 0x673 gives family 6, model 7, stepping 3. The extended family and model in
      // the higher bits are not added, so family never exceeds 15.
      PROCINFO.family = (w[0] >> 8) & 15;
      PROCINFO.model = (w[0] >> 4) & 15;
      PROCINFO.stepping = w[0] & 15;
      PROCINFO.family5 = PROCINFO.family >= 5;
      PROCINFO.family6 = PROCINFO.family >= 6;
      const uint32_t edx = w[2];
      PROCINFO.tsc = (edx >> 4) & 1;
      PROCINFO.cmov = (edx >> 15) & 1;
      PROCINFO.mmx = (edx >> 23) & 1;
      PROCINFO.sse = (edx >> 25) & 1;
      // AMD's family 6 has non-temporal moves without SSE. The flag is derived before the settings
      // are applied, so ISKNI=0 alone clears sse but leaves movnt as detected; ISMOVNT changes it.
      PROCINFO.movnt = PROCINFO.sse || (PROCINFO.amd && PROCINFO.family6);
      CPU_cpuid(w, 0x80000000u);
      // Leaf 0x80000000 answers with the highest extended leaf. Unless that lies above the leaf
      // itself, the feature leaf does not exist and k3d stays 0.
      if (w[0] > 0x80000000u) {
        CPU_cpuid(w, 0x80000001u);
        PROCINFO.k3d = (w[2] >> 31) & 1;
      }
      Override("ISMMX", PROCINFO.mmx);
      Override("ISKNI", PROCINFO.sse);
      Override("ISK3D", PROCINFO.k3d);
      Override("ISMOVNT", PROCINFO.movnt);
      if (highest >= 2) CPU_cpuid(w, 2);  // executed as the processor expects; not kept
      if (highest >= 3) {
        CPU_cpuid(w, 3);
        PROCINFO.leaf3[0] = w[3];
        PROCINFO.leaf3[1] = w[2];
        PROCINFO.leaf3[2] = w[1];
      }
    }
  }

  // Without a performance counter the clock is recorded as 0, unknown, and this test comes before
  // QRL_CPU_HZ is looked at.
  if (gReadings->perffrequency() == 0) {
    PROCINFO.clock = CPU_nominalclock(0);
  } else if (const char *given = std::getenv("QRL_CPU_HZ"); given && *given) {
    // A start that must not spend a second measuring (the process tests)
    // names the measured clock.
    PROCINFO.clock = CPU_nominalclock(std::strtoull(given, nullptr, 10));
  } else {
    PROCINFO.clock = CPU_nominalclock(MeasuredOrKnownClock());
  }
  return PROCINFO.clock;
}

// ---- the clock -------------------------------------------------------------------

uint64_t CPU_nominalclock(uint64_t hz) {
  // Single precision throughout, every rounding to the nearest (ties to even),
  // so the choice matches the one made on the processors this table was
  // tuned for.
  const uint64_t mhz = (hz + 500000u) / 1000000u;
  // For 448 MHz the candidates are 450 (15 x 30), 467 (14 x 33 1/3) and 450 (9 x 50), with costs
  // 2.2, 20.9 and 2.0. The multiple of 50 wins and the result is 450000000.
  const float m = static_cast<float>(mhz);
  auto near = [](float v) { return std::nearbyint(v); };
  // The added 0.25 makes a quotient round up from a fraction of about a quarter instead of a half,
  // which leans towards the candidate above the measurement. A quotient of 8.3 becomes 8.55 and
  // rounds to 9.
  const float c30 = near(near(m * 0.033333335f + 0.25f) * 30.0f);
  const float c33 = near(near(m * 0.030000001f + 0.25f) * 33.333332f);
  const float step = mhz < 293 ? 75.0f : 50.0f;
  const float cstep = near(near(m / step + 0.25f) * step);
  // A candidate below the measurement costs twice as much.
  auto cost = [m](float c, float weight) {
    const float e = (c - m) * weight;
    return e < 0 ? e * -2.0f : e;
  };
  // A weight of 1.1 handicaps a candidate by a tenth. Below 393 MHz that favours the multiples of
  // 33 1/3, from there on the steps of 50.
  const float e30 = cost(c30, 1.1f);
  const float e33 = cost(c33, mhz < 393 ? 1.0f : 1.1f);
  const float estep = cost(cstep, mhz < 393 ? 1.1f : 1.0f);
  float chosen = c33, error = e33;
  // Multiples of 30 compete only from 53 to 187 MHz: a measured 120 gives 120 at no cost against
  // 133 and 150. The strict comparisons leave a tie with the candidate already chosen.
  if (e30 < error && mhz > 52 && mhz < 188) chosen = c30, error = e30;
  if (estep < error) chosen = cstep;
  return static_cast<uint64_t>(chosen) * 1000000u;
}

void CPU_setclockstore(const CPU_clockstore *store) { gClockStore = store; }

// Each source that is absent or holds a zero field falls through to the next. The highest leaf is
// checked first because a request beyond it can return another leaf's data.
uint64_t CPU_systemclock() {
  if (!CPU_hascpuid()) return 0;
  uint32_t w[4];
  CPU_cpuid(w, 0);
  const uint32_t highest = w[0];
  if (highest >= 0x15) {
    // The time-stamp counter's ratio to the crystal, and the crystal's rate
    // when the processor names it.
    CPU_cpuid(w, 0x15);
    const uint64_t denominator = w[0], numerator = w[1], crystal = w[3];
    // Multiplying first keeps the ratio's fraction, and the product of two 32-bit values fits in
    // 64 bits. A crystal of 24000000 with a ratio of 216 to 2 gives 2592000000 Hz.
    if (denominator && numerator && crystal) return crystal * numerator / denominator;
  }
  if (highest >= 0x16) {
    CPU_cpuid(w, 0x16);
    if (const uint32_t baseMhz = w[0] & 0xFFFF) return uint64_t{baseMhz} * 1000000u;
  }
  if (highest >= 1) {
    // Under a hypervisor that says so, its timing leaf gives the counter's
    // rate in kHz.
    CPU_cpuid(w, 1);
    if ((w[3] >> 31) & 1) {
      CPU_cpuid(w, 0x40000000u);
      // The answer is the highest hypervisor leaf, so it must reach 0x40000010 before that leaf
      // may be asked; the upper bound rejects answers that are not a leaf of this range.
      if (w[0] >= 0x40000010u && w[0] < 0x40010000u) {
        CPU_cpuid(w, 0x40000010u);
        if (w[0]) return uint64_t{w[0]} * 1000u;
      }
    }
  }
  return 0;
}

// This text is the key handed to the clock store, so changing its format changes the key for the
// same processor. It needs PROCINFO filled, and output longer than size is cut.
void CPU_processorname(char *out, size_t size) {
  if (!out || size == 0) return;
  char brand[49] = {};
  if (CPU_hascpuid()) {
    uint32_t w[4];
    CPU_cpuid(w, 0x80000000u);
    if (w[0] >= 0x80000004u && w[0] < 0x80010000u) {
      for (uint32_t leaf = 0; leaf < 3; ++leaf) {
        CPU_cpuid(w, 0x80000002u + leaf);
        // EAX, EBX, ECX, EDX in that order spell the text.
        const uint32_t words[4] = {w[0], w[1], w[3], w[2]};
        std::memcpy(brand + leaf * 16, words, 16);
      }
    }
  }
  // Zero bytes are left alone because they end the brand text. The array has 49 bytes for 48 of
  // text, so an ending is there even when all three leaves are full.
  for (char &c : brand)
    if (c && (c < 0x20 || c > 0x7E)) c = '?';
  const char *b = brand;
  while (*b == ' ') ++b;
  std::snprintf(out, size, "%.12s %u.%u.%u %s", PROCINFO.vendor, PROCINFO.family, PROCINFO.model, PROCINFO.stepping, b);
}

uint64_t CPU_measuretsc() {
  const uint64_t fifth = gReadings->perffrequency() / 5;
  uint64_t cycles[5];
  for (uint64_t &c : cycles) {
    // Start on a fresh count of the performance counter.
    const uint64_t before = gReadings->perfcounter();
    uint64_t start = before;
    for (int polls = 0; start == before && polls < 1000000; ++polls) start = gReadings->perfcounter();
    const uint64_t t0 = gReadings->timestamp();
    while (gReadings->perfcounter() - start < fifth) {
    }
    c = gReadings->timestamp() - t0;
  }
  // Skips the first round and scales a fifth of a second to a whole one: 90000000 cycles become
  // 450000000 Hz.
  return SecondSmallest(cycles + 1, 4) * 5;
}

double CPU_loopfactor() {
  // The vendor has to be tested before the families, since an AMD processor can have family5 and
  // family6 set as well.
  if (PROCINFO.amd) return 4.6134934e-5;
  if (PROCINFO.family6) return 4.134203e-5;
  if (PROCINFO.family5) return 5.7443423e-5;
  if (PROCINFO.cyrix) return 5.7298996e-5;
  return 5.840005e-5;
}

uint64_t CPU_measureloop() {
  uint64_t counts[5];
  for (uint64_t &c : counts) {
    TIMER_delay(1);
    const uint32_t rate = TIMER_rate.load();
    // A timer rate of 0 counts as 100 ticks a second, which makes a quarter of a second 25 ticks.
    const uint32_t quarter = (rate ? rate : 100) / 4;
    const uint32_t start = TIMER_get();
    // Volatile keeps the compiler from folding the counting loop; its cost per pass is what the
    // loop factor describes.
    volatile uint64_t passes = 0;
    while (TIMER_get() - start < quarter) passes = passes + 1;
    c = passes;
  }
  const double perSecond = static_cast<double>(SecondSmallest(counts + 1, 4) * 4);
  // 10000000 passes a second with the family 6 factor 4.134203e-5 give 413.4203 MHz, returned as
  // 413420300.
  return static_cast<uint64_t>(std::llround(perSecond * CPU_loopfactor() * 1000000.0));
}

// ---- the performance driver ----------------------------------------------------

void CPU_setperfdriver(const CPU_perfdriver *driver) { gDriver = driver; }

// The two columns serve family 5 and family 6. Numbers from 10 up pass through whatever the
// processor, while negative numbers and 4 to 9 give 0.
uint32_t CPU_eventcode(int32_t event) {
  static constexpr uint32_t kEvents[4][2] = {
      {0, 0}, {0x50030300u, 0x60480300u}, {0x50350100u, 0x60C50300u}, {0x50220300u, 0x60C10100u}};
  if (event >= 10) return static_cast<uint32_t>(event);
  if (event < 0 || event > 3) return 0;
  if (!PROCINFO.intel) return 0;
  if (PROCINFO.family == 5) return kEvents[event][0];
  if (PROCINFO.family == 6) return kEvents[event][1];
  return 0;
}

int CPU_perfopen() {
  if (gDriverOpen) return 1;
  if (!PROCINFO.intel || !gDriver || !gDriver->open || !gDriver->open()) return 0;
  if (PROCINFO.family != 5 && PROCINFO.family != 6) {
    // The driver is already open when the family is found unsupported, so it has to be closed
    // again before failing.
    if (gDriver->close) gDriver->close();
    return 0;
  }
  gServedFamily = static_cast<int32_t>(PROCINFO.family);
  // Must be set before the selections below, because CPU_perfselect refuses to work while the
  // driver counts as closed.
  gDriverOpen = true;
  if (gServedFamily == 6) {
    CPU_perfselect(0x60790300u, 0, 1, 1);
    CPU_perfselect(0x60790300u, 1, 1, 1);
  }
  return 1;
}

int CPU_perfclose() {
  if (!gDriverOpen) return 0;
  // The state is cleared before the driver is asked, so even a failed close leaves it marked
  // closed. A driver without a close function counts as a success.
  gDriverOpen = false;
  gServedFamily = 0;
  return gDriver && gDriver->close ? gDriver->close() : 1;
}

int32_t CPU_perffamily() { return gDriverOpen ? gServedFamily : 0; }

int CPU_readmsr(uint32_t reg, uint32_t words[2]) {
  if (!gDriverOpen || !gDriver->readregister) return 0;
  return gDriver->readregister(reg, words) ? 1 : 0;
}

int CPU_writemsr(uint32_t reg, uint32_t low, uint32_t high) {
  if (!gDriverOpen || !gDriver->writeregister) return 0;
  return gDriver->writeregister(reg, low, high) ? 1 : 0;
}

uint64_t CPU_readpmc(int32_t counter) {
  if (!gDriverOpen || !gDriver->readcounter) return 0;
  return gDriver->readcounter(counter);
}

int CPU_perfselect(uint32_t code, int32_t counter, int32_t user, int32_t kernel) {
  if (!gDriverOpen || (counter != 0 && counter != 1)) return 0;
  if (static_cast<int32_t>(code >> 28) != gServedFamily) return 0;
  // Bits 8 and 9 of the code say which counters may take the event: 0x60C10100 has only bit 8 set
  // and is refused for counter 1.
  if (!((code >> (8 + counter)) & 1)) return 0;
  const uint32_t event = (code >> 16) & 0xFF;
  if (gServedFamily == 5) {
    // One selection register holds both counters, a half each.
    uint32_t words[2] = {0, 0};
    CPU_readmsr(0x11, words);
    const uint32_t shift = counter ? 16 : 0;
    const uint32_t kept = words[0] & (counter ? 0x0000FFFFu : 0xFFFF0000u);
    // This counter's half is cleared first, so its selection is off while the count is zeroed; the
    // new selection goes in last. The other counter's half is written back unchanged each time.
    CPU_writemsr(0x11, kept, words[1]);
    CPU_writemsr(0x12 + static_cast<uint32_t>(counter), 0, 0);
    uint32_t mine = 0;
    // Event number 63 leaves the half at zero, which selects nothing. Event 0x22 in user mode only
    // gives 0xA2, shifted to 0x00A20000 for counter 1.
    if ((event & 0x3F) != 63) mine = (event & 0x3F) | (user ? 0x80u : 0) | (kernel ? 0x40u : 0);
    return CPU_writemsr(0x11, kept | mine << shift, words[1]);
  }
  // Event in bits 0-7, unit mask in bits 8-15, user mode in bit 16, kernel mode in bit 17, plus
  // two bits set in every selection. Code 0x60790300 with both modes gives 0x470079.
  const uint32_t value = event | (code & 0xFF) << 8 | 0x400000u | 0x40000u | (user ? 0x10000u : 0) |
                         (kernel ? 0x20000u : 0);
  return CPU_writemsr(0x186 + static_cast<uint32_t>(counter), value, 0);
}

void CPU_performanceinit() {
  if (gStarted) return;
  // Kept apart from gStarted so that starting again after a restore does not register the exit
  // function twice.
  if (!gRestoreRegistered) {
    gRestoreRegistered = true;
    std::atexit(CPU_performancerestore);
  }
  gStarted = true;
  gOpenedByInit = CPU_perfopen() != 0;
}

void CPU_performanceset(int32_t counter, int32_t event) {
  if (!gStarted) CPU_performanceinit();
  if (!gDriverOpen) return;
  const uint32_t code = CPU_eventcode(event);
  // An event without a code on this processor leaves the counter's present selection as it was.
  if (code) CPU_perfselect(code, counter, 1, 0);
}

void CPU_performancerestore() {
  if (!gStarted) return;
  gStarted = false;
  if (gOpenedByInit) {
    // Both flags are cleared before closing, so a failed close is reported once and not tried
    // again at exit.
    gOpenedByInit = false;
    if (!CPU_perfclose()) ERROR_REPORT("CPU_performancerestore - FAILED TO SHUTDOWN.\n");
  }
}
