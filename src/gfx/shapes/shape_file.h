// Shape files (".fsh"): containers of images (frames) and chunks, loaded
// whole from the mounted archive or the disk, and the ShapeFile object that
// hands out the frames as brushes.
//
// Container, little-endian: "SHPI" or "SHPF", 4 bytes not read, the entry
// count N, 4 bytes not read, then N directory entries of a 4-byte identifier
// and the offset of the entry's data from the file's start. An entry whose
// data begins with an image type code is an image (a SHAPE); the others are
// chunks, of which "!pal" (the colour table of 8-bit images without their
// own) is looked up from the last entry backwards. Frames count from 1; with
// F images, N = 2F pairs a chunk with every image (frame k is entry 2k - 1),
// N = F + 1 has one extra leading chunk (frame k is entry k), and N = F has
// images only (frame k is entry k - 1).
//
// Files are outside input: the directory, every entry offset, chained CLUTs
// and packed sizes are checked against the loaded size before use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/cora/shape.h"
#include "gfx/shapes/brush.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

// Statuses of the shape-file calls.
enum : int16_t {
  kShapeFileOk = 0,
  kShapeFileNoMemory = 2,
  kShapeFileLockFailed = 4,
  kShapeFileLoadFailed = 7,
  kShapeFileUnpackFailed = 16,  // no data handle was produced
  kShapeFileNoFrame = 17,
  kShapeFileNotImage = 20,
  kShapeFileDamaged = 28,       // short read, or a directory or image that lies
};

// Loads a member of the mounted archive, else a disk file, whole into a new
// handle; 0 on any failure.
JW_Handle LoadWholeFile(JW_FileSpec *archive, const char *name, uint32_t handleFlags);
// The same, unpacking packed data into a new handle of the unpacked size.
// With fatal set, a lack of memory shows the library's fatal report.
JW_Handle LoadWholeFileUnpacked(JW_FileSpec *archive, const char *name, uint32_t handleFlags, int fatal);
// Loads shape-file data: ".fsh" is added to a name without a dot, packed
// files are unpacked, and the signature must be "SHPI" or "SHPF". 0 on
// failure (with fatal set, a wrong signature is reported first).
JW_Handle LoadShapeFileDataEx(JW_FileSpec *archive, const char *name, uint32_t handleFlags, int fatal);
JW_Handle LoadShapeFileData(JW_FileSpec *archive, const char *name, uint32_t handleFlags);

// Unpacks a packed image (16-byte header, packed pixels, optional CLUT)
// into *handle, reusing it when it is large enough, else replacing it. The
// result is the plain image with the CLUT at the block's end, chained. The
// source is read only inside its length bytes. Status 0, 2 no memory, 28
// when the packed data do not hold the image (a handle that was given or
// made stays, its bytes undefined).
// Bytes of the handle UnpackShapeToHandle needs, 0 when the packed data
// do not hold the image.
size_t UnpackedShapeBytes(const SHAPE *packed, size_t length, const SHAPE *clut);
int16_t UnpackShapeToHandle(const SHAPE *packed, size_t length, const SHAPE *clut, JW_Handle *handle,
                            uint32_t handleFlags);

// The directory of loaded shape-file data (length bytes): the entry count
// when the directory fits, else -1; and the address of entry n (null when n
// is past the count or its offset leaves no room for a header).
int32_t ShapeFileEntryCount(const uint8_t *data, size_t length);
const uint8_t *ShapeFileEntry(const uint8_t *data, size_t length, uint32_t n);
// Number of entries that are images.
uint32_t ShapeFileCountImages(const uint8_t *data, size_t length);

class ShapeFile : public JW_MemObject {
 public:
  ShapeFile();
  virtual ~ShapeFile();
  virtual int16_t Load(JW_FileSpec *archive, const char *name, uint32_t handleFlags);
  virtual void Unload();
  virtual void Forget();
  // The brush gets its own copy of the frame (plain, CLUT chained). With
  // fresh 0 a brush that owns a large enough handle keeps it.
  virtual int16_t GetFrameShape(uint32_t frame, Brush *brush, uint32_t handleFlags, int fresh);
  // The brush refers to the frame inside the loaded data.
  virtual int16_t GetFrameBrush(uint32_t frame, Brush *brush);
  // Called with the address of the part about to be read; 0 when it is there.
  virtual int16_t Service(const uint8_t *address);

  // Directory entries that are images.
  uint32_t CountImages() const;

  JW_Handle dataHandle = 0;
  uint8_t *data = nullptr;  // while locked
  uint32_t dataSize = 0;    // bytes of the loaded data
  int32_t frameRate = 0xF0000;  // frames per second, 16.16
  uint32_t frameCount = 0;
  uint16_t entryCount = 0;

 protected:
  // The frame's entry after the checks of both hand-outs: its address in
  // *entry and its CLUT (null when it has none) in *clut.
  int16_t FindFrame(uint32_t frame, SHAPE **entry, SHAPE **clut);
  // Fills the fields both hand-outs share from the image header.
  static void FillFromHeader(Brush *brush, const SHAPE *image);

  bool bare_ = false;  // the data are one picture (from a BMP file), not a container
};

// Reads the file from disk, keeping it open until the reads are done.
class StreamShapeFile : public ShapeFile {
 public:
  ~StreamShapeFile() override;
  int16_t Load(JW_FileSpec *folder, const char *name, uint32_t handleFlags) override;
  void Unload() override;
  void Forget() override;
  int16_t Service(const uint8_t *address) override;

  JW_FileHandle file = 0;
  uint32_t fileSize = 0;
  uint32_t bytesRead = 0;
};

// The course overlay art (loaded and unloaded by the hole code).
extern ShapeFile gOverlayShapeFiles[3];

// True when the shape's type code is an image type (packed or not).
bool ShapeIsImage(const SHAPE *shape);
