// Game checkpoints: the files and registry values a write leaves, the games
// that never write, the checks a file must pass (time, length, key,
// version), the backup taking over, clearing, the offer, the content's
// layout and the refusal of content no writer produces.
#include "game/records/checkpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <limits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "course/course_graphics.h"
#include "course/physics/ball_state.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/online/inet_match_game.h"
#include "game/records/saved_games.h"
#include "hud/shot/shot_meter.h"
#include "net/comm.h"
#include "platform/checkpoint_disk.h"
#include "platform/files_fs.h"
#include "platform/registry_store.h"
#include "support/fresh_memory.h"
#include "sys/jw/jw_mem.h"
#include "sys/registry_key.h"
#include "sys/util/des.h"
#include "ui/game_text.h"

namespace fs = std::filesystem;

namespace {

// A game as the checkpoint sees it: kind 0 and 2 answer the mode, kind 1
// the family (6 for the Internet modes 6, 16 and 17, else the mode).
class NetRound : public GameModeBase {
 public:
  // Both fields are set so that a game built here passes the network check of a write by default;
  // a test that wants the refusal sets networkGame back to 0 itself.
  explicit NetRound(uint16_t mode, uint32_t extraBytes = 0) : mode_(mode), extra_(extraBytes) {
    modeId = mode;
    networkGame = 1;
  }
  uint16_t GetGameMode(uint32_t kind) override {
    if (kind == 1) return mode_ == 6 || mode_ == 16 || mode_ == 17 ? 6 : mode_;
    return mode_;
  }
  // A mode with data of its own after the base's memory form.
  uint16_t SaveGameToMemory(JW_MemCursor *cursor) override {
    // An error of the base is handed on before anything of this mode is written. With no extra
    // bytes the stream is not touched and the result is 0; a stream that refuses the bytes gives
    // 10, so a non-zero result means failure.
    if (uint16_t e = GameModeBase::SaveGameToMemory(cursor)) return e;
    std::vector<uint8_t> own(extra_, 0x5A);
    return extra_ == 0 || JW_FileStreamOp(JW_STREAM_MEM_WRITE, cursor, own.data(), extra_) ? 0 : 10;
  }

 private:
  uint16_t mode_;
  uint32_t extra_;
};

// The texts passed to the ask hook, in order, with a null text kept as an empty string. Tests
// count them to tell a silent path from one that spoke: an offer alone leaves one, an offer
// followed by a failure message leaves two.
std::vector<std::string> gAsked;

// Each test gets a folder of its own that serves as drive C and holds the registry file, so files
// and registry values can be looked at from outside. The checkpoint, the game, the player on turn
// and the services are globals shared with the code under test, which is why SetUp and TearDown
// must put all of them back.
class Checkpoints : public ::testing::Test {
 public:
  void SetUp() override {
    testsupport::FreshHandleTables();
    // The process id keeps test programs running side by side apart. Tests within one process
    // share the name, so whatever an aborted run left is removed first.
    root_ = fs::temp_directory_path() / ("checkpoint." + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
    REGSTORE_UseFile((root_ / "registry.txt").string());
    gAsked.clear();
    gCheckpointServices = CheckpointServices{};
    // The hook captures nothing and reads the static answer_ at the time of the call, so a test
    // may change its answer between two offers without installing the hook again.
    gCheckpointServices.ask = [](const char *text, int32_t) {
      gAsked.emplace_back(text ? text : "");
      return answer_;
    };
    // 0 is the button that resumes. 1 declines a round or puts a match off until later, and 2
    // gives a match up.
    answer_ = 0;
    // A run of one known byte, so that the content test can search the decrypted file for any
    // piece of the key.
    std::memset(gServiceKey, 0xA7, sizeof gServiceKey);
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "Ann");
    NewGame(16);
  }
  // Clear comes first because it needs the checkpoint's name, the drive's root and the registry
  // file, all of which are taken away further down. The player pointer is dropped before the game,
  // since the player belongs to the game's group.
  void TearDown() override {
    gCheckPoint.Clear();
    gCheckPoint.name[0] = '\0';
    gCheckPoint.resuming = 0;
    gCheckpointServices = CheckpointServices{};
    gCurrentPlayer = nullptr;
    delete gCurrentGame;
    gCurrentGame = nullptr;
    if (gScorecard) JW_MemDisposeHandle(gScorecard);
    gScorecard = 0;
    REGSTORE_UseFile("");
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    fs::remove_all(root_);
  }

  // A fresh game of the mode, player 0 a person in use and on turn, the
  // checkpoint named for game 0xbeef.
  void NewGame(uint16_t mode, uint32_t extra = 0, bool name = true) {
    // The pointer leads into the old game's player group and would dangle once that game is
    // deleted.
    gCurrentPlayer = nullptr;
    delete gCurrentGame;
    gCurrentGame = new NetRound(mode, extra);
    GolferRecord &r = gCurrentGame->playerGroup->players[0]->record;
    // Both flags are needed for a player whose round is kept; without kGolferSelected a write
    // leaves nothing, as the table of cases below shows.
    r.flags |= kGolferInUse | kGolferSelected;
    std::snprintf(r.name, sizeof r.name, "Ann");
    gCurrentPlayer = gCurrentGame->playerGroup->players[0];
    // Without a name the checkpoint keeps the one it had. A test of an unnamed checkpoint must
    // therefore empty the name itself before calling this.
    if (name) gCheckPoint.InitFromNumber(0xbeef);
  }

  // The file name is the game number in hexadecimal: 0xbeef gives beef.chk, and the backup adds
  // -b2 to the same stem.
  fs::path Main() const { return root_ / "Games" / "beef.chk"; }
  fs::path Backup() const { return root_ / "Games" / "beef-b2.chk"; }
  // A value that is missing and one that is empty both come back as an empty string, so comparing
  // with "" is how the tests ask whether a value was cleared.
  static std::string Value(const char *name) {
    RegistryKey key("CheckPoint", 1);
    char text[256] = {};
    const int got = key.GetString(name, text, sizeof text);
    key.Close();
    return got ? text : "";
  }
  // A file that cannot be opened gives an empty vector and no error, so tests that depend on the
  // bytes check that the file exists or look at the size.
  static std::vector<uint8_t> Read(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Replacing the bytes also moves the file's last-write time, so a test that wants the changed
  // main file accepted has to call Retime afterwards.
  static void WriteRaw(const fs::path &p, const std::vector<uint8_t> &b) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(b.data()),
                                                              static_cast<std::streamsize>(b.size()));
  }
  // The cipher's password is the key number written in decimal. It is taken from the global
  // checkpoint at the moment of the call, so it fits a file only while the checkpoint still holds
  // the number that file was written with.
  static std::string KeyText() { return std::to_string(gCheckPoint.keyNumber); }
  static std::vector<uint8_t> Plain(const fs::path &p) {
    std::vector<uint8_t> b = Read(p);
    // Decrypts in place over the whole file, the zeros after the content included; this works out
    // because a written file's length is a multiple of the cipher's 8-byte block.
    DesDecrypt(KeyText().c_str(), b.data(), b.size());
    return b;
  }
  // The registry's time of the main file made true again after a change.
  void Retime() {
    // The time check compares the file's time, as text, with the value stored under Main. Storing
    // the new time lets an edited file through that check, so the test reaches the checks behind
    // it.
    char time[64];
    ASSERT_TRUE(CKDISK_TimeText(Main().c_str(), time, sizeof time));
    RegistryKey key("CheckPoint", 1);
    key.SetString("Main", time);
    key.Close();
  }
  // The file's last-write time moved, as a copy from elsewhere would.
  static void Touch(const fs::path &p) {
    // A fixed moment far in the past, set for both access and modification, so it differs from the
    // time stored at the write however fast the test runs.
    struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(p.c_str(), times), 0);
  }

  fs::path root_;
  static inline int32_t answer_ = 0;
};

// Reads four bytes, lowest first, from any alignment: EF BE 00 00 gives 0xBEEF. The top byte is
// made unsigned before the shift, because as a plain int a value of 0x80 or more would be shifted
// into the sign bit.
uint32_t U32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

TEST_F(Checkpoints, FirstShotWritesMainAndNamesItTheSecondAddsTheBackup) {
  gCheckPoint.Write();
  ASSERT_TRUE(fs::exists(Main()));
  EXPECT_FALSE(fs::exists(Backup()));
  EXPECT_EQ(Value("InProgress"), "beef");
  char time[64];
  ASSERT_TRUE(CKDISK_TimeText(Main().c_str(), time, sizeof time));
  // The registry keeps the time text of the file just written; a later check accepts the file only
  // while the two agree.
  EXPECT_EQ(Value("Main"), time);
  EXPECT_EQ(Value("Backup"), "");

  const std::vector<uint8_t> first = Read(Main());
  gCurrentGame->pendingNextHole = 1;  // the second shot's state differs
  gCheckPoint.Write();
  ASSERT_TRUE(fs::exists(Backup()));
  // The backup equals the earlier main file byte for byte, so it holds the state of the shot
  // before and not a second copy of the new one.
  EXPECT_EQ(Read(Backup()), first);
  ASSERT_TRUE(CKDISK_TimeText(Backup().c_str(), time, sizeof time));
  EXPECT_EQ(Value("Backup"), time);
  EXPECT_NE(Read(Main()), first);
  EXPECT_TRUE(gAsked.empty());
}

TEST_F(Checkpoints, OnlyNetworkRoundsOfTheInternetFamilyByAKeptPlayerWrite) {
  struct Case {
    const char *what;
    uint16_t mode;
    bool network, keptPlayer, named;
    bool writes;
  };
  // Each refused row differs from an accepted one in a single condition. Mode 7 writes although
  // this game answers 7, not 6, for its family, so the family alone does not decide; mode 0 is
  // refused even with the network, the player and the name in place.
  const Case cases[] = {
      {"internet tournament", 16, true, true, true, true},
      {"started as mode 6", 6, true, true, true, true},
      {"recorded professionals", 7, true, true, true, true},
      {"internet match", 17, true, true, true, true},
      {"not a network game", 16, false, true, true, false},
      {"player without 0x20", 16, true, false, true, false},
      {"stroke play over the network", 0, true, true, true, false},
      {"no checkpoint name", 16, true, true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The order matters: Clear still needs the name to delete the last case's files, then the name
    // is emptied so that the unnamed case really starts without one, and NewGame gives it back for
    // the others.
    gCheckPoint.Clear();
    gCheckPoint.name[0] = '\0';
    NewGame(c.mode, 0, c.named);
    gCurrentGame->networkGame = c.network ? 1 : 0;
    if (!c.keptPlayer) gCurrentPlayer->record.flags &= ~kGolferSelected;
    gCheckPoint.Write();
    EXPECT_EQ(fs::exists(Main()), c.writes);
    // A refused write must not leave the game's name behind either, or the next start would find a
    // round in progress with no file for it.
    EXPECT_EQ(Value("InProgress"), c.writes ? "beef" : "");
  }
}

TEST_F(Checkpoints, TheFirstWriteAfterARestoreOnlyClearsResuming) {
  gCheckPoint.resuming = 1;
  // With the flag set this call takes the flag off and writes no file. Code that needs a file
  // right after a restore has to write again or clear the flag first.
  gCheckPoint.Write();
  EXPECT_EQ(gCheckPoint.IsResuming(), 0u);
  EXPECT_FALSE(fs::exists(Main()));
  gCheckPoint.Write();
  EXPECT_TRUE(fs::exists(Main()));
}

TEST_F(Checkpoints, AFailedWriteDeletesMainAndKeepsTheBackupAndTheName) {
  // Two writes are needed before there is a backup to keep.
  gCheckPoint.Write();
  gCheckPoint.Write();
  const std::vector<uint8_t> backup = Read(Backup());
  const std::string backupTime = Value("Backup");
  // The disk refuses anything longer than a few bytes.
  signal(SIGXFSZ, SIG_IGN);
  // Writing past this limit raises SIGXFSZ, whose default action ends the process; with the signal
  // ignored the write fails with an error instead. Only the soft limit is lowered, so it can be
  // raised again without special rights.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  gCheckPoint.Write();
  // Put back before the checks, so that neither their output nor the files written later run into
  // the limit.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(fs::exists(Main()));
  EXPECT_EQ(Value("Main"), "");
  EXPECT_EQ(Value("InProgress"), "beef");
  EXPECT_EQ(Read(Backup()), backup);
  EXPECT_EQ(Value("Backup"), backupTime);
  // The player is told of the failed write, once.
  ASSERT_EQ(gAsked.size(), 1u);
  // The backup holds the round: a check takes it.
  EXPECT_EQ(gCheckPoint.InitAndCheck("beef"), 1u);
}

TEST_F(Checkpoints, TheContentLiesAtItsOffsetsWithoutThePasswordKey) {
  gNetGameRecord = SessionRecord{};
  // The session record starts at offset 52 of the content, so these two bytes, low one first, are
  // read back below as 0xbeef at 52 + 4.
  gNetGameRecord.bytes[4] = 0xef, gNetGameRecord.bytes[5] = 0xbe;
  gTournamentId = 0x01020304;
  gCurrentGame->SetOptionsWord(0x11223344);
  gCurrentGame->shotClockSeconds = 45;
  gCurrentGame->SetShotClockInfractions(3, 2);
  // Every component that matters has a value of its own, so a vector written at another vector's
  // place would show.
  BallState &ball = gCurrentPlayer->record.ballAnim.ball;
  ball.velocity = {10.0f, 20.0f, 30.0f};
  ball.spinVector = {1.0f, 2.0f, 3.0f};
  ball.wind = {0.5f, 0.25f, 0.0f};
  gPowerMeter.targetPower = 0.75f;
  gCheckPoint.Write();

  const std::vector<uint8_t> file = Read(Main());
  // The size depends on the current game, because its memory form lies between the fixed head and
  // the fixed tail. The file may be longer: it is filled up with zeros to a multiple of 8.
  const uint32_t content = CheckPointFile::ContentBytes(*gCurrentGame);
  ASSERT_GE(file.size(), content);
  EXPECT_EQ(file.size() % 8, 0u);
  const std::vector<uint8_t> b = Plain(Main());
  EXPECT_EQ(U32(&b[0]), kGameSaveVersion);
  EXPECT_STREQ(reinterpret_cast<const char *>(&b[20]), "Ann");
  EXPECT_EQ(U32(&b[52 + 4]), 0xbeefu);
  EXPECT_EQ(U32(&b[806]), 0x01020304u);
  EXPECT_EQ(b[2098] | b[2099] << 8, 16);
  EXPECT_EQ(U32(&b[2116]), 0u);
  EXPECT_EQ(U32(&b[2120]), 0x11223344u);
  EXPECT_EQ(U32(&b[2124]), 45u);
  // The counts are four bytes each from offset 2128, so player 3's lies 3 * 4 = 12 bytes in and
  // holds the 2 set above.
  EXPECT_EQ(U32(&b[2128 + 12]), 2u);
  // No byte of the service key, here or anywhere in the file.
  EXPECT_EQ(std::vector<uint8_t>(&b[838], &b[854]), std::vector<uint8_t>(16, 0));
  // Eight bytes are enough for the search, since the fixture filled the key with one repeated byte
  // and any longer piece contains this one.
  const std::vector<uint8_t> key(gServiceKey, gServiceKey + 8);
  EXPECT_EQ(std::search(b.begin(), b.end(), key.begin(), key.end()), b.end());

  // The tail is found from the end of the content, because the memory form before it varies in
  // length with the mode. All offsets with t below count from here.
  const uint32_t t = content - kCheckpointTailBytes;
  uint8_t image[kBallRecordSize];
  // The tail holds the ball's whole image and, besides it, separate copies of three of its
  // vectors: the wind from image offset 196, the spin from 172 and the velocity from 148.
  // Comparing them with the same image proves that the copies agree with it.
  WriteBallRecord(ball, image);
  EXPECT_EQ(std::memcmp(&b[t + 1322], image, kBallRecordSize), 0);
  EXPECT_EQ(std::memcmp(&b[t + 2218], image + 196, 12), 0);
  EXPECT_EQ(std::memcmp(&b[t + 2271], image + 172, 12), 0);
  EXPECT_EQ(std::memcmp(&b[t + 2291], image + 148, 12), 0);
  float power;
  // Copied out because the offset need not be aligned for a float. 0.75 has an exact binary form,
  // so the comparison may be exact.
  std::memcpy(&power, &b[t + 2234], 4);
  EXPECT_EQ(power, 0.75f);
  // Zeros after the content.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + content, b.end()), std::vector<uint8_t>(b.size() - content, 0));
}

TEST_F(Checkpoints, TheKeyValuesAreMadeOnceAndNeverPrinted) {
  // The first call on an empty registry makes the values and stores them; opening the registry
  // file again below must then give the same ones, or files of an earlier run could no longer be
  // read.
  const uint32_t addend = CheckpointKeyAddend(), constant = CheckpointKeyConstant();
  EXPECT_NE(addend, 0u);
  EXPECT_NE(addend, constant);
  REGSTORE_UseFile((root_ / "registry.txt").string());  // as a restarted program
  EXPECT_EQ(CheckpointKeyAddend(), addend);
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  gCheckPoint.InitFromNumber(0xbeef);
  gCheckPoint.Write();
  gCheckPoint.Write();
  gCheckPoint.InitAndCheck("beef");
  // Taking the captured text also ends the capture, so this stands after the last call that might
  // print and before the checks whose messages should be seen.
  const std::string out = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  for (const std::string &secret : {std::to_string(addend), std::to_string(constant), KeyText()})
    EXPECT_EQ(out.find(secret), std::string::npos) << "a key value was printed";
  // The settings file is the owner's alone.
  struct stat st {};
  // The mask 077 covers the rights of group and others; all of them must be off because the key
  // values are stored in this file.
  ASSERT_EQ(stat((root_ / "registry.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(Checkpoints, ATouchedMainIsDeletedAndTheBackupTakesOver) {
  gCheckPoint.Write();
  gCurrentGame->pendingNextHole = 1;
  gCheckPoint.Write();
  // Only the main file's time is moved. Its content is still good, so it is the time check alone
  // that turns it away.
  Touch(Main());
  ASSERT_EQ(gCheckPoint.InitAndCheck("beef"), 1u);
  EXPECT_FALSE(fs::exists(Main()));
  EXPECT_EQ(Value("Main"), "");
  EXPECT_EQ(Value("InProgress"), "beef");
  // The second write was made with pendingNextHole at 1, so a 0 here shows that the buffer was
  // filled from the backup.
  EXPECT_EQ(U32(gCheckPoint.buffer + 2100), 0u);  // the first shot's state
}

TEST_F(Checkpoints, RefusedFilesAreDeletedAndWhenBothFailNothingIsOffered) {
  struct Case {
    const char *what;
    std::function<void(Checkpoints &)> spoil;
  };
  const Case cases[] = {
      {"touched", [](Checkpoints &t) { Touch(t.Main()); Touch(t.Backup()); }},
      {"cut inside the content",
       [](Checkpoints &t) {
         const uint32_t content = CheckPointFile::ContentBytes(*gCurrentGame);
         for (const fs::path &p : {t.Main(), t.Backup()}) fs::resize_file(p, content - 100);
       }},
      {"written under another install's key",
       [](Checkpoints &) {
         // The number the files were encrypted with comes from these two values. Once they are
         // changed, the next check works with another key and the files no longer decrypt to valid
         // content.
         RegistryKey key("CheckPoint\\Key", 1);
         key.SetDword("Addend", 12345), key.SetDword("Constant", 54321);
         key.Close();
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case ended with files and values gone, so each case names the checkpoint anew
    // and writes twice to have both files to spoil.
    gCheckPoint.InitFromNumber(0xbeef);
    gCheckPoint.Write();
    gCheckPoint.Write();
    c.spoil(*this);
    gAsked.clear();
    EXPECT_EQ(gCheckPoint.InitAndCheck("beef"), 0u);
    EXPECT_FALSE(fs::exists(Main()));
    EXPECT_FALSE(fs::exists(Backup()));
    for (const char *v : {"InProgress", "Main", "Backup"}) EXPECT_EQ(Value(v), "") << v;
    // With InProgress cleared there is nothing to offer, and the refusal itself is silent: no text
    // was asked from the check to this point.
    EXPECT_EQ(gCheckPoint.ResumeIfInProgress(), 0u);
    EXPECT_TRUE(gAsked.empty());
  }
}

TEST_F(Checkpoints, ABackupThatCannotBeOpenedDeletesNothing) {
  gCheckPoint.Write();
  gCheckPoint.Write();
  fs::remove(Backup());
  // A directory of the same name exists but cannot be read as a file. This stands for a backup
  // that is out of reach for now, as opposed to one that was read and found bad.
  fs::create_directory(Backup());  // there, but no file to open
  Touch(Main());
  EXPECT_EQ(gCheckPoint.InitAndCheck("beef"), 0u);
  EXPECT_TRUE(fs::exists(Backup()));
  // The backup's time and the game's name stay, so a later check can still take the backup once it
  // can be opened.
  EXPECT_NE(Value("Backup"), "");
  EXPECT_EQ(Value("InProgress"), "beef");
  fs::remove(Backup());
}

TEST_F(Checkpoints, ALongerFilePassesAndAMatchFileReadsUnderASmallerGame) {
  // Written by a mode with a long memory form...
  NewGame(16, 3000);
  // Besides the base's memory form this file carries 3000 bytes of the mode's own, which the plain
  // game made below does not have.
  gCheckPoint.Write();
  const uint32_t written = static_cast<uint32_t>(fs::file_size(Main()));
  // ...checked while a plain game is current.
  NewGame(0, 0, false);
  ASSERT_EQ(gCheckPoint.InitAndCheck("beef"), 1u);
  // The buffer is sized for the file, not for the game that happens to be current; sized by the
  // smaller game it could not hold these 3000 extra bytes.
  EXPECT_GE(gCheckPoint.bufferSize, written);
  EXPECT_EQ(gCheckPoint.buffer[2098], 16);

  // Bytes after the writer's length are read past.
  std::vector<uint8_t> longer = Read(Main());
  // 4096 is a multiple of 8, so the cipher's blocks in front keep their places and only the end of
  // the file is new.
  longer.resize(longer.size() + 4096, 0);
  WriteRaw(Main(), longer);
  Retime();
  EXPECT_EQ(gCheckPoint.InitAndCheck("beef"), 1u);
}

TEST_F(Checkpoints, ClearTakesTheStoredNameWhenItHasNone) {
  gCheckPoint.Write();
  gCheckPoint.Write();
  // The name is lost but the registry still says beef under InProgress; Clear must find both files
  // through that value.
  gCheckPoint.name[0] = '\0';  // as at the next start
  gCheckPoint.Clear();
  EXPECT_FALSE(fs::exists(Main()));
  EXPECT_FALSE(fs::exists(Backup()));
  for (const char *v : {"InProgress", "Main", "Backup"}) EXPECT_EQ(Value(v), "") << v;
  EXPECT_EQ(gCheckPoint.buffer, nullptr);
}

TEST_F(Checkpoints, TheOfferDeclinedClearsAndAMatchCheckpointIsNotOfferedHere) {
  gCheckPoint.Write();
  answer_ = 1;  // the second button
  EXPECT_EQ(gCheckPoint.ResumeIfInProgress(), 0u);
  EXPECT_EQ(gAsked.size(), 1u);
  EXPECT_FALSE(fs::exists(Main()));
  EXPECT_EQ(Value("InProgress"), "");

  // This byte marks the checkpoint as a match's. It is set for the write alone and reset below, so
  // the offer has to learn the type from the file and not from the record in memory.
  gNetGameRecord.bytes[SessionRecord::kGameTypeAt] = kMatchGameType;
  gCheckPoint.InitFromNumber(0xbeef);
  gCheckPoint.Write();
  gNetGameRecord.bytes[SessionRecord::kGameTypeAt] = 0;
  gAsked.clear();
  // Only the match's own offer comes; "later" keeps the player out of
  // network play and touches nothing.
  answer_ = 1;
  const std::string mainTime = Value("Main");
  // 1 tells the caller to stay out of network play, while 0, as after the declined round above,
  // lets it go on.
  EXPECT_EQ(gCheckPoint.ResumeIfInProgress(), 1u);
  ASSERT_EQ(gAsked.size(), 1u);
  EXPECT_EQ(gAsked[0], gMatchCrashCheckpointFound ? gMatchCrashCheckpointFound : "");
  EXPECT_TRUE(fs::exists(Main()));
  EXPECT_EQ(Value("Main"), mainTime);
  EXPECT_EQ(Value("InProgress"), "beef");
  EXPECT_EQ(gCheckPoint.IsMatchResumePending(), 0u);
}

TEST_F(Checkpoints, ContentNoWriterProducesIsRefused) {
  gCurrentPlayer->record.ballAnim.ball.velocity = {30.0f, 5.0f, 12.0f};
  const uint32_t size = CheckPointFile::ContentBytes(*gCurrentGame);
  std::vector<uint8_t> good(size);
  // The content is built and judged in memory, with no file, time or cipher between, so a refusal
  // here can come only from the checks of the content itself.
  ASSERT_TRUE(CheckPointFile::FillContent(good.data(), size));
  const uint32_t t = size - kCheckpointTailBytes;
  // Any ordinary comparison with a NaN is false, so a range check can miss it if it merely asks
  // whether the value is too large or too small; hence a case of its own.
  const float nan = std::numeric_limits<float>::quiet_NaN(), huge = 1e30f;
  auto putF = [](std::vector<uint8_t> &b, size_t at, float f) { std::memcpy(&b[at], &f, 4); };
  struct Case {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> change;
    bool sound;
  };
  // Each row spoils one thing in a sound content. The 32 letters fill the name's field from offset
  // 20 up to the session record at 52 and leave no room for a terminator. The professional's name
  // is spoiled together with the mode set to 7, which the row before shows to be sound by itself.
  const Case cases[] = {
      {"as written", [](std::vector<uint8_t> &) {}, true},
      {"recorded professionals", [](std::vector<uint8_t> &b) { b[2098] = 7; }, true},
      {"a mode outside the Internet family", [](std::vector<uint8_t> &b) { b[2098] = 2; }, false},
      {"an unterminated player name", [](std::vector<uint8_t> &b) { std::memset(&b[20], 'A', 32); }, false},
      {"a player name no profile may have", [](std::vector<uint8_t> &b) { std::memcpy(&b[20], "..\\x", 5); }, false},
      {"a professional's name with a path",
       [](std::vector<uint8_t> &b) { b[2098] = 7, std::memcpy(&b[1608 + 446], "a/b", 4); }, false},
      {"a velocity that is not a number", [&](std::vector<uint8_t> &b) { putF(b, t + 2291, nan); }, false},
      {"an aim point off any course", [&](std::vector<uint8_t> &b) { putF(b, t + 1310, huge); }, false},
      {"an endless power", [&](std::vector<uint8_t> &b) { putF(b, t + 2234, INFINITY); }, false},
      {"a wind beyond any storm", [&](std::vector<uint8_t> &b) { putF(b, t + 2218, 5000.0f); }, false},
      {"a ball image on surface 16", [&](std::vector<uint8_t> &b) { b[t + 1322] = 16; }, false},
      {"a ball image far off the hole", [&](std::vector<uint8_t> &b) { putF(b, t + 1322 + 76, huge); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that one change does not carry over into the next.
    std::vector<uint8_t> b = good;
    c.change(b);
    BallState image;
    // The tail is looked at only when the head passed, so image is filled in only for cases that
    // get that far.
    EXPECT_EQ(CheckPointFile::HeadIsSound(b.data()) && CheckPointFile::TailIsSound(&b[t], image), c.sound);
    if (c.sound) {
      EXPECT_EQ(image.velocity.x, 30.0f);
    }
  }
}

TEST_F(Checkpoints, TheShotsLaunchComesBackAndTheBallKeepsWhatTheImageDoesNotHold) {
  BallState &ball = gCurrentPlayer->record.ballAnim.ball;
  ball.position = {10.0f, 20.0f, 1.0f};
  ball.velocity = {40.0f, -3.0f, 15.0f};
  ball.spinVector = {5.0f, 6.0f, 7.0f};
  ball.wind = {1.0f, 2.0f, 0.0f};
  ball.mishit = 3;
  ball.powerRatio = 0.9f;
  ball.dragK = 0.0171f;  // the course's air, not the default world's
  ball.contacts[4].objectCell = 77;
  gPowerMeter.targetPower = 0.8f;
  gPowerMeter.sideSpinSetting = 0.25f;
  gPowerMeter.backSpinSetting = -0.5f;
  gPowerMeter.swingPower = 0.95f;
  gPowerMeter.accuracyError = 0.125f;
  // The hosting flag is part of the tail as well: the hook answers 1 while the content is filled,
  // wasHosting is zeroed before reading, and it must come back as 1.
  gCheckpointServices.isHosting = [] { return 1u; };
  const uint32_t size = CheckPointFile::ContentBytes(*gCurrentGame);
  std::vector<uint8_t> content(size);
  ASSERT_TRUE(CheckPointFile::FillContent(content.data(), size));
  const uint8_t *tail = &content[size - kCheckpointTailBytes];
  // A copy of the ball as it was written, since the live one is overwritten before the tail is
  // read back.
  const BallState written = ball;

  // Another ball and swing in between; the bytes the image does not give
  // (25-27, 64-75 past the air constants, 160-171, 852-859, 872-879,
  // 888-895) hold marks, except 876-879, which the tail's own word restores.
  ball = BallState();
  auto *live = reinterpret_cast<uint8_t *>(&ball);
  // Pairs of first byte and byte past the last, so {25, 28} covers 25 to 27. The range from 872
  // stops at 876 because the four bytes after it are restored from the tail.
  const std::pair<size_t, size_t> kept[] = {{25, 28}, {64, 76}, {160, 172}, {852, 860}, {872, 876}, {888, 896}};
  for (auto [from, to] : kept) std::memset(live + from, 0x11, to - from);
  gPowerMeter = PowerMeter();
  gCheckPoint.wasHosting = 0;

  // The image starts as a copy of the live ball, so bytes the tail does not supply still hold the
  // live marks when the image is put back. Starting from an empty ball would wipe them.
  BallState image = ball;
  // The two calls belong together in this order: the first checks the tail and reads the ball into
  // image, the second puts image and the swing's values into the live ball and the meter.
  ASSERT_TRUE(CheckPointFile::TailIsSound(tail, image));
  CheckPointFile::TakeShotTail(tail, image);
  EXPECT_EQ(std::memcmp(&ball.position, &written.position, sizeof(Vec3)), 0) << "position";
  EXPECT_EQ(std::memcmp(&ball.velocity, &written.velocity, sizeof(Vec3)), 0) << "velocity";
  EXPECT_EQ(std::memcmp(&ball.spinVector, &written.spinVector, sizeof(Vec3)), 0) << "spinVector";
  EXPECT_EQ(std::memcmp(&ball.wind, &written.wind, sizeof(Vec3)), 0) << "wind";
  EXPECT_EQ(ball.mishit, 3);
  EXPECT_EQ(ball.powerRatio, 0.9f);
  EXPECT_EQ(ball.dragK, 0.0171f);
  EXPECT_EQ(ball.contacts[4].objectCell, 77);
  for (auto [from, to] : kept)
    for (size_t i = from; i < to; ++i) ASSERT_EQ(live[i], 0x11) << "byte " << i;
  EXPECT_NEAR(gPowerMeter.targetPower, 0.8f, 1e-3f);  // as the meter holds it
  EXPECT_EQ(gPowerMeter.sideSpinSetting, 0.25f);
  EXPECT_EQ(gPowerMeter.backSpinSetting, -0.5f);
  EXPECT_EQ(gPowerMeter.swingPower, 0.95f);
  EXPECT_EQ(gPowerMeter.accuracyError, 0.125f);
  EXPECT_EQ(gCheckPoint.wasHosting, 1u);
}

TEST_F(Checkpoints, AResumeThatCannotBeRestoredKeepsTheCheckpointAndSaysSo) {
  gCheckPoint.Write();
  gCheckPoint.Write();
  // The offer is accepted, but the services are at their defaults and nothing can make the comm
  // layer, so the restore fails for a reason that lies outside the file.
  answer_ = 0;  // resume; no comm layer can be made here
  gCheckPoint.name[0] = '\0';
  EXPECT_EQ(gCheckPoint.ResumeIfInProgress(), 0u);
  ASSERT_EQ(gAsked.size(), 2u);
  EXPECT_EQ(gAsked[1], gCouldNotRecoverCheckpoint ? gCouldNotRecoverCheckpoint : "");
  EXPECT_EQ(gCheckPoint.IsResuming(), 0u);
  // A failure that is not the content's fault leaves files and name in place, so the round can be
  // offered again. Content that is refused is set aside instead, as the next test shows.
  EXPECT_TRUE(fs::exists(Main()));
  EXPECT_TRUE(fs::exists(Backup()));
  EXPECT_EQ(Value("InProgress"), "beef");
}

// The round's memory form names a game of no rounds: the checkpoint is read
// whole but refused. The game in hand stays current, the player is told,
// and the files are set aside beside the games (kept to be looked at) so
// the next start offers nothing.
TEST_F(Checkpoints, ARefusedCheckpointKeepsTheGameInHandAndIsOfferedOnce) {
  gCheckPoint.Write();
  gCheckPoint.Write();
  std::vector<uint8_t> plain = Plain(Main());
  // The round count is two bytes at offset 76 of the game's memory form, which begins right after
  // the head. Both are zeroed, then the content is encrypted with the same key and its time
  // renewed, so only the reading of the game itself can refuse it.
  plain[kCheckpointHeadBytes + 76] = 0;  // the course selection's round count
  plain[kCheckpointHeadBytes + 77] = 0;
  DesEncrypt(KeyText().c_str(), plain.data(), plain.size());
  WriteRaw(Main(), plain);
  Retime();
  bool commMade = false;
  // The hook captures nothing, so it reaches the local flag through this static pointer. It
  // reports success, so a refusal cannot be put down to a missing comm layer.
  static bool *made = nullptr;
  made = &commMade;
  gCheckpointServices.createCommLayer = [](uint32_t) {
    *made = true;
    return true;
  };
  // Kept to show that the very same objects are still current afterwards: the refused game must
  // not have replaced them, not even for an equal copy.
  GameModeBase *const inHand = gCurrentGame;
  GolfPlayer *const onTurn = gCurrentPlayer;
  answer_ = 0;
  gCheckPoint.name[0] = '\0';
  EXPECT_EQ(gCheckPoint.ResumeIfInProgress(), 0u);
  ASSERT_EQ(gAsked.size(), 2u);
  EXPECT_EQ(gAsked[1], gCouldNotRecoverCheckpoint ? gCouldNotRecoverCheckpoint : "");
  EXPECT_EQ(gCurrentGame, inHand);
  EXPECT_EQ(gCurrentPlayer, onTurn);
  EXPECT_FALSE(commMade);  // nothing of the network was started for it
  EXPECT_FALSE(fs::exists(Main()));
  EXPECT_FALSE(fs::exists(Backup()));
  EXPECT_TRUE(fs::exists(Main().string() + ".bad.1"));
  // The backup is set aside too although only the main file was changed, so the next start cannot
  // fall back on it.
  EXPECT_TRUE(fs::exists(Backup().string() + ".bad.1"));
  EXPECT_EQ(Value("InProgress"), "");
  EXPECT_EQ(Value("Main"), "");

  gAsked.clear();
  gCheckPoint.name[0] = '\0';
  EXPECT_EQ(gCheckPoint.ResumeIfInProgress(), 0u);
  EXPECT_TRUE(gAsked.empty());
}

TEST(CheckpointDisk, SetAsideKeepsTheNewestCopies) {
  const fs::path folder = fs::temp_directory_path() / ("aside." + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "g.chk";
  // The numbers go on climbing while only five copies stay: after seven rounds .bad.1 and .bad.2
  // are gone and .bad.3 to .bad.7 are left. Each file contains its round's number, so the highest
  // suffix can be checked to be the newest.
  for (int i = 1; i <= 7; ++i) {
    std::ofstream(file) << i;
    EXPECT_TRUE(CKDISK_SetAside(file.c_str(), 5));
    EXPECT_FALSE(fs::exists(file));
  }
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(fs::exists(file.string() + ".bad." + std::to_string(n)), n >= 3) << n;
  std::ifstream newest(file.string() + ".bad.7");
  int kept = 0;
  newest >> kept;
  EXPECT_EQ(kept, 7);
  EXPECT_FALSE(CKDISK_SetAside(file.c_str(), 5));  // nothing there
  fs::remove_all(folder);
}

// ---- the Internet match ----------------------------------------------------------------------

class MatchCheckpoints : public Checkpoints {
 public:
  // A match game of this machine's player current, written as a match.
  void WriteMatch(uint32_t hosting) {
    gCurrentPlayer = nullptr;
    delete gCurrentGame;
    auto *match = new INetTourneyMatchGame;
    gCurrentGame = match;
    match->SetNetworkGame(1);
    // Looked for again in the match that is rebuilt from the file.
    match->holeResult[1] = 0;
    GolferRecord &r = match->playerGroup->players[0]->record;
    r.flags |= kGolferInUse | kGolferSelected;
    std::snprintf(r.name, sizeof r.name, "Ann");
    match->playerGroup->players[1]->record.flags |= kGolferInUse;
    gCurrentPlayer = match->playerGroup->players[0];
    // Written at a shot: the player is on turn (a match game fresh from
    // the factory names no one yet, which no checkpoint holds).
    match->courseSelection.currentPlayer = 0;
    // Static members carry the answer and the calls, since the hooks capture nothing.
    hosting_ = hosting;
    gCheckpointServices.isHosting = [] { return hosting_; };
    gCheckpointServices.waitForResumedPlayers = [](int hosted) { waited_.push_back(hosted); };
    waited_.clear();
    gNetGameRecord.bytes[SessionRecord::kGameTypeAt] = kMatchGameType;
    // Marks in the two records; with the records zeroed after the write, finding 0x5C and 0x77
    // again proves that they came out of the file.
    gNetGameRecord.bytes[SessionRecord::kGroupIdAt] = 0x5C;
    gNetPlayerRecord.bytes[7] = 0x77;
    gCheckPoint.InitFromNumber(0xbeef);
    gCheckPoint.Write();
    std::memset(gNetGameRecord.bytes, 0, sizeof gNetGameRecord.bytes);
    std::memset(gNetPlayerRecord.bytes, 0, sizeof gNetPlayerRecord.bytes);
    // As at a fresh start: the offer must find the game through the registry.
    gCheckPoint.name[0] = '\0';
  }
  void TearDown() override {
    // The prepared match is let go before the base clears the checkpoint and deletes the current
    // game.
    gCheckPoint.ForgetMatchResume();
    Checkpoints::TearDown();
  }
  static inline uint32_t hosting_ = 0;
  static inline std::vector<int> waited_;
};

TEST_F(MatchCheckpoints, ResumedTheLobbyPartIsPreparedAndTheHostingFlagPicksTheWaitScreen) {
  for (uint32_t hosting : {1u, 0u}) {
    SCOPED_TRACE(hosting);
    WriteMatch(hosting);
    answer_ = 0;
    gAsked.clear();
    EXPECT_EQ(gCheckPoint.ResumeIfInProgress(), 1u);
    ASSERT_EQ(gAsked.size(), 1u);
    // The wait screen is called exactly once and told whether this player was hosting when the
    // checkpoint was written.
    EXPECT_EQ(waited_, std::vector<int>{static_cast<int>(hosting)});
    EXPECT_EQ(gCheckPoint.IsMatchResumePending(), 1u);
    EXPECT_EQ(gCheckPoint.IsResuming(), 1u);
    EXPECT_EQ(gCheckPoint.GetSavedGameRecord()->GroupId() & 0xFF, 0x5Cu);
    EXPECT_EQ(gCheckPoint.GetSavedPlayerRecord()->bytes[7], 0x77);
    auto *match = dynamic_cast<INetTourneyMatchGame *>(gCheckPoint.GetMatchGame());
    ASSERT_NE(match, nullptr);
    // The match is built beside the current game, which stays in place while the players are
    // waited for. The checkpoint holds it until ForgetMatchResume drops it.
    EXPECT_NE(match, gCurrentGame);
    EXPECT_EQ(match->holeResult[1], 0);
    EXPECT_TRUE(match->IsNetworkGame());
    // The opponent was in use when the match was written, but the prepared match starts with that
    // place free.
    EXPECT_EQ(match->playerGroup->players[1]->record.flags & kGolferInUse, 0u);
    EXPECT_TRUE(fs::exists(Main()));
    gCheckPoint.ForgetMatchResume();
    EXPECT_EQ(gCheckPoint.IsMatchResumePending(), 0u);
    EXPECT_EQ(gCheckPoint.GetMatchGame(), nullptr);
    // With the flag still set, the next pass's write would merely take it off and write nothing,
    // and the file would keep the hosting flag of the first pass.
    gCheckPoint.resuming = 0;
  }
}

TEST_F(MatchCheckpoints, LeavingNetworkPlayDropsThePendingResumeAndKeepsTheCheckpoint) {
  WriteMatch(1);
  // Prepared directly, without the offer, so the match is pending while no text has been asked.
  ASSERT_EQ(gCheckPoint.PrepareMatchResume(), 1u);
  ASSERT_NE(gCheckPoint.GetMatchGame(), nullptr);
  // Taking down the comm layer must also forget the prepared match and the resuming flag; the file
  // and its name stay, so leaving costs the player nothing.
  DestroyCommLayer();
  EXPECT_EQ(gCheckPoint.IsMatchResumePending(), 0u);
  EXPECT_EQ(gCheckPoint.GetMatchGame(), nullptr);
  EXPECT_EQ(gCheckPoint.IsResuming(), 0u);
  EXPECT_TRUE(fs::exists(Main()));
  EXPECT_EQ(Value("InProgress"), "beef");
  // Offered again at the next entry.
  answer_ = 1;  // later
  gAsked.clear();
  EXPECT_EQ(gCheckPoint.ResumeIfInProgress(), 1u);
  EXPECT_EQ(gAsked.size(), 1u);
}

TEST_F(MatchCheckpoints, GivingUpClearsIt) {
  WriteMatch(0);
  answer_ = 2;  // the middle button
  // Giving up returns 0, so network play goes on, whereas later returns 1 and keeps the file.
  EXPECT_EQ(gCheckPoint.ResumeIfInProgress(), 0u);
  EXPECT_FALSE(fs::exists(Main()));
  EXPECT_EQ(Value("InProgress"), "");
  EXPECT_EQ(gCheckPoint.GetMatchGame(), nullptr);
}

TEST_F(MatchCheckpoints, AFailedPreparationOrRestoreDropsThePendingResume) {
  // A round of the tournament that claims to be a match is no match.
  gNetGameRecord.bytes[SessionRecord::kGameTypeAt] = kMatchGameType;
  // The current game is the fixture's plain round in mode 16, so the file says match while the
  // game in it is not one. Preparation fails after the offer was accepted, which makes two texts,
  // and the file is kept.
  gCheckPoint.Write();
  gNetGameRecord.bytes[SessionRecord::kGameTypeAt] = 0;
  answer_ = 0;
  gAsked.clear();
  EXPECT_EQ(gCheckPoint.ResumeIfInProgress(), 0u);
  ASSERT_EQ(gAsked.size(), 2u);
  EXPECT_EQ(gAsked[1], gCouldNotRecoverCheckpoint ? gCouldNotRecoverCheckpoint : "");
  EXPECT_EQ(gCheckPoint.IsMatchResumePending(), 0u);
  EXPECT_EQ(gCheckPoint.GetMatchGame(), nullptr);
  EXPECT_EQ(gCheckPoint.IsResuming(), 0u);
  EXPECT_TRUE(fs::exists(Main()));

  // Prepared, then the restore fails (no profile of the player here): the
  // start message is spent and nothing stays pending.
  WriteMatch(1);
  ASSERT_EQ(gCheckPoint.PrepareMatchResume(), 1u);
  // The restore uses up the pending match even when it fails, so a second start message would find
  // nothing half prepared.
  EXPECT_EQ(gCheckPoint.RestoreInternetMatch(), 0u);
  EXPECT_EQ(gCheckPoint.IsMatchResumePending(), 0u);
  EXPECT_EQ(gCheckPoint.GetMatchGame(), nullptr);
}

// The match's own offer at the entry into network play: nothing without a
// checkpoint or for a round that is no match; "later" keeps everything as
// it was and keeps the player out of network play; a match whose round
// does not read whole is refused, said so and set aside.
TEST_F(MatchCheckpoints, TheMatchOfferAtTheEntryIntoNetworkPlay) {
  gAsked.clear();
  EXPECT_EQ(gCheckPoint.ResumeInternetMatch(), 0u);
  EXPECT_TRUE(gAsked.empty());

  gCheckPoint.Write();  // a tournament round
  gCheckPoint.name[0] = '\0';
  // This entry handles matches alone: a tournament round's checkpoint is passed over without a
  // word and left where it is.
  EXPECT_EQ(gCheckPoint.ResumeInternetMatch(), 0u);
  EXPECT_TRUE(gAsked.empty());
  EXPECT_TRUE(fs::exists(Main()));

  WriteMatch(1);
  answer_ = 1;  // later
  EXPECT_EQ(gCheckPoint.ResumeInternetMatch(), 1u);
  ASSERT_EQ(gAsked.size(), 1u);
  EXPECT_EQ(gAsked[0], gMatchCrashCheckpointFound ? gMatchCrashCheckpointFound : "");
  EXPECT_EQ(gCheckPoint.IsMatchResumePending(), 0u);
  EXPECT_EQ(gCheckPoint.GetMatchGame(), nullptr);
  // Putting the match off must not lead to the wait screen, and no match was prepared.
  EXPECT_TRUE(waited_.empty());
  EXPECT_TRUE(fs::exists(Main()));
  EXPECT_EQ(Value("InProgress"), "beef");

  std::vector<uint8_t> plain = Plain(Main());
  plain[kCheckpointHeadBytes + 76] = 0;  // the course selection's round count
  plain[kCheckpointHeadBytes + 77] = 0;
  DesEncrypt(KeyText().c_str(), plain.data(), plain.size());
  WriteRaw(Main(), plain);
  Retime();
  GameModeBase *const inHand = gCurrentGame;
  answer_ = 0;  // resume
  gAsked.clear();
  // The flag is put back to 0 so that this attempt starts like the first one.
  gCheckPoint.resuming = 0;
  EXPECT_EQ(gCheckPoint.ResumeInternetMatch(), 0u);
  ASSERT_EQ(gAsked.size(), 2u);
  EXPECT_EQ(gAsked[1], gCouldNotRecoverCheckpoint ? gCouldNotRecoverCheckpoint : "");
  EXPECT_EQ(gCurrentGame, inHand);
  EXPECT_EQ(gCheckPoint.GetMatchGame(), nullptr);
  EXPECT_TRUE(waited_.empty());
  EXPECT_FALSE(fs::exists(Main()));
  EXPECT_TRUE(fs::exists(Main().string() + ".bad.1"));
  EXPECT_EQ(Value("InProgress"), "");
  gAsked.clear();
  // The refused file was set aside and InProgress cleared, so a second entry finds nothing and the
  // player is not asked about the same match again.
  EXPECT_EQ(gCheckPoint.ResumeInternetMatch(), 0u);
  EXPECT_TRUE(gAsked.empty());
}

}  // namespace
