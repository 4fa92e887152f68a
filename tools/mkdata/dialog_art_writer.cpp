// The dialog backgrounds: "bkdialog.fsh", the panel of dialogs over a game,
// in every interface-art folder, and "mdlback.fsh", the panel of message
// boxes over the menus, in the menus folder. Each is one 8-bit image that
// the dialogs stretch to their size: a soft vertical shade inside a darker
// two-ring border.
#include <algorithm>
#include <fstream>

#include "art/shape_writer.h"
#include "mkdata.h"
#include "sys/datafolders.h"

namespace {

constexpr int kWidth = 320, kHeight = 230;
constexpr int kShades = 64;
constexpr uint8_t kOuterRim = 64, kInnerRim = 65;

std::vector<uint8_t> PanelFile(uint32_t top, uint32_t bottom, uint32_t rim) {
  std::vector<uint32_t> palette(256, 0xFF000000u);
  auto mix = [](uint32_t a, uint32_t b, int k, int n) {
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
      const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
      out |= static_cast<uint32_t>(ca + (cb - ca) * k / n) << shift;
    }
    return out;
  };
  for (int k = 0; k < kShades; ++k) palette[k] = mix(top, bottom, k, kShades - 1);
  palette[kOuterRim] = rim;
  palette[kInnerRim] = mix(rim, bottom, 1, 2);
  ShapeImageSpec image;
  image.type = 123;
  image.width = kWidth;
  image.height = kHeight;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int ring = std::min(std::min(x, y), std::min(kWidth - 1 - x, kHeight - 1 - y));
      image.pixels.push_back(ring < 3   ? kOuterRim
                             : ring < 5 ? kInnerRim
                                        : static_cast<uint8_t>(y * (kShades - 1) / (kHeight - 1)));
    }
  return BrushFile(image, ClutChunk(42, palette));
}

bool Write(const std::filesystem::path &file, const std::vector<uint8_t> &bytes, std::string &error) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  if (bytes.empty() || !out) {
    error = file.string() + ": cannot write";
    return false;
  }
  return true;
}

bool WriteDialogArt(const std::filesystem::path &root, std::string &error) {
  const std::vector<uint8_t> inGame = PanelFile(0xFFE8E0C8u, 0xFFB8AC8Cu, 0xFF3C3428u);
  for (const char *folder : {gUi640FolderName, gUi800FolderName, gUi1280FolderName})
    if (!Write(root / gDataFolderName / folder / "bkdialog.fsh", inGame, error)) return false;
  return Write(root / gDataFolderName / gMenusFolderName / "mdlback.fsh",
               PanelFile(0xFFF0ECE0u, 0xFFC8C0A8u, 0xFF28305Cu), error);
}

}  // namespace

MKDATA_WRITER("dialog art", 10, WriteDialogArt);
