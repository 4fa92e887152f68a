// The processor record and the performance-counter driver.
//
// PROC_identify fills PROCINFO at start-up: vendor, family, model, stepping,
// the instruction-set extensions that choose the processor-specific copy, fill
// and span routines of the drawing library, and the clock rounded to its
// nominal value. All zero means the plain routine set.
#pragma once

#include <cstddef>
#include <cstdint>

struct PROCINFO_record {
  uint64_t clock;         // nominal clock in Hz, 0 when unknown
  char vendor[13];        // CPUID leaf 0 vendor text
  uint32_t leaf3[3];      // ECX, EDX, EBX of leaf 3
  uint32_t family, model, stepping;
  uint8_t family5;        // family >= 5
  uint8_t family6;        // family >= 6
  uint8_t mmx;
  uint8_t sse;            // KNI
  uint8_t k3d;            // 3DNow!
  uint8_t tsc;            // time-stamp counter
  uint8_t cmov;           // conditional moves
  uint8_t movnt;          // non-temporal moves
  uint8_t intel, amd, cyrix, centaur;
};

extern PROCINFO_record PROCINFO;

// Clears and fills PROCINFO; returns the clock: as the environment's
// "QRL_CPU_HZ" gives it, else as the system states it, else as kept from an
// earlier start on this processor, else measured. The environment settings
// "ISMMX", "ISKNI", "ISK3D" and "ISMOVNT", when present, replace the detected
// MMX, SSE, 3DNow! and non-temporal-move flags.
uint64_t PROC_identify();

// ---- processor instructions --------------------------------------------------

// Non-zero when the processor has CPUID.
int CPU_hascpuid();
// EAX, EBX, EDX, ECX of a CPUID leaf, in that order.
void CPU_cpuid(uint32_t words[4], uint32_t leaf);
// The division test for a Cyrix processor without CPUID: 1 when dividing
// leaves the cleared flags unchanged. Only asked when there is no CPUID,
// which no processor this program runs on lacks; 0 on other architectures.
int CPU_iscyrix();

// What the identification reads from the processor and the clock. The system
// readings use CPUID, the time-stamp counter and the monotonic clock (the
// performance counter, in nanoseconds); tests install canned ones. Null puts
// the system readings back.
struct CPU_readings {
  int (*hascpuid)();
  void (*cpuid)(uint32_t words[4], uint32_t leaf);
  uint64_t (*timestamp)();           // the time-stamp counter
  uint64_t (*perfcounter)();         // the performance counter
  uint64_t (*perffrequency)();       // its counts per second, 0 when there is none
};
void CPU_setreadings(const CPU_readings *readings);

// ---- the clock ---------------------------------------------------------------

// Rounds a measured clock (Hz) to the nearest nominal one: a multiple of 30,
// of 33 1/3, or of 75 (below 293 MHz) or 50 MHz, preferring values above the
// measurement. 0 stays 0.
uint64_t CPU_nominalclock(uint64_t hz);
// The clock (Hz) as the processor or its hypervisor states it (CPUID's
// frequency leaves, a hypervisor's timing leaf); 0 when neither does.
uint64_t CPU_systemclock();
// The processor as a kept clock knows it: vendor, family, model, stepping
// and the brand text, from the identification and CPUID.
void CPU_processorname(char *out, size_t size);
// Where a measured clock is kept between starts: the identification asks it
// before measuring and hands it what it measured. The program keeps it in
// its settings; with none installed every start without a stated clock
// measures.
struct CPU_clockstore {
  uint64_t (*recall)(const char *processor);  // the kept clock (Hz) of this processor, 0 when none
  void (*keep)(const char *processor, uint64_t hz);
};
void CPU_setclockstore(const CPU_clockstore *store);
// Time-stamp cycles over a fifth of a second, five rounds (about a second in
// all), the first discarded: the second smallest of the rest x 5, in Hz.
uint64_t CPU_measuretsc();
// Loop passes over a quarter of a second, five rounds on the library timer
// (which must be running), turned into Hz with the processor's factor.
uint64_t CPU_measureloop();
// Cycles of one pass of the measuring loop, in millionths of a second per
// pass per MHz, for the processor in PROCINFO.
double CPU_loopfactor();

// ---- the performance-counter driver ------------------------------------------

// The driver's requests. No such driver exists on this platform, so none is
// installed and every driver call answers 0; a test installs a recording one.
struct CPU_perfdriver {
  int (*open)();                                        // non-zero when present
  int (*close)();                                       // non-zero on success
  int (*readregister)(uint32_t reg, uint32_t words[2]); // non-zero with 8 bytes read
  int (*writeregister)(uint32_t reg, uint32_t low, uint32_t high);
  uint64_t (*readcounter)(int32_t counter);
};
void CPU_setperfdriver(const CPU_perfdriver *driver);

// Event numbers of CPU_performanceset: 0 none, 1-3 the built-in events; 10 or
// more is an event code itself (family in bits 28-31, allowed counters in bits
// 8-9, event number in bits 16-23, unit mask in bits 0-7).
uint32_t CPU_eventcode(int32_t event);

// Registers CPU_performancerestore to run at exit (the first time), marks the
// driver started and opens it. Does nothing while started.
void CPU_performanceinit();
// Starts the driver if needed and, when it is open on an Intel family 5 or 6
// processor, counts the event on the counter (0 or 1) in user mode only.
void CPU_performanceset(int32_t counter, int32_t event);
// Closes the driver when it was started and opened.
void CPU_performancerestore();

int CPU_perfopen();
int CPU_perfclose();
int CPU_perfselect(uint32_t code, int32_t counter, int32_t user, int32_t kernel);
// The family the open driver serves (5 or 6), 0 while closed.
int32_t CPU_perffamily();
int CPU_readmsr(uint32_t reg, uint32_t words[2]);
int CPU_writemsr(uint32_t reg, uint32_t low, uint32_t high);
uint64_t CPU_readpmc(int32_t counter);
