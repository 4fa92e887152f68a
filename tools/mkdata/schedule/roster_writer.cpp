// "schedule\tourney.rst": the golfers the tournament field adds to the
// persons, their computer golfers and the professionals. One section per
// golfer, headed by the name in square brackets, with three statements the
// game reads and lets go (the keywords are the game text's
// "gToken_tbl_str" entries 6-8).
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
constexpr int kListedGolfers = 40;

std::string RosterText() {
  std::string text;
  text += "; The golfers who fill a tournament's field beside the professionals.\r\n";
  text += "; [name], then Rating, Driving and Putting (kept for the record).\r\n\r\n";
  for (int i = 0; i < kListedGolfers; ++i) {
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
  std::ofstream out(folder / "tourney.rst", std::ios::binary);
  const std::string text = RosterText();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) {
    error = "cannot write " + (folder / "tourney.rst").string();
    return false;
  }
  return true;
}

}  // namespace

MKDATA_WRITER("tournament roster", 20, WriteTourneyRoster);
