// The season tour (mode 13): a career of seasons for one person. A season
// is a schedule of scheduled events read from a numbered schedule file,
// played against a field of listed golfers that stays for the season and
// earns prize money into the season's money list. The career alternates
// between the qualifying school ("qschool%02d.dat", field "qschool.rst")
// and the tour ("QRL%02d.dat", field "qrltour.rst"): the top 10 of a school
// move up, the top 20 of a tour season keep their card, the rest go back to
// the school. The 20th event of a tour season is open only to the top 20 of
// the money list. Every round draws new playing conditions.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "game/events/scheduled_event.h"
#include "game/events/tournament_roster.h"

inline constexpr uint16_t kSeasonTourModeId = 13;
inline constexpr const char *kTourRosterFile = "qrltour.rst";
inline constexpr const char *kSchoolRosterFile = "qschool.rst";

// The progress bits of QRLTourEvent::eventFlags.
enum : uint32_t {
  kSeasonSkipped = 0x1,           // the person sits out the current event
  kSeasonCannotGoOn = 0x2,        // the next standings step ends the round
  kSeasonLastEventOpen = 0x10,    // the person plays the season's last event
  kSeasonMissedLast = 0x20,       // outside the top 20 before the last event
  kSeasonEventBegun = 0x100,      // intro and standings due
  kSeasonEventOver = 0x200,
  kSeasonBegun = 0x1000,
  kSeasonOver = 0x2000,
  kSeasonPromoted = 0x10000,      // from the school to the tour
  kSeasonKeptCard = 0x20000,
  kSeasonLostCard = 0x100000,
  kSeasonFailedSchool = 0x200000,
  kSeasonQuit = 0x1000000,
};

// The highest stage a career reaches: BeginStage loads file stage + 1.
inline constexpr uint32_t kLastSeasonStage = 10;
// The season's event open only to the top of the money list.
inline constexpr int32_t kLastEventIndex = 19;

// What the season asks of the screens and the sound; each starts as a
// stand-in that logs its name (sys/pending.h) and does nothing.
struct SeasonServices {
  // The season dialog's page (0 a school season begins, 2 a tour season
  // begins, 4 insert the disc of gMissingCourseName).
  void (*showSeasonPage)(int32_t page) = nullptr;
  // An announcer clip of the tour commentary folder.
  void (*playClip)(const char *name) = nullptr;
  // The standings of the whole field (modal).
  void (*showFieldStandings)() = nullptr;
  // The tournament leaderboard over the round's field of that size.
  void (*showLeaderboard)(int32_t fieldSize) = nullptr;
  // The timed run-time message of that number with the suffix.
  void (*showTimedMessage)(int32_t id, const char *suffix) = nullptr;
  // A movie of "DATA\VIDEO" (the hard disk's, else the disc's) at 640 x 480;
  // absent movies are passed over.
  void (*playMovie)(const char *fileName) = nullptr;
  // A message box with one button.
  void (*showMessage)(const char *text) = nullptr;
  // Every sound fades out over the time given.
  void (*fadeOutSounds)(int32_t time) = nullptr;
};
extern SeasonServices gSeasonServices;
// The disc name of the event whose course is missing, as page 4 shows it.
extern char gMissingCourseName[260];

// The field of a season: the person and the golfers of the roster file,
// kept over the season with their money list.
class TourRoster : public TournamentRoster {
 public:
  explicit TourRoster(uint32_t kind) : rosterKind(kind) {}

  void StartSeason() override;
  void StartEvent(const EventDescriptor *event) override;
  void ApplyCut() override;
  void AddComputerEntries() override {}
  void LoadRosterFile() override;
  // The tour's cut position: the field times 0.7 (single precision),
  // truncated: 100 entries keep 69. Nobody is cut in the school.
  int32_t CutPosition() const;

  uint32_t rosterKind;  // 0 the tour, 1 the qualifying school
  // The season's flags of the game (kSeasonSkipped, kSeasonLastEventOpen).
  const uint32_t *seasonFlags = nullptr;
};

class QRLTourEvent : public ScheduledEvent {
 public:
  QRLTourEvent();
  ~QRLTourEvent() override;

  void ShowStandings() override;
  void OnHoleEnd() override;
  // The standings after the event's last round end the event (AfterEvent)
  // unless the person quit.
  void OnRoundEnd() override;
  void ResumeAfterStandings() override;
  bool GetNextHole(uint16_t *round, uint16_t *hole) override;
  void PrepareGame() override;
  void AddRosterPlayer() override;
  uint32_t GetSaveDataSize() override;
  uint16_t SaveGame(JW_FileHandle file) override;
  uint16_t LoadGame(JW_FileHandle file) override;

  // 1 when a season begins, 0 when the career is over.
  int BeginStage();
  int EndStage();
  bool IsHumanInTop(int32_t n) const;
  // The first event from index first whose courses are found (copied into
  // the record), else -1; with report, a missing course's disc is shown.
  int32_t FindNextEvent(EventDescriptor *record, int32_t first, bool report);
  int StartNextEvent();
  void AfterEvent();
  int SkipEvent();
  void PostEventFlag();
  // Null when every school event can be played, else the text to show.
  const char *PrepareSeasonEvent(int restart);
  void RandomizeWeather();
  static void PlayEventMovie(const char *fileName);
  // A new career's course: the first event of qualifying stage 1.
  void SelectFirstEvent();
  // The season schedule of the stage (number stage + 1) for where the
  // person plays; the roster in play follows.
  void LoadStageSchedule();

  uint32_t stage = 0;
  uint32_t eventIndex = 0;
  uint32_t eventFlags = 0;
  uint32_t onTour = 0;
  TourRoster *tourRoster = nullptr;    // owned
  TourRoster *schoolRoster = nullptr;  // owned

  static constexpr uint32_t kSaveMark = 1;
  static constexpr uint16_t kRefused = 1;
};
