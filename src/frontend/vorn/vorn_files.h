// What the recorded-professionals service sends and how it is read: the
// games index ("games.idx", one game a line in hexadecimal), the banner
// indexes of the wait screen, and the paths the service names, which
// become request paths on the service host only in a safe form.
//
// Pure functions over the bytes received; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- games.idx -------------------------------------------------------------------------------

inline constexpr size_t kVornGameBytes = 478;
inline constexpr size_t kVornGameDigits = 2 * kVornGameBytes;
inline constexpr size_t kVornMaxGames = 500;

// One game of the index, laid out as gVornGame's first 478 bytes.
using VornGameEntry = std::array<uint8_t, kVornGameBytes>;

namespace vorn_entry {
inline constexpr size_t kRoundsAt = 4, kFirstRoundAt = 5;
inline constexpr size_t kGuidAt = 6, kGuidBytes = 16;
inline constexpr size_t kCourseNameAt = 22, kCourseNameBytes = 32;
inline constexpr size_t kEventAt = 60;
inline constexpr size_t kDisplayNameAt = 64, kDisplayNameBytes = 32;
inline constexpr size_t kHolesAt = 96, kHolesBytes = 90;
inline constexpr size_t kBannerPathAt = 186, kBannerPathBytes = 256;
inline constexpr size_t kGameNumberAt = 442;
inline constexpr size_t kProNameAt = 446, kProNameBytes = 32;
}  // namespace vorn_entry

// One line (without its line feed; a carriage return at its end is not
// part of it): its first 956 characters as 478 hexadecimal pairs, either
// case. False for a shorter line or a non-hex digit among them. The texts
// come back ended within their fields.
bool DecodeVornGameLine(std::string_view line, VornGameEntry &out);

// The index as it arrives in pieces: every complete line is one game, at
// most 500 kept. A line's characters past the 956th are never stored.
class VornGamesReader {
 public:
  void Feed(const char *bytes, size_t n);
  const std::vector<VornGameEntry> &Games() const { return games_; }

 private:
  void EndLine();
  std::string line_;
  std::vector<VornGameEntry> games_;
};

// ---- service paths ---------------------------------------------------------------------------

// A path named by the service as a request path on the service host: it
// must start with one "/" (never "//"), hold no blank, CR, LF or other
// control byte; bytes outside the path characters are percent-encoded (a
// "%XX" already there is kept). False: the fetch is not made.
bool VornRequestPath(std::string_view path, std::string &out);

// ---- banner indexes --------------------------------------------------------------------------

inline constexpr size_t kMaxBanners = 50;
inline constexpr size_t kBannerLinkChars = 511;
inline constexpr size_t kBannerPathChars = 255;
inline constexpr uint32_t kDefaultBannerInterval = 60000;
inline constexpr size_t kBannerIndexBytes = 1024;

struct BannerLine {
  std::string picture;
  int32_t x = 0, y = 0;
  std::string link;
  int32_t clickable = 0;
};

struct BannerIndex {
  std::string path;       // the index path now in force
  uint32_t interval = 0;  // ms, 0: no rotation
  std::vector<BannerLine> banners;
};

// A banner index's text (the bytes received, up to the first zero) read
// over the path and interval in force. No line feed at all: the path stays
// and the rotation stops; no line feed after line 2: no banners and the
// default interval. A line with a field too long for its place, a missing
// field or a position far off the dialog is skipped; lines past the 50th
// banner are ignored. A last line without a line feed counts only when the
// text did not fill the buffer (else it may be cut).
BannerIndex ReadBannerIndex(std::string_view text, const std::string &path, uint32_t interval);
