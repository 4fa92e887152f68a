// One machine of a two-machine network game, for the tests that start it
// twice: the game library on the headless platform, scripted swings for
// this machine's own golfer, and the comm layer between the two.
//
//   net_golfer host <folder> <scenario>        listens, writes <folder>/port
//   net_golfer join <folder> <scenario> <port>
//
// Scenarios: "round" (nine holes of stroke play), "match" (nine holes of
// match play), "die" (match play; the joiner's process is killed at the
// start of its second turn), "stop" (stroke play; the joiner stops itself
// with SIGSTOP at the start of its second turn), "drop" (two holes of
// stroke play; each golfer's first shot rests in water and is dropped),
// "shootout" (a shoot-out of the two golfers, tied on its hole and its
// first chip-off by equal swings, settled by a second chip-off the joiner
// plays short), "vorn" (three holes of a VORN round, both golfers against
// one recorded professional whose pins and shots both machines download
// from the test service named in <folder>/vorn_host), "quit" (one hole of
// stroke play; the joiner quits as soon as its golfer's tee shot has come
// to rest, and the host, slow to go on, finds that shot's ball check and
// the joiner's leaving waiting together), "forge" (two holes of stroke
// play; while the host's golfer is on turn the joiner sends the network
// layer's own notices and the turn leader's messages as if they were its
// to send), "tree" (one hole of stroke play; each golfer's tee shot is
// aimed at a tree in front of the tee, which it meets), "chat" (one hole of
// stroke play with the chat panel on a
// started renderer page: the joiner types a line, sends a prepared phrase
// with Ctrl+c and forges an unterminated record under another name; each
// machine writes its page with the input line open or the lines received
// as <folder>/chat_input.<id>.png and chat_lines.<id>.png). Each machine writes
// what it saw into <folder>/result.<id>: the golf messages it took, its
// stroke table, the balls at rest and the objects each shot met, the shots
// replayed, the messages shown
// and the messages it sent (a shoot-out also: who is out, the standings,
// the chip-off messages and both balls after each shot), the messages it
// refused and how often its checkpoint was cleared.
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/display_setup.h"
#include "app/program_links.h"
#include "app/winmain.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golf_sync.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/modes/result_dialogs.h"
#include "game/modes/shootout_game.h"
#include "game/online/vorn_game.h"
#include "game/online/services/vorn_http.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/display.h"
#include "gfx/cora/libwindow.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/chat/chat_panel.h"
#include "hud/game_screen.h"
#include "hud/hud_bar.h"
#include "platform/registry_store.h"
#include "platform/winmsg.h"
#include "support/png_image.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#include "ui/game_text.h"
#include "support/golf_harness.h"
#include "support/sample_trees.h"
#include "support/comm_machine.h"
#include "support/scratch_program.h"
#include "sys/util/rand.h"

namespace {

constexpr int kHoles = 9;
constexpr auto kGameLimit = std::chrono::seconds(400);

std::vector<std::string> gShown;

struct Rest {
  uint16_t seat;
  Vec3 at;
};
std::vector<Rest> gRests;

// ---- the "drop" scenario ----------------------------------------------------------------------------
// The first hole's heavy rough is water until both golfers have dropped a
// ball, on both machines alike: the first shots come to rest in it (or on
// the cart path, a drop as well). The player's machine drops its golfer's
// ball and sends the point; the other places it there. The joiner also
// sends, for the host's golfer on turn, a gimme and a mulligan that no
// machine may take. Each machine notes where every shot of the first hole
// came to rest and where the ball lies as every after-shot there ends (the
// last hole's end is left out: the machine that finishes first leaves,
// which moves the other on).
namespace drop {

bool on = false;
constexpr int kHoles = 2;
std::vector<Rest> rested, placed;

void NoteRest() {
  if (gCurrentGame->courseSelection.currentHole == 0)
    rested.push_back({gCurrentGame->IndexOfPlayer(gCurrentPlayer), gShotRestPoint});
}

// After the golf message `id` was handled.
void AfterMessage(GameModeBase &game, uint32_t id, bool host) {
  static uint8_t holeWater = 0xFF;
  if (id == kGolfRemoteShot && !host && game.courseSelection.currentPlayer == 0) {
    static bool forged = false;
    if (!forged && gGameComm.sendToAll) {
      gGameComm.sendToAll(kGolfHoleOut, 0);
      gGameComm.sendToAll(kGolfTakeBackShot, 0);
    }
    forged = true;
  }
  const CourseSelection &cs = game.courseSelection;
  if (cs.currentHole != 0) return;
  if (id == kGolfAfterShotDone && gCurrentPlayer)
    placed.push_back({game.IndexOfPlayer(gCurrentPlayer), gCurrentPlayer->record.ballAnim.ball.position});
  if (id == kGolfHoleStart) {
    holeWater = gHoleWaterCode;
    gHoleWaterCode = kSurfHeavyRough;
  }
  if (id == kGolfAfterShotDone) {
    bool allPlayed = true;
    for (int seat = 0; seat < 2; ++seat) {
      uint32_t strokes = 0;
      game.playerGroup->players[seat]->record.GetHoleStrokes(cs.currentRound, cs.currentHole, &strokes, nullptr);
      allPlayed = allPlayed && strokes > 0;
    }
    if (allPlayed) gHoleWaterCode = holeWater;
  }
}

}  // namespace drop

// ---- the "tree" scenario ----------------------------------------------------------------------------
// Each machine's golfer drives from the tee at the base of a tree 60 to 180
// yards out, the one nearest the line to the pin; the turn stands the main
// view behind the ball facing it. Every shot's contacts are noted on both
// machines (in every scenario).
namespace tree {

bool on = false;
std::vector<std::string> hits;

bool Target(const Vec3 &from, const Vec3 &pin, Vec3 &out) {
  const Vec3 line = Vec3Normalize(Vec3{pin.x - from.x, pin.y - from.y, 0.0f});
  float best = 1.0e9f;
  for (int32_t r = 0; r < gTerrain.depth; ++r)
    for (int32_t c = 0; c < gTerrain.width; ++c) {
      if (!testsupport::IsTreeType(CellObjectAt(c, r))) continue;
      Vec3 base;
      CellToWorldPoint(base, c, r);
      const float dx = base.x - from.x, dy = base.y - from.y;
      const float along = dx * line.x + dy * line.y, aside = std::fabs(dx * line.y - dy * line.x);
      if (along < 60.0f || along > 180.0f || aside >= best) continue;
      best = aside;
      out = {base.x, base.y, TerrainHeightAt(base.x, base.y)};
    }
  return best < 1.0e9f;
}

// At this machine's golfer's turn on the tee.
void AimTeeShot(GolfHarness &harness) {
  GolfPlayer *player = gCurrentPlayer;
  if (!gCurrentGame || !player || !gCurrentGame->IsLocalPlayersTurn()) return;
  const BallState &ball = player->record.ballAnim.ball;
  if (static_cast<uint8_t>(ball.surfaceType << 4) != kSurfTee) return;
  Vec3 pin, aim;
  gCurrentGame->GetPinPosition(&pin);
  if (!Target(ball.position, pin, aim)) return;
  harness.nextAim = aim;
  gShotAimPoint = aim;
  if (gShotServices.turnMainViewToAim) gShotServices.turnMainViewToAim(0);
}

void NoteHits() {
  for (const ContactRecord &c : gLastShotLaunch.contacts) {
    if (c.objectCell < 0) continue;
    char text[120];
    std::snprintf(text, sizeof text, "%u %d %g %g %g %g", gCurrentGame->IndexOfPlayer(gCurrentPlayer), c.objectCell,
                  static_cast<double>(c.position.x), static_cast<double>(c.position.y),
                  static_cast<double>(c.position.z), static_cast<double>(c.flightTime));
    hits.emplace_back(text);
  }
}

}  // namespace tree

// ---- the shoot-out ----
// The standings shown (the winner's seat or -1), the chip-off messages,
// and both balls once each shot's resting place is checked, chip-offs
// included.
std::vector<int32_t> gStandings;
std::vector<uint32_t> gChipOffMessages;
std::vector<std::string> gBalls;

void NoteBalls(const GameModeBase &game) {
  std::string line;
  for (int i = 0; i < 2; ++i) {
    const BallState &b = game.playerGroup->players[i]->record.ballAnim.ball;
    char text[80];
    std::snprintf(text, sizeof text, " %d %g %g %g %u", i, static_cast<double>(b.position.x),
                  static_cast<double>(b.position.y), static_cast<double>(b.position.z), b.inCup);
    line += text;
  }
  gBalls.push_back(line);
}

std::string gFolder;
uint32_t gLocalId = 0;

// Waits until the other machine has written `file` (two minutes at most,
// however loaded the machine: the other then ended or is stuck, which its
// own result shows).
void AwaitFile(const std::filesystem::path &file) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!std::filesystem::exists(file)) std::fprintf(stderr, "waited two minutes for %s\n", file.c_str());
}

// The final standings stay up until the other machine shows its own, as
// two people reading them would. Closed at once, they end this machine's
// game, and its leaving (0x72a) can reach the other before that one has
// taken the last shot's shot-done: it would put out the golfer who left.
void AwaitOtherStandings() {
  namespace fs = std::filesystem;
  const fs::path folder(gFolder);
  std::ofstream(folder / ("standings." + std::to_string(gLocalId))) << "shown\n";
  const fs::path other = folder / ("standings." + std::to_string(gLocalId == 1 ? 2 : 1));
  AwaitFile(other);
}

// Both golfers swing alike, so they tie the hole and the first chip-off;
// in the second the joiner's golfer chips short. The standings dialog is
// closed as a person closes it.
void InstallShootout(GolfHarness &harness, bool host) {
  harness.swingScript = {{1.0f, 0}};
  gModeServices.showShootoutStandings = [](int32_t seat) {
    gStandings.push_back(seat);
    if (gCurrentGame && gCurrentGame->gameAborted) AwaitOtherStandings();
    CloseGameDialog();
  };
  gModeServices.showTimedGameMessage = [](uint32_t kind, const char *) { gChipOffMessages.push_back(kind); };
  static std::function<void(FlowCall)> inner;
  inner = harness.onCall;
  harness.onCall = [&harness, host](FlowCall call) {
    if (inner) inner(call);
    auto *game = dynamic_cast<ShootoutGame *>(gCurrentGame);
    static int chips = 0;
    if (call == FlowCall::kBeginTurn && game && game->chipOffState && game->IsLocalPlayersTurn())
      harness.swingScript = {{host || ++chips == 1 ? 1.0f : 0.6f, 0}};
  };
}

// ---- the chat ----
// The panel the program's in-game screen makes, on the renderer's work page
// at 800 x 600, fed by the program's own answer to the flow's chat call; the
// lines go out through the program's chat sends, over the comm layer.
namespace chat {

bool on = false;
MessagePanel *panel = nullptr;
int received = 0;
std::vector<std::string> lines;

bool OpenDisplay(const std::string &folder, const std::string &role, GolfHarness &harness) {
  if (!MEM_pools[0] && MEM_initdefault() <= 0) return false;
  REGSTORE_UseFile(folder + "/registry." + role + ".txt");
  gScreenWidth = 800, gScreenHeight = 600, gScreenDepth = 16;
  gScreenRect = {0, 0, 800, 600};
  gDisplayModeIndex = 1;
  gHardware3DMode = 0;
  gScreenUpdatesEnabled = 1;
  gWorkPage = 0, gSparePage = 1, gBackgroundPage = 2;
  CORA_displayrequest.flags = 0;
  CORA_displayrequest.width = 800;
  CORA_displayrequest.height = 600;
  CORA_displayrequest.defaultdepth = 16;
  CORA_displayrequest.depthbuffer = 0;
  CORA_displayrequest.pagecount = 2;
  SetAppActive();
  if (Setup3D(1, 0) != 1) return false;
  SetDisplayResolution(1, 0);
  ApplyDisplayMode(1, 2);
  if (!OpenGameDisplay(&gScreenRect, gScreenDepth)) return false;
  SetLanguage(1);
  LoadFontSet(&gFontsSpec);
  // A green view under the panel, on the page and the background the
  // panel restores from, so its shaded frames show.
  for (int32_t page : {gWorkPage, gBackgroundPage}) {
    WINDOW_set(gPageWorlds[page].window);
    GRAPH_fillrect(0, 0, 800, 600, 0x2C64);
    WINDOW_unset();
  }
  // The program answers the chat call; the rest stays the harness's.
  const GolfFlowService harnessService = gGolfFlowService;
  InstallGolfFlowCalls();
  harness.forward = gGolfFlowService;
  gGolfFlowService = harnessService;
  harness.forwarded = {FlowCall::kAddChatLine};
  InstallShotClockAndChat();
  gChatLinesShown = 1;
  panel = static_cast<MessagePanel *>(MakeChatPanel());
  if (!panel) return false;
  panel->ResetLines();
  return true;
}

void CloseDisplay() {
  delete panel;
  panel = nullptr;
  gChatLinesShown = 0;
  FreeHudPageMasks();
  FreeFontSet();
  FreeAllStrings();
  JW_DisposeDisplay();
  WINDOW_unset();
  GRAPH_close3d();
  DROVAKDRIVER_set(nullptr);
  REGSTORE_UseFile("");
}

void WritePage(const std::string &path) {
  WINDOW *page = gPageWorlds[gWorkPage].window;
  testsupport::WritePng(path, testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(JW_GetImagePixels(page)),
                                                      page->width, page->height, page->pitch / 2));
}

void Type(const char *keys) {
  for (const char *k = keys; *k; ++k) panel->OnKeyDown(static_cast<uint8_t>(*k));
}

// The joiner's player: a line typed, a phrase, and a record no chat panel
// writes, its text and name filling their fields without an end, the name
// not its own.
void Speak(const std::string &folder, uint32_t id) {
  panel->OnKeyDown(kUiKeyEnter);
  Type("nice drive");
  WritePage(folder + "/chat_input." + std::to_string(id) + ".png");
  panel->OnKeyDown(kUiKeyEnter);

  panel->OnKeyDown(kUiKeyEnter);
  PLAT_SetAsyncKeyState(VK_CONTROL, true);
  panel->OnKeyDown('c');
  PLAT_SetAsyncKeyState(VK_CONTROL, false);

  uint8_t record[kChatRecordBytes];
  BuildChatRecord("", "", record);
  const char words[] = "a forged line runs on past its end ";
  for (size_t i = 0; i < kChatRecordTextBytes; ++i) record[kChatRecordTextAt + i] = static_cast<uint8_t>(words[i % (sizeof words - 1)]);
  std::memset(record + kChatRecordNameAt, 'M', kChatRecordNameBytes);
  if (gGameComm.sendGameData) gGameComm.sendGameData(record, kChatRecordBytes);
}

// Once the third line has come: the page, and what the panel holds.
bool Heard(const std::string &folder, uint32_t id) {
  if (++received < 3) return false;
  WritePage(folder + "/chat_lines." + std::to_string(id) + ".png");
  for (int i = 0; i < panel->lineCount; ++i) lines.emplace_back(panel->lines[i]);
  return true;
}

// Both machines have heard all three before either leaves: a machine that
// leaves early closes the connection under the other's lines.
void AwaitOther(const std::string &folder, uint32_t id) {
  namespace fs = std::filesystem;
  std::ofstream(fs::path(folder) / ("chat." + std::to_string(id))) << "heard\n";
  const fs::path other = fs::path(folder) / ("chat." + std::to_string(id == 1 ? 2 : 1));
  AwaitFile(other);
}

}  // namespace chat

int PlayVornRound(GolfHarness &harness, CommMachine &comm, bool host, const std::string &folder);

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) return 2;
  const std::string role = argv[1], folder = argv[2], scenario = argv[3];
  const bool host = role == "host";
  testsupport::ScratchProgramFolder program("net_" + role);
  GolfHarness harness;
  harness.UseSampleCourses();
  // The ball meets the hole's objects in the program's own shot view.
  InstallShotView();
  // Each ball at rest is noted as its shot finishes, for the player who
  // played it: by the time the shot-done message is taken the other machine
  // may already have ended its game and left, which moves the turn on.
  static void (*afterShot)() = gShotServices.onShotFinished;
  drop::on = scenario == "drop";
  gShotServices.onShotFinished = [] {
    if (gCurrentGame && gCurrentPlayer)
      gRests.push_back({gCurrentGame->IndexOfPlayer(gCurrentPlayer), gCurrentPlayer->record.ballAnim.ball.position});
    if (drop::on && gCurrentGame && gCurrentPlayer) drop::NoteRest();
    if (gCurrentGame && gCurrentPlayer) tree::NoteHits();
    if (afterShot) afterShot();
  };
  harness.swingScript = {{1.0f, 0}, {0.96f, 364}, {1.02f, -546}, {0.92f, 0}};
  gNetMessageHook = [](const char *text, uint32_t) { gShown.emplace_back(text); };

  CommMachine comm;
  if (host) {
    const uint16_t port = comm.Listen();
    if (port == 0) return 3;
    std::ofstream(folder + "/port.tmp") << port << "\n";
    std::rename((folder + "/port.tmp").c_str(), (folder + "/port").c_str());
    if (!comm.AcceptPeers(1, 30000)) return 4;
  } else {
    if (argc < 5 || !comm.Join(static_cast<uint16_t>(std::atoi(argv[4])), 30000)) return 4;
  }
  CommTiming timing;
  // Shorter than the game's own: a barrier is asked again every 100 ms for
  // 15 s, the player on turn every second for 6 s.
  timing.checkIntervalMs = 100;
  timing.checkTries = 150;
  timing.waitIntervalMs = 1000;
  timing.waitTries = 6;
  comm.Start(timing);
  // The game ends here by closing the comm layer.
  harness.onCall = [&comm](FlowCall call) {
    if (call == FlowCall::kCloseConnection) comm.Shutdown();
  };
  if (scenario == "vorn") return PlayVornRound(harness, comm, host, folder);

  // The network set-up: the same mode, options, course and random cursor on
  // both machines; seat 0 is the host's golfer, seat 1 the joiner's.
  const bool match = scenario == "match" || scenario == "die";
  const bool shootout = scenario == "shootout";
  const bool quit = scenario == "quit";
  const bool forge = scenario == "forge";
  chat::on = scenario == "chat";
  tree::on = scenario == "tree";
  if (chat::on) {
    // Far from 0, as a machine that has run for weeks.
    harness.clock = 3000000000u;
    if (!chat::OpenDisplay(folder, role, harness)) return 9;
  }
  gRandomIndex = 17;
  gRandomIndexB = 201;
  delete gCurrentGame;
  gCurrentGame = nullptr;
  if (!CreateGameForMode(match ? 8 : shootout ? 4 : 0)) return 5;
  GameModeBase *game = gCurrentGame;
  game->SetNetworkGame(1);
  game->localPlayer = host ? 0 : 1;
  const char *names[] = {"Ann Lee", "Bo"};
  for (int i = 0; i < 2; ++i) {
    GolfPlayer *p = game->playerGroup->players[i];
    GolferRecord &r = p->record;
    r.flags |= kGolferInUse | kGolferSelected;
    std::snprintf(r.name, sizeof r.name, "%s", names[i]);
    std::snprintf(r.netName, sizeof r.netName, "%s", names[i]);
    r.clubBag = kRosterClubBag;
    p->netPlayerId = static_cast<uint32_t>(i + 1);
  }
  CourseSelection &cs = game->courseSelection;
  if (!cs.SetCurrentCourse(0, "HARROW")) return 6;
  cs.currentRound = 0;
  if (shootout) {
    // One hole for two golfers, drawn alike on both machines.
    game->SetupForPlayerCount(2);
  } else {
    cs.firstHole = 0;
    cs.holeCount = drop::on || forge ? drop::kHoles : quit || chat::on || tree::on ? 1 : kHoles;
    cs.roundCount = 1;
    cs.currentHole = 0;
  }
  cs.pinSet = 0;
  cs.SetCurrentPlayerIndex(0);

  // The joiner's second turn: where the "die" and "stop" scenarios end it.
  int ownTurns = 0;
  if (!host && (scenario == "die" || scenario == "stop")) {
    harness.onCall = [&comm, &ownTurns, scenario](FlowCall call) {
      if (call == FlowCall::kCloseConnection) comm.Shutdown();
      if (call != FlowCall::kBeginTurn || ++ownTurns != 2) return;
      std::fflush(nullptr);
      raise(scenario == "die" ? SIGKILL : SIGSTOP);
    };
  }

  if (tree::on) {
    static std::function<void(FlowCall)> inner;
    inner = harness.onCall;
    harness.onCall = [&harness](FlowCall call) {
      if (inner) inner(call);
      if (call == FlowCall::kBeginTurn) tree::AimTeeShot(harness);
    };
  }

  if (shootout) {
    gFolder = folder;
    gLocalId = comm.LocalId();
    InstallShootout(harness, host);
  }

  game->StartGame();
  const bool verbose = std::getenv("QRL_NET_VERBOSE") != nullptr;
  const auto limit = std::getenv("QRL_NET_LIMIT") ? std::chrono::seconds(std::atoi(std::getenv("QRL_NET_LIMIT")))
                                                  : std::chrono::seconds(kGameLimit);
  int replays = 0;
  bool chatSpoken = false;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const bool localTurn = game->IsLocalPlayersTurn();
    const size_t seen = harness.trace.size();
    const int taken = harness.Pump(1);
    if (harness.trace.size() > seen) {
      const uint32_t id = harness.trace.back();
      if (verbose)
        std::fprintf(stderr, "%s %x state %x sync %x/%u player %u active %u\n", role.c_str(), id, gGolfState, gSyncState, gSyncDone,
                     game->courseSelection.currentPlayer, game->gameActive);
      if (id == kGolfRemoteShot && !localTurn) ++replays;
      if (drop::on) drop::AfterMessage(*game, id, host);
      if (forge && !host && id == kGolfRemoteShot && !localTurn && gGameComm.sendToAll) {
        // Once, while the host leads: none of these is the joiner's to say.
        static bool forged = false;
        if (!forged)
          for (const auto &[code, value] : {std::pair<uint32_t, uint32_t>{kGolfConnectionLost, 0},
                                            {kGolfPlayerDropped, 1},
                                            {kGolfHoleStart, 0},
                                            {kGolfResumeAfterStandings, 0},
                                            {kGolfSetWindDirection, 0x4000}})
            gGameComm.sendTo(1, code, value);
        forged = true;
      }
      if (shootout && id == kGolfBallPosition) NoteBalls(*game);
      if (quit) {
        static bool quitting = false, lingered = false;
        // The joiner's golfer has played: its ball checked, it quits.
        if (!host && id == kGolfBallPosition && localTurn && !quitting) {
          quitting = true;
          PostGolfMessage(kGolfQuitGame, 0);
        }
        // The host answered the barrier of the joiner's shot and lingers
        // before it takes what comes next.
        if (host && id == kGolfSyncRequest && !localTurn && gGolfState == kGolfAfterShotDone && !lingered) {
          lingered = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
      }
      if (chat::on) {
        bool heard = false;
        for (size_t i = seen; i < harness.trace.size(); ++i) {
          if (!host && harness.trace[i] == kGolfHoleStart && !chatSpoken) {
            chatSpoken = true;
            chat::Speak(folder, comm.LocalId());
          }
          if (harness.trace[i] == kGolfChatLine) heard = chat::Heard(folder, comm.LocalId()) || heard;
        }
        if (heard) break;
      }
      if (id == kGolfEndGame && !game->gameActive) break;
    }
    if (!game->gameActive && !gEndingGame && game->gameAborted) break;
    const auto now = std::chrono::steady_clock::now();
    if (taken == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // The game's clock follows the real one while it waits on the other
      // machine.
      harness.clock += static_cast<uint32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - now).count());
    }
    if (now - start > limit) {
      std::fprintf(stderr, "%s: no end: state %x sync %x done %u watching %u missed %u\n", role.c_str(), gGolfState,
                   gSyncState, gSyncDone, gWatchingRemoteTurn, gMissedPings);
      return 7;
    }
  }

  std::ofstream out(folder + "/result." + std::to_string(comm.LocalId()));
  out << "trace";
  for (uint32_t id : harness.trace) out << ' ' << std::hex << id << std::dec;
  out << "\nreplays " << replays << "\nswings " << harness.shotsPlayed << "\n";
  const uint16_t firstHole = game->courseSelection.firstHole, holes = game->courseSelection.holeCount;
  for (int i = 0; i < 2; ++i) {
    out << "strokes " << i;
    for (int h = firstHole; h < firstHole + holes; ++h) {
      uint32_t strokes = 0;
      game->playerGroup->players[i]->record.GetHoleStrokes(0, static_cast<uint16_t>(h), &strokes, nullptr);
      out << ' ' << strokes;
    }
    out << "\n";
  }
  for (int i = 0; i < 2; ++i)
    if (game->playerGroup->players[i]->record.flags & kGolferOutOfPlay) out << "out " << i << "\n";
  for (int32_t seat : gStandings) out << "standings " << seat << "\n";
  for (uint32_t kind : gChipOffMessages) out << "chipoff " << kind << "\n";
  for (const std::string &b : gBalls) out << "balls" << b << "\n";
  for (const Rest &r : gRests) out << "rest " << r.seat << ' ' << r.at.x << ' ' << r.at.y << ' ' << r.at.z << "\n";
  for (const std::string &h : tree::hits) out << "hit " << h << "\n";
  for (const Rest &r : drop::rested) out << "rested " << r.seat << ' ' << r.at.x << ' ' << r.at.y << ' ' << r.at.z << "\n";
  for (const Rest &r : drop::placed) out << "placed " << r.seat << ' ' << r.at.x << ' ' << r.at.y << ' ' << r.at.z << "\n";
  for (const std::string &s : gShown) out << "shown " << s << "\n";
  for (const auto &[code, value] : comm.SentLog()) out << "sent " << std::hex << code << ' ' << value << std::dec << "\n";
  for (const std::string &line : chat::lines) out << "chat " << line << "\n";
  if (chat::on) out << "phrase " << (gCannedMessageStr[2] ? gCannedMessageStr[2] : "") << "\n";
  out << "dropped " << gDroppedNetMessages << "\ncleared " << harness.Count(FlowCall::kClearCheckpoint) << "\n";
  out << "end\n";
  out.close();
  if (chat::on) {
    chat::AwaitOther(folder, comm.LocalId());
    comm.Shutdown();
    chat::CloseDisplay();
  }
  comm.Shutdown();
  return 0;
}

// ---- a VORN round --------------------------------------------------------------------------------

namespace {

constexpr int kVornHoles = 3;
// No machine has this id: the professional's turns are played on every
// machine, and each answers the barriers for him.
constexpr uint32_t kProNetId = 3;

// Seat 0 is the host's golfer, seat 1 the joiner's, seat 2 the professional;
// an unscored round of the sample course's first three holes.
int PlayVornRound(GolfHarness &harness, CommMachine &comm, bool host, const std::string &folder) {
  std::ifstream(folder + "/vorn_host") >> gVornServiceHost;
  if (gVornServiceHost.empty()) return 8;
  gVornGame = VornGameRecord{};
  gVornGame.eventNumber = 12;
  std::snprintf(gVornGame.proName, sizeof gVornGame.proName, "%s", "Pro X");
  for (int h = 0; h < kVornHoles; ++h) gVornGame.holeList[h] = static_cast<int8_t>(h);
  gVornGame.holeList[kVornHoles] = -1;
  gVornGame.noScoring = 1;
  // Waits (the standings' pause, a download's) pass on the test clock.
  gInternetServices.waitMs = [](uint32_t ms) {
    if (GolfHarness::current) GolfHarness::current->clock += ms;
  };
  // The golfers swing worse than the professional did: he wins a hole and
  // opens the next.
  harness.swingScript = {{1.0f, -2500}, {1.0f, 0}, {1.0f, 0}};
  gRandomIndex = 17;
  gRandomIndexB = 201;
  delete gCurrentGame;
  gCurrentGame = nullptr;
  if (!CreateGameForMode(7)) return 5;
  GameModeBase *game = gCurrentGame;
  game->SetNetworkGame(1);
  game->localPlayer = host ? 0 : 1;
  const char *names[] = {"Ann Lee", "Bo", "Pro X"};
  for (int i = 0; i < 3; ++i) {
    GolfPlayer *p = game->playerGroup->players[i];
    GolferRecord &r = p->record;
    r.flags |= kGolferInUse | (i < 2 ? kGolferSelected : kGolferRoster);
    std::snprintf(r.name, sizeof r.name, "%s", names[i]);
    r.golferIndex = static_cast<uint16_t>(7 + i);
    r.clubBag = kRosterClubBag;
    p->netPlayerId = i < 2 ? static_cast<uint32_t>(i + 1) : kProNetId;
  }
  CourseSelection &cs = game->courseSelection;
  if (!cs.SetCurrentCourse(0, "HARROW")) return 6;
  cs.holeCount = 18;
  cs.roundCount = 1;
  cs.pinSet = 0;
  cs.SetCurrentPlayerIndex(0);

  game->StartGame();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const size_t seen = harness.trace.size();
    const int taken = harness.Pump(1);
    if (harness.trace.size() > seen && harness.trace.back() == kGolfEndGame && !game->gameActive) break;
    if (!game->gameActive && !gEndingGame && game->gameAborted) break;
    if (taken == 0) {
      const auto before = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      harness.clock += static_cast<uint32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count());
    }
    if (std::chrono::steady_clock::now() - start > kGameLimit) {
      std::fprintf(stderr, "vorn: no end: state %x sync %x\n", gGolfState, gSyncState);
      return 7;
    }
  }

  std::ofstream out(folder + "/result." + std::to_string(comm.LocalId()));
  out << "trace";
  for (uint32_t id : harness.trace) out << ' ' << std::hex << id << std::dec;
  out << "\n";
  for (int i = 0; i < 3; ++i) {
    out << "strokes " << i;
    for (int h = 0; h < kVornHoles; ++h) {
      uint32_t strokes = 0;
      game->playerGroup->players[i]->record.GetHoleStrokes(0, static_cast<uint16_t>(h), &strokes, nullptr);
      out << ' ' << strokes;
    }
    out << "\n";
  }
  for (const std::string &shown : gShown) out << "shown " << shown << "\n";
  out << "end\n";
  out.close();
  comm.Shutdown();
  return 0;
}

}  // namespace
