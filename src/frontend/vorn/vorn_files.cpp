/*
 * Turns the bytes received from the service into records, without touching any global state.
 * VornGamesReader gathers the pieces into lines and hands each finished one to DecodeVornGameLine,
 * while ReadBannerIndex walks a whole text with NextLine and splits it with NextWord and
 * ReadNumber. VornRequestPath stands apart and rewrites a path byte by byte. The functions that
 * return a bool write their result only after the last check, so refused input leaves the caller's
 * value as it was.
 */
#include "frontend/vorn/vorn_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Each byte's value as a hexadecimal digit, either case; -1 for the rest.
constexpr std::array<int8_t, 256> kHexValues = [] {
  std::array<int8_t, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = static_cast<int8_t>(c >= '0' && c <= '9'   ? c - '0'
                               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1);
  return t;
}();

// The cast matters where char is signed: a byte such as 0xE9 would otherwise be a negative index
// into the table.
int HexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

// Overwrites the field's last byte, so a text that fills its field loses one character: the
// 32-byte course name at 22 always has a zero at byte 53.
void EndText(VornGameEntry &e, size_t at, size_t bytes) { e[at + bytes - 1] = 0; }

bool IsPathChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating zero of its string, hence the test of c. The percent sign is
  // not in the set, so a stray one gets encoded.
  return std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr && c != 0;
}

// The next line of text from at: its bytes (no line feed, no CR before it)
// and whether a line feed ended it.
struct Line {
  std::string_view text;
  bool ended = false;
};

Line NextLine(std::string_view text, size_t &at) {
  Line line;
  const size_t lf = text.find('\n', at);
  const size_t end = lf == std::string_view::npos ? text.size() : lf;
  line.text = text.substr(at, end - at);
  line.ended = lf != std::string_view::npos;
  // For "ab\r\ncd" the first call gives "ab" and moves at to 4, the second gives "cd" with ended
  // false and at on the size.
  at = line.ended ? lf + 1 : text.size();
  if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
  return line;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The next blank-separated word; empty at the end.
std::string_view NextWord(std::string_view text, size_t &at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  const size_t start = at;
  while (at < text.size() && !IsBlank(text[at])) ++at;
  return text.substr(start, at - start);
}

// A decimal number with an optional sign, the whole word; within limit.
bool ReadNumber(std::string_view word, int64_t limit, int64_t &out) {
  // Twelve characters at most keep the sum below far inside 64 bits, so the limit can be tested
  // after the loop.
  if (word.empty() || word.size() > 12) return false;
  size_t i = 0;
  bool negative = false;
  if (word[0] == '-' || word[0] == '+') {
    negative = word[0] == '-';
    i = 1;
  }
  // A sign alone is no number.
  if (i == word.size()) return false;
  int64_t value = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    value = value * 10 + (word[i] - '0');
  }
  if (negative) value = -value;
  if (value > limit || value < -limit) return false;
  out = value;
  return true;
}

// Banners stand inside the dialog, 640 units wide; what lies far beyond
// it no index would name.
constexpr int64_t kMaxBannerOffset = 4096;
// One day, 86400000 ms, which still fits the 32-bit interval.
constexpr int64_t kMaxInterval = 24LL * 3600 * 1000;

bool ReadBannerLine(std::string_view text, BannerLine &out) {
  // Five words in fixed order; a missing one comes back empty and fails its check, and anything
  // after the fifth is ignored.
  size_t at = 0;
  const std::string_view picture = NextWord(text, at);
  const std::string_view x = NextWord(text, at);
  const std::string_view y = NextWord(text, at);
  const std::string_view link = NextWord(text, at);
  const std::string_view clickable = NextWord(text, at);
  if (picture.empty() || picture.size() > kBannerPathChars) return false;
  if (link.empty() || link.size() > kBannerLinkChars) return false;
  int64_t vx = 0, vy = 0, vc = 0;
  if (!ReadNumber(x, kMaxBannerOffset, vx) || !ReadNumber(y, kMaxBannerOffset, vy)) return false;
  if (!ReadNumber(clickable, 1000000000, vc)) return false;
  out.picture.assign(picture);
  out.x = static_cast<int32_t>(vx);
  out.y = static_cast<int32_t>(vy);
  out.link.assign(link);
  out.clickable = static_cast<int32_t>(vc);
  return true;
}

}  // namespace

bool DecodeVornGameLine(std::string_view line, VornGameEntry &out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() < kVornGameDigits) return false;
  VornGameEntry e{};
  for (size_t i = 0; i < kVornGameBytes; ++i) {
    const int high = HexValue(line[2 * i]);
    const int low = HexValue(line[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // The first digit is the high half: "4B" gives 4 << 4 | 11 = 75.
    e[i] = static_cast<uint8_t>(high << 4 | low);
  }
  using namespace vorn_entry;
  EndText(e, kCourseNameAt, kCourseNameBytes);
  EndText(e, kDisplayNameAt, kDisplayNameBytes);
  EndText(e, kBannerPathAt, kBannerPathBytes);
  EndText(e, kProNameAt, kProNameBytes);
  out = e;
  return true;
}

void VornGamesReader::Feed(const char *bytes, size_t n) {
  // A piece may hold several lines or part of one. The unfinished rest waits in line_ for the next
  // call, and a last line that never gets its line feed is not decoded.
  while (n > 0) {
    const auto *lf = static_cast<const char *>(std::memchr(bytes, '\n', n));
    const size_t run = lf ? static_cast<size_t>(lf - bytes) : n;
    // One more than the digits: a CR right after them is seen and dropped.
    const size_t room = kVornGameDigits + 1 - std::min(line_.size(), kVornGameDigits + 1);
    line_.append(bytes, std::min(run, room));
    if (!lf) return;
    EndLine();
    // Skips the whole run and its line feed, including characters for which there was no room.
    bytes += run + 1;
    n -= run + 1;
  }
}

void VornGamesReader::EndLine() {
  VornGameEntry e;
  // A line that does not decode is dropped without a sign, and the next one starts from an empty
  // buffer.
  if (games_.size() < kVornMaxGames && DecodeVornGameLine(line_, e)) games_.push_back(e);
  line_.clear();
}

bool VornRequestPath(std::string_view path, std::string &out) {
  if (path.empty() || path[0] != '/') return false;
  // A double slash is refused anywhere in the path, not just at its start.
  if (path.find("//") != std::string_view::npos) return false;
  std::string result;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c <= 0x20 || c == 0x7F) return false;
    // An escape counts only with both its digits present: "%41" is copied whole, while "%4" at the
    // end becomes "%254".
    if (c == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0) {
      result += path.substr(i, 3);
      i += 2;
    } else if (IsPathChar(c)) {
      result += static_cast<char>(c);
    } else {
      // A question mark becomes "%3F", so the result cannot gain a query part.
      result += '%';
      result += kHex[c >> 4];
      result += kHex[c & 15];
    }
  }
  out = std::move(result);
  return true;
}

BannerIndex ReadBannerIndex(std::string_view text, const std::string &path, uint32_t interval) {
  const size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  // A text that filled the buffer may end in a cut line.
  const bool full = text.size() >= kBannerIndexBytes - 1;
  BannerIndex index;
  index.path = path;
  index.interval = interval;
  size_t at = 0;
  const Line first = NextLine(text, at);
  if (!first.ended) {
    index.interval = 0;
    return index;
  }
  size_t wordAt = 0;
  const std::string_view newPath = NextWord(first.text, wordAt);
  // A missing or overlong word leaves the path in force.
  if (!newPath.empty() && newPath.size() <= kBannerPathChars) index.path.assign(newPath);
  const Line second = NextLine(text, at);
  int64_t value = 0;
  size_t numberAt = 0;
  // A word that is no number, a negative one or one above a day keeps the interval in force.
  if (ReadNumber(NextWord(second.text, numberAt), kMaxInterval, value) && value >= 0)
    index.interval = static_cast<uint32_t>(value);
  if (!second.ended) {
    index.interval = kDefaultBannerInterval;
    return index;
  }
  // Lines that are skipped do not count towards the 50.
  while (at < text.size() && index.banners.size() < kMaxBanners) {
    const Line line = NextLine(text, at);
    if (!line.ended && full) break;
    BannerLine banner;
    if (ReadBannerLine(line.text, banner)) index.banners.push_back(std::move(banner));
  }
  return index;
}
