// Whole-file loading, shape-file data and the ShapeFile objects.
#include "gfx/shapes/shape_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx/cora/gfx_report.h"
#include "gfx/shapes/bmp_reader.h"
#include "gfx/shapes/shape_convert.h"
#include "gfx/shapes/shape_check.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/archive/archive_mount.h"
#include "sys/archive/bigfile.h"
#include "sys/archive/unpack.h"


// Loads shape files into locked memory blocks and hands out their frames as brushes. The free
// functions read and unpack a whole file and check its directory; ShapeFile keeps the resulting
// block locked from Load to Unload. Both ways of getting a frame go through FindFrame, which turns
// a frame number into a checked image and its colour table: GetFrameBrush lends pointers into the
// block, while GetFrameShape gives the brush an unpacked copy of its own. StreamShapeFile fills
// the same fields through an open file handle and adds a read position, which its Service checks
// before a frame's header is looked at.
ShapeFile gOverlayShapeFiles[3];

namespace {

// Counts the terminating zero, so a path holds at most 127 characters: 127 for a name with a dot,
// 123 for one that gets ".fsh" added.
constexpr size_t kNameBuffer = 128;
constexpr uint32_t kSignatureI = 0x53485049;  // "SHPI"
constexpr uint32_t kSignatureF = 0x53485046;  // "SHPF"
// Used together in StreamShapeFile::Service. With 0x50000 bytes read, an address at offset 0x28000
// starts another read, since 0x28000 + 0x28000 reaches 0x50000; one at offset 0x20000 does not.
constexpr uint32_t kServiceAhead = 0x28000;
constexpr uint32_t kServicePiece = 0x50000;

// The copy allows any alignment and keeps the machine's byte order. Directory counts and offsets
// are read this way, whereas the signature is put together byte by byte with the first byte
// highest.
uint32_t Word(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// ---- whole files ---------------------------------------------------------------

JW_Handle LoadWholeFile(JW_FileSpec *archive, const char *name, uint32_t handleFlags) {
  // Returns an unlocked handle that the caller owns. An empty file gives 0, the same as a failed
  // open, allocation or read.
  JW_FileHandle file = ArchiveOpen(archive, name);
  if (file == 0) return 0;
  JW_Handle handle = 0;
  const int32_t size = ArchiveFileSize(file);
  if (size > 0) handle = JW_MemNewHandle(uint32_t(size), handleFlags);
  if (handle != 0) {
    void *p = JW_MemLockHandle(handle);
    const bool ok = p != nullptr && ArchiveRead(file, p, size) == 0;
    if (p) JW_MemUnlockHandle(handle);
    if (!ok) {
      JW_MemDisposeHandle(handle);
      handle = 0;
    }
  }
  ArchiveClose(file);
  return handle;
}

JW_Handle LoadWholeFileUnpacked(JW_FileSpec *archive, const char *name, uint32_t handleFlags, int fatal) {
  // Whether the file is packed is decided by unpackedsize alone: 0 means the block is handed back
  // as it was read. The caller cannot tell the two cases apart, nor does it need to.
  JW_Handle packed = LoadWholeFile(archive, name, handleFlags);
  if (packed == 0) return 0;
  const uint32_t length = JW_MemGetHandleSize(packed);
  auto *source = static_cast<const uint8_t *>(JW_MemLockHandle(packed));
  const uint32_t unpacked = source ? unpackedsize(source, length) : 0;
  if (unpacked == 0) {
    if (source) JW_MemUnlockHandle(packed);
    return packed;
  }
  // The unpacker gets 1024 bytes of slack, and the same total is passed to it as its limit. A
  // stream of 5000 bytes is unpacked into a block of 6024, which is cut back to 5000 below, so the
  // handle's size is the exact data length that later bounds checks rely on.
  JW_Handle out = JW_MemNewHandle(unpacked + 1024, handleFlags | 2);
  void *dest = out ? JW_MemLockHandle(out) : nullptr;
  if (dest == nullptr) {
    if (out) JW_MemDisposeHandle(out);
    JW_MemDisposeHandle(packed);
    // The fatal argument only adds a report; the result is 0 either way.
    if (fatal) GFX_REPORT("loadpackblocka", "loadpackblocka -- INSUFFICIENT MEMORY TO UNPACK FILE.");
    return 0;
  }
  // A corrupt stream is refused: the caller never sees half-unpacked data.
  const bool ok = unpackdata(source, length, dest, unpacked + 1024) == unpacked;
  JW_MemUnlockHandle(out);
  JW_MemDisposeHandle(packed);
  if (!ok || JW_MemSetHandleSize(out, unpacked, handleFlags) != 0) {
    JW_MemDisposeHandle(out);
    return 0;
  }
  return out;
}

JW_Handle LoadShapeFileDataEx(JW_FileSpec *archive, const char *name, uint32_t handleFlags, int fatal) {
  if (name == nullptr) return 0;
  char path[kNameBuffer];
  const size_t n = std::strlen(name);
  // A dot anywhere in the name, even in a folder part, counts as an extension and keeps ".fsh"
  // from being added.
  const bool dotted = std::strchr(name, '.') != nullptr;
  // The name and the added ".fsh" must fit the buffer; a longer name is refused.
  if (n + (dotted ? 0 : 4) >= sizeof path) return 0;
  std::snprintf(path, sizeof path, dotted ? "%s" : "%s.fsh", name);
  JW_Handle handle = LoadWholeFileUnpacked(archive, path, handleFlags, fatal);
  if (handle == 0) return 0;
  const uint8_t *p = static_cast<const uint8_t *>(JW_MemLockHandle(handle));
  uint32_t signature = 0;
  // The fifth byte stays zero, so the signature can be printed as text in the report.
  char found[5] = {};
  if (p && JW_MemGetHandleSize(handle) >= 4) {
    signature = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    std::memcpy(found, p, 4);
  }
  if (p) JW_MemUnlockHandle(handle);
  if (signature == kSignatureI || signature == kSignatureF) return handle;
  if (fatal)
    GFX_REPORT("loadshape",
               "loadshape - '%s' UNRECOGNIZED SHAPEFILE SIGNITURE.\nFOUND %4.4s. REQUIRES %s.  USE GX TO CONVERT.  "
               "ie GX %s -fsh\n",
               path, found, "SHPI", path);
  JW_MemDisposeHandle(handle);
  return 0;
}

JW_Handle LoadShapeFileData(JW_FileSpec *archive, const char *name, uint32_t handleFlags) {
  return LoadShapeFileDataEx(archive, name, handleFlags, 0);
}

// ---- directory ----------------------------------------------------------------

int32_t ShapeFileEntryCount(const uint8_t *data, size_t length) {
  // The header takes 16 bytes and each directory entry 8, so a block of 40 bytes can hold at most
  // (40 - 16) / 8 = 3 entries. Dividing the length instead of multiplying the count keeps a huge
  // count from overflowing. The limit of 0xFFFF lets the result fit the 16-bit entryCount.
  if (data == nullptr || length < 16) return -1;
  const uint32_t n = Word(data + 8);
  if (n > (length - 16) / 8 || n > 0xFFFF) return -1;
  return int32_t(n);
}

const uint8_t *ShapeFileEntry(const uint8_t *data, size_t length, uint32_t n) {
  const int32_t count = ShapeFileEntryCount(data, length);
  if (count < 0 || n >= uint32_t(count)) return nullptr;
  // The offset is the second word of the 8-byte entry, hence 20 rather than 16. The count check
  // has already shown that this word lies inside the block.
  const uint32_t offset = Word(data + 20 + 8 * size_t{n});
  // At least 16 bytes must remain behind the offset. The subtraction cannot wrap, because a valid
  // count implies a length of 16 or more.
  if (offset < 16 || offset > length - 16) return nullptr;
  return data + offset;
}

uint32_t ShapeFileCountImages(const uint8_t *data, size_t length) {
  const int32_t count = ShapeFileEntryCount(data, length);
  uint32_t images = 0;
  // A damaged directory has a count of -1, so the loop does not run and the result is 0. Entries
  // with a bad offset are passed over, not treated as an error.
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t *e = ShapeFileEntry(data, length, uint32_t(i));
    if (e && ShapeIsImage(reinterpret_cast<const SHAPE *>(e))) ++images;
  }
  return images;
}

bool ShapeIsImage(const SHAPE *shape) {
  if (shape == nullptr) return false;
  // The top bit is masked off so that packed images count too: type 251 is tested as 123.
  switch (shape->type() & 0x7F) {
    case 120: case 121: case 122: case 123: case 125: case 126: case 127: return true;
    default: return false;
  }
}

// ---- unpacking a frame ---------------------------------------------------------

size_t UnpackedShapeBytes(const SHAPE *packed, size_t length, const SHAPE *clut) {
  if (length < SHAPE_HEADERSIZE) return 0;
  const uint32_t unpacked = unpackedsize(packed->data(), length - SHAPE_HEADERSIZE);
  // The stream must unpack to exactly the row bytes times the height. A header whose dimensions
  // disagree with its stream gives 0, which UnpackShapeToHandle reports as damage. The 64-bit
  // product keeps large dimensions from overflowing.
  const int64_t pixels = int64_t(SHAPE_typerowbytes(packed->type(), packed->width())) * packed->height();
  if (unpacked == 0 || int64_t(unpacked) != pixels) return 0;
  // The block gets 4 to 7 bytes more than header, pixels and table together; UnpackShapeToHandle
  // leaves this gap between the pixels and the table.
  const size_t s = unpacked + (clut ? ShapeClutBytes(clut) : 0) + SHAPE_HEADERSIZE;
  return s + s % 4 + 4;
}

int16_t UnpackShapeToHandle(const SHAPE *packed, size_t length, const SHAPE *clut, JW_Handle *handle,
                            uint32_t handleFlags) {
  // The handle passed in is reused when it is large enough and replaced otherwise. On a failure it
  // may still hold a block, which the caller has to dispose of, as GetFrameShape does.
  const size_t size = UnpackedShapeBytes(packed, length, clut);
  if (size == 0) return kShapeFileDamaged;
  const uint8_t *stream = packed->data();
  const size_t streamLength = length - SHAPE_HEADERSIZE;
  const uint32_t unpacked = unpackedsize(stream, streamLength);
  const size_t clutBytes = clut ? ShapeClutBytes(clut) : 0;
  if (*handle != 0 && JW_MemGetHandleSize(*handle) < size) {
    JW_MemDisposeHandle(*handle);
    *handle = 0;
  }
  if (*handle == 0) *handle = JW_MemNewHandleTagged(uint32_t(size), handleFlags, "shpfrDec", __LINE__);
  if (*handle == 0) return kShapeFileNoMemory;
  // A reused block can be larger than asked for, so its real size limits the unpacker and places
  // the table.
  const size_t blockSize = JW_MemGetHandleSize(*handle);
  auto *out = static_cast<SHAPE *>(JW_MemLockHandle(*handle));
  if (out == nullptr) return kShapeFileNoMemory;
  std::memcpy(out->b, packed->b, SHAPE_HEADERSIZE);
  if (unpackdata(stream, streamLength, out->data(), blockSize - SHAPE_HEADERSIZE) != unpacked) {
    JW_MemUnlockHandle(*handle);
    return kShapeFileDamaged;
  }
  out->settype(uint8_t(packed->type() & 0x7F));
  // The copied header still holds the next-chunk offset of the file's layout, which means nothing
  // in this block.
  out->setnext(0);
  // The table goes to the very end of the block, and only after unpacking, so the unpacker cannot
  // write over it. In a block of 6000 bytes a table of 1040 starts at 4960, which becomes the
  // image's next-chunk offset. The table's own offset is cleared to end the chain there.
  if (clutBytes) {
    std::memcpy(out->bytes() + blockSize - clutBytes, clut->bytes(), clutBytes);
    out->setnext(uint32_t(blockSize - clutBytes));
    reinterpret_cast<SHAPE *>(out->bytes() + blockSize - clutBytes)->setnext(0);
  }
  JW_MemUnlockHandle(*handle);
  return kShapeFileOk;
}

// ---- ShapeFile -------------------------------------------------------------------

ShapeFile::ShapeFile() = default;

// Also runs after the StreamShapeFile destructor. By then Forget has cleared the handle, so
// nothing is freed twice.
ShapeFile::~ShapeFile() { ShapeFile::Unload(); }

uint32_t ShapeFile::CountImages() const { return data ? ShapeFileCountImages(data, dataSize) : 0; }

int16_t ShapeFile::Load(JW_FileSpec *archive, const char *name, uint32_t handleFlags) {
  Unload();
  frameRate = 0xF0000;
  const size_t n = name ? std::strlen(name) : 0;
  // The test is case-sensitive and looks only at the last three letters. Such a file becomes a
  // single shape with no directory, which bare_ records so that FindFrame does not look for one.
  if (n >= 3 && std::strcmp(name + n - 3, "bmp") == 0) {
    dataHandle = LoadBmpShape(archive, name, handleFlags, "amask.bmp");
    if (dataHandle == 0) return kShapeFileLoadFailed;
    bare_ = true;
  } else {
    dataHandle = LoadShapeFileData(archive, name, handleFlags);
    if (dataHandle == 0) return kShapeFileLoadFailed;
  }
  dataSize = JW_MemGetHandleSize(dataHandle);
  // The block stays locked while the file is loaded, because brushes from GetFrameBrush point
  // straight into it.
  data = static_cast<uint8_t *>(JW_MemLockHandle(dataHandle));
  if (data == nullptr) {
    JW_MemDisposeHandle(dataHandle);
    dataHandle = 0;
    bare_ = false;
    return kShapeFileLockFailed;
  }
  if (bare_) {
    frameCount = 1;
    entryCount = 1;
    return kShapeFileOk;
  }
  const int32_t count = ShapeFileEntryCount(data, dataSize);
  if (count < 0) {
    Unload();
    return kShapeFileDamaged;
  }
  frameCount = CountImages();
  entryCount = uint16_t(count);
  return kShapeFileOk;
}

// Can be called at any time, also twice or on an empty object. Brushes filled by GetFrameBrush
// point into the freed block afterwards and must not be used.
void ShapeFile::Unload() {
  if (dataHandle) {
    if (data) JW_MemUnlockHandle(dataHandle);
    JW_MemDisposeHandle(dataHandle);
  }
  ShapeFile::Forget();
}

// Only clears the fields: a handle still held here is neither unlocked nor freed, so Unload does
// both first.
void ShapeFile::Forget() {
  dataHandle = 0;
  data = nullptr;
  dataSize = 0;
  frameCount = 0;
  entryCount = 0;
  bare_ = false;
}

// The whole file is in memory after Load, so there is nothing to read.
int16_t ShapeFile::Service(const uint8_t *) { return kShapeFileOk; }

int16_t ShapeFile::FindFrame(uint32_t frame, SHAPE **entry, SHAPE **clut) {
  *entry = nullptr;
  *clut = nullptr;
  if (dataHandle == 0) return kShapeFileNoFrame;
  if (data == nullptr) {
    data = static_cast<uint8_t *>(JW_MemLockHandle(dataHandle));
    if (data == nullptr) return kShapeFileLockFailed;
    dataSize = JW_MemGetHandleSize(dataHandle);
  }
  // Frames count from 1; frame 0 is no frame.
  if (frame == 0 || frameCount == 0) return kShapeFileNoFrame;
  // A number past the end gives the last frame: frame 9 of 5 is frame 5.
  frame = std::min(frame, frameCount);
  const uint8_t *at;
  size_t room;
  if (bare_) {
    // A picture loaded from a BMP file is its one frame.
    at = data;
    room = dataSize;
  } else {
    // The ratio of entries to frames tells the layout. With twice as many entries the images are
    // the second of each pair, so frame 3 is entry 5; with one extra entry that one comes first
    // and frame 3 is entry 3; with equal counts frame 3 is entry 2. Any other ratio has no known
    // layout and gives no frame.
    int64_t index;
    const uint32_t n = entryCount, f = frameCount;
    if (n == 2 * f)
      index = 2 * int64_t(frame) - 1;
    else if (n == f + 1)
      index = frame;
    else if (n == f)
      index = int64_t(frame) - 1;
    else
      return kShapeFileNoFrame;
    at = ShapeFileEntry(data, dataSize, uint32_t(index));
    if (at == nullptr) return kShapeFileDamaged;
    room = dataSize - size_t(at - data);
  }
  // Has to come before the header is read, since a streamed file may not have those bytes in
  // memory yet.
  if (int16_t status = Service(at)) return status;
  // The image is changed in place further down, in its next-chunk offset and its flags, so the
  // loaded data must be writable.
  auto *image = reinterpret_cast<SHAPE *>(const_cast<uint8_t *>(at));
  if (!ShapeIsImage(image)) return kShapeFileNotImage;
  if (!ShapeImageFits(image, room)) return kShapeFileDamaged;
  // A chain that leaves the file is refused here: the frame's next-chunk
  // offset stays in the image, and the draws follow it to a colour table.
  const SHAPE *chained = nullptr;
  if (!ShapeChainFits(image, room, &chained)) return kShapeFileDamaged;
  SHAPE *table = const_cast<SHAPE *>(chained);
  // An image whose next-chunk offset is already set is left alone, so an existing chain is not cut
  // off.
  if (SHAPE_depth(image) == 8 && table == nullptr && image->next() == 0 && !bare_) {
    // An 8-bit image without its own colour table shares the file's "!pal",
    // chained to it when it lies behind the image.
    const uint8_t *pal = findchunk(data, dataSize, BIG_chunkid("!pal"));
    if (pal && pal <= data + dataSize - SHAPE_HEADERSIZE) {
      const auto *p = reinterpret_cast<const SHAPE *>(pal);
      if (SHAPE_isclut(p->type()) && ShapeClutBytes(p) != 0 &&
          ShapeClutBytes(p) <= size_t(data + dataSize - pal)) {
        table = const_cast<SHAPE *>(p);
        // The distance is negative when the palette lies before the image, and it must also stay
        // below 1 << 24. With the image at 0x4000 and the palette at 0x1000 no link is written,
        // but the table is still returned through clut, so callers should use that and not the
        // chain alone.
        const ptrdiff_t distance = pal - at;
        if (distance >= SHAPE_HEADERSIZE && distance < (1 << 24)) image->setnext(uint32_t(distance));
      }
    }
  }
  // The transparency flag of the header moves from bit 14 to bit 15 once the
  // frame has been handed out.
  const uint16_t flags = image->homexword();
  // A flag word of 0x4001 becomes 0x8001. A second call finds bit 14 clear and changes nothing.
  if (flags & 0x4000) image->sethomexword(uint16_t((flags & ~0x4000) | 0x8000));
  *entry = image;
  *clut = table;
  return kShapeFileOk;
}

void ShapeFile::FillFromHeader(Brush *brush, const SHAPE *image) {
  BrushTakeHeader(brush, image);
  brush->depth = int16_t(SHAPE_depth(image));
  brush->valid = 1;
  brush->globalAlpha = 0;
  brush->alpha = 255;
  // Bit 15 is the moved transparency flag, so a frame handed out twice stays
  // transparent.
  brush->transparent = (image->homexword() & 0xC000) ? 1 : 0;
}

// The brush borrows its pointers and owns no memory; they hold until the file is unloaded. A
// packed frame is passed on still packed and marked as such.
int16_t ShapeFile::GetFrameBrush(uint32_t frame, Brush *brush) {
  BrushClear(brush);
  SHAPE *image, *clut;
  if (int16_t status = FindFrame(frame, &image, &clut)) return status;
  FillFromHeader(brush, image);
  brush->packed = (image->type() & SHAPE_PACKED) ? kBrushPacked : 0;
  brush->image = image;
  brush->clut = clut;
  // Bytes from the image to the end of the file: an image at 2048 in a file of 10000 bytes has
  // 7952.
  brush->imageRoom = uint32_t(dataSize - size_t(image->b - data));
  return kShapeFileOk;
}

int16_t ShapeFile::GetFrameShape(uint32_t frame, Brush *brush, uint32_t handleFlags, int fresh) {
  JW_Handle keep = 0;
  BrushUnlock(brush);
  // The old block is taken out of the brush before BrushFree sees it, so that it can be used again
  // for the new frame. From here on keep owns it, and each failing return below has to dispose of
  // it.
  if (fresh == 0 && brush->imageHandle != 0) {
    keep = brush->imageHandle;
    brush->imageHandle = 0;
  }
  BrushFree(brush);
  BrushClear(brush);
  SHAPE *image, *clut;
  int16_t status = FindFrame(frame, &image, &clut);
  if (status != kShapeFileOk) {
    if (keep) JW_MemDisposeHandle(keep);
    return status;
  }
  const size_t room = dataSize - size_t(image->b - data);
  if (image->type() & SHAPE_PACKED) {
    // The packed stream ends where the next chunk starts, or at the end of the file when there is
    // none. The offset comes from the file, so it is limited to the room left.
    const size_t length = image->next() ? image->next() : room;
    status = UnpackShapeToHandle(image, std::min(length, room), clut, &keep, handleFlags);
    if (status != kShapeFileOk) {
      if (keep) JW_MemDisposeHandle(keep);
      return status;
    }
  } else {
    const size_t imageBytes = size_t(SHAPE_size(image));
    const size_t clutBytes = clut ? ShapeClutBytes(clut) : 0;
    // Here the table follows the image directly: an image of 4112 bytes and a table of 1040 need
    // 5152, and the table's offset is 4112.
    const size_t need = imageBytes + clutBytes;
    if (keep != 0 && JW_MemGetHandleSize(keep) < need) {
      JW_MemDisposeHandle(keep);
      keep = 0;
    }
    if (keep == 0) keep = JW_MemNewHandle(uint32_t(need), handleFlags);
    auto *copy = keep ? static_cast<uint8_t *>(JW_MemLockHandle(keep)) : nullptr;
    if (copy == nullptr) {
      if (keep) JW_MemDisposeHandle(keep);
      return kShapeFileNoMemory;
    }
    std::memcpy(copy, image->b, imageBytes);
    auto *c = reinterpret_cast<SHAPE *>(copy);
    // The header was copied with the file's offset in it. It is cleared first, so an image without
    // a table does not point past its block.
    c->setnext(0);
    if (clutBytes) {
      std::memcpy(copy + imageBytes, clut->bytes(), clutBytes);
      c->setnext(uint32_t(imageBytes));
      reinterpret_cast<SHAPE *>(copy + imageBytes)->setnext(0);
    }
    JW_MemUnlockHandle(keep);
  }
  if (keep == 0) return kShapeFileUnpackFailed;
  // Colour tables stored with straight alpha are premultiplied for the 2-D
  // draws; the 3-D textures take them as they are.
  const bool in3d = gAnimIn3DMode != 0;
  // Only the copy is changed. Premultiplying the file's own table would darken it again with each
  // call: a colour of 200 at alpha 128 would become about 100, then about 50.
  if (clut && !in3d && (clut->homexword() & 0x8000) && clut->type() == SHAPE_CLUT_8888) {
    auto *copy = static_cast<SHAPE *>(JW_MemLockHandle(keep));
    if (SHAPE *table = copy ? const_cast<SHAPE *>(ShapeChainClut(copy, JW_MemGetHandleSize(keep))) : nullptr)
      PremultiplyPalette32(reinterpret_cast<uint32_t *>(table->data()), table->width());
    JW_MemUnlockHandle(keep);
  }
  FillFromHeader(brush, image);
  // The copy is unpacked even when the file's image is packed. The brush now owns the handle,
  // which is left unlocked.
  brush->packed = 0;
  brush->imageHandle = keep;
  return kShapeFileOk;
}

// ---- StreamShapeFile ---------------------------------------------------------------

StreamShapeFile::~StreamShapeFile() { StreamShapeFile::Unload(); }

int16_t StreamShapeFile::Load(JW_FileSpec *folder, const char *name, uint32_t handleFlags) {
  Unload();
  frameRate = 0xF0000;
  JW_FileHandle f = 0;
  // Opens the file directly, not through an archive, and reads it as stored, so it must not be
  // packed as a whole. Until the fields are set below, each failing return closes the file and
  // frees the block itself; after that Unload does it.
  if (int16_t e = JW_OpenFile(folder, name, JW_OPEN_READ, &f)) return e;
  int32_t size = 0;
  if (int16_t e = JW_GetFileSize(f, &size)) {
    JW_CloseFile(f);
    return e;
  }
  if (size <= 0) {
    JW_CloseFile(f);
    return kShapeFileDamaged;
  }
  JW_Handle h = JW_MemNewHandle(uint32_t(size), handleFlags);
  if (h == 0) {
    JW_CloseFile(f);
    return kShapeFileNoMemory;
  }
  auto *p = static_cast<uint8_t *>(JW_MemLockHandle(h));
  if (p == nullptr) {
    JW_MemDisposeHandle(h);
    JW_CloseFile(f);
    return kShapeFileLockFailed;
  }
  if (JW_ReadFile(f, p, size) != size) {
    JW_MemUnlockHandle(h);
    JW_MemDisposeHandle(h);
    JW_CloseFile(f);
    return kShapeFileDamaged;
  }
  dataHandle = h;
  data = p;
  dataSize = uint32_t(size);
  file = f;
  fileSize = uint32_t(size);
  // The whole file has been read at this point, so the first Service call finds nothing left to
  // read and only closes the file.
  bytesRead = uint32_t(size);
  const int32_t n = ShapeFileEntryCount(data, dataSize);
  if (n < 0) {
    Unload();
    return kShapeFileDamaged;
  }
  entryCount = uint16_t(n);
  auto isImage = [&](uint32_t i) {
    // An entry with a bad offset is null here, which ShapeIsImage answers with false.
    return ShapeIsImage(reinterpret_cast<const SHAPE *>(ShapeFileEntry(data, dataSize, i)));
  };
  if (n <= 1)
    frameCount = uint32_t(n);
  else if (findchunk(data, dataSize, BIG_chunkid("!pal")))
    frameCount = uint32_t(n) - 1;
  else if (isImage(0) && isImage(1))
    frameCount = uint32_t(n);
  else
    frameCount = uint32_t(n) / 2;
  // The first two entries are read before anything else.
  for (uint32_t i = 0; i < std::min<uint32_t>(2, uint32_t(n)); ++i) {
    if (const uint8_t *e = ShapeFileEntry(data, dataSize, i)) {
      if (int16_t status = Service(e)) {
        Unload();
        return status;
      }
    }
  }
  return kShapeFileOk;
}

int16_t StreamShapeFile::Service(const uint8_t *address) {
  // The next piece is read while the part asked for lies less than
  // kServiceAhead bytes before the read position (or past it).
  auto wanted = [&] { return address >= data && size_t(address - data) + kServiceAhead >= bytesRead; };
  // Reads on until the margin behind the address is in memory or the file ends; the last piece may
  // be shorter. An address before the data asks for nothing.
  while (file != 0 && bytesRead < fileSize && data != nullptr && wanted()) {
    const uint32_t piece = std::min(kServicePiece, fileSize - bytesRead);
    if (JW_ReadFile(file, data + bytesRead, int32_t(piece)) != int32_t(piece)) return kShapeFileDamaged;
    bytesRead += piece;
  }
  if (file != 0 && bytesRead >= fileSize) {
    JW_CloseFile(file);
    file = 0;
  }
  return kShapeFileOk;
}

// The base class clears only its own fields, so the file and the read position are reset here.
void StreamShapeFile::Unload() {
  if (file) JW_CloseFile(file);
  file = 0;
  ShapeFile::Unload();
  fileSize = 0;
  bytesRead = 0;
}

// The file is not closed, only forgotten, just as the base class does with the data handle.
void StreamShapeFile::Forget() {
  file = 0;
  fileSize = 0;
  bytesRead = 0;
  ShapeFile::Forget();
}
