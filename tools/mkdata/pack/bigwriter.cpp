// Archive writer for both directory forms. All numbers big-endian.
//
// "BIGF": magic, archive size, entry count, end of the directory, then per
// entry offset (4), size (4), zero-terminated name.
// 0xC0FB: magic, end of the directory minus 4 (2), entry count (2), then per
// entry offset (3), size (3), zero-terminated name.
#include <cctype>
#include <fstream>
#include <set>

#include "pack/pack.h"

namespace {

// Builds an archive in memory, then optionally writes it to disk. Names are checked and the
// directory measured first, offsets follow from the member sizes, and the buffer is filled only
// once the form's limits hold. WriteArchiveFile opens its file after that, so a rejected member
// list leaves an existing file alone. PutBe overwrites in place and never grows the buffer, which
// must already reach at + bytes.
void PutBe(std::vector<uint8_t> &out, size_t at, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[at++] = static_cast<uint8_t>(value >> (8 * i));
  }
}

}  // namespace

bool WriteArchive(ArchiveForm form, const std::vector<ArchiveMember> &members,
                  std::vector<uint8_t> &archive, std::string &error) {
  const bool full = form == ArchiveForm::kFull;
  const size_t fieldBytes = full ? 4 : 3;
  const size_t headerBytes = full ? 16 : 6;

  std::set<std::string> names;
  size_t directoryEnd = headerBytes;
  for (const auto &m : members) {
    if (m.name.empty() || m.name.find('\0') != std::string::npos) {
      error = "a member has no name or a zero byte in its name";
      return false;
    }
    // Only the comparison uses lower case, so "A.fsh" and "a.fsh" clash; the directory keeps the
    // name as given.
    std::string folded;
    for (const char c : m.name) {
      folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (!names.insert(folded).second) {
      error = "member " + m.name + " is given twice";
      return false;
    }
    directoryEnd += 2 * fieldBytes + m.name.size() + 1;
  }
  const uint64_t fieldLimit = full ? 0xFFFFFFFFull : 0xFFFFFFull;
  if (!full && (members.size() > 0xFFFF || directoryEnd - 4 > 0xFFFF)) {
    error = "too many members for a compact archive";
    return false;
  }

  // Rounds up to a multiple of 4: in the full form one member "a.fsh" ends the directory at 16 + 8
  // + 6 = 30, so its data start at 32.
  size_t total = (directoryEnd + 3) & ~size_t{3};
  std::vector<size_t> offsets;
  for (const auto &m : members) {
    offsets.push_back(total);
    // An empty member adds nothing, so it shares its offset with the next one.
    total += (m.data.size() + 3) & ~size_t{3};
  }
  // No offset or size exceeds total, so this one test covers each field written below.
  if (total > fieldLimit) {
    error = "the members do not fit this archive form";
    return false;
  }

  // The zero fill supplies the name terminators and the padding, which the copying below merely
  // steps over.
  archive.assign(total, 0);
  if (full) {
    archive[0] = 'B';
    archive[1] = 'I';
    archive[2] = 'G';
    archive[3] = 'F';
    PutBe(archive, 4, total, 4);
    PutBe(archive, 8, members.size(), 4);
    PutBe(archive, 12, directoryEnd, 4);
  } else {
    archive[0] = 0xC0;
    archive[1] = 0xFB;
    PutBe(archive, 2, directoryEnd - 4, 2);
    PutBe(archive, 4, members.size(), 2);
  }
  size_t at = headerBytes;
  for (size_t i = 0; i < members.size(); ++i) {
    const auto &m = members[i];
    PutBe(archive, at, offsets[i], static_cast<int>(fieldBytes));
    PutBe(archive, at + fieldBytes, m.data.size(), static_cast<int>(fieldBytes));
    at += 2 * fieldBytes;
    std::copy(m.name.begin(), m.name.end(), archive.begin() + static_cast<std::ptrdiff_t>(at));
    at += m.name.size() + 1;
    std::copy(m.data.begin(), m.data.end(),
              archive.begin() + static_cast<std::ptrdiff_t>(offsets[i]));
  }
  return true;
}

bool WriteArchiveFile(const std::filesystem::path &file, ArchiveForm form,
                      const std::vector<ArchiveMember> &members, std::string &error) {
  std::vector<uint8_t> archive;
  if (!WriteArchive(form, members, archive, error)) return false;
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(archive.data()),
            static_cast<std::streamsize>(archive.size()));
  // Closing flushes the buffer, so the test after it also catches a late write failure.
  out.close();
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}
