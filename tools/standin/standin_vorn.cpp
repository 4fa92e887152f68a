/*
 * Builds the service's files in memory as paths and bodies and hands them to the server. Games
 * become fixed-size binary records written as lines of hex text, while banners are painted as
 * palette indices and packed with their colours. No state is kept between calls, so a caller may
 * build the list again to read the index back.
 */
#include "standin_vorn.h"

#include <array>
#include <cstring>

#include "art/shape_writer.h"
#include "course/course_catalogue.h"

namespace standin {

namespace {

// One game of the index as its 478 bytes: rounds, GUID, course name, event,
// the name the list shows, the holes in order, the banner index, the game's
// number and the professional.
std::array<uint8_t, 478> Game(const BuiltInCourse &course, uint32_t event, const char *shown, const char *pro) {
  // Starts zeroed, and each text copy stops one byte short of its field, so a long name still ends
  // in a zero: the course name fills at most bytes 22 to 52 and byte 53 stays 0.
  std::array<uint8_t, 478> e{};
  e[4] = 0;  // one round
  e[5] = 0;
  BuiltInCourseGuid(course, 0, e.data() + 6);
  std::strncpy(reinterpret_cast<char *>(e.data() + 22), course.name, 31);
  for (int i = 0; i < 4; ++i) e[60 + i] = static_cast<uint8_t>(event >> (8 * i));
  std::strncpy(reinterpret_cast<char *>(e.data() + 64), shown, 31);
  for (int h = 0; h < 90; ++h) e[96 + h] = static_cast<uint8_t>(h < 18 ? h : 0xFF);
  std::strncpy(reinterpret_cast<char *>(e.data() + 186), kVornBannerIndexPath, 255);
  for (int i = 0; i < 4; ++i) e[442 + i] = static_cast<uint8_t>(event >> (8 * i));
  std::strncpy(reinterpret_cast<char *>(e.data() + 446), pro, 31);
  return e;
}

// High digit first, so 0xA7 becomes "A7" and a record becomes 956 characters.
std::string Hex(const std::array<uint8_t, 478> &bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// A banner: a band in its colour with a lighter frame.
std::string Banner(uint32_t colour) {
  const ShapeImageSpec image = PaintedImage(200, 40, 0, 0, [](int x, int y) -> uint8_t {
    return (x < 3 || y < 3 || x >= 197 || y >= 37) ? 2 : 1;
  });
  // The pixels are indices into this table: 1 takes the band's colour and 2 the frame's.
  std::vector<uint32_t> palette(256, 0xFF000000u);
  palette[1] = colour;
  palette[2] = 0xFFF0F0E0u;
  const std::vector<uint8_t> bytes = BrushFile(image, ClutChunk(42, palette));
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<VornFile> VornFiles() {
  std::vector<VornFile> files;
  files.push_back({"/vorn2000/version.txt", "2000081521\r\n"});
  files.push_back({"/vorn2000/motd.txt",
                   "Welcome to the recorded rounds. Pick a professional's round and play it shot for shot.\r\n"});
  static constexpr const char *kPros[] = {"Harlan Voss", "Ivo Brandt"};
  std::string index;
  uint32_t event = 1;
  for (const BuiltInCourse &course : kBuiltInCourses) {
    if (course.holes != 18) continue;
    // Events count from 1 and advance for 18-hole courses alone, so the professionals alternate
    // without gaps: event 1 takes entry 0, event 2 entry 1, event 3 entry 0.
    const char *pro = kPros[(event - 1) % 2];
    // At most 18 + 8 = 26 characters, within the 31 that Game copies.
    const std::string shown = std::string(course.name).substr(0, 18) + " Classic";
    index += Hex(Game(course, event, shown.c_str(), pro)) + "\r\n";
    ++event;
  }
  files.push_back({"/vorn2000/games.idx", index});
  files.push_back({kVornBannerIndexPath, std::string(kVornBannerIndexPath) + "\n8000\n" +
                                             "/vorn2000/banners/0.fsh 20 20 " + std::string(kVornBannerIndexPath) + " 1\n" +
                                             "/vorn2000/banners/1.fsh 20 80 none 0\n"});
  files.push_back({"/vorn2000/banners/0.fsh", Banner(0xFF00308Fu)});
  files.push_back({"/vorn2000/banners/1.fsh", Banner(0xFFD40139u)});
  return files;
}

void PutVornFiles(Server &server) {
  // The temporary list lives until the loop ends, so the bodies can be moved out of it.
  for (VornFile &f : VornFiles()) server.Set(f.path, 200, std::move(f.body));
}

}  // namespace standin
