// One machine of a network game that starts in the clubhouse, for the tests
// that run two or three of them: the display started headless, the
// clubhouse screens over the program's comm layer on loopback, the start
// handshake run from Tee Off, and then one hole of the game played through
// the headless harness with scripted swings for this machine's golfer.
//
//   club_machine host <folder> <guests> <onTee> <mode>
//       listens, writes <folder>/port; notes how many golfers its Pro Shop
//       shows (<folder>/proshop); waits for <guests> guests, moves the
//       first <onTee> of them onto the tee, the others stay in the Pro
//       Shop, and presses Tee Off; <mode> 0 stroke play, 4 shoot-out
//   club_machine join <folder> <seat>
//       joins the host named by <folder>/port, at the address
//       QRL_CLUB_HOST_ADDRESS names (127.0.0.1 without it), as network
//       golfer <seat>
//
// With QRL_CLUB_BENCH=1 the sockets keep the game's pacing, the host notes
// when Tee Off was pressed (<folder>/teeoff) and every machine when it took
// the start of play (<folder>/play.<seat>, steady-clock nanoseconds; a guest
// also notes how many golfers its tee shows, <folder>/tee.<seat>); each
// ends there once all have (a fourth machine plays as Ann again: the sample
// data has three network golfers).
//
// Each machine plays as one of the sample network golfers and writes what
// it saw into <folder>/result.<name>: how the clubhouse ended ("started",
// "left"), its index in the game, the golf messages it took, every player's
// strokes on the hole, who is out and the message boxes the clubhouse showed.
#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/display_setup.h"
#include "app/winmain.h"
#include "frontend/clubhouse/clubhouse_screen.h"
#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golf_sync.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/modes/result_dialogs.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/display.h"
#include "gfx/cora/libwindow.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/sockets/csock.h"
#include "platform/registry_store.h"
#include "support/golf_harness.h"
#include "support/idle_session.h"
#include "support/scratch_program.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "sys/message_queue.h"
#include "sys/util/rand.h"
#include "sys/util/util.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace {

namespace fs = std::filesystem;

// A shoot-out's standings as they are shown (the winner's seat or -1), each
// closed as a player closes it.
std::vector<int32_t> gStandings;
std::string gFolder;
int gSeat = 0;
size_t gMachines = 0;

// The final standings stay up until every other machine shows its own, as
// people reading them would: closed at once, they end this machine's game,
// and its leaving can reach another before that one has taken the last
// shot's end, which would put out the golfer who left.
void AwaitOtherStandings() {
  std::ofstream(gFolder + "/standings." + std::to_string(gSeat)) << "shown\n";
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < end) {
    size_t shown = 0;
    for (size_t s = 0; s < 3; ++s) shown += fs::exists(gFolder + "/standings." + std::to_string(s)) ? 1 : 0;
    if (shown >= gMachines) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::fprintf(stderr, "machine %d: waited two minutes for the others' standings\n", gSeat);
}
using Clock = std::chrono::steady_clock;

const auto kLimit = std::chrono::seconds(std::getenv("QRL_NET_LIMIT") ? std::atoi(std::getenv("QRL_NET_LIMIT")) : 200);
const char *const kNames[] = {"Ann", "Robin Hale", "Amateur Darvo", "Ann"};

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void Note(const std::string &file, int64_t ns) {
  std::ofstream(file + ".tmp") << ns << "\n";
  std::rename((file + ".tmp").c_str(), file.c_str());
}

NetSessionBase *MakeIdleSession(int) { return new IdleSession; }

// The display as the game's start opens it: the software renderer, 800 x
// 600, and the game texts.
bool StartDisplay() {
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
  return true;
}

// The game as the lobby leaves it before the clubhouse: the mode on the
// sample course's first hole, this machine's network golfer in seat 0.
bool MakeGame(uint16_t mode) {
  delete gCurrentGame;
  gCurrentGame = nullptr;
  gRandomIndex = 17;
  gRandomIndexB = 201;
  if (!CreateGameForMode(mode)) return false;
  GameModeBase *game = gCurrentGame;
  game->SetNetworkGame(1);
  GolferRecord &r = game->playerGroup->players[0]->record;
  r.flags |= kGolferInUse | kGolferSelected;
  StrCopyBounded(r.name, sizeof r.name, gNetPlayerName);
  CourseSelection &cs = game->courseSelection;
  if (!cs.SetCurrentCourse(0, "HARROW")) return false;
  cs.currentRound = 0;
  cs.roundCount = 1;
  if (mode != 4) {
    cs.firstHole = cs.currentHole = 0;
    cs.holeCount = 1;
  }
  cs.pinSet = 0;
  return true;
}

uint32_t Count(const TreeListBox *list) {
  uint32_t n = 0;
  for (const TreeListItem *i = list ? list->Items() : nullptr; i; i = i->next) ++n;
  return n;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) return 2;
  const std::string role = argv[1], folder = argv[2];
  const bool host = role == "host";
  const int seat = host ? 0 : std::atoi(argv[3]);
  const bool bench = std::getenv("QRL_CLUB_BENCH") != nullptr;
  if (seat < 0 || seat > (bench ? 3 : 2) || (host && argc < 6)) return 2;
  const int guests = host ? std::atoi(argv[3]) : 0;
  const int onTee = host ? std::atoi(argv[4]) : 0;
  const uint16_t mode = host ? static_cast<uint16_t>(std::atoi(argv[5])) : 0;
  std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", kNames[seat]);

  if (!MEM_pools[0] && MEM_initdefault() <= 0) return 3;
  PLAT_ForceHeadless(true);
  REGSTORE_UseFile(folder + "/registry." + std::to_string(seat) + ".txt");
  testsupport::ScratchProgramFolder program("club_" + std::to_string(seat));
  // The network golfers' profiles beside the rest of the program's data: the
  // copy the test made for its machines to share, which they write as they
  // play, or else the shipped folder.
  if (fs::is_directory(fs::path(folder) / "Players"))
    fs::create_directory_symlink(fs::absolute(fs::path(folder) / "Players"), program.Root() / "Players");
  else if (const char *shipped = std::getenv("QRL_PROGRAM_DIR"))
    fs::create_directory_symlink(fs::path(shipped) / "Players", program.Root() / "Players");
  GolfHarness harness;
  harness.UseSampleCourses();
  if (!StartDisplay()) return 3;
  // The program's own front end leaves when play begins.
  {
    const GolfFlowService harnessService = gGolfFlowService;
    InstallGolfFlowCalls();
    harness.forward = gGolfFlowService;
    gGolfFlowService = harnessService;
    harness.forwarded = {FlowCall::kDeleteFrontEndScreen};
  }
  harness.swingScript = {{seat == 1 ? 0.94f : 1.0f, seat == 2 ? 400 : 0}, {0.97f, 0}};
  if (!gMessageQueue) gMessageQueue = new MessageQueue;

  // Until play begins the clubhouse's clock is the real one, from far from 0:
  // the other machines answer on their own clocks, and a paced send's turn
  // and the comm layer's timers come when their time has passed.
  PlatTestClock clubhouseClock;
  const auto clubhouseStart = Clock::now();
  clubhouseClock.now = [&harness, clubhouseStart] {
    const uint32_t real = 0x70000000u + static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                  Clock::now() - clubhouseStart)
                                                                  .count());
    uint32_t seen = harness.clock.load();
    while (seen < real && !harness.clock.compare_exchange_weak(seen, real)) {
    }
    return std::max(seen, real);
  };
  clubhouseClock.sleep = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  harness.clock = 0x70000000u;  // far from 0
  PLAT_SetTestClock(&clubhouseClock);

  if (!MakeGame(mode)) return 5;
  gMakeNetSession = MakeIdleSession;
  CSock::SetPacingForTest(bench);
  if (CreateCommLayer(kConnectLanTcp) != 1) return 4;
  gCommManager->SetLocalPlayerName(gNetPlayerName);
  harness.onCall = [](FlowCall call) {
    if (call == FlowCall::kCloseConnection) DestroyCommLayer();
  };
  gModeServices.showShootoutStandings = [](int32_t winner) {
    gStandings.push_back(winner);
    if (gCurrentGame && gCurrentGame->gameAborted) AwaitOtherStandings();
    CloseGameDialog();
  };

  if (host) {
    uint8_t address[16] = {};
    if (!gCommManager->OpenListener(address)) return 4;
    uint16_t port;
    std::memcpy(&port, address + 2, 2);
    std::ofstream(folder + "/port.tmp") << ntohs(port) << "\n";
    std::rename((folder + "/port.tmp").c_str(), (folder + "/port").c_str());
    OpenHostClubhouse();
  } else {
    // The test starts a guest once the host listens; a guest started by
    // hand waits for it as long as for the rest of the clubhouse.
    int port = 0;
    for (const auto since = Clock::now(); !port && Clock::now() - since < kLimit;) {
      std::ifstream(folder + "/port") >> port;
      if (!port) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!port) {
      std::fprintf(stderr, "%s: the host never wrote its port\n", kNames[seat]);
      return 4;
    }
    OpenGuestClubhouse();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    // The host listens on every address: the guests knock at the one the
    // test gives them (an address of its own loopback block).
    const char *at = std::getenv("QRL_CLUB_HOST_ADDRESS");
    if (inet_pton(AF_INET, at ? at : "127.0.0.1", &a.sin_addr) != 1) return 2;
    uint8_t wire[16] = {};
    wire[0] = AF_INET;
    std::memcpy(wire + 2, &a.sin_port, 2);
    std::memcpy(wire + 4, &a.sin_addr, 4);
    if (!gCommManager->JoinHost(wire)) return 4;
  }

  const bool verbose = std::getenv("QRL_NET_VERBOSE") != nullptr;
  // The clubhouse: its frames until play begins or the screen is left.
  bool teedOff = false;
  uint32_t guestTee = 0;  // the tee this guest last showed (QRL_CLUB_BENCH)
  uint32_t proShop = 0;   // the golfers the host's Pro Shop last showed
  const auto start = Clock::now();
  std::string ending = "left";
  for (;;) {
    if (harness.Pump(1) == 0) {
      if (gCurrentScreen && gClubhouseScreen) gCurrentScreen->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The test starts each guest once the host shows the one before it:
    // the host picks them in the order they came.
    if (host && !teedOff && Count(gProShopList) != proShop) {
      proShop = Count(gProShopList);
      Note(folder + "/proshop", proShop);
    }
    if (host && !teedOff && Count(gProShopList) >= static_cast<uint32_t>(guests)) {
      // The host picks the first comers in the order they joined.
      for (int k = 0; k < onTee; ++k) {
        TreeListItem *first = gProShopList->Items();
        if (!first) break;
        first->Select();
        AddPlayerClicked(nullptr);
      }
      teedOff = true;
      if (bench) {
        // The join's and the picks' own sends (the roster, the joins, each
        // golfer put on the tee) leave one pacing gap apart: the clock
        // starts once every guest shows this machine's tee and the last of
        // them has passed its gap, as when a person presses Tee Off.
        const uint32_t tee = Count(gOnTheTeeList);
        for (int i = 0; i < 3000; ++i) {
          int shown = 0;
          for (int g = 1; g <= guests; ++g) {
            uint32_t seen = 0;
            std::ifstream(folder + "/tee." + std::to_string(g)) >> seen;
            shown += seen == tee ? 1 : 0;
          }
          if (shown == guests) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        Note(folder + "/teeoff", SteadyNs());
      }
      if (verbose) std::fprintf(stderr, "%s: tee off with %u\n", kNames[seat], Count(gOnTheTeeList));
      ClubhouseTeeOffClicked(nullptr);
    }
    if (bench && !host && Count(gOnTheTeeList) != guestTee) {
      guestTee = Count(gOnTheTeeList);
      Note(folder + "/tee." + std::to_string(seat), guestTee);
    }
    if (gCommStage == kCommStageGame && (gGameStartedHere || gGuestGameStarted)) {
      ending = "started";
      break;
    }
    if (!gClubhouseScreen) break;
    if (Clock::now() - start > kLimit) {
      std::fprintf(stderr, "%s: still in the clubhouse: stage %u, pro shop %u, tee %u\n", kNames[seat],
                   gCommStage.load(), Count(gProShopList), Count(gOnTheTeeList));
      return 7;
    }
  }

  // Play: one hole on the harness's clock.
  GameModeBase *game = gCurrentGame;
  clubhouseClock.now();  // the harness's clock goes on from the clubhouse's last
  PLAT_SetTestClock(harness.TestClock());
  // The clubhouse's messages, and the seats of the game as it begins: a
  // machine that finishes first leaves, which takes its golfer out of the
  // others' group before they finish.
  const std::vector<std::string> clubhouseBoxes = harness.boxes;
  std::vector<int> seats;
  if (ending == "started" && game)
    for (int i = 0; i < kGroupPlayers; ++i)
      if (game->playerGroup->players[i]->record.flags & kGolferInUse) seats.push_back(i);
  gFolder = folder;
  gSeat = seat;
  gMachines = seats.size();
  if (ending == "started") {
    for (;;) {
      const size_t seen = harness.trace.size();
      const int taken = harness.Pump(1);
      if (harness.trace.size() > seen && harness.trace.back() == kGolfGameStart && bench) {
        Note(folder + "/play." + std::to_string(seat), SteadyNs());
        // The host takes its own start of play at once; the others' copies
        // are paced sends still queued on its sockets, and they leave when
        // their turn comes on this machine's clock: it keeps time with the
        // real one while this machine waits, as the program's clock would.
        for (int i = 0; i < 2000; ++i) {
          size_t played = 0;
          for (int s = 0; s < 4; ++s) played += fs::exists(folder + "/play." + std::to_string(s)) ? 1 : 0;
          if (played >= seats.size()) break;
          const auto before = Clock::now();
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          harness.clock += static_cast<uint32_t>(
              std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count());
        }
        break;
      }
      if (harness.trace.size() > seen && harness.trace.back() == kGolfEndGame && !game->gameActive) break;
      if (!game->gameActive && !gEndingGame && game->gameAborted) break;
      if (taken == 0) {
        const auto before = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        harness.clock += static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count());
      }
      if (Clock::now() - start > kLimit) {
        std::fprintf(stderr, "%s: no end: state %x sync %x\n", kNames[seat], gGolfState, gSyncState);
        return 7;
      }
    }
  }

  std::ofstream out(folder + "/result." + std::to_string(seat));
  out << "ending " << ending << "\n";
  if (ending == "started" && game) {
    out << "index " << game->localPlayer << "\n";
    out << "trace";
    for (uint32_t id : harness.trace) out << ' ' << std::hex << id << std::dec;
    out << "\n";
    const CourseSelection &cs = game->courseSelection;
    for (int i : seats) {
      GolfPlayer *p = game->playerGroup->players[i];
      out << "player " << i << ' ' << p->record.name << "\n";
      out << "strokes " << i;
      for (int h = cs.firstHole; h < cs.firstHole + cs.holeCount; ++h) {
        uint32_t strokes = 0;
        p->record.GetHoleStrokes(0, static_cast<uint16_t>(h), &strokes, nullptr);
        out << ' ' << strokes;
      }
      out << "\n";
      if (p->record.flags & kGolferOutOfPlay) out << "out " << i << "\n";
    }
  }
  for (int32_t winner : gStandings) out << "standings " << winner << "\n";
  for (const std::string &box : clubhouseBoxes) {
    out << "box " << box << "\n";
    if (box == gLeftWithoutYouStr) out << "leftout\n";
  }
  out << "end\n";
  out.close();
  DestroyCommLayer();
  // The display's window thread ends with the display.
  JW_DisposeDisplay();
  WINDOW_unset();
  GRAPH_close3d();
  DROVAKDRIVER_set(nullptr);
  return 0;
}
