// Shape files: layouts, frame lookup, colour tables, packed frames, copies,
// and files that lie.
#include <random>

#include "gfx/shapes/shape_check.h"
#include "gfx/shapes/shape_file.h"
#include "pack/pack.h"
#include "shapes_fixture.h"

extern uint8_t gAnimIn3DMode;

namespace shapes_test {
namespace {

// Frames told apart by their widths 2, 3, 4, ...
std::vector<ShapeImageSpec> Frames(int count) {
  // Lookups count frames from 1, so frame k is element k - 1 here and is k + 1 pixels wide: frame
  // 3 comes from i = 2 and has width 4. The width checks in the tests below rest on that.
  std::vector<ShapeImageSpec> f;
  for (int i = 0; i < count; ++i) f.push_back(SampleFrame8(2 + i, 2, i));
  return f;
}

class ShapeFileTest : public ShapesTest {};

// One file per layout goes through Load and then through each frame number it holds, so both the
// count and the mapping from number to image are tested. A file that fits no layout still loads;
// the refusal comes when a frame is asked for.
TEST_F(ShapeFileTest, LayoutsFindTheirFramesAndClampTheNumber) {
  const Bytes pal = ClutChunk(42, SamplePalette());
  const Bytes name(20, 0);
  struct Case {
    const char *what;
    Bytes file;
    uint32_t frames;
  };
  const Case cases[] = {
      {"paired", FramesFile(ShapeLayout::kPaired, Frames(3), pal), 3},
      {"leading chunk", FramesFile(ShapeLayout::kLeadingChunk, Frames(3), pal), 3},
      {"images only", FramesFile(ShapeLayout::kImagesOnly, Frames(3), {}), 3},
      // N = 2 with one image: the paired rule comes first, frame 1 = entry 1.
      {"one pair", ShapeFileBytes({{"NAME", name}, {"0000", ShapeImageBytes(SampleFrame8(2, 2, 0))}}), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Write("f.fsh", c.file);
    ShapeFile file;
    ASSERT_EQ(file.Load(&spec_, "f", 0), 0);
    EXPECT_EQ(file.frameCount, c.frames);
    EXPECT_EQ(file.frameRate, 0xF0000);
    // One brush serves all lookups of a case, so the valid = 0 expected at the end must be written
    // by the refused lookup itself: the frames before it left 1.
    Brush b{};
    for (uint32_t k = 1; k <= c.frames; ++k) {
      ASSERT_EQ(file.GetFrameBrush(k, &b), 0);
      EXPECT_EQ(b.width, int(k) + 1);
      EXPECT_EQ(b.valid, 1);
    }
    ASSERT_EQ(file.GetFrameBrush(99, &b), 0);  // clamped to the last frame
    EXPECT_EQ(b.width, int(c.frames) + 1);
    // Clamping works at the top end alone: 0 is refused rather than taken as frame 1.
    EXPECT_EQ(file.GetFrameBrush(0, &b), kShapeFileNoFrame);
    EXPECT_EQ(b.valid, 0);
  }
  // Two images and three chunks fit no layout.
  Write("g.fsh", ShapeFileBytes({{"0000", ShapeImageBytes(SampleFrame8(2, 2, 0))},
                                 {"NAME", name},
                                 {"NAME", name},
                                 {"NAME", name},
                                 {"0001", ShapeImageBytes(SampleFrame8(3, 2, 0))}}));
  ShapeFile other;
  ASSERT_EQ(other.Load(&spec_, "g", 0), 0);
  Brush b{};
  EXPECT_EQ(other.GetFrameBrush(1, &b), kShapeFileNoFrame);
}

// The same ShapeFile takes one load after another, so each Load has to replace what the former one
// left, and a failed one must drop it: dataHandle is 0 after "bad" although "packed" had loaded
// just before.
TEST_F(ShapeFileTest, NamesSignaturesAndPackedFiles) {
  const Bytes good = FramesFile(ShapeLayout::kImagesOnly, Frames(1), {});
  Write("plain.fsh", good);
  Write("plain.dat", good);
  Write("packed.fsh", PackData(0x10, good));
  Bytes bad = good;
  std::memcpy(bad.data(), "SHPX", 4);
  Write("bad.fsh", bad);
  ShapeFile f;
  EXPECT_EQ(f.Load(&spec_, "plain", 0), 0);       // ".fsh" added
  EXPECT_EQ(f.Load(&spec_, "plain.dat", 0), 0);   // used as it is
  EXPECT_EQ(f.Load(&spec_, "packed", 0), 0);      // unpacked in memory
  EXPECT_EQ(f.dataSize, good.size());
  Brush b{};
  EXPECT_EQ(f.GetFrameBrush(1, &b), 0);
  EXPECT_EQ(f.Load(&spec_, "bad", 0), kShapeFileLoadFailed);
  EXPECT_EQ(f.dataHandle, 0u);
  EXPECT_EQ(LoadShapeFileData(&spec_, "bad", 0), 0u);
  EXPECT_EQ(f.Load(&spec_, std::string(126, 'a').c_str(), 0), kShapeFileLoadFailed);  // no room for ".fsh"
  // The fatal form reports the signature it found.
  EXPECT_EQ(LoadShapeFileDataEx(&spec_, "bad", 0, 1), 0u);
  // SetUp emptied gReports, so a count of one also shows that the failed loads before the fatal
  // one made no report.
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_NE(gReports[0].find("FOUND SHPX"), std::string::npos);
}

TEST_F(ShapeFileTest, EightBitFramesTakeTheLastPaletteOrTheirOwn) {
  // Each table repeats one colour through its 256 entries, so reading entry 0 is enough to tell
  // which table a frame was given.
  const Bytes first = ClutChunk(42, std::vector<uint32_t>(256, 0xFF111111));
  const Bytes last = ClutChunk(42, std::vector<uint32_t>(256, 0xFF222222));
  ShapeImageSpec own = SampleFrame8(3, 3, 0);
  // The frame's own table is a chunk 41 where the file's are 42, so the type of the table in the
  // brush shows which one was taken.
  own.clut = ClutChunk(41, SamplePalette());
  Write("p.fsh", ShapeFileBytes({{"!pal", first},
                                 {"0000", ShapeImageBytes(SampleFrame8(2, 2, 0))},
                                 {"!pal", last},
                                 {"0001", ShapeImageBytes(own)}}));
  ShapeFile f;
  ASSERT_EQ(f.Load(&spec_, "p", 0), 0);
  Brush b{};
  ASSERT_EQ(f.GetFrameBrush(1, &b), 0);
  ASSERT_NE(b.clut, nullptr);
  uint32_t e;
  std::memcpy(&e, b.clut->data(), 4);
  EXPECT_EQ(e, 0xFF222222u);                 // searched from the end
  EXPECT_EQ(SHAPE_clut(b.image), b.clut);    // and chained to the frame
  ASSERT_EQ(f.GetFrameBrush(2, &b), 0);
  EXPECT_EQ(b.clut->type(), SHAPE_CLUT_565);  // its own table wins
}

// Of the four runs, only the one with straight colours and the 3D mode off expects entry 5 to
// change. Its 0x80FF8040 has alpha 0x80, so FF, 80 and 40 become FF*80/FF = 80, 80*80/FF = 40 and
// 40*80/FF = 20 (hex, rounded): 0x80804020. The other three expect the stored value.
TEST_F(ShapeFileTest, PackedFramesAreCopiedPlainWithPremultipliedColours) {
  std::vector<uint32_t> colours = SamplePalette();
  colours[5] = 0x80FF8040;  // half transparent
  ShapeImageSpec packed = SampleFrame8(16, 8, 5);
  packed.packMethod = 0x4A;
  packed.flags = 0x4000;
  for (bool straight : {true, false}) {
    for (uint8_t mode3d : {0, 1}) {
      SCOPED_TRACE(std::to_string(straight) + " " + std::to_string(mode3d));
      Write("k.fsh", FramesFile(ShapeLayout::kPaired, {packed}, ClutChunk(42, colours, straight)));
      ShapeFile f;
      ASSERT_EQ(f.Load(&spec_, "k", 0), 0);
      gAnimIn3DMode = mode3d;
      Brush b{};
      ASSERT_EQ(f.GetFrameShape(1, &b, 0, 1), 0);
      gAnimIn3DMode = 0;
      EXPECT_EQ(b.packed, 0);
      EXPECT_EQ(b.transparent, 1);
      ASSERT_EQ(BrushLock(&b), 0);
      EXPECT_EQ(b.image->type(), SHAPE_TYPE_8);
      EXPECT_EQ(0, std::memcmp(b.image->data(), packed.pixels.data(), packed.pixels.size()));
      ASSERT_NE(b.clut, nullptr);
      uint32_t e;
      std::memcpy(&e, b.clut->data() + 4 * 5, 4);
      EXPECT_EQ(e, straight && !mode3d ? 0x80804020u : 0x80FF8040u);
      std::memcpy(&e, b.clut->data() + 4 * 7, 4);
      EXPECT_EQ(e, SamplePaletteEntry(7));  // opaque entries stay
      BrushFree(&b);
      // Handed out twice, the frame is still transparent.
      ASSERT_EQ(f.GetFrameBrush(1, &b), 0);
      // This lookup hands out the file's own frame, which is still packed: the earlier copy was
      // unpacked into its handle and left the file's bytes as they were.
      EXPECT_EQ(b.transparent, 1);
      EXPECT_EQ(b.packed, kBrushPacked);
    }
  }
}

// Calls that pass 1 start from a brush without a handle, those that pass 0 hand in one that holds
// a frame. 40 x 40 pixels at 8 bits need 1600 bytes and 4 x 4 need 16, so the big handle can take
// the small frame but not the other way round.
TEST_F(ShapeFileTest, FrameCopiesReuseALargeEnoughHandle) {
  Write("r.fsh", FramesFile(ShapeLayout::kImagesOnly, {SampleFrame8(40, 40, 0), SampleFrame8(4, 4, 0)}, {}));
  ShapeFile f;
  ASSERT_EQ(f.Load(&spec_, "r", 0), 0);
  Brush b{};
  ASSERT_EQ(f.GetFrameShape(1, &b, 0, 1), 0);
  const JW_Handle big = b.imageHandle;
  ASSERT_EQ(f.GetFrameShape(2, &b, 0, 0), 0);
  EXPECT_EQ(b.imageHandle, big);  // reused
  EXPECT_EQ(b.width, 4);
  BrushFree(&b);
  ASSERT_EQ(f.GetFrameShape(2, &b, 0, 1), 0);
  const uint32_t small = JW_MemGetHandleSize(b.imageHandle);
  ASSERT_EQ(f.GetFrameShape(1, &b, 0, 0), 0);
  // The sizes are compared, not the handles, because a number given back can be handed out again
  // to the replacement.
  EXPECT_GT(JW_MemGetHandleSize(b.imageHandle), small);  // too small: replaced
  EXPECT_EQ(b.width, 40);
  BrushFree(&b);
}

// The three-frame files differ in layout but must give the same count. Looking up the last frame
// then ties the count to an image: with 3 frames its width must be 4.
TEST_F(ShapeFileTest, StreamedFilesCountTheirFrames) {
  const Bytes pal = ClutChunk(42, SamplePalette());
  struct Case {
    Bytes file;
    uint32_t frames;
  };
  const Case cases[] = {
      {FramesFile(ShapeLayout::kLeadingChunk, Frames(3), pal), 3},
      {FramesFile(ShapeLayout::kImagesOnly, Frames(3), {}), 3},
      {FramesFile(ShapeLayout::kPaired, Frames(3), {}), 3},
      {FramesFile(ShapeLayout::kImagesOnly, Frames(1), {}), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.frames);
    Write("s.fsh", c.file);
    StreamShapeFile f;
    ASSERT_EQ(f.Load(&spec_, "s.fsh", 0), 0);
    EXPECT_EQ(f.frameCount, c.frames);
    EXPECT_EQ(f.file, 0);  // everything read: closed
    Brush b{};
    EXPECT_EQ(f.GetFrameBrush(c.frames, &b), 0);
    EXPECT_EQ(b.width, int(c.frames) + 1);
  }
}

// Files whose directory, offsets, chains or packed sizes lie.
TEST_F(ShapeFileTest, LyingFilesGiveStatuses) {
  // The offsets patched below: the entry count is at byte 8, the directory starts at 16, and each
  // 8-byte entry keeps its image offset in its last four bytes, so at 20 for entry 0 and at 28 for
  // entry 1.
  const Bytes good = FramesFile(ShapeLayout::kImagesOnly, Frames(2), {});
  auto put32 = [](Bytes b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  const uint32_t entry0 = [&] {
    uint32_t v;
    std::memcpy(&v, good.data() + 20, 4);
    return v;
  }();
  ShapeImageSpec chained = SampleFrame8(2, 2, 0);
  chained.clut = ClutChunk(42, SamplePalette());
  Bytes badChain = FramesFile(ShapeLayout::kImagesOnly, {chained}, {});
  // With one entry the directory ends at 16 + 8 = 24, where the image starts.
  const uint32_t img = 24;
  // The three bytes after the type are the link to the next block of the chain, low byte first;
  // here it becomes 0x7FFFF0, about 8 million bytes on and far past the file's end.
  badChain[img + 1] = 0xF0, badChain[img + 2] = 0xFF, badChain[img + 3] = 0x7F;
  ShapeImageSpec packed = SampleFrame8(16, 8, 0);
  packed.packMethod = 0x10;
  Bytes badPacked = FramesFile(ShapeLayout::kImagesOnly, {packed}, {});
  // Byte 4 of the packed data, after the 16-byte image header. Flipping a bit changes the size
  // whatever was stored there.
  badPacked[img + 16 + 4] ^= 0x10;  // unpacked size no longer the image's
  Bytes tall = good;
  // The height is the 16-bit word at offset 6, low byte first, so it becomes 0x7FFF = 32767 rows.
  tall[entry0 + 6] = 0xFF, tall[entry0 + 7] = 0x7F;  // rows past the file
  struct Case {
    const char *what;
    Bytes file;
    int16_t load, frame;
  };
  // A damaged directory is refused by Load, a damaged image when its frame is asked for; hence the
  // two statuses. The truncated file keeps 12 bytes, which end right after the entry count.
  const Case cases[] = {
      {"entry count", put32(good, 8, 0x10000000), kShapeFileDamaged, 0},
      // One image left: N = 2F, and frame 1 is the broken entry 1.
      {"entry offset", put32(good, 28, 0x7FFFFFF0), 0, kShapeFileDamaged},
      {"offset into the directory", put32(good, 28, 4), 0, kShapeFileDamaged},
      {"chain", badChain, 0, kShapeFileDamaged},
      {"packed size", badPacked, 0, kShapeFileDamaged},
      {"height", tall, 0, kShapeFileDamaged},
      {"truncated", Bytes(good.begin(), good.begin() + 12), kShapeFileDamaged, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Write("l.fsh", c.file);
    ShapeFile f;
    ASSERT_EQ(f.Load(&spec_, "l", 0), c.load);
    if (c.load != 0) continue;
    Brush b{};
    EXPECT_EQ(f.GetFrameShape(1, &b, 0, 1), c.frame);
    if (c.frame != 0) {
      EXPECT_EQ(b.valid, 0);
    }
    BrushFree(&b);
  }
}

// Frames that would lead a reader out of the file: a colour table cut by
// the file's end (its frame still pointing at it), and a frame without
// pixels (no room for the header of its copy).
TEST_F(ShapeFileTest, FramesLeadingOutsideTheFileAreRefused) {
  for (const char *name : {"cut_clut.fsh", "empty_frame.fsh"}) {
    SCOPED_TRACE(name);
    Write("x.fsh", Fixture(name));
    ShapeFile f;
    ASSERT_EQ(f.Load(&spec_, "x", 0), 0);
    ASSERT_EQ(f.frameCount, 1u);
    Brush b{};
    EXPECT_EQ(f.GetFrameBrush(1, &b), kShapeFileDamaged);
    EXPECT_EQ(b.valid, 0);
    EXPECT_EQ(f.GetFrameShape(1, &b, 0, 1), kShapeFileDamaged);
    EXPECT_EQ(b.valid, 0);
    EXPECT_EQ(b.imageHandle, 0u);
  }
  // The same frame held in a handle of its own is not locked for drawing.
  const Bytes cut = Fixture("cut_clut.fsh");
  // Leaving off 24 bytes (the header and one entry) makes the handle start with the image itself.
  // The brush is filled in by hand, so the checks of GetFrameShape are skipped and BrushLock must
  // find the cut table alone.
  JW_Handle h = JW_MemNewHandle(uint32_t(cut.size() - 24), 0);
  std::memcpy(JW_MemLockHandle(h), cut.data() + 24, cut.size() - 24);
  JW_MemUnlockHandle(h);
  Brush b{};
  b.valid = 1;
  b.depth = 8;
  b.width = b.height = 3;
  b.imageHandle = h;
  EXPECT_EQ(BrushLock(&b), kBrushLockFailed);
  EXPECT_EQ(b.image, nullptr);
  // The refused lock must also undo its own hold on the handle.
  EXPECT_EQ(JW_MemLockCount(h), 0);
  BrushFree(&b);
}

// A mutated file either refuses a frame, or hands out one whose pixels and
// colour table lie inside what was loaded (the frame's own bytes, or its
// copy's handle), and whose draw stays inside its window.
TEST_F(ShapeFileTest, MutatedSampleFilesNeverReadOutside) {
  std::mt19937 random(16);
  WINDOW *w = Window(24, 24, 32);
  JW_GraphicsWorld world{};
  world.window = w;
  int handedOut = 0, refused = 0;
  for (const ArtFile &a : SampleArtFiles()) {
    if (a.name.find(".fsh") == std::string::npos) continue;
    for (int round = 0; round < 150; ++round) {
      Bytes m = a.bytes;
      // One to four bytes are overwritten, and each tenth round also cuts the file to a random
      // shorter length, possibly 0.
      for (int k = 0; k < 1 + round % 4; ++k) m[random() % m.size()] = uint8_t(random());
      if (round % 10 == 9) m.resize(random() % m.size());
      Write("m.fsh", m);
      ShapeFile f;
      if (f.Load(&spec_, "m", 0) != 0) continue;
      // A mutated count can be huge, so at most 7 frames are tried.
      for (uint32_t k = 1; k <= f.frameCount && k < 8; ++k) {
        Brush b{};
        const int16_t status = f.GetFrameBrush(k, &b);
        if (status != 0) {
          EXPECT_TRUE(status == kShapeFileNoFrame || status == kShapeFileNotImage || status == kShapeFileDamaged)
              << status;
          EXPECT_EQ(b.valid, 0);
          ++refused;
          continue;
        }
        ++handedOut;
        const uint8_t *begin = f.data, *end = f.data + f.dataSize;
        ASSERT_GE(b.image->bytes(), begin);
        EXPECT_TRUE(b.width > 0 && b.height > 0);
        // A packed frame's pixels do not lie in the file as such, so its full size is checked once
        // it is unpacked, in the copy below.
        if (!(b.image->type() & SHAPE_PACKED)) {
          EXPECT_LE(size_t(SHAPE_size(b.image)), size_t(end - b.image->bytes()));
        }
        if (const SHAPE *clut = b.clut ? b.clut : SHAPE_clut(b.image)) {
          EXPECT_TRUE(clut->bytes() >= begin && ShapeClutBytes(clut) <= size_t(end - clut->bytes()));
        }
        if (f.GetFrameShape(k, &b, 0, 1) == 0) {
          ASSERT_EQ(BrushLock(&b), 0);
          const size_t room = JW_MemGetHandleSize(b.imageHandle);
          EXPECT_LE(size_t(SHAPE_size(b.image)), room);
          const SHAPE *clut = nullptr;
          EXPECT_TRUE(ShapeChainFits(b.image, room, &clut));
          BrushUnlock(&b);
          BrushDraw(&b, &world, 12, 12);
        }
        BrushFree(&b);
      }
    }
  }
  // Both counters must have moved, or the loop would pass without having tested one of the two
  // outcomes.
  EXPECT_GT(handedOut, 0);
  EXPECT_GT(refused, 0);
}

// Brush files that lie: a failed load leaves an invalid brush; one that
// loads draws inside its window.
TEST_F(ShapeFileTest, MutatedBrushFilesLoadOrStayInvalid) {
  std::mt19937 random(108);
  WINDOW *w = Window(32, 32, 32);
  JW_GraphicsWorld world{};
  world.window = w;
  for (const ArtFile &a : SampleArtFiles()) {
    if (a.name.rfind("button", 0) != 0) continue;
    for (int round = 0; round < 300; ++round) {
      Bytes m = a.bytes;
      for (int k = 0; k < 1 + round % 4; ++k) m[random() % m.size()] = uint8_t(random());
      if (round % 10 == 9) m.resize(random() % m.size());
      Write("m.fsh", m);
      Brush b{};
      // Even rounds load with no flag and odd ones with kBrushUnpackNow, so both ways of loading
      // meet damaged files.
      if (BrushLoad(&b, &spec_, "m", round % 2 ? kBrushUnpackNow : 0, 0, 0, 0) != 0) {
        EXPECT_EQ(b.valid, 0);
        EXPECT_EQ(b.imageHandle | b.packedHandle, 0u);
        continue;
      }
      BrushDraw(&b, &world, 16, 16);
      BrushFree(&b);
    }
  }
}

}  // namespace
}  // namespace shapes_test
