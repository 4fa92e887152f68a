/*
 * Turns a golfer's block of counters into caption and value strings. The block is copied into a
 * local array first, BuildStatLines maps its words to lines through the small formatters, and the
 * two outputs, one drawing on the page and one filling a buffer, share that result and differ just
 * in layout. The wording comes from one table of texts, some of which serve as printf formats. The
 * money formatter and the picture lookup at the end do not touch the block.
 */
#include "hud/player_stats.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_record.h"
#include "game/records/user_bitmaps.h"
#include "gfx/font/fnp.h"
#include "sys/jw/jw_mem.h"
#include "ui/game_text.h"

namespace {

// Entries of the statistics texts, counted from 1.
const char *StatText(int entry) {
  // An entry outside 1 to 23, or one with a null text, gives an empty string, so callers can pass
  // the result to strlen or snprintf without a test. Entry 23 reads index 22.
  const char *t = entry >= 1 && entry <= 23 ? gStatisticString[entry - 1] : nullptr;
  return t ? t : "";
}
const char *NoValue() { return StatText(19); }

void Put(char *out, size_t size, const char *text) { std::snprintf(out, size, "%s", text); }

// A format of one integer from the texts (checked when the texts load).
void FormatInt(char *out, size_t size, int entry, int32_t value) {
  // The text itself is the format here, so it has to hold one integer conversion; an empty text
  // leaves out empty.
  std::snprintf(out, size, StatText(entry), static_cast<int>(value));
}
void FormatMoneyLine(char *out, size_t size, int32_t amount) {
  if (amount == 0) return Put(out, size, NoValue());
  char money[32];
  FormatPlayerScoreLine(amount, money, sizeof money);
  std::snprintf(out, size, StatText(21), money);
}

bool TurnOrder() { return gCurrentGame && gCurrentGame->IsNetworkGame(); }

// The record's statistics block as words (zero when it cannot be had).
void ReadStats(GolferRecord &record, int32_t (&stats)[kStatWords]) {
  std::memset(stats, 0, sizeof stats);
  // The handle is unlocked on this branch alone, where a block was returned. Copying the words
  // lets the lines be built after the unlock.
  if (uint8_t *block = GolferRecord::GetStatsBlock(&record)) {
    std::memcpy(stats, block, sizeof stats);
    JW_MemUnlockHandle(record.statsHandle);
  }
}

}  // namespace

void FormatStatRatio(char *out, size_t size, const char *prefix, const char *numberFormat, double numerator,
                     double denominator) {
  // The callers in BuildStatLines pass whole counts turned into doubles, so the exact comparison
  // with 0 is reliable.
  if (denominator == 0) return Put(out, size, prefix);
  // The number alone goes through the format: a "%" in the prefix stays text.
  char number[48];
  std::snprintf(number, sizeof number, numberFormat, numerator / denominator);
  std::snprintf(out, size, "%s %s", prefix, number);
}

void FormatStatCount(char *out, size_t size, const char *prefix, int32_t count, const char *unit) {
  if (count == 0) return Put(out, size, prefix);
  // An empty unit still leaves the blank before it: count 3 gives the prefix, then "3 " with a
  // trailing blank.
  std::snprintf(out, size, "%s %d %s", prefix, static_cast<int>(count), unit ? unit : "");
}

int BuildStatLines(const int32_t (&s)[kStatWords], bool turnOrder, StatLine (&lines)[kStatLines]) {
  const char *none = NoValue();
  auto ratio = [none](StatLine &l, double a, double b, const char *f) {
    FormatStatRatio(l.value, sizeof l.value, none, f, a, b);
  };
  // Captions are entries 1 to 16 in line order. All sixteen lines get a caption and an empty value
  // first, so the two that a turn order leaves out still hold valid strings.
  for (int i = 0; i < kStatLines; ++i) {
    lines[i].caption = StatText(i + 1);
    lines[i].value[0] = 0;
  }
  FormatInt(lines[0].value, kStatValueBytes, 17, s[0]);
  // Whole-number division drops the fraction: 1000 over 3 shows 333. A quotient of 0, such as 2
  // over 3, shows the no-value text just as a zero divisor does.
  const int32_t drive = s[4] != 0 ? s[3] / s[4] : 0;
  if (drive == 0)
    Put(lines[1].value, kStatValueBytes, none);
  else
    FormatInt(lines[1].value, kStatValueBytes, 18, drive);
  // Multiplying by 100.0 moves the sum into double before it can overflow an int32; 7 of 14 gives
  // "50.0%" after the prefix.
  ratio(lines[2], s[1] * 100.0, s[2], "%1.1f%%");
  ratio(lines[3], s[6] * 100.0, s[5], "%1.1f%%");
  ratio(lines[4], s[7], s[6], "%1.3f");
  ratio(lines[5], s[8], s[9], "%1.2f");
  FormatStatCount(lines[6].value, kStatValueBytes, none, s[16], "");
  ratio(lines[7], s[17] * 100.0, s[5], "%1.1f%%");
  // The divisor is the part of s[5] not counted in s[6]: with 18, 11 and s[18] at 3 it is 3 of 7,
  // or 42.9%. When both are equal it is 0 and the no-value text stands alone.
  ratio(lines[8], s[18] * 100.0, static_cast<double>(s[5]) - s[6], "%1.1f%%");
  FormatInt(lines[9].value, kStatValueBytes, 20, s[19]);
  FormatInt(lines[10].value, kStatValueBytes, 20, s[20]);
  FormatInt(lines[11].value, kStatValueBytes, 20, s[21]);
  FormatInt(lines[12].value, kStatValueBytes, 20, s[25]);
  FormatMoneyLine(lines[13].value, kStatValueBytes, s[26]);
  if (turnOrder) return 14;
  FormatInt(lines[14].value, kStatValueBytes, 20, s[22]);
  FormatMoneyLine(lines[15].value, kStatValueBytes, s[23]);
  return kStatLines;
}

void DrawStatCaption(int32_t x, int32_t y, const char *text) {
  gFnp.alignment = kFnpRight;
  FnpDrawText(x, y, text);
  gFnp.alignment = kFnpLeft;
}

void DrawStatLine(int32_t x, int32_t *y, const char *text, int32_t lineStep) {
  gFnp.alignment = kFnpLeft;
  FnpDrawText(x, *y, text);
  *y += lineStep;
}

void ShowPlayerStatsFor(int32_t playerIndex, int32_t x, int32_t y, int32_t lineStep) {
  if (!gCurrentGame || !gCurrentGame->playerGroup) return;
  GolfPlayer *player = gCurrentGame->playerGroup->GetPlayer(playerIndex);
  if (!player) return;
  const char *widest = StatText(16);
  // The text of the last caption sets the column. With x at 20 and a width of 150, values start at
  // 180 and captions end at 170, ten pixels before them; a wider caption would reach left of x.
  const int32_t valueX = x + FnpTextWidth(widest, static_cast<int32_t>(std::strlen(widest))) + 10;
  // The title without its last character, then ": name".
  std::string title = StatText(23);
  // The guard is needed because pop_back on an empty string is undefined.
  if (!title.empty()) title.pop_back();
  DrawStatCaption(valueX, y, title.c_str());
  char name[48];
  std::snprintf(name, sizeof name, ": %s", player->record.name);
  int32_t row = y;
  // A step of 0 leaves row where it is; the list itself starts 28 below the title.
  DrawStatLine(valueX, &row, name, 0);
  int32_t stats[kStatWords];
  ReadStats(player->record, stats);
  StatLine lines[kStatLines];
  const int count = BuildStatLines(stats, TurnOrder(), lines);
  row = y + 28;
  for (int i = 0; i < count; ++i) {
    DrawStatCaption(valueX - 10, row, lines[i].caption);
    DrawStatLine(valueX, &row, lines[i].value, lineStep);
  }
}

void DrawPlayerStats(GolferRecord &record, char *out, size_t size) {
  if (!out || size == 0) return;
  int32_t stats[kStatWords];
  ReadStats(record, stats);
  StatLine lines[kStatLines];
  const int count = BuildStatLines(stats, TurnOrder(), lines);
  std::string text = StatText(23);
  // strnlen bounds the copy to the array, so a name that fills it without a terminator is still
  // read correctly.
  text.append(record.name, strnlen(record.name, sizeof record.name));
  text += '\n';
  for (int i = 0; i < count; ++i) {
    text += lines[i].caption;
    text += ' ';
    text += lines[i].value;
    text += '\n';
  }
  Put(out, size, text.c_str());
}

void FormatPlayerScoreLine(int32_t amount, char *out, size_t size) {
  if (!out || size == 0) return;
  const bool french = IsLanguageFrench() != 0;
  char digits[16];
  // Widening comes before the sign change because the negative of -2147483648 does not fit in an
  // int32.
  const int64_t wide = amount;
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(wide < 0 ? -wide : wide));
  std::string grouped;
  const size_t n = std::strlen(digits);
  for (size_t i = 0; i < n; ++i) {
    // A separator goes before a digit when the digits left, this one included, are a multiple of
    // 3. For 1234567 that is at i = 1 and i = 4; the test on i keeps 123456 from starting with
    // one.
    if (i > 0 && (n - i) % 3 == 0) grouped += french ? ' ' : ',';
    grouped += digits[i];
  }
  const std::string sign = amount < 0 ? "-" : "";
  Put(out, size, (french ? sign + grouped + "$" : sign + "$" + grouped).c_str());
}

int32_t UserPictureExists(const char *name) {
  if (!name) return 0;
  const size_t length = std::strlen(name);
  for (uint32_t i = 0; i < gUserBitmapList.count; ++i) {
    const char *file = gUserBitmapList.GetName(i);
    const size_t fileLength = file ? strnlen(file, kUserBitmapNameBytes) : 0;
    // The last four characters are not looked at, just counted: "smith" has 5, so it can match a
    // 9-character file name. Equal lengths make the comparison below cover the whole stem.
    if (fileLength < 4 || fileLength - 4 != length) continue;
    if (strncasecmp(file, name, length) == 0) return 1;
  }
  return 0;
}
