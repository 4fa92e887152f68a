// Game checkpoints: a round of the Internet family (modes 6 and 16, the
// recorded-professionals mode 7, the Internet match 17) is written at every
// shot into "<name>.chk" in the saved-games folder, enciphered with a key
// bound to that disk, after the previous file was copied to
// "<name>-b2.chk". The registry section "CheckPoint" names the current
// checkpoint ("InProgress") and keeps each file's last-write time ("Main",
// "Backup"), so a file replaced or edited behind the game's back is refused.
// At the next entry into network play the round is offered and, when taken,
// rebuilt with its last shot launched again.
//
// The key's two per-install values are random, made once and kept in the
// owner-only settings ("CheckPoint\Key"); they are never logged.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/online/net_records.h"

class GameModeBase;
class GolfPlayer;
struct BallState;

// The plain content: a fixed head, the game's memory form, a fixed tail.
inline constexpr uint32_t kCheckpointHeadBytes = 2144;
inline constexpr uint32_t kCheckpointTailBytes = 2303;
inline constexpr uint32_t kCheckpointMaxBody = 17500;
// Offsets in the head.
enum : uint32_t {
  kCkVersionAt = 0,
  kCkNetPlayerNameAt = 20,
  kCkGameRecordAt = 52,
  kCkTournamentIdAt = 806,
  kCkPriorTotalsAt = 810,
  kCkTournamentNumberAt = 830,
  kCkPriorCountAt = 834,
  kCkServiceKeyAt = 838,
  kCkPlayerRecordAt = 854,
  kCkVornEntryAt = 1608,
  kCkModeIdAt = 2098,
  kCkGameWordsAt = 2100,  // pendingNextHole, playoff, allowMulligans, allowShotOptions, extraSaved
  kCkOptionsAt = 2120,
  kCkShotClockAt = 2124,
  kCkInfractionsAt = 2128,
};
// Offsets in the tail (from its start, T = head + body).
enum : uint32_t {
  kCkScorecardAt = 0,
  kCkLocalAddressAt = 1180,
  kCkHostingAt = 1206,
  kCkClientCardAt = 1210,
  kCkLaunch1At = 1294,
  kCkHookSliceAt = 1298,
  kCkHeadingAt = 1302,
  kCkAimDistanceAt = 1306,
  kCkAimPointAt = 1310,
  kCkBallImageAt = 1322,
  kCkWindAt = 2218,
  kCkWindDirectionAt = 2230,
  kCkTargetPowerAt = 2234,
  kCkTopBackSpinAt = 2238,
  kCkSideSpinAt = 2242,
  kCkShotRecordAt = 2246,
  kCkSpinAt = 2271,
  kCkMishitWordAt = 2283,
  kCkLaunch2At = 2287,
  kCkVelocityAt = 2291,
};
inline constexpr uint32_t kCommAddressBytes = 26;
inline constexpr uint32_t kClientCardBytes = 84;
inline constexpr uint32_t kServiceKeyStoredBytes = 16;

// What the checkpoint asks of the network layer, the menus and the audio.
// A null entry: the comm layer cannot be made, questions answer their
// first button through gModeServices' box, the rest do nothing and succeed.
struct CheckpointServices {
  // A question or message (button sets as the message box takes them);
  // the index of the button pressed (0 the first, 2 the middle, 1 the last).
  int32_t (*ask)(const char *text, int32_t buttonSet) = nullptr;
  void (*stopAmbienceAndMusic)() = nullptr;
  void (*startRangeAmbience)() = nullptr;
  // The comm layer of a connection type (0: the Internet game server);
  // false when it or the comm manager cannot be had.
  bool (*createCommLayer)(uint32_t type) = nullptr;
  void (*setLocalPlayerName)(const char *name) = nullptr;
  void (*setAcceptingPlayers)(int on) = nullptr;
  void (*refreshAddresses)() = nullptr;
  void (*setNetAppState)(uint32_t state) = nullptr;
  // The listening socket, its address written into the record's area.
  void (*openListener)(uint8_t *area, size_t size) = nullptr;
  uint32_t (*firstPlayerNetId)() = nullptr;
  void (*getLocalAddress)(uint8_t out[kCommAddressBytes]) = nullptr;
  void (*setLocalAddress)(const uint8_t in[kCommAddressBytes]) = nullptr;
  uint32_t (*isHosting)() = nullptr;
  // The tournament-service client's scorecard record.
  void (*getClientCard)(uint8_t out[kClientCardBytes]) = nullptr;
  void (*setClientCard)(const uint8_t in[kClientCardBytes]) = nullptr;
  // The files a restored round needs: false stops the restore.
  bool (*ensureGolferFile)(GolfPlayer *player, int prompt, int copy, int substitute) = nullptr;
  bool (*ensurePlayerGolferFiles)() = nullptr;
  bool (*ensureCourseFiles)() = nullptr;
  bool (*findCourseFiles)(const char *courseName) = nullptr;
  void (*checkMusicEnabled)() = nullptr;
  // The recorded professional's data for the restored round.
  void (*fetchVornRound)() = nullptr;
  // The hole map after a restore.
  void (*buildHoleMap)() = nullptr;
  // The Internet match's wait for the other player: as host (1) or joiner.
  void (*waitForResumedPlayers)(int hosted) = nullptr;
  // A new match game object (its game part), not made current.
  GameModeBase *(*newMatchGame)() = nullptr;
};
extern CheckpointServices gCheckpointServices;

class CheckPointFile {
 public:
  CheckPointFile();
  virtual ~CheckPointFile();
  CheckPointFile(const CheckPointFile &) = delete;
  CheckPointFile &operator=(const CheckPointFile &) = delete;

  void Init(const char *name);
  void InitFromNumber(uint32_t gameId);
  void Write();
  uint32_t Check();
  uint32_t InitAndCheck(const char *name);
  uint32_t Restore();
  void Clear();
  uint32_t ResumeIfInProgress();
  uint32_t IsResuming() const { return resuming; }

  // The Internet match resumes in two halves: at the entry into network
  // play the match is offered and its lobby part (the session records, a
  // match game holding the course selection, the hosting flag) prepared,
  // then the wait screens bring the other player back; when the match
  // starts (0x705) the round itself is restored.
  // 1 keeps the player out of network play (resumed, or "later").
  uint32_t ResumeInternetMatch();
  uint32_t PrepareMatchResume();
  uint32_t RestoreInternetMatch();
  // The pending match resume dropped: the flag cleared, the match game
  // deleted (after the restore, a failed preparation, or leaving network
  // play).
  void ForgetMatchResume();

  // What the lobby and the Internet match's resume read.
  uint32_t IsMatchResumePending() const { return matchResumePending; }
  SessionRecord *GetSavedGameRecord() { return &savedGameRecord; }
  SessionRecord *GetSavedPlayerRecord() { return &savedPlayerRecord; }
  GameModeBase *GetMatchGame() const { return matchGame; }

  // The plain content's length for the current game (4,447 + its memory
  // form), 0 when it cannot be measured.
  static uint32_t ContentBytes(GameModeBase &game);
  // Fills out (size bytes, zeroed first) with the content of the current
  // game; false when it does not fit.
  static bool FillContent(uint8_t *out, uint32_t size);
  // What a restore refuses: a head with a mode outside 7, 16 and 17, an
  // unterminated text or a name no profile may carry; a tail whose swing,
  // aim, wind, spin or velocity values are not finite and in range, or whose
  // ball image ReadBallRecord refuses (image gets the ball when sound).
  static bool HeadIsSound(const uint8_t *head);
  static bool TailIsSound(const uint8_t *tail, BallState &image);
  // The tail's comm address, hosting flag, client record, swing values,
  // view, aim and ball (image as TailIsSound read it) into the current
  // player and the globals: the launch of the checkpointed shot.
  static void TakeShotTail(const uint8_t *tail, const BallState &image);

  // ---- fields ----
  char name[260] = {};
  char mainPath[260] = {};
  char backupPath[260] = {};
  uint32_t mainExists = 0;
  uint32_t backupExists = 0;
  uint8_t *buffer = nullptr;
  uint32_t bufferSize = 0;
  uint32_t directWrite = 0;
  uint32_t sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  char volumeName[260] = {};
  int32_t keyNumber = 0;
  uint32_t maxComponentLength = 0;
  uint32_t fileSystemFlags = 0;
  char fileSystemName[260] = {};
  uint32_t resuming = 0;
  SessionRecord savedGameRecord{};
  SessionRecord savedPlayerRecord{};
  GameModeBase *matchGame = nullptr;
  uint32_t matchResumePending = 0;
  uint32_t wasHosting = 0;

 private:
  // The buffer for size content bytes (sector rounding kept); false when
  // it cannot be had.
  bool Reserve(uint32_t contentBytes);
  void ReleaseBuffer();
  // Which file passed: 0 none, else the content is deciphered in buffer and
  // its length in contentBytes_.
  uint32_t CheckFiles(uint16_t version);
  // Reads one file into the buffer and tests it; 0 passed, 1 not openable,
  // 2 refused.
  int TryFile(const char *path, const char *timeValue, uint16_t version);
  void Cipher(bool encipher, uint32_t size);
  uint32_t PrepareMatchSteps();
  // A resume that failed: the front end back, the player told; 0.
  uint32_t NotRecovered();
  // The round of the checkpoint rebuilt and its shot launched again; the
  // match form (mode 17 only) leaves the connection as the wait screens
  // made it and keeps the match's players and order.
  uint32_t RestoreRound(bool match);
  // The rest of the restore once the checkpoint's game is current and
  // whole: players, course, hole, the shot launched again.
  uint32_t BuildRestoredRound(GameModeBase *game, const uint8_t *tail, const BallState &image, bool match, bool vorn);
  // A checkpoint read whole but refused: set aside, never offered again.
  void SetAside();
  uint32_t contentBytes_ = 0;
  uint32_t bufferCapacity_ = 0;  // what is mapped
};

extern CheckPointFile gCheckPoint;

// A resumed match's own record (the game hosted or joined) as the
// checkpoint saved it, but for what belongs to the game made anew for the
// resume: its game and group words, the address its host listens on and
// its players. The old game is gone from the server, and a guest sent to
// its id or address would find nothing.
void TakeSavedMatchRecord(SessionRecord &live, const SessionRecord &saved);

// The per-install key values (made on first use); tests read them to show
// they stay out of files and logs.
uint32_t CheckpointKeyAddend();
uint32_t CheckpointKeyConstant();
