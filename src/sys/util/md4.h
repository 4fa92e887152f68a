// The MD4 message digest, in the form of the reference code of its RFC: a
// context with init, update and final, little-endian state and bit count.
// The online screens fold a text into 32 bits with Md4Fold32.
#pragma once

#include <cstddef>
#include <cstdint>

struct MD4_CTX {
  uint32_t state[4];
  uint32_t count[2];  // bit count, low word first
  uint8_t buffer[64];
};

void Md4Init(MD4_CTX *context);
void Md4Update(MD4_CTX *context, const void *bytes, size_t length);
// Pads, appends the bit count, writes the digest and clears the context.
void Md4Final(uint8_t digest[16], MD4_CTX *context);

// The digest of the bytes read as four little-endian words, exclusive-or'd.
uint32_t Md4Fold32(const void *bytes, size_t length);
