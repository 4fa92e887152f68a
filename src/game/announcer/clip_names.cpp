// Clip names and their variants: the memory of the variants said, the
// variants a golfer's voice, a course or a play-off leaves out, and the
// courses that have hole clips of their own.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/commentary/commentary_queue.h"
#include "audio/sound_object.h"
#include "course/course_load.h"
#include "game/announcer/announcer.h"
#include "game/announcer/announcer_internal.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/records/golfer_roster.h"

namespace {

struct ClipMemory {
  char stem[16];  // 15 characters kept
  int32_t count;
  uint32_t used;  // bit v-1: variant v said in this round of the stem
};
std::vector<ClipMemory> &Memory() {
  static std::vector<ClipMemory> memory = [] {
    std::vector<ClipMemory> m;
    m.reserve(kClipMemoryEntries);
    return m;
  }();
  return memory;
}

bool SameStem(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
  return true;
}

// Variants a golfer without the voice flag does not say: the lines that
// speak of the golfer in a way that does not fit that voice.
constexpr ClipExclusion kGolferExclusions[] = {
    {"AG001", 0x1},   {"APGBIRD", 0x2A}, {"APGPAR", 0x41}, {"PROF", 0xCC},   {"FBAD", 0x80},
    {"PMWINM", 0x16}, {"APGLONG", 0x2},  {"FTEE", 0x24},   {"FTEEBIG", 0x12}, {"PMHALF", 0x4},
    {"PSSPWIN", 0x2}, {"AT3GOT", 0x48},  {"AT4P280", 0x101}, {"SAND", 0x8},  {"OUT", 0x10},
    {"WATER", 0x4},   {nullptr, 0},
};

// Variants that make no sense in a play-off (they speak of the round).
constexpr ClipExclusion kPlayoffExclusions[] = {
    {"windcal", 0x1}, {"windhig", 0x4}, {"at3got", 0x1D}, {"finrgh", 0xA}, {"at3low", 0x1},
    {"at4fair", 0x3}, {"at4fai5", 0xB}, {"out", 0x4},     {nullptr, 0},
};

constexpr ClipExclusion kHarrowExclusions[] = {
    {"teeh07", 0x2},
    {nullptr, 0},
};

// The courses whose recordings include hole clips of their own. Rows come
// with the recordings; the sample set has one such course.
constexpr CourseClipEntry kHarrow = {
    "HARROW",
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
    kHarrowExclusions,
};
constexpr std::array<const CourseClipEntry *, kCourseClipEntries> kCourseClipTable = {&kHarrow};

uint32_t MaskFor(const ClipExclusion *table, const char *stem) {
  uint32_t mask = 0;
  for (const ClipExclusion *row = table; row && row->stem; ++row)
    if (SameStem(row->stem, stem, 64)) mask |= row->mask;
  return mask;
}

uint32_t ExclusionMask(const char *stem) {
  uint32_t mask = 0;
  GameModeBase *game = gCurrentGame;
  if (game && game->gameActive && gCurrentPlayer && !CurrentGolferHasVoiceFlag()) {
    mask |= MaskFor(kGolferExclusions, stem);
    if (const CourseClipEntry *course = FindCourseClipEntry()) mask |= MaskFor(course->exclusions, stem);
  }
  if (PlayoffOrDecidingStage()) mask |= MaskFor(kPlayoffExclusions, stem);
  return mask;
}

// The last component of a folder path.
const char *LastComponent(const char *path) {
  const char *last = path;
  for (const char *p = path; *p; ++p)
    if (*p == '\\' || *p == '|' || *p == '/') last = p + 1;
  return last;
}

}  // namespace

int32_t PickClipVariant(const char *stem, int32_t count) {
  // A count the 32-bit mask cannot hold has no variant to say; a count of
  // 0 none either, and neither reaches the division below nor the memory.
  if (!stem || count < 1 || count > kMaxClipVariants) return 0;
  std::vector<ClipMemory> &memory = Memory();
  ClipMemory *entry = nullptr;
  for (ClipMemory &m : memory)
    if (m.count == count && SameStem(m.stem, stem, sizeof m.stem - 1)) {
      entry = &m;
      break;
    }
  if (!entry && static_cast<int>(memory.size()) < kClipMemoryEntries) {
    ClipMemory m{};
    std::snprintf(m.stem, sizeof m.stem, "%s", stem);
    m.count = count;
    memory.push_back(m);
    entry = &memory.back();
  }
  const uint32_t all = count == 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
  uint32_t mask = ExclusionMask(stem) & all;
  if ((mask & all) == all) return 0;
  if (entry) {
    // A new round of the stem once every variant left has been said; the
    // variants left out stay out (a new round is no reason to say them).
    if (((mask | entry->used) & all) == all)
      entry->used = 0;
    else
      mask |= entry->used;
  }
  int32_t r = SoundRand31() % count;
  while (mask & (1u << r)) r = r + 1 == count ? 0 : r + 1;
  if (entry) entry->used |= 1u << r;
  return r + 1;
}

int32_t MakeClipName(const char *suffix, int32_t count, char *buf, size_t bufSize) {
  if (!buf || bufSize == 0) return 0;
  size_t n = strnlen(buf, bufSize);
  if (suffix) {
    std::snprintf(buf + n, bufSize - n, "%s", suffix);
    n = strnlen(buf, bufSize);
  }
  const int32_t v = PickClipVariant(buf, count);
  std::snprintf(buf + n, bufSize - n, count <= 9 ? "%d" : "%02d", static_cast<int>(v));
  return v;
}

void ClearClipMemory() { Memory().clear(); }
int32_t ClipMemoryEntries() { return static_cast<int32_t>(Memory().size()); }

const CourseClipEntry *FindCourseClipEntry() {
  const char *path = gCourseFolderSpec.folder;
  if (strnlen(path, sizeof gCourseFolderSpec.folder) == sizeof gCourseFolderSpec.folder) return nullptr;
  const char *name = LastComponent(path);
  if (!*name) return nullptr;
  for (const CourseClipEntry *e : kCourseClipTable)
    if (e && SameStem(e->folderName, name, sizeof gCourseFolderSpec.folder)) return e;
  return nullptr;
}

bool CourseSoundsFolder(char *out, size_t outSize) {
  const size_t n = strnlen(gCourseFolderSpec.folder, sizeof gCourseFolderSpec.folder);
  if (n == 0 || n == sizeof gCourseFolderSpec.folder) return false;
  const size_t room = std::min(outSize, kCommentaryFolderBytes);
  const int written = std::snprintf(out, room, "%s\\sounds", gCourseFolderSpec.folder);
  return written > 0 && static_cast<size_t>(written) < room;
}
