// The game's block cipher: DES in electronic-codebook mode over a caller's
// buffer, in place. Every whole 8-byte block is treated; a tail of fewer
// than 8 bytes stays as it is.
//
// The game's member of the family keys with its own permuted choice 1 (the
// published table with one entry changed: key bit 4 never enters the
// schedule and key bit 12 enters it twice). Every reader and writer of
// enciphered data (course identity files, the physics world file,
// checkpoints, online payloads) must use kDesProgramPc1, which is what
// DesEncrypt and DesDecrypt do.
#pragma once

#include <cstddef>
#include <cstdint>

// Permuted choice 1 tables: 56 key-bit numbers (1 = most significant bit of
// the key's first byte).
extern const uint8_t kDesStandardPc1[56];
extern const uint8_t kDesProgramPc1[56];

// A key given as text becomes 8 bytes: the first 8 bytes of the text,
// zero-padded after its end.
void DesKeyFromText(const char *text, uint8_t key[8]);

// Keyed by a text (see DesKeyFromText), with the game's table. A null key, a
// null buffer or a length of 0 does nothing.
void DesEncrypt(const char *key, void *buffer, size_t length);
void DesDecrypt(const char *key, void *buffer, size_t length);

// The engine: an 8-byte key and an explicit permuted choice 1.
void DesCryptBlocks(const uint8_t *pc1, const uint8_t key[8], void *buffer, size_t length, bool decipher);
