// The schedule files of the "schedule" folder, over the sample courses:
// "custom.dat" (the custom events), "mtourney.dat" (the multi-course
// events, one of them on courses of a disc that is not installed),
// "qschool01.dat"-"qschool11.dat" (the qualifying school's seasons, four
// events each) and "QRL01.dat"-"QRL11.dat" (the tour's seasons of 20
// events, the last open only to the top 20 of the money list). The
// keywords are the English words of the game text's word tables.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mkdata.h"

namespace {

// Builds schedule texts in memory and writes them out. WriteSchedules lists the custom and
// multi-course events by hand and has TourSeason and SchoolSeason work out the rest from a season
// number; File joins a heading with one Section per event, and WriteOne puts the text on disk.
// Nothing is random: names, courses, dates and conditions follow from indexes and seeds, so a
// rerun gives the same text.
constexpr const char *kDisc = "Sample Courses";
constexpr const char *kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char *kWinds[] = {"Calm", "Breezy", "Strong"};
constexpr const char *kFairways[] = {"Dry", "Normal", "Damp"};
constexpr const char *kRoughs[] = {"Light", "Heavy"};
constexpr const char *kGreens[] = {"Slow", "Normal", "Fast"};
constexpr const char *kOpponents[] = {"Novice", "Amateur", "Pro", "Expert", "Champion"};
constexpr const char *kPlaces[] = {"Harbour", "Millbrook", "Ashford",  "Kestrel",   "Linden",  "Oakmoor",  "Bramble",
                                   "Fenwick", "Redcliff",  "Stowe",    "Greywater", "Hollins", "Westmere", "Thornbury",
                                   "Calder",  "Rookwood",  "Lakeside", "Pinecrest", "Eastholm", "Marwood"};
constexpr const char *kKinds[] = {"Open", "Classic", "Invitational", "Championship"};

struct Event {
  std::string name;
  int rounds;
  // The month counts from 0, as an index into kMonths, but the day counts from 1: 5, 12 is June
  // 12.
  int month, day;
  std::vector<std::string> courses;  // course folders, on the sample disc
  // A list that fills an Event by position has to name the disc even when it is this default,
  // because seed comes after it.
  std::string disc = kDisc;
  int seed;  // picks the conditions
};

std::string Section(const Event &e) {
  std::string t = "[" + e.name + "]\r\n";
  t += "Rounds = " + std::to_string(e.rounds) + "\r\n";
  t += "Date = " + std::string(kMonths[e.month]) + " / " + std::to_string(e.day) + "\r\n";
  // Both ways of writing a course name: between slashes, and as a word.
  for (size_t i = 0; i < e.courses.size(); ++i)
    t += i % 2 == 0 ? "Course = /" + e.courses[i] + "/" + e.disc + "/\r\n"
                    : "Course = " + e.courses[i] + " /" + e.disc + "/\r\n";
  // Different divisors make the settings change at different paces. Seed 11 gives Strong wind
  // without gusts, Dry fairways, Heavy rough, Fast greens and Amateur opponents. The seed must not
  // be negative, since its remainders index the tables.
  const int s = e.seed;
  t += "Notes = { " + std::to_string(e.rounds) + " rounds; the field plays the same courses }\r\n";
  // Gusts hang on the seed alone, not on the wind chosen, so seed 1 gives Calm with gusts on.
  t += "Wind = " + std::string(kWinds[s % 3]) + (s % 4 == 1 ? "   Gusts = On" : "") + "\r\n";
  t += "Fairways = " + std::string(kFairways[(s / 3) % 3]) + "\r\n";
  t += "Rough = " + std::string(kRoughs[(s / 2) % 2]) + "\r\n";
  t += "Greens = " + std::string(kGreens[(s / 5) % 3]) + "\r\n";
  t += "Opponents = " + std::string(kOpponents[s % 5]) + "\r\n\r\n";
  return t;
}

std::string File(const std::string &heading, const std::vector<Event> &events) {
  std::string t = "; " + heading + "\r\n; One section per event: [name], then its statements.\r\n\r\n";
  for (const Event &e : events) t += Section(e);
  return t;
}

std::vector<std::string> CoursesOf(int n) {
  if (n % 3 == 2) return {"SALTMARSH", "HARROW"};
  if (n % 3 == 1) return {"SALTMARSH"};
  return {"HARROW"};
}

std::vector<Event> TourSeason(int stage) {
  std::vector<Event> events;
  for (int i = 0; i < 20; ++i) {
    // Every other week from the second week of January.
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The day starts as a day of the year and loses whole months until it fits. For i = 2, day 36
    // becomes February 5; for i = 19, day 274 becomes October 1, so month stays inside the table.
    int month = 0, day = 8 + i * 14;
    while (day > kDays[month]) day -= kDays[month++];
    // Twenty places in a row keep the names within a season distinct. As 4 divides 20, a place has
    // the same kind in each season: Millbrook is a Classic.
    std::string name = std::string(kPlaces[(i + stage) % 20]) + " " + kKinds[(i + stage) % 4];
    if (i == 19) name = "Tour Championship";
    // Rounds and courses follow the same remainder by 3: HARROW alone gets two rounds, SALTMARSH
    // alone three, both together four. The closing event has four whatever its courses.
    events.push_back({name, i == 19 ? 4 : 2 + (i + stage) % 3, month, day, CoursesOf(i + stage), kDisc, i * 7 + stage});
  }
  return events;
}

// The four parts fall on September 3 and 17 and October 3 and 17, whatever the stage; the stage
// shifts the courses and the conditions.
std::vector<Event> SchoolSeason(int stage) {
  std::vector<Event> events;
  for (int i = 0; i < 4; ++i)
    events.push_back({"Qualifying Stage " + std::to_string(stage) + " Part " + std::to_string(i + 1), 2, 8 + i / 2,
                      3 + (i % 2) * 14, CoursesOf(i + stage), kDisc, i * 5 + stage});
  return events;
}

bool WriteOne(const std::filesystem::path &path, const std::string &text, std::string &error) {
  // Binary mode keeps the line ends as Section and File wrote them, on a platform that would
  // translate them too.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

bool WriteSchedules(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path folder = root / "schedule";
  // The code is not looked at: if the folder cannot be made, the first WriteOne fails and reports
  // it.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::vector<Event> custom = {
      {"Harbour Open", 4, 5, 12, {"HARROW"}, kDisc, 1},
      {"Saltmarsh Classic", 3, 7, 20, {"SALTMARSH"}, kDisc, 6},
      {"Two Links Cup", 4, 8, 28, {"HARROW", "SALTMARSH"}, kDisc, 11},
  };
  const std::vector<Event> multi = {
      {"Coastal Links Series", 4, 3, 29, {"HARROW", "SALTMARSH"}, kDisc, 2},
      {"Saltmarsh and Harrow Trophy", 3, 6, 30, {"SALTMARSH", "HARROW"}, kDisc, 9},
      {"Highland Swing Tour", 4, 9, 7, {"GLENMORAY", "CRAIGLOCH"}, "Highland", 4},
  };
  if (!WriteOne(folder / "custom.dat", File("The custom events.", custom), error)) return false;
  if (!WriteOne(folder / "mtourney.dat", File("The multi-course events.", multi), error)) return false;
  for (int stage = 1; stage <= 11; ++stage) {
    char school[32], tour[32];
    std::snprintf(school, sizeof school, "qschool%02d.dat", stage);
    std::snprintf(tour, sizeof tour, "QRL%02d.dat", stage);
    const std::string n = std::to_string(stage);
    if (!WriteOne(folder / school, File("Qualifying school, season " + n + ".", SchoolSeason(stage)), error))
      return false;
    if (!WriteOne(folder / tour, File("Tour, season " + n + ".", TourSeason(stage)), error)) return false;
  }
  return true;
}

}  // namespace

// The roster writer has the same 20 and also creates the folder itself, so neither needs the other
// to run first.
MKDATA_WRITER("schedules", 20, WriteSchedules);
