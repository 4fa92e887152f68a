// Packers for the game's packed-data methods and the archive writer. The
// game only decodes; these live with the data tool, which makes the packed
// members and archives of the sample data. They are written apart from the
// game's decoders so that the two check each other.
//
// Every packer returns the whole packed block (header included), or an empty
// vector when the data cannot be packed by that method (more than 16 MB, or
// an image that breaks the method's rules).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Method 0x10: LZ77 with literal runs, 128 KB window.
std::vector<uint8_t> PackType10(std::span<const uint8_t> data);

// Method 0x18: a 16-bit (5-6-5) image in 4 x 4 blocks of two colours and
// 2-bit indices. The width must be a multiple of 4; the height may be any
// (the last block row is padded with the image's last row). Lossy: a block of
// at most two colours comes back exactly, others approximately.
std::vector<uint8_t> PackType18(std::span<const uint16_t> pixels, unsigned width,
                                unsigned height);

// Methods 0x30 / 0x32 / 0x34: canonical Huffman with a run escape over the
// bytes (differences = 0), their differences (1) or the differences of the
// differences (2).
std::vector<uint8_t> PackType30(std::span<const uint8_t> data, int differences);

// Method 0x46: byte-pair substitution.
std::vector<uint8_t> PackType46(std::span<const uint8_t> data);

// Method 0x4A: byte runs and nibble-packed bytes.
std::vector<uint8_t> PackType4a(std::span<const uint8_t> data);

// Packs bytes by method code (0x10, 0x30, 0x32, 0x34, 0x46 or 0x4A).
std::vector<uint8_t> PackData(uint8_t method, std::span<const uint8_t> data);

// ---- archives ----------------------------------------------------------------

struct ArchiveMember {
  std::string name;
  std::vector<uint8_t> data;
};

enum class ArchiveForm {
  kFull,     // "BIGF": 32-bit offsets and sizes
  kCompact,  // 0xC0FB: 24-bit offsets and sizes, directory under 64 KB
};

// Lays out an archive: the directory, then each member's bytes on a 4-byte
// boundary. False (with a reason) when the members do not fit the form or a
// name is empty, holds a zero byte or is given twice (case ignored).
bool WriteArchive(ArchiveForm form, const std::vector<ArchiveMember> &members,
                  std::vector<uint8_t> &archive, std::string &error);

// Lays out an archive and writes it as a file, creating its folder.
bool WriteArchiveFile(const std::filesystem::path &file, ArchiveForm form,
                      const std::vector<ArchiveMember> &members, std::string &error);
