// Small shared services of the CORA library: block fill and move with the
// library's argument orders, values of 1 to 4 bytes in either byte order,
// 64-bit arithmetic on 32-bit halves and the Shell sort.
//
// Argument orders differ from the porting layer on purpose:
//   JW_MemMove (destination, source, count)  but  MEM_move (source, destination, count)
//   JW_MemFill (address, byte, count)        but  MEM_fill (address, count, byte)
#pragma once

#include <cstddef>
#include <cstdint>

// ---- block fill and move ---------------------------------------------------

// Fills with the byte repeated into a 32-bit pattern.
void MEM_fill(void *address, size_t bytes, uint8_t byte);
// Fills with the 16-bit value twice in a 32-bit pattern (stored little-endian).
void MEM_fill16(void *address, size_t bytes, uint16_t value);
// Fills with the 32-bit value (stored little-endian); a tail shorter than
// four bytes takes the pattern's first bytes.
void MEM_filldword(void *address, size_t bytes, uint32_t value);
void MEM_clear(void *address, size_t bytes);
// Copies bytes; a destination inside the source range above its start is
// copied from the back, so overlapping ranges come out right either way.
void MEM_copy(void *destination, const void *source, size_t bytes);
// MEM_copy with the source first.
void MEM_move(const void *source, void *destination, size_t bytes);

// ---- byte order --------------------------------------------------------------

// The n bytes (1..4) at address as an unsigned value. Exactly n bytes are
// read, so a value at the very end of a buffer is safe. n below 1 gives 0;
// n above 4 is taken as 4.
uint32_t getbigendian(const void *address, int n);
uint32_t getlittleendian(const void *address, int n);
// Write the low n bytes of value in that byte order and return address + n;
// n below 1 writes nothing and returns address. n above 4 is taken as 4.
uint8_t *putbigendian(void *address, uint32_t value, int n);
uint8_t *putlittleendian(void *address, uint32_t value, int n);

// ---- 64-bit arithmetic on (low, high) halves -----------------------------------

struct INT64HALVES {
  uint32_t low;
  uint32_t high;
};

INT64HALVES umul64(uint32_t a, uint32_t b);
INT64HALVES smul64(int32_t a, int32_t b);
// 64 / 32 -> 32 by shift-and-subtract over 32 steps. The quotient must fit
// in 32 bits (high below the divisor); otherwise the result is whatever the
// 32 steps leave. Division by zero gives all ones.
uint32_t udiv64(INT64HALVES dividend, uint32_t divisor);
// Signed: the sign of the quotient from both operands, truncated toward 0.
int32_t sdiv64(INT64HALVES dividend, int32_t divisor);
// Remainders as dividend - quotient x divisor.
uint32_t umod64(INT64HALVES dividend, uint32_t divisor);
int32_t smod64(INT64HALVES dividend, int32_t divisor);
INT64HALVES add64(INT64HALVES a, INT64HALVES b);
// Shifts by 0..63 bits; larger counts shift everything out (sar64 leaves the
// sign), negative counts shift nothing. shl64b takes its count as a byte.
INT64HALVES shl64b(INT64HALVES a, uint8_t bits);
INT64HALVES shl64(INT64HALVES a, int bits);
INT64HALVES shr64(INT64HALVES a, int bits);
INT64HALVES sar64(INT64HALVES a, int bits);
INT64HALVES neg64(INT64HALVES a);
// a x b / c with the 64-bit product, truncated toward zero; c = 0 gives 0
// instead of a division fault.
int32_t muldiv(int32_t a, int32_t b, int32_t c);
// (a << 16) / b in signed 64-bit arithmetic; the remainder is written back
// (when remainder is not null). b = 0 gives 0 with remainder 0.
int32_t fixdivmod(int32_t a, int32_t b, int32_t *remainder);
// a + (b - a) x t / 65536 with t in 16.16, rounded up when bit 15 of the
// product is set.
int32_t lerp16(int32_t a, int32_t b, int32_t t);

// ---- sorting -------------------------------------------------------------------

// Sorts the n keys into descending order (largest first) and moves the
// values with them. Equal keys keep their order within a pass.
void shellsort(int n, int32_t *keys, int32_t *values);
