// The game-mode base class: the one shape every game mode has. Exactly one
// game object exists while a game is set up or played (gCurrentGame); it
// holds the course selection, the player group, the game view, the packed
// game options, the network-game flags and the shot-clock counters, and its
// 86 numbered virtual operations are what a mode overrides: the golf-message
// dispatcher, the turn, hole and round flow, the scoring queries, save and
// restore, and a row of small accessors. The order of the virtual
// operations is fixed (modes derived from match play append theirs from 86
// on); do not insert, remove or reorder them.
//
// Main thread only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "course/vec3.h"
#include "game/flow/course_selection.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

class PlayerGroup;
class GolfPlayer;
class GameView;
struct ViewProjection;

// The packed options word: six 4-bit settings and two flags.
enum : uint32_t {
  kOptionShotClock = 0x01,
  kOptionFastPlay = 0x10,
  kDefaultGameOptions = 0x21010110,  // wind 1, gust 0, fairway 1, lie 0, green 1, skill 2, fast play
};

inline constexpr uint16_t kGameSaveVersion = 26;
inline constexpr uint32_t kBaseSaveDataSize = 1232;
inline constexpr int kShotClockPlayers = 4;

// How many game objects have a modal dialog open over them. The dialogs
// mark the game on the main thread; the comm thread, which holds network
// messages back while a dialog is open, reads only this count: it never
// reaches into a game object the main thread may replace and delete
// meanwhile.
extern std::atomic<uint32_t> gGameDialogsOpen;

// A game's dialog mark: 1 while a modal dialog runs over it. Setting and
// clearing it (and deleting a game that still has it set) keeps
// gGameDialogsOpen.
class DialogMark {
 public:
  DialogMark() = default;
  ~DialogMark() {
    if (value_.exchange(0) != 0) gGameDialogsOpen.fetch_sub(1);
  }
  DialogMark(const DialogMark &) = delete;
  DialogMark &operator=(const DialogMark &) = delete;
  DialogMark &operator=(uint32_t on) {
    const uint32_t next = on ? 1 : 0;
    if (value_.exchange(next) != next) {
      if (next)
        gGameDialogsOpen.fetch_add(1);
      else
        gGameDialogsOpen.fetch_sub(1);
    }
    return *this;
  }
  uint32_t load() const { return value_.load(); }
  operator uint32_t() const { return value_.load(); }

 private:
  std::atomic<uint32_t> value_{0};
};

class GameModeBase : public JW_MemObject {
 public:
  GameModeBase();
  GameModeBase(const GameModeBase &) = delete;
  GameModeBase &operator=(const GameModeBase &) = delete;

  // ---- the numbered operations, slot 0 to 85 ----
  virtual ~GameModeBase();                                         // 0
  virtual void BeforeHoleLoad() {}                                 // 1
  virtual void ShowStandings();                                    // 2
  virtual void OnHoleEnd() {}                                      // 3
  virtual void OnRoundEnd() {}                                     // 4
  virtual void ResumeAfterStandings() {}                           // 5
  virtual void FetchHoleData() {}                                  // 6
  virtual uint32_t GetModeWord() { return modeWord; }              // 7
  virtual void SetModeWord(uint32_t value) { modeWord = value; }   // 8
  virtual uint16_t PresentTurn(bool playComputerShot);             // 9
  virtual void StartGame();                                        // 10
  virtual uint32_t GetGameSeed();                                  // 11
  // A golf message (window message 0x700: id = wParam, value = lParam); the
  // window procedure also passes WM_TIMER as id 0x113 with the timer id.
  virtual void HandleGolfMessage(uint32_t id, intptr_t value);     // 12
  virtual void AdvanceTurn();                                      // 13
  // The usage statistics lines of a game over the Internet game server
  // (usage_stats.cpp): its start, with the players' network ids, and its end.
  virtual void LogGameStart(int32_t playerCount, const uint32_t *playerNetIds);  // 14
  virtual void LogGameEnd();                                       // 15
  // The player's score to par as text, into out (outSize bytes).
  virtual void FormatScore(uint16_t *playerIndex, char *out, size_t outSize);  // 16
  virtual uint16_t StartNextHole(uint32_t *found);                 // 17
  virtual bool GetNextHole(uint16_t *, uint16_t *) { return false; }  // 18
  virtual bool IsHoleComplete(uint16_t *leader, uint32_t *halved, uint32_t apply);  // 19
  virtual uint16_t RecordShotStatistics();                         // 20
  virtual uint16_t RecordRoundStatistics();                        // 21
  virtual uint16_t LoadBestShots();                                // 22
  virtual uint16_t CheckBestShot();                                // 23
  virtual void GetTeePosition(int32_t tee, Vec3 *teePoint, Vec3 *referencePoint);  // 24
  virtual bool ChooseNextPlayer(uint16_t *out);                    // 25
  virtual void ReleaseHoleData();                                  // 26
  virtual void RenderHook(ViewProjection *, uint32_t) {}           // 27 (view, 3-D mode)
  virtual uint16_t ResumeGame();                                   // 28
  virtual void IsHoleUnstarted(uint32_t *out);                     // 29
  virtual uint16_t PreloadNetworkCourse();                         // 30
  virtual uint16_t LoadHole();                                     // 31
  virtual void FinishRound();                                      // 32
  virtual uint32_t IsNotRangeGame1() { return 0; }                 // 33
  virtual uint32_t IsDrivingRange() { return 0; }                  // 34
  virtual Vec3 *GetPinPosition(Vec3 *out);                         // 35
  virtual void PrepareGame();                                      // 36
  virtual void AddRosterPlayer();                                  // 37
  virtual void SetupForPlayerCount(uint32_t) {}                    // 38
  virtual uint32_t GetModeStatus() { return 0; }                   // 39
  // 0: the mode id; 1: 6 for every Internet mode; 2: the specific id.
  virtual uint16_t GetGameMode(uint32_t kind);                     // 40
  virtual uint32_t UsesRotatingOrder() { return 0; }               // 41
  virtual uint32_t UsesRangeBehaviour() { return 0; }              // 42
  virtual uint32_t UsesHoleBehaviour() { return 1; }               // 43
  virtual uint32_t IsOfflineGame() { return IsNetworkGame() == 0 ? 1 : 0; }  // 44
  virtual uint32_t IsOfflineGame2() { return IsNetworkGame() == 0 ? 1 : 0; }  // 45
  virtual uint32_t IsRangeGame0() { return 0; }                    // 46
  virtual uint32_t IsRangeGame1() { return 0; }                    // 47
  virtual uint32_t IsRangeGame2() { return 0; }                    // 48
  virtual bool IsFirstShotOfHole();                                // 49
  virtual uint32_t IsNetworkGame() { return networkGame; }         // 50
  virtual void SetNetworkGame(uint32_t value) { networkGame = value; }  // 51
  virtual void SetShotContext(uint32_t value) { shotContext = value; }  // 52
  virtual void ResetRound();                                       // 53
  virtual uint32_t GetSaveDataSize() { return kBaseSaveDataSize; }  // 54
  virtual uint16_t SaveGame(JW_FileHandle file);                   // 55
  virtual uint16_t LoadGame(JW_FileHandle file);                   // 56
  virtual uint16_t SaveGameToMemory(JW_MemCursor *cursor);         // 57
  virtual uint16_t LoadGameFromMemory(JW_MemCursor *cursor);       // 58
  virtual bool IsGameHost();                                       // 59
  virtual void SetResumedGame(uint32_t value) { resumedGame = value; }  // 60
  virtual uint32_t GetMinPlayers() { return minPlayers; }          // 61
  virtual void SetMinPlayers(uint32_t value) { minPlayers = value; }  // 62
  // Player indices outside 0-3 are ignored (answer 0).
  virtual void IncShotClockInfractions(uint32_t player);           // 63
  virtual uint32_t GetShotClockInfractions(uint32_t player);       // 64
  virtual void SetShotClockInfractions(uint32_t player, uint32_t value);  // 65
  virtual bool IsShotClockOn() { return TestOptionFlags(kOptionShotClock) != 0; }  // 66
  virtual void SetShotClockOn(bool on) { SetOptionFlags(on, kOptionShotClock); }   // 67
  virtual bool IsFastPlay() { return TestOptionFlags(kOptionFastPlay) != 0; }      // 68
  virtual void SetFastPlay(bool on) { SetOptionFlags(on, kOptionFastPlay); }       // 69
  virtual uint32_t GetOptionsWord() { return options; }            // 70
  virtual void SetOptionsWord(uint32_t value) { options = value; }  // 71
  virtual uint32_t GetWindSetting() { return Field(8); }           // 72
  virtual void SetWindSetting(uint32_t v) { SetField(8, v); }      // 73
  virtual uint32_t GetGustSetting() { return Field(12); }          // 74
  virtual void SetGustSetting(uint32_t v) { SetField(12, v); }     // 75
  virtual uint32_t GetFairwaySetting() { return Field(16); }       // 76
  virtual void SetFairwaySetting(uint32_t v) { SetField(16, v); }  // 77
  virtual uint32_t GetLieSetting() { return Field(20); }           // 78
  virtual void SetLieSetting(uint32_t v) { SetField(20, v); }      // 79
  virtual uint32_t GetGreenSetting() { return Field(24); }         // 80
  virtual void SetGreenSetting(uint32_t v) { SetField(24, v); }    // 81
  virtual uint32_t GetComputerSkill() { return Field(28); }        // 82
  virtual void SetComputerSkill(uint32_t v) { SetField(28, v); }   // 83
  virtual uint32_t TestOptionFlags(uint32_t mask) { return options & mask; }  // 84
  virtual void SetOptionFlags(bool on, uint32_t mask) { options = on ? options | mask : options & ~mask; }  // 85

  // ---- the rest ----
  // Where play stands.
  uint16_t GetCurrentRound() const { return courseSelection.currentRound; }
  uint16_t GetCurrentHole() const { return courseSelection.currentHole; }
  uint16_t GetCurrentPlayerIndex() const { return courseSelection.currentPlayer; }
  // 1 offline, or when the player on turn is this machine's.
  bool IsLocalPlayersTurn() const;
  // The player this machine plays for: gCurrentPlayer offline, else the
  // network game's local player.
  GolfPlayer *GetCurrentPlayerObject() const;
  GolfPlayer *GetLocalPlayer() const;
  // 0-3, or 4 when the player is not in the group.
  uint16_t IndexOfPlayer(const GolfPlayer *player) const;
  // The five condition settings into every player (wind, gust, fairway,
  // lie, green).
  void CopyOptionsToPlayers();
  // The current player's green reader and view values; the preference
  // values every player shares.
  uint32_t GetGreenReaderOption() const;
  void SetGreenReaderOption(uint32_t value);
  float GetTurnViewA() const;
  float GetTurnViewB() const;
  void SetTurnViewA(float value);
  void SetTurnViewB(float value);
  static int IsPrefBit12Set();
  static int IsPrefBit10Set();
  static int IsPrefBit11Set();
  static int32_t GetPrefWord6();
  static int32_t GetFullCameraPref();
  // Players whose built-in golfer is not on this machine get an available
  // one; with an argument only players of that golfer, the new golfer
  // written back. True when a player changed.
  bool ValidateGolferIndices(uint32_t *golferIndex);
  // The seat takes a professional of the built-in golfer table not yet in
  // the group, played by a person, in play, from the tee given.
  void SeatBuiltInPro(uint16_t seat, uint8_t tee);
  // Every active player that is not a built-in golfer reloads its profile.
  int LoadPlayerProfiles();
  // The game's stored course, else any installed one (the program ends
  // when there is none).
  void SelectCourseByName();

  // The turn, hole and round flow around the numbered operations
  // (golf_flow.cpp).
  void BeginPlayerTurn(uint16_t index);
  uint16_t LoadCurrentHole();
  uint16_t PrepareHoleDisplay();
  void SetupHoleView();
  void RenderView(bool useOffsets, bool detail = true);
  void PostNextTurnMessage();

  // Network play between the machines of a game (golf_sync.cpp).
  void WatchRemoteTurn();
  void UnwatchRemoteTurn();
  void StartKeepAliveTimer();
  void StopKeepAliveTimer();
  void ResetRetryCounters();
  void ResetMissedPings();
  // The network game has begun (its start, or its restore from a
  // checkpoint): the time it began, for the end's statistics line, and the
  // comm layer told.
  void MarkNetworkGameBegun();
  // On the leading machine: the barrier on state S opened.
  void OpenBarrier(uint32_t state);
  // The network game's handling of a message; true when nothing of the
  // single-machine handling follows.
  bool HandleNetworkGolfMessage(uint32_t id, intptr_t value);
  // A machine left (0x702 from the comm layer, 0x72a from a machine).
  void PlayerLeft(uint32_t message, uint32_t leavingId);

  // ---- fields, in this order ----
  uint16_t saveVersion = kGameSaveVersion;
  CourseSelection courseSelection;
  PlayerGroup *playerGroup = nullptr;  // owned
  GameView *gameView = nullptr;        // owned; its first field is the wind direction
  GolfPlayer *flyoverPlayer = nullptr;
  uint16_t modeId = 0;         // 0-17, set by the mode
  uint32_t eventCourse = 0;    // set by the mode
  uint32_t pendingNextHole = 0;
  uint32_t playoff = 0;
  uint32_t playoffDecided = 0;
  uint32_t gameActive = 0;     // a game is on screen (StartGame .. ReleaseHoleData)
  uint32_t gameAborted = 0;
  uint32_t allowMulligans = 1;
  uint32_t allowShotOptions = 0;
  uint32_t resumedGame = 0;
  uint32_t highlightPlayback = 0;
  uint32_t inputBlocked = 0;
  uint32_t networkGame = 0;
  uint32_t localPlayer = 0;    // this machine's player in a network game
  uint32_t sceneRedrawFlag = 0;
  char saveName[32] = {};
  uint32_t saveTime = 0;
  uint32_t netGameStart = 0;
  uint32_t autoAdvanceHole = 1;
  float bestDrive = 0.0f;
  float bestPutt = 0.0f;
  uint32_t shotContext = 0;
  uint32_t minPlayers = 1;
  uint32_t modeWord = 0;
  uint32_t options = 0;
  uint32_t shotClockSeconds = 60;
  uint32_t shotClockInfractions[kShotClockPlayers] = {};

  // The main loop's own flags.
  uint32_t suspended = 0;       // set while the application is suspended (network games)
  uint32_t mayCancel = 0;       // Esc in the course-disc prompt abandons a course load
  uint32_t quitFlag = 0;        // set when a course load is abandoned
  uint32_t turnInProgress = 0;  // cleared then
  // 1 while a modal dialog runs; the comm thread holds network messages
  // back meanwhile (through gGameDialogsOpen).
  DialogMark modalDialog;

  // The flow's few questions that only some modes answer. The numbered
  // operations are the whole of this class's virtual table (the modes
  // append theirs after them), so a mode that answers one of these sets its
  // pointer when it is made; null is the base's answer.
  // Who takes the turn the flow chose for a seat (fromLie: the ball was
  // placed at a lie); null: the seat itself.
  uint16_t (*turnShooterFor)(GameModeBase &game, uint16_t seat, uint32_t fromLie) = nullptr;
  // A network game lost the seat's player, before he is taken out of play;
  // null: nothing.
  void (*passHolesToPartner)(GameModeBase &game, int seat) = nullptr;
  // Once the hole is on screen: the pin of a mode that takes it from
  // elsewhere than the course, false when the player gave it up (the game
  // then ends); null: the course's pin stands.
  bool (*fetchHolePin)(GameModeBase &game) = nullptr;

 private:
  uint32_t Field(int shift) const { return (options >> shift) & 15u; }
  // The argument is not masked: callers pass 0-15.
  void SetField(int shift, uint32_t v) { options = (options & ~(15u << shift)) | (v << shift); }
};

// Null until the start-up sequence has made a game.
extern GameModeBase *gCurrentGame;
// A game exists and is on screen.
inline bool GameShown() { return gCurrentGame && gCurrentGame->gameActive; }

// The id of the last state golf message handled; the swing meter swings
// only while it is 0x70D.
extern uint32_t gGolfState;
inline uint32_t GetGolfState() { return gGolfState; }

// The sky tile set (0-5) of the hole being loaded.
extern uint8_t gSkyChoice;
// The next random byte modulo 6 (nothing in a network game).
void PickSkyChoice();
// Takes value modulo 6 as the sky choice; answers value / 6.
uint32_t SplitBySix(uint32_t value);

// The point the ball launch aims at; the computer golfer's planning flag
// (no random scatter while it is 1).
extern Vec3 gShotAimPoint;
extern uint32_t gPlanningShot;

// The default tee index of the loaded course (course loading sets it).
extern uint8_t gDefaultTeeIndex;

// The golf message and the timer id as the game sees them.
constexpr uint32_t kGolfMessage = 0x700;
constexpr uint32_t kGolfTimerId = 0x113;
constexpr uint32_t kGolfMakingTurn = 0x70B;

// Posts a golf message to the main window.
void PostGolfMessage(uint32_t id, intptr_t value);

// The wind direction of the current game's view (0 without one).
int32_t CurrentWindDirection();

// Installs the game's answers to the ball (pin, conditions, aim point,
// scatter), the course loader (seed, range queries, pin set, network game)
// and the data-folder lookup (game in play, golfer replacement, the
// current course).
void InstallGameModeLinks();

// ---- what the base asks of parts built elsewhere ------------------------------------------
// Each starts as a stand-in that answers as said.

struct GameModeServices {
  // Network play: the comm manager's host flag (stand-in: host), the
  // network game record's name text (stand-in: empty) and the network game
  // options word (stand-in: 0).
  bool (*isHost)() = nullptr;
  const char *(*netGameName)() = nullptr;
  uint32_t (*netGameOptions)() = nullptr;
  // The last replay record's state byte (stand-in: 0).
  uint32_t (*lastReplayState)() = nullptr;
};
extern GameModeServices gGameModeServices;
