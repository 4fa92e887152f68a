// Tournaments: the token reader of the roster and schedule files, the
// field's entries, pairings and standings, the score simulator of the
// computer field, the roster (its field, pairings, roster file and saved
// form) and the mode, played headless through the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "game/computer/computer_golfer.h"
#include "game/events/field_entry.h"
#include "game/events/field_simulator.h"
#include "game/events/token_reader.h"
#include "game/events/tournament_game.h"
#include "game/events/tournament_roster.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/records/golfer_roster.h"
#include "game/records/golfer_stats.h"
#include "game/records/saved_games.h"
#include "mode_game_fixture.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "roster_bytes.h"
#include "sample_round.h"
#include "scorecard_fixture.h"
#include "support/golf_harness.h"
#include "support/scratch_program.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/rand.h"

namespace fs = std::filesystem;

namespace {

// ---- shared set-up ------------------------------------------------------------------------------

// A program folder of the test's own, holding the files a test writes.
class ProgramFolder {
 public:
  // Without a root the folder is made under the temp directory, named after the process id, and
  // belongs to this object; with a root the given folder is used as it stands. Only an owned
  // folder gets its schedule subfolder created here, so Write counts on one that already exists
  // when a root is passed.
  explicit ProgramFolder(const std::string &root = {}) {
    root_ = root.empty() ? fs::temp_directory_path() / ("qrl_tourney_" + std::to_string(::getpid())) : fs::path(root);
    owned_ = root.empty();
    if (owned_) fs::create_directories(root_ / "schedule");
    // The sample program folder is only read: what the game writes goes to
    // the test's own data folder, as the player's would.
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_.string(), "QRL3D", owned_ ? "" : PLAT_DataFolder()}});
    PLAT_FilesForgetAll();
  }
  // The roots are reset before the folder is removed, so the platform layer no longer points at it
  // when it goes. The owned_ test keeps a folder passed in by path, such as the sample program
  // folder, from being deleted.
  ~ProgramFolder() {
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    if (owned_) fs::remove_all(root_);
  }
  // Binary mode keeps line ends and bytes such as 0xFF as given. Opening the stream truncates, so
  // writing the same name again replaces the earlier contents, which the roster tests use to
  // change the roster file between two resets.
  void Write(const char *name, const std::string &bytes) const {
    std::ofstream(root_ / "schedule" / name, std::ios::binary) << bytes;
  }
  // Builds the spec from the program folder the game itself sees, so it leads into this object's
  // root only while the roots set in the constructor are in force.
  JW_FileSpec Schedule() const {
    JW_FileSpec spec{};
    JW_GetAppFolderSpec(&spec);
    JW_AppendFolder(&spec, "schedule");
    return spec;
  }
  fs::path Root() const { return root_; }

 private:
  fs::path root_;
  bool owned_ = false;
};

// The professionals 7-34 installed; the table put back after.
class ProsInstalled {
 public:
  // The copy is taken in the initializer list, before the body overwrites the global table.
  // Golfers below kStockGolfers are marked as not installed and the others as installed, so the
  // computer field does not depend on what an earlier test left in the table.
  ProsInstalled() : saved_(std::make_unique<GolferRosterTable>(GolferRoster)) {
    GolferRoster = BuiltInGolferTable();
    GolferRoster.proCount = kProGolfers;
    for (int g = 0; g < kRosterGolfers; ++g) GolferRoster.golferInfo[g].installed = g >= kStockGolfers ? 1 : 0;
  }
  ~ProsInstalled() { GolferRoster = *saved_; }

 private:
  std::unique_ptr<GolferRosterTable> saved_;
};

// Flags are added, not replaced: seating a computer golfer on a seat that held a person leaves
// kGolferSelected set, while seating a person over a computer golfer turns the seat into a
// person's. A person gets golfer index 1 on any seat; a computer golfer gets 7 plus the seat, so
// seat 1 is golfer 8.
void Seat(GameModeBase *game, int seat, const char *name, bool person) {
  GolferRecord &r = game->playerGroup->players[seat]->record;
  r.flags |= kGolferInUse | (person ? kGolferSelected : 0u);
  std::snprintf(r.name, sizeof r.name, "%s", name);
  r.golferIndex = static_cast<uint32_t>(person ? 1 : 7 + seat);
}

// One person and three computer golfers in the group of a game.
void SeatFour(GameModeBase *game) {
  Seat(game, 0, "Ann", true);
  Seat(game, 1, "Cy", false);
  Seat(game, 2, "Dee", false);
  Seat(game, 3, "Eve", false);
}

// Writes bytes to a file of the program folder's schedule folder and
// opens it for reading with the reader.
int16_t OpenText(TokenReader &reader, const ProgramFolder &folder, const std::string &text) {
  // The same file name is reused for every text, so a test that opens several in turn closes the
  // reader in between. A result of 0 means the file was opened.
  folder.Write("test.txt", text);
  JW_FileSpec spec = folder.Schedule();
  return reader.Open(&spec, "test.txt");
}

// Collects the tokens up to and including the end token. The limit stops the loop if a faulty
// reader does not report the end, so the comparison fails instead of the test hanging.
std::vector<std::pair<int32_t, std::string>> AllTokens(TokenReader &reader, int limit = 50) {
  std::vector<std::pair<int32_t, std::string>> out;
  char text[kTokenTextBytes];
  for (int i = 0; i < limit; ++i) {
    // Clearing the buffer keeps the text of the previous token from showing up under a token that
    // writes none.
    text[0] = '\0';
    const int32_t code = reader.GetToken(text);
    // For codes from kTokenEquals to kTokenEnd the code says everything, so whatever the buffer
    // holds is dropped and the expected lists can give an empty text.
    out.emplace_back(code, code >= kTokenEquals && code <= kTokenEnd ? std::string() : std::string(text));
    if (code == kTokenEnd) break;
  }
  return out;
}

// ---- the token reader ------------------------------------------------------------------------------

class Tokens : public ::testing::Test {
 protected:
  void SetUp() override {
    // A keyword's code is its class's base plus its index in the list. "Date" stands in both
    // classes on purpose, so that a test can tell which of them is searched first.
    reader_.keywordClasses[0].words = {"Rounds", "Date"};
    reader_.keywordClasses[1].words = {"Course", "Date"};
  }
  ProgramFolder folder_;
  TokenReader reader_{0};
};

TEST_F(Tokens, WordsNumbersMarksKeywordsAndComments) {
  using T = std::vector<std::pair<int32_t, std::string>>;
  // Seventy letters are more than a token keeps: 63 come back, and the following token is already
  // the end, so the seven left over are swallowed and do not turn into a word of their own.
  const std::string seventy(70, 'w');
  struct Case {
    const char *what;
    std::string text;
    T tokens;
  } cases[] = {
      {"a statement without blanks", "rounds=4", {{kTokenMonthBase, "rounds"}, {kTokenEquals, ""}, {kTokenNumber, "4"}, {kTokenEnd, ""}}},
      {"a long word is cut", seventy, {{kTokenWord, seventy.substr(0, 63)}, {kTokenEnd, ""}}},
      {"numbers and words", "007 -5 5a 3.5", {{kTokenNumber, "007"}, {kTokenWord, "-5"}, {kTokenWord, "5a"}, {kTokenWord, "3.5"}, {kTokenEnd, ""}}},
      {"comments", "; a comment line\nword; its comment [x]\n[", {{kTokenWord, "word"}, {kTokenOpenBracket, ""}, {kTokenEnd, ""}}},
      {"the earlier class wins", "DATE Course", {{kTokenMonthBase + 1, "DATE"}, {0x2000002, "Course"}, {kTokenEnd, ""}}},
      {"every mark", "=,/{}[]", {{0, ""}, {1, ""}, {2, ""}, {3, ""}, {4, ""}, {5, ""}, {6, ""}, {kTokenEnd, ""}}},
      {"a 0xFF byte ends the input", "one \xFFtwo", {{kTokenWord, "one"}, {kTokenEnd, ""}}},
  };
  // Gives the second class a base of its own, so its codes can be told from the first's. "Course"
  // at index 0 yields 0x2000002, while "DATE" is found at index 1 of the first class and yields
  // kTokenMonthBase + 1. Both also show that case is ignored and that the text is returned as it
  // was spelled.
  reader_.keywordClasses[1].base = 0x2000002;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(OpenText(reader_, folder_, c.text), 0);
    EXPECT_EQ(AllTokens(reader_), c.tokens);
    reader_.Close();
  }
}

TEST_F(Tokens, TheEndIsForEverAndAWordAcrossTheBufferStaysWhole) {
  // The word and its "=" straddle the 32-byte buffer's edge.
  const std::string word(30, 'x');
  // Two blanks and thirty letters take up bytes 0 to 31, so the "=" at index 32 is the first byte
  // of the next fill. The reader has to keep the word it has gathered while it refills and still
  // see the mark as a token of its own.
  ASSERT_EQ(OpenText(reader_, folder_, "  " + word + "=yz"), 0);
  char text[kTokenTextBytes];
  EXPECT_EQ(reader_.GetToken(text), kTokenWord);
  EXPECT_EQ(std::string(text), word);
  EXPECT_EQ(reader_.GetToken(text), kTokenEquals);
  EXPECT_EQ(reader_.GetToken(text), kTokenWord);
  EXPECT_EQ(std::string(text), "yz");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reader_.GetToken(text), kTokenEnd);
  EXPECT_EQ(reader_.GetChar(), kEndOfInput);
}

// The read functions return how many characters they passed over, which can exceed what was
// stored, so a caller can tell that a name was cut.
TEST_F(Tokens, ReadUntilKeepsWhatFitsAndCountsAll) {
  const std::string name(40, 'n');
  ASSERT_EQ(OpenText(reader_, folder_, "\t [ " + name + "]rest"), 0);
  EXPECT_EQ(reader_.SkipSeparators(-1), 2);
  EXPECT_EQ(reader_.GetChar(), '[');
  // Thirty bytes hold 29 characters and the closing zero. The other 12 of the 41 characters are
  // read and counted but not stored, and the "]" is left for the next GetChar.
  char kept[30];
  EXPECT_EQ(reader_.ReadUntil(']', kept, sizeof kept), 41);  // the blank and the name
  EXPECT_EQ(std::strlen(kept), 29u);
  EXPECT_EQ(reader_.GetChar(), ']');
  // The character looked for does not occur, so the skip runs to the end of the input and counts
  // the four letters of "rest". After that ReadUntil has nothing to pass and returns 0.
  EXPECT_EQ(reader_.SkipTo('!'), 4);
  EXPECT_EQ(reader_.ReadUntil(']', kept, sizeof kept), 0);
}

// PushBackToken is static, so the pushed token is held for the class and not for one reader. There
// is room for one: the second push discards "first", and since that word had already been read
// from the file, it does not come back. Taking the pushed token uses up no input, so "second"
// still follows.
TEST_F(Tokens, APushedBackTokenComesBackOnce) {
  ASSERT_EQ(OpenText(reader_, folder_, "first second"), 0);
  char text[kTokenTextBytes];
  ASSERT_EQ(reader_.GetToken(text), kTokenWord);
  TokenReader::PushBackToken(kTokenWord, "first");
  TokenReader::PushBackToken(kTokenNumber, "12");  // replaces the first push
  EXPECT_EQ(reader_.GetToken(text), kTokenNumber);
  EXPECT_EQ(std::string(text), "12");
  EXPECT_EQ(reader_.GetToken(text), kTokenWord);
  EXPECT_EQ(std::string(text), "second");
  EXPECT_EQ(reader_.GetToken(text), kTokenEnd);
}

// ---- the score simulator ----------------------------------------------------------------------------

TEST(FieldSimulator, PatternTablesHoldTheirRules) {
  // The expected total of each pattern row over its holes, to par. Other tests here lean on two of
  // them: row 0 adds up to -10 and row 32 to 0.
  static constexpr int kSums[52] = {-10, -9, -10, -9, -8, -8, -8, -7, -7, -7, -6, -6, -5, -5, -5, -5, -4, -4,
                                    -4,  -4, -3,  -3, -3, -3, -2, -2, -2, -2, -1, -1, -1, -1, 0,  0,  0,  0,
                                    1,   1,  1,   1,  3,  3,  2,  2,  4,  4,  3,  3,  4,  5,  6,  7};
  for (int r = 0; r < kScorePatternRows; ++r) {
    int sum = 0;
    for (int8_t v : kScorePatterns[r]) {
      EXPECT_GE(v, -2);
      EXPECT_LE(v, 3);
      sum += v;
    }
    EXPECT_EQ(sum, kSums[r]) << "row " << r;
  }
  // Both draw tables consist of 42 groups of five, 210 draws in all. The first four draws of a
  // group are the four rows of one block in order, and the fifth repeats a row of that same block.
  // Draw 55 of table B opens group 11, which stands for block 8, and so gives row 32.
  for (const auto *table : {&kPatternIndexA, &kPatternIndexB})
    for (int g = 0; g < 42; ++g) {
      const int q = (*table)[5 * g] / 4;
      for (int k = 0; k < 4; ++k) EXPECT_EQ((*table)[5 * g + k], 4 * q + k);
      EXPECT_EQ((*table)[5 * g + 4] / 4, q);
    }
}

class Simulator : public ::testing::Test {
 protected:
  // The simulator is handed no game, so the game whose skill the tests set is made the current
  // one.
  void SetUp() override {
    game_ = std::make_unique<GameModeBase>();
    gCurrentGame = game_.get();
  }
  // The pointer is cleared here because the game is freed with the fixture right afterwards, and
  // the global would otherwise dangle into the next test.
  void TearDown() override { gCurrentGame = nullptr; }
  std::unique_ptr<GameModeBase> game_;
  FieldScoreSimulator sim_;
};

// Row 0 totals -10, so a round of 26 means 36 added strokes, two a hole, and a round of 8 means
// 18, one a hole. Skills 3 and 4 add none. Skill 9, which is outside the usual five, also adds
// none and starts from an offset of -3.
TEST_F(Simulator, SkillSetsTheHandicapAndTheStartingOffset) {
  struct Case {
    uint32_t skill;
    int32_t roundOfRow0;  // -10 plus the handicap's whole strokes
    int32_t offset;
  } cases[] = {{0, 26, 0}, {1, 8, -2}, {2, 8, -4}, {3, -10, -6}, {4, -10, -8}, {9, -10, -3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.skill);
    game_->SetComputerSkill(c.skill);
    // The starting offset is taken from the skill at Reset, so the skill has to be set before it.
    sim_.Reset();
    EXPECT_EQ(sim_.offset, c.offset);
    int32_t round = 0;
    for (int h = 0; h < 18; ++h) round += sim_.HoleScore(0, 1, 0, h);  // draw 0 is row 0
    EXPECT_EQ(round, c.roundOfRow0);
  }
}

TEST_F(Simulator, AListedGolferKeepsPaceWithTheOffset) {
  game_->SetComputerSkill(4);
  sim_.Reset();
  const uint16_t draw = 55;  // table B: row 32
  ASSERT_EQ(kPatternIndexB[draw], 32);
  // Row 32 adds up to 0 and skill 4 adds no strokes, so the full round comes out at exactly the
  // offset, -8.
  EXPECT_EQ(sim_.RoundScoreSoFar(draw, 0, 0, 17), -8);
  EXPECT_EQ(sim_.RoundScoreSoFar(draw, 0, 0, 8), -3);
  // A round begun at hole 10 counts its holes from there.
  EXPECT_EQ(sim_.RoundScoreSoFar(draw, 0, 10, 9), -8);
  // Skill 1: a whole stroke and a half per hole, the half strokes kept.
  game_->SetComputerSkill(1);
  sim_.Reset();
  // Eighteen holes at one and a half strokes make 27, row 32 adds nothing and the offset takes 2
  // away, which leaves 25. With whole strokes only, as in HoleScore, the sum would be 18 - 2.
  EXPECT_EQ(sim_.RoundScoreSoFar(draw, 0, 0, 17), 27 - 2);
}

// The return value tells whether the hole was recorded: 1 for entry 0, and 0 for another entry or
// when the record is full. The offset follows the person's total with the best and the worst hole
// left out, moves by one step at a time, and starts to move with the seventh hole.
TEST_F(Simulator, TheFirstPersonsTrimmedScoreMovesTheOffset) {
  game_->SetComputerSkill(2);
  sim_.Reset();
  // Other entries are not recorded.
  EXPECT_EQ(sim_.RecordHumanHole(1, 3, 0), 0);
  for (int h = 0; h < 6; ++h) EXPECT_EQ(sim_.RecordHumanHole(0, 3, 0), 1);
  EXPECT_EQ(sim_.offset, -4);  // six holes move nothing
  sim_.RecordHumanHole(0, 3, 0);
  EXPECT_EQ(sim_.offset, -3);  // t = 21 - 3 - 3 = 15, then 12
  // A person 12 over after 20 holes, best -1, worst +3: t = 10, then 7;
  // the offset climbs a step a hole and stops at 6.
  sim_.Reset();
  // Reset puts back the offset that belongs to the skill, so the value the run is to start from
  // has to be written after it.
  sim_.offset = 3;
  const int holes[20] = {3, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<int32_t> offsets;
  for (int d : holes) {
    sim_.RecordHumanHole(0, d, 0);
    offsets.push_back(sim_.offset);
  }
  // Index 5 is the sixth hole, still one short of the number that lets the offset move. The later
  // values show the upper bound: the target is 7, but with 0 as the last argument the offset does
  // not go beyond 6.
  EXPECT_EQ(offsets[5], 3);
  EXPECT_EQ(offsets[19], 6);
  EXPECT_EQ(*std::max_element(offsets.begin(), offsets.end()), 6);
  // Eight bogeys or worse: t = 15; the wide bounds stop at 12.
  sim_.Reset();
  sim_.offset = 12;
  for (int h = 0; h < 8; ++h) sim_.RecordHumanHole(0, 3, 1);
  EXPECT_EQ(sim_.offset, 12);
  // No more than 90 holes are kept.
  sim_.recordedCount = kRecordedHoles;
  EXPECT_EQ(sim_.RecordHumanHole(0, 1, 0), 0);
}

// ---- entries and pairings ----------------------------------------------------------------------------

// A roster with listed entries made by hand, all in the event in id order.
class Field : public ::testing::Test {
 protected:
  // The roster is built by hand and not through Reset, so its game pointer and its pairings must
  // be supplied before a test fills the entry table.
  void SetUp() override {
    game_ = std::make_unique<GameModeBase>();
    gCurrentGame = game_.get();
    roster_ = std::make_unique<TournamentRoster>();
    roster_->game = game_.get();
    roster_->CreatePairings();
  }
  void TearDown() override { gCurrentGame = nullptr; }
  // Entries with these event scores, joined to the event, sorted and placed.
  void Make(const std::vector<int32_t> &scores, const std::vector<std::string> &names = {}) {
    // Each new entry takes the current count as its id, so ids equal table places, which the lists
    // rely on. Init and JoinEvent are given the id of the entry before, with -1 for the first, and
    // so chain the entries in id order. The roster owns the entries once they are moved into its
    // table.
    for (size_t i = 0; i < scores.size(); ++i) {
      const std::string name = i < names.size() ? names[i] : "Golfer " + std::to_string(i);
      auto e = std::make_unique<ListedEntry>(roster_->entryCount, roster_.get());
      e->Init(roster_->entryCount - 1, name.c_str());
      roster_->entries[roster_->entryCount++] = std::move(e);
      ++roster_->listedCount;
    }
    roster_->listHead[2] = 0;
    roster_->listHead[0] = 0;
    for (int32_t i = 0; i < roster_->entryCount; ++i) {
      roster_->entries[i]->JoinEvent(i - 1);
      // Scores go in after the entry has joined the event and before SortStandings, which orders
      // list 0 and gives out the places by them.
      roster_->entries[i]->score[0] = scores[static_cast<size_t>(i)];
    }
    roster_->SortStandings();
  }
  // Follows list 0 from its head, so an index in the result is a rank in the standings and not an
  // entry id. An entry outside the event does not appear.
  std::vector<int32_t> Column(const std::function<int32_t(const FieldEntry &)> &f) const {
    std::vector<int32_t> out;
    for (FieldEntry *e = roster_->GetListHead(0); e; e = e->GetLinkB(0)) out.push_back(f(*e));
    return out;
  }
  std::unique_ptr<GameModeBase> game_;
  std::unique_ptr<TournamentRoster> roster_;
};

TEST_F(Field, TiesShareAPlaceAndThePayoutsOfThePlacesTheyHold) {
  // Entries 1 and 2 tie at -2 and both hold place 1, so place 2 is skipped and entry 0 comes
  // third.
  Make({1, -2, -2});
  EXPECT_EQ(Column([](const FieldEntry &e) { return e.score[0]; }), (std::vector<int32_t>{-2, -2, 1}));
  EXPECT_EQ(Column([](const FieldEntry &e) { return e.position[0]; }), (std::vector<int32_t>{1, 1, 3}));
  int32_t purse[kPrizePlaces] = {100, 61, 40};
  // Called on the head of the list, AwardPrize pays everyone behind it as well. The tied pair
  // takes up places 1 and 2 and splits 100 + 61 in whole units: 161 / 2 gives 80 each, and the odd
  // unit is dropped.
  EXPECT_EQ(roster_->GetListHead(0)->AwardPrize(purse, kPrizePlaces), 80);
  EXPECT_EQ(Column([](const FieldEntry &e) { return e.money[0]; }), (std::vector<int32_t>{80, 80, 40}));
  EXPECT_EQ(roster_->GetEntry(0)->money[2], 40);  // the season's and the whole total too
  EXPECT_TRUE(roster_->GetEntry(1)->IsTied(0));
  EXPECT_FALSE(roster_->GetEntry(0)->IsTied(0));
}

TEST_F(Field, PlacesPastTheTableAndTiesAcrossItsEnd) {
  // 68 golfers on their own, three tied in place 69, one more.
  std::vector<int32_t> scores;
  for (int i = 0; i < 68; ++i) scores.push_back(i);
  scores.insert(scores.end(), {100, 100, 100, 101});
  Make(scores);
  int32_t purse[kPrizePlaces];
  // Place p is paid 1001 - p, so each payout shows which place it came from: 933 belongs to place
  // 68.
  for (int i = 0; i < kPrizePlaces; ++i) purse[i] = 1000 - i;
  roster_->GetListHead(0)->AwardPrize(purse, kPrizePlaces);
  const std::vector<int32_t> money = Column([](const FieldEntry &e) { return e.money[0]; });
  EXPECT_EQ(money[0], 1000);
  EXPECT_EQ(money[67], 933);
  // Places 69 and 70 paid, 71 past the table: (932 + 931) / 3.
  EXPECT_EQ(money[68], 621);
  EXPECT_EQ(money[70], 621);
  EXPECT_EQ(money[71], 0);
}

TEST_F(Field, TheCutEndsTheEventListAtItsPlace) {
  std::vector<int32_t> scores;
  for (int i = 0; i < 100; ++i) scores.push_back(i);
  Make(scores);
  // The scores rise with the id, so entry n stands in place n + 1 and the cut at 70 keeps ids 0 to
  // 69. An entry that is cut leaves the event and counts as finished, so nothing waits for it to
  // play on, and the last one kept must close the list with -1.
  roster_->GetListHead(0)->ApplyCut(70);
  EXPECT_EQ(roster_->CountLinkedEntries(0), 70);
  EXPECT_TRUE(roster_->GetEntry(59)->status & kEntryInEvent);
  EXPECT_FALSE(roster_->GetEntry(70)->status & kEntryInEvent);
  EXPECT_TRUE(roster_->GetEntry(70)->IsFinished());
  EXPECT_EQ(roster_->GetLinkedEntry(0, 69)->next[0], -1);
}

TEST_F(Field, EqualScoresGoByThePairingsHoleThenByName) {
  Make({0, 0, 0, -1}, {"bea", "Al", "cy", "Dot"});
  for (int i = 0; i < 4; ++i) roster_->pairings[i]->Init(i == 2 ? 3 : 8, roster_.get());
  // Puts entry i into pairing i. Only "cy" stands at hole 3, the others at hole 8, so among the
  // three equal scores he is listed first and the names settle the order of the remaining two.
  for (int i = 0; i < 4; ++i) roster_->pairings[i]->AddEntry(i, i);
  roster_->SortStandings();
  std::vector<std::string> order;
  for (FieldEntry *e = roster_->GetListHead(0); e; e = e->GetLinkB(0)) order.emplace_back(e->name);
  EXPECT_EQ(order, (std::vector<std::string>{"Dot", "cy", "Al", "bea"}));
  // The hole and the name decide only the order in the list. The place comes from the score alone,
  // so all three golfers on 0 hold place 2.
  EXPECT_EQ(Column([](const FieldEntry &e) { return e.position[0]; }), (std::vector<int32_t>{1, 2, 2, 2}));
}

TEST_F(Field, APairingPlaysToTheLastHoleAndNamesIt) {
  ParFourScorecard card;
  game_->SetComputerSkill(4);
  Make({0});
  Pairing &p = *roster_->pairings[1];
  p.Init(5, roster_.get());
  p.AddEntry(1, 0);
  int played = 0;
  while (p.Advance(0)) ++played;
  // Holes 5 to 17 are 13 holes. Advance still returns true for hole 17 and false on the call after
  // it, and the pairing stays on hole 17 instead of moving to an 18th.
  EXPECT_EQ(played, 13);
  EXPECT_EQ(p.currentHole, 17);
  EXPECT_TRUE(roster_->GetEntry(0)->IsPairingFinished());
  // The listed golfer's round is its pattern's run over holes 5-17.
  auto *listed = static_cast<ListedEntry *>(roster_->GetEntry(0));
  EXPECT_EQ(listed->roundScore[0], roster_->simulator->RoundScoreSoFar(listed->roundPattern[0], 0, 0, 17));
  EXPECT_EQ(listed->score[0], listed->roundScore[0]);
}

TEST_F(Field, AComputerGolferInThePersonsPairingTakesItsPlayersStrokes) {
  ParFourScorecard card;
  game_->SetComputerSkill(2);
  Seat(game_.get(), 1, "Cy", false);
  GolferRecord &r = game_->playerGroup->players[1]->record;
  r.SetHoleStrokes(0, 0, 6, 2);
  r.SetHoleStrokes(0, 1, 3, 1);
  auto group = std::make_unique<ComputerEntry>(0, roster_.get());
  // Golfer 8 is the one Seat put on seat 1, which makes this entry a computer golfer of the group.
  // Golfer 15 sits on no seat, so his entry is simulated.
  const ComputerEntryData cy{8, "CY"};
  group->Init(-1, &cy);
  auto pro = std::make_unique<ComputerEntry>(1, roster_.get());
  const ComputerEntryData pa{15, "Pieter Aldane"};
  pro->Init(0, &pa);
  roster_->entries[0] = std::move(group);
  roster_->entries[1] = std::move(pro);
  // The counts, the list head and the persons' pairing are what Reset and StartEvent would
  // otherwise fill in. They are set here so that the two entries can be advanced without a full
  // field.
  roster_->entryCount = roster_->computerCount = roster_->groupComputerCount = 2;
  roster_->humanPairing = 0;
  roster_->listHead[0] = 0;
  roster_->entries[0]->JoinEvent(-1);
  roster_->entries[1]->JoinEvent(0);
  roster_->pairings[0]->AddEntry(0, 0);
  roster_->pairings[1]->AddEntry(1, 1);
  auto *inGroup = static_cast<ComputerEntry *>(roster_->GetEntry(0));
  auto *simulated = static_cast<ComputerEntry *>(roster_->GetEntry(1));
  EXPECT_EQ(inGroup->kind, kEntryComputerInGroup);
  EXPECT_EQ(simulated->kind, kEntryComputer);
  // Replaces the drawn pattern with a fixed one, so the expected strokes can be worked out: row 0
  // gives -1 on the first hole.
  simulated->pattern = 0;  // row 0 of table A
  roster_->pairings[0]->Advance(0);
  roster_->pairings[0]->Advance(0);
  roster_->pairings[1]->Advance(0);
  EXPECT_EQ(inGroup->strokes[0], 6u);
  EXPECT_EQ(inGroup->putts[0], 2u);
  // The entry copies the strokes its player made: 6 and 3 on two par fours are 2 over and 1 under,
  // so the round stands at 1.
  EXPECT_EQ(inGroup->roundScore[0], 2 - 1);
  EXPECT_EQ(simulated->strokes[0], uint32_t(4 + 1 - 1));  // par, skill 2's stroke, row 0's first hole
  EXPECT_EQ(simulated->putts[0], 1u);
}

// ---- the roster --------------------------------------------------------------------------------------

class FieldRoster : public ModeGameTest<TournamentGame, 2> {
 protected:
  TournamentRoster &R() { return *game_->roster; }
  // The kinds in table order, as plain numbers: 4 is a person, 3 a simulated computer golfer, 2 a
  // listed golfer and 1 a computer golfer of the group.
  std::vector<int32_t> Kinds() {
    std::vector<int32_t> k;
    for (int32_t i = 0; i < R().entryCount; ++i) k.push_back(static_cast<int32_t>(R().entries[i]->kind));
    return k;
  }

  ProsInstalled pros_;
  ParFourScorecard card_;
};

TEST_F(FieldRoster, TheSampleFieldIsPairedAndSpreadOverTheCourse) {
  ProgramFolder folder(QRL_TEST_PROGRAM_DIR);
  SeatFour(game_);
  // Reset fills the entry table from the group, the professionals and the roster file; StartEvent
  // then links the entries and makes the pairings, so it has to come second.
  ASSERT_EQ(R().Reset(0), 1);
  R().StartEvent(&game_->courseSelection.courseDescriptor);
  EXPECT_EQ(R().humanCount, 1);
  EXPECT_EQ(R().groupComputerCount, 3);
  // The computer count includes the group's three, which come on top of the 28 professionals. With
  // the person and the 40 listed golfers that makes 1 + 31 + 40 = 72 entries, or 18 pairings of
  // four.
  EXPECT_EQ(R().computerCount, 31);
  EXPECT_EQ(R().listedCount, 40);
  EXPECT_EQ(R().entryCount, 72);
  EXPECT_EQ(R().pairingCount, 18);
  EXPECT_EQ(R().humanPairing, 0);
  // The persons' pairing holds the person and the group's computers.
  const Pairing &persons = *R().GetPairing(0);
  EXPECT_EQ(std::vector<int32_t>(persons.entries, persons.entries + 4), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(persons.currentHole, 0);
  // With 18 pairings on 18 holes each one starts at the hole of its own number, and the persons'
  // pairing at the first.
  for (int i = 1; i < 18; ++i) EXPECT_EQ(R().GetPairing(i)->currentHole, i) << "pairing " << i;
  // Everybody plays, once.
  std::vector<int> seen(72, 0);
  // A free place in a pairing holds a negative id and is passed over. Counting each id catches
  // both a golfer left out and one paired twice, which a plain total would miss.
  for (int i = 0; i < R().pairingCount; ++i)
    for (int32_t id : R().GetPairing(i)->entries)
      if (id >= 0) ++seen[static_cast<size_t>(id)];
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 72);
  // The table's blocks: persons, computers (the group's first), listed.
  const std::vector<int32_t> kinds = Kinds();
  EXPECT_EQ(kinds[0], 4);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kEntryComputerInGroup), 3);
  EXPECT_EQ(kinds[4], 3);
  EXPECT_EQ(kinds[71], 2);
  // The search begins behind the given id, with -1 for the start of the table, and gives -1 when
  // no such entry follows. The blocks are therefore ids 0, 1 to 3, 4 to 31 and 32 to 71.
  EXPECT_EQ(R().NextEntryOfKind(4, -1), 0);
  EXPECT_EQ(R().NextEntryOfKind(4, 0), -1);
  EXPECT_EQ(R().NextEntryOfKind(3, 30), 31);
  EXPECT_EQ(R().NextEntryOfKind(3, 31), -1);
  EXPECT_EQ(R().NextEntryOfKind(2, 3), 32);
  EXPECT_EQ(R().NextEntryOfKind(2, 71), -1);
  EXPECT_EQ(R().CountLinkedEntries(0), 72);
  EXPECT_EQ(R().CountLinkedEntries(2), 72);
}

TEST_F(FieldRoster, ANetworkGameHoldsOnlyThePersons) {
  ProgramFolder folder(QRL_TEST_PROGRAM_DIR);
  SeatFour(game_);
  // Seats a second person over the computer golfer of seat 1. The two computer golfers left on
  // seats 2 and 3 must then be kept out along with the professionals and the listed golfers.
  Seat(game_, 1, "Bo", true);
  game_->SetNetworkGame(1);
  R().Reset(0);
  EXPECT_EQ(R().entryCount, 2);
  EXPECT_EQ(R().humanCount, 2);
  EXPECT_EQ(R().NextEntryOfKind(2, -1), -1);
}

TEST_F(FieldRoster, RosterFileSectionsAreNamedOnceAndStopAt200) {
  ProgramFolder folder;
  SeatFour(game_);
  // Text outside brackets is ignored, and so is a bracket that the file ends before closing.
  // Pieter Aldane is already in the field as a professional, and "zed  quill " repeats a listed
  // name in another case, so neither adds an entry. That leaves one: blanks before a name are
  // dropped, those inside and after it are kept.
  std::string text = "stray words = 4 ]\n[Pieter Aldane]\n[  Zed  Quill ]\nRating = 5\n[zed  quill ]\n[Cut Short";
  folder.Write(kTourneyRosterFile, text);
  R().Reset(0);
  EXPECT_EQ(R().listedCount, 1);
  EXPECT_STREQ(R().GetEntry(R().NextEntryOfKind(2, -1))->name, "Zed  Quill ");
  EXPECT_EQ(R().FindEntryNamed("pieter aldane")->kind, kEntryComputer);

  text.clear();
  for (int i = 0; i < 300; ++i) text += "[Listed " + std::to_string(i) + "]\n";
  folder.Write(kTourneyRosterFile, text);
  R().Reset(0);
  // The person and the 31 computer golfers come first and take 32 of the 200 entries, so 168 of
  // the 300 listed names find room and the others are left out. Four to a pairing, the full table
  // needs all 50 pairings.
  EXPECT_EQ(R().entryCount, kMaxFieldEntries);
  EXPECT_EQ(R().listedCount, kMaxFieldEntries - 32);
  R().StartEvent(&game_->courseSelection.courseDescriptor);
  EXPECT_EQ(R().pairingCount, kMaxPairings);
  EXPECT_EQ(R().CountLinkedEntries(0), kMaxFieldEntries);

  // No roster file: the field is played without listed golfers.
  fs::remove(folder.Root() / "schedule" / kTourneyRosterFile);
  R().Reset(0);
  EXPECT_EQ(R().listedCount, 0);
  EXPECT_EQ(R().entryCount, 32);
}

TEST_F(FieldRoster, APlayoffIsForAPersonTiedWithinThePersonsPairing) {
  ProgramFolder folder;
  SeatFour(game_);
  R().Reset(0);
  R().StartEvent(&game_->courseSelection.courseDescriptor);
  // Puts everyone on 10 and then the named entries on their own scores, so those entries lead.
  // Sorting is part of it because the playoff check depends on the places that SortStandings hands
  // out.
  const auto setScores = [&](std::initializer_list<std::pair<int32_t, int32_t>> scores) {
    for (int32_t i = 0; i < R().entryCount; ++i) R().entries[i]->score[0] = 10;
    for (auto [id, s] : scores) R().entries[id]->score[0] = s;
    R().SortStandings();
  };
  setScores({{0, -5}, {2, -5}});  // the person and a computer golfer of the group
  EXPECT_EQ(R().IsPlayoffNeeded(), 1);
  // Entry 20 is outside the persons' pairing. The two golfers share first place, as the checks
  // below show, but no playoff follows.
  setScores({{0, -5}, {20, -5}});  // a simulated professional
  EXPECT_EQ(R().IsPlayoffNeeded(), 0);
  EXPECT_EQ(R().entries[0]->position[0], 1);
  EXPECT_EQ(R().entries[20]->position[0], 1);
  setScores({{1, -5}, {2, -5}});  // no person
  EXPECT_EQ(R().IsPlayoffNeeded(), 0);

  // Everybody tied: the leaders' walk ends at the end of the list.
  setScores({});
  EXPECT_EQ(R().IsPlayoffNeeded(), 1);
  // Builds a single pairing at hole 6. All 32 golfers are tied here, yet only entries 0 to 3, the
  // person and the group's computer golfers, are marked for the playoff.
  R().MakePlayoffPairings(1, 1, 6);
  EXPECT_EQ(R().humanPairing, 0);
  EXPECT_EQ(R().pairingCount, 1);
  EXPECT_EQ(R().GetPairing(0)->currentHole, 6);
  for (int32_t i = 0; i < R().entryCount; ++i)
    EXPECT_EQ((R().entries[i]->status & kEntryInPlayoff) != 0, i < 4) << "entry " << i;
}

// Without a person the table starts with the group's computer golfer at id 0. A kind that is
// absent and a number that is no kind at all both give -1.
TEST_F(FieldRoster, NextEntryOfKindWithoutPersons) {
  ProgramFolder folder;
  Seat(game_, 0, "Cy", false);
  R().Reset(0);
  EXPECT_EQ(R().humanCount, 0);
  EXPECT_EQ(R().NextEntryOfKind(4, -1), -1);
  EXPECT_EQ(R().NextEntryOfKind(1, -1), 0);
  EXPECT_EQ(R().NextEntryOfKind(9, -1), -1);
}

// The saved roster, and the bytes a changed copy of it has.
class SavedRoster : public FieldRoster {
 protected:
  // Two listed golfers bring the field to 1 + 31 + 2 = 34 entries, the number the tests below
  // build their limits on. The field is advanced and sorted before it is saved, so the bytes hold
  // scores and an order different from those of a fresh event.
  void SetUp() override {
    FieldRoster::SetUp();
    folder_ = std::make_unique<ProgramFolder>();
    folder_->Write(kTourneyRosterFile, "[Lee Ward]\n[Kim Oduya]\n");
    SeatFour(game_);
    R().Reset(0);
    R().StartEvent(&game_->courseSelection.courseDescriptor);
    for (int h = 0; h < 5; ++h) R().AdvanceField(0, 4);
    R().SortStandings();
    bytes_ = SaveBytes(R());
  }
  std::vector<uint8_t> SaveBytes(TournamentRoster &r) { return SaveRosterBytes(r, folder_->Schedule(), folder_->Root() / "schedule"); }
  int16_t LoadBytes(TournamentRoster &r, const std::vector<uint8_t> &bytes) {
    return LoadRosterBytes(r, bytes, folder_->Schedule(), folder_->Root() / "schedule");
  }
  // Writes the value with its low byte first, the order the saved form uses. There is no bounds
  // check: at + 4 must not exceed the size of the vector.
  static void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  }
  std::unique_ptr<ProgramFolder> folder_;
  std::vector<uint8_t> bytes_;
};

TEST_F(SavedRoster, ReloadsTheSameFieldAndStandings) {
  EXPECT_EQ(bytes_.size(), R().GetSaveSize());
  TournamentRoster copy;
  copy.game = game_;
  ASSERT_EQ(LoadBytes(copy, bytes_), 0);
  // Saving the loaded copy has to give the very same bytes, so a field that is lost or changed by
  // loading shows up even when no single check names it.
  EXPECT_EQ(SaveBytes(copy), bytes_);
  EXPECT_EQ(copy.entryCount, 34);
  EXPECT_EQ(copy.CountLinkedEntries(0), 34);
  EXPECT_STREQ(copy.GetListHead(0)->name, R().GetListHead(0)->name);
  EXPECT_EQ(copy.GetPairing(1)->currentHole, R().GetPairing(1)->currentHole);
}

TEST_F(SavedRoster, RefusesWhatNoGameWrites) {
  // Where the fields lie: the heads, the simulator, the counts, then each
  // entry's kind tag and form.
  constexpr size_t kCounts = 12 + kSimulatorSaveBytes;
  constexpr size_t kFirstEntry = kCounts + 20;
  const size_t computer = kFirstEntry + 4 + kFieldEntrySaveBytes;  // entry 1's tag
  const size_t firstListed = kFirstEntry + 4 + kFieldEntrySaveBytes + 31 * (4 + kComputerEntrySaveBytes);
  // Counted back from the end: 28 bytes for each pairing and 8 bytes after them, with the pairing
  // count and the number of the persons' pairing in the 8 bytes ahead. Within a pairing the hole
  // lies at 4 and the first of its four places at 12.
  const size_t pairings = bytes_.size() - 8 - 28 * static_cast<size_t>(R().pairingCount) - 8;
  struct Case {
    const char *what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"a head out of range", 4, 34},
      {"simulator holes past 90", 16, 91},
      {"an offset past its bounds", 12, 40},
      {"counts that do not add up", kCounts + 16, 3},
      {"the group's computers past the computers", kCounts + 8, 34},
      {"more entries than the table holds", kCounts, 201},
      {"a person's tag on a computer", computer, 4},
      {"an unknown tag", kFirstEntry, 7},
      {"an id that is not its place", kFirstEntry + 4, 5},
      {"a pairing past the table", kFirstEntry + 4 + 8, 50},
      {"a link past the entries", kFirstEntry + 4 + 78 + 16, 34},
      {"a list that runs in a circle", kFirstEntry + 4 + 78 + 40 + 16, 0},
      {"a golfer past the table", computer + 4 + 138, 35},
      {"a pattern past the draws", computer + 4 + 142, 210},
      {"a listed pattern past the draws", firstListed + 4 + 138, 0xFFFF},
      {"too many pairings", pairings, 51},
      {"a persons' pairing past the pairings", pairings + 4, 60},
      {"a pairing hole past 17", pairings + 8 + 4, 18},
      {"a pairing place past the entries", pairings + 8 + 12, 99},
  };
  // Every case spoils one value in a fresh copy of the good bytes, mostly by the first number
  // beyond a range: 34 with 34 entries, 18 for a hole, 210 for a draw. The circle uses 0, a valid
  // id, which links entry 0 to itself and passes a plain range check. A refused load must also
  // leave the roster empty, not half filled.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = bytes_;
    Put32(bad, c.at, c.value);
    TournamentRoster copy;
    copy.game = game_;
    EXPECT_NE(LoadBytes(copy, bad), 0);
    EXPECT_EQ(copy.entryCount, 0);
    EXPECT_EQ(copy.GetEntry(0), nullptr);
  }
  // A name with no end, and a file cut short.
  std::vector<uint8_t> bad = bytes_;
  // Overwrites the whole name field, terminator included, so the name would run on into the bytes
  // behind it. This is refused as bad content, while the shortened file below fails as a read
  // error.
  std::memset(&bad[kFirstEntry + 4 + 16], 'x', kEntryNameBytes);
  TournamentRoster copy;
  copy.game = game_;
  EXPECT_EQ(LoadBytes(copy, bad), TournamentRoster::kRosterRefused);
  bad.assign(bytes_.begin(), bytes_.end() - 5);
  EXPECT_EQ(LoadBytes(copy, bad), JW_ERR_READ);
  EXPECT_EQ(copy.entryCount, 0);
}

// Whatever a changed file holds, a roster that accepts it plays on safely:
// the field advances, sorts, pays and saves the same bytes it counts.
TEST_F(SavedRoster, AnAcceptedFileIsSafeToPlay) {
  // Mostly numbers on either side of a limit, such as 17 and 18 for holes, 33 and 34 for this
  // field, 49 and 50 for pairings and 209 and 210 for draws, together with the extremes of signed
  // and unsigned values.
  static constexpr uint32_t kValues[] = {0, 1, 2, 3, 4, 5, 17, 18, 33, 34, 49, 50, 199, 200, 209, 210,
                                         0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  const size_t entriesFrom = 12 + kSimulatorSaveBytes;
  // A fixed seed gives the same changes on each run, so a failure can be repeated. The generator
  // returns the seed shifted right by 8 because the lowest bits of such a sequence repeat after
  // very few steps.
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  int accepted = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> bad = bytes_;
    // One to three values are changed in each round, at steps of four bytes from the counts
    // onward, so the list heads and the simulator stay intact. Not every field of an entry lies on
    // such a step, so one write can spoil parts of two neighbouring fields.
    const int changes = 1 + static_cast<int>(next() % 3);
    for (int k = 0; k < changes; ++k)
      Put32(bad, entriesFrom + (next() % ((bad.size() - entriesFrom) / 4)) * 4, kValues[next() % std::size(kValues)]);
    TournamentRoster copy;
    copy.game = game_;
    // A refusal is a proper outcome here and ends the round. Only the rosters that were accepted
    // go through the whole sequence of sorting, advancing, paying and pairing.
    if (LoadBytes(copy, bad) != 0) continue;
    ++accepted;
    copy.SortStandings();
    copy.IsPlayoffNeeded();
    for (int hole = 0; hole < 5; ++hole) copy.AdvanceField(hole, 4);
    copy.SortStandings();
    copy.AwardPrizes();
    copy.MakePlayoffPairings(1, 4, 6);
    copy.AdvanceField(4, 4);
    copy.MakePairings();
    EXPECT_EQ(SaveBytes(copy).size(), copy.GetSaveSize());
  }
  // Changes inside names, scores and money are kept.
  EXPECT_GT(accepted, 5);
}

// ---- the mode ------------------------------------------------------------------------------------

// An event of the group's four golfers driven hole by hole, the playoff
// starting at hole 6 of the scorecard.
class Event : public FieldRoster {
 protected:
  void SetUp() override {
    FieldRoster::SetUp();
    folder_ = std::make_unique<ProgramFolder>();  // no roster file: 32 golfers
    auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
    card->tournament = 6;
    // Place p is worth 7100 - 100p, so the winner gets 7000 and places 2 to 4 get 6900, 6800 and
    // 6700.
    for (int i = 0; i < kPrizePlaces; ++i) card->tourneyPurse[i] = 7000 - 100 * i;
    JW_MemUnlockHandle(gScorecard);
  }
  // Puts the course selection back to the first hole of the first round before the roster is reset
  // and the event started. It can be called again on the same game, which the playoff cases do.
  void Start(uint16_t rounds) {
    SeatFour(game_);
    CourseSelection &cs = game_->courseSelection;
    cs.roundCount = rounds;
    cs.holeCount = 18;
    cs.firstHole = cs.currentHole = cs.currentRound = cs.pinSet = cs.currentPlayer = 0;
    R().Reset(0);
    R().StartEvent(&cs.courseDescriptor);
  }
  GolferRecord &Golfer(int seat) { return game_->playerGroup->players[seat]->record; }
  // The group's strokes on the current hole, then the game moves on.
  bool Hole(std::array<uint32_t, 4> strokes) {
    // This is a reference to the live selection: the strokes are written for the hole before the
    // move, and the checks after GetNextHole compare with the hole moved to. The 99s prove that
    // both results were written. False means that the event is over.
    const CourseSelection &cs = game_->courseSelection;
    for (int i = 0; i < 4; ++i) Golfer(i).SetHoleStrokes(cs.currentRound, cs.currentHole, strokes[static_cast<size_t>(i)], 1);
    uint16_t round = 99, hole = 99;
    const bool more = game_->GetNextHole(&round, &hole);
    EXPECT_EQ(round, cs.currentRound);
    EXPECT_EQ(hole, cs.currentHole);
    return more;
  }
  // Stops as soon as the event ends, so a true result means that all n holes were played and
  // another one follows.
  bool Holes(int n, std::array<uint32_t, 4> strokes) {
    bool more = true;
    for (int i = 0; i < n && more; ++i) more = Hole(strokes);
    return more;
  }
  // Entry 0 is the person, since persons come first in the entry table.
  FieldEntry &Person() { return *R().GetEntry(0); }
  std::unique_ptr<ProgramFolder> folder_;
};

TEST_F(Event, RoundsPinsAndAPlayoffPlayedOverUntilTheTieBreaks) {
  Start(6);  // asked for six rounds: four are played
  const CourseSelection &cs = game_->courseSelection;
  for (uint16_t round = 0; round < 3; ++round) {
    // Level par for all four golfers keeps them tied through every round. After the 18th hole the
    // game moves to hole 0 of the next round, and the pin set goes up with it.
    ASSERT_TRUE(Holes(18, {4, 4, 4, 4}));
    EXPECT_EQ(cs.currentRound, round + 1);
    EXPECT_EQ(cs.currentHole, 0);
    EXPECT_EQ(cs.firstHole, 0);
    EXPECT_EQ(cs.pinSet, round + 1);
  }
  EXPECT_EQ(cs.roundCount, 4);
  // The field is spread over the course again (32 golfers: 8 pairings).
  EXPECT_EQ(R().pairingCount, 8);
  EXPECT_EQ(R().GetPairing(7)->currentHole, 7);
  // All four tied after the last round: a playoff from hole 6, as round 4.
  ASSERT_TRUE(Holes(18, {4, 4, 4, 4}));
  EXPECT_EQ(game_->playoff, 1u);
  EXPECT_EQ(game_->pendingNextHole, 1u);
  EXPECT_EQ(cs.currentRound, 4);
  EXPECT_EQ(cs.currentHole, 6);
  EXPECT_EQ(cs.pinSet, 3);
  // Tied over holes 6-17 (a bogey each): the playoff starts again at 6
  // with the round cleared.
  ASSERT_TRUE(Holes(12, {5, 5, 5, 5}));
  EXPECT_EQ(cs.currentHole, 6);
  EXPECT_EQ(Person().roundScore[4], 0);
  uint32_t strokes = 9;
  Golfer(0).GetHoleStrokes(4, 10, &strokes, nullptr);
  EXPECT_EQ(strokes, 0u);
  // The person's birdie breaks the tie.
  EXPECT_FALSE(Hole({3, 4, 5, 4}));
  EXPECT_EQ(game_->gameAborted, 1u);
  EXPECT_EQ(game_->playoff, 0u);
  EXPECT_EQ(Person().position[0], 1);
  // Four rounds of level par and one birdie give -1. The bogeys of the first try at the playoff no
  // longer count.
  EXPECT_EQ(Person().score[0], -1);
  EXPECT_EQ(R().GetListHead(0), &Person());
  R().AwardPrizes();
  EXPECT_EQ(Person().money[0], 7000);
}

TEST_F(Event, ThePlayoffCheckAfterTheLastRound) {
  struct Case {
    const char *what;
    uint16_t rounds;
    int32_t tiedWith;  // entry sharing the person's lead, -1 none
    uint32_t playoff, decided;
  } cases[] = {
      {"a one-round event, tied in the group", 1, 2, 1, 0},
      {"a one-round event, tied with a simulated golfer", 1, 20, 0, 1},
      {"a one-round event, alone in the lead", 1, -1, 0, 1},
      {"not the last round", 2, 2, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one game, so the flags set by the case before must be cleared first.
    game_->playoff = game_->gameAborted = game_->pendingNextHole = 0;
    Start(c.rounds);
    // Everyone stands at 5 and the person at -3, so the tie comes only from the entry named in the
    // case: 2 is a computer golfer of the group, 20 a simulated one. A lead shared with the
    // simulated golfer ends the event without a playoff, and both keep place 1.
    for (int32_t i = 0; i < R().entryCount; ++i) R().entries[i]->score[0] = 5;
    Person().score[0] = -3;
    if (c.tiedWith >= 0) R().entries[c.tiedWith]->score[0] = -3;
    R().SortStandings();
    game_->CheckForPlayoff(1);
    EXPECT_EQ(game_->playoff, c.playoff);
    EXPECT_EQ(game_->pendingNextHole, c.playoff);
    EXPECT_EQ(game_->gameAborted, c.decided);
    if (c.tiedWith >= 0) {
      EXPECT_EQ(R().entries[c.tiedWith]->position[0], 1);
    }
  }
  // The playoff hole is the scorecard's, when it names a hole.
  auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  // Only 0 to 17 name a hole. 18 and -1 lie just outside and fall back to hole 0.
  for (auto [value, hole] : {std::pair{6, 6}, {17, 17}, {18, 0}, {-1, 0}}) {
    card->tournament = value;
    EXPECT_EQ(TournamentGame::PlayoffStartHole(), hole) << value;
  }
  JW_MemUnlockHandle(gScorecard);
}

TEST_F(Event, WithEveryPersonOutTheRestIsSimulatedAtOnce) {
  Start(3);
  ASSERT_TRUE(Holes(18, {9, 9, 9, 9}));
  ASSERT_TRUE(Holes(17, {9, 9, 9, 9}));
  // The golfers drop out before the last hole of the second round, so that hole still ends the
  // round, and the third is then played for the simulated field within the same GetNextHole call.
  for (int i = 0; i < 4; ++i) Golfer(i).flags |= kGolferOutOfPlay;
  EXPECT_FALSE(Hole({9, 9, 9, 9}));
  EXPECT_EQ(R().humansOut, 1u);
  EXPECT_EQ(game_->gameAborted, 1u);
  EXPECT_EQ(game_->courseSelection.currentRound, 2);
  int played = 0;
  for (int32_t i = R().humanCount + R().groupComputerCount; i < R().entryCount; ++i)
    if (R().entries[i]->roundScore[2] != 0) ++played;
  // A simulated round can end at level par, and its score of 0 then looks the same as a round not
  // played. The check therefore asks for more than 20 of the 28 simulated golfers and not for all
  // of them.
  EXPECT_GT(played, 20);
}

TEST_F(Event, APlayersPlaceInTheFieldIsHisEntrysAmongItsNeighbours) {
  Start(1);
  ASSERT_TRUE(Holes(4, {3, 4, 5, 6}));
  R().SortStandings();
  TournamentPlace f;
  for (int seat = 0; seat < 4; ++seat) {
    SCOPED_TRACE(seat);
    const FieldEntry *me = R().FindEntryByName(&Golfer(seat));
    ASSERT_NE(me, nullptr);
    GetTournamentGamePlace(game_->playerGroup->players[seat], f);
    // Works out the expected place without the stored one: the number of golfers with a lower
    // score plus one, which gives tied golfers the same place.
    int32_t better = 0;
    for (const FieldEntry *e = R().GetListHead(0); e; e = e->GetLinkB(0)) better += e->score[0] < me->score[0];
    EXPECT_EQ(f.place, better + 1);
    EXPECT_EQ(f.total, me->score[0]);
    // GetLinkA leads to the neighbour ahead and GetLinkB to the one behind. At either end of the
    // list there is no neighbour, and the golfer's own total stands in for it.
    EXPECT_EQ(f.totalAhead, me->GetLinkA(0) ? me->GetLinkA(0)->score[0] : f.total);
    EXPECT_EQ(f.totalBehind, me->GetLinkB(0) ? me->GetLinkB(0)->score[0] : f.total);
    EXPECT_LE(f.totalAhead, f.total);
    EXPECT_GE(f.totalBehind, f.total);
  }
  // Four under after four holes leads a field that keeps pace with par.
  GetTournamentGamePlace(game_->playerGroup->players[0], f);
  EXPECT_EQ(f.total, -4);
  // A golfer out of the event, or another mode, has no place.
  Person().status &= ~kEntryInEvent;
  GetTournamentGamePlace(game_->playerGroup->players[0], f);
  EXPECT_EQ(f.place, 0);
  GameModeBase other;
  gCurrentGame = &other;
  // Asks about seat 1, whose golfer is still in the event, so the place of 0 can only come from
  // the other mode being current.
  GetTournamentGamePlace(game_->playerGroup->players[1], f);
  EXPECT_EQ(f.place, 0);
  // The other game lives on this function's stack, so the global has to point back to the
  // fixture's game before the function returns.
  gCurrentGame = game_;
}

TEST_F(Event, TheLastHoleIsWonOnTheEventsStrokes) {
  Start(1);
  CourseSelection &cs = game_->courseSelection;
  for (int h = 0; h < 17; ++h) {
    Golfer(0).SetHoleStrokes(0, h, 4, 1);
    Golfer(1).SetHoleStrokes(0, h, 5, 1);
  }
  // The person needs twice the strokes of his opponent on this hole, 6 against 3, but his 17 fours
  // against 17 fives keep him ahead over the round. A rule that looked at the hole alone would
  // name seat 1.
  Golfer(0).SetHoleStrokes(0, 17, 6, 1);
  Golfer(1).SetHoleStrokes(0, 17, 3, 1);
  // The last two seats are taken out of play, so the hole can be complete although their balls
  // have not been holed.
  for (int i = 2; i < 4; ++i) Golfer(i).flags |= kGolferOutOfPlay;
  for (int i = 0; i < 2; ++i) Golfer(i).ballAnim.ball.inCup = 1;
  uint16_t leader = 9;
  uint32_t tied = 9;
  cs.currentHole = 17;
  EXPECT_TRUE(game_->IsHoleComplete(&leader, &tied, 1));
  EXPECT_EQ(leader, 0);  // 74 against 88
  EXPECT_EQ(tied, 0u);
  // On another hole the hole's strokes decide.
  cs.currentHole = 16;
  Golfer(1).SetHoleStrokes(0, 16, 3, 1);
  for (int i = 2; i < 4; ++i) Golfer(i).SetHoleStrokes(0, 16, 5, 1);
  EXPECT_TRUE(game_->IsHoleComplete(&leader, &tied, 1));
  EXPECT_EQ(leader, 1);
  // Nobody leads while someone has not holed.
  cs.currentHole = 17;
  Golfer(1).ballAnim.ball.inCup = 0;
  // Set to 9 again to show that an unfinished hole leaves the caller's value untouched.
  leader = 9;
  EXPECT_FALSE(game_->IsHoleComplete(&leader, &tied, 1));
  EXPECT_EQ(leader, 9);
}

TEST_F(Event, ASavedEventReloadsWithTheSameFieldAndStandings) {
  folder_->Write(kTourneyRosterFile, "[Lee Ward]\n[Kim Oduya]\n");
  FreeCourseCatalogue();
  Start(4);
  // Twenty-two holes are one full round and four holes of the next, so the save is taken at hole 4
  // of round 1, in the middle of a round and with scores in both.
  ASSERT_TRUE(Holes(22, {4, 3, 5, 4}));
  JW_FileSpec games{};
  ASSERT_EQ(GetSavedGamesFolder(&games), 0);
  ASSERT_EQ(SaveGameToFile(&games, "game0001.dat"), 0);
  std::vector<std::string> order;
  for (FieldEntry *e = R().GetListHead(0); e; e = e->GetLinkB(0))
    order.push_back(std::string(e->name) + " " + std::to_string(e->score[0]) + " " + std::to_string(e->position[0]));
  const uint32_t size = game_->GetSaveDataSize();
  const int32_t offset = R().simulator->offset;
  const int32_t pairingHole = R().GetPairing(5)->currentHole;
  // The game in memory moved on after the save: what is read below came
  // from the file (the loaded game may stand where this one was freed).
  game_->courseSelection.currentRound = 0;
  game_->courseSelection.currentHole = 0;

  ASSERT_EQ(LoadGameFromFile(&games, "game0001.dat", 0), 0);
  // Loading puts a new game in gCurrentGame, so the fixture's pointer must be taken from there
  // before R() or Golfer is used again.
  game_ = static_cast<TournamentGame *>(gCurrentGame);
  ASSERT_EQ(game_->modeId, 2);
  EXPECT_EQ(game_->courseSelection.currentRound, 1);
  EXPECT_EQ(game_->courseSelection.currentHole, 4);
  std::vector<std::string> reloaded;
  for (FieldEntry *e = R().GetListHead(0); e; e = e->GetLinkB(0))
    reloaded.push_back(std::string(e->name) + " " + std::to_string(e->score[0]) + " " + std::to_string(e->position[0]));
  EXPECT_EQ(reloaded, order);
  EXPECT_EQ(R().simulator->offset, offset);
  EXPECT_EQ(R().GetPairing(5)->currentHole, pairingHole);
  EXPECT_EQ(game_->GetSaveDataSize(), size);
  // The field plays on from where it stood.
  EXPECT_TRUE(Hole({4, 4, 4, 4}));
  EXPECT_EQ(game_->courseSelection.currentHole, 5);
}

// A whole event headless: one person and three computer golfers of the
// group against the data set's field, every stroke into the cup, through
// the program's window procedure. All four tie, the playoff from hole 6
// ends when the computers drop a stroke, and the prizes are paid.
TEST_F(Event, AFourRoundEventPlaysThroughToItsPlayoff) {
  ProgramFolder folder(QRL_TEST_PROGRAM_DIR);
  GolfHarness harness;
  SeatFour(game_);
  CourseSelection &cs = game_->courseSelection;
  cs.roundCount = 4;
  cs.holeCount = 18;
  cs.firstHole = cs.currentHole = cs.currentRound = 0;
  struct Turn {
    uint16_t round, hole, pinSet;
    uint32_t playoff;
  };
  std::vector<Turn> turns;
  // Notes where the game stands at the start of each turn. During the playoff every golfer but the
  // person is charged an extra stroke as the turn begins; all strokes go in, so without it the
  // four would stay tied.
  harness.onCall = [&](FlowCall call) {
    if (call != FlowCall::kBeginTurn) return;
    auto *player = reinterpret_cast<GolfPlayer *>(harness.calls.back().a);
    turns.push_back({cs.currentRound, cs.currentHole, cs.pinSet, game_->playoff});
    if (game_->playoff && player != game_->playerGroup->players[0])
      player->record.AddHoleStrokes(cs.currentRound, cs.currentHole, 1, 0);
  };
  game_->StartGame();
  harness.Pump(1000000);
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  EXPECT_EQ(R().entryCount, 72);
  // 4 x 18 holes for four golfers, then one playoff hole.
  ASSERT_EQ(turns.size(), 4u * 72 + 4);
  for (size_t i = 0; i < 4 * 72; ++i) ASSERT_EQ(turns[i].playoff, 0u) << i;
  for (size_t i = 4 * 72; i < turns.size(); ++i) {
    EXPECT_EQ(turns[i].playoff, 1u);
    EXPECT_EQ(turns[i].round, 4);
    EXPECT_EQ(turns[i].hole, 6);
  }
  EXPECT_EQ(game_->gameAborted, 1u);
  // A new pin set every round.
  for (size_t i = 0; i < 4 * 72; ++i) EXPECT_EQ(turns[i].pinSet, (turns[0].pinSet + i / 72) % 4) << i;
  // Holes in one all the way: the group far ahead of the simulated field.
  EXPECT_EQ(R().GetListHead(0), &Person());
  // A round of holes in one is 18 strokes against a par of 72, so four rounds make 4 x -54 = -216,
  // and the ace on the par-four playoff hole takes off another 3 for -219.
  EXPECT_EQ(Person().score[0], 4 * (18 - 72) - 3);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(R().GetEntry(i)->position[0], 2);
  EXPECT_EQ(Person().money[0], 7000);
  // The three computer golfers take two strokes on the playoff hole and stay tied for second. They
  // hold places 2 to 4 and share 20400, which is 6800 each.
  EXPECT_EQ(R().GetEntry(1)->money[0], (6900 + 6800 + 6700) / 3);
  // Index 4 is the fifth in the standings, the best golfer from outside the group.
  EXPECT_GT(R().GetLinkedEntry(0, 4)->score[0], Person().score[0] + 150);
  EXPECT_EQ(harness.scoreScreens, 0);
}

// A round of the sample course played with the scripted swing, the field
// simulated beside the person hole by hole.
TEST(TournamentRound, APersonPlaysTheSampleCourseBesideTheField) {
  testsupport::ScratchProgramFolder folder("tournament");
  GolfHarness harness;
  harness.UseSampleCourses();
  harness.swingScript = {{1.0f, 0}, {0.96f, 364}, {1.02f, -546}};
  // Removes whatever game is current before a tournament game is made in its place, and clears the
  // pointer so that nothing refers to the freed one in between.
  delete gCurrentGame;
  gCurrentGame = nullptr;
  // Both random indices are set by hand, so the numbers drawn for the round do not depend on the
  // tests that ran before.
  gRandomIndex = 40;
  gRandomIndexB = 7;
  ASSERT_TRUE(CreateGameForMode(2));
  auto *game = static_cast<TournamentGame *>(gCurrentGame);
  Seat(game, 0, "Ann", true);
  game->playerGroup->players[0]->record.clubBag = kRosterClubBag;
  std::array<int32_t, 18> pars{};
  ASSERT_TRUE(PlaySampleRound(harness, *game, pars));
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  // One golfer plays one round, so each of the 18 holes starts exactly once.
  EXPECT_EQ(std::count(harness.trace.begin(), harness.trace.end(), kGolfHoleStart), 18);
  EXPECT_EQ(game->gameAborted, 1u);
  TournamentRoster &roster = *game->roster;
  EXPECT_GT(roster.listedCount, 0);
  EXPECT_EQ(roster.humanCount, 1);
  // The person's round is the card's strokes against the course's par.
  GolferRecord &r = game->playerGroup->players[0]->record;
  int32_t toPar = 0;
  for (int h = 0; h < 18; ++h) {
    uint32_t strokes = 0;
    r.GetHoleStrokes(0, h, &strokes, nullptr);
    EXPECT_GE(pars[h], 3) << "hole " << h + 1;
    // The stroke word also carries the kPickedUp flag, which must be masked out before the number
    // is used; left in, it would pass this check even with no stroke recorded and would distort
    // the total to par.
    EXPECT_GE(strokes & ~kPickedUp, 1u) << "hole " << h + 1;
    toPar += static_cast<int32_t>(strokes & ~kPickedUp) - pars[h];
  }
  const FieldEntry &person = *roster.GetEntry(0);
  EXPECT_EQ(person.roundScore[0], toPar);
  // Every pairing finished its 18 holes; the standings are in order.
  for (int32_t i = 0; i < roster.pairingCount; ++i) EXPECT_TRUE(roster.GetPairing(i)->state & Pairing::kFinished) << i;
  // A start value far below any score the field can reach, so the first comparison passes. Equal
  // neighbours are allowed, since tied golfers stand side by side.
  int32_t last = -1000;
  for (FieldEntry *e = roster.GetListHead(0); e; e = e->GetLinkB(0)) {
    EXPECT_GE(e->score[0], last);
    last = e->score[0];
  }
  EXPECT_GT(person.money[0] + roster.GetListHead(0)->money[0], 0);
}

}  // namespace
