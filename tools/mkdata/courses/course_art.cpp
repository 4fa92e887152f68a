// Writes what a course load reads besides the hole files: the hole
// descriptions, "GENERAL\gallery.viv" with "gallery.inf" and the gallery
// images, the sky-tile archives, the pin flag, the object images, the
// terrain palette file, every course's "horiz.viv" and "SCRCARD.ASC", and
// the enciphered "phyworld.xnf" files.
#include "courses/course_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "mkdata.h"
#include "pack/pack.h"
#include "sys/datafolders.h"
#include "sys/util/des.h"

namespace {

constexpr int kPresetSizes[3] = {64, 128, 256};

uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Deterministic noise for the procedural art.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

std::string Line(int id, const std::string &rest = {}) { return InfWord(id) + (rest.empty() ? "" : " " + rest) + "\r\n"; }

bool WriteBytes(const std::filesystem::path &file, const std::vector<uint8_t> &bytes, std::string &error) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) error = file.string() + ": cannot write";
  return static_cast<bool>(out);
}

std::vector<uint8_t> Bytes(const std::string &text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> Brush8(const ShapeImageSpec &image) { return BrushFile(image, ClutChunk(42, ObjectPalette())); }

// An empty 8-bit object image standing on the middle of its bottom row.
ShapeImageSpec ObjectCanvas(int width, int height) {
  ShapeImageSpec s;
  s.width = width;
  s.height = height;
  s.anchorX = width / 2;
  s.anchorY = height - 1;
  s.flags = 0x4000;
  s.pixels.assign(static_cast<size_t>(width) * height, 255);
  return s;
}

// A pin with its flag, a tee marker, a spectator stand, the pin without
// its flag (as it stands while a player putts).
ShapeImageSpec SimpleObject(int width, int height, int kind) {
  ShapeImageSpec s = ObjectCanvas(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t &p = s.pixels[static_cast<size_t>(y) * width + x];
      if (kind == 0) {  // flagstick and a red flag
        if (std::abs(x - width / 2) <= 0) p = 200;
        if (y < height / 4 && x > width / 2 && x < width - 1) p = 160;
      } else if (kind == 3) {  // the flagstick alone
        if (x == width / 2) p = 200;
      } else if (kind == 1) {  // a round tee marker
        const int dx = x - width / 2, dy = y - height / 2;
        if (dx * dx + dy * dy <= (width / 2) * (width / 2)) p = 170;
      } else {  // a stand of spectators: coloured dots over a grey stand
        p = y > height / 2 ? 210 : static_cast<uint8_t>(130 + Hash(static_cast<uint32_t>(x * 31 + y)) % 60);
      }
    }
  return s;
}

std::string FolderOf(const SampleCourse &course) { return std::string("DATA\\COURSES\\") + course.folder; }

}  // namespace

// ---- descriptions ----------------------------------------------------------------------------

std::string InfWord(int id) {
  // The fewest letters: the first takes what it can in pairs (it counts
  // twice), the others the rest, each from 'A' up to 'Z'.
  for (int n = 1;; ++n) {
    int surplus = id - 65 * (n + 1);
    if (surplus < 0) return {};
    std::string word(static_cast<size_t>(n), 'A');
    const int first = std::min(25, surplus / 2);
    word[0] = static_cast<char>('A' + first);
    surplus -= 2 * first;
    for (size_t k = 1; k < word.size() && surplus > 0; ++k) {
      const int add = std::min(surplus, 25);
      word[k] = static_cast<char>('A' + add);
      surplus -= add;
    }
    if (surplus == 0) return word;
  }
}

std::string HoleDescriptionText(const SampleCourse &course, int hole) {
  const BuiltInCourse *table = FindBuiltInCourse(course.folder);
  std::string t = "REM " + std::string(table ? table->name : course.folder) + ", hole " + std::to_string(hole) + "\r\n";
  t += "REM light, ground texture and shade\r\n";
  t += Line(452, "180.0 30.0") + Line(479, "3 8");
  t += "REM terrain palettes and textures\r\n";
  t += Line(933, FolderOf(course) + "\\TERRAIN.FSH");
  for (int slot = 1; slot <= 16; ++slot)
    t += Line(645, "slot " + std::to_string(slot) + " " + kSurfaceTextureNames[slot - 1]);
  t += "REM fairway, sand, tee and green are drawn texture-mapped near the view\r\n";
  for (int slot : {1, 2, 6, 7}) t += Line(1322, std::to_string(slot));
  t += "REM horizon: value, number, archive\r\n";
  // The seaside course has a sky of tiles; the others a painted horizon.
  t += Line(course.style == 2 ? 960 : 625, "30.0 1 horiz");
  t += "REM the course's trees, the six kinds the holes place\r\n";
  for (int k = 0; k < kSampleTreeKinds; ++k) {
    char line[160];
    std::snprintf(line, sizeof line, "TREE_%d DATA\\COURSES\\OBJECTS\\TREE%d.FSH %d.0 DATA\\COURSES\\OBJECTS\\TREE%dO.FSH", k,
                  k, 10 + 2 * k, k);
    t += Line(518, line);
  }
  if (hole == kTreeRedescribedHole) {
    t += "REM the first tree described again: the spare that shares it keeps its image\r\n";
    t += Line(518, "TREE_35 TREE_0 10.0");
    t += Line(518, "TREE_0 NULL 10.0");
    t += Line(518, "TREE_0 DATA\\COURSES\\OBJECTS\\TREE0.FSH 10.0");
  }
  if (course.style == 1 && hole == kSceneryHole) {
    t += "REM scenery round the horizon, ripples on the pond, and a second water\r\n";
    t += Line(1217);
    t += Line(1221);  // the sky follows the horizon the far ground shows
    t += Line(1676, "3 5 7");
    t += Line(1035, std::to_string(kSecondWaterSlot));
    // The ground band beyond the hole: rough, then open water and the deep
    // water of the second surface over a third of the way round.
    for (int segment = 1; segment <= 12; ++segment) {
      const int texture = segment >= 4 && segment <= 6 ? 5 : segment == 7 ? kSecondWaterSlot : 3;
      t += Line(1575, std::to_string(segment) + " " + std::to_string(texture) + " " + std::to_string(texture == 3 ? 9 : 6));
    }
  }
  t += "REM pins and tee markers\r\n";
  t += Line(518, "PIN_FLAG1 DATA\\COURSES\\OBJECTS\\PIN.FSH 3.0");
  for (const char *pin : {"PIN_FLAG2", "PIN_FLAG3", "PIN_FLAG4"}) t += Line(518, std::string(pin) + " PIN_FLAG1 3.0");
  // The pin a putt is played to: its flag is out.
  t += Line(518, "PIN_HOLE DATA\\COURSES\\OBJECTS\\PINHOLE.FSH 3.0");
  t += Line(518, "TEE_AIM_1 DATA\\COURSES\\OBJECTS\\TEEMARK.FSH 0.5");
  for (int k = 2; k <= 4; ++k) t += Line(518, "TEE_AIM_" + std::to_string(k) + " TEE_AIM_1 0.5");
  t += "REM the hole's own sounds: name, chance, seconds apart, volume, pan (-1 anywhere)\r\n";
  t += Line(476, "birdsong 100 30 70 -1");
  t += Line(476, "distclap 100 45 50 90");
  t += "REM surfaces\r\n";
  t += Line(617, "12 Heavy Rough 0");
  t += Line(1267, "6 sandland");
  t += "END\r\n";
  return t;
}

std::string GalleryInfText() {
  std::string t = "REM the gallery, shared by every course\r\n";
  for (int k = 0; k < 4; ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "GALLERY_%d GALLERY%d.FSH 2.5", k, k);
    t += Line(518, line);
  }
  t += "END\r\n";
  return t;
}

std::string ScorecardText(const SampleCourse &course) {
  std::string t;  // a "#" ends the reading: the comment goes at the end
  auto row = [&](const char *word, auto value) {
    t += word;
    for (int h = 0; h < 18; ++h) t += " " + std::to_string(value(h));
    t += "\r\n";
  };
  auto yards = [&](int h) { return h < static_cast<int>(course.holes.size()) ? course.holes[static_cast<size_t>(h)].yards : 0; };
  const char *rows[4] = {"KRN", "BLUE", "WHITE", "RED"};
  const int less[4] = {0, 20, 40, 70};
  const char *rates[4] = {"72.4", "71.5", "70.1", "68.9"};
  const int slopes[4] = {131, 128, 124, 118};
  for (int r = 0; r < 4; ++r) {
    row(rows[r], [&](int h) { return std::max(yards(h) - less[r], 0); });
    t += std::string("RATE ") + rates[r] + "\r\nSLOPE " + std::to_string(slopes[r]) + "\r\n";
  }
  row("PAR", [&](int h) { return h < static_cast<int>(course.holes.size()) ? course.holes[static_cast<size_t>(h)].par : 0; });
  row("HANDICAP", [](int h) { return (h * 7) % 18 + 1; });
  row("HANDICAPL", [](int h) { return (h * 11) % 18 + 1; });
  t += "TOURNAMENT 1\r\nTOURNEYPURSE";
  for (int k = 0; k < 70; ++k) t += " " + std::to_string(std::max(360000 / (k + 1), 2000));
  t += "\r\n";
  for (int k = 1; k <= 5; ++k) row(("SKINSPURSE" + std::to_string(k)).c_str(), [k](int h) { return 1000 * k * (1 + h / 6); });
  t += "OVERVIEWBRUSH\r\nROUNDPOS 0 0\r\nHOLEDIRECTION";
  for (int h = 1; h <= 19; ++h) t += " " + std::to_string((h * 3) % 8);
  t += "\r\nEND\r\n# written by the data tool\r\n";
  return t;
}

std::string PhysWorldText(bool general) {
  if (general) return "REM the standard atmosphere\r\nHEIGHTASL 0 M\r\nTEMPERATURE 20 C\r\nGRAVITY 9.81 MPS2\r\nEND\r\n";
  return "REM the seaside course lies low and cool\r\nHEIGHTASL 5 M\r\nTEMPERATURE 14 C\r\nEND\r\n";
}

// ---- art --------------------------------------------------------------------------------------

std::vector<uint32_t> ObjectPalette() {
  std::vector<uint32_t> p(256);
  for (int i = 0; i < 256; ++i) {
    if (i < 100) p[static_cast<size_t>(i)] = Rgb(20 + i / 3, 60 + i, 20 + i / 4);           // leaves
    else if (i < 130) p[static_cast<size_t>(i)] = Rgb(70 + i - 100, 45 + (i - 100) / 2, 20);  // bark
    else if (i < 190) p[static_cast<size_t>(i)] = Rgb(60 + 3 * (i - 130), 40 + (i - 130), 160 - (i - 130));
    else p[static_cast<size_t>(i)] = Rgb(150 + (i - 190), 150 + (i - 190), 150 + (i - 190));
  }
  p[160] = Rgb(220, 30, 30);
  p[170] = Rgb(240, 240, 240);
  p[200] = Rgb(245, 245, 245);
  p[255] = 0;
  return p;
}

// The horizon's colours: the object colours with a sky of blues from deep
// (top) to pale (at the hills) in entries 200-231.
constexpr int kSkyFirst = 200;
std::vector<uint32_t> SkyPalette() {
  std::vector<uint32_t> p = ObjectPalette();
  for (int k = 0; k < 32; ++k) p[static_cast<size_t>(kSkyFirst + k)] = Rgb(70 + 4 * k, 120 + 3 * k, 200 + k);
  return p;
}

ShapeImageSpec TreeImage(int width, int height, int trunkWidth, int seed) {
  ShapeImageSpec s = ObjectCanvas(width, height);
  const int crownBottom = height * 6 / 10, cx = width / 2;
  const double radius = width * 0.48;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t &p = s.pixels[static_cast<size_t>(y) * width + x];
      const double dx = x - cx, dy = y - crownBottom * 0.55;
      if (y < crownBottom && dx * dx + dy * dy * 1.3 <= radius * radius)
        p = static_cast<uint8_t>(Hash(static_cast<uint32_t>(seed * 7919 + y * width + x)) % 100);
      else if (y >= crownBottom - 4 && std::abs(x - cx) * 2 < trunkWidth)
        p = static_cast<uint8_t>(100 + (x + y) % 30);
    }
  return s;
}

std::vector<uint32_t> TerrainPalette(int p) {
  // Sixteen lighting steps of one set of ground colours, a band of sixteen
  // shades per texture (in kTerrainTextureNames order): the green the
  // brightest grass, the fringe, tee and fairway a little darker, the rough
  // darker again; pale sand, blue water and a deep water darker still.
  const double light = 0.55 + 0.03 * p;
  std::vector<uint32_t> c(256);
  for (int i = 0; i < 256; ++i) {
    const int band = i / 16, step = i % 16;
    static constexpr int kBase[16][3] = {{78, 190, 70},  {70, 148, 52},   {54, 118, 40},   {44, 92, 34},
                                         {40, 90, 160},  {215, 195, 140}, {150, 140, 120}, {86, 164, 66},
                                         {68, 170, 60},  {120, 90, 60},   {130, 130, 125}, {140, 100, 60},
                                         {28, 60, 120},  {50, 100, 45},   {90, 70, 40},    {80, 164, 60}};
    const int *b = kBase[band];
    const double v = light * (0.85 + step * 0.02);
    c[static_cast<size_t>(i)] = Rgb(int(b[0] * v), int(b[1] * v), int(b[2] * v));
  }
  return c;
}

std::vector<uint8_t> TerrainPaletteFile() {
  std::vector<ShapeEntrySpec> entries;
  for (int p = 1; p <= 16; ++p) {
    char id[5];
    std::snprintf(id, sizeof id, "pl%02d", p);
    entries.push_back({id, ClutChunk(41, TerrainPalette(p))});
  }
  for (int t = 0; t < 16; ++t) {
    ShapeImageSpec s;
    s.width = s.height = 64;
    s.pixels.resize(4096);
    // The green is cut close: its grain varies over the middle shades only.
    const bool green = std::string_view(kTerrainTextureNames[t]) == "grnA";
    for (int k = 0; k < 4096; ++k) {
      const uint32_t noise = Hash(static_cast<uint32_t>(t * 4096 + k));
      s.pixels[static_cast<size_t>(k)] = static_cast<uint8_t>(t * 16 + (green ? 5 + noise % 6 : noise % 16));
    }
    if (t == kStripeTexture) {
      // The mown stripe: grass a shade lighter than the fairway, its grain
      // running along the mower's path, and never the palette's last entry,
      // the colour key.
      for (int k = 0; k < 4096; ++k) {
        const int column = k % 64;
        const int shade = 3 + static_cast<int>(Hash(static_cast<uint32_t>(column * 131)) % 6) +
                          static_cast<int>(Hash(static_cast<uint32_t>(t * 4096 + k)) % 4);
        s.pixels[static_cast<size_t>(k)] = static_cast<uint8_t>(t * 16 + shade);
      }
    }
    entries.push_back({kTerrainTextureNames[t], ShapeImageBytes(s)});
  }
  return ShapeFileBytes(entries);
}

namespace {

bool WriteGeneral(const std::filesystem::path &courses, std::string &error) {
  const std::filesystem::path general = courses / gGeneralFolderName;
  std::vector<ArchiveMember> gallery = {{"gallery.inf", Bytes(GalleryInfText())}};
  for (int k = 0; k < 4; ++k)
    gallery.push_back({"GALLERY" + std::to_string(k) + ".FSH", Brush8(SimpleObject(24, 16 + 2 * k, 2))});
  std::filesystem::create_directories(general);
  if (!WriteArchiveFile(general / "gallery.viv", ArchiveForm::kFull, gallery, error)) return false;
  // Sky tiles of the first preset in every texture size: five upper, five lower.
  for (int size : kPresetSizes) {
    std::vector<ArchiveMember> tiles;
    const int side = std::min(size, 64);
    for (int up = 0; up < 2; ++up)
      for (int k = 1; k <= 5; ++k) {
        ShapeImageSpec s;
        s.width = s.height = side;
        s.pixels.resize(static_cast<size_t>(side) * side);
        for (int y = 0; y < side; ++y)
          for (int x = 0; x < side; ++x)  // blue sky with soft cloud, darker downwards
            s.pixels[static_cast<size_t>(y) * side + x] =
                static_cast<uint8_t>(up ? 130 + (Hash(static_cast<uint32_t>(k * 9973 + y * side + x)) % 8) : 190 + y * 40 / side);
        char name[32];
        std::snprintf(name, sizeof name, "%sclud%02d.fsh", up ? "d" : "u", k);
        tiles.push_back({name, Brush8(s)});
      }
    if (!WriteArchiveFile(general / ("clud" + std::to_string(size) + ".viv"), ArchiveForm::kFull, tiles, error))
      return false;
  }
  std::vector<uint8_t> phys = Bytes(PhysWorldText(true));
  DesEncrypt(PhysWorldKey().c_str(), phys.data(), phys.size());
  return WriteBytes(general / "phyworld.xnf", phys, error);
}

std::string Two(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

// The scenery's colours: the horizon's (a sky of blues from deep to pale in
// 200-231) with hazy hill greens and blues in 232-239 and cloud greys in
// 240-247. Each image's most frequent colour is drawn as see-through: a few
// rows of 254 where the ring hides them (the top of the upper band, off the
// picture; the foot of the hills, under the horizon's own band).
constexpr int kHillFirst = 232, kCloudFirst = 240, kSceneryKey = 254;
std::vector<uint32_t> SceneryPalette() {
  std::vector<uint32_t> p = SkyPalette();
  for (int k = 0; k < 8; ++k) {
    p[static_cast<size_t>(kHillFirst + k)] = Rgb(70 + 8 * k, 104 + 7 * k, 96 + 10 * k);
    p[static_cast<size_t>(kCloudFirst + k)] = Rgb(200 + 7 * k, 206 + 6 * k, 220 + 4 * k);
  }
  p[kSceneryKey] = Rgb(0, 0, 0);
  return p;
}

ShapeImageSpec SceneryCanvas(int width, int height, int keyRows, bool keyAtTop, int firstBlue) {
  ShapeImageSpec s;
  s.width = width, s.height = height, s.flags = 0x4000;
  s.pixels.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const bool key = keyAtTop ? y < keyRows : y >= height - keyRows;
    const int blue = firstBlue + std::clamp(y * 16 / height, 0, 15);
    std::fill_n(s.pixels.begin() + ptrdiff_t(y) * width, width, static_cast<uint8_t>(key ? kSceneryKey : blue));
  }
  return s;
}

// The rings' images are square and 256 pixels a side: the 3-D renderer
// takes each whole as one texture of the plain sky format, and 256 is the
// one size of that format the renderer's texture lists hold at every
// terrain detail. The painters below lay out their shapes on a 128-unit
// grid scaled by kSceneryScale.
constexpr int kSceneryScale = 2, kScenerySide = 128 * kSceneryScale;

// The higher band: fair-weather clouds in a sky from deep blue (its top,
// far above the picture) to the paler blue over the hills.
ShapeImageSpec CloudImage(int k) {
  constexpr int kW = kScenerySide, kH = kScenerySide, kS = kSceneryScale;
  ShapeImageSpec s = SceneryCanvas(kW, kH, 10 * kS, true, kSkyFirst);
  for (int c = 0; c < 3; ++c) {
    const double cx = kS * (16 + double(Hash(uint32_t(k * 31 + c)) % 96)),
                 cy = kS * (64 + double(Hash(uint32_t(k * 17 + c)) % 40));
    const double rx = kS * (14 + double(Hash(uint32_t(k * 7 + c * 3)) % 10)),
                 ry = kS * (9 + double(Hash(uint32_t(k * 5 + c)) % 6));
    for (int y = 10 * kS; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        // A flat base and a lumpy top.
        const double u = double(x) / kS;
        const double lump = 0.18 * std::sin(u * 0.21 + c) + 0.1 * std::sin(u * 0.53 + k);
        if (dy > 0.55 || dx * dx + dy * dy > 1.0 + lump) continue;
        const int shade = std::clamp(int((0.55 - dy) * 5.0), 0, 7);
        s.pixels[size_t(y) * kW + x] = static_cast<uint8_t>(kCloudFirst + shade);
      }
  }
  return s;
}

// Distant hills just above the horizon under the pale end of the sky, a
// line of trees along their feet, and on one image a church tower.
ShapeImageSpec HillsImage(int k) {
  constexpr int kW = kScenerySide, kH = kScenerySide, kS = kSceneryScale;
  ShapeImageSpec s = SceneryCanvas(kW, kH, 10 * kS, false, kSkyFirst + 16);
  for (int x = 0; x < kW; ++x) {
    // Each image's ridge starts and ends at one height so that the ring joins.
    const double u = x * 6.2831853 / kW;
    const int ridge =
        kS * 60 + int(kS * (14 * std::sin(u * (k % 2 + 1) + k) * std::sin(u / 2) + 6 * std::sin(u * 5 + k)));
    const int treeTop = kH - kS * (36 + int(Hash(uint32_t(k * 4099 + x / (3 * kS))) % 12));
    for (int y = ridge; y < kH - 10 * kS; ++y) {
      const int shade = std::clamp((y - ridge) * 8 / (kH - ridge + 1), 0, 7);
      uint8_t p = static_cast<uint8_t>(kHillFirst + 7 - shade);
      if (y >= treeTop) p = static_cast<uint8_t>(Hash(uint32_t(k * 7919 + (y / kS) * 128 + x / kS)) % 40);
      s.pixels[size_t(y) * kW + x] = p;
    }
  }
  if (k == 2) {  // the village church beyond the trees
    for (int y = 72 * kS; y < kH - 28 * kS; ++y)
      for (int x = 75 * kS; x < 80 * kS; ++x) s.pixels[size_t(y) * kW + x] = static_cast<uint8_t>(y < 76 * kS ? 160 : 196);
    for (int y = 64 * kS; y < 72 * kS; ++y)
      for (int x = 77 * kS; x < 78 * kS; ++x) s.pixels[size_t(y) * kW + x] = 160;
  }
  return s;
}

bool WriteCourseArt(const std::filesystem::path &courses, const SampleCourse &course, std::string &error) {
  const std::filesystem::path folder = courses / course.folder;
  for (int hole = 1; hole <= static_cast<int>(course.holes.size()); ++hole) {
    char name[16];
    std::snprintf(name, sizeof name, "H%02d.HNF", hole);
    if (!WriteBytes(folder / name, Bytes(HoleDescriptionText(course, hole)), error)) return false;
  }
  if (!WriteBytes(folder / "TERRAIN.FSH", TerrainPaletteFile(), error)) return false;
  if (!WriteBytes(folder / "SCRCARD.ASC", Bytes(ScorecardText(course)), error)) return false;
  std::vector<ArchiveMember> horizons;
  // Twelve images of 512 x 40 go once around: a line of distant hills under
  // the sky, a little different each way.
  constexpr int kHorizonWidth = 512, kHorizonHeight = 40;
  for (int k = 1; k <= 12; ++k) {
    ShapeImageSpec s;
    s.width = kHorizonWidth;
    s.height = kHorizonHeight;
    s.pixels.resize(size_t(kHorizonWidth) * kHorizonHeight);
    for (int y = 0; y < kHorizonHeight; ++y)
      for (int x = 0; x < kHorizonWidth; ++x) {
        const double u = (x + k * kHorizonWidth) / 8.0;
        const int ridge = 24 + int(6 * std::sin(u * 0.07) + 3 * std::sin(u * 0.23));
        s.pixels[static_cast<size_t>(y) * kHorizonWidth + x] =
            static_cast<uint8_t>(y < ridge ? kSkyFirst + y : 30 + 2 * (y - ridge));
      }
    s.flags = 0x4000;
    char name[16];
    std::snprintf(name, sizeof name, "horiz%02d.fsh", k);
    horizons.push_back({name, BrushFile(s, ClutChunk(42, SkyPalette()))});
  }
  if (course.style == 1) {
    for (int k = 1; k <= kSceneryGroup1Images; ++k)
      horizons.push_back({"scen1" + Two(k) + ".fsh", BrushFile(CloudImage(k), ClutChunk(42, SceneryPalette()))});
    for (int k = 1; k <= kSceneryGroup2Images; ++k)
      horizons.push_back({"scen2" + Two(k) + ".fsh", BrushFile(HillsImage(k), ClutChunk(42, SceneryPalette()))});
  }
  if (!WriteArchiveFile(folder / "horiz.viv", ArchiveForm::kFull, horizons, error)) return false;
  if (course.style == 2) {  // the seaside course has an atmosphere of its own
    std::vector<uint8_t> phys = Bytes(PhysWorldText(false));
    DesEncrypt(PhysWorldKey().c_str(), phys.data(), phys.size());
    if (!WriteBytes(folder / "phyworld.xnf", phys, error)) return false;
  }
  return true;
}

}  // namespace

// The in-round overlays in the interface archive: ground effects where the
// ball lands and the flag animations, a few frames each.
std::vector<ArchiveMember> OverlayMembers() {
  std::vector<ArchiveMember> members;
  auto frames = [](int count, int w, int h, int colour) {
    std::vector<ShapeImageSpec> out;
    for (int f = 0; f < count; ++f) {
      ShapeImageSpec s;
      s.width = w;
      s.height = h;
      s.flags = 0x4000;
      s.clut = ClutChunk(42, ObjectPalette());
      s.pixels.assign(static_cast<size_t>(w) * h, 255);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int dx = x - w / 2, dy = y - h / 2, r = (f + 2) * w / (2 * count + 4);
          if (dx * dx + dy * dy <= r * r) s.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(colour + (x + y) % 8);
        }
      out.push_back(s);
    }
    return out;
  };
  const char *effects[3] = {"divot.fsh", "sand.fsh", "splash.fsh"};
  const int colours[3] = {110, 135, 190};
  for (int k = 0; k < 3; ++k) members.push_back({effects[k], FramesFile(ShapeLayout::kImagesOnly, frames(6, 16, 16, colours[k]), {})});
  // The hole map's backspin marker: seven sizes by the ball's height, each
  // a ring whose bright quarter turns in three phases.
  std::vector<ShapeImageSpec> marker;
  for (int size = 0; size < 7; ++size)
    for (int phase = 0; phase < 3; ++phase) {
      const int w = 5 + 2 * size;
      ShapeImageSpec s;
      s.width = s.height = w;
      s.anchorX = s.anchorY = w / 2;
      s.flags = 0x4000;
      s.clut = ClutChunk(42, ObjectPalette());
      s.pixels.assign(static_cast<size_t>(w) * w, 255);
      const double c = (w - 1) / 2.0;
      for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) {
          const double dx = x - c, dy = y - c, r = std::hypot(dx, dy);
          if (r > c + 0.3 || r < c - 1.2) continue;
          const int quarter = (dx >= 0 ? 0 : 1) + (dy >= 0 ? 0 : 2);
          s.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(quarter == phase ? 160 : 170);
        }
      marker.push_back(s);
    }
  members.push_back({"backspin.fsh", FramesFile(ShapeLayout::kImagesOnly, marker, {})});
  for (const char *flag : {"flagsoft.fsh", "flaghn.fsh", "flaghe.fsh", "flaghs.fsh", "flaghw.fsh", "flaghne.fsh", "flaghnw.fsh"})
    members.push_back({flag, FramesFile(ShapeLayout::kImagesOnly, frames(4, 12, 8, 160), {})});
  return members;
}

namespace {

bool WriteCourseArtAll(const std::filesystem::path &root, std::string &error) {
  std::filesystem::create_directories(root / gDataFolderName / gUiFolderName);
  if (!WriteArchiveFile(root / gDataFolderName / gUiFolderName / "ui.viv", ArchiveForm::kFull, OverlayMembers(), error))
    return false;
  const std::filesystem::path courses = root / gDataFolderName / gCoursesFolderName;
  const std::filesystem::path objects = courses / "OBJECTS";
  for (int k = 0; k < kSampleTreeKinds; ++k)
    if (!WriteBytes(objects / ("TREE" + std::to_string(k) + ".FSH"), Brush8(TreeImage(48 + 8 * k, 96 + 8 * k, 6 + k, k)), error))
      return false;
  // The trees seen from above, for the hole map: a crown with its lit side.
  for (int k = 0; k < kSampleTreeKinds; ++k) {
    const int w = 16 + 2 * k;
    ShapeImageSpec crown = ObjectCanvas(w, w);
    const double c = (w - 1) / 2.0;
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < w; ++x) {
        const double r = std::hypot(x - c, y - c);
        if (r <= c) crown.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(r < c * 0.5 && x < c ? 40 + k : 8 + k);
      }
    if (!WriteBytes(objects / ("TREE" + std::to_string(k) + "O.FSH"), Brush8(crown), error)) return false;
  }
  if (!WriteBytes(objects / "PIN.FSH", Brush8(SimpleObject(16, 48, 0)), error)) return false;
  if (!WriteBytes(objects / "PINHOLE.FSH", Brush8(SimpleObject(4, 96, 3)), error)) return false;
  if (!WriteBytes(objects / "TEEMARK.FSH", Brush8(SimpleObject(8, 8, 1)), error)) return false;
  if (!WriteBytes(courses / "pinflag.fsh", Brush8(SimpleObject(16, 48, 0)), error)) return false;
  if (!WriteGeneral(courses, error)) return false;
  for (const SampleCourse &course : SampleCourses())
    if (!WriteCourseArt(courses, course, error)) return false;
  return true;
}

}  // namespace

MKDATA_WRITER("course descriptions and art", 25, WriteCourseArtAll);
