/*
 * Reads a hole's text description and turns it into the settings, object records, terrain palettes
 * and header fields that the game uses. LoadHoleDescription drives it: it resets the globals,
 * locks the header, pre-scans and then parses the text, reads the pin flag and, if asked, the
 * general gallery, then measures trees, picks sky tiles and runs the closing checks. Each line is
 * split into a command word and its values; the word becomes a number that Dispatch switches on.
 * Object images may be shared between records, so two owner tables decide who frees them. The
 * terrain palettes and texture images are pointers into one locked file handle and last only as
 * long as it does.
 */
#include "course/holes/hole_inf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/game_sounds.h"
#include "course/course_graphics.h"
#include "course/holes/load_log.h"
#include "course/physics/ball_links.h"
#include "course/physics/surface_physics.h"
#include "course/terrain.h"
#include "gfx/shapes/shape_file.h"
#include "sys/archive/bigfile.h"

// The brushes in these records are plain copies when an image is shared, so free or replace them
// only through FreeMain and FreeOverhead, which consult the owner tables.
HoleObject gHoleObjects[kHoleObjectCount];
// Filled by MeasureTreeImages for ids 32 to 79 that hold a usable image; other rows stay zero from
// the reset.
float gTreeProfiles[kHoleObjectCount][16];
HoleSettings gHoleSettings;
// Stays locked from LoadTerrainPalettes until FreeTerrainPalettes, because gTerrainPalettes and
// the slots' images point straight into its memory.
JW_Handle gTerrainPaletteFile = 0;
// Entries 0 to 15 are the chunks pl01 to pl16; entry 16 repeats entry 15.
const uint16_t *gTerrainPalettes[17];
// The preset at which the sky search in LoadHoleDescription starts; a negative value counts as 0.
int32_t gSkyPresetIndex = 0;
int32_t gTeeStartWord = 0;
int32_t gObjectTextureCount = 0;

// The position in this list is also the index into presetEnabled and the order in which the sky
// search tries the presets.
const char *const kSkyPresetNames[kSkyPresetCount] = {"clud", "cludy", "muclu", "peace", "pmclu", "suset"};

namespace {

// Who owns the image each record holds, as the owner's id + 1: the record
// itself for an image it loaded, the owner for one it shares, 0 for none.
// The alias words cannot say it: their 0 means both "its own image" and
// "object 0's image", and any unknown object name is object 0.
uint8_t gMainOwner[kHoleObjectCount];
// Kept apart from gMainOwner because a record can own its main image while borrowing its overhead
// image, or the other way round.
uint8_t gOverheadOwner[kHoleObjectCount];

// The owner of the image record id holds, or -1 when it holds none.
int32_t OwnerOf(const uint8_t (&owners)[kHoleObjectCount], int32_t id) { return int32_t(owners[id]) - 1; }
// The owner is stored plus one, so an owner of -1 becomes 0, which is also what clearing the table
// leaves: no image.
void SetOwner(uint8_t (&owners)[kHoleObjectCount], int32_t id, int32_t owner) {
  owners[id] = static_cast<uint8_t>(owner + 1);
}
// A 960 command has set the horizon; later horizon commands are ignored.
bool gHorizonWithTiles = false;
// The reader's header while a description is read.
HoleHeader *gHeader = nullptr;

constexpr int kMaxImageHeight = 640;
// TREE_ names reach only ids 32 to 67; 68 to 79 are trees too, but can be given only as plain
// numbers.
constexpr int kTreeFirst = 32, kTreeLast = 79;

// ---- bounded scanning ------------------------------------------------------------------

// The values of one command line, scanned by a format of 'd', 'f' and 's'
// (whitespace-separated integers, floats and words; a word is a view into
// the line, never copied into a fixed field unbounded).
struct InfArgs {
  // Counts the leading fields that were read. The three arrays share the field's position in the
  // format, so with "ssfs" the float is f[2] and not f[0].
  int count = 0;
  std::string_view word[12];
  int32_t i[12] = {};
  float f[12] = {};
};

// Takes the first word off the front of text and leaves the rest starting at the blank behind it.
// An empty result means only blanks were left.
std::string_view NextToken(std::string_view &text) {
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  size_t end = start;
  while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  std::string_view token = text.substr(start, end - start);
  text.remove_prefix(end);
  return token;
}

// A number at the start of a token (what a scan of "%d" / "%f" accepts);
// false when the token does not begin with one or it is not finite.
// A token copied into a zero-terminated buffer for the C number readers.
template <size_t N>
const char *TokenText(std::string_view token, char (&buffer)[N]) {
  // A longer token is cut to N - 1 characters, so the number readers never see past the buffer.
  const size_t n = std::min(token.size(), N - 1);
  std::memcpy(buffer, token.data(), n);
  buffer[n] = '\0';
  return buffer;
}

// Trailing characters are ignored, so "12abc" gives 12 and "3.7" gives 3. Values beyond 32 bits
// are clamped, and out keeps its old value when there is no number.
bool ParseInt(std::string_view token, int32_t &out) {
  char buffer[32];
  const char *text = TokenText(token, buffer);
  char *end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text) return false;
  out = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  return true;
}

// The C reader also takes "inf" and "nan" and returns infinity on overflow; the finite test
// refuses these, so later range checks and fixed-point conversions get ordinary numbers.
bool ParseFloat(std::string_view token, float &out) {
  char buffer[64];
  const char *text = TokenText(token, buffer);
  char *end = nullptr;
  const float v = std::strtof(text, &end);
  if (end == text || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Stops at the first missing or unreadable word, and count then tells how far it got. Words beyond
// the format are not looked at, so the count checks catch lines that are too short but not lines
// that are too long.
InfArgs Scan(std::string_view rest, const char *format) {
  InfArgs args;
  for (int k = 0; format[k] != '\0' && k < 12; ++k) {
    const std::string_view token = NextToken(rest);
    if (token.empty()) break;
    bool ok = true;
    if (format[k] == 'd') ok = ParseInt(token, args.i[k]);
    else if (format[k] == 'f') ok = ParseFloat(token, args.f[k]);
    args.word[k] = token;
    if (!ok) break;
    ++args.count;
  }
  return args;
}

// Copies a word into a fixed field, cut to fit.
template <size_t N>
void CopyWord(char (&field)[N], std::string_view word) {
  const size_t n = std::min(word.size(), N - 1);
  std::memcpy(field, word.data(), n);
  field[n] = '\0';
}

std::string Upper(std::string_view word) {
  std::string s(word);
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Converts to 16.16 fixed point, dropping what lies below 1/65536 and clamping at the 32-bit
// limits: 1.5 becomes 98304.
int32_t ToFixed(double value) {
  return static_cast<int32_t>(std::clamp(value * 65536.0, double(INT32_MIN), double(INT32_MAX)));
}

// ---- one line ----------------------------------------------------------------------------

// Result of one command: 0 done, 1 a bad line, or a file error code.
struct Line {
  // Both words are views into the text the reader returned, so a value that must outlive the line
  // has to be copied, as CopyWord does.
  std::string_view token;
  std::string_view rest;
  CourseLoadContext *context;

  LoadLogSink *log() const { return context->log; }
  // The four checks below log the offending line themselves, so a caller only has to return 1 when
  // one gives false.
  bool CountIs(const InfArgs &a, int n) const {
    if (a.count == n) return true;
    LogInfParamCount(log(), token, rest, n);
    return false;
  }
  bool CountIn(const InfArgs &a, int min, int max) const {
    if (a.count >= min && a.count <= max) return true;
    LogInfParamCountRange(log(), token, rest, min, max);
    return false;
  }
  bool IntIn(const char *name, int32_t v, int32_t min, int32_t max) const {
    if (v >= min && v <= max) return true;
    LogInfIntRange(log(), token, rest, name, v, min, max);
    return false;
  }
  bool FloatIn(const char *name, float v, float min, float max) const {
    if (v >= min && v <= max) return true;
    LogInfFloatRange(log(), token, rest, name, v, min, max);
    return false;
  }
};

// The log is null when it could not be created; the message is then dropped and the load goes on.
void LogText(LoadLogSink *log, const std::string &text) {
  if (log != nullptr) log->Write(text);
}

// The root folder + the folder part of a course file's path. Paths are
// relative to the data root: an absolute path, a drive, "." or ".." is
// refused (7).
int16_t FolderOfPath(const JW_FileSpec *root, std::string_view path, JW_FileSpec &out, std::string &file) {
  // Starts from a copy of the root and adds one folder for each part: "DATA\TREES\oak.shp" adds
  // DATA, then TREES, and leaves "oak.shp" in file. On a 7 out may already hold some of the parts,
  // so it must not be used then.
  out = *root;
  const size_t slash = path.find_last_of("\\/");
  file = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (file.empty() || !JW_IsPlainName(file.c_str())) return 7;
  if (slash == std::string_view::npos) return 0;
  std::string_view folders = path.substr(0, slash);
  while (true) {
    const size_t next = folders.find_first_of("\\/");
    const std::string part(folders.substr(0, next));
    if (JW_AppendPlainFolder(&out, part.c_str()) != 0) return 7;
    if (next == std::string_view::npos) return 0;
    folders.remove_prefix(next + 1);
  }
}

// The record name: the file name part, cut at ".", at most 11 characters.
void SetObjectName(HoleObject &object, std::string_view word) {
  // The folders go first, so a dot in a folder name does not cut the word: "trees.v2\oak.shp"
  // gives "oak".
  const size_t slash = word.find_last_of("\\/");
  if (slash != std::string_view::npos) word.remove_prefix(slash + 1);
  word = word.substr(0, word.find('.'));
  CopyWord(object.name, word);
}

// The record whose main image id shows: its owner, or id itself when it
// holds none (the caller then finds no image there).
int32_t FollowAlias(int32_t id) {
  // New sharers are always tied to the result of this lookup, which keeps the chains one step
  // long: a sharer points at an owner, never at another sharer.
  const int32_t owner = OwnerOf(gMainOwner, id);
  return owner < 0 ? id : owner;
}

// An owner that lets its image go while other records still hold it hands
// the image on to the first of them instead of freeing it, and the others
// follow the new owner (whose record now asks for the image's 3-D texture).
// Every holder is found by the owner table, never by the alias words.
void FreeMain(int32_t id, const CourseLoadContext *context = nullptr) {
  HoleObject &o = gHoleObjects[id];
  // Only the owner may free the image or hand it on. A record that merely shares it skips to the
  // clearing below and leaves the image to the others.
  if (OwnerOf(gMainOwner, id) == id) {
    int32_t heir = -1;
    for (int32_t k = 0; k < kHoleObjectCount; ++k) {
      if (k == id || OwnerOf(gMainOwner, k) != id) continue;
      if (heir < 0) {
        heir = k;
        HoleObject &h = gHoleObjects[k];
        h.main = o.main;
        // Sharers are given a copy of the main brush only, so the second brush has to move to the
        // heir here or nobody would free it.
        h.second = o.second;
        h.alias = 0;
        SetOwner(gMainOwner, k, k);
      } else {
        gHoleObjects[k].alias = uint32_t(heir);
        SetOwner(gMainOwner, k, heir);
      }
    }
    if (heir >= 0) {
      // Textures are registered by owner id, so the old id's go and the heir's is asked for.
      // FreeHoleObjects passes no context, and a reset therefore makes no such calls.
      if (context != nullptr && context->hardware3D) {
        if (context->removeObjectTextures) context->removeObjectTextures(id);
        if (context->addObjectTexture) context->addObjectTexture(heir);
      }
    } else {
      // LoadObjectImage leaves its brushes locked, hence the unlock before each free.
      BrushUnlock(&o.main);
      BrushFree(&o.main);
      BrushUnlock(&o.second);
      BrushFree(&o.second);
    }
  }
  // Clearing only forgets this record's copy. By now the image has been freed, has gone to the
  // heir or belongs to another record.
  BrushClear(&o.main);
  BrushClear(&o.second);
  o.alias = 0;
  SetOwner(gMainOwner, id, -1);
}

// Follows the same hand-over rule as FreeMain, with the overhead brush, alias and owner table; no
// 3-D textures are involved.
void FreeOverhead(int32_t id) {
  HoleObject &o = gHoleObjects[id];
  if (OwnerOf(gOverheadOwner, id) == id) {
    int32_t heir = -1;
    for (int32_t k = 0; k < kHoleObjectCount; ++k) {
      if (k == id || OwnerOf(gOverheadOwner, k) != id) continue;
      if (heir < 0) {
        heir = k;
        gHoleObjects[k].overhead = o.overhead;
        gHoleObjects[k].overheadAlias = 0;
        SetOwner(gOverheadOwner, k, k);
      } else {
        gHoleObjects[k].overheadAlias = uint32_t(heir);
        SetOwner(gOverheadOwner, k, heir);
      }
    }
    if (heir < 0) {
      BrushUnlock(&o.overhead);
      BrushFree(&o.overhead);
    }
  }
  BrushClear(&o.overhead);
  o.overheadAlias = 0;
  SetOwner(gOverheadOwner, id, -1);
}

// Needs o.main to be set already, since the scale and the footprint are worked out from the
// image's size and anchor.
void SetSize(HoleObject &o, float height, float ratio, const CourseLoadContext *context) {
  o.height = height;
  o.ratio = ratio;
  // A missing image has height 0; counting it as 1 avoids a division by zero, as does the same
  // step for the width below.
  const float imageHeight = static_cast<float>(std::max(o.main.height, 1));
  o.scale = context->hardware3D ? height : height / imageHeight;
  o.heightFixed = ToFixed(o.height);
  o.ratioFixed = ToFixed(o.ratio);
  o.scaleFixed = ToFixed(o.scale);
  // The footprint either side of the anchor, in world units.
  const double a = static_cast<double>(ratio) * height;
  // The world width is split at the anchor and each part rounded. With height 30 and ratio 0.5 it
  // is 15; an image 64 wide with its anchor at 16 gives 3.75 on the left, stored as 4, and 11.25
  // on the right, stored as 11. Each side is held to 255 to fit its byte.
  const double width = std::max(o.main.width, 1);
  const double t = a * o.main.anchorX / width;
  o.radiusLeft = static_cast<uint8_t>(std::clamp(std::trunc(t + 0.5), 0.0, 255.0));
  o.radiusRight = static_cast<uint8_t>(std::clamp(std::trunc(a - t + 0.5), 0.0, 255.0));
}

// Loads an 8-bit object image: 0, 1 (a bad image or line), or the file's
// error when it is missing and missing images are not tolerated.
int16_t LoadObjectImage(const Line &line, Brush *brush, std::string_view path, bool uiFallback,
                        const char *what, const char *name) {
  // A result of 0 does not promise an image: when missing images are tolerated, an absent file
  // also gives 0, with the brush cleared. When an image was loaded, the brush is left locked.
  CourseLoadContext *context = line.context;
  JW_FileSpec folder{};
  std::string file;
  if (context->rootSpec == nullptr || FolderOfPath(context->rootSpec, path, folder, file) != 0) {
    LogText(line.log(), "ERROR: INF path " + std::string(path).substr(0, 200) + " lies outside the data folder.\r\n");
    return 1;
  }
  BrushClear(brush);
  int16_t status = BrushLoad(brush, &folder, file.c_str(), kBrushUnpackNow, 0, 0, 0);
  // The second try looks in the UI folder by the bare file name; the folder part of the path is
  // not used there.
  if (status == kBrushLoadFailed && uiFallback && context->uiSpec != nullptr) {
    BrushClear(brush);
    status = BrushLoad(brush, context->uiSpec, file.c_str(), kBrushUnpackNow, 0, 0, 0);
  }
  // A failed load counts as missing only when the file is absent from its own folder. A file that
  // is there but cannot be loaded goes on to the general error below and gives 1, whether or not
  // missing images are tolerated.
  if (status == kBrushLoadFailed && !JW_FileExists(&folder, file.c_str())) {
    LogFileNotFound(line.log(), &folder, file);
    BrushClear(brush);
    return context->tolerateMissingImage ? 0 : 7;
  }
  if (status != 0) {
    LogLoadError(line.log(), file, status);
    BrushClear(brush);
    return 1;
  }
  // The lock has to come before the depth and height checks, so both of their failure paths undo
  // it: unlock, free, then clear.
  if (BrushLock(brush) != 0) {
    BrushFree(brush);
    return 4;
  }
  if (brush->depth != 8) {
    LogText(line.log(), std::string("INF ERROR") + what + name + "' is not 8 bit\n" +
                            "It will be removed from this load.\n" +
                            "Convert it to 8 bit before you load this hole again.\n");
    BrushUnlock(brush);
    BrushFree(brush);
    BrushClear(brush);
    return 1;
  }
  // A height of exactly 640 still passes.
  if (brush->height > kMaxImageHeight) {
    LogText(line.log(), std::string("INF ERROR") + what + name + "' has a height of " +
                            std::to_string(brush->height) +
                            ".\nThe render does not allow objects taller than" + std::to_string(kMaxImageHeight) +
                            ".\nShrink this object before you load this hole again.\n");
    BrushUnlock(brush);
    BrushFree(brush);
    BrushClear(brush);
    return 1;
  }
  return 0;
}

// Both words are cut to 64 characters so that the whole message fits the buffer.
void LoadingOver(const Line &line, int32_t id, std::string_view word) {
  char text[256];
  const std::string w(word.substr(0, 64)), t(line.token.substr(0, 64));
  std::snprintf(text, sizeof text, "ERROR: INF %s command for %d is loading over %s with %s.\n", t.c_str(),
                static_cast<int>(id), gHoleObjects[id].name, w.c_str());
  LogText(line.log(), text);
}

// Values are object, image, height and an optional overhead image. An image word with a dot is a
// file to load; one without a dot is NULL or another object whose image is shared. The main image
// is dealt with first, so its change stands even when the overhead part then fails the line.
int16_t ObjectCommand(const Line &line) {
  const InfArgs a = Scan(line.rest, "ssfs");
  if (!line.CountIn(a, 3, 4)) return 1;
  CourseLoadContext *context = line.context;
  const int32_t id = ObjectIdFromName(a.word[0]);
  if (!line.IntIn("object", id, 0, kHoleObjectCount - 1)) return 1;
  HoleObject &o = gHoleObjects[id];
  const float h = a.f[2];
  const std::string_view w = a.word[1];

  if (w.find('.') == std::string_view::npos) {
    const std::string upper = Upper(w);
    if (upper == "NULL") {
      FreeMain(id, context);
      // Switching off ids 87 to 90 also records which one it was, as -1 to 2: id 89 gives 1.
      if (id >= 87 && id <= 90) gTeeStartWord = id - 88;
    } else {
      const int32_t source = ObjectIdFromName(upper);
      // An object that already has an image loses it and the line still fails, so neither the old
      // nor the new image ends up on the record. The file branch below does the same.
      if (o.main.valid) {
        LoadingOver(line, id, w);
        FreeMain(id, context);
        return 1;
      }
      // Going to the owner keeps the new record from depending on another sharer. The test for a
      // negative owner must stay first in the next condition, as it guards the array index.
      const int32_t owner = source < 0 ? -1 : FollowAlias(source);
      if (owner < 0 || !gHoleObjects[owner].main.valid || owner == id) {
        char text[256];
        const std::string t(line.token.substr(0, 64)), ws(w.substr(0, 64));
        std::snprintf(text, sizeof text, "ERROR: INF %s command for %d; %s was not loaded.\n", t.c_str(),
                      static_cast<int>(owner < 0 ? source : owner), ws.c_str());
        LogText(line.log(), text);
        return 1;
      }
      SetObjectName(o, w);
      // Copies the brush, not the pixels; the owner entry set below is what keeps this record from
      // freeing them.
      o.main = gHoleObjects[owner].main;
      o.alias = static_cast<uint32_t>(owner);
      SetOwner(gMainOwner, id, owner);
      // The height comes from this line and the proportions from the owner, so one image can stand
      // in the hole at several sizes.
      SetSize(o, h, gHoleObjects[owner].ratio, context);
    }
  } else {
    if (o.main.valid) {
      LoadingOver(line, id, w);
      FreeMain(id, context);
      return 1;
    }
    SetObjectName(o, w);
    const int16_t status = LoadObjectImage(line, &o.main, w, true, "The object '", o.name);
    if (status != 0) return status;
    SetOwner(gMainOwner, id, id);
    o.alias = 0;
    // Only a record that loaded its own image asks for a texture; sharers add none.
    if (context->hardware3D && context->addObjectTexture) context->addObjectTexture(id);
    SetSize(o, h, static_cast<float>(o.main.width) / static_cast<float>(std::max(o.main.height, 1)), context);
  }

  if (a.count == 4) {
    const std::string_view v = a.word[3];
    // As with the main image, a second overhead image removes the first and fails the line.
    if (o.overhead.valid) {
      LogText(line.log(), "INF ERROR" + std::string("Overriding object #") + std::to_string(id) + " (" + o.name +
                              ")with " + std::string(v.substr(0, 64)) + "\n");
      FreeOverhead(id);
      return 1;
    }
    if (v.find('.') == std::string_view::npos) {
      int32_t source = ObjectIdFromName(Upper(v));
      // The image's owner, not another sharer, is the one recorded.
      if (source >= 0 && OwnerOf(gOverheadOwner, source) >= 0) source = OwnerOf(gOverheadOwner, source);
      // An unknown source, or the object itself, is passed over without an error and the overhead
      // image stays as it was.
      if (source >= 0 && source != id) {
        o.overhead = gHoleObjects[source].overhead;
        o.overheadAlias = static_cast<uint32_t>(source);
        // A source with no overhead image yet lends none: the map looks it
        // up by the alias when it draws.
        SetOwner(gOverheadOwner, id, o.overhead.valid ? source : -1);
      }
    } else {
      const int16_t status = LoadObjectImage(line, &o.overhead, v, false, "The overhead object '", o.name);
      if (status != 0) return status;
      SetOwner(gOverheadOwner, id, id);
      o.overheadAlias = 0;
    }
  }
  return 0;
}

// The surface name may be one or two words, so the first word that begins with a digit marks where
// it ends. "4 Deep_Rough 0" and "4 Deep Rough 0" both name texture 4 "Deep Rough"; an underscore
// stands for a blank.
int16_t SurfaceNameCommand(const Line &line) {
  const InfArgs a = Scan(line.rest, "dsss");
  auto digit = [](std::string_view w) { return !w.empty() && std::isdigit(static_cast<unsigned char>(w[0])); };
  std::string name;
  std::string_view number;
  if (a.count >= 3 && digit(a.word[2])) {
    name = std::string(a.word[1]);
    number = a.word[2];
  } else if (a.count >= 4 && digit(a.word[3])) {
    name = std::string(a.word[1]) + " " + std::string(a.word[2]);
    number = a.word[3];
  } else {
    LogInfParamCount(line.log(), line.token, line.rest, 4);
    return 1;
  }
  const int32_t n = a.i[0];
  if (!line.IntIn("texture", n, 0, 15)) return 1;
  name = name.substr(0, 14);
  std::replace(name.begin(), name.end(), '_', ' ');
  CopyWord(gSurfaceNames[n], name);
  // Physics given by a 1192 line win over those looked up by name, whichever of the two lines
  // comes first.
  if (!gHoleSettings.texturePhysicsGiven[n]) SetSurfacePhysicsByName(n, gSurfaceNames[n]);
  int32_t special = 0;
  ParseInt(number, special);
  // The texture number sits in the upper four bits, so 15 becomes 240 and still fits a byte. A
  // later line with a nonzero number replaces the code.
  if (special != 0) gHoleSpecialCode = static_cast<uint8_t>(n * 16);
  return 0;
}

int16_t HorizonCommand(const Line &line, bool withTiles) {
  // The line is skipped before it is scanned, so even a badly formed horizon command passes here
  // once a 960 has been accepted.
  if (gHorizonWithTiles) return 0;
  const InfArgs a = Scan(line.rest, "fdsff");
  if (!line.CountIn(a, 3, 5)) return 1;
  HoleSettings &s = gHoleSettings;
  // A scale that is left out or given as 0 means 100.
  s.horizonScale[0] = a.count >= 4 && a.f[3] != 0.0f ? a.f[3] : 100.0f;
  s.horizonScale[1] = a.count >= 5 && a.f[4] != 0.0f ? a.f[4] : 100.0f;
  if (gHeader != nullptr) {
    // The first value is stored as a third of what the line says: 90 becomes 30.0 in 16.16.
    gHeader->horizonValue = ToFixed(a.f[0] / 3.0);
    gHeader->horizonNumber = static_cast<uint16_t>(a.i[1]);
  }
  CopyWord(s.horizonBase, a.word[2]);
  s.horizonSkyTiles = withTiles ? 1 : 0;
  gHorizonWithTiles = withTiles;
  return 0;
}

// Makes the target drop its own image and share the source's. The target keeps the height, ratio
// and footprint it had, as SetSize is not called again.
int16_t PackCommand(const Line &line) {
  const InfArgs a = Scan(line.rest, "ss");
  if (!line.CountIs(a, 2)) return 1;
  // Without packing the line is accepted unchecked, and the target keeps its own image.
  if (!line.context->packObjectTextures) return 0;
  const int32_t target = ObjectIdFromName(a.word[0]);
  const int32_t source = ObjectIdFromName(Upper(a.word[1]));
  if (!line.IntIn("object", target, 0, kHoleObjectCount - 1) ||
      !line.IntIn("object", source, 0, kHoleObjectCount - 1))
    return 1;
  const int32_t owner = FollowAlias(source);
  // When the source already shows the target's image there is nothing to save, and going on would
  // free the very image that is to be shared.
  if (owner == target || !gHoleObjects[owner].main.valid) return 0;
  // The records that hold the target's own image move to the owner first,
  // so that image is freed rather than handed on to them; records that hold
  // no image stay without one.
  for (int k = 0; k < kHoleObjectCount; ++k) {
    if (k != target && OwnerOf(gMainOwner, k) == target) {
      gHoleObjects[k].main = gHoleObjects[owner].main;
      gHoleObjects[k].alias = static_cast<uint32_t>(owner);
      SetOwner(gMainOwner, k, owner);
    }
  }
  // With the other holders moved away, FreeMain finds no heir and frees the image if the target
  // owned it. A target that was only sharing is just cleared.
  FreeMain(target, line.context);
  gHoleObjects[target].main = gHoleObjects[owner].main;
  gHoleObjects[target].alias = static_cast<uint32_t>(owner);
  SetOwner(gMainOwner, target, owner);
  if (line.context->removeObjectTextures) line.context->removeObjectTextures(target);
  return 0;
}

// Returns 0 for a line that was carried out or deliberately ignored, 1 for a bad line, or a file
// or memory code. ParseHoleInf forgives only the 1, so keep the other codes for real load
// failures.
int16_t Dispatch(const Line &line, int32_t id) {
  HoleSettings &s = gHoleSettings;
  CourseLoadContext *context = line.context;
  switch (id) {
    // Accepted without a look at their values; 478 has already been taken by PreScanHoleInf.
    case 310:
    case 689:
    case 478:
      return 0;
    case 330: {
      const InfArgs a = Scan(line.rest, "s");
      if (!line.CountIs(a, 1)) return 1;
      CopyWord(s.skyPreset, a.word[0]);
      // Tells LoadHoleDescription to keep this preset instead of searching for an enabled one.
      context->skyGiven = 1;
      return 0;
    }
    case 393:
      // Only the number of values is checked here and in the next case; none of them is kept.
      return line.CountIs(Scan(line.rest, "dddddddddddd"), 12) ? 0 : 1;
    case 503:
      return line.CountIs(Scan(line.rest, "dffffff"), 7) ? 0 : 1;
    case 452: {
      const InfArgs a = Scan(line.rest, "ff");
      if (!line.CountIs(a, 2)) return 1;
      // The header pointer is set only while LoadHoleDescription runs, so each command that writes
      // to the header tests it first.
      if (gHeader != nullptr) {
        gHeader->light[0] = ToFixed(a.f[0]);
        gHeader->light[1] = ToFixed(a.f[1]);
      }
      return 0;
    }
    case 476: {
      const InfArgs a = Scan(line.rest, "sdddd");
      if (!line.CountIs(a, 5)) return 1;
      if (!line.IntIn("playChance", a.i[1], 0, 100)) return 1;
      const std::string name(a.word[0].substr(0, 63));
      // A sound the game cannot take is left out of the hole; the rest of
      // the hole is sound.
      if (const char *refusal = CourseSoundRefusal(name.c_str(), a.i[2])) {
        LogText(line.log(), "LINE " + std::string(line.token) + " " + std::string(line.rest) + "\t\tERROR " +
                                refusal + "\r\n");
        return 0;
      }
      if (context->soundCallback) context->soundCallback(name.c_str(), a.i[1], a.i[2], a.i[3], a.i[4]);
      return 0;
    }
    case 479: {
      const InfArgs a = Scan(line.rest, "dd");
      if (!line.CountIs(a, 2)) return 1;
      if (!line.IntIn("texture", a.i[0], 1, 16) || !line.IntIn("shade", a.i[1], 0, 15)) return 1;
      if (gHeader != nullptr) {
        gHeader->texture = a.i[0];
        gHeader->shade = a.i[1];
      }
      return 0;
    }
    case 513:
    case 540: {
      const InfArgs a = Scan(line.rest, "f");
      if (!line.CountIs(a, 1)) return 1;
      (id == 513 ? s.value513 : s.value540) = a.f[0];
      return 0;
    }
    case 518:
    case 595:
      return ObjectCommand(line);
    case 566: {
      const InfArgs a = Scan(line.rest, "s");
      if (!line.CountIs(a, 1)) return 1;
      const std::string word = Upper(a.word[0]);
      // A name that matches no preset is ignored without a message. What is switched off here
      // matters only to the search for sky tiles.
      for (int k = 0; k < kSkyPresetCount; ++k)
        if (Upper(kSkyPresetNames[k]) == word) s.presetEnabled[k] = 0;
      return 0;
    }
    case 615:
      s.afterShot = 1;
      return 0;
    case 617:
      return SurfaceNameCommand(line);
    case 625:
    case 960:
      return HorizonCommand(line, id == 960);
    case 645: {
      const InfArgs a = Scan(line.rest, "sds");
      if (!line.CountIs(a, 3)) return 1;
      if (!line.IntIn("texture", a.i[1], 1, 16)) return 1;
      // Textures come out of the palette file, so this line works only after a 933 line has loaded
      // one. Without it, for example when a missing file was tolerated, the line has no effect.
      if (gTerrainPaletteFile == 0) return 0;
      const std::string name(a.word[2].substr(0, 63));
      return SetTerrainTexture(a.i[1], name.c_str(), context);
    }
    case 783: {
      const InfArgs a = Scan(line.rest, "d");
      if (!line.CountIs(a, 1) || !line.IntIn("blur", a.i[0], 1, 3)) return 1;
      s.blur = a.i[0];
      return 0;
    }
    case 789:
      // Clears the flag bit that LoadHoleDescription sets before reading starts.
      if (gHeader != nullptr) gHeader->flags &= ~1;
      return 0;
    case 821:
      return PackCommand(line);
    case 827:
      s.rendererFlagA = 1;
      return 0;
    case 834:
    case 835:
    case 1035:
    case 1267:
    case 1322:
    case 1473:
    case 1746: {
      const InfArgs a = Scan(line.rest, id == 1267 ? "ds" : "d");
      if (!line.CountIs(a, id == 1267 ? 2 : 1)) return 1;
      const int32_t n = a.i[0];
      if (!line.IntIn("texture", n, 1, 15)) return 1;
      // The texture number goes into the upper four bits; the limit of 15 keeps the result within
      // a byte, 240 at most.
      const auto code = static_cast<uint8_t>(n * 16);
      if (id == 834) gHoleOBCode1 = code;
      if (id == 835) gHoleOBCode2 = code;
      // Texture 5 is left out, so naming it changes neither the water code nor its name and
      // physics.
      if (id == 1035 && n != 5) {
        gHoleWaterCode = code;
        CopyWord(gSurfaceNames[n], "Water");
        if (!s.texturePhysicsGiven[n]) SetSurfacePhysicsByName(n, "Water");
      }
      // The word "error" keeps the landing sound that the reset put there.
      if (id == 1267 && a.word[1] != "error") CopyWord(s.landSounds[n], a.word[1]);
      if (id == 1322) s.slots[n].rendererMark = 1;
      if (id == 1473) {
        s.nonStandard[n] = 1;
        if (n == 5) gWaterBehaviour = 0;
      }
      if (id == 1746) s.holeMapTexture[n] = 0;
      return 0;
    }
    case 933: {
      const InfArgs a = Scan(line.rest, "s");
      if (!line.CountIs(a, 1)) return 1;
      // A second palette file is refused, because the texture slots may already point into the
      // first one.
      if (gTerrainPaletteFile != 0) return 1;
      const std::string path(a.word[0].substr(0, 259));
      return LoadTerrainPalettes(context->rootSpec, path.c_str(), context);
    }
    case 1081:
      s.overlayOn = 0;
      return 0;
    case 1082: {
      const InfArgs a = Scan(line.rest, "ddd");
      if (!line.CountIs(a, 3)) return 1;
      for (int k = 0; k < 3; ++k) s.clipLimits[k] = ToFixed(a.i[k]);
      return 0;
    }
    case 1192: {
      const InfArgs a = Scan(line.rest, "dffffd");
      if (!line.CountIs(a, 6)) return 1;
      if (!line.IntIn("texture", a.i[0], 1, 15) || !line.FloatIn("elasticity", a.f[1], 0.0f, 1.0f) ||
          !line.FloatIn("friction", a.f[2], 0.0f, 1.0f) || !line.FloatIn("dragCoef", a.f[3], 0.0f, 10.0f))
        return 1;
      SetSurfacePhysics(a.i[0], a.f[1], a.f[2], a.f[3], a.f[4], a.i[5]);
      // From now on a name given to this texture no longer changes its physics, and the closing
      // check accepts it as non-standard.
      s.texturePhysicsGiven[a.i[0]] = 1;
      return 0;
    }
    case 1217:
      s.scenery = 1;
      return 0;
    case 1221:
      s.skyMode = 1;
      return 0;
    case 1707:
      s.skyMode = 2;
      return 0;
    case 1575: {
      const InfArgs a = Scan(line.rest, "ddd");
      if (!line.CountIs(a, 3)) return 1;
      if (!line.IntIn("horizon segment", a.i[0], 1, 12) || !line.IntIn("texture", a.i[1], 1, 16) ||
          !line.IntIn("shade", a.i[2], 1, 16))
        return 1;
      // Segments count from 1 in the text and from 0 in the table. The shade is moved down by one
      // as well, so 1 to 16 is kept as 0 to 15, while the texture number is stored as written.
      s.horizonSegments[a.i[0] - 1][0] = static_cast<uint8_t>(a.i[1]);
      s.horizonSegments[a.i[0] - 1][1] = static_cast<uint8_t>(a.i[2] - 1);
      return 0;
    }
    case 1676: {
      const InfArgs a = Scan(line.rest, "ddd");
      if (!line.CountIs(a, 3)) return 1;
      // Out-of-range levels are pulled into 0 to 15 here instead of failing the line.
      for (int k = 0; k < 3; ++k) s.overlayLevels[k] = std::clamp(a.i[k], 0, 15);
      return 0;
    }
    default:
      LogUnknownInfCommand(line.log(), line.token);
      return 1;
  }
}

// The line's command word and the rest, the line end removed.
bool SplitLine(const char *text, std::string_view &token, std::string_view &rest) {
  // Gives false for a blank line, which the readers skip. The line end is removed first so that it
  // does not end up in the values quoted in log messages.
  std::string_view line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  token = NextToken(line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  rest = line;
  return !token.empty();
}

constexpr int32_t kEndId = 284;
constexpr int32_t kTextureUsedId = 478;

}  // namespace

// ---- names and ids ------------------------------------------------------------------------

int32_t InfCommandId(std::string_view word) {
  if (word.empty()) return 0;
  // The first letter counts twice and case does not matter: END gives 69 + 69 + 78 + 68 = 284,
  // which is kEndId. The order of the other letters is lost, so EDN would give 284 too; check a
  // new command's sum against the existing cases before adding it.
  int32_t id = std::toupper(static_cast<unsigned char>(word[0]));
  for (char c : word) id += std::toupper(static_cast<unsigned char>(c));
  return id;
}

// Gives an id, -1 for a number outside the table, or 0 for a word that is neither a known name nor
// a number. Names match only in capitals, so a caller that wants to accept lower case passes the
// word through Upper first.
int32_t ObjectIdFromName(std::string_view word) {
  auto numbered = [&](std::string_view prefix, int first, int count) -> int32_t {
    if (word.size() <= prefix.size() || word.substr(0, prefix.size()) != prefix) return -1;
    int32_t n = 0;
    const std::string_view digits = word.substr(prefix.size());
    // At most two digits are taken, and the number must be below count: TREE_7 gives 39, while
    // TREE_40 is no tree name and ends as object 0.
    if (digits.size() > 2) return -1;
    for (char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
      n = n * 10 + (c - '0');
    }
    return n < count ? first + n : -1;
  };
  if (int32_t id = numbered("GALLERY_", 16, 16); id >= 0) return id;
  if (int32_t id = numbered("TREE_", 32, 36); id >= 0) return id;
  // The base lies one below the first id, so numbers 1 to 4 give 83 to 86; number 0 would give 82,
  // which is a pin flag, and is refused by the comparison. TEE_START_ works the same way for 87 to
  // 90.
  if (int32_t id = numbered("TEE_AIM_", 82, 5); id > 82) return id;
  if (int32_t id = numbered("TEE_START_", 86, 5); id > 86) return id;
  static constexpr struct {
    const char *name;
    int32_t id;
  } kNamed[] = {{"PIN_FLAG1", 80}, {"PIN_FLAG2", 81}, {"PIN_FLAG3", 82}, {"PIN_FLAG4", 91}, {"PIN_HOLE", 92}};
  for (const auto &n : kNamed)
    if (word == n.name) return n.id;
  int32_t id = 0;
  if (!ParseInt(word, id)) return 0;
  return id >= 0 && id < kHoleObjectCount ? id : -1;
}

// ---- settings -------------------------------------------------------------------------------

void FreeHoleObjects() {
  // An owner passes a shared image on to a record that still holds it, and that record passes it
  // on in turn, so the last holder frees it exactly once. The tables may be wiped only after this
  // loop.
  for (int32_t id = 0; id < kHoleObjectCount; ++id) {
    FreeMain(id);
    FreeOverhead(id);
  }
  std::memset(gHoleObjects, 0, sizeof gHoleObjects);
  std::memset(gTreeProfiles, 0, sizeof gTreeProfiles);
  std::memset(gMainOwner, 0, sizeof gMainOwner);
  std::memset(gOverheadOwner, 0, sizeof gOverheadOwner);
}

// Gives out a view of the object's pixels, not a copy, so it must not be used after the record's
// image is freed. On false out is left untouched.
bool HoleObjectShapeOf(uint8_t type, HoleObjectShape &out) {
  if (type >= kHoleObjectCount) return false;
  const HoleObject &o = gHoleObjects[type];
  const Brush &b = o.main;
  // The pixels are read directly, one byte each, which rules out packed images and other depths.
  if (!b.valid || b.image == nullptr || b.depth != 8 || (b.image->type() & SHAPE_PACKED) != 0) return false;
  // The brush's size must equal the image's own, or the byte count below would be worked out for a
  // different picture.
  if (b.width <= 0 || b.height <= 0 || b.width != b.image->width() || b.height != b.image->height()) return false;
  // The ball reads any pixel of the image: all of them must be there.
  const size_t bytes = SHAPE_HEADERSIZE + size_t(b.width) * size_t(b.height);
  if (SHAPE_extent(b.image) < bytes || (b.imageRoom != 0 && b.imageRoom < bytes)) return false;
  out = HoleObjectShape{};
  out.height16 = o.heightFixed;
  out.ratio16 = o.ratioFixed;
  out.image.width = b.width;
  out.image.height = b.height;
  out.image.originX = b.anchorX;
  out.image.originY = b.anchorY;
  out.image.bits = 8;
  out.image.pixels8 = b.image->data();
  return true;
}

void FreeTerrainPalettes() {
  if (gTerrainPaletteFile != 0) {
    JW_MemUnlockHandle(gTerrainPaletteFile);
    JW_MemDisposeHandle(gTerrainPaletteFile);
  }
  gTerrainPaletteFile = 0;
  std::fill(std::begin(gTerrainPalettes), std::end(gTerrainPalettes), nullptr);
  // The slot images point into the file just disposed of and would dangle. Their names, colours
  // and marks stay until the settings are reset.
  for (TerrainTextureSlot &slot : gHoleSettings.slots) slot.image = nullptr;
}

// Frees what the last hole held before the settings are replaced, then puts in the values that
// apply when a description says nothing about them. The hole header is not touched here.
void ResetHoleGlobals() {
  FreeHoleObjects();
  FreeTerrainPalettes();
  gHoleSettings = HoleSettings{};
  HoleSettings &s = gHoleSettings;
  CopyWord(s.skyPreset, "clud");
  std::fill(std::begin(s.presetEnabled), std::end(s.presetEnabled), 1);
  CopyWord(s.horizonBase, "horiz");
  s.horizonScale[0] = s.horizonScale[1] = 100.0f;
  s.overlayOn = 1;
  s.overlayLevels[0] = 4;
  s.overlayLevels[1] = 6;
  s.overlayLevels[2] = 8;
  std::fill(std::begin(s.holeMapTexture), std::end(s.holeMapTexture), 1);
  for (int k = 0; k < 16; ++k) CopyWord(s.landSounds[k], kSurfaceLandSounds[k]);
  // If this stayed set, a hole read after one with a 960 line would have its own horizon commands
  // ignored.
  gHorizonWithTiles = false;
  ResetHoleSurfaceRules();
  ResetSurfaceNames();
  ResetSurfacePhysics();
}

// ---- terrain palettes and textures ----------------------------------------------------------

void AverageTextureColour(const uint8_t *pixels, const uint16_t *palette, uint16_t *colour16,
                          uint32_t *colour32) {
  // Reads exactly 1024 pixels. Counting them per palette index first means each colour is expanded
  // once, whatever the number of pixels that use it.
  uint32_t histogram[256] = {};
  for (int k = 0; k < 1024; ++k) ++histogram[pixels[k]];
  uint32_t r = 0, g = 0, b = 0;
  for (int k = 0; k < 256; ++k) {
    if (histogram[k] == 0) continue;
    const uint16_t c = palette[k];
    const uint32_t r5 = c >> 11, g6 = (c >> 5) & 63, b5 = c & 31;
    // Copying the top bits into the low ones stretches 5 or 6 bits to the full 0 to 255, so 31
    // becomes 255. With half the pixels white and half black each sum gives 127 after the
    // division, which is 0x7BEF and 0xFF7F7F7F.
    r += histogram[k] * ((r5 << 3) | (r5 >> 2));
    g += histogram[k] * ((g6 << 2) | (g6 >> 4));
    b += histogram[k] * ((b5 << 3) | (b5 >> 2));
  }
  r /= 1024;
  g /= 1024;
  b /= 1024;
  *colour16 = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  *colour32 = 0xFF000000u | (r << 16) | (g << 8) | b;
}

void ComputeTextureColours(int slot) {
  TerrainTextureSlot &t = gHoleSettings.slots[slot];
  if (t.image == nullptr) return;
  const uint8_t *pixels = t.image->data();
  for (int p = 0; p < 16; ++p)
    if (gTerrainPalettes[p] != nullptr) AverageTextureColour(pixels, gTerrainPalettes[p], &t.colour16[p], &t.colour32[p]);
  // Slot 5 also supplies the water colours, taken from its average under palette index 4, which is
  // pl05.
  if (slot == 5) {
    gHoleSettings.waterColour16 = t.colour16[4];
    gHoleSettings.waterColour32 = t.colour32[4];
  }
}

// Expects no palette file to be held, which Dispatch checks, since the handle is overwritten here.
// A tolerated missing file gives 0 with no palettes set.
int16_t LoadTerrainPalettes(JW_FileSpec *root, const char *path, CourseLoadContext *context) {
  if (root == nullptr) return 7;
  JW_FileSpec folder{};
  std::string file;
  if (FolderOfPath(root, path, folder, file) != 0) {
    LogText(context->log, "ERROR: INF path " + std::string(path).substr(0, 200) + " lies outside the data folder.\r\n");
    return 1;
  }
  JW_Handle handle = LoadShapeFileData(&folder, file.c_str(), 0);
  if (handle == 0) {
    LogFileNotFound(context->log, &folder, file);
    return context->tolerateMissingImage ? 0 : 7;
  }
  auto *data = static_cast<uint8_t *>(JW_MemLockHandle(handle));
  if (data == nullptr) {
    JW_MemDisposeHandle(handle);
    return 4;
  }
  // Stored before the palettes are checked, so that FreeTerrainPalettes can release the file if
  // one of them turns out to be bad.
  gTerrainPaletteFile = handle;
  const size_t size = JW_MemGetHandleSize(handle);
  constexpr size_t kPaletteBytes = SHAPE_HEADERSIZE + 256 * 2;
  for (int p = 1; p <= 16; ++p) {
    char id[5];
    std::snprintf(id, sizeof id, "pl%02d", p);
    const uint8_t *chunk = findchunk(data, size, BIG_chunkid(reinterpret_cast<const char(&)[5]>(id)));
    // Palettes sit on even offsets with room for all 256 colours.
    if (chunk == nullptr || size_t(data + size - chunk) < kPaletteBytes || (chunk - data) % 2 != 0) {
      LogShapeNotFound(context->log, id, file);
      FreeTerrainPalettes();
      return 1;
    }
    // findchunk returns a read-only pointer; going back through data gives a writable one for the
    // change below.
    auto *colours = reinterpret_cast<uint16_t *>(data + (chunk - data) + SHAPE_HEADERSIZE);
    // The last colour of each palette is overwritten in the loaded file itself: full red and blue,
    // no green.
    colours[255] = 0xF81F;
    gTerrainPalettes[p - 1] = colours;
  }
  gTerrainPalettes[16] = gTerrainPalettes[15];
  return 0;
}

// Only the first four characters of the name count, as they are the chunk id. Slots run from 1 to
// 16 and the palettes must be loaded already.
int16_t SetTerrainTexture(int slot, const char *name, CourseLoadContext *context) {
  if (slot < 1 || slot > 16 || gTerrainPaletteFile == 0) return 1;
  HoleSettings &s = gHoleSettings;
  TerrainTextureSlot &t = s.slots[slot];
  char prefix[5] = {};
  CopyWord(prefix, std::string_view(name).substr(0, 4));
  for (int k = 1; k <= 16; ++k) {
    if (k != slot && s.slots[k].image != nullptr && std::strncmp(s.slots[k].name, prefix, 4) == 0) {
      // A texture already in another slot is copied whole, average colours included. The used and
      // renderer marks belong to this slot and are put back afterwards.
      const uint8_t used = t.used, mark = t.rendererMark;
      t = s.slots[k];
      t.used = used;
      t.rendererMark = mark;
      // The copy brings the slot's colours but not the separate water colours, which only
      // ComputeTextureColours sets.
      if (slot == 5) ComputeTextureColours(slot);
      return 0;
    }
  }
  const auto *data = static_cast<const uint8_t *>(JW_MemLockHandle(gTerrainPaletteFile));
  JW_MemUnlockHandle(gTerrainPaletteFile);  // stays locked from the palette load
  const size_t size = JW_MemGetHandleSize(gTerrainPaletteFile);
  // Chunk ids are always four characters, so a shorter name is filled up with blanks: "ab" is
  // looked up as "ab  ".
  char id[5] = {' ', ' ', ' ', ' ', 0};
  std::memcpy(id, prefix, std::strlen(prefix));
  const uint8_t *chunk = findchunk(data, size, BIG_chunkid(reinterpret_cast<const char(&)[5]>(id)));
  // The 1024 bytes behind the shape header are what AverageTextureColour reads, so a chunk too
  // near the end of the file is treated as not found.
  if (chunk == nullptr || size_t(data + size - chunk) < SHAPE_HEADERSIZE + 1024) {
    LogShapeNotFound(context->log, name, "texture shape file");
    return context->tolerateMissingImage ? 0 : 1;
  }
  t.image = reinterpret_cast<const SHAPE *>(chunk);
  CopyWord(t.name, prefix);
  ComputeTextureColours(slot);
  return 0;
}

// ---- trees ------------------------------------------------------------------------------------

void MeasureTreeImages() {
  // Splits each tree image into a crown and a trunk. It starts near the bottom, takes the first
  // row with pixels as the trunk, and climbs until a row is so much wider that the crown must have
  // begun. Records without a usable image keep a profile of zeros.
  for (int id = kTreeFirst; id <= kTreeLast; ++id) {
    const Brush &b = gHoleObjects[id].main;
    if (b.image == nullptr || b.depth != 8 || b.width <= 0 || b.height <= 0) continue;
    const int w = b.width, h = b.height, pitch = SHAPE_rowbytes(b.image);
    const uint8_t *pixels = b.image->data();
    // Finds the first and last pixel of a row that is not 255, the empty colour. For an empty row
    // it gives false and right is not set, so use the two only after a true.
    auto span = [&](int row, int &left, int &right) {
      left = -1;
      for (int x = 0; x < w; ++x)
        if (pixels[size_t(row) * size_t(pitch) + size_t(x)] != 255) {
          if (left < 0) left = x;
          right = x;
        }
      return left >= 0;
    };
    // Starts 20 rows above the bottom edge; an image of 20 rows or fewer starts at its top row.
    int start = std::clamp(h - 20, 0, h - 1);
    int L = -1, R = -1, C = 0, row = start;
    float factor = 2.0f;
    int trunk = 0;
    for (; row >= 0; --row) {
      int left, right;
      if (!span(row, left, right)) continue;
      if (L < 0) {
        L = left;
        R = right;
        trunk = R - L;
        const float f = static_cast<float>(trunk) / static_cast<float>(w);
        // The thinner the trunk is against the image, the more it must widen to count as crown. A
        // trunk from 45 to 55 in an image 100 wide has width 10 and factor 2, so a row reaching
        // left to 35 or beyond starts the crown.
        factor = f <= 0.25f ? 2.0f : f <= 0.5f ? 1.5f : f <= 0.75f ? 1.25f : 1.1f;
        C = row;
        continue;
      }
      bool crown = false;
      if (left < L) {
        if (factor * static_cast<float>(trunk) <= static_cast<float>(R - left)) crown = true;
        else L = left;
        // C is the last row at which the outline grew, whether that was the crown or just a
        // slightly wider trunk. It becomes the border between the two parts.
        C = row;
      }
      if (!crown && right > R) {
        if (factor * static_cast<float>(trunk) <= static_cast<float>(right - L)) crown = true;
        else R = right;
        C = row;
      }
      if (crown) break;
    }
    // No pixels were found from the starting row upwards, so there is no trunk to measure and the
    // profile stays zero.
    if (L < 0) continue;
    // The rows from the start down to the bottom widen the trunk without any factor test, so
    // spreading roots are included.
    for (int r = start; r < h; ++r) {
      int left, right;
      if (!span(r, left, right)) continue;
      L = std::min(L, left);
      R = std::max(R, right);
    }
    // C + 1 puts the border below row C: row 79 of 160 gives 0.5.
    const float fr = static_cast<float>(C + 1) / static_cast<float>(h);
    const float l = static_cast<float>(L) / static_cast<float>(w), r = static_cast<float>(R) / static_cast<float>(w);
    // Two rectangles, each as four x and then four y values in parts of the image: the crown over
    // the full width from the top to fr, and the trunk from l to r between fr and the bottom.
    const float profile[16] = {0, 1, 1, 0, 0, 0, fr, fr, l, r, r, l, fr, fr, 1, 1};
    std::memcpy(gTreeProfiles[id], profile, sizeof profile);
  }
}

// ---- reading -----------------------------------------------------------------------------------

void PreScanHoleInf(ArchiveTextReader *reader, CourseLoadContext *context, JW_FileSpec *) {
  // A first pass that reports no errors: it marks the textures named by 478 lines as used and
  // counts the object lines for the editor. The rewind at its end is needed, as ParseHoleInf reads
  // the same reader from the top.
  int32_t objects = 0;
  while (const char *text = reader->ReadLine()) {
    std::string_view token, rest;
    if (!SplitLine(text, token, rest)) continue;
    const int32_t id = InfCommandId(token);
    if (id == kEndId) break;
    if (id == kTextureUsedId) {
      const InfArgs a = Scan(rest, "d");
      if (a.count == 1 && a.i[0] >= 1 && a.i[0] <= 16) gHoleSettings.slots[a.i[0]].used = 1;
    }
    if (id == 518 || id == 595) ++objects;
  }
  if (context->editorObjectCount) context->editorObjectCount(objects);
  reader->Rewind();
}

// Takes over the reader and closes it on every way out, so the caller must not use it afterwards.
// Commands carried out before a failing line keep their effect.
int16_t ParseHoleInf(ArchiveTextReader *reader, CourseLoadContext *context) {
  int16_t result = 0;
  while (const char *text = reader->ReadLine()) {
    Line line{{}, {}, context};
    if (!SplitLine(text, line.token, line.rest)) continue;
    const int32_t id = InfCommandId(line.token);
    // This comes before the cut-short test, so an end command without a line break is accepted,
    // and whatever follows it is not read.
    if (id == kEndId) break;
    // Every line a description's writer makes ends with its line break: a
    // last line without one is a file cut short, and its words (a number
    // cut to fewer digits, a name cut to another) and the lines lost behind
    // it would make another hole than the one described. A game's load
    // stops on it as on any bad line; a tolerant one leaves it out.
    const size_t length = std::strlen(text);
    const bool atEnd = reader->cursor >= reader->end || *reader->cursor == 0;
    if (atEnd && (length == 0 || text[length - 1] != '\n')) {
      LogText(context->log, "ERROR: INF description ends in the middle of its last line: the file is cut short.\r\n");
      if (!context->tolerateErrors) result = 1;
      break;
    }
    const int16_t r = Dispatch(line, id);
    // Tolerance covers bad lines only; a missing file or a failed lock still ends the load with
    // its own code.
    if (r == 1 && context->tolerateErrors) continue;
    if (r != 0) {
      result = r;
      break;
    }
  }
  ArchiveTextReader::Close(reader);
  return result;
}

// Gives 0, 1 for a bad description, 2 or 4 when the header memory cannot be had or locked, 7 for a
// missing file, or the code of a step it calls. A failure can leave the globals partly filled; the
// reset at the start of the next load clears them.
int16_t LoadHoleDescription(JW_FileSpec *courseFolder, JW_FileSpec *generalFolder, const char *name,
                            CourseLoadContext *context) {
  ResetHoleGlobals();
  // The header handle is kept from one load to the next, so its contents are reset below rather
  // than relying on the cleared allocation.
  if (gHoleHeader == 0) gHoleHeader = JW_MemNewHandle(sizeof(HoleHeader), JW_MEM_CLEAR);
  if (gHoleHeader == 0) return 2;
  gHeader = static_cast<HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  if (gHeader == nullptr) return 4;
  *gHeader = HoleHeader{};
  gHeader->flags = 1;
  gHeader->texture = 3;
  gHeader->shade = 8;
  gHeader->light[0] = ToFixed(180.0);
  gHeader->light[1] = ToFixed(30.0);
  context->header = gHeader;
  // Every exit after the lock must pass through here. It unlocks the header and drops both
  // pointers to it, which are good only while the handle is locked.
  auto finish = [&](int16_t result) {
    JW_MemUnlockHandle(gHoleHeader);
    gHeader = nullptr;
    context->header = nullptr;
    return result;
  };

  ArchiveTextReader *reader = ArchiveTextReader::Open(courseFolder, name, false);
  if (reader == nullptr) {
    LogFileNotFound(context->log, courseFolder, name);
    return finish(7);
  }
  PreScanHoleInf(reader, context, generalFolder);
  int16_t result = ParseHoleInf(reader, context);
  if (result != 0) return finish(result);

  // The pin flag lives beside the courses.
  if (context->rootSpec != nullptr) {
    JW_FileSpec courses = *context->rootSpec;
    JW_AppendFolder(&courses, "|DATA|COURSES");
    result = LoadPinFlag(&courses, context);
    if (result != 0) return finish(result);
  }

  if (context->gallery) {
    // The gallery's archive is mounted over the course's, which comes back
    // when it is unmounted.
    if (generalFolder == nullptr || MountArchive(generalFolder, "gallery.viv") != 0) {
      LogFileNotFound(context->log, generalFolder, "gallery.inf");
      return finish(7);
    }
    ArchiveTextReader *gallery = ArchiveTextReader::Open(generalFolder, "gallery.inf", false);
    if (gallery == nullptr) {
      UnmountArchive();
      LogFileNotFound(context->log, generalFolder, "gallery.inf");
      return finish(7);
    }
    // The gallery gets no pre-scan, so 478 lines in it mark no textures.
    result = ParseHoleInf(gallery, context);
    // Unmounted before the result is looked at, so that a bad gallery does not stay mounted over
    // the course's archive.
    UnmountArchive();
    if (result != 0) return finish(result);
  }

  // Has to wait until the gallery has been read too, since it can load object images as well.
  MeasureTreeImages();

  if (gHoleSettings.horizonSkyTiles) {
    if (!context->skyGiven) {
      for (int k = 0; k < kSkyPresetCount; ++k) {
        // Takes the first enabled preset from the chosen one onwards, wrapping round: starting at
        // index 4 with 4 and 5 switched off it gets to index 0. If all are off, the preset in the
        // settings stays.
        const int preset = (std::max(gSkyPresetIndex, 0) + k) % kSkyPresetCount;
        if (gHoleSettings.presetEnabled[preset]) {
          CopyWord(gHoleSettings.skyPreset, kSkyPresetNames[preset]);
          break;
        }
      }
    }
    // Missing sky tiles do not fail the load; the horizon is only marked as having none.
    if (generalFolder == nullptr) {
      LogText(context->log, "ERROR: Bad General Path: Sky Tiles were not loaded.\n");
      gHoleSettings.horizonSkyTiles = 0;
    } else if (LoadSkyTiles(generalFolder, gHoleSettings.skyPreset, context->objectTextureSize) != 0) {
      gHoleSettings.horizonSkyTiles = 0;
    }
  }

  // Checked after all the text is read, so the physics line may come before or after the one that
  // marks a texture non-standard. The loop does not stop at the first one, and each gets its own
  // message.
  for (int n = 0; n < 16; ++n) {
    if (gHoleSettings.nonStandard[n] && !gHoleSettings.texturePhysicsGiven[n]) {
      char text[96];
      std::snprintf(text, sizeof text, "%s%d%s", "ERROR Non-standard texture ", n,
                    " needs a TEXTUREPHYSICS command added.\n");
      LogText(context->log, text);
      if (!context->tolerateErrors) result = 1;
    }
  }
  if (gObjectTextureCount >= kHoleObjectCount) {
    LogText(context->log, "INF ERROR: An object greater than 127 was loaded.\n");
    if (!context->tolerateErrors) result = 1;
  }
  return finish(result);
}
