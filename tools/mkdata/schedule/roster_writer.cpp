// The roster files of the "schedule" folder: "tourney.rst", the golfers the
// tournament field adds to the persons, their computer golfers and the
// professionals; "qrltour.rst" and "qschool.rst", the fields of the tour and
// of the qualifying school; "ProAm.rst", the listed golfers of the pro-am,
// one per team. One section per golfer, headed by the name in square
// brackets, with three statements the game reads and lets go (the keywords
// are the game text's "gToken_tbl_str" entries 6-8). No name is in two
// files.
#include <filesystem>
#include <fstream>
#include <string>

#include "mkdata.h"

namespace {

constexpr const char *kFirstNames[] = {"Arlo",  "Bram",   "Cody",   "Dries", "Ewan",  "Finn",  "Gale",   "Hal",
                                       "Ines",  "Jory",   "Kell",   "Lars",  "Mika",  "Ned",   "Osric",  "Pim",
                                       "Rory",  "Sven",   "Tad",    "Ulric"};
constexpr const char *kSurnames[] = {"Ashdown", "Brisley", "Colter", "Dray", "Eskdale", "Farrow", "Grisby", "Hatherly",
                                     "Inchley", "Jessop",  "Kimble", "Lusk", "Mabry",   "Norcott", "Ormsby", "Pellow",
                                     "Quarles", "Rendle",  "Sallow", "Thorne"};

struct RosterFile {
  const char *name;
  int first;  // the first name of the 400 the two lists make
  int count;
};
constexpr RosterFile kRosterFiles[] = {
    {"tourney.rst", 0, 40}, {"qrltour.rst", 40, 100}, {"qschool.rst", 140, 59}, {"ProAm.rst", 200, 40}};

std::string RosterText(const RosterFile &file) {
  std::string text;
  text += "; The golfers who fill a field beside the persons.\r\n";
  text += "; [name], then Rating, Driving and Putting (kept for the record).\r\n\r\n";
  // Name i pairs first name i % 20 with surname (7i + i / 20) % 20: no two
  // of the 400 are the same.
  for (int i = file.first; i < file.first + file.count; ++i) {
    text += "[" + std::string(kFirstNames[i % 20]) + " " + kSurnames[(i * 7 + i / 20) % 20] + "]\r\n";
    text += "Rating = " + std::to_string(66 + i % 9) + "\r\n";
    text += "Driving = " + std::to_string(250 + (i * 13) % 45) + "\r\n";
    text += "Putting = " + std::to_string(170 + (i * 7) % 20) + "\r\n\r\n";
  }
  return text;
}

bool WriteTourneyRoster(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path folder = root / "schedule";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const RosterFile &file : kRosterFiles) {
    std::ofstream out(folder / file.name, std::ios::binary);
    const std::string text = RosterText(file);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
      error = "cannot write " + (folder / file.name).string();
      return false;
    }
  }
  return true;
}

}  // namespace

MKDATA_WRITER("field rosters", 20, WriteTourneyRoster);
