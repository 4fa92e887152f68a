// The localized texts: every text the game shows lives in one global text
// variable, filled from the game text file "GameText.dat" (DATA\MENUS in the
// program folder) for the current language. After a load no variable is
// null: a text the file lacks is empty. Entry k of an array variable holds
// the text of index first + k (see game_text_names.inc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "sys/jw/jw_file.h"

#define QRL_TEXT(name) extern const char *name;
#define QRL_TEXTS(name, count, first) extern const char *name[count];
#include "ui/game_text_names.inc"
#undef QRL_TEXT
#undef QRL_TEXTS

// The loaded text of a name and index (index 0 for a single variable), or
// null when there is no such text.
const char *LookupGameText(const char *name, int32_t index);

// 0 until the first SetLanguage; 1 the default language, 2 French, 3 German,
// 4-7 further languages.
extern int32_t gLanguageId;

// One name of the load order: its variables and the index of the first.
struct GameTextName {
  const char *name;
  const char **vars;
  int32_t count;
  int32_t firstIndex;
};
inline constexpr size_t kGameTextNameCount = 668;
inline constexpr size_t kGameTextVariableCount = 1515;
std::span<const GameTextName> GameTextNames();

// 0 does nothing; otherwise the texts loaded are freed (when a language was
// set) and those of the language id loaded. The current id again reloads.
void SetLanguage(int32_t id);
void LoadAllStrings();
// Frees every text, in the reverse of the load order; the variables are null
// until the next load.
void FreeAllStrings();

// The game text file, read as one buffered stream shared by every look-up of
// a load: each look-up starts where the last one stopped.
class GameTextFile {
 public:
  static constexpr size_t kLineBuffer = 4096;  // a line and its end
  explicit GameTextFile(JW_FileHandle handle) : handle_(handle) {}
  ~GameTextFile();
  GameTextFile(const GameTextFile &) = delete;
  GameTextFile &operator=(const GameTextFile &) = delete;

  // The next line without its end ("\n", or "\r\n"): false at the end of the
  // file. A line that does not fit the buffer is read to its end and given
  // back as overlong (it matches nothing; no tail of it becomes a line).
  bool ReadLine(std::string &line, bool &overlong);
  bool AtEnd();
  void Rewind();

 private:
  bool Fill();
  JW_FileHandle handle_;
  char buffer_[16384];
  size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
};

// Null when the file is missing or unreadable (said once on standard error
// with its path).
GameTextFile *OpenGameText();
void CloseGameText(GameTextFile *file);
// Stores in *variable a new copy of the text of (name, index) for the current
// language from the file (empty when the file is null or lacks it).
void GetLocalizedString(const char **variable, const char *name, int32_t index, GameTextFile *file);
void FreeLocalizedString(const char **variable);

// One line parsed: name, index, language and the raw text (escapes not yet
// applied). False for a line whose four fields cannot all be read.
struct GameTextLine {
  std::string_view name;
  int32_t index;
  int32_t language;
  std::string_view text;
};
bool ParseGameTextLine(std::string_view line, GameTextLine &out);
// "\n" becomes a newline, then the text ends at the first "\0".
std::string ApplyGameTextEscapes(std::string_view raw);

// Texts other parts of the game use as format strings: each with its
// built-in text. A loaded text whose conversions differ from the built-in's
// (or that holds %n) is replaced by the built-in and named once on standard
// error. Formatting them stays bounded (snprintf into a sized buffer).
struct GameTextFormat {
  const char *name;
  int32_t index;
  const char *builtIn;
};
std::span<const GameTextFormat> GameTextFormats();
// The conversions of a format text in order ("%-5.2ld" -> "ld", "%*d" ->
// "*d"; "%%" is text). False when the text holds %n or a conversion that
// does not end.
bool FormatConversions(const char *text, std::string &out);

// The texts the start-up may show before anything else works (files missing,
// no display, processor, the error caption, the disc prompt): their built-in
// English stands when the file lacks them.
struct GameTextFallback {
  const char *name;
  const char *builtIn;
};
std::span<const GameTextFallback> GameTextFallbacks();

// 1 or 0 by gLanguageId: localized means neither 0, 1 nor 7.
int IsLocalizedLanguage();
int IsLanguage1();
int IsLanguageFrench();
int IsLanguageGerman();
int IsLanguage4();
int IsLanguage5();
int IsLanguage6();
