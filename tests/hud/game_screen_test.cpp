// The in-game screen on the real pages of the software renderer, built from
// the interface archive and fonts the data tool wrote: the HUD art table,
// the panel bases, the HUD bar and the screen's life through a round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "hud_test_start.h"
#include "app/winmain.h"
#include "audio/sound_object.h"
#include "support/sound_recorder.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "gfx/font/fnp.h"
#include "hud/game_panel.h"
#include "hud/game_screen.h"
#include "hud/chat/chat_panel.h"
#include "hud/game_view.h"
#include "hud/hud_art.h"
#include "hud/hud_bar.h"
#include "hud/wind_panel.h"
#include "pack/pack.h"
#include "support/golf_harness.h"
#include "support/png_image.h"
#include "sys/golf_prefs.h"
#include "sys/pending.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "uiart/ui_archive.h"

namespace {

constexpr uint16_t kGrey = 0x39E7;

const uint16_t *Pixels(int page) {
  return reinterpret_cast<const uint16_t *>(JW_GetImagePixels(gPageWorlds[page].window));
}
uint16_t *MutablePixels(int page) { return reinterpret_cast<uint16_t *>(JW_GetImagePixels(gPageWorlds[page].window)); }

// Counts what the factories made and answers the bar's questions.
struct Made {
  int chat = 0, clock = 0, holeInfo = 0, icons = 0, kind7 = 0, meterKeys = 0, settingsFired = 0, rangeFired = 0;
  int32_t listOpen = 0, calibration = 0, exchangeReady = 0;
  bool withMeter = false, withMenus = false;
} gMade;

// A plain control standing for a piece built elsewhere.
class Piece : public UiControl {
 public:
  explicit Piece(int *counter = nullptr) : UiControl(kUiEnabled | kUiShown, 0, 0, 0, nullptr) {
    if (counter) ++*counter;
  }
  void Draw(int32_t) override { ++draws; }
  int draws = 0;
};

GameScreenParts CountingParts() {
  GameScreenParts p{};
  p.chatPanel = [] { return static_cast<UiControl *>(new Piece(&gMade.chat)); };
  p.shotClock = [] { return static_cast<UiControl *>(new Piece(&gMade.clock)); };
  p.holeInfo = [] { return static_cast<UiControl *>(new Piece(&gMade.holeInfo)); };
  p.iconButton = [](HudBar *, int32_t kind) {
    gMade.kind7 += kind == 7;
    return static_cast<UiControl *>(new Piece(&gMade.icons));
  };
  p.swingMeter = [](HudBar *bar) -> UiControl * {
    if (!gMade.withMeter) return nullptr;
    auto *meter = new Piece;
    meter->SetRect(300, 400, 400, 500);
    bar->AddChild(meter);
    return meter;
  };
  p.settingsMenu = [](HudBar *) -> UiControl * { return gMade.withMenus ? new Piece : nullptr; };
  p.rangeLieMenu = [](HudBar *) -> UiControl * { return gMade.withMenus ? new Piece : nullptr; };
  p.settingsListOpen = [](UiControl *) { return gMade.listOpen; };
  p.fireSettingsList = [](UiControl *) { ++gMade.settingsFired; };
  p.fireRangeLieMenu = [](UiControl *) { ++gMade.rangeFired; };
  p.meterKey = [](UiControl *, uint32_t) { ++gMade.meterKeys; };
  p.calibrationUp = [] { return gMade.calibration; };
  p.internetShotExchangeReady = [] { return gMade.exchangeReady; };
  return p;
}

// The program folder's data, the display started, the game texts loaded and
// the counting factories installed.
void StartWithSampleData(GameScreenParts &parts) {
  StartHudDisplay();
  gMade = {};
  parts = CountingParts();
}

class ModeGame : public GameModeBase {
 public:
  uint16_t GetGameMode(uint32_t) override { return mode; }
  uint16_t mode = 0;
};

class GameScreenTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartWithSampleData(parts_);
    SetGameScreenParts(&parts_);
    game_ = new ModeGame;
    gCurrentGame = game_;
    gCurrentScreen = nullptr;
    for (int page : {gWorkPage, gSparePage, gBackgroundPage}) dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, kGrey);
  }
  void TearDown() override {
    TearDownGameScreen();
    delete game_;
    gCurrentGame = nullptr;
    SetCurrentPlayer(nullptr);
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  // A local person on turn.
  void LocalPlayer(bool human) {
    GolfPlayer *p = game_->playerGroup->GetPlayer(0);
    p->record.flags = kGolferInUse | (human ? uint32_t(kGolferSelected) : 0u);
    SetCurrentPlayer(p);
  }
  GameScreenParts parts_{};
  ModeGame *game_ = nullptr;
};

// ---- the art table ---------------------------------------------------------------------------------

TEST_F(GameScreenTest, FirstEntryLoadsTheArtAndBuildsHiddenAndDisabled) {
  EnterGameScreen();
  ASSERT_NE(gGameScreen, nullptr);
  EXPECT_EQ(gCurrentScreen, gGameScreen);
  for (int n = 0; n < kHudArtCount; ++n) EXPECT_NE(GetHudArt(n), 0) << n;
  EXPECT_EQ(JW_MemGetHandleSize(GetHudArt(kHudArtWorkSlot)), kHudArtWorkBytes);
  EXPECT_EQ(GetHudArtFile(kHudArtWorkSlot), nullptr);
  EXPECT_EQ(GetHudArt(kHudArtCount), 0);
  EXPECT_EQ(GetHudArt(-1), 0);
  EXPECT_TRUE(gHudShown && gHudInputEnabled && gChatLinesShown);
  ASSERT_NE(gHudBar, nullptr);
  EXPECT_NE(gWindPanel, nullptr);
  for (uint32_t i = 0; i < gGameScreen->ControlCount(); ++i)
    EXPECT_EQ(gGameScreen->ControlAt(i)->Flags() & (kUiShown | kUiEnabled), 0u) << i;
  ASSERT_NE(gTextStrips[0], nullptr);
  EXPECT_EQ(gTextStrips[0]->width, 800);

  // The next hole only resets and redraws: the same objects stay.
  HudBar *bar = gHudBar;
  UiScreen *screen = gGameScreen;
  EnterGameScreen();
  EXPECT_EQ(gHudBar, bar);
  EXPECT_EQ(gGameScreen, screen);
  EXPECT_EQ(gMade.holeInfo, 1);

  TearDownGameScreen();
  EXPECT_EQ(gGameScreen, nullptr);
  EXPECT_EQ(gHudBar, nullptr);
  EXPECT_EQ(gWindPanel, nullptr);
  EXPECT_EQ(gCurrentScreen, nullptr);
  for (int n = 0; n < kHudArtCount; ++n) EXPECT_EQ(GetHudArt(n), 0) << n;
  EXPECT_EQ(gTextStrips[0], nullptr);
  // The next round builds anew.
  EnterGameScreen();
  EXPECT_NE(gHudBar, nullptr);
  EXPECT_EQ(gMade.holeInfo, 2);
}

// A program folder whose interface archive lacks one file, and whose game
// texts give the error text.
class MissingArt : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MEM_pools[0]) {
      ASSERT_GT(MEM_initdefault(), 0);
    }
    dir_ = std::filesystem::temp_directory_path() / ("qrl_hudart_" + std::to_string(PLAT_GetProcessId()));
    std::filesystem::remove_all(dir_);
    for (const char *d : {"MENUS", "FONTS", "UI", "UI640", "UI800", "UI1280"})
      std::filesystem::create_directories(dir_ / "DATA" / d);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, dir_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
  }
  void TearDown() override {
    FreeAllStrings();
    gLanguageId = 0;
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    std::filesystem::remove_all(dir_);
  }
  void Write(const char *missing, const std::string &text) {
    std::vector<ArchiveMember> members = UiArchiveBaseMembers(UiArtFolders()[1]);
    std::erase_if(members, [&](const ArchiveMember &m) { return m.name == missing; });
    std::string error;
    ASSERT_TRUE(WriteArchiveFile(dir_ / "DATA" / "UI800" / "ui.viv", ArchiveForm::kFull, members, error)) << error;
    std::ofstream(dir_ / "DATA" / "MENUS" / "GameText.dat") << "sGameUILoadErrorString|0|1|" << text << "\n";
    ASSERT_EQ(SetUpDataFolders(), 0);
    FreeAllStrings();
    gLanguageId = 0;
    SetLanguage(1);
    gDisplayModeIndex = 1;
  }
  std::filesystem::path dir_;
};

TEST_F(MissingArt, AnyMissingFileEndsTheProgramWithTheFormattedText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char *missing, *text, *shown;
  } cases[] = {
      {"mcalib.fsh", "No %s here", "No mcalib.fsh here"},  // a slot no one reads
      {"pmback98.fsh", "No %s here", "No pmback98.fsh here"},
      // A text whose conversions differ is not used as the format.
      {"swball.fsh", "%d%n", "The interface file swball.fsh could not be loaded."},
  };
  for (const Case &c : cases) {
    Write(c.missing, c.text);
    EXPECT_EXIT(InitGameScreen(), ::testing::ExitedWithCode(1), c.shown) << c.missing;
  }
}

// ---- geometry ------------------------------------------------------------------------------------------

TEST(HudGeometry, StripAndArtByMode) {
  struct Case {
    int32_t width, height, mode, stripTop, artLeft, artTop;
  } cases[] = {
      {800, 600, 1, 570, 44, 414},
      {640, 480, 0, 456, 35, 331},
  };
  for (const Case &c : cases) {
    int32_t left = 0, top = 0;
    HudBarArtOrigin(c.width, c.height, c.mode, &left, &top);
    EXPECT_EQ(left, c.artLeft) << c.width;
    EXPECT_EQ(top, c.artTop) << c.width;
    EXPECT_EQ(HudStripTop(c.height), c.stripTop) << c.width;
  }
}

TEST_F(GameScreenTest, TheBarDarkensTheStripAndDrawsItsArt) {
  EnterGameScreen();
  HudBar &bar = *gHudBar;
  EXPECT_EQ(bar.stripRect.left, 0);
  EXPECT_EQ(bar.stripRect.top, 570);
  EXPECT_EQ(bar.stripRect.right, 800);
  EXPECT_EQ(bar.stripRect.bottom, 600);
  EXPECT_EQ(bar.artRect.left, 44);
  EXPECT_EQ(bar.artRect.top, 414);
  EXPECT_EQ(bar.artRect.right, 800);
  EXPECT_EQ(bar.artRect.bottom, 600);
  bar.SetShown(1, 0);
  // Without wind the panel is hidden: only the lower 60 % of the art is refreshed.
  game_->SetWindSetting(0);
  bar.DrawBar(0);
  EXPECT_EQ(bar.artRect.top, 414 + static_cast<int>(186 * 0.4));
  // The strip is darker than the grey it was; far above the bar nothing changed.
  const uint16_t strip = Pixels(gWorkPage)[585 * 800 + 20];
  EXPECT_LT(strip & 0x1F, kGrey & 0x1F);
  EXPECT_EQ(Pixels(gWorkPage)[100 * 800 + 400], kGrey);
  // The console band of the art covers the bottom right.
  EXPECT_NE(Pixels(gWorkPage)[595 * 800 + 700], Pixels(gWorkPage)[595 * 800 + 20]);
}

// ---- the panels ---------------------------------------------------------------------------------------

// Panels over a frame of the spin buttons' art: a ring on transparent corners.
template <typename Base>
class TestPanel : public Base {
 public:
  explicit TestPanel(SHAPE *art) : Base(0), art_(art) {}
  SHAPE *GetStateShape(uint32_t) override { return art_; }
  void OnClick() override { ++clicks; }
  int clicks = 0;

 private:
  SHAPE *art_;
};
class PanelOnArt : public TestPanel<GamePanel> {
 public:
  using TestPanel<GamePanel>::TestPanel;
};
class ButtonOnArt : public TestPanel<GameButton> {
 public:
  using TestPanel<GameButton>::TestPanel;
  void Place(int32_t &x, int32_t &y) override { anchorX = x, anchorY = y; }
};

class PanelTest : public GameScreenTest {
 protected:
  void SetUp() override {
    GameScreenTest::SetUp();
    RecordSounds();
    EnterGameScreen();
    ASSERT_NE(GetHudArtFile(20), nullptr);
    ASSERT_EQ(GetHudArtFile(20)->GetFrameShape(1, &art_, 0, 1), 0);
    ASSERT_EQ(BrushLock(&art_), 0);
    w_ = art_.width, h_ = art_.height;
  }
  void TearDown() override {
    BrushFree(&art_);
    GameScreenTest::TearDown();
  }
  Brush art_{};
  int w_ = 0, h_ = 0;
};

TEST_F(PanelTest, PressesFollowTheArtForPanelsAndTheRectangleForButtons) {
  PanelOnArt panel(art_.image);
  panel.SetRect(100, 100, 100 + w_, 100 + h_);
  ButtonOnArt button(art_.image);
  int32_t x = 300 + art_.anchorX, y = 100 + art_.anchorY;
  button.Place(x, y);
  button.SetRect(300, 100, 300 + w_, 100 + h_);
  // The corner is transparent, the middle of the ring's band opaque.
  EXPECT_EQ(panel.OnMouseDown(100, 100, 1), 0);
  EXPECT_EQ(panel.OnMouseDown(100 + w_ / 2, 100 + 1, 1), 1);
  EXPECT_EQ(button.OnMouseDown(300, 100, 1), 1);
  // A swing turns the buttons off, not the panels.
  gHudInputEnabled = 0;
  EXPECT_EQ(button.OnMouseDown(300, 100, 1), 0);
  EXPECT_EQ(panel.OnMouseDown(100 + w_ / 2, 101, 1), 1);
  gHudInputEnabled = 1;
  // In a game with a turn order the waiting states make panels unusable.
  game_->SetNetworkGame(1);
  for (uint32_t state : {0x70Au, 0x723u, 0x70Du}) {
    gGolfState = state;
    EXPECT_EQ(panel.IsUsable(), state == 0x70D) << std::hex << state;
  }
  gGolfState = 0;
}

TEST_F(PanelTest, AReleaseClicksOnlyWithTheFocusAndSoundsOnlyWithBothPreferences) {
  PanelOnArt panel(art_.image);
  panel.SetRect(100, 100, 100 + w_, 100 + h_);
  const int32_t x = 100 + w_ / 2, y = 101;
  EXPECT_EQ(panel.OnMouseUp(x, y, 0), 0);  // no focus
  EXPECT_EQ(panel.clicks, 0);
  struct Case {
    int game, menu;
    bool sound;
  } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}};
  for (const Case &c : cases) {
    gGolfPrefs.SetGameSounds(c.game);
    gGolfPrefs.SetMenuSounds(c.menu);
    SoundPlayLog().clear();
    panel.SetFocus(1);
    EXPECT_EQ(panel.OnMouseUp(x, y, 0), 1);
    EXPECT_EQ(!SoundPlayLog().empty(), c.sound) << c.game << c.menu;
  }
  EXPECT_EQ(panel.clicks, 3);
}

TEST_F(PanelTest, AnEraseRestoresOnlyTheCoveredPixels) {
  // A patterned background and a different drawing page.
  uint16_t *background = MutablePixels(gBackgroundPage);
  for (int i = 0; i < 800 * 600; ++i) background[i] = static_cast<uint16_t>(static_cast<uint32_t>(i) * 7919u);
  dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, 0xFFFF);
  PanelOnArt panel(art_.image);
  panel.Erase(0);  // never drawn: nothing happens
  for (int i = 0; i < 800 * 600; ++i) ASSERT_EQ(Pixels(gWorkPage)[i], 0xFFFF);
  panel.SetRect(100, 100, 100 + w_, 100 + h_);
  panel.Erase(0);  // no art drawn yet
  EXPECT_EQ(Pixels(gWorkPage)[(100 + h_ / 2) * 800 + 100 + w_ / 2], 0xFFFF);
  panel.eraseMask = art_.image;
  panel.Erase(0);
  const uint8_t *bits = art_.image->data();
  int restored = 0, kept = 0;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const int at = (100 + y) * 800 + 100 + x;
      if (bits[y * w_ + x] == 255) {
        EXPECT_EQ(Pixels(gWorkPage)[at], 0xFFFF);
        ++kept;
      } else {
        EXPECT_EQ(Pixels(gWorkPage)[at], background[at]);
        ++restored;
      }
    }
  EXPECT_GT(restored, 0);
  EXPECT_GT(kept, 0);
  EXPECT_EQ(Pixels(gWorkPage)[99 * 800 + 100], 0xFFFF);
}

// ---- panels made with the screen ---------------------------------------------------------------------

TEST_F(GameScreenTest, ChatAndShotClockOnlyWhenTheGameAsksForThem) {
  struct Case {
    uint32_t network;
    int players;
    bool clockOption;
    uint16_t mode;
    int32_t exchange;
    int chat, clock;
  } cases[] = {
      {0, 2, false, 0, 0, 0, 0},  // no turn order: no chat
      {1, 1, false, 0, 0, 0, 0},  // one player: no chat
      {1, 2, false, 0, 0, 1, 0},
      {0, 1, true, 0, 0, 0, 1},   // the shot-clock option
      {1, 1, false, 6, 1, 0, 1},  // the Internet modes turn it on
      {1, 1, false, 7, 1, 0, 1},
      {1, 1, false, 7, 0, 0, 0},  // ... only with their exchange ready
      {1, 1, false, 5, 1, 0, 0},
  };
  for (const Case &c : cases) {
    gMade = {};
    gMade.exchangeReady = c.exchange;
    game_->SetNetworkGame(c.network);
    game_->mode = c.mode;
    game_->SetShotClockOn(c.clockOption);
    for (int i = 0; i < kGroupPlayers; ++i)
      game_->playerGroup->GetPlayer(i)->record.flags = i < c.players ? uint32_t(kGolferInUse) : 0u;
    EnterGameScreen();
    ASSERT_NE(gGameScreen, nullptr);
    EXPECT_EQ(gGamePanelSet.withInfo, 1u);
    EXPECT_EQ(gGamePanelSet.withChat, 1u);
    EXPECT_EQ(gMade.chat, c.chat) << c.network << c.players << c.mode;
    EXPECT_EQ(gMade.clock, c.clock) << c.network << c.players << c.mode;
    EXPECT_EQ(gChatPanel != nullptr, c.chat == 1);
    TearDownGameScreen();
  }
}

// A line the game closed under the player's typing (a shot, a dialog)
// opens again when play comes back to the in-game screen; one the player
// closed stays closed.
TEST_F(GameScreenTest, EnteringTheScreenReopensAChatLineTheGameClosed) {
  parts_.chatPanel = MakeChatPanel;
  parts_.closeChatInput = [](UiControl *chat) { static_cast<MessagePanel *>(chat)->CloseInputLine(); };
  parts_.resetChatLines = [](UiControl *chat) { static_cast<MessagePanel *>(chat)->ResetLines(); };
  parts_.reopenChatInput = [](UiControl *chat) { static_cast<MessagePanel *>(chat)->ReopenInputLine(); };
  game_->SetNetworkGame(1);
  for (int i = 0; i < 2; ++i) game_->playerGroup->GetPlayer(i)->record.flags = kGolferInUse | kGolferSelected;
  SetCurrentPlayer(game_->playerGroup->GetPlayer(0));
  EnterGameScreen();
  ASSERT_NE(gChatMessagePanel, nullptr);
  gChatMessagePanel->OpenInput(true);
  ASSERT_EQ(gChatInputOpen, 1u);
  gChatMessagePanel->CloseInputLine();  // as a shot starts
  EXPECT_EQ(gChatInputOpen, 0u);
  EnterGameScreen();
  EXPECT_EQ(gChatInputOpen, 1u);
  EXPECT_EQ(gChatInputWasOpen, 0u);
  gChatMessagePanel->OpenInput(false);  // the player's Esc
  EnterGameScreen();
  EXPECT_EQ(gChatInputOpen, 0u);
}

TEST_F(GameScreenTest, NoKind7IconInPracticeAndOnTheRange) {
  for (uint16_t mode : {0, 1, 8, 11}) {
    gMade = {};
    game_->mode = mode;
    EnterGameScreen();
    EXPECT_EQ(gMade.kind7, mode == 1 || mode == 11 ? 0 : 1) << mode;
    TearDownGameScreen();
  }
}

// ---- the bar's input ---------------------------------------------------------------------------------

TEST_F(GameScreenTest, SpaceAndEnterReachTheMeterAndMenusThroughTheBar) {
  gMade.withMeter = gMade.withMenus = true;
  EnterGameScreen();
  HudBar &bar = *gHudBar;
  gGameScreen->ShowAllControls(1);
  gGameScreen->EnableAllControls(1);
  bar.meter->SetEnabled(1, 0);
  bar.meter->SetShown(1, 0);
  // Space goes to the meter only with the settings list closed.
  EXPECT_EQ(bar.OnKeyDown(32), 1);
  EXPECT_EQ(gMade.meterKeys, 1);
  gMade.listOpen = 1;
  bar.OnKeyDown(32);
  EXPECT_EQ(gMade.meterKeys, 1);
  // Enter with the list open: the list's entry, or the range lie menu when
  // it is shown and has the focus.
  EXPECT_EQ(bar.OnKeyDown(13), 1);
  EXPECT_EQ(gMade.settingsFired, 1);
  bar.rangeLieMenu->SetFlagBits(kUiFocused, 1);
  EXPECT_EQ(bar.OnKeyDown(13), 1);
  EXPECT_EQ(gMade.rangeFired, 1);
  // Without the settings menu Space is the children's.
  gMade.listOpen = 0;
  bar.settingsMenu = nullptr;
  bar.OnKeyDown(32);
  EXPECT_EQ(gMade.meterKeys, 1);
}

TEST_F(GameScreenTest, TheStripIsClaimedForALocalPersonsTurn) {
  gMade.withMeter = true;
  EnterGameScreen();
  HudBar &bar = *gHudBar;
  struct Case {
    bool human;
    uint32_t network;
    int32_t calibration;
    int x, y;
    bool claimed;
  } cases[] = {
      {true, 0, 0, 10, 590, true},    // on the strip
      {false, 0, 0, 10, 590, false},  // a computer golfer's turn
      {true, 0, 1, 10, 590, false},   // under a calibration screen
      {true, 0, 1, 350, 450, true},   // ... the meter is still the bar's
      {true, 0, 0, 10, 100, false},   // above the bar
  };
  for (const Case &c : cases) {
    LocalPlayer(c.human);
    game_->SetNetworkGame(c.network);
    gMade.calibration = c.calibration;
    EXPECT_EQ(bar.PointOnBar(c.x, c.y), c.claimed) << c.human << c.calibration << " " << c.x << "," << c.y;
    EXPECT_EQ(bar.OnMouseDown(c.x, c.y, 1) != 0, c.claimed);
  }
}

TEST_F(GameScreenTest, ABakedBarDrawsOnlyItsChildren) {
  gMade.withMenus = true;
  EnterGameScreen();
  HudBar &bar = *gHudBar;
  bar.SetShown(1, 0);
  auto *menu = static_cast<Piece *>(bar.settingsMenu);
  bar.SetValue(1);
  bar.Draw(0);
  EXPECT_EQ(Pixels(gWorkPage)[590 * 800 + 10], kGrey);  // no strip
  EXPECT_EQ(menu->draws, 1);
  bar.SetValue(0);
  bar.Draw(0);
  EXPECT_NE(Pixels(gWorkPage)[590 * 800 + 10], kGrey);
  EXPECT_EQ(menu->draws, 2);
  // Hidden, or while the shot plays, nothing draws.
  gHudOverlayFlag = 0;
  bar.Draw(0);
  gHudOverlayFlag = 1;
  EXPECT_EQ(menu->draws, 2);
}

TEST_F(GameScreenTest, TheMasksKeepTheHudOutOfThePagesColours) {
  EnterGameScreen();
  HudBar &bar = *gHudBar;
  bar.SetShown(1, 0);
  bar.SaveBackground(&gPageWorlds[gWorkPage], 0);
  const PageMask &mask = HudPageMask(&gPageWorlds[gWorkPage]);
  ASSERT_EQ(mask.width, 800);
  // The art's console band at the bottom right is opaque in the mask;
  // nothing outside the art was written.
  EXPECT_NE(mask.art[595 * 800 + 700], 255);
  EXPECT_EQ(mask.art[100 * 800 + 10], 255);
  bar.RestoreBackground();
  EXPECT_EQ(mask.cells[590 * 800 + 10] & 0x8000, 0x8000);
  EXPECT_EQ(mask.cells[500 * 800 + 10] & 0x8000, 0);
  // The page's own pixels keep their colour.
  EXPECT_EQ(Pixels(gWorkPage)[590 * 800 + 10], kGrey);
}

TEST(BlitClipped8, ClipsAtEveryEdgeAndSkipsZeroInTransparentMode) {
  const uint8_t block[4] = {0, 1, 2, 3};  // 2 x 2
  struct Case {
    int x, y, mode;
    std::vector<uint8_t> want;  // a 3 x 3 destination of 9s
  } cases[] = {
      {0, 0, 0, {0, 1, 9, 2, 3, 9, 9, 9, 9}},
      {0, 0, 1, {9, 1, 9, 2, 3, 9, 9, 9, 9}},
      {-1, -1, 0, {3, 9, 9, 9, 9, 9, 9, 9, 9}},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> d(9, 9);
    JW_BlitClipped8(block, 2, 2, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), d.data(), 3, 3, c.mode);
    EXPECT_EQ(d, c.want) << c.x << "," << c.y << " mode " << c.mode;
  }
}

}  // namespace

// ---- through a harness round ------------------------------------------------------------------------

namespace {

class HarnessRound : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    harness_.emplace();
    StartWithSampleData(parts_);
    SetGameScreenParts(&parts_);
    gCurrentScreen = nullptr;
    // The program answers for the in-game screen; the rest is the harness's.
    ForwardToProgram(*harness_, {FlowCall::kInGameScreenExists, FlowCall::kEnterInGameScreen,
                                 FlowCall::kMakeInGameScreenCurrent, FlowCall::kTearDownInGameScreen});
  }
  void TearDown() override {
    TearDownGameScreen();
    // The display goes before the harness takes the program's windows away.
    JW_DisposeDisplay();
    StopRenderer();
    harness_.reset();
    FreeFontSet();
    FreeAllStrings();
    SetGameScreenParts(nullptr);
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    dtest::Display::TearDown();
  }
  std::optional<GolfHarness> harness_;
  GameScreenParts parts_{};
};

TEST_F(HarnessRound, TheScreenIsBuiltOncePerRoundAndTornDownAtItsEnd) {
  std::vector<bool> builtBefore;
  std::vector<uint32_t> shownAfterFirst;
  harness_->onCall = [&](FlowCall call) {
    if (call == FlowCall::kEnterInGameScreen) builtBefore.push_back(gGameScreen != nullptr);
    // The flow shows the panels it needs after the first entry.
    if (call == FlowCall::kPresent && gGameScreen && shownAfterFirst.empty())
      for (uint32_t i = 0; i < gGameScreen->ControlCount(); ++i)
        shownAfterFirst.push_back(gGameScreen->ControlAt(i)->Flags() & (kUiShown | kUiEnabled));
  };
  ClearNotBuiltLog();
  for (int round = 1; round <= 2; ++round) {
    HarnessMode *game = harness_->NewGame(2, 1);
    game->StartGame();
    harness_->Pump();
    EXPECT_EQ(game->roundEnds, 1);
    EXPECT_EQ(gGameScreen, nullptr) << round;
    EXPECT_EQ(gHudBar, nullptr) << round;
    EXPECT_EQ(GetHudArt(9), 0) << round;
    EXPECT_EQ(gMade.holeInfo, round);  // one build a round
  }
  ASSERT_GE(builtBefore.size(), 4u);
  EXPECT_FALSE(builtBefore.front());
  EXPECT_GE(std::count(builtBefore.begin(), builtBefore.end(), true), 2);
  ASSERT_FALSE(shownAfterFirst.empty());
  for (uint32_t flags : shownAfterFirst) EXPECT_EQ(flags, 0u);
  for (const std::string &name : NotBuiltLog())
    for (FlowCall call : harness_->forwarded) EXPECT_NE(name, FlowCallName(call));
}

}  // namespace

// ---- the picture ----------------------------------------------------------------------------------------

namespace {

int RunRenderHole(const std::string &arguments) {
  const std::string command = std::string(RENDER_HOLE_TOOL) + " " + arguments + " > /dev/null 2>&1";
  return std::system(command.c_str());
}

// Pixels of a saturated magenta (red and blue full, little green): what a
// translucent colour that overflowed the 2-D blend turns into. No art of the
// in-game screen is that colour.
int OverflowedPixels(const testsupport::RgbImage &picture) {
  int n = 0;
  for (size_t k = 0; k + 2 < picture.rgb.size(); k += 3)
    n += picture.rgb[k] > 200 && picture.rgb[k + 1] < 64 && picture.rgb[k + 2] > 200;
  return n;
}

// render_hole --hud: the first tee of the sample course rendered, the ball
// on the tee and the in-game screen over it (the darkened strip, the bar
// art, the wind panel, the swing meter at address, the tee shot's aim arrow
// and ribbon), in both small display sizes, matches the reviewed pictures;
// at 800 x 600 a swing stopped at 1500 and 2800 ms gives the reviewed frames
// at its power mark, at its accuracy mark, with the ball in flight and with
// the ball at rest, and the aim's putt frame (grid, disc, arrow) and its
// information box match theirs, a click on the settings icon gives the
// frame with the settings menu open over the view, a person's shot setup
// (the shorter-club arrow clicked, the shot-type list on row 5, the draw
// button held to the side limit) gives the reviewed pages, and once the ball rests
// the after-shot menu opens over the hole, then the result banners (a lie,
// a length, a score name, a two-line skins win) over it match theirs.
// The references are redrawn with
// QRL_UPDATE_REFERENCES=1 build-test/tests/test_hud --gtest_filter='HudPicture.*'
TEST(HudPicture, TheFirstTeeWithTheHudMatchesTheReviewedPictures) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  const auto dir = std::filesystem::temp_directory_path() / ("qrl_hudpic_" + std::to_string(PLAT_GetProcessId()));
  std::filesystem::create_directories(dir);
  for (const char *size : {"800", "640"}) {
    const auto file = dir / ("hud_" + std::string(size) + ".png");
    const bool swing = std::string(size) == "800";
    ASSERT_EQ(RunRenderHole("--hud --size " + std::string(size) + (swing ? " --swing 1500,2800 --aim-frames --menu --shot-setup --after-shot" : "") + " --out " +
                            file.string()),
              0)
        << size;
    std::vector<std::pair<std::string, std::string>> pictures{{file.string(), "hud_" + std::string(size) + ".png"}};
    if (swing) {
      const std::string stem = (dir / "hud_800").string();
      pictures.push_back({stem + "-power.png", "hud_swing_power_800.png"});
      pictures.push_back({stem + "-accuracy.png", "hud_swing_accuracy_800.png"});
      pictures.push_back({stem + "-flight.png", "hud_swing_flight_800.png"});
      pictures.push_back({stem + "-rest.png", "hud_swing_rest_800.png"});
      pictures.push_back({stem + "-putt.png", "hud_aim_putt_800.png"});
      pictures.push_back({stem + "-info.png", "hud_aim_info_800.png"});
      pictures.push_back({stem + "-menu.png", "hud_menu_800.png"});
      for (const char *page : {"shorter", "row5", "draw"})
        pictures.push_back({stem + "-" + page + ".png", "hud_shot_" + std::string(page) + "_800.png"});
      pictures.push_back({stem + "-after-shot.png", "hud_after_shot_800.png"});
      for (const char *banner : {"lie", "length", "score", "skins"})
        pictures.push_back({stem + "-banner-" + banner + ".png", "hud_banner_" + std::string(banner) + "_800.png"});
    }
    for (const auto &[made, name] : pictures) {
      testsupport::RgbImage picture;
      ASSERT_TRUE(testsupport::ReadPng(made, picture)) << made;
      EXPECT_EQ(picture.width, swing ? 800 : 640);
      EXPECT_EQ(OverflowedPixels(picture), 0) << name << ": the putt target's colours overflowed the blend";
      const auto match = testsupport::MatchReference(picture, std::string(HUD_TEST_SOURCE_DIR) + "/" + name, 40.0,
                                                     (dir / ("failed_" + name)).string());
      EXPECT_TRUE(match.matched) << name << ": " << match.message;
    }
  }
  EXPECT_NE(RunRenderHole("--hud --size 1024 --out " + (dir / "x.png").string()), 0);
  std::filesystem::remove_all(dir);
}

// render_hole --hud --ball-to-pin: a putt 18 feet from the pin at 640 x 480
// with the green reader up in the top right corner (its picture of the
// green with the cup, the ball, the aim mark and the three mode buttons,
// the lie line under it), and the page after its R, L and H keys (the
// ruler along the edges, the legend turned off, the blue-to-red ramp).
// The putt is on the 20-foot scale, whose point (6 yards along the aim
// line, where the putt's disc and target lie) is the cup under the
// flagstick; 20 feet up the green's slope would be just over that scale
// and put the disc on the 40-foot one's point, 20 feet past the pin.
TEST(HudPicture, TheGreenReaderOnAPuttMatchesTheReviewedPictures) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  const auto dir = std::filesystem::temp_directory_path() / ("qrl_greenpic_" + std::to_string(PLAT_GetProcessId()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "hud_green_640.png";
  ASSERT_EQ(RunRenderHole("--hud --size 640 --ball-to-pin 18 --keys --out " + file.string()), 0);
  const std::pair<std::string, std::string> pictures[] = {{file.string(), "hud_green_640.png"},
                                                          {(dir / "hud_green_640-keys.png").string(),
                                                           "hud_green_keys_640.png"}};
  for (const auto &[made, name] : pictures) {
    testsupport::RgbImage picture;
    ASSERT_TRUE(testsupport::ReadPng(made, picture)) << made;
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(OverflowedPixels(picture), 0) << name << ": the putt target's colours overflowed the blend";
    const auto match = testsupport::MatchReference(picture, std::string(HUD_TEST_SOURCE_DIR) + "/" + name, 40.0,
                                                   (dir / ("failed_" + name)).string());
    EXPECT_TRUE(match.matched) << name << ": " << match.message;
  }
  // The keys need the reader: without a distance they are refused.
  EXPECT_NE(RunRenderHole("--hud --size 640 --keys --out " + (dir / "x.png").string()), 0);
  std::filesystem::remove_all(dir);
}

// At a putt the disc stands on the aim point, which starts at the cup under
// the flagstick: drawn by its size rule (half a yard high, twice as wide as
// its art) it must look like the cup, 4.25 inches across, not a plate over
// the green. The flagstick's 3 yards give the scale at that distance; the
// disc is no wider than two cups and is still drawn.
TEST(HudPicture, TheDiscAtAPuttsAimPointIsTheSizeOfTheCup) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  const auto dir = std::filesystem::temp_directory_path() / ("qrl_hudcup_" + std::to_string(PLAT_GetProcessId()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "cup.png";
  ASSERT_EQ(RunRenderHole("--hud --size 800 --aim-frames --out " + file.string()), 0);
  testsupport::RgbImage picture;
  ASSERT_TRUE(testsupport::ReadPng((dir / "cup-putt.png").string(), picture));
  ASSERT_EQ(picture.width, 800);
  const auto white = [&](int x, int y) {
    const uint8_t *p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
    return std::min({p[0], p[1], p[2]}) >= 200 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) <= 40;
  };
  // The flagstick: the column with the longest upright run of white in the
  // view (above the bar).
  const int viewBottom = std::min(picture.height, 540);
  int pinX = -1, pinTop = 0, pinBottom = 0;
  for (int x = 0; x < picture.width; ++x)
    for (int y = 0, run = 0; y < viewBottom; ++y) {
      run = white(x, y) ? run + 1 : 0;
      if (run > pinBottom - pinTop) pinX = x, pinTop = y - run + 1, pinBottom = y + 1;
    }
  ASSERT_GE(pinX, 0);
  const double pixelsPerYard = (pinBottom - pinTop) / 3.0;
  ASSERT_GT(pixelsPerYard, 20.0) << "the flagstick stands " << pinBottom - pinTop << " px";
  // The disc: the widest row of white round the foot of the stick.
  int disc = 0;
  for (int y = std::max(0, pinBottom - 30); y < std::min(viewBottom, pinBottom + 30); ++y) {
    int left = pinX, right = pinX;
    if (!white(pinX, y)) continue;
    while (left > 0 && white(left - 1, y)) --left;
    while (right + 1 < picture.width && white(right + 1, y)) ++right;
    disc = std::max(disc, right - left + 1);
  }
  const double cup = 4.25 / 36.0 * pixelsPerYard;
  EXPECT_LE(disc, 2.0 * cup + 2.0) << "the disc is " << disc << " px across, the cup " << cup << " px";
  EXPECT_GE(disc, 0.5 * cup) << "the disc is " << disc << " px across, the cup " << cup << " px";
  std::filesystem::remove_all(dir);
}

}  // namespace
