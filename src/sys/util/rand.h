// The game's own random numbers: a fixed 256-byte permutation read through
// two 8-bit indices that move in opposite directions. Deterministic for given
// indices, so a replayed shot draws the same numbers; independent of the C
// runtime's generator.
//
// Index A is also the shared byte cursor of the table (gRandomIndex): the
// scene sets it (37 for a frame, 50 around the water passes), saves and
// restores it, and the shot code draws single bytes through it with
// RandomByte. The order and number of draws are behaviour replays rely on.
#pragma once

#include <cstdint>

// The fixed table (a permutation of 0..255).
extern const uint8_t gRandomTable[256];

// Index A (the shared byte cursor) and index B. Both wrap modulo 256.
extern uint8_t gRandomIndex;
extern uint8_t gRandomIndexB;

// Seeds both indices from the millisecond tick, two separate readings of
// (tick >> 4) & 0xFF, as the start-up sequence does.
void RandomSeedFromTicks();

// 0..32767 from T[A] and T[B]; A moves up, B down (twice when bit 11 of the
// result is set).
int32_t Rand15();
// 0..2147483647 from two such draws.
int32_t Rand31();
// The byte under the cursor (T[A]); A then advances by one.
uint8_t RandomByte();
// Fills buffer[0..n-1] with a random order of 0..n-1; uses index A only.
// A count above 255 (or below 0, or a null buffer) is refused: false,
// nothing written and index A unmoved. n = 0 writes nothing and succeeds.
constexpr int kMaxPermutation = 255;
bool RandomPermutation(uint8_t *buffer, int n);
