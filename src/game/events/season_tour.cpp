/*
 * Runs a career as a chain of seasons, each a schedule of events played against a kept field.
 * BeginStage loads the numbered schedule and links the season list, StartNextEvent sets up the
 * next playable event, AfterEvent sorts the standings and decides whether the season goes on, and
 * EndStage chooses school or tour before BeginStage runs again. The steps tell each other their
 * progress through the bits of eventFlags, which the rosters also read by pointer, so a bit must
 * be set before the call that looks at it.
 */
#include "game/events/season_tour.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/sound_service.h"
#include "course/course_catalogue.h"
#include "game/events/schedule.h"
#include "game/flow/course_selection.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "sys/util/rand.h"

char gMissingCourseName[260] = {};

namespace {

// Fills in each pointer, because the season code calls the services without a null check.
SeasonServices StandIns() {
  SeasonServices s;
  s.showSeasonPage = [](int32_t) { NotBuiltYet("ShowSeasonDialog"); };
  s.playClip = [](const char *) { NotBuiltYet("PlayAnnouncerClip"); };
  s.showFieldStandings = [] { NotBuiltYet("ShowFieldStandings"); };
  s.showLeaderboard = [](int32_t) { NotBuiltYet("ShowTournamentLeaderboard"); };
  s.showTimedMessage = [](int32_t, const char *) { NotBuiltYet("ShowTimedMessage"); };
  s.playMovie = [](const char *name) {
    JW_FileSpec spec{};
    if (FindMovieFile(name, &spec)) NotBuiltYet("PlayEventMovie");
  };
  s.showMessage = [](const char *) { NotBuiltYet("SeasonMessageBox"); };
  s.fadeOutSounds = FadeOutAllSounds;
  return s;
}

bool Active(const GolfPlayer *p) { return InUse(p) && !(p->record.flags & kGolferOutOfPlay); }

void CopyBackPage() { GolfFlowCall(FlowCall::kPresentWholeScreen); }

// The conditions of a round: wind, gusts, fairway, lie, greens.
struct Weather {
  uint32_t v[5];
  bool operator==(const Weather &) const = default;
};

// One draw of 0 to 11 settles both wind and gusts, so the two stay consistent: 0 and 1 give wind 0
// without gusts, 2 gives wind 1 without, 3 to 5 wind 1 with, 6 wind 2 without, and 7 to 11 wind 2
// with gusts. The other three conditions are drawn independently.
Weather DrawWeather() {
  Weather w{};
  const int32_t wind = Rand15() % 12;
  w.v[0] = wind < 2 ? 0 : wind < 6 ? 1 : 2;
  w.v[1] = (wind >= 3 && wind <= 5) || wind >= 7 ? 1 : 0;
  const int32_t fairway = Rand15() % 8 + 1;
  w.v[2] = fairway <= 3 ? 0 : fairway == 4 ? 1 : 2;
  const int32_t lie = Rand15() % 5 + 1;
  w.v[3] = lie <= 2 ? 0 : 1;
  const int32_t greens = Rand15() % 16;
  w.v[4] = greens <= 3 ? 2 : greens <= 5 ? 1 : 0;
  return w;
}

constexpr int kWeatherRedraws = 100;

// The names of the tour profiles on disk.
std::vector<std::string> TourProfileNames() {
  std::vector<std::string> names;
  // The callback is a plain function without captures, so the vector reaches it through the
  // untyped argument.
  EnumGolferProfiles([](const char *name, void *out) { static_cast<std::vector<std::string> *>(out)->emplace_back(name); },
                     &names, kProfileKindTour);
  return names;
}

// The length is bounded by the field, so a name that fills it without a terminating zero is still
// read correctly.
std::string GolferName(const GolferRecord &r) { return std::string(r.name, strnlen(r.name, sizeof r.name)); }

}  // namespace

SeasonServices gSeasonServices = StandIns();

// ---- the season's field ------------------------------------------------------------------------

int32_t TourRoster::CutPosition() const {
  if (rosterKind != 0) return entryCount;
  // The single-precision constant, multiplied at a wider precision: 0.7f is
  // a little below 0.7, so 100 entries give 69.
  return static_cast<int32_t>(static_cast<double>(entryCount) * static_cast<double>(0.7f));
}

void TourRoster::StartSeason() {
  eventRecord = nullptr;
  listHead[1] = entryCount > 0 ? 0 : -1;
  // Each entry is linked behind the one before it in the array; the first gets -1, no predecessor.
  // This gives SortList a complete chain to work on.
  for (int32_t i = 0; i < entryCount; ++i) entries[i]->JoinSeason(i - 1);
  if (FieldEntry *head = GetListHead(1)) {
    head->SortList(1);
    // The head is fetched again because sorting may have put another entry first.
    GetListHead(1)->AssignPositions(1);
  }
  humansOut = roundComplete = 0;
}

void TourRoster::StartEvent(const EventDescriptor *event) {
  // Everybody leaves the last event.
  if (FieldEntry *head = GetListHead(0)) head->ApplyCut(0);
  listHead[0] = -1;
  eventRecord = event;
  const uint32_t flags = seasonFlags ? *seasonFlags : 0;
  // For the restricted last event only the top fifth is admitted. 0.2f lies a little above 0.2, so
  // truncation gives 20 for 100 entries, not 19.
  const int32_t n = flags & kSeasonLastEventOpen ? static_cast<int32_t>(static_cast<double>(entryCount) * static_cast<double>(0.2f))
                                                 : entryCount;
  int32_t before = -1;
  int guard = 0;
  // The walk follows the season list and stops at the first position past n, so it relies on that
  // list being sorted with positions assigned. The guard ends it after kMaxFieldEntries steps even
  // if the links formed a circle.
  for (FieldEntry *e = GetListHead(1); e && e->position[1] <= n && guard++ < kMaxFieldEntries; e = e->GetLinkB(1)) {
    if ((flags & kSeasonSkipped) && e->kind == kEntryHuman) continue;
    // Entries join in money list order, each behind the last one that joined. A person sitting out
    // is passed over before this point and so leaves no gap in the chain.
    e->JoinEvent(before);
    if (before == -1) listHead[0] = e->id;
    before = e->id;
  }
  PairEventField();
}

void TourRoster::ApplyCut() {
  if (FieldEntry *head = GetListHead(0)) head->ApplyCut(CutPosition());
}

void TourRoster::LoadRosterFile() { ReadRosterFile(rosterKind == 1 ? kSchoolRosterFile : kTourRosterFile); }

// ---- the career ------------------------------------------------------------------------------

QRLTourEvent::QRLTourEvent() {
  modeId = kSeasonTourModeId;
  // The roster set up by the base class is replaced by two that last as long as the game. From
  // here on roster owns nothing and points at one of them, or is null.
  delete roster;
  roster = nullptr;
  tourRoster = new (std::nothrow) TourRoster(0);
  schoolRoster = new (std::nothrow) TourRoster(1);
  for (TourRoster *r : {tourRoster, schoolRoster})
    if (r) {
      r->game = this;
      // The rosters see eventFlags live, not a copy; StartEvent reads the skip and last-event bits
      // through this pointer.
      r->seasonFlags = &eventFlags;
    }
}

QRLTourEvent::~QRLTourEvent() {
  // Cleared first so that base destruction, which runs later, cannot reach a roster deleted here.
  roster = nullptr;
  delete tourRoster;
  delete schoolRoster;
}

void QRLTourEvent::PlayEventMovie(const char *fileName) { gSeasonServices.playMovie(fileName); }

void QRLTourEvent::SelectFirstEvent() {
  Schedule::LoadQualifyingStage(1);
  EventDescriptor first{};
  if (Schedule::GetEvent(&gSeasonSchedule, 0, &first) == 0 && first.courseCount > 0) courseSelection.InitFromSchedule(&first);
}

// The file number is stage + 1, so stage 0 reads file 1. A load error is not passed on: if no
// events were read, FindNextEvent answers -1 and StartNextEvent 0.
void QRLTourEvent::LoadStageSchedule() {
  if (onTour) {
    roster = tourRoster;
    Schedule::LoadTourStage(static_cast<int32_t>(stage + 1));
  } else {
    roster = schoolRoster;
    Schedule::LoadQualifyingStage(static_cast<int32_t>(stage + 1));
  }
}

int QRLTourEvent::BeginStage() {
  if (stage > kLastSeasonStage) return 0;
  eventFlags |= kSeasonBegun;
  LoadStageSchedule();
  if (!roster) return 0;
  roster->StartSeason();
  eventIndex = 0;
  if (!(eventFlags & kSeasonPromoted)) ++stage;
  if (onTour) {
    PlayEventMovie("q_win.mad");
    CopyBackPage();
    gSeasonServices.playClip("WELCOF1");
    gSeasonServices.showSeasonPage(2);
    gSeasonServices.fadeOutSounds(100);
  }
  return 1;
}

// Judges the season by the person's place in the money list, so the standings must already be
// sorted, as AfterEvent does. It only picks the roster, onTour and stage for the next season; the
// caller must follow with BeginStage, which loads the schedule.
int QRLTourEvent::EndStage() {
  eventFlags |= kSeasonOver;
  if (onTour) {
    if (IsHumanInTop(20)) {
      eventFlags |= kSeasonKeptCard;
      PlayEventMovie("tour.mad");
    } else {
      roster = schoolRoster;
      eventFlags |= kSeasonLostCard;
      onTour = 0;
      gSeasonServices.showTimedMessage(10, "");
    }
  } else if (IsHumanInTop(10)) {
    eventFlags |= kSeasonPromoted;
    roster = tourRoster;
    onTour = 1;
  } else {
    eventFlags |= kSeasonFailedSchool;
    gSeasonServices.showMessage(GameText("gReplayQRLQschoolStr", 0, "Try the qualifying school again."));
    // BeginStage reads file stage + 1 and then raises stage. After failing school 3, stage drops
    // to 2, file 3 is read again and stage returns to 3.
    stage = stage > 0 ? stage - 1 : 0;  // the same school again
  }
  return 1;
}

// Uses the season position, not the place in the current event. Without a roster or a person, or
// with a finished entry, the answer is false.
bool QRLTourEvent::IsHumanInTop(int32_t n) const {
  if (!roster) return false;
  const FieldEntry *person = roster->GetEntry(roster->NextEntryOfKind(kEntryHuman, -1));
  return person && !person->IsFinished() && person->position[1] <= n;
}

// A negative start counts as 0, and a start past the end answers -1. The record is overwritten on
// each try, so after -1 it may hold an event that cannot be played.
int32_t QRLTourEvent::FindNextEvent(EventDescriptor *record, int32_t first, bool report) {
  const int32_t count = Schedule::GetEventCount(&gSeasonSchedule);
  for (int32_t i = std::max(first, 0); i < count; ++i) {
    if (Schedule::GetEvent(&gSeasonSchedule, i, record) != 0) return -1;
    if (record->Load()) return i;
    if (report) {
      // The name must be in place before page 4 opens, as the page shows it.
      record->GetFirstCourseDiscName(gMissingCourseName);
      gSeasonServices.showSeasonPage(4);
    }
  }
  return -1;
}

int QRLTourEvent::StartNextEvent() {
  if (!roster) return 0;
  // Sitting out one event is not sitting out the next.
  eventFlags &= ~kSeasonSkipped;
  EventDescriptor record{};
  const int32_t i = FindNextEvent(&record, static_cast<int32_t>(eventIndex), true);
  // No playable event is left: nothing to start.
  if (i < 0) return 0;
  CourseSelection &cs = courseSelection;
  cs.InitFromSchedule(&record);
  // The roster keeps the pointer it is given, so it gets the descriptor in the course selection,
  // which outlives this call, and not the local record. InitFromSchedule therefore has to run
  // first, and the pairings read below exist only after StartEvent.
  roster->StartEvent(&cs.courseDescriptor);
  const Pairing *persons = roster->GetPairing(roster->humanPairing);
  // The round begins where the person's pairing starts, reduced to one course: hole index 27
  // becomes 9. Without a pairing it begins at 0.
  cs.currentHole = cs.firstHole = static_cast<uint16_t>(persons ? persons->currentHole % 18 : 0);
  constexpr uint32_t kSkillBits = 15u << 28;
  // The event dictates the options except for the top four bits and fast play, which keep the
  // player's current choice.
  SetOptionsWord((record.options & ~(kSkillBits | kOptionFastPlay)) | (GetOptionsWord() & (kSkillBits | kOptionFastPlay)));
  RandomizeWeather();
  // eventIndex names the event after the one in play, so events passed over for a missing course
  // are not tried again: if the search from 2 finds 4, it becomes 5.
  eventIndex = static_cast<uint32_t>(i + 1);
  eventFlags |= kSeasonEventBegun;
  if (const uint16_t e = LoadCurrentHole(); e != 0) JW_ReportError(static_cast<JW_Error>(e), false);
  return 1;
}

void QRLTourEvent::AfterEvent() {
  gameAborted = 0;
  // Sorting comes before the IsHumanInTop test below, which reads the positions.
  if (roster) roster->SortStandings();
  eventFlags |= kSeasonEventOver;
  EventDescriptor record{};
  // eventIndex already points past the finished event, so this looks ahead without showing the
  // disc page. Nothing playable ends the season; index 19 is open only to a person in the top 20,
  // and anyone lower ends the season here.
  const int32_t i = FindNextEvent(&record, static_cast<int32_t>(eventIndex), false);
  if (i == -1) {
    eventFlags |= kSeasonOver;
  } else if (i == kLastEventIndex) {
    if (IsHumanInTop(20)) eventFlags |= kSeasonLastEventOpen;
    else eventFlags |= kSeasonOver | kSeasonMissedLast;
  }
}

int QRLTourEvent::SkipEvent() {
  // Set before StartEvent, which reads the bit to leave the person out of the field.
  eventFlags |= kSeasonSkipped;
  if (!roster) return 1;
  roster->StartEvent(&courseSelection.courseDescriptor);
  const uint16_t rounds = EventRounds();
  roster->AdvanceField(0, rounds);
  // The rounds have been advanced without the person, so the selection moves to the last one
  // before the playoff check: 4 rounds give index 3.
  courseSelection.currentRound = static_cast<uint16_t>(rounds - 1);
  CheckForPlayoff(1);
  FinishRound();
  return 1;
}

void QRLTourEvent::PostEventFlag() {
  // Set before the message is posted, so that OnHoleEnd and OnRoundEnd see it and the season does
  // not move on.
  eventFlags |= kSeasonQuit;
  PostGolfMessage(kGolfEndGame, 0);
}

void QRLTourEvent::RandomizeWeather() {
  // The order wind, gusts, fairway, lie, greens must match DrawWeather, since the comparison goes
  // by position.
  const Weather before{{GetWindSetting(), GetGustSetting(), GetFairwaySetting(), GetLieSetting(), GetGreenSetting()}};
  Weather w = DrawWeather();
  // Draws again while the result equals the conditions in force, so a new round normally feels
  // different. The limit keeps the loop finite; after 100 repeats the last draw is used.
  for (int repeat = 0; w == before && repeat < kWeatherRedraws; ++repeat) w = DrawWeather();
  SetWindSetting(w.v[0]);
  SetGustSetting(w.v[1]);
  SetFairwaySetting(w.v[2]);
  SetLieSetting(w.v[3]);
  SetGreenSetting(w.v[4]);
  CopyOptionsToPlayers();
}

const char *QRLTourEvent::PrepareSeasonEvent(int restart) {
  // The answer points into this static buffer, so the caller must not free it and the next failing
  // call overwrites it.
  static char text[2 * 260 + 2];
  uint32_t s = stage > 0 ? stage - 1 : 0;
  if (restart == 1) {
    stage = eventIndex = eventFlags = onTour = 0;
    s = 0;
  }
  const bool noDisc = GetDiscRootSpec() == 0;
  bool passed = true;
  char disc[kEventCourseTextBytes] = {};
  for (int32_t n = 1; n <= 10 && passed; ++n) {
    Schedule::LoadQualifyingStage(n);
    const int32_t count = Schedule::GetEventCount(&gSeasonSchedule);
    for (int32_t i = 0; i < count && passed; ++i) {
      EventDescriptor e{};
      Schedule::GetEvent(&gSeasonSchedule, i, &e);
      const bool found = e.ResolveCourses();
      const int32_t firstCourse = FindCourseByName(e.courseName[0]);
      // An event fails when its courses do not resolve, or when its first course is unknown or not
      // installed and there is no disc to read it from. The first failure stops both loops, so the
      // message names that event's disc.
      if (!found || ((firstCourse < 0 || IsCourseNotInstalled(firstCourse)) && noDisc)) {
        passed = false;
        e.GetFirstCourseDiscName(disc);
      }
    }
  }
  // The check ran through the shared season schedule, so a school file is read back afterwards: s
  // = 2 reads file 3.
  Schedule::LoadQualifyingStage(static_cast<int32_t>(s + 1));
  if (passed) return nullptr;
  std::snprintf(text, sizeof text, "%s\n%s", disc,
                GameText("gPleaseInsertCDToPlayThisCourse", 0, "Please insert the disc to play this course."));
  return text;
}

// ---- the mode's operations ------------------------------------------------------------------------

void QRLTourEvent::ShowStandings() {
  // The bits decide which step is due, and a skipped event or a career that cannot go on returns
  // before any introduction. The school's welcome plays here; the tour's was already played by
  // BeginStage.
  if (eventFlags & kSeasonSkipped) {
    CopyBackPage();
    eventFlags = 0;
    return;
  }
  if (eventFlags & kSeasonCannotGoOn) {
    CopyBackPage();
    PostGolfMessage(kGolfRoundDone, 0);
    eventFlags &= ~kSeasonCannotGoOn;
    return;
  }
  if ((eventFlags & kSeasonBegun) && !onTour) {
    PlayEventMovie("qschool.mad");
    gSeasonServices.playClip("WELQRF1");
    gSeasonServices.showSeasonPage(0);
    gSeasonServices.fadeOutSounds(100);
  }
  CopyBackPage();
  if (eventFlags & kSeasonEventBegun) {
    char clip[16];
    if (onTour) {
      std::snprintf(clip, sizeof clip, "WELCON%d", static_cast<int>(Rand31() % 3 + 1));
      gSeasonServices.playClip(clip);
      gSeasonServices.showFieldStandings();
      std::snprintf(clip, sizeof clip, "WELRON%d", static_cast<int>(Rand31() % 2 + 1));
      gSeasonServices.playClip(clip);
      gSeasonServices.playClip("WELROF1");
    } else {
      gSeasonServices.playClip("RULEQF1");
    }
    TournamentGame::ShowStandings();
    gSeasonServices.fadeOutSounds(100);
    eventFlags &= ~kSeasonEventBegun;
  }
  // Zero tells ResumeAfterStandings that no season step is waiting, so it hands over to the
  // tournament.
  eventFlags = 0;
}

void QRLTourEvent::OnHoleEnd() {
  TournamentGame::OnHoleEnd();
  const CourseSelection &cs = courseSelection;
  // Goes on only when the selection stands at the round's starting hole, which need not be 0
  // because StartNextEvent takes it from the pairing.
  if ((eventFlags & kSeasonQuit) || cs.currentHole != cs.firstHole || !roster) return;
  char clip[16];
  // Rounds count from 0 and clips from 1: round index 1 on the tour plays WELROF2.
  std::snprintf(clip, sizeof clip, onTour ? "WELROF%d" : "WELQRF%d", cs.currentRound + 1);
  gSeasonServices.playClip(clip);
  roster->PreAdvanceField(cs.currentRound);
  gSeasonServices.showLeaderboard(roster->CountLinkedEntries(0));
}

void QRLTourEvent::ResumeAfterStandings() {
  if (eventFlags == 0) {
    TournamentGame::ResumeAfterStandings();
    return;
  }
  if (!(eventFlags & kSeasonEventOver)) return;
  if (playerGroup) {
    playerGroup->ResetOrder();
    playerGroup->ResetForNewGame();
  }
  // The base version is called by name because this class's PrepareGame would clear eventFlags,
  // tested just below, and could reset both rosters.
  GameModeBase::PrepareGame();
  if (eventFlags & kSeasonOver) {
    // EndStage must come first, as it settles which schedule BeginStage loads. When BeginStage
    // answers 0 the career has no further stage and the game ends.
    EndStage();
    if (!BeginStage()) {
      PostGolfMessage(kGolfEndGame, 0);
      return;
    }
  }
  if (StartNextEvent()) {
    modeWord = 1;
    PostGolfMessage(kGolfHoleStart, 0);
  }
}

void QRLTourEvent::OnRoundEnd() {
  // The standings after the event's last round end the event: the season
  // moves on unless the person quit.
  if (gameAborted && !(eventFlags & kSeasonQuit)) AfterEvent();
  // AfterEvent clears gameAborted, so the base finds it still set only when the person quit.
  TournamentGame::OnRoundEnd();
}

bool QRLTourEvent::GetNextHole(uint16_t *round, uint16_t *hole) {
  const uint16_t before = courseSelection.currentRound;
  const bool more = ScheduledEvent::GetNextHole(round, hole);
  // The conditions change only between rounds, and not when the event has no further round.
  if (more && courseSelection.currentRound != before) RandomizeWeather();
  return more;
}

void QRLTourEvent::PrepareGame() {
  GameModeBase::PrepareGame();
  eventFlags = 0;
  modeWord = 1;
  if (!tourRoster || !schoolRoster) {
    eventFlags = kSeasonCannotGoOn;
    return;
  }
  if (resumedGame == 0) {
    tourRoster->Reset(0);
    schoolRoster->Reset(0);
    if (!BeginStage() || !StartNextEvent()) eventFlags = kSeasonCannotGoOn;
    return;
  }
  const CourseSelection &cs = courseSelection;
  // A resumed game with a hole under way keeps its place; one still at the very start of the event
  // gets the event's introduction again.
  if (playerGroup && playerGroup->HasHoleStarted()) modeWord = 0;
  else if (cs.currentHole == cs.firstHole && cs.currentRound == 0) eventFlags = kSeasonEventBegun;
  const uint32_t saved = stage;
  // LoadStageSchedule reads file stage + 1, so stage is lowered for the call and then restored: a
  // saved stage of 3 reads file 3.
  stage = stage > 0 ? stage - 1 : 0;
  LoadStageSchedule();
  stage = saved;
  // The event in play is the one before eventIndex. If it can still be played, the resumed state
  // stands. If only a later one can, StartNextEvent begins that one; if none can, the season is
  // closed and the next begun.
  const int32_t e = eventIndex > 0 ? static_cast<int32_t>(eventIndex - 1) : 0;
  EventDescriptor record{};
  const int32_t i = FindNextEvent(&record, e, true);
  bool ok = true;
  if (i == e) eventIndex = static_cast<uint32_t>(i + 1);
  else if (i == -1) ok = EndStage() && BeginStage() && StartNextEvent();
  else ok = StartNextEvent() != 0;
  if (!ok) eventFlags = kSeasonCannotGoOn;
  else resumedGame = 0;
}

// Reduces the group to one person with a tour profile. The first player stays if such a profile
// exists; the others are taken out, but the first name found with a profile is remembered. If
// nobody is left active, that profile, or else the last one listed, is loaded into slot 0.
void QRLTourEvent::AddRosterPlayer() {
  if (!playerGroup) return;
  const std::vector<std::string> profiles = TourProfileNames();
  std::string remembered;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = playerGroup->players[i];
    if (!InUse(p)) continue;
    const std::string name = GolferName(p->record);
    const bool hasProfile = std::find(profiles.begin(), profiles.end(), name) != profiles.end();
    if (hasProfile && i == 0) remembered = name;
    else if (hasProfile && remembered.empty()) remembered = name;
    if (!hasProfile || i > 0) p->record.flags &= ~kGolferInUse;
  }
  bool anyActive = false;
  for (GolfPlayer *p : playerGroup->players) anyActive = anyActive || Active(p);
  GolfPlayer *first = playerGroup->players[0];
  if (anyActive || !first || InUse(first)) return;
  if (remembered.empty() && !profiles.empty()) remembered = profiles.back();
  if (remembered.empty()) return;
  // A failed load leaves the in-use flag unset, so the slot does not count as a player.
  if (LoadGolferProfile(first, remembered.c_str(), kProfileKindTour) != 0) return;
  first->record.flags |= kGolferInUse | kGolferSelected;
  first->record.flags &= ~kGolferOutOfPlay;
}

// ---- the saved form ----------------------------------------------------------------------------

uint32_t QRLTourEvent::GetSaveDataSize() {
  // Must add up to what SaveGame writes: the base data, 4 bytes of mark, the event, 12 bytes for
  // three career words and both rosters. GameModeBase is called directly because this mode writes
  // its own event and rosters.
  return GameModeBase::GetSaveDataSize() + 4 + courseSelection.courseDescriptor.GetSaveSize() + 12 +
         (schoolRoster ? schoolRoster->GetSaveSize() : 0) + (tourRoster ? tourRoster->GetSaveSize() : 0);
}

uint16_t QRLTourEvent::SaveGame(JW_FileHandle file) {
  // The playable check applies only to a real file; a call with kJW_NoFile goes straight to the
  // base and returns its answer.
  if (file != kJW_NoFile && !LoadedRoundIsPlayable()) return JW_ERR_UNKNOWN;
  const uint16_t error = GameModeBase::SaveGame(file);
  if (error != 0 || file == kJW_NoFile) return error;
  if (!tourRoster || !schoolRoster) return JW_ERR_WRITE;
  FieldOut head;
  head.U32(kSaveMark);
  if (const int16_t e = head.WriteTo(file)) return static_cast<uint16_t>(e);
  if (const int16_t e = courseSelection.courseDescriptor.Save(file)) return static_cast<uint16_t>(e);
  FieldOut career;
  for (uint32_t v : {stage, eventIndex, onTour}) career.U32(v);
  if (const int16_t e = career.WriteTo(file)) return static_cast<uint16_t>(e);
  if (const int16_t e = schoolRoster->Save(file)) return static_cast<uint16_t>(e);
  return static_cast<uint16_t>(tourRoster->Save(file));
}

uint16_t QRLTourEvent::LoadGame(JW_FileHandle file) {
  if (const uint16_t error = GameModeBase::LoadGame(file); error != 0) return error;
  if (!tourRoster || !schoolRoster) return JW_ERR_MEMFULL;
  FieldIn in(file);
  const uint32_t word = in.U32();
  if (const int16_t e = in.Error()) return static_cast<uint16_t>(e);
  modeWord = word;
  EventDescriptor &event = courseSelection.courseDescriptor;
  if (const int16_t e = event.Read(file)) return static_cast<uint16_t>(e);
  if (event.courseCount == 0) {
    courseSelection.courseMissing = 1;
  } else {
    courseSelection.courseMissing = 0;
    // Depends on the current round and the event, so it follows both the base load and the event's
    // Read.
    LoadRoundCourse();
  }
  // The career words go into locals and reach the members only after the range check and both
  // roster loads succeed. BeginStage run at stage 10 leaves 11, which is why 11 is still accepted.
  const uint32_t savedStage = in.U32();
  const uint32_t savedIndex = in.U32();
  const uint32_t savedOnTour = in.U32();
  if (const int16_t e = in.Error()) return static_cast<uint16_t>(e);
  // A stage past the last file or a place that is neither school nor tour
  // is no career this game writes.
  if (savedStage > kLastSeasonStage + 1 || savedOnTour > 1 || !LoadedRoundIsPlayable()) return kRefused;
  if (const int16_t e = schoolRoster->Load(file, &event)) return static_cast<uint16_t>(e);
  if (const int16_t e = tourRoster->Load(file, &event)) return static_cast<uint16_t>(e);
  stage = savedStage;
  eventIndex = savedIndex;
  onTour = savedOnTour;
  roster = onTour ? tourRoster : schoolRoster;
  return 0;
}
