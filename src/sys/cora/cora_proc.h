// The processor record. It chooses the processor-specific copy, fill and span
// routines of the drawing library. All zero means the plain routine set.
#pragma once

#include <cstdint>

struct PROCINFO_record {
  uint32_t clock;         // nominal clock in Hz, 0 when unknown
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

// Fills PROCINFO and returns the clock. Processor identification is not built
// yet: this clears the record (the plain routine set, clock unknown) and
// returns 0.
uint32_t PROC_identify();
