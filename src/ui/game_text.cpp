/*
 * Fills the global text variables from the game text file for the current language and owns the
 * heap copies behind them. A load walks the name table and looks up one variable after another
 * through a single buffered stream. Hits are unescaped and copied, misses become empty texts. Two
 * passes then repair the result: format texts whose conversions do not match are replaced, and a
 * few start-up texts left empty get built-in English. The language id must be set before a load,
 * since look-ups filter by it.
 */
#include "ui/game_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files_fs.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "ui/game_text_internal.h"

#define QRL_TEXT(name) const char *name = nullptr;
#define QRL_TEXTS(name, count, first) const char *name[count] = {};
#include "ui/game_text_names.inc"
#undef QRL_TEXT
#undef QRL_TEXTS

int32_t gLanguageId = 0;

namespace {

// An entry with first 1 and count 3 answers file indices 1 to 3 with vars[0] to vars[2].
constexpr GameTextName kNames[] = {
#define QRL_TEXT(name) {#name, &name, 1, 0},
#define QRL_TEXTS(name, count, first) {#name, name, count, first},
#include "ui/game_text_names.inc"
#undef QRL_TEXT
#undef QRL_TEXTS
};
static_assert(std::size(kNames) == kGameTextNameCount, "668 names");
constexpr size_t CountVariables() {
  size_t n = 0;
  for (const GameTextName &t : kNames) n += static_cast<size_t>(t.count);
  return n;
}
// LoadAllStrings sizes its found flags with this constant and fills one per variable without a
// bounds check, so a changed name list has to stop the build.
static_assert(CountVariables() == kGameTextVariableCount, "1515 variables");

// Where a copy could not be had: one shared empty text, never freed.
const char kSharedEmpty[1] = {'\0'};

// FreeLocalizedString releases the copies with std::free, so a replacement must hand out blocks
// that std::free accepts, or null.
GameTextAllocator gAllocate = std::malloc;
bool gSaidMissing = false;  // the missing file is named once a run

constexpr size_t kMaxNameChars = 255;
constexpr size_t kMaxLineChars = GameTextFile::kLineBuffer - 2;  // the line end and the NUL

// Parses a decimal as %d does: leading blanks, a sign, digits. Values beyond
// 32 bits are refused (no valid writer produces them).
bool ParseInt(std::string_view s, size_t &pos, int32_t &out) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\v' || s[pos] == '\f' || s[pos] == '\r'))
    ++pos;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  const size_t start = pos;
  int64_t value = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos++] - '0');
    // Testing after each digit keeps the 64-bit value far from overflow. The limit is one above
    // INT32_MAX so that -2147483648 gets through; 2147483648 without a minus is refused by the
    // range test below.
    if (value > int64_t{INT32_MAX} + 1) return false;
  }
  if (pos == start) return false;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  out = static_cast<int32_t>(value);
  return true;
}

// The formats the game passes values to, with the text built in for each.
const GameTextFormat kFormats[] = {
    {"gDeleteVerifyStr", 0, "Delete the golfer %s?"},
    {"sParStrFmt", 0, "Par %d"},
    {"gThruStr", 0, "Thru %d"},
    {"gCommWithStr", 0, "Connecting with %s..."},
    {"gOnlinePlayersStr", 0, "%d players online"},
    {"gWelcomeToQRLSeason", 0, "Welcome to your %d%s season on the tour!"},
    {"gHoleInfoFmtStr", 0, "Par %d   Tournament %d   Back %d   Middle %d   Front %d"},
    {"gHoleInfoFmtNoTourneyTeeStr", 0, "Par %d   Back %d   Middle %d   Front %d"},
    {"gFourballAtStr", 0, "Four-ball at %s"},
    {"gFoursomesAtStr", 0, "Foursomes at %s"},
    {"gShootoutAtStr", 0, "Shoot-out at %s"},
    {"gMatchplayAtStr", 0, "Match play at %s"},
    {"gDrawRoundScore", 2, "%+d"},
    {"gTourneyScreenTitles", 1, "Standings after round %d"},
    {"gTourneyScreenTitles", 2, "Final standings after round %d"},
    {"gGameDialogStrings", 4, "The game was saved. You have %d saved games."},
    {"gModelGameStrings", 9, "%d clubs in the bag"},
    {"gModelGameStrings", 10, "%dyd"},
    {"gScoringLabel", 9, "%.1f"},
    {"gScoringLabel", 10, "%.1f"},
    {"gScoringLabel", 11, "%.1f"},
    {"gScoringLabel", 12, "%.1f"},
    {"gScoringLabel", 24, "%d points"},
    {"gStatisticString", 17, "%d yards"},
    {"gStatisticString", 18, "%d yards"},
    {"gStatisticString", 20, "%d"},
    {"gStatisticString", 21, "%s"},
    {"sGameUILoadErrorString", 0, "The interface file %s could not be loaded."},
    {"gKnockdownHelpStr", 0, "Knockdown %d%%"},
    {"gDrawHelpStr", 0, "Draw %d%%"},
    {"gFadeHelpStr", 0, "Fade %d%%"},
    {"gBackspinHelpStr", 0, "Backspin %d%%"},
};

const GameTextFallback kFallbacks[] = {
    {"gFilesMissing", "Some of the game's files are missing."},
    {"gNoDirectXStr", "The display could not be opened."},
    {"gPentiumOrBetterStr", "This game needs a faster processor."},
    {"gQRLTourErrorStr", "qrl3d error"},
    {"gInsertCD", "Please insert the game disc."},
};

void Warn(const char *what, const char *name, int32_t index) {
  std::fprintf(stderr, "qrl3d: GameText.dat: %s %s %d; the built-in text is used\n", what, name,
               static_cast<int>(index));
}

// A copy of the text in the general heap; the shared empty text when none
// can be had.
const char *CopyText(std::string_view text) {
  // One byte more than the text for the closing NUL. A failed allocation yields the shared empty
  // text, so a loaded variable is still not null.
  char *copy = static_cast<char *>(gAllocate(text.size() + 1));
  if (!copy) {
    DebugOutputText("Insufficient memory to allocate localized strings");
    return kSharedEmpty;
  }
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// Looks the text up from the stream's position, then once more from its
// start. True with the raw text when found.
bool FindLine(GameTextFile &file, std::string_view name, int32_t index, std::string &text) {
  std::string line;
  bool overlong = false;
  auto scan = [&]() {
    while (file.ReadLine(line, overlong)) {
      GameTextLine parsed;
      if (overlong || !ParseGameTextLine(line, parsed)) continue;
      if (parsed.index == index && parsed.language == gLanguageId && parsed.name == name) {
        text.assign(parsed.text);
        return true;
      }
    }
    return false;
  };
  // Going on from the last hit makes a load in file order cheap. A miss reads to the end, then the
  // whole file again, and leaves the stream at its end. Among duplicate lines the first one met
  // from the current position wins.
  if (!file.AtEnd() && scan()) return true;
  file.Rewind();
  return scan();
}

// The formats checked against the loaded texts: a text from the file whose
// conversions differ from the built-in's gets the built-in.
void CheckFormats(const std::vector<bool> &found) {
  for (const GameTextFormat &f : kFormats) {
    size_t slot = 0;
    const char **var = FindTextVariable(f.name, f.index, &slot);
    // A text the file lacks stays empty here; the built-in replaces one that was read but does not
    // fit.
    if (!var || !found[slot]) continue;
    std::string want, got;
    FormatConversions(f.builtIn, want);
    // Words, flags and width digits do not count: "Par %d" and "%3d" both give "d ", while "%s"
    // gives "s " and is replaced.
    if (FormatConversions(*var, got) && got == want) continue;
    FreeLocalizedString(var);
    *var = CopyText(f.builtIn);
    Warn("the format text", f.name, f.index);
  }
}

void ApplyFallbacks() {
  for (const GameTextFallback &f : kFallbacks) {
    const char **var = FindTextVariable(f.name, 0, nullptr);
    // This tests for emptiness rather than a miss, so it also covers a failed copy and a text that
    // its escapes cut to nothing.
    if (!var || (*var && **var)) continue;
    FreeLocalizedString(var);
    *var = CopyText(f.builtIn);
  }
}

}  // namespace

std::span<const GameTextName> GameTextNames() { return kNames; }
std::span<const GameTextFormat> GameTextFormats() { return kFormats; }
std::span<const GameTextFallback> GameTextFallbacks() { return kFallbacks; }

const char **FindTextVariable(std::string_view name, int32_t index, size_t *slot) {
  size_t base = 0;
  for (const GameTextName &t : kNames) {
    if (name == t.name) {
      const int64_t k = int64_t{index} - t.firstIndex;
      if (k < 0 || k >= t.count) return nullptr;
      // base counts the variables of the names before this one: after a first name with 1
      // variable, k = 2 of the next gives slot 3.
      if (slot) *slot = base + static_cast<size_t>(k);
      return &t.vars[k];
    }
    base += static_cast<size_t>(t.count);
  }
  return nullptr;
}

// The caller borrows the pointer: it dangles once FreeAllStrings runs, as it does on a change of
// language.
const char *LookupGameText(const char *name, int32_t index) {
  if (!name) return nullptr;
  const char **variable = FindTextVariable(name, index, nullptr);
  return variable ? *variable : nullptr;
}

void ResetGameTextNotices() { gSaidMissing = false; }

void SetGameTextAllocator(GameTextAllocator allocate) { gAllocate = allocate ? allocate : std::malloc; }

// ---- the stream -------------------------------------------------------------------

GameTextFile::~GameTextFile() {
  if (handle_ != kJW_NoFile) JW_CloseFile(handle_);
}

// Both callers get here with the buffer used up, so the whole buffer is free for the read. A read
// error counts as the end of the file, and eof_ then holds off further reads until Rewind clears
// it.
bool GameTextFile::Fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    std::memmove(buffer_, buffer_ + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
  }
  const int32_t n = JW_ReadFile(handle_, buffer_ + len_, static_cast<int32_t>(sizeof buffer_ - len_));
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  len_ += static_cast<size_t>(n);
  return true;
}

bool GameTextFile::AtEnd() { return pos_ >= len_ && !Fill(); }

void GameTextFile::Rewind() {
  JW_SetFilePos(handle_, JW_SEEK_BEGIN, 0);
  pos_ = len_ = 0;
  eof_ = false;
}

bool GameTextFile::ReadLine(std::string &line, bool &overlong) {
  line.clear();
  overlong = false;
  // False means nothing was left to read. A last line without a line end is still returned,
  // because a failed Fill just leaves the loop.
  if (AtEnd()) return false;
  size_t chars = 0;
  for (;;) {
    const char *start = buffer_ + pos_;
    const void *nl = std::memchr(start, '\n', len_ - pos_);
    const size_t take = nl ? static_cast<size_t>(static_cast<const char *>(nl) - start) : len_ - pos_;
    chars += take;
    if (!overlong) {
      // A line may hold 4094 characters plus a CR. At 4095 it is kept for now, and the check after
      // the loop rejects it if no CR was dropped. An overlong line is still read to its end.
      if (chars > kMaxLineChars + 1) {  // room for a CR that the line end drops
        overlong = true;
        line.clear();
      } else {
        line.append(start, take);
      }
    }
    pos_ += take;
    if (nl) {
      ++pos_;
      break;
    }
    if (!Fill()) break;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!overlong && line.size() > kMaxLineChars) {
    overlong = true;
    line.clear();
  }
  return true;
}

GameTextFile *OpenGameText() {
  JW_FileSpec spec;
  if (JW_GetAppFolderSpec(&spec) != 0 && spec.driveRoot[0] == '\0') return nullptr;
  JW_AppendFolder(&spec, gDataFolderName);
  JW_AppendFolder(&spec, gMenusFolderName);
  JW_FileHandle handle = kJW_NoFile;
  if (JW_OpenFile(&spec, "GameText.dat", JW_OPEN_READ, &handle) != 0 || handle == kJW_NoFile) {
    std::string root;
    PLAT_FilesRootPath(spec.driveRoot[0], root);
    std::string folder = spec.folder;
    for (char &c : folder)
      if (c == '\\') c = '/';
    if (!gSaidMissing)
      std::fprintf(stderr, "qrl3d: the game text file %s%s/GameText.dat is missing or unreadable: the texts are empty\n",
                   root.c_str(), folder.c_str());
    gSaidMissing = true;
    return nullptr;
  }
  return new GameTextFile(handle);
}

void CloseGameText(GameTextFile *file) { delete file; }

// ---- lines --------------------------------------------------------------------------

bool ParseGameTextLine(std::string_view line, GameTextLine &out) {
  const size_t bar = line.find('|');
  if (bar == 0 || bar == std::string_view::npos || bar > kMaxNameChars) return false;
  // The fields are views into line, so they hold while it is unchanged; FindLine copies the text
  // before reading on. For example "gThruStr|0|2|Trou %d" gives index 0, language 2 and the text
  // "Trou %d".
  out.name = line.substr(0, bar);
  size_t pos = bar + 1;  // the separator
  if (!ParseInt(line, pos, out.index) || pos >= line.size()) return false;
  ++pos;
  if (!ParseInt(line, pos, out.language) || pos >= line.size()) return false;
  ++pos;
  if (pos >= line.size()) return false;  // the text holds at least one character
  out.text = line.substr(pos);
  return true;
}

std::string ApplyGameTextEscapes(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
      text += '\n';
      ++i;
    } else {
      text += raw[i];
    }
  }
  // This looks for a backslash followed by the digit 0, not a NUL byte. "Hole\nPar\0note" in the
  // file becomes "Hole", a newline and "Par".
  const size_t end = text.find("\\0");
  if (end != std::string::npos) text.resize(end);
  return text;
}

bool FormatConversions(const char *text, std::string &out) {
  out.clear();
  if (!text) return true;
  for (const char *p = text; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0'", *p)) ++p;
    if (*p == '*') {
      // A star takes an int argument of its own, so it has to be recorded too.
      out += '*';
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        out += '*';
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') ++p;
      }
    }
    while (*p && std::strchr("hljztLq", *p)) out += *p++;
    // strchr would also find the closing NUL, so the end of the text is tested first. %n is
    // refused because it writes through an argument. On false, out holds a partial list.
    if (!*p || !std::strchr("diouxXeEfFgGaAcspn", *p) || *p == 'n') return false;
    out += *p;
    out += ' ';
  }
  return true;
}

// ---- loading ----------------------------------------------------------------------------

void GetLocalizedString(const char **variable, const char *name, int32_t index, GameTextFile *file) {
  LookUpText(variable, name, index, file);
}

// The old pointer is overwritten without being freed, so free a loaded variable before looking it
// up again.
bool LookUpText(const char **variable, const char *name, int32_t index, GameTextFile *file) {
  std::string raw;
  const bool found = file && FindLine(*file, name, index, raw);
  *variable = CopyText(found ? ApplyGameTextEscapes(raw) : std::string());
  return found;
}

void FreeLocalizedString(const char **variable) {
  // The shared empty text is no heap block, so it is left alone. The null stored next makes a
  // second call do nothing.
  if (*variable && *variable != kSharedEmpty) std::free(const_cast<char *>(*variable));
  *variable = nullptr;
}

void LoadAllStrings() {
  GameTextFile *file = OpenGameText();
  std::vector<bool> found(kGameTextVariableCount, false);
  size_t slot = 0;
  // The walk numbers variables as FindTextVariable does, which lets CheckFormats index found by
  // slot. With no file each look-up still stores an empty text.
  for (const GameTextName &t : kNames)
    for (int32_t k = 0; k < t.count; ++k) found[slot++] = LookUpText(&t.vars[k], t.name, t.firstIndex + k, file);
  CloseGameText(file);
  CheckFormats(found);
  ApplyFallbacks();
}

void FreeAllStrings() {
  for (size_t n = std::size(kNames); n-- > 0;)
    for (int32_t k = kNames[n].count; k-- > 0;) FreeLocalizedString(&kNames[n].vars[k]);
}

void SetLanguage(int32_t id) {
  if (id == 0) return;
  // Under id 0 SetLanguage has loaded nothing yet, so there is nothing to free. The new id goes in
  // before the load because FindLine matches lines against it.
  if (gLanguageId != 0) FreeAllStrings();
  gLanguageId = id;
  LoadAllStrings();
}

int IsLocalizedLanguage() { return gLanguageId != 0 && gLanguageId != 1 && gLanguageId != 7; }
int IsLanguage1() { return gLanguageId == 1; }
int IsLanguageFrench() { return gLanguageId == 2; }
int IsLanguageGerman() { return gLanguageId == 3; }
int IsLanguage4() { return gLanguageId == 4; }
int IsLanguage5() { return gLanguageId == 5; }
int IsLanguage6() { return gLanguageId == 6; }
