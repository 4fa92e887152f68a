// Sample golfers: profile files of every kind written by the game's own
// profile code, one golfer in the old fixed layout (version 23), and a
// picture in the "USER" folder for the golfer editor to offer.
#include <cstring>
#include <fstream>
#include <system_error>

#include "art/bmp_writer.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "mkdata.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

namespace {

struct SampleGolfer {
  const char *name;
  uint8_t level;
  uint32_t handicap;
  const char *picture;
};
constexpr SampleGolfer kSampleGolfers[] = {
    {"Ann", 1, 12, "ann.bmp"},
    {"Robin Hale", 3, 4, ""},
    {"Amateur Darvo", 1, 18, ""},  // the default golfer that comes with the game
};
constexpr const char *kOldGolfer = "Pat";

bool WriteBytes(const std::filesystem::path &path, const std::vector<uint8_t> &bytes, std::string &error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) error = path.string() + ": cannot write";
  return static_cast<bool>(out);
}

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A profile of the old fixed layout: 164 bytes, version 23.
std::vector<uint8_t> OldProfile(const char *name) {
  std::vector<uint8_t> b(kProfileOldBytes);
  Put32(b, 0, kProfileOldVersion);
  Put32(b, 4, 2);  // golferIndex
  std::memcpy(&b[8], name, std::strlen(name));
  Put32(b, 132, 0x15F5C9);  // clubBag
  b[136] = 3;               // club
  b[137] = b[138] = b[139] = 1;
  b[140] = 2;  // one mulligan per nine
  b[141] = 1;  // tee
  b[142] = 1;  // level
  b[143] = 1;  // shaft
  Put32(b, 144, 0x21);
  b[148] = b[149] = b[150] = 1;
  return b;
}

// A 48 x 48 portrait: a face on a green ground.
std::vector<uint8_t> Portrait() {
  BmpSpec s;
  s.width = s.height = 48;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const int dx = x - 24, dy = y - 20;
      s.pixels.push_back(dx * dx + dy * dy < 144 ? 0xE0B090u : y > 36 ? 0x2050A0u : 0x40A040u);
    }
  return WriteBmp(s);
}

bool WriteSampleGolfers(const std::filesystem::path &root, std::string &error) {
  JW_MemInit();
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root.string(), "QRL3D"}});
  PLAT_FilesForgetAll();
  if (JW_GetAppFolderSpec(&gProgramFolderSpec) != 0) {
    error = "the program folder cannot be named";
    return false;
  }
  gPlayersSpec = gProgramFolderSpec;
  JW_CreateFolder(&gPlayersSpec, gPlayersFolderName);
  for (const SampleGolfer &g : kSampleGolfers) {
    DeleteGolferProfiles(g.name);  // a second run writes them afresh
    if (int16_t e = CreateGolferProfiles(g.name)) {
      error = std::string(g.name) + ": profile code " + std::to_string(e);
      return false;
    }
    for (uint32_t kind : {0u, kProfileKindNetwork, kProfileKindTour}) {
      GolfPlayer p;
      int16_t e = LoadGolferProfile(&p, g.name, kind);
      if (kind != kProfileKindTour) p.record.SetLevel(g.level);  // the tour keeps its own level
      p.record.handicap = g.handicap;
      std::snprintf(p.record.pictureFile, sizeof p.record.pictureFile, "%s", g.picture);
      if (!e) e = SaveGolferProfile(&p);
      if (e) {
        error = std::string(g.name) + ": profile code " + std::to_string(e);
        return false;
      }
    }
  }
  std::string name = std::string("^") + kOldGolfer + ".amt";
  for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!WriteBytes(root / gPlayersFolderName / name, OldProfile(kOldGolfer), error)) return false;

  std::error_code ec;
  std::filesystem::create_directories(root / gUserFolderName, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  PLAT_FilesSetRoots({});
  PLAT_FilesForgetAll();
  return WriteBytes(root / gUserFolderName / "ann.bmp", Portrait(), error);
}

}  // namespace

MKDATA_WRITER("sample golfers", 20, WriteSampleGolfers);
