// The announcer's clips in DATA\SOUNDS's announcer folders and in the
// sample course's own sounds folder: a chord of three notes for each, with
// a short rise and fall so that the clips start and end without a click.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "mkdata.h"
#include "sounds/bank_writer.h"
#include "sounds/commentary_clips.h"
#include "sys/datafolders.h"

namespace {

// One row of the clip table, which CommentaryClips expands into one clip or into variants numbered
// from 1.
struct Stem {
  const char *folder;
  const char *stem;
  int variants;  // 0: the name as it stands
};

// The lines the sample rounds can reach most often, every variant of each.
constexpr Stem kStems[] = {
    {"inflight", "FTEE", 8},     {"inflight", "FTEEBIG", 7},  {"inflight", "FSAND", 4},
    {"inflight", "FWATR", 4},    {"inflight", "FBAD", 6},     {"inflight", "FLUB", 6},
    {"teehaz", "AT4P280", 9},    {"teehaz", "AT4FAIR", 5},    {"teehaz", "AT4FAI4", 6},
    {"teehaz", "AT4FAI5", 5},    {"teehaz", "AT3ONE", 5},     {"teehaz", "AT3GOT", 8},
    {"teehaz", "SAND", 5},       {"teehaz", "SAND07", 0},     {"teehaz", "WATER", 5},
    {"teehaz", "OUT", 5},        {"preshot", "MAT1H17", 2},   {"preshot", "DORMH17", 0},
    {"preshot", "DORMIE1", 0},   {"preshot", "IDLEMAT", 6},   {"preshot", "pwtr", 5},
    {"preshot", "pfring", 5},    {"puttcomm", "PMWH05", 3},   {"puttcomm", "PMHALF", 3},
    {"puttcomm", "AM15A001", 0}, {"puttcomm", "APGLNGP", 3},  {"puttcomm", "APGLONG", 2},
    {"putttorn", "ATSTIE", 3},   {"postputt", "agroll", 5},   {"postputt", "SOWIN", 5},
    {"pros", "HVINTR", 0},       {"QRLcomm", "WELCOF1", 0},   {"QRLcomm", "WELQRF1", 0},
    {"QRLcomm", "WELCON1", 0},   {"QRLcomm", "WELCON2", 0},   {"QRLcomm", "WELCON3", 0},
    {"QRLcomm", "WELRON1", 0},   {"QRLcomm", "WELRON2", 0},   {"QRLcomm", "WELROF1", 0},
    {"QRLcomm", "WELROF2", 0},   {"QRLcomm", "WELROF3", 0},   {"QRLcomm", "WELROF4", 0},
    {"QRLcomm", "WELQRF2", 0},   {"QRLcomm", "WELQRF3", 0},   {"QRLcomm", "WELQRF4", 0},
    {"QRLcomm", "RULEQF1", 0},
};

// The course with hole clips of its own, and how many of each kind it has
// (as the announcer's course table counts them).
constexpr const char *kClipCourse = "HARROW";
// Clips per hole; with 18 holes they add 8 each, 144 in all.
constexpr int kTeeClips = 3, kLayUpClips = 3, kApproachClips = 2;

// The FNV-1a hash over the lower-cased name, so that FTEE1 and ftee1 get the same chord. The
// product is meant to wrap at 32 bits. The cast to unsigned char is needed because tolower is
// undefined for negative values.
uint32_t NameHash(const std::string &name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(c)))) * 16777619u;
  return h;
}

// The width follows the total, not v, so that all variants of a stem have names of equal length:
// variant 3 of 5 ends in 3, variant 3 of 12 would end in 03.
std::string Numbered(const std::string &stem, int v, int variants) {
  char n[8];
  std::snprintf(n, sizeof n, variants <= 9 ? "%d" : "%02d", v);
  return stem + n;
}

// Makes the chord, encodes it as ADPCM and wraps it in a bank of one patch. The result depends on
// the name alone, so repeated runs give the same bytes.
std::vector<uint8_t> ClipBytes(const std::string &name) {
  const double root = CommentaryChordRoot(name);
  const int n = kCommentaryClipSamples;
  const int edge = kCommentaryClipRate / 100;  // 10 ms
  std::vector<int16_t> pcm(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / kCommentaryClipRate;
    // Rises from 0 to 1 over the first 220 samples and falls back to 0 at the last one; sample 110
    // gets 0.5. The shorter distance to either end decides.
    const double ramp = std::min(1.0, std::min(double(i), double(n - 1 - i)) / edge);
    const double v = std::sin(2 * M_PI * root * t) + std::sin(2 * M_PI * root * 1.25 * t) +
                     std::sin(2 * M_PI * root * 1.5 * t);
    pcm[size_t(i)] = int16_t(std::lround(kCommentaryClipLevel * ramp * v));
  }
  BankAssembler a;
  // The 7000 samples fill exactly 250 blocks, so the encoder adds no padding.
  const int blob = a.Blob(AdpcmEncode(pcm.data(), pcm.size()));
  a.BeginPatch();
  a.Marker(253);
  a.Param(128, 1);
  a.Param(160, 10);  // ADPCM
  a.Param(130, 1);
  a.Param(132, kCommentaryClipRate);
  a.Param(133, n);
  a.Offset(136, blob);
  a.EndPatch();
  return a.Bank(1);
}

// Splits folder at each bar and appends the parts to root, leaving the separator to the path
// class. An empty folder gives root itself.
std::filesystem::path FolderOf(const std::filesystem::path &root, const std::string &folder) {
  std::filesystem::path p = root;
  size_t start = 0;
  while (start <= folder.size()) {
    const size_t bar = folder.find('|', start);
    const std::string part = folder.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // Skips empty parts, so a doubled or trailing bar adds nothing to the path.
    if (!part.empty()) p /= part;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return p;
}

// Stops at the first file that can't be written and returns false; files written before it stay in
// place.
bool WriteCommentaryClips(const std::filesystem::path &root, std::string &error) {
  for (const CommentaryClip &c : CommentaryClips()) {
    const std::filesystem::path folder = FolderOf(root, c.folder);
    // Does nothing when the folder is already there, as it is for the later clips of the same
    // folder.
    std::filesystem::create_directories(folder);
    if (!MkdataWriteFile(folder / (c.name + ".bnk"), ClipBytes(c.name), error)) return false;
  }
  return true;
}

}  // namespace

// The hash picks one of 24 steps within an octave: remainder 0 gives 220 Hz, 12 about 311 Hz and
// 23 about 427 Hz.
double CommentaryChordRoot(const std::string &name) {
  // Roots between 220 and about 440 Hz, a quarter-tone grid apart, so that
  // the top note stays below 700 Hz.
  return 220.0 * std::pow(2.0, double(NameHash(name) % 24) / 24.0);
}

// Lists the table's clips first, then the course's hole by hole. Folders use bars here and become
// real paths only in FolderOf.
std::vector<CommentaryClip> CommentaryClips() {
  std::vector<CommentaryClip> clips;
  const std::string sounds = std::string(gDataFolderName) + "|" + gSoundsFolderName + "|";
  for (const Stem &s : kStems) {
    if (s.variants == 0) {
      // Keeps the stem as the whole name; the numbering below would add a digit to it.
      clips.push_back({sounds + s.folder, s.stem});
      continue;
    }
    for (int v = 1; v <= s.variants; ++v) clips.push_back({sounds + s.folder, Numbered(s.stem, v, s.variants)});
  }
  const std::string course = std::string(gDataFolderName) + "|" + gCoursesFolderName + "|" + kClipCourse + "|sounds";
  char stem[16];
  for (int hole = 1; hole <= 18; ++hole) {
    const struct {
      const char *format;
      int count;
    } kinds[] = {{"teeh%02d", kTeeClips}, {"layh%02d", kLayUpClips}, {"apph%02d", kApproachClips}};
    for (const auto &k : kinds) {
      // The hole number always takes two digits and Numbered adds the variant, so the first tee
      // clip of hole 2 is teeh021.
      std::snprintf(stem, sizeof stem, k.format, hole);
      for (int v = 1; v <= k.count; ++v) clips.push_back({course, Numbered(stem, v, k.count)});
    }
  }
  return clips;
}

MKDATA_WRITER("announcer clips", 11, WriteCommentaryClips);
