// Writes the game's fonts into the fonts folder, rasterised from the Debian
// DejaVu typefaces as 4-bit coverage glyphs.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>

#include "art/ffn_writer.h"
#include "mkdata.h"
#include "sys/datafolders.h"

namespace {

constexpr const char *kFaceFolder = "/usr/share/fonts/truetype/dejavu/";

struct FontFile {
  const char *name;
  const char *face;
  int pixels;
};

// Every font the game names: the interface family in its sizes, the
// digital-readout family and the help family. The drop inset's small
// lettering (auroral8) is the bold face: its help line and distance lie
// over the inset's ground, and the extra-light face at 8 pixels left
// strokes too thin to read there, white ink blended down to a dark grey.
constexpr FontFile kFonts[] = {
    {"aurora8.ffn", "DejaVuSans.ttf", 8},       {"auroral8.ffn", "DejaVuSans-Bold.ttf", 8},
    {"aurora9.ffn", "DejaVuSans.ttf", 9},       {"aurora10.ffn", "DejaVuSans.ttf", 10},
    {"aurora11.ffn", "DejaVuSans.ttf", 11},     {"aurora12.ffn", "DejaVuSans.ttf", 12},
    {"aurora13.ffn", "DejaVuSans.ttf", 13},     {"aurora14.ffn", "DejaVuSans.ttf", 14},
    {"aurora16.ffn", "DejaVuSans.ttf", 16},     {"aurora18.ffn", "DejaVuSans.ttf", 18},
    {"aurora20.ffn", "DejaVuSans.ttf", 20},     {"aurora22.ffn", "DejaVuSans.ttf", 22},
    {"aurora24.ffn", "DejaVuSans.ttf", 24},     {"aurora26.ffn", "DejaVuSans.ttf", 26},
    {"aurora28.ffn", "DejaVuSans.ttf", 28},     {"aurora30.ffn", "DejaVuSans.ttf", 30},
    {"aurora32.ffn", "DejaVuSans.ttf", 32},     {"aurora34.ffn", "DejaVuSans.ttf", 34},
    {"aurora36.ffn", "DejaVuSans.ttf", 36},     {"aurora38.ffn", "DejaVuSans.ttf", 38},
    {"aurora40.ffn", "DejaVuSans.ttf", 40},     {"aurora45.ffn", "DejaVuSans.ttf", 45},
    {"aurora48.ffn", "DejaVuSans.ttf", 48},     {"aurora58.ffn", "DejaVuSans.ttf", 58},
    {"aurora72.ffn", "DejaVuSans.ttf", 72},     {"aurora90.ffn", "DejaVuSans.ttf", 90},
    {"digi22.ffn", "DejaVuSansMono-Bold.ttf", 22}, {"digi28.ffn", "DejaVuSansMono-Bold.ttf", 28},
    {"digi44.ffn", "DejaVuSansMono-Bold.ttf", 44}, {"hal10b.ffn", "DejaVuSans-Bold.ttf", 10},
    {"hal12b.ffn", "DejaVuSans-Bold.ttf", 12},  {"hal13i.ffn", "DejaVuSans-Oblique.ttf", 13},
    {"hal18i.ffn", "DejaVuSans-Oblique.ttf", 18}, {"hal24i.ffn", "DejaVuSans-Oblique.ttf", 24},
};

bool Rasterise(FT_Library lib, const FontFile &f, FfnSpec &spec, std::string &error) {
  FT_Face face;
  if (FT_New_Face(lib, (std::string(kFaceFolder) + f.face).c_str(), 0, &face)) {
    error = std::string(kFaceFolder) + f.face + ": cannot open the typeface (install fonts-dejavu-core)";
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(f.pixels));
  spec.ascent = int(face->size->metrics.ascender >> 6);
  // The line height carries 6 pixels of leading below the descent: the
  // package measures a line as the font's height less those 6.
  spec.descent = int(-face->size->metrics.descender >> 6) + 6;
  spec.imageWidth = f.pixels * 16;
  // Printable ASCII and the Latin-1 letters and signs.
  for (uint32_t code = 32; code < 256; ++code) {
    if (code > 126 && code < 160) continue;
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
    const FT_GlyphSlot g = face->glyph;
    FfnGlyph out;
    out.code = uint16_t(code);
    out.width = int(g->bitmap.width);
    out.height = int(g->bitmap.rows);
    out.xoffset = g->bitmap_left;
    out.yoffset = spec.ascent - g->bitmap_top;
    out.advance = int(g->advance.x >> 6);
    out.levels.resize(size_t(out.width * out.height));
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const unsigned grey = g->bitmap.buffer[y * g->bitmap.pitch + x];
        out.levels[size_t(y * out.width + x)] = uint8_t((grey * 15 + 127) / 255);
      }
    spec.glyphs.push_back(std::move(out));
  }
  FT_Done_Face(face);
  return true;
}

bool WriteFonts(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path folder = root / gDataFolderName / gFontsFolderName;
  std::filesystem::create_directories(folder);
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) {
    error = "FreeType did not start";
    return false;
  }
  bool ok = true;
  for (const FontFile &f : kFonts) {
    FfnSpec spec;
    if (!(ok = Rasterise(lib, f, spec, error))) break;
    const std::vector<uint8_t> bytes = WriteFfn(spec);
    std::ofstream out(folder / f.name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    if (!(ok = bool(out))) {
      error = (folder / f.name).string() + ": cannot write";
      break;
    }
  }
  FT_Done_FreeType(lib);
  return ok;
}

}  // namespace

MKDATA_WRITER("fonts", 10, WriteFonts);
