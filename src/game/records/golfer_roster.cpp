/*
 * Expands compact rows into the full table of built-in golfers and answers lookups by name or by
 * number. Staging builds that table once, with file names and frame timings for the pairs HasPair
 * allows. InitBuiltInGolfers copies it into GolferRoster, records whose images are found on disk
 * and registers callbacks for the data-folder lookup. The name search, RosterSwingEntry and those
 * callbacks read GolferRoster, so they need that copy first, while BuiltInGolferTable works
 * without it.
 */
#include "game/records/golfer_roster.h"

#include <cstring>
#include <string>

#include "game/records/golfer_swing.h"
#include "sys/datafolders.h"

GolferRosterTable GolferRoster{};

namespace {

// One built-in golfer as the program carries it.
struct BuiltInGolfer {
  const char *name;  // display name, also the professional's entry name
  const char *code;  // two letters: the start of every image file name
  int32_t height;    // yards, 16.16
  uint32_t base;
  uint32_t reaction;
  GolferRatings ratings;
  int32_t imageHeight;  // pixels of the golfer in the swing images
};

// Heights in yards as 16.16 fixed point, the digits of each name being the decimal value: k18889
// is 123790 / 65536 = 1.8889.
constexpr int32_t k16_16667 = 109226, k17778 = 116508, k18055 = 118328, k18333 = 120149,
                  k18611 = 121969, k18889 = 123790, k19167 = 125610, k19444 = 127431,
                  k20 = 131072, k20278 = 132892, k20555 = 134712;

// A row's position is the golfer's index. The first seven rows are the stock golfers and HasPair
// names others by number, so moving a row changes timings, pairs and professional entries.
constexpr BuiltInGolfer kGolfers[kRosterGolfers] = {
    {"Alex Carter", "ac", k18889, 1, 1, {205, {50, 45, 30}, 171, 0}, 202},
    {"Brooke Hale", "bh", k18055, 1, 0, {205, {50, 45, 30}, 171, 0}, 202},
    {"Casey Dunn", "cd", k18055, 1, 1, {205, {50, 45, 30}, 171, 0}, 202},
    {"Dana Reyes", "dr", k16_16667, 1, 0, {205, {50, 45, 30}, 171, 0}, 202},
    {"Eli Morgan", "em", k17778, 1, 0, {205, {50, 45, 30}, 171, 0}, 202},
    {"Frankie Shaw", "fs", k17778, 1, 1, {205, {50, 45, 30}, 171, 0}, 202},
    {"Gus Holloway", "gh", k20, 1, 1, {255, {50, 45, 30}, 171, 0}, 202},
    {"Harlan Voss", "hv", k18889, 1, 1, {278, {72, 69, 52}, 176, 0}, 214},
    {"Ivo Brandt", "ib", k20, 1, 1, {277, {64, 68, 63}, 176, 0}, 230},
    {"Jonas Whitfield", "jw", k17778, 1, 1, {278, {69, 63, 60}, 175, 0}, 206},
    {"Kieran Lomax", "kl", k18611, 1, 1, {261, {70, 62, 54}, 173, 1}, 214},
    {"Luca Ferrant", "lf", k18333, 1, 1, {271, {70, 65, 49}, 176, 0}, 206},
    {"Marcus Tellin", "mt", k18333, 1, 1, {270, {73, 67, 64}, 177, 0}, 214},
    {"Nils Okafor", "no", k18889, 1, 1, {286, {65, 67, 50}, 174, 1}, 222},
    {"Oren Castell", "oc", k18333, 1, 1, {268, {62, 48, 49}, 176, 0}, 206},
    {"Pieter Aldane", "pa", k18889, 1, 1, {297, {71, 75, 60}, 171, 0}, 222},
    {"Quinn Marlowe", "qm", k17778, 0, 1, {265, {70, 60, 49}, 177, 0}, 198},
    {"Rafe Dunmore", "rd", k18055, 0, 1, {262, {48, 52, 54}, 182, 0}, 206},
    {"Soren Kett", "sk", k18611, 0, 1, {276, {63, 64, 56}, 183, 0}, 214},
    {"Tobias Wren", "tw", k19167, 0, 1, {268, {69, 66, 50}, 177, 0}, 222},
    {"Ugo Barrant", "ub", k17778, 0, 1, {260, {71, 65, 30}, 179, 1}, 198},
    {"Viktor Hensley", "vh", k18889, 0, 1, {273, {71, 65, 49}, 172, -2}, 222},
    {"Wes Calloway", "wc", k18333, 0, 1, {275, {71, 67, 55}, 176, -1}, 206},
    {"Xavier Pell", "xp", k18055, 0, 1, {260, {72, 64, 57}, 180, 0}, 206},
    {"Yannick Stroud", "ys", k17778, 0, 1, {270, {71, 64, 59}, 172, -1}, 198},
    {"Zane Ashcombe", "za", k17778, 0, 1, {261, {76, 63, 64}, 178, 0}, 198},
    {"Anders Moll", "am", k17778, 1, 1, {286, {63, 65, 60}, 176, 0}, 198},
    {"Bastian Reyne", "br", k17778, 1, 1, {268, {75, 67, 60}, 176, 0}, 198},
    {"Callum Tarrow", "ct", k20278, 0, 1, {264, {76, 53, 28}, 172, 1}, 238},
    {"Dmitri Vance", "dv", k20555, 0, 1, {257, {66, 64, 54}, 184, 0}, 238},
    {"Emil Sorrento", "es", k19167, 0, 1, {273, {75, 71, 50}, 173, -1}, 222},
    {"Fergus Lyle", "fl", k18889, 0, 1, {258, {75, 62, 47}, 180, 0}, 222},
    {"Gideon Marsh", "gm", k19444, 0, 1, {250, {77, 63, 51}, 174, -1}, 230},
    {"Hugo Pendry", "hp", k18889, 0, 1, {248, {71, 56, 46}, 187, 0}, 222},
    {"Ivan Corrigan", "ic", k19167, 0, 1, {252, {74, 65, 55}, 174, 1}, 222},
};

constexpr int kFullPair = 7;  // the pair with a single-frame row read by the players

// Which pairs a golfer has: 0-4 for everyone, 7 for some, all 24 for golfer 15.
bool HasPair(int golfer, int pair) {
  if (golfer == 15) return true;
  if (pair <= 4) return true;
  if (pair != kFullPair) return false;
  return (golfer >= 4 && golfer <= 9) || golfer == 12 || golfer == 15 || golfer == 26 || golfer == 27;
}

template <size_t N>
void CopyName(char (&dest)[N], const char *source) {
  // strncpy writes at most N - 1 bytes, so the last one stays zero and text that is too long is
  // cut but terminated.
  std::memset(dest, 0, N);
  std::strncpy(dest, source, N - 1);
}

SwingEntry EmptyEntry() {
  SwingEntry e{};
  e.frameA = e.impactFrame = e.framesPerSecond = e.imageHeight = -1;
  e.hasMotion = 0;
  e.lastFrame = -1;
  e.motionValue = -1;
  e.impactReach = -1.0f;
  return e;
}

// The timing rows of one golfer's swing pair. Stock golfers play at 18
// frames a second and count their impact within 1.5 yards; professionals
// play at 30 with 0.5. Pairs 3 and 4 move the golfer (hasMotion).
void FillPair(GolferRosterTable &t, int g, int pair) {
  const BuiltInGolfer &b = kGolfers[g];
  const bool stock = g < kStockGolfers;
  const char swingLetter = static_cast<char>('a' + pair);
  // Golfer 7, pair 3 gives "hvd": variants 0 and 2 both name hvdb.fsh, variant 1 names hvdf.fsh.
  const std::string stem = std::string(b.code) + swingLetter;
  for (int v = 0; v < kSwingVariants; ++v) {
    SwingEntry &e = t.swingTable[(g * kSwingPairs + pair) * kSwingVariants + v];
    CopyName(e.fileName, (stem + (v == 1 ? "f" : "b") + ".fsh").c_str());
    e.framesPerSecond = stock ? 18 : 30;
    e.imageHeight = b.imageHeight;
    e.impactReach = stock ? 1.5f : 0.5f;
    e.motionValue = 0;
    e.hasMotion = 0;
    if (v == 2) {  // the single-frame image
      e.frameA = stock ? 17 : 26;
      e.impactFrame = 1;
      e.lastFrame = 0;
      continue;
    }
    // A full swing from the top; shorter swings take fewer frames.
    const int shorter = pair % 5;
    // Pairs from 5 up lose two more frames. Golfer 7, pair 7: 40 - 10 - 2 = 28 frames, impact at
    // 28 * 2 / 3 = 18, frameA 13. The shortest swing built, a stock golfer's pair 4, has 13
    // frames, impact 8 and frameA 3.
    const int frames = (stock ? 33 : 40) - 5 * shorter - (pair >= 5 ? 2 : 0);
    e.lastFrame = frames;
    e.impactFrame = frames * 2 / 3;
    e.frameA = e.impactFrame - 5;
    if (pair == 3 || pair == 4) {
      e.hasMotion = 1;
      // Rises with the golfer index for pair 3 and falls for pair 4: golfer 0 gets about 1.67 and
      // 23.33, golfer 34 about 6.52 and 16.53.
      e.motionValue = pair == 3 ? 109226 + g * 9362 : 1529173 - g * 13107;
    }
  }
}

// The static's initialiser runs on the first call only. The heap object is never freed, so
// references to it stay valid.
GolferRosterTable &Staging() {
  static GolferRosterTable *staging = [] {
    auto *t = new GolferRosterTable{};
    for (SwingEntry &e : t->swingTable) e = EmptyEntry();
    t->tableWord = 12;
    // This table keeps 22; InitBuiltInGolfers sets kProGolfers only in the GolferRoster copy.
    t->proCount = 22;
    CopyName(t->imageFolder, "data\\golfer");
    CopyName(t->pipImageFolder, "data\\golfer\\pip");
    // Empty entries thus end with 0 in these three fields but keep -1 in imageHeight and
    // lastFrame. This must precede the loop below, or it would wipe the timings FillPair writes.
    for (SwingEntry &e : t->swingTable) e.frameA = e.impactFrame = e.framesPerSecond = 0;
    for (int g = 0; g < kRosterGolfers; ++g) {
      const BuiltInGolfer &b = kGolfers[g];
      CopyName(t->displayNames[g], b.name);
      t->golferInfo[g] = {b.height, b.base, 0, b.reaction};
      t->ratings[g] = b.ratings;
      if (g >= kStockGolfers) {
        ProEntry &p = t->proEntries[g - kStockGolfers];
        CopyName(p.name, b.name);
        p.golferIndex = static_cast<uint8_t>(g);
      }
      for (int pair = 0; pair < kSwingPairs; ++pair)
        if (HasPair(g, pair)) FillPair(*t, g, pair);
    }
    return t;
  }();
  return *staging;
}

// The data-folder lookup's view of a golfer: its name, whether its files
// are on the game disc, and the two image names of every pair.
bool GolferFilesOf(int golfer, GolferFiles &out) {
  if (golfer < 0 || !IsRosterGolfer(static_cast<uint32_t>(golfer))) return false;
  out = GolferFiles{};
  out.name = GolferRoster.displayNames[golfer];
  out.onDisc = GolferRoster.golferInfo[golfer].baseGolfer == 1;
  // Two variants are enough, since variant 2 repeats variant 0's file name. A pair the golfer
  // lacks gives an empty string.
  for (int pair = 0; pair < kSwingPairs; ++pair)
    for (int v = 0; v < 2; ++v) {
      const SwingEntry *e = RosterSwingEntry(static_cast<uint32_t>(golfer), static_cast<uint32_t>(pair),
                                             static_cast<uint32_t>(v));
      out.files[pair][v] = e ? std::string(e->fileName, strnlen(e->fileName, sizeof e->fileName)) : "";
    }
  return true;
}

}  // namespace

const GolferRosterTable &BuiltInGolferTable() { return Staging(); }

void InitBuiltInGolfers() {
  // The copy must come first: IsGolferInstalled reads the folder and file names from GolferRoster,
  // and copying later would reset installed to 0.
  GolferRoster = Staging();
  GolferRoster.proCount = kProGolfers;
  for (int g = 0; g < kRosterGolfers; ++g) GolferRoster.golferInfo[g].installed = IsGolferInstalled(g, 1);
  DataFolderServices &services = GetDataFolderServices();
  services.golferFiles = GolferFilesOf;
  services.golferFolderPath = [] {
    return std::string(GolferRoster.imageFolder, strnlen(GolferRoster.imageFolder, sizeof GolferRoster.imageFolder));
  };
}

int FindRosterGolferByName(const char *name) {
  if (!name) return -1;
  // Summed in 64 bits so a huge proCount cannot wrap to a small count; the result is then capped
  // at the 35 existing rows.
  const int64_t count = static_cast<int64_t>(GolferRoster.proCount) + kStockGolfers;
  if (count < 1) return -1;
  const int last = count > kRosterGolfers ? kRosterGolfers : static_cast<int>(count);
  // Case matters and the first match wins. strncmp compares at most 30 characters, so the length
  // test refuses a longer name that only begins like a row.
  for (int g = 0; g < last; ++g)
    if (std::strncmp(name, GolferRoster.displayNames[g], sizeof GolferRoster.displayNames[g]) == 0 &&
        std::strlen(name) < sizeof GolferRoster.displayNames[g])
      return g;
  return -1;
}

// Ids 14 and 15 both give pair 7; LoadSwingFirstFrame uses the dropped low bit as the variant. Ids
// from 48 up fall back to pair 0, which each built-in golfer has.
uint32_t SwingPairOf(uint32_t id) { return id < 2 * kSwingPairs ? id / 2 : 0; }

bool IsRosterGolfer(uint32_t golfer) { return golfer < kRosterGolfers; }

const SwingEntry *SwingEntryOf(const GolferRosterTable &t, uint32_t golfer, uint32_t pair, uint32_t variant) {
  if (golfer >= kRosterGolfers || pair >= kSwingPairs || variant >= kSwingVariants) return nullptr;
  // Rows run by golfer, pair, then variant; the last is (34 * 24 + 23) * 3 + 2 = 2519. The entry
  // may still be an empty one, so test fileName before opening a file.
  return &t.swingTable[(golfer * kSwingPairs + pair) * kSwingVariants + variant];
}

const SwingEntry *RosterSwingEntry(uint32_t golfer, uint32_t pair, uint32_t variant) {
  return SwingEntryOf(GolferRoster, golfer, pair, variant);
}
