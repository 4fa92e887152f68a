// Archives: one directory followed by the members' bytes, found by name or by
// number in the directory held in memory. All numbers are big-endian.
//
// Full archive ("BIGF"): magic, 4 bytes not read, entry count (4), end of the
// directory (4), then per entry: offset (4), size (4), zero-terminated name.
// Compact archive (0xC0FB): magic, end of the directory minus 4 (2), entry
// count (2), then per entry: offset (3), size (3), zero-terminated name.
//
// Every call takes the length of the archive image it is given. The walk
// stops at the end of the directory; a directory that claims to end past the
// image, a name without its terminator inside the directory, and a member
// whose bytes run past the image are refused (not found), so a damaged or
// hostile archive never makes a lookup read outside it.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int { BIG_NONE = 0, BIG_COMPACT = 1, BIG_FULL = 2 };

// The archive layer's report flag: while set (the default), a lookup that
// misses reports through ERROR_hook, whose default ends the program. Lookups
// whose entries may be missing clear it around the call.
extern int32_t BIG_reporterrors;

// 1 compact, 2 full, 0 not an archive (or too short for its header).
int BIG_kind(const void *archive, size_t length);
// End of the directory (compact: the stored value + 4), 0 for no archive.
uint32_t BIG_headersize(const void *archive, size_t length);
// Number of entries as stored, 0 for no archive.
uint32_t BIG_count(const void *archive, size_t length);

// Finds an entry by name (compared without regard to case) or, when name is
// null, by number counting from 0. Returns the entry's name inside the
// directory, or null; offset and size (either may be null) are set, 0 when
// not found.
const char *BIG_findentry(const void *archive, size_t length, const char *name,
                          int32_t number, uint32_t *offset, uint32_t *size);
// The same, reporting a missing entry through ERROR_hook while
// BIG_reporterrors is set.
const char *BIG_locateentry(const void *archive, size_t length, const char *name,
                            int32_t number, uint32_t *offset, uint32_t *size);

// Offset of the named member, 0 when the name is null or missing.
uint32_t BIG_entryoffset(const void *archive, size_t length, const char *name);
// Address of the named member's bytes, null when missing (reported as
// BIG_locateentry does). size, when given, receives the member's size.
const uint8_t *BIG_locatedata(const void *archive, size_t length, const char *name,
                              uint32_t *size = nullptr);
// Address of entry number's bytes, null when missing (reported).
const uint8_t *BIG_locatenumber(const void *archive, size_t length, int32_t number,
                                uint32_t *size = nullptr);
// Looks up each name of a comma-separated list and fills one address per name
// (null for a missing one, reported "BIG_locatemany - FILE NOT FOUND '%s'"
// after the lookup's own report). At most maxAddresses are filled; returns
// the number of names in the list. The list is left as it was.
int BIG_locatemany(const void *archive, size_t length, const char *names,
                   const uint8_t **addresses, int maxAddresses);
// Copies the name of entry number into buffer (bufferSize bytes, always
// terminated); an empty text when there is none. Returns buffer.
char *BIG_entryname(const void *archive, size_t length, int32_t number, char *buffer,
                    size_t bufferSize);

// Chunk tables inside loaded data: a 32-bit count at byte 8 and, from byte
// 16, pairs of 32-bit words (four-character identifier, offset from the
// table's start) in the machine's own (little-endian) order. The last pair
// with the identifier wins. Null when absent, when the pairs run past the
// table or when the chunk's offset lies outside it.
const uint8_t *findchunk(const void *table, size_t length, uint32_t id);

// The four-character identifier of a chunk, as the chunk table stores it
// ("!pal" -> the word whose bytes in memory are '!', 'p', 'a', 'l').
constexpr uint32_t BIG_chunkid(const char (&id)[5]) {
  return uint32_t(uint8_t(id[0])) | (uint32_t(uint8_t(id[1])) << 8) |
         (uint32_t(uint8_t(id[2])) << 16) | (uint32_t(uint8_t(id[3])) << 24);
}
