// Mutation loop: valid packed members and archives, damaged a few thousand
// ways, must never make a decoder or a lookup read or write outside its
// buffers (the sanitizer build turns any such access into a failure). Every
// buffer here is exactly as large as the call is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pack/pack.h"
#include "samples.h"
#include "sys/archive/bigfile.h"
#include "sys/archive/unpack.h"

namespace {

using Bytes = std::vector<uint8_t>;
using archive_test::Rng;

void Mutate(Bytes &b, Rng &r) {
  const int edits = 1 + static_cast<int>(r.Below(4));
  for (int e = 0; e < edits; ++e) {
    const uint32_t kind = r.Below(6);
    if (b.empty()) {
      b.push_back(static_cast<uint8_t>(r.Next()));
      continue;
    }
    const size_t at = r.Below(static_cast<uint32_t>(b.size()));
    switch (kind) {
      case 0: b[at] ^= static_cast<uint8_t>(1u << r.Below(8)); break;
      case 1: b[at] = static_cast<uint8_t>(r.Next()); break;
      case 2: b.resize(at); break;
      case 3: b.insert(b.begin() + static_cast<long>(at), static_cast<uint8_t>(r.Next())); break;
      case 4: b.erase(b.begin() + static_cast<long>(at)); break;
      default: b[at] = static_cast<uint8_t>(r.Below(2) ? 0xFF : 0x00); break;
    }
  }
}

// Decodes into a destination of the size a loader would allocate (capped, so
// a huge claimed size meets a small destination and must be refused).
void TryUnpack(const Bytes &packed) {
  const uint32_t u = unpackedsize(packed.data(), packed.size());
  Bytes out(std::min<size_t>(UNPACK_destsize(u), 1 << 16));
  const uint32_t got = unpackdata(packed.data(), packed.size(), out.data(), out.size());
  if (got != 0) {
    EXPECT_EQ(got, u);
    EXPECT_LE(size_t{got}, out.size());
  }
}

void TryArchive(const Bytes &a) {
  const int32_t report = BIG_reporterrors;
  BIG_reporterrors = 0;
  const uint32_t count = std::min<uint32_t>(BIG_count(a.data(), a.size()), 64);
  uint32_t sum = 0;
  for (uint32_t i = 0; i <= count; ++i) {
    uint32_t size = 0;
    const uint8_t *data = BIG_locatenumber(a.data(), a.size(), static_cast<int32_t>(i), &size);
    if (data == nullptr) continue;
    for (uint32_t k = 0; k < size; ++k) sum += data[k];  // every member byte is inside
    char name[64];
    BIG_entryname(a.data(), a.size(), static_cast<int32_t>(i), name, sizeof name);
    BIG_findentry(a.data(), a.size(), name, 0, nullptr, nullptr);
    TryUnpack(Bytes(data, data + size));
  }
  BIG_findentry(a.data(), a.size(), "not.there", 0, nullptr, nullptr);
  findchunk(a.data(), a.size(), BIG_chunkid("!pal"));
  BIG_reporterrors = report;
  (void)sum;
}

TEST(Mutation, DamagedPackedDataNeverEscapesItsBuffers) {
  const Bytes text = archive_test::TextLike(700, 11);
  const Bytes runs = archive_test::RunHeavy(700, 12);
  std::vector<Bytes> samples;
  for (const uint8_t method : {0x10, 0x30, 0x32, 0x34, 0x46, 0x4A}) {
    samples.push_back(PackData(method, text));
    samples.push_back(PackData(method, runs));
  }
  std::vector<uint16_t> image(16 * 8);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>(i * 517);
  samples.push_back(PackType18(image, 16, 8));

  Rng r(2024);
  for (int i = 0; i < 4000; ++i) {
    Bytes b = samples[r.Below(static_cast<uint32_t>(samples.size()))];
    Mutate(b, r);
    TryUnpack(b);
  }
}

TEST(Mutation, DamagedArchivesNeverEscapeTheirImage) {
  std::vector<ArchiveMember> members;
  for (int i = 0; i < 6; ++i) {
    members.push_back({"member" + std::to_string(i) + ".dat",
                       PackData(i % 2 ? 0x10 : 0x46, archive_test::TextLike(120, 20 + i))});
  }
  std::vector<Bytes> archives(2);
  std::string error;
  ASSERT_TRUE(WriteArchive(ArchiveForm::kFull, members, archives[0], error));
  ASSERT_TRUE(WriteArchive(ArchiveForm::kCompact, members, archives[1], error));

  Rng r(77);
  for (int i = 0; i < 2000; ++i) {
    Bytes a = archives[r.Below(2)];
    // Damage the directory more often than the members: it is what the walk reads.
    if (r.Below(2) == 0 && a.size() > 40) {
      Bytes head(a.begin(), a.begin() + 40);
      Mutate(head, r);
      std::copy(head.begin(), head.begin() + static_cast<long>(std::min<size_t>(head.size(), 40)),
                a.begin());
      if (head.size() < 40) a.resize(a.size() - (40 - head.size()));
    } else {
      Mutate(a, r);
    }
    TryArchive(a);
  }
}

}  // namespace
