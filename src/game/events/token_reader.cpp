/*
 * Turns a text file into token codes, one per GetToken call. GetChar serves bytes from a small
 * buffer that it refills from the file; GetToken gathers them until a separator, a mark or the end
 * closes the word, then lets Classify look it up in the keyword tables. A byte that closes a word
 * but belongs to the next token goes back through UngetChar. A whole token can be handed back
 * through one slot that all readers share.
 */
#include "game/events/token_reader.h"

#include <cstring>

#include "game/flow/course_selection.h"

namespace {

// The one pushed-back token of every reader.
struct PushedBack {
  // -1 marks the slot empty; no token code is negative, so it cannot be mistaken for one.
  int32_t code = -1;
  char text[256] = {};
};
PushedBack gPushedBack;

void EmptyPushedBack() {
  gPushedBack.code = -1;
  gPushedBack.text[0] = '\0';
}

struct WordTable {
  const char *name;
  int count;
  int32_t base;
};
// In search order: an earlier class wins a word that stands in two.
constexpr WordTable kWordTables[] = {
    {"gToken_tbl_month", 12, kTokenMonthBase},     {"gToken_tbl_str", 8, kTokenStrBase},
    {"gToken_tbl_wind", 5, kTokenWindBase},        {"gToken_tbl_fairway", 4, kTokenFairwayBase},
    {"gToken_tbl_rough", 3, kTokenRoughBase},      {"gToken_tbl_greens", 4, kTokenGreensBase},
    {"gToken_tbl_opponents", 6, kTokenOpponentsBase}, {"gToken_tbl_switch", 2, kTokenSwitchBase},
};

// Only A to Z are folded, so accented letters match in the same case alone.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Comparing lengths first keeps a word from matching a longer keyword that starts with it.
bool SameWord(const std::string &keyword, const char *word, int length, bool exact) {
  if (keyword.empty() || keyword.size() != static_cast<size_t>(length)) return false;
  for (int i = 0; i < length; ++i)
    if (exact ? keyword[i] != word[i] : Lower(keyword[i]) != Lower(word[i])) return false;
  return true;
}

}  // namespace

bool IsTokenSeparator(uint8_t c) { return c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int32_t PunctuationCode(uint8_t c) {
  // The position in this string is the token code, so the order must follow the enum: '{' stands
  // at 3, kTokenOpenBrace.
  static constexpr char kMarks[] = "=,/{}[]";
  for (int32_t i = 0; i < 7; ++i)
    if (c == static_cast<uint8_t>(kMarks[i])) return i;
  return -1;
}

TokenReader::TokenReader(uint32_t caseSensitiveFlag) : caseSensitive(caseSensitiveFlag) {
  EmptyPushedBack();
  InitKeywordTables();
}

TokenReader::~TokenReader() { Close(); }

void TokenReader::InitKeywordTables() {
  // Starting from empty classes keeps a second call from appending the words twice. Classes beyond
  // the table stay empty and match nothing.
  for (KeywordClass &k : keywordClasses) k = KeywordClass{};
  int place = 0;
  for (const WordTable &table : kWordTables) {
    KeywordClass &k = keywordClasses[place++];
    k.base = table.base;
    // A text the file lacks stays an empty place that matches nothing, so
    // the indices of the words after it hold.
    for (int i = 0; i < table.count; ++i) k.words.emplace_back(GameText(table.name, i + 1, ""));
  }
}

int16_t TokenReader::Open(JW_FileSpec *folder, const char *name) {
  EmptyPushedBack();
  Close();
  // A count of 0, not the -1 that marks the end, lets GetChar read again.
  bufferCount = bufferPos = 0;
  return JW_OpenFile(folder, name, JW_OPEN_READ, &file);
}

void TokenReader::Close() {
  if (file != kJW_NoFile) JW_CloseFile(file);
  // Forgetting the handle makes a second Close, such as the destructor's, do nothing.
  file = kJW_NoFile;
}

uint8_t TokenReader::GetChar() {
  if (bufferPos >= bufferCount) {
    const int32_t n = file != kJW_NoFile && bufferCount >= 0 ? JW_ReadFile(file, buffer, kReadBufferBytes) : 0;
    if (n <= 0) {
      // Nothing more, for ever: the end stays the end.
      bufferCount = -1;
      bufferPos = 0;
      return kEndOfInput;
    }
    bufferCount = n > kReadBufferBytes ? kReadBufferBytes : n;
    bufferPos = 0;
  }
  const uint8_t c = buffer[bufferPos++];
  // A 0xFF byte in the file ends its input as the end of the file does.
  if (c == kEndOfInput) bufferCount = -1, bufferPos = 0;
  return c;
}

// Only the position moves; the argument is not stored. Right after a successful GetChar the
// position is at least 1, so one step back works even after a refill.
void TokenReader::UngetChar(uint8_t c) {
  if (c == kEndOfInput || bufferPos <= 0) return;
  --bufferPos;
}

void TokenReader::PushBackToken(int32_t code, const char *text) {
  gPushedBack.code = code;
  std::strncpy(gPushedBack.text, text ? text : "", sizeof gPushedBack.text - 1);
  gPushedBack.text[sizeof gPushedBack.text - 1] = '\0';
}

// For "12,Day" the comma ends the word and is put back: the first call answers kTokenNumber, the
// second kTokenComma with empty text.
int32_t TokenReader::GetToken(char *text) {
  if (gPushedBack.code != -1) {
    std::strncpy(text, gPushedBack.text, kTokenTextBytes - 1);
    text[kTokenTextBytes - 1] = '\0';
    const int32_t code = gPushedBack.code;
    EmptyPushedBack();
    return code;
  }
  int length = 0;
  text[0] = '\0';
  const auto word = [&] {
    text[length] = '\0';
    return Classify(text, length);
  };
  for (;;) {
    const uint8_t c = GetChar();
    // A word cut off by the end is answered first; the next call answers kTokenEnd.
    if (c == kEndOfInput) return length > 0 ? word() : kTokenEnd;
    if (const int32_t mark = PunctuationCode(c); mark >= 0) {
      if (length == 0) return mark;
      UngetChar(c);
      return word();
    }
    if (IsTokenSeparator(c)) {
      // The newline stays unread and is passed over as a separator later.
      if (c == ';') SkipTo('\n');
      else if (length > 0) UngetChar(c);
      if (length > 0) return word();
      continue;
    }
    // Characters past the limit are still consumed, so the tail of a long word does not become a
    // second token.
    if (length < kTokenTextBytes - 1) text[length++] = static_cast<char>(c);
  }
}

// Keywords are tried before digits; the third month word answers 0x10002. Only unsigned whole
// numbers count as numbers: "-5" is a plain word.
int32_t TokenReader::Classify(const char *word, int length) const {
  for (const KeywordClass &k : keywordClasses)
    for (size_t i = 0; i < k.words.size(); ++i)
      if (SameWord(k.words[i], word, length, caseSensitive != 0)) return k.base + static_cast<int32_t>(i);
  for (int i = 0; i < length; ++i)
    if (word[i] < '0' || word[i] > '9') return kTokenWord;
  return kTokenNumber;
}

// A stop of -1 equals no byte and so reads to the end. With max 30 and 40 bytes before the stop,
// 29 are kept and 40 is answered.
int32_t TokenReader::ReadUntil(int stop, char *text, int32_t max) {
  int32_t count = 0;
  for (;;) {
    const uint8_t c = GetChar();
    if (c == kEndOfInput) break;
    if (c == stop) {
      UngetChar(c);
      break;
    }
    if (text && count < max - 1) text[count] = static_cast<char>(c);
    ++count;
  }
  if (text && max > 0) text[count < max - 1 ? count : max - 1] = '\0';
  return count;
}

int32_t TokenReader::SkipTo(int stop) { return ReadUntil(stop, nullptr, 0); }

int32_t TokenReader::SkipSeparators(int stop) {
  int32_t count = 0;
  for (;;) {
    const uint8_t c = GetChar();
    if (c == kEndOfInput) return count;
    if (!IsTokenSeparator(c) || c == stop) {
      UngetChar(c);
      return count;
    }
    ++count;
  }
}
