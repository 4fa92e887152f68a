// The golfer editor and the club screen on a started display, with the data
// tool's fonts, pictures and texts, the real profile files in a players
// folder of the test's own, and the small messages answered at once and
// recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "frontend/golfer/club_select_screen.h"
#include "frontend/golfer/golfer_edit_screen.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/pregame_seams.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/online/net_records.h"
#include "game/records/golfer_roster.h"
#include "game/records/user_bitmaps.h"
#include "support/png_image.h"
#include "sys/datafolders.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/image_button.h"
#include "ui/controls/message_box.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui_display_fixture.h"
#include "support/scratch_program.h"

namespace edittest {

inline std::vector<std::string> gMessages;

// A game whose mode the test chooses.
class ModeGame : public GameModeBase {
 public:
  explicit ModeGame(uint16_t mode) : mode_(mode) {}
  uint16_t GetGameMode(uint32_t) override { return mode_; }
  uint16_t mode_;
};

class EditorTest : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    SetLanguage(1);
    ASSERT_EQ(JW_GetAppFolderSpec(&gProgramFolderSpec), 0);
    players_ = testsupport::WrittenBelowProgramDrive("EditorPlayers." + std::to_string(getpid()));
    std::filesystem::remove_all(players_);
    std::filesystem::create_directories(players_);
    gPlayersSpec = gProgramFolderSpec;
    JW_AppendFolder(&gPlayersSpec, players_.filename().c_str());
    gUserBitmapList.Build();
    InitBuiltInGolfers();
    InstallPlayerServices();
    GolferRoster = BuiltInGolferTable();
    for (int i : {3, 15, 20}) GolferRoster.golferInfo[i].installed = 1;
    SetPreGameServices(nullptr);
    gMessages.clear();
    // Every small message is answered with its first button and kept.
    SetModalIdleStep([] {
      if (auto *box = dynamic_cast<GameMessageBox *>(gCurrentScreen)) {
        gMessages.push_back(box->message_ ? box->message_ : "");
        box->EndDialog(0);
      }
      return 0;
    });
    gNetPlayerName[0] = '\0';
    Use(new GameModeBase);
  }
  void TearDown() override {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    DeleteMenuLight();
    TakeClicks();
    SetModalIdleStep(nullptr);
    if (gCurrentPlayer == gEditGolferPlayer) SetCurrentPlayer(nullptr);
    delete gEditGolferPlayer;
    gEditGolferPlayer = nullptr;
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gNetPlayerName[0] = '\0';
    gUserBitmapList = UserBitmapList{};
    std::filesystem::remove_all(players_);
    FreeAllStrings();
    uitest::OnDisplay::TearDown();
  }
  void Use(GameModeBase *game) {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    delete gCurrentGame;
    gCurrentGame = game;
  }
  // A golfer of the player's own with its three files.
  static void MakeGolfer(const char *name, uint8_t level = 1) {
    ASSERT_EQ(CreateGolferProfiles(name), 0);
    for (uint32_t kind : {0u, kProfileKindNetwork, kProfileKindTour}) {
      GolfPlayer p;
      ASSERT_EQ(LoadGolferProfile(&p, name, kind), 0);
      p.record.SetLevel(level);
      p.record.golferIndex = 3;
      ASSERT_EQ(SaveGolferProfile(&p), 0);
    }
  }
  static GolferEditScreen *Edit(const char *name) {
    OpenGolferEditor(name, 0);
    return gGolferEditScreen;
  }
  static void Name(const char *name) { gGolferNameBox->SetText(name); }
  // One step of a row: forward, or back as a right click gives it.
  static void Step(int row, bool back = false) {
    DialogChoiceButton *b = gGolferOptionRows[row];
    b->rightButton_ = back ? 1 : 0;
    b->Cycle();
  }
  static int32_t Shown(int row) { return static_cast<int32_t>(gGolferOptionRows[row]->GetIndex()); }
  static bool Enabled(UiControl *c) { return (c->Flags() & kUiEnabled) != 0; }
  // The file names in the players folder.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(players_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::unique_ptr<GolfPlayer> Load(const char *name, uint32_t kind = 0) {
    auto p = std::make_unique<GolfPlayer>();
    EXPECT_EQ(LoadGolferProfile(p.get(), name, kind), 0) << name << " kind " << kind;
    return p;
  }
  static testsupport::RgbImage PageImage() {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, 600, w->pitch / 2);
  }
  std::filesystem::path players_;
};

}  // namespace edittest
