/*
 * Builds shape files from the inside out. Images and CLUT chunks share one 16-byte header; an
 * image's bytes are that header, its pixels and perhaps a chained CLUT. ShapeFileBytes reserves
 * the directory, appends the entries' data and fills in each offset as it becomes known.
 * FramesFile and BrushFile just choose the entries and the order in which their data are laid
 * down.
 */
#include "art/shape_writer.h"

#include <cstdio>
#include <cstring>

#include "pack/pack.h"

namespace {

// Keeps the low 16 bits, so a negative anchor is stored in two's complement: -4 becomes FC FF.
void Put16(std::vector<uint8_t> &b, size_t at, int v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
std::vector<uint8_t> Header(uint8_t type, int width, int height) {
  std::vector<uint8_t> h(16, 0);
  h[0] = type;
  Put16(h, 4, width);
  Put16(h, 6, height);
  return h;
}

}  // namespace

ShapeImageSpec PaintedImage(int width, int height, int anchorX, int anchorY,
                            const std::function<uint8_t(int x, int y)> &paint) {
  ShapeImageSpec s;
  s.type = 123;
  s.width = width;
  s.height = height;
  s.anchorX = anchorX;
  s.anchorY = anchorY;
  s.flags = 0x4000;
  // The cast comes before the multiplication, so the product is worked out as size_t and not as
  // int.
  s.pixels.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) s.pixels.push_back(paint(x, y));
  return s;
}

std::vector<uint8_t> ClutChunk(uint8_t type, const std::vector<uint32_t> &entries, bool straight) {
  // Bytes per entry; a type other than 42 or 36 is written as 565. The whole chunk is 1040 bytes
  // for type 42, 784 for 36 and 528 for 41.
  const size_t entry = type == 42 ? 4 : type == 36 ? 3 : 2;
  std::vector<uint8_t> c = Header(type, 256, 1);
  if (straight) Put16(c, 12, 0x8000);
  // Entries the caller leaves out stay zero, which in type 42 is fully transparent. Those past 256
  // are ignored.
  c.resize(16 + 256 * entry, 0);
  for (size_t i = 0; i < entries.size() && i < 256; ++i) {
    const uint32_t e = entries[i];
    uint8_t *p = c.data() + 16 + i * entry;
    if (type == 42) {
      std::memcpy(p, &e, 4);
    } else if (type == 36) {
      p[0] = uint8_t(e), p[1] = uint8_t(e >> 8), p[2] = uint8_t(e >> 16);
    } else {
      // Keeps the top 5, 6 and 5 bits and drops alpha: 0xFF649B32 becomes 0x64C6.
      const uint16_t v = uint16_t(((e >> 19) & 31) << 11 | ((e >> 10) & 63) << 5 | ((e >> 3) & 31));
      std::memcpy(p, &v, 2);
    }
  }
  return c;
}

std::vector<uint8_t> ShapeImageBytes(const ShapeImageSpec &s) {
  std::vector<uint8_t> out = Header(s.type, s.width, s.height);
  Put16(out, 8, s.anchorX);
  Put16(out, 10, s.anchorY);
  // Home x has the low 12 bits and the flags the top four: 5 with 0x4000 gives 0x4005. The mask
  // keeps a negative home x out of the flags.
  Put16(out, 12, (s.homeX & 0xFFF) | (s.flags & 0xF000));
  Put16(out, 14, s.homeY & 0xFFF);
  if (s.packMethod) {
    const std::vector<uint8_t> packed = PackData(s.packMethod, s.pixels);
    if (packed.empty()) return {};
    // Bit 7 marks packed pixels, turning type 123 into 251.
    out[0] = uint8_t(s.type | 0x80);
    out.insert(out.end(), packed.begin(), packed.end());
  } else {
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  }
  if (!s.clut.empty()) {
    // Pads to a 4-byte boundary before the CLUT: a plain 3 x 3 image of 25 bytes is padded to 28.
    out.resize((out.size() + 3) & ~size_t(3), 0);
    const uint32_t next = uint32_t(out.size());
    // The 24-bit offset of the CLUT counts from the start of this image, not of the file. It stays
    // zero when nothing is chained.
    out[1] = uint8_t(next), out[2] = uint8_t(next >> 8), out[3] = uint8_t(next >> 16);
    out.insert(out.end(), s.clut.begin(), s.clut.end());
  }
  return out;
}

std::vector<uint8_t> ShapeFileBytes(const std::vector<ShapeEntrySpec> &entries, const std::vector<size_t> &order,
                                    const char *signature) {
  const size_t n = entries.size();
  std::vector<uint8_t> out(16 + 8 * n, 0);
  std::memcpy(out.data(), signature, 4);
  Put32(out, 8, uint32_t(n));
  // A given order must name each entry once: one left out keeps offset 0 and loses its data, and
  // one named twice is stored twice.
  std::vector<size_t> sequence = order;
  if (sequence.empty())
    for (size_t i = 0; i < n; ++i) sequence.push_back(i);
  for (size_t i = 0; i < n; ++i) std::memcpy(out.data() + 16 + 8 * i, entries[i].id.c_str(), 4);
  for (size_t i : sequence) {
    out.resize((out.size() + 3) & ~size_t(3), 0);
    // The slot is chosen by the entry's index, not its turn in the sequence, so the directory
    // keeps its order however the data are arranged.
    Put32(out, 20 + 8 * i, uint32_t(out.size()));
    out.insert(out.end(), entries[i].data.begin(), entries[i].data.end());
  }
  // The total size is known just now, after the last entry and its padding.
  Put32(out, 4, uint32_t(out.size()));
  return out;
}

std::vector<uint8_t> FramesFile(ShapeLayout layout, const std::vector<ShapeImageSpec> &frames,
                                const std::vector<uint8_t> &palette) {
  std::vector<ShapeEntrySpec> entries;
  std::vector<size_t> order;
  if (layout == ShapeLayout::kLeadingChunk) entries.push_back({"!pal", palette});
  for (size_t i = 0; i < frames.size(); ++i) {
    if (layout == ShapeLayout::kPaired && i == 0 && !palette.empty()) {
      entries.push_back({"!pal", palette});
    } else if (layout == ShapeLayout::kPaired) {
      // A name chunk: a header whose type byte is 0, then the frame's name.
      std::vector<uint8_t> name(16, 0);
      const std::string text = "frame" + std::to_string(i + 1);
      name.insert(name.end(), text.begin(), text.end());
      name.push_back(0);
      entries.push_back({"NAME", name});
    }
    char id[8];
    // The remainder keeps the identifier at four digits; frame 10000 would be "0000" again.
    std::snprintf(id, sizeof id, "%04zu", i % 10000);
    entries.push_back({id, ShapeImageBytes(frames[i])});
  }
  // The palette's data lie behind the images, so an 8-bit frame can chain it
  // (a chain only runs forwards).
  if (!palette.empty()) {
    // This relies on the palette being entry 0, as both layouts that take one arrange. Three
    // paired frames make six entries, laid down as 1, 2, 3, 4, 5, 0.
    for (size_t i = 1; i < entries.size(); ++i) order.push_back(i);
    order.push_back(0);
  }
  return ShapeFileBytes(entries, order);
}

std::vector<uint8_t> BrushFile(const ShapeImageSpec &image, const std::vector<uint8_t> &palette) {
  // The image is listed first, so the directory's own order already puts the palette behind it.
  std::vector<ShapeEntrySpec> entries = {{"grfx", ShapeImageBytes(image)}};
  if (!palette.empty()) entries.push_back({"!pal", palette});
  return ShapeFileBytes(entries);
}
