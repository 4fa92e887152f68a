// The LPC decoder: a stream header, then frames of 432 samples, each 12
// reflection coefficients and four sub-frames of pulse excitation through a
// 12th-order synthesis filter. The bit reader never reads past the bytes it
// was given: a frame that runs out fails.
#pragma once

#include <cstdint>

#include "audio/mixer/lpc_tables.h"

struct LpcDecoder {
  // the bit reader: current byte, bits left in it, next byte, end
  uint32_t cur;
  int left;
  const uint8_t *next, *end;
  bool short_;  // a read ran past the end
  int threshold;
  float scales[64];
  float k[kLpcOrder];
  float hist[kLpcOrder];
  float exc[kLpcHistory];
};

// From the library heap; freed with MIXI_free.
LpcDecoder *LPC_new();
// Reads a stream header at data (bits from the low end of each byte) and
// clears the decoder: false when the data cannot hold one.
bool LPC_start(LpcDecoder &d, const uint8_t *data, const uint8_t *end);
// Carries the stream on in new bytes.
void LPC_continue(LpcDecoder &d, const uint8_t *data, const uint8_t *end);
// Decodes one frame into out: false when the data ran out inside it.
bool LPC_decodeframe(LpcDecoder &d, float out[kLpcFrame]);
// The bit reader, for the checks: n bits (at most 24), the first read in the
// lowest place.
uint32_t LPC_bits(LpcDecoder &d, int n);
// Decodes one sub-frame's 54 pulses (entropy coded or the simple code).
void LPC_pulses(LpcDecoder &d, bool entropy, float pulses[kLpcPulses]);
