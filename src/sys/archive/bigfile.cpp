// Archive directory walk and member lookup. See bigfile.h.
#include "sys/archive/bigfile.h"

#include <cctype>
#include <cstring>

#include "sys/cora/cora_error.h"

// Finds members in an archive image by walking its directory, in which each entry is a big-endian
// offset and size followed by a zero-terminated name. Read turns either of two header kinds into
// one Layout, and BIG_findentry does the walk and the bounds checks for the lookups by name and by
// number. The locate functions add an error report while BIG_reporterrors is nonzero. Returned
// names and data point into the image and last only as long as it does. findchunk stands apart and
// searches a different table, stored in the machine's byte order.
int32_t BIG_reporterrors = 1;

namespace {

constexpr const char *kModule = "\\cora\\cmn\\locatbig";

// The first byte is the most significant: 0x01 0x02 read as two bytes gives 258.
uint32_t Be(const uint8_t *p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

struct Layout {
  int kind = BIG_NONE;
  size_t first = 0;      // first entry
  size_t end = 0;        // end of the directory
  int fieldBytes = 0;    // bytes of offset and of size
  uint32_t count = 0;
};

// A null, short or unknown header gives a Layout of kind BIG_NONE with count 0. The directory's
// end is not compared with length here; BIG_findentry does that before it walks.
Layout Read(const void *archive, size_t length) {
  Layout l;
  const auto *a = static_cast<const uint8_t *>(archive);
  if (a == nullptr) return l;
  if (length >= 16 && std::memcmp(a, "BIGF", 4) == 0) {
    l.kind = BIG_FULL;
    l.first = 16;
    l.count = Be(a + 8, 4);
    l.end = Be(a + 12, 4);
    l.fieldBytes = 4;
  } else if (length >= 6 && a[0] == 0xC0 && a[1] == 0xFB) {
    l.kind = BIG_COMPACT;
    l.first = 6;
    // The stored value counts from byte 4, so 32 puts the directory's end at 36.
    l.end = size_t{Be(a + 2, 2)} + 4;
    l.count = Be(a + 4, 2);
    l.fieldBytes = 3;
  }
  return l;
}

bool SameName(const char *a, const char *b) {
  for (;; ++a, ++b) {
    // The casts are needed because tolower is undefined for negative char values. The shorter
    // name's zero byte ends the comparison, so neither string is read past its end.
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b))) {
      return false;
    }
    if (*a == '\0') return true;
  }
}

}  // namespace

int BIG_kind(const void *archive, size_t length) { return Read(archive, length).kind; }

uint32_t BIG_headersize(const void *archive, size_t length) {
  const Layout l = Read(archive, length);
  return l.kind == BIG_NONE ? 0 : static_cast<uint32_t>(l.end);
}

uint32_t BIG_count(const void *archive, size_t length) { return Read(archive, length).count; }

const char *BIG_findentry(const void *archive, size_t length, const char *name, int32_t number,
                          uint32_t *offset, uint32_t *size) {
  if (offset) *offset = 0;
  if (size) *size = 0;
  const Layout l = Read(archive, length);
  if (l.kind == BIG_NONE || l.end > length || (name == nullptr && number < 0)) {
    return nullptr;
  }
  const auto *a = static_cast<const uint8_t *>(archive);
  // Bytes before the name: 8 in the full kind, 6 in the compact one.
  const size_t fixed = 2 * static_cast<size_t>(l.fieldBytes);
  size_t at = l.first;
  for (int32_t index = 0; at < l.end; ++index) {
    if (l.end - at < fixed + 1) return nullptr;  // entry cut by the directory's end
    const char *entryName = reinterpret_cast<const char *>(a + at + fixed);
    const void *terminator = std::memchr(entryName, 0, l.end - at - fixed);
    if (terminator == nullptr) return nullptr;  // unterminated name
    // With a name given, number is ignored, and the first of several equal names wins.
    const bool match = name != nullptr ? SameName(entryName, name) : index == number;
    if (match) {
      const uint32_t o = Be(a + at, l.fieldBytes);
      const uint32_t s = Be(a + at + l.fieldBytes, l.fieldBytes);
      // The first test keeps the subtraction from going below zero; adding o and s instead could
      // wrap in 32 bits and let a bad member through.
      if (o > length || s > length - o) return nullptr;  // member runs past the archive
      if (offset) *offset = o;
      if (size) *size = s;
      return entryName;
    }
    // An entry at 16 with 8 fixed bytes and a five-character name is followed by one at 5 + 16 + 8
    // + 1 = 30.
    at = static_cast<size_t>(static_cast<const char *>(terminator) - entryName) + at + fixed + 1;
  }
  return nullptr;
}

const char *BIG_locateentry(const void *archive, size_t length, const char *name,
                            int32_t number, uint32_t *offset, uint32_t *size) {
  const char *entry = BIG_findentry(archive, length, name, number, offset, size);
  if (entry == nullptr && BIG_reporterrors) {
    ERROR_file = kModule;
    if (name != nullptr) {
      ERROR_line = 239;
      ERROR_hook("BIG_locateentry: ENTRY \"%.255s\" NOT FOUND\n", name);
    } else {
      ERROR_line = 241;
      ERROR_hook("BIG_locateentry: ENTRY #%d NOT FOUND\n", static_cast<int>(number));
    }
  }
  return entry;
}

uint32_t BIG_entryoffset(const void *archive, size_t length, const char *name) {
  uint32_t offset = 0;
  if (name == nullptr) return 0;
  BIG_findentry(archive, length, name, 0, &offset, nullptr);
  return offset;
}

const uint8_t *BIG_locatedata(const void *archive, size_t length, const char *name,
                              uint32_t *size) {
  uint32_t offset = 0;
  // On a miss BIG_findentry has set size to 0, but a null name returns before that and leaves size
  // untouched.
  if (name == nullptr || BIG_locateentry(archive, length, name, 0, &offset, size) == nullptr) {
    return nullptr;
  }
  return static_cast<const uint8_t *>(archive) + offset;
}

const uint8_t *BIG_locatenumber(const void *archive, size_t length, int32_t number,
                                uint32_t *size) {
  uint32_t offset = 0;
  if (BIG_locateentry(archive, length, nullptr, number, &offset, size) == nullptr) {
    return nullptr;
  }
  return static_cast<const uint8_t *>(archive) + offset;
}

// Returns how many names the list holds, found or not, even beyond maxAddresses: "a,,b" gives 3.
// Names not found store null, so positions in addresses match the list.
int BIG_locatemany(const void *archive, size_t length, const char *names,
                   const uint8_t **addresses, int maxAddresses) {
  if (names == nullptr) return 0;
  int n = 0;
  const char *p = names;
  for (;;) {
    const char *comma = std::strchr(p, ',');
    const size_t len = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
    char name[260];
    const size_t copy = len < sizeof name - 1 ? len : sizeof name - 1;
    std::memcpy(name, p, copy);
    name[copy] = '\0';
    // A name of 260 characters or more counts as not found, since its cut copy could match a
    // different member.
    const uint8_t *data = len < sizeof name ? BIG_locatedata(archive, length, name) : nullptr;
    if (data == nullptr && BIG_reporterrors) {
      ERROR_file = kModule;
      ERROR_line = 457;
      ERROR_hook("BIG_locatemany - FILE NOT FOUND '%.255s'\n", name);
    }
    if (addresses != nullptr && n < maxAddresses) addresses[n] = data;
    ++n;
    if (comma == nullptr) break;
    p = comma + 1;
  }
  return n;
}

char *BIG_entryname(const void *archive, size_t length, int32_t number, char *buffer,
                    size_t bufferSize) {
  if (buffer == nullptr || bufferSize == 0) return buffer;
  buffer[0] = '\0';
  const char *entry = BIG_findentry(archive, length, nullptr, number, nullptr, nullptr);
  if (entry != nullptr) {
    const size_t len = std::strlen(entry);  // terminated inside the directory
    const size_t copy = len < bufferSize - 1 ? len : bufferSize - 1;
    std::memcpy(buffer, entry, copy);
    buffer[copy] = '\0';
  }
  return buffer;
}

const uint8_t *findchunk(const void *table, size_t length, uint32_t id) {
  const auto *t = static_cast<const uint8_t *>(table);
  if (t == nullptr || length < 16) return nullptr;
  auto word = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, t + at, 4);  // the machine's own order
    return v;
  };
  const uint32_t count = word(8);
  // Dividing avoids the overflow that multiplying a huge count could cause. A length of 48 allows
  // (48 - 16) / 8 = 4 entries, which keeps the reads below inside the table.
  if (count > (length - 16) / 8) return nullptr;
  // Searches from the last entry to the first, so the later of two equal ids wins. The test comes
  // before the decrement, which lets the unsigned index reach 0 and stop.
  for (uint32_t i = count; i-- > 0;) {
    if (word(16 + 8 * size_t{i}) == id) {
      const uint32_t offset = word(20 + 8 * size_t{i});
      return offset < length ? t + offset : nullptr;
    }
  }
  return nullptr;
}
