// The score screen, the saved-game browser and the saved highlights on a
// started display, in a program folder of their own holding copies of the
// data tool's sample "Games" and "SAVESHOT": which buttons a score screen
// offers, the nine it opens on, the view kept over the statistics detour,
// the statistics page's players, the end of a game; the browser's rows,
// preview, facts line, deletes, tee-off and cancel; the highlights' rows,
// description and deletes. The score screens and the previews against
// their reviewed pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "course/course_graphics.h"
#include "course_screen_fixture.h"
#include "frontend/scores/highlights_screen.h"
#include "frontend/scores/saved_games_screen.h"
#include "frontend/scores/score_screen.h"
#include "game/modes/match_play.h"
#include "game/records/saved_shots.h"
#include "support/scratch_program.h"
#include "sys/util/util.h"

namespace {

namespace fs = std::filesystem;
using coursetest::gCalls;
using coursetest::ModeGame;

// What the modal loops do when they wait: the next step of the test's script.
std::function<int()> gIdle;
int gIdleRuns = 0;

class Scores : public coursetest::Screens {
 protected:
  void SetUp() override {
    coursetest::Screens::SetUp();
    // Keys and clicks another test left queued would answer this one's boxes.
    for (PlatMsg m; PLAT_PeekMessage(&m, 0, 0, 0xFFFF, PM_REMOVE);) {
    }
    gIdle = nullptr;
    gIdleRuns = 0;
    // Without a script every box is answered with its first button.
    SetModalIdleStep([] {
      ++gIdleRuns;
      if (gIdle) return gIdle();
      if (auto *box = dynamic_cast<ZelDialog *>(gCurrentScreen)) box->EndDialog(0);
      return 0;
    });
    gReturnFromReplay = 0;
  }
  void TearDown() override {
    SetModalIdleStep(nullptr);
    gIdle = nullptr;
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    delete gHeldGame;
    gHeldGame = nullptr;
    FreeSavedShotList();
    coursetest::Screens::TearDown();
    scratch_.reset();
  }
  // The tests that delete work in a program folder of their own holding
  // copies of the sample games, shots and golfers.
  void UseScratch() {
    scratch_ = std::make_unique<testsupport::ScratchProgramFolder>("scores");
    std::error_code ec;
    for (const char *folder : {"Games", kSavedShotsFolderName, gPlayersFolderName})
      fs::copy(fs::path(QRL_TEST_PROGRAM_DIR) / folder, scratch_->Root() / folder, fs::copy_options::recursive, ec);
    PLAT_FilesForgetAll();
  }
  fs::path Games() const { return scratch_->Root() / "Games"; }
  fs::path Shots() const { return scratch_->Root() / kSavedShotsFolderName; }
  // A game with two people on HARROW, its card read, at a hole.
  ModeGame *Round(uint16_t mode, uint16_t hole) {
    ModeGame *game = Use(mode, "HARROW", 2);
    for (int i = 0; i < 2; ++i) {
      GolferRecord &r = game->playerGroup->GetPlayer(i)->record;
      r.flags = kGolferInUse | kGolferSelected;
      std::snprintf(r.name, sizeof r.name, "%s", i ? "Bob" : "Ann");
      for (int h = 0; h < hole; ++h) r.SetHoleStrokes(0, h, 4 + (h + i) % 3, 1 + (h + i) % 2);
    }
    game->courseSelection.holeCount = 18;
    game->courseSelection.currentHole = hole;
    gCurrentPlayer = game->playerGroup->GetPlayer(0);
    LoadPreviewScorecard();
    return game;
  }
  static ScoreScreen *Dialog() { return dynamic_cast<ScoreScreen *>(gCurrentScreen); }
  static bool Shown(const UiControl *c) { return c && (c->flags_ & kUiShown); }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int r = 0; gSavedGameList && gSavedGameList->FindItem(r); ++r) rows.push_back(gSavedGameList->FindItem(r)->Text());
    return rows;
  }
  static testsupport::RgbImage Top(int height) {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, height, w->pitch / 2);
  }
  static void ExpectPicture(const testsupport::RgbImage &image, const std::string &name) {
    const auto match = testsupport::MatchReference(image, std::string(FRONTEND_TEST_REFERENCES) + "/" + name + ".png", 40.0,
                                                   (std::filesystem::temp_directory_path() / ("failed_" + name + ".png")).string());
    EXPECT_TRUE(match.matched) << match.message;
  }

  std::unique_ptr<testsupport::ScratchProgramFolder> scratch_;
};

// ---- the score screen -------------------------------------------------------------------------

TEST_F(Scores, ButtonsByModeAndGolfer) {
  const uint16_t modes[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 13, 14};
  for (uint16_t mode : modes) {
    for (uint32_t flags : {uint32_t{kGolferSelected}, 0u, uint32_t{kGolferSelected | kGolferRoster}}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", flags " << flags);
      Round(mode, 0);
      gCurrentPlayer->record.flags = kGolferInUse | flags;
      auto *screen = new ScoreScreen(1, 0, ScoreStatsAllowed(), kScoreScreenBetweenHoles, "scoreback.fsh");
      const bool noPutts = mode == 3 || mode == 4 || mode == 9 || mode == 10;
      const bool standings = mode == 2 || mode == 6 || mode == 7 || mode == 12 || mode == 13 || mode == 14;
      EXPECT_TRUE(Shown(screen->buttons[0]));
      EXPECT_EQ(Shown(screen->buttons[1]), !noPutts);
      EXPECT_EQ(Shown(screen->buttons[2]), flags == kGolferSelected);
      EXPECT_EQ(Shown(screen->buttons[3]), standings);
      EXPECT_TRUE(Shown(screen->buttons[4]));
      delete screen;
      // The preview never offers the standings or Close.
      auto *preview = new ScoreScreen(1, 0, 0, kScoreScreenPreview, nullptr);
      EXPECT_FALSE(Shown(preview->buttons[3]));
      EXPECT_FALSE(Shown(preview->buttons[4]));
      EXPECT_EQ(gScorecardLeft, 170);
      EXPECT_EQ(gScorecardTop, 208);
      delete preview;
    }
  }
}

TEST_F(Scores, OpensOnTheNineOfTheHoleAndKindOneShowsNothing) {
  for (const auto &[hole, front] : {std::pair{8, 1u}, std::pair{9, 0u}}) {
    Round(0, static_cast<uint16_t>(hole));
    uint32_t seen = 99;
    gIdle = [&] {
      seen = Dialog() ? Dialog()->frontNineShown : 98;
      if (Dialog()) Dialog()->EndDialog(4);
      return 0;
    };
    EXPECT_EQ(RunScoreScreen(kScoreScreenBetweenHoles), 4);
    EXPECT_EQ(seen, front) << "hole index " << hole;
  }
  gIdleRuns = 0;
  gScoreFrontNine = 0;
  ShowScoreScreen(kScoreScreenNothing);
  EXPECT_EQ(gIdleRuns, 0);
  EXPECT_EQ(gScoreFrontNine, 0u);
  EXPECT_TRUE(TakeGolfMessages().empty());
}

TEST_F(Scores, TheViewSurvivesTheStatisticsAndItsPageWalksThePeople) {
  ModeGame *game = Round(0, 12);
  // People in slots 0 and 2; slot 1 is a built-in golfer.
  game->playerGroup->GetPlayer(1)->record.flags |= kGolferRoster;
  GolferRecord &third = game->playerGroup->GetPlayer(2)->record;
  third.flags = kGolferInUse | kGolferSelected;
  std::snprintf(third.name, sizeof third.name, "Cy");
  std::vector<int32_t> walked;
  int step = 0;
  gIdle = [&] {
    if (auto *score = Dialog()) {
      if (step == 0) {
        ScoreScreen::OnButton(score->buttons[0]);  // the front nine
        ScoreScreen::OnButton(score->buttons[1]);  // the putts
        ScoreScreen::OnButton(score->buttons[2]);  // the statistics
      } else {
        EXPECT_EQ(score->frontNineShown, 1u);
        EXPECT_EQ(score->puttsShown, 1u);
        score->EndDialog(4);
      }
      ++step;
    } else if (auto *stats = dynamic_cast<PlayerStatsDialog *>(gCurrentScreen)) {
      EXPECT_NE(stats->nextButton, nullptr);
      walked.push_back(stats->shownPlayer);
      stats->ShowNextPlayer();
      walked.push_back(stats->shownPlayer);
      stats->ShowNextPlayer();
      walked.push_back(stats->shownPlayer);
      stats->EndDialog(0);
    }
    return 0;
  };
  EXPECT_EQ(RunScoreScreen(kScoreScreenBetweenHoles), 4);
  EXPECT_EQ(walked, (std::vector<int32_t>{0, 2, 0}));
  EXPECT_EQ(step, 2);

  // One person: the page has only its OK, centred; Next shows him again.
  third.flags = kGolferInUse | kGolferRoster;
  auto *stats = new PlayerStatsDialog;
  EXPECT_EQ(stats->nextButton, nullptr);
  ASSERT_NE(stats->okButton, nullptr);
  EXPECT_EQ(stats->shownPlayer, 0);
  stats->ShowNextPlayer();
  EXPECT_EQ(stats->shownPlayer, 0);
  delete stats;
}

TEST_F(Scores, ClosingAfterTheGameIsOverPostsItsEndOnce) {
  ModeGame *game = Round(0, 17);
  gIdle = [] {
    if (Dialog()) Dialog()->EndDialog(4);
    return 0;
  };
  RunScoreScreen(kScoreScreenRoundEnd);
  EXPECT_TRUE(TakeGolfMessages().empty());
  game->gameAborted = 1;
  RunScoreScreen(kScoreScreenRoundEnd);
  EXPECT_EQ(TakeGolfMessages(), (std::vector<uint32_t>{0x715}));
}

TEST_F(Scores, ScreensMatchTheirReferences) {
  // Between holes on the front nine, strokes; at the round's end the back
  // nine with the putts.
  Round(0, 5);
  gIdle = [] {
    if (!Dialog()) return 0;
    ExpectPicture(Top(600), "score_front_strokes");
    Dialog()->EndDialog(4);
    return 0;
  };
  RunScoreScreen(kScoreScreenBetweenHoles);
  Round(0, 17);
  gIdle = [] {
    if (!Dialog()) return 0;
    if (!Dialog()->puttsShown) {
      ScoreScreen::OnButton(Dialog()->buttons[1]);
      return 0;
    }
    ExpectPicture(Top(600), "score_back_putts");
    Dialog()->EndDialog(4);
    return 0;
  };
  RunScoreScreen(kScoreScreenRoundEnd);
}

// ---- the saved-game browser ------------------------------------------------------------------

TEST_F(Scores, TheBrowserListsTheGamesThatLoadAndPreviewsEach) {
  ModeGame *held = Round(1, 0);
  OpenSavedGamesScreen(nullptr);
  ASSERT_NE(gSaveGameBrowser, nullptr);
  EXPECT_EQ(gCurrentScreen, gSaveGameBrowser);
  EXPECT_EQ(gHeldGame, held);
  // The note and the game cut short are left out.
  EXPECT_EQ(Rows(), (std::vector<std::string>{std::string(gGameStr) + " #1", std::string(gGameStr) + " #2",
                                              std::string(gGameStr) + " #3"}));
  EXPECT_EQ(gSavedGameList->GetSelectedRow(), 2);
  const struct {
    intptr_t ordinal;
    uint16_t mode, hole;
  } rows[] = {{1, 0, 4}, {2, 8, 11}, {4, 0, 13}};
  for (int r = 0; r < 3; ++r) {
    TreeListItem *item = gSavedGameList->FindItem(r);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->userData, rows[r].ordinal);
    item->Select();
    OnSavedGameSelected(item);
    ASSERT_NE(gCurrentGame, nullptr);
    EXPECT_EQ(gCurrentGame->GetGameMode(0), rows[r].mode);
    EXPECT_EQ(gCurrentGame->courseSelection.currentHole, rows[r].hole);
    // The facts line lies below: its date is the day the data was written.
    ExpectPicture(Top(505), "score_preview_" + std::to_string(r + 1));
  }
  // Cancel: the held game comes back and is written as the last game.
  gCalls.clear();
  OpenMainMenu(nullptr);
  EXPECT_EQ(gCurrentGame, held);
  EXPECT_EQ(gSaveGameBrowser, nullptr);
  EXPECT_TRUE(coursetest::Called(std::string("save ") + gLastGameFileName));
}

TEST_F(Scores, DeletingGames) {
  UseScratch();
  Round(1, 0);
  OpenSavedGamesScreen(nullptr);
  ASSERT_NE(gSavedGameList, nullptr);
  // The selected last row of three: the new last row is selected.
  DeleteSavedGame(nullptr);
  EXPECT_FALSE(fs::exists(Games() / "game0004.dat"));
  EXPECT_TRUE(fs::exists(Games() / "game0002.dat"));
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(gSavedGameList->GetSelectedRow(), 1);
  EXPECT_EQ(gCurrentGame->GetGameMode(0), 8);

  // The only one left: the held game comes back on the main menu.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  for (const char *name : {"game0001.dat", "game0003.bak", "game0005.dat"}) fs::remove(Games() / name);
  PLAT_FilesForgetAll();
  ModeGame *held = Round(1, 0);
  OpenSavedGamesScreen(nullptr);
  ASSERT_EQ(Rows().size(), 1u);
  DeleteSavedGame(nullptr);
  EXPECT_FALSE(fs::exists(Games() / "game0002.dat"));
  EXPECT_EQ(gCurrentGame, held);
  EXPECT_EQ(gCurrentScreen, gMainMenuScreen);
  EXPECT_EQ(gSaveGameBrowser, nullptr);

  // Empty: the word, then the highlights in its place.
  OpenSavedGamesScreen(nullptr);
  EXPECT_EQ(gSaveGameBrowser, nullptr);
  EXPECT_NE(gHighlightsScreen, nullptr);
}

TEST_F(Scores, ADoubleClickTeesOffAtTheSavedHole) {
  Round(1, 0);
  OpenSavedGamesScreen(nullptr);
  TreeListItem *first = gSavedGameList->FindItem(0);
  ASSERT_NE(first, nullptr);
  first->Select();
  gSavedGameList->button_ = 8;
  OnSavedGameSelected(first);
  EXPECT_EQ(gSaveGameBrowser, nullptr);
  EXPECT_EQ(gHeldGame, nullptr);
  ASSERT_NE(gCurrentGame, nullptr);
  EXPECT_EQ(gCurrentGame->courseSelection.currentHole, 4);
  EXPECT_EQ(gCurrentGame->resumedGame, 1u);
  EXPECT_TRUE(coursetest::Called(std::string("save ") + gLastGameFileName));
}

TEST_F(Scores, TheFactsLine) {
  std::tm march{};
  march.tm_year = 2026 - 1900, march.tm_mon = 2, march.tm_mday = 5, march.tm_hour = 12;
  const auto when = static_cast<uint32_t>(std::mktime(&march));
  char date[32];
  FormatSaveDate(when, 1, date, sizeof date);
  EXPECT_STREQ(date, "3/5/2026");
  FormatSaveDate(when, 3, date, sizeof date);
  EXPECT_STREQ(date, "5/3/2026");
  march.tm_year = 1999 - 1900;
  FormatSaveDate(static_cast<uint32_t>(std::mktime(&march)), 7, date, sizeof date);
  EXPECT_STREQ(date, "3/5/1999");

  ModeGame *game = Round(0, 3);
  game->saveTime = when;
  GolferRecord &r = game->playerGroup->GetPlayer(0)->record;
  r.windSetting = 0, r.gustSetting = 1, r.fairwaySetting = 1, r.greenSetting = 1, r.lieSetting = 0;
  char text[512];
  FormatSavedGameFacts(text, sizeof text);
  std::string facts = text;
  EXPECT_NE(facts.find(gCalmWindStr), std::string::npos) << facts;
  // No wind word after the calm: only the calm's own text names the wind.
  EXPECT_EQ(facts.find(gWindWindStr, facts.find(gCalmWindStr) + std::strlen(gCalmWindStr)), std::string::npos)
      << facts;
  EXPECT_EQ(facts.find(gGustingWindStr), std::string::npos) << facts;
  EXPECT_NE(facts.find("3/5/2026"), std::string::npos) << facts;
  // No separator ends a line or the text, and no empty line follows the
  // weather when the ground is as usual (it read "Calm, " then a break).
  EXPECT_NE(facts.rfind(", "), facts.size() - 2) << facts;
  EXPECT_EQ(facts.find(", \n"), std::string::npos) << facts;
  EXPECT_NE(facts.back(), '\n') << facts;
  EXPECT_NE(facts.back(), ',') << facts;
  EXPECT_EQ(facts.rfind(gSavedModeNames[0], 0), 0u) << facts;

  r.windSetting = 2, r.gustSetting = 1, r.greenSetting = 0;
  FormatSavedGameFacts(text, sizeof text);
  facts = text;
  const size_t strong = facts.find(gStrongWindStr), wind = facts.find(gWindWindStr);
  ASSERT_NE(strong, std::string::npos);
  ASSERT_NE(wind, std::string::npos);
  EXPECT_LT(strong, wind) << facts;
  // One phrase, each word once: "Strong gusting wind" (once "Strong wind Wind").
  const std::string phrase = std::string(gStrongWindStr) + " " + gGustingWindStr + " " + gWindWindStr;
  EXPECT_NE(facts.find(phrase), std::string::npos) << facts;
  EXPECT_NE(facts.find(gFastGreensStr), std::string::npos) << facts;
  EXPECT_EQ(facts.find(", \n"), std::string::npos) << facts;
  EXPECT_NE(facts.rfind(", "), facts.size() - 2) << facts;
  gLanguageId = 2;  // French: the wind word comes first
  FormatSavedGameFacts(text, sizeof text);
  gLanguageId = 1;
  facts = text;
  EXPECT_LT(facts.find(gWindWindStr), facts.find(gStrongWindStr)) << facts;
}

// ---- the highlights -------------------------------------------------------------------------

TEST_F(Scores, TheHighlightsListDescribeAndDeleteTheirOwnFiles) {
  UseScratch();
  // A copy of the first shot under another name keeps its header's name.
  fs::copy_file(Shots() / "SHOT0001.DAT", Shots() / "SHOT0003.DAT");
  PLAT_FilesForgetAll();
  Round(1, 0);
  OpenHighlightsScreen(nullptr);
  ASSERT_NE(gHighlightsScreen, nullptr);
  ASSERT_NE(gHighlightList, nullptr);
  ASSERT_NE(gHighlightList->Selected(), nullptr);
  EXPECT_EQ(gHighlightList->GetSelectedRow(), 0);
  EXPECT_EQ(gCurrentGame->GetGameMode(0), 0);
  EXPECT_TRUE(coursetest::Called(std::string("save ") + gLastGameFileName));
  char text[1024];
  FormatHighlightInfo(2, text, sizeof text);
  EXPECT_NE(std::string(text).find(std::string(gFileStr) + ": SHOT0003.DAT"), std::string::npos) << text;

  // Holed: the lie is the last lie name; a mode outside the menu's order
  // gives no mode word.
  auto *list = static_cast<HandleArrayHeader *>(JW_MemLockHandle(gSavedShotList));
  uint8_t *entry = HandleArrayElement(list, 0);
  entry[kShotInHoleAt] = 1;
  entry[kShotModeAt] = 5;
  JW_MemUnlockHandle(gSavedShotList);
  FormatHighlightInfo(0, text, sizeof text);
  const std::string info = text;
  EXPECT_NE(info.find(LieNames[16]), std::string::npos) << info;
  EXPECT_EQ(info.rfind(gAtStr, 0), 0u) << info;

  // Deleting the copy removes the copy.
  auto rows = [] {
    int n = 0;
    while (gHighlightList && gHighlightList->FindItem(n)) ++n;
    return n;
  };
  const int before = rows();
  TreeListItem *copy = gHighlightList->FindItem(2);
  ASSERT_NE(copy, nullptr);
  copy->Select();
  DeleteHighlight(nullptr);
  EXPECT_FALSE(fs::exists(Shots() / "SHOT0003.DAT"));
  EXPECT_TRUE(fs::exists(Shots() / "SHOT0001.DAT"));
  EXPECT_EQ(rows(), before - 1);

  // Every shot deleted in turn: the last one gone, the word, then the main
  // menu.
  for (int i = 0; i < 20 && gHighlightsScreen && gHighlightList && gHighlightList->FindItem(0); ++i) {
    gHighlightList->FindItem(0)->Select();
    DeleteHighlight(nullptr);
  }
  EXPECT_FALSE(fs::exists(Shots() / "SHOT0001.DAT"));
  EXPECT_EQ(gCurrentScreen, gMainMenuScreen);
  EXPECT_EQ(gHighlightsScreen, nullptr);
}

// Damaged files are left out and the rest are shown: a saved game with a
// byte put in before its first player (once listed, and resumed with nobody
// on the tee) and one whose player on the tee was taken out; a saved shot
// whose club word is 0xFFFFFFFF (once described past the club names' end)
// and one cut short (once hiding every shot after it).
TEST_F(Scores, DamagedGamesAndShotsAreLeftOutAndTheRestShown) {
  UseScratch();
  auto bytes = [](const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}};
  };
  auto write = [](const fs::path &p, const std::vector<uint8_t> &b) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(b.data()), b.size());
  };
  std::vector<uint8_t> game = bytes(Games() / "game0001.dat");
  ASSERT_GT(game.size(), 100u);
  const size_t first = game[4] | game[5] << 8 | game[6] << 16;
  std::vector<uint8_t> shifted = game;
  shifted.insert(shifted.begin() + static_cast<std::ptrdiff_t>(first), 0);
  write(Games() / "game0006.dat", shifted);
  std::vector<uint8_t> nobody = game;
  nobody[first] &= ~kGolferInUse;  // the sample's player on the tee is the first
  write(Games() / "game0007.dat", nobody);
  std::vector<uint8_t> shot = bytes(Shots() / "SHOT0001.DAT");
  ASSERT_EQ(shot.size(), kSavedShotBytes);
  std::fill(shot.begin() + kShotClubAt, shot.begin() + kShotClubAt + 4, 0xFF);
  write(Shots() / "SHOT0000.DAT", shot);
  write(Shots() / "SHOT0009.DAT", std::vector<uint8_t>(300, 0xF6));
  PLAT_FilesForgetAll();

  Round(1, 0);
  OpenSavedGamesScreen(nullptr);
  ASSERT_NE(gSaveGameBrowser, nullptr);
  EXPECT_EQ(Rows().size(), 3u);
  for (int r = 0; gSavedGameList->FindItem(r); ++r) {
    TreeListItem *item = gSavedGameList->FindItem(r);
    EXPECT_LT(item->userData, 6) << r;
    item->Select();
    OnSavedGameSelected(item);
    ASSERT_NE(gCurrentGame, nullptr);
    EXPECT_TRUE(gCurrentGame->playerGroup->GetPlayer(gCurrentGame->courseSelection.currentPlayer)->record.flags &
                kGolferInUse);
  }

  OpenHighlightsScreen(nullptr);
  ASSERT_NE(gHighlightsScreen, nullptr);
  ASSERT_NE(gHighlightList, nullptr);
  std::vector<std::string> files;
  char text[1024];
  for (int r = 0; gHighlightList->FindItem(r); ++r) {
    FormatHighlightInfo(r, text, sizeof text);
    const std::string info = text;
    const size_t file = info.rfind(": ");
    ASSERT_NE(file, std::string::npos) << info;
    files.push_back(info.substr(file + 2));
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"SHOT0001.DAT", "SHOT0002.DAT"}));
  // Nothing was deleted or written over.
  EXPECT_EQ(bytes(Shots() / "SHOT0000.DAT"), shot);
  EXPECT_EQ(bytes(Games() / "game0006.dat"), shifted);
}

}  // namespace
