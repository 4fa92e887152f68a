#include "sys/golf_prefs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_file.h"

GolfPrefs gGolfPrefs;

namespace {

GolfPrefs::RendererQuery gHardwareRenderer = nullptr;

// Where each field sits in the stored record.
struct FieldAt {
  size_t offset;
  size_t size;
};
constexpr FieldAt kFlags{0, 4}, kF4{4, 4}, kF8{8, 2}, kF10{10, 2}, kF12{12, 4}, kF16{16, 4},
    kF20{20, 4}, kF24{24, 4}, kF28{28, 4}, kF32{32, 4}, kPip{36, 4}, kFull{40, 4};
static_assert(kFull.offset + kFull.size == GolfPrefs::kRecordSize, "the record is 44 bytes");
static_assert(kF8.offset + kF8.size == kF10.offset && kF10.offset + kF10.size == kF12.offset,
              "the two 16-bit settings sit together at 8 and 10");
static_assert(GolfPrefs::kFileSize == 2 + GolfPrefs::kRecordSize, "header + record");

void Put(uint8_t *out, FieldAt f, uint32_t v) {
  for (size_t i = 0; i < f.size; ++i) out[f.offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get(const uint8_t *in, FieldAt f) {
  uint32_t v = 0;
  for (size_t i = 0; i < f.size; ++i) v |= static_cast<uint32_t>(in[f.offset + i]) << (8 * i);
  return v;
}

void SaveAtExit() { gGolfPrefs.Save(); }

}  // namespace

GolfPrefs::GolfPrefs() {
  flags = 0;
  SetDefaults();
  SetGameDefaults();
}

GolfPrefs::~GolfPrefs() = default;

void GolfPrefs::SetDefaults() {
  const uint32_t mask = 0x1FFu;  // bits 0-8
  const uint32_t defaults = kGameSounds | kMenuSounds | kCommentary | kFlagBit3 | kFlagBit4 |
                            kSaveLogin;
  flags = (flags & ~mask) | defaults;
  field4 = 0;
  field8 = 0;
  field10 = 0;
  field12 = 1;
  field16 = 0;
  field20 = 0;
}

void GolfPrefs::SetGameDefaults() {
  const uint32_t mask = 0x1E00u;  // bits 9-12
  flags = (flags & ~mask) | kFlagBit10 | kFlagBit12;
  field24 = 1;
  field28 = 1;
  field32 = 2;
  pipCamera = 3;
  fullCamera = 6;
}

int GolfPrefs::GetFlagBit12() const {
  return (Bit(kFlagBit12) && gHardwareRenderer && gHardwareRenderer()) ? 1 : 0;
}

void GolfPrefs::SetHardwareRendererQuery(RendererQuery query) { gHardwareRenderer = query; }
bool GolfPrefs::HardwareRendererQueryIsStandIn() { return gHardwareRenderer == nullptr; }

void GolfPrefs::ToBytes(uint8_t out[kRecordSize]) const {
  Put(out, kFlags, flags);
  Put(out, kF4, static_cast<uint32_t>(field4));
  Put(out, kF8, static_cast<uint16_t>(field8));
  Put(out, kF10, static_cast<uint16_t>(field10));
  Put(out, kF12, static_cast<uint32_t>(field12));
  Put(out, kF16, static_cast<uint32_t>(field16));
  Put(out, kF20, static_cast<uint32_t>(field20));
  Put(out, kF24, static_cast<uint32_t>(field24));
  Put(out, kF28, static_cast<uint32_t>(field28));
  Put(out, kF32, static_cast<uint32_t>(field32));
  Put(out, kPip, static_cast<uint32_t>(pipCamera));
  Put(out, kFull, static_cast<uint32_t>(fullCamera));
}

void GolfPrefs::FromBytes(const uint8_t in[kRecordSize]) {
  flags = Get(in, kFlags);
  field4 = static_cast<int32_t>(Get(in, kF4));
  field8 = static_cast<int16_t>(Get(in, kF8));
  field10 = static_cast<int16_t>(Get(in, kF10));
  field12 = static_cast<int32_t>(Get(in, kF12));
  field16 = static_cast<int32_t>(Get(in, kF16));
  field20 = static_cast<int32_t>(Get(in, kF20));
  field24 = static_cast<int32_t>(Get(in, kF24));
  field28 = static_cast<int32_t>(Get(in, kF28));
  field32 = static_cast<int32_t>(Get(in, kF32));
  pipCamera = static_cast<int32_t>(Get(in, kPip));
  fullCamera = static_cast<int32_t>(Get(in, kFull));
}

void GolfPrefs::Load() {
  ReadFile();
  // The game's preferences are saved once more when the process ends; the
  // save is registered here, after the file layer has been used, so it runs
  // before that layer's state is torn down, and only once there is something
  // worth saving.
  if (this == &gGolfPrefs && !mLoaded) std::atexit(SaveAtExit);
  mLoaded = true;
}

void GolfPrefs::ReadFile() {
  JW_FileSpec spec;
  if (JW_GetAppFolderSpec(&spec) != 0 || !JW_FileExists(&spec, kFileName)) return;
  JW_FileHandle h = 0;
  if (JW_OpenFile(&spec, kFileName, JW_OPEN_READ, &h) != 0) return;
  int32_t size = 0;
  uint8_t bytes[kFileSize];
  // A short, long or foreign file leaves the record as it is; the next save
  // writes a good one in its place.
  if (JW_GetFileSize(h, &size) == 0 && size == static_cast<int32_t>(kFileSize) &&
      JW_ReadFile(h, bytes, kFileSize) == static_cast<int32_t>(kFileSize) &&
      (bytes[0] | (bytes[1] << 8)) == kFileHeader) {
    FromBytes(bytes + 2);
  }
  JW_CloseFile(h);
}

void GolfPrefs::Save() {
  uint8_t bytes[kFileSize];
  bytes[0] = static_cast<uint8_t>(kFileHeader & 0xFF);
  bytes[1] = static_cast<uint8_t>(kFileHeader >> 8);
  ToBytes(bytes + 2);
  JW_FileSpec spec;
  int16_t err = JW_GetAppFolderSpec(&spec);
  int cause = 0;
  // A fresh 46-byte file, written beside the old one and renamed over it, so
  // neither a bad old file nor a crash mid-write loses the settings; in a
  // folder that takes no new file, the record is written over the file.
  if (!err) err = JW_ReplaceFile(&spec, kFileName, bytes, static_cast<int32_t>(kFileSize), &cause);
  if (!err || mSaveFailureShown) return;
  // The preferences are saved several times a run: the player hears of a
  // failure once, with what the system said about it.
  mSaveFailureShown = true;
  // A data folder that takes no file is the cause whatever the code says.
  const std::string folder = PLAT_DataFolderProblemText();
  char text[512];
  std::snprintf(text, sizeof text, "Your preferences could not be saved to %s: %s.", kFileName,
                !folder.empty() ? folder.c_str() : cause ? std::strerror(cause) : JW_ErrorText(err));
  JW_ShowErrorBox(text, false);
}
