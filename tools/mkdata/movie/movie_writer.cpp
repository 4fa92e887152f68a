// Writes the start-up's media: the logo and intro movies and the event
// winner's movie into the video folder, the legal picture and the title
// brush into the menus folder. The movies carry a tone in their sound
// chunks.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "art/shape_writer.h"
#include "gfx/movie/mad.h"
#include "mkdata.h"
#include "movie/mad_encoder.h"
#include "movie/sample_media.h"
#include "sys/datafolders.h"

namespace {

bool WriteFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes, std::string &error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    error = path.string() + ": cannot write";
    return false;
  }
  return true;
}

bool WriteMovies(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path folder = root / gDataFolderName / gVideoFolderName;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const MovieSpec *m : {&kLogoMovie, &kIntroMovie, &kWinnerMovie})
    if (!WriteFile(folder / m->name, SampleMovie(*m), error)) return false;
  return true;
}

bool WriteMenuPictures(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path folder = root / gDataFolderName / gMenusFolderName;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The legal page fills the menus' whole 800 x 600 screen (608 rows, the
  // codec's blocks being 16 tall): nothing of the title before it stays.
  if (!WriteFile(folder / "legal.dct",
                 EncodeDctPicture(RgbToYuv(LegalPicture(kLegalWidth, kLegalHeight), kLegalWidth, kLegalHeight), 8),
                 error))
    return false;
  // The title: a colour-mapped brush of the logo's first frame, stretched
  // over the menus' whole 800 x 600 screen as every full-screen picture is
  // (the build date is drawn over its bottom right corner).
  std::vector<uint32_t> palette(256);
  for (int i = 0; i < 256; ++i)
    palette[i] =
        0xFF000000u | uint32_t((i >> 5) * 36) << 16 | uint32_t(((i >> 2) & 7) * 36) << 8 | uint32_t((i & 3) * 85);
  const std::vector<uint32_t> logo = LogoFrame(0, 320, 240);
  ShapeImageSpec title;
  title.type = 123;
  title.width = 800;
  title.height = 600;
  title.packMethod = 0x10;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const uint32_t c = logo[static_cast<size_t>(y * 240 / 600) * 320 + x * 320 / 800];
      title.pixels.push_back(
          static_cast<uint8_t>((((c >> 16) & 0xFF) / 36) << 5 | (((c >> 8) & 0xFF) / 36) << 2 | (c & 0xFF) / 85));
    }
  return WriteFile(folder / "title.fsh", BrushFile(title, ClutChunk(42, palette)), error);
}

}  // namespace

MKDATA_WRITER("movies", 20, WriteMovies);
MKDATA_WRITER("menu pictures", 20, WriteMenuPictures);
