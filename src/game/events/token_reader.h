// The reader of the schedule and roster text files: a file read through a
// 32-byte buffer and split into tokens. Seven punctuation marks, numbers,
// plain words and keywords from the localized word tables ("gToken_tbl_..."
// of the game text file) each get a code; ";" starts a comment that runs to
// the end of the line; the byte 0xFF, like the end of the file, ends the
// input. The grammars (roster sections, schedule events) belong to the
// readers built on this one.
//
// Nothing here fails on bad text: unknown words are plain words, long words
// are cut to 63 characters, and every call after the end answers the end.
//
// Main thread only. The pushed-back token is one slot shared by every
// reader, so only one reader may be between Open and Close at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/jw/jw_file.h"

// Token codes.
enum : int32_t {
  kTokenEquals = 0,
  kTokenComma = 1,
  kTokenSlash = 2,
  kTokenOpenBrace = 3,
  kTokenCloseBrace = 4,
  kTokenOpenBracket = 5,
  kTokenCloseBracket = 6,
  kTokenEnd = 7,
  kTokenNumber = 0x20000,
  kTokenWord = 0x20001,
  // Keyword bases: word i (0-based) of a table answers base + i.
  kTokenMonthBase = 0x10000,
  kTokenStrBase = 0x2000002,
  kTokenWindBase = 0x100000,
  kTokenFairwayBase = 0x200000,
  kTokenRoughBase = 0x400000,
  kTokenGreensBase = 0x800000,
  kTokenOpponentsBase = 0x1000000,
  kTokenSwitchBase = 0x2000001,
};

inline constexpr uint8_t kEndOfInput = 0xFF;
inline constexpr int kTokenTextBytes = 64;   // a token's text: 63 characters and the end
inline constexpr int kKeywordClasses = 15;
inline constexpr int kReadBufferBytes = 32;

class TokenReader {
 public:
  explicit TokenReader(uint32_t caseSensitive);
  virtual ~TokenReader();
  TokenReader(const TokenReader &) = delete;
  TokenReader &operator=(const TokenReader &) = delete;

  // Fills the keyword classes from the game text's word tables (slot 0).
  virtual void InitKeywordTables();

  // Empties the pushed-back slot and the buffer and opens the file for
  // reading: the porting layer's code.
  int16_t Open(JW_FileSpec *folder, const char *name);
  void Close();

  // The next byte; kEndOfInput when nothing more can be read, for ever.
  uint8_t GetChar();
  // Steps back one byte inside the buffer (not for kEndOfInput, not at the
  // buffer's start).
  void UngetChar(uint8_t c);
  // The next token's code; text (kTokenTextBytes) gets a word's characters.
  int32_t GetToken(char *text);
  // The next GetToken answers this token; a second push replaces the first.
  static void PushBackToken(int32_t code, const char *text);
  int32_t Classify(const char *word, int length) const;
  // Raw bytes up to the stop byte (left unread) or the end: at most max - 1
  // characters kept in text (terminated) when text is given; answers every
  // byte before the stop, kept or not.
  int32_t ReadUntil(int stop, char *text, int32_t max);
  int32_t SkipTo(int stop);
  // Separators (";" a plain one here) other than the stop byte; -1 for none.
  int32_t SkipSeparators(int stop);

  // One keyword class: its base code and its words in order.
  struct KeywordClass {
    int32_t base = 0;
    std::vector<std::string> words;
  };
  KeywordClass keywordClasses[kKeywordClasses];

 protected:
  JW_FileHandle file = kJW_NoFile;
  uint32_t caseSensitive = 0;
  int32_t bufferCount = 0;
  int32_t bufferPos = 0;
  uint8_t buffer[kReadBufferBytes] = {};
};

// The character classes.
bool IsTokenSeparator(uint8_t c);
// 0-6 for a punctuation mark, else -1.
int32_t PunctuationCode(uint8_t c);
