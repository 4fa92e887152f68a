#include "support/golf_harness.h"

#include <algorithm>

#include "app/winmain.h"
#include "game/golf_player.h"
#include "gfx/shapes/brush.h"
#include "game/player_group.h"
#include "hud/game_view.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"

GolfHarness *GolfHarness::current = nullptr;

// ---- the test mode -------------------------------------------------------------------------------

bool HarnessMode::GetNextHole(uint16_t *round, uint16_t *hole) {
  if (*hole + 1 >= courseSelection.firstHole + holes_) return false;
  ++*hole;
  (void)round;
  return true;
}

void HarnessMode::OnRoundEnd() {
  ++roundEnds;
  PostGolfMessage(kGolfEndGame, 0);
}

void HarnessMode::ShowStandings() {
  ++standings;
  GameModeBase::ShowStandings();
}

void HarnessMode::PrepareGame() {
  GameModeBase::PrepareGame();
  // The player who opens the game has taken his turn in the queue.
  const uint16_t first = courseSelection.currentPlayer;
  const uint16_t position = playerGroup->FindOrderPosition(first);
  if (position < kGroupPlayers && playerGroup->turnQueue[position] == first)
    playerGroup->turnQueue[position] = kEmptyOrderEntry;
  courseSelection.SetCurrentPlayerIndex(first);
}

// ---- the harness -----------------------------------------------------------------------------------

GolfHarness::GolfHarness() {
  PLAT_ForceHeadless(true);
  PLAT_ResetWindowsForTest();
  clock_.now = [] { return current ? current->clock : 0u; };
  clock_.sleep = [](uint32_t ms) {
    if (current) current->clock += ms;
  };
  PLAT_SetTestClock(&clock_);
  PLAT_SetMessageBoxHook([](const char *text, const char *, uint32_t) {
    if (current) current->boxes.emplace_back(text ? text : "");
    return PLAT_IDOK;
  });
  PLAT_RegisterClass("QWindow", MainWndProc, 0);
  gQueueWindow = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "QWindow", "harness", WS_POPUP, 0, 0, 10, 10, 0);
  current = this;
  gGolfFlowService = &GolfHarness::Service;
  gGolfState = 0;
  gEndingGame = 0;
  gViewOffsetsSet = 0;
  gLastShotView = nullptr;
}

namespace {

// Whatever is still queued goes, blocks with it.
void DropQueuedMessages() {
  PlatMsg m{};
  while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE))
    if (m.message == kGolfMessage && GolfMessageCarriesBlock(static_cast<uint32_t>(m.wParam)))
      JW_MemFreePtr(reinterpret_cast<void *>(m.lParam));
}

}  // namespace

GolfHarness::~GolfHarness() {
  DropQueuedMessages();
  delete gCurrentGame;
  gCurrentGame = nullptr;
  SetCurrentPlayer(nullptr);
  // The golfer image cache the game's preparation made.
  JW_MemDisposeHandle(gGolferCache);
  gGolferCache = 0;
  gGolfFlowService = nullptr;
  current = nullptr;
  PLAT_SetMessageBoxHook(nullptr);
  PLAT_SetTestClock(nullptr);
  PLAT_ResetWindowsForTest();
  gQueueWindow = 0;
}

HarnessMode *GolfHarness::NewGame(int holes, int players) {
  DropQueuedMessages();
  trace.clear();
  delete gCurrentGame;
  SetCurrentPlayer(nullptr);
  auto *game = new HarnessMode(holes);
  for (int i = 0; i < players && i < kGroupPlayers; ++i) {
    GolferRecord &r = game->playerGroup->players[i]->record;
    r.flags |= kGolferInUse | kGolferSelected | kGolferRoster;
    r.name[0] = static_cast<char>('A' + i);
  }
  gCurrentGame = game;
  return game;
}

int GolfHarness::Pump(int limit) {
  int taken = 0;
  PlatMsg m{};
  while (taken < limit && PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    ++taken;
    if (m.message == WM_QUIT) break;
    if (m.hwnd == 0) m.hwnd = gQueueWindow;
    const bool golf = m.message == kGolfMessage;
    if (golf) trace.push_back(static_cast<uint32_t>(m.wParam));
    PLAT_DispatchMessage(&m);
    if (golf && m.wParam == kGolfEndGame) break;
  }
  return taken;
}

int GolfHarness::QueuedGolfMessages() const {
  // Peeking without removing shows only the first: take them all and put
  // them back in order.
  std::vector<PlatMsg> held;
  PlatMsg m{};
  while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) held.push_back(m);
  int golf = 0;
  for (const PlatMsg &h : held) {
    if (h.message == kGolfMessage) ++golf;
    PLAT_PostMessage(h.hwnd, h.message, h.wParam, h.lParam);
  }
  return golf;
}

int GolfHarness::Count(FlowCall call) const {
  int n = 0;
  for (const FlowRecord &r : calls) n += r.call == call ? 1 : 0;
  return n;
}

intptr_t GolfHarness::Service(FlowCall call, intptr_t a, intptr_t b) {
  return current ? current->Answer(call, a, b) : 0;
}

intptr_t GolfHarness::Answer(FlowCall call, intptr_t a, intptr_t b) {
  calls.push_back({call, a, b});
  if (onCall) onCall(call);
  if (forward && std::find(forwarded.begin(), forwarded.end(), call) != forwarded.end()) return forward(call, a, b);
  switch (call) {
    case FlowCall::kLoadCourseFiles:
      if (failLoadOfHole != 0 && b == failLoadOfHole) return 7;
      holeLoaded = true;
      return 0;
    case FlowCall::kLockRenderData:
      return renderDataMissing ? 4 : 0;
    case FlowCall::kFreeHoleData:
      holeLoaded = false;
      return 0;
    case FlowCall::kHoleLoaded:
      return holeLoaded ? 1 : 0;
    case FlowCall::kAttractDemoRunning:
      return attractDemo ? 1 : 0;
    case FlowCall::kAddChatLine:
      chat.emplace_back(reinterpret_cast<const char *>(a));
      return 0;
    case FlowCall::kRestoreHighlightGame:
      return reinterpret_cast<intptr_t>(highlightReturn);
    case FlowCall::kBeginTurn: {
      if (!standInShots || !gCurrentGame) return 0;
      auto *player = reinterpret_cast<GolfPlayer *>(a);
      const CourseSelection &cs = gCurrentGame->courseSelection;
      player->record.AddHoleStrokes(cs.currentRound, cs.currentHole, 1, 0);
      player->record.ballAnim.ball.inCup = 1;
      PostGolfMessage(kGolfAfterShotDone, 0);
      return 0;
    }
    default:
      return 0;
  }
}
