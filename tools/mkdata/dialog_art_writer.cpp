// The dialog backgrounds: "bkdialog.fsh", the panel of dialogs over a game,
// in every interface-art folder with the online services' "netconbk.fsh"
// and "loginback.fsh", the lobby's "newgmtrn.fsh", and "mdlback.fsh", the panel of message
// boxes over the menus, in the menus folder. Each is one 8-bit image that
// the dialogs stretch to their size: a soft vertical shade inside a darker
// two-ring border. The boards of the modes are made the same way: the
// match board, the team cup's boards, flags and winner pictures beside the
// dialog panel, the leaderboards' four backgrounds in the menus folder (these take
// their size from the art, 640 x 460).
#include <algorithm>
#include <cmath>
#include <fstream>

#include "art/shape_writer.h"
#include "mkdata.h"
#include "sys/datafolders.h"

namespace {

constexpr int kPanelWidth = 320, kPanelHeight = 230;
constexpr int kBoardWidth = 640, kBoardHeight = 460;
constexpr int kShades = 64;
constexpr uint8_t kOuterRim = 64, kInnerRim = 65;

std::vector<uint8_t> PanelFile(uint32_t top, uint32_t bottom, uint32_t rim, int width = kPanelWidth,
                               int height = kPanelHeight) {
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
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int ring = std::min(std::min(x, y), std::min(width - 1 - x, height - 1 - y));
      image.pixels.push_back(ring < 3   ? kOuterRim
                             : ring < 5 ? kInnerRim
                                        : static_cast<uint8_t>(y * (kShades - 1) / (height - 1)));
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

// The team cup's waving flags beside a leading match: eight frames of a
// small flag on its pole, the cloth rippling from the pole outwards. The
// first team flies red and white stripes under a blue corner, the second a
// gold ring on blue.
std::vector<uint8_t> CupFlag(bool firstTeam) {
  constexpr int kW = 21, kH = 13, kFrames = 8, kClothTop = 1, kClothRows = 10;
  enum : uint8_t { kSeeThrough = 0, kPole = 1, kRed = 2, kWhite = 3, kBlue = 4, kGold = 5, kShade = 8 };
  std::vector<uint32_t> palette(256, 0);
  palette[kPole] = 0xFF3A3A3Au;
  const uint32_t cloth[] = {0, 0, 0xFFC8202Cu, 0xFFF4F4F4u, 0xFF1C3C8Cu, 0xFFE8C040u};
  for (int c = kRed; c <= kGold; ++c) {
    palette[c] = cloth[c];
    // The same colour in the ripple's shadow.
    const uint32_t v = cloth[c];
    palette[c + kShade] = 0xFF000000u | (((v >> 16) & 0xFF) * 3 / 4) << 16 | (((v >> 8) & 0xFF) * 3 / 4) << 8 |
                          ((v & 0xFF) * 3 / 4);
  }
  std::vector<ShapeImageSpec> frames;
  for (int f = 0; f < kFrames; ++f) {
    frames.push_back(PaintedImage(kW, kH, 0, 0, [&](int x, int y) -> uint8_t {
      if (x == 0) return kPole;
      // The cloth's top edge at this column: a wave that grows away from
      // the pole and travels outwards frame by frame.
      const double phase = (x * 0.6) - f * (6.2831853 / kFrames);
      const double lift = std::sin(phase) * std::min(1.0, x / 8.0);
      const int top = kClothTop + static_cast<int>(std::lround(lift));
      const int row = y - top;
      if (row < 0 || row >= kClothRows) return kSeeThrough;
      uint8_t c;
      if (firstTeam) {
        c = (x <= 8 && row < 5) ? kBlue : ((row / 2) % 2 == 0 ? kRed : kWhite);
      } else {
        const double d = std::hypot(x - 10.5, row - 4.5);
        c = d > 2.2 && d < 3.8 ? kGold : kBlue;
      }
      return std::cos(phase) < -0.5 ? static_cast<uint8_t>(c + kShade) : c;
    }));
  }
  return FramesFile(ShapeLayout::kPaired, frames, ClutChunk(42, palette));
}

bool WriteDialogArt(const std::filesystem::path &root, std::string &error) {
  const std::vector<uint8_t> inGame = PanelFile(0xFFE8E0C8u, 0xFFB8AC8Cu, 0xFF3C3428u);
  for (const char *folder : {gUi640FolderName, gUi800FolderName, gUi1280FolderName})
    if (!Write(root / gDataFolderName / folder / "bkdialog.fsh", inGame, error)) return false;
  // The online services' panels: the pop-up over a screen while a service
  // answers (stretched to its box) and the account login (drawn at 503 x 250).
  const std::vector<uint8_t> waiting = PanelFile(0xFF30343Cu, 0xFF14181Cu, 0xFF5C6470u);
  const std::vector<uint8_t> login = PanelFile(0xFFE4E8F0u, 0xFFA8B4C8u, 0xFF00308Fu, 503, 250);
  // The lobby's create-game dialog, drawn at 640 x 480.
  const std::vector<uint8_t> newGame = PanelFile(0xFFE8ECF2u, 0xFFB4BECEu, 0xFF00308Fu, 640, 480);
  for (const char *folder : {gUi640FolderName, gUi800FolderName, gUi1280FolderName}) {
    if (!Write(root / gDataFolderName / folder / "netconbk.fsh", waiting, error)) return false;
    if (!Write(root / gDataFolderName / folder / "loginback.fsh", login, error)) return false;
    if (!Write(root / gDataFolderName / folder / "newgmtrn.fsh", newGame, error)) return false;
  }
  struct Board {
    const char *name;
    uint32_t top, bottom, rim;
  };
  // The match board is stretched to its dialog; the cup's boards and the
  // winner pictures are drawn at their size.
  static constexpr Board kInGameBoards[] = {
      {"matchback.fsh", 0xFFDCE8D0u, 0xFF9CB488u, 0xFF24402Cu},
      {"kcscore1.fsh", 0xFFE0E4EEu, 0xFFA8B0C8u, 0xFF1C2850u},
      {"kcscore2.fsh", 0xFFE6E2EEu, 0xFFB0A8C8u, 0xFF281C50u},
      {"kcwin1.fsh", 0xFFF4E8C0u, 0xFFC8A850u, 0xFF1C2850u},
      {"kcwin2.fsh", 0xFFF4E8C0u, 0xFFC8A850u, 0xFF501C28u},
  };
  for (const char *folder : {gUi640FolderName, gUi800FolderName, gUi1280FolderName})
    for (const Board &b : kInGameBoards)
      if (!Write(root / gDataFolderName / folder / b.name,
                 PanelFile(b.top, b.bottom, b.rim, kBoardWidth, kBoardHeight), error))
        return false;
  for (const char *folder : {gUi640FolderName, gUi800FolderName, gUi1280FolderName})
    if (!Write(root / gDataFolderName / folder / "kcusflag.fsh", CupFlag(true), error) ||
        !Write(root / gDataFolderName / folder / "kcintflag.fsh", CupFlag(false), error))
      return false;
  static constexpr Board kLeaderboards[] = {
      {"leader1back.fsh", 0xFFE8ECE0u, 0xFFB4C0A4u, 0xFF20381Cu},
      {"leader2back.fsh", 0xFFF4ECD0u, 0xFFD0B870u, 0xFF40301Cu},
      {"leader3back.fsh", 0xFFE4EAF0u, 0xFFA8B8C8u, 0xFF1C3048u},
      {"leader4back.fsh", 0xFFEEE6E0u, 0xFFC4ACA0u, 0xFF482C20u},
  };
  for (const Board &b : kLeaderboards)
    if (!Write(root / gDataFolderName / gMenusFolderName / b.name,
               PanelFile(b.top, b.bottom, b.rim, kBoardWidth, kBoardHeight), error))
      return false;
  return Write(root / gDataFolderName / gMenusFolderName / "mdlback.fsh",
               PanelFile(0xFFF0ECE0u, 0xFFC8C0A8u, 0xFF28305Cu), error);
}

}  // namespace

MKDATA_WRITER("dialog art", 10, WriteDialogArt);
