// The account login against the services' stand-in running as a process
// of its own: the version check, the login typed into the dialog, what the
// stand-in received and deciphered, and the refusals.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "course/course_catalogue.h"
#include "frontend/vorn/vorn_files.h"
#include "frontend/vorn/vorn_screen.h"
#include "game/online/services/account_service.h"
#include "game/online/services/service_http.h"
#include "support/scratch_program.h"
#include "support/standin_process.h"
#include "sys/datafolders.h"
#include "game/online/services/login_store.h"
#include "game/online/net_records.h"
#include "platform/registry_store.h"
#include "sys/golf_prefs.h"
#include "ui/game_text.h"

namespace {

namespace fs = std::filesystem;

std::string Hex(const std::string &bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    // The cast comes before the shift because char may be signed: a byte of 0xE4 would otherwise
    // be negative and index in front of the table instead of giving E and 4.
    out += kHex[static_cast<uint8_t>(c) >> 4];
    out += kHex[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

using testsupport::StandinProcess;

// What a test scripts and what the hooks record. The dialog takes logins from the front of typed;
// dialogs counts a showing even when no login was left for it.
struct Seen {
  std::vector<std::pair<std::string, std::string>> typed;
  int dialogs = 0;
  std::vector<std::string> messages;
};
// The hooks that SetUp installs capture nothing, so they reach the running test's record through
// this pointer. It is null between tests.
Seen *gSeen = nullptr;

// The login works on process-wide state: the registry file, the key file, the keep-login
// preference, the remembered login and the service hooks. Each test therefore starts from a known
// state in a folder of its own, and puts back or clears what it touched.
class OnlineLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart; the removal below clears
    // what an earlier process with the same id may have left.
    folder = fs::temp_directory_path() / ("qrl_online_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    REGSTORE_UseFile((folder / "registry.txt").string());
    SetLoginKeyFilePath((folder / "login.key").string());
    keptPref = gGolfPrefs.GetSaveLogin();
    // Off, so that the first test can check that an accepted login leaves nothing stored.
    gGolfPrefs.SetSaveLogin(0);
    ForgetSessionLogin();
    saved = gAccountServices;
    gSeen = &seen;
    gAccountServices = AccountServices{};
    gAccountServices.showMessage = [](const char *text, const char *) { gSeen->messages.emplace_back(text); };
    gAccountServices.runLoginDialog = [](char name[16], char password[16]) -> int32_t {
      ++gSeen->dialogs;
      // With no scripted login left the dialog returns 1 instead of 0, so a login that asks more
      // often than the test expects gets no name or password.
      if (gSeen->typed.empty()) return 1;
      // At most 15 characters go into each 16-byte buffer. Shorter text is padded with zeros up to
      // there; the last byte stays as the caller set it.
      std::strncpy(name, gSeen->typed.front().first.c_str(), 15);
      std::strncpy(password, gSeen->typed.front().second.c_str(), 15);
      // Used up, so that the next dialog types the next pair: first "wrong", then "Secret".
      gSeen->typed.erase(gSeen->typed.begin());
      return 0;
    };
  }
  void TearDown() override {
    gAccountServices = saved;
    gGolfPrefs.SetSaveLogin(keptPref);
    ForgetSessionLogin();
    SetAccountHost(1, nullptr);
    REGSTORE_UseFile("");
    SetLoginKeyFilePath("");
    std::memset(gInetPassword, 0, sizeof gInetPassword);
    std::memset(gNetPlayerName, 0, sizeof gNetPlayerName);
    std::memset(gNetGolferName, 0, sizeof gNetGolferName);
    // Cleared only after the hooks that dereference it have been replaced above.
    gSeen = nullptr;
    fs::remove_all(folder);
  }
  // A null game text reads as empty, since a std::string must not be built from a null pointer.
  static std::string Text(const char *t) { return t ? t : ""; }

  fs::path folder;
  Seen seen;
  AccountServices saved;
  int keptPref = 0;
};

TEST_F(OnlineLogin, VersionThenTheTypedLoginIsAcceptedAndNothingIsKept) {
  StandinProcess standin(folder, "services", {"--account", "ann:Secret"});
  ASSERT_TRUE(standin.Listening());
  ASSERT_EQ(SetAccountHost(0, standin.Host().c_str()), 1);
  // A wrong password first: the refusal's words, the dialog again.
  seen.typed = {{"ann", "wrong"}, {"ann", "Secret"}};
  EXPECT_EQ(RunAccountLogin(0), 0);
  EXPECT_EQ(seen.dialogs, 2);
  EXPECT_EQ(seen.messages, std::vector<std::string>{"The name and password do not match."});
  EXPECT_STREQ(gNetPlayerName, "ann");
  EXPECT_STREQ(gNetGolferName, "ann");

  // The deciphered login is 64 bytes: the name from 0, the password from 32, zeros in between and
  // after. The password is expected in lower case although "Secret" was typed.
  std::string payload(64, '\0');
  std::memcpy(payload.data(), "ann", 3);
  std::memcpy(payload.data() + 32, "secret", 6);
  const std::vector<std::string> log = standin.Log();
  // One version check and two logins: the second dialog does not ask for the version again.
  ASSERT_EQ(log.size(), 3u);
  // rfind from position 0 tests the start of the line only, so whatever the log adds after the
  // request is left open here. The accepted login below is compared whole.
  EXPECT_EQ(log[0].rfind("200 POST /isapi/acctmngr.dll?RequiredVersionNumberZQ1 HTTP/1.0", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("401 POST /isapi/acctmngr.dll?ValidatePlayer HTTP/1.0", 0), 0u) << log[1];
  EXPECT_EQ(log[2], "200 POST /isapi/acctmngr.dll?ValidatePlayer HTTP/1.0 user=" + Hex("ann") +
                        " payload=" + Hex(payload));

  // Keep-login off: nothing stored, the run's re-login goes from memory.
  char name[kLoginTextBytes], password[kLoginTextBytes];
  // With nothing stored, both buffers come back as empty strings.
  LoadLogin(name, password);
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(password, "");
  EXPECT_FALSE(fs::exists(folder / "login.key"));
  // An argument of 1 logs in again with the remembered login: the dialog count stays at 2 and the
  // log grows from 3 lines to 4, a single request.
  EXPECT_EQ(RunAccountLogin(1), 0);
  EXPECT_EQ(seen.dialogs, 2);
  EXPECT_EQ(standin.Log().size(), 4u);
}

// The script answers the login request with a 500, though the name and password are right. Unlike
// the 401 of a wrong password, this must not bring the dialog back.
TEST_F(OnlineLogin, AServerErrorEndsTheLoginWithTheServersText) {
  StandinProcess standin(folder, "closed",
                         {"--account", "ann:Secret", "--script",
                          "/isapi/acctmngr.dll?ValidatePlayer=500:Closed for the night"});
  ASSERT_TRUE(standin.Listening());
  SetAccountHost(0, standin.Host().c_str());
  // The second pair gives a wrongly repeated dialog something to send; the count of 1 shows that
  // it was not asked for.
  seen.typed = {{"ann", "Secret"}, {"ann", "Secret"}};
  EXPECT_NE(RunAccountLogin(0), 0);
  EXPECT_EQ(seen.dialogs, 1);
  EXPECT_EQ(seen.messages, std::vector<std::string>{"Closed for the night"});
  EXPECT_STREQ(gNetPlayerName, "");
}

TEST_F(OnlineLogin, ANewerRequiredVersionStopsBeforeTheLogin) {
  // One above the program's own stamp is the smallest version that must be refused.
  StandinProcess standin(folder, "newer",
                         {"--account", "ann:Secret", "--version", std::to_string(kProgramVersionStamp + 1)});
  ASSERT_TRUE(standin.Listening());
  SetAccountHost(0, standin.Host().c_str());
  seen.typed = {{"ann", "Secret"}};
  EXPECT_NE(RunAccountLogin(0), 0);
  EXPECT_EQ(seen.dialogs, 0);
  EXPECT_EQ(seen.messages, std::vector<std::string>{Text(gNeedPatchedVersionStr)});
  // The single line is the version check itself; no login request followed it.
  EXPECT_EQ(standin.Log().size(), 1u);
}

// The recorded professionals' files the stand-in serves read as the VORN
// screens read them: a game on each sample course, found by the GUID the
// course catalogue reads from the course's own files, and two banners.
TEST(StandinVornFiles, GamesOnTheSampleCoursesAndTwoBanners) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  const fs::path folder = fs::temp_directory_path() / ("qrl_vorn_" + std::to_string(getpid()));
  fs::create_directories(folder);
  {
    // Declared in an inner scope so that the process is gone before its folder is removed.
    StandinProcess standin(folder, "vorn", {"--vorn"});
    ASSERT_TRUE(standin.Listening());
    auto get = [&](const char *path, std::string &body) {
      std::vector<char> buffer(64 * 1024);
      size_t got = 0;
      ServiceHttpRequest request;
      request.host = standin.Host();
      request.path = path;
      const int32_t status = ServiceHttpInto(request, buffer.data(), buffer.size(), &got);
      // The length comes from the count received, not from a terminator, so a picture with zero
      // bytes in it stays whole.
      body.assign(buffer.data(), got);
      return status;
    };
    std::string body;
    ASSERT_EQ(get("/vorn2000/version.txt", body), 200);
    EXPECT_EQ(body, std::to_string(kVornVersionStamp) + "\r\n");
    ASSERT_EQ(get("/vorn2000/games.idx", body), 200);
    VornGamesReader reader;
    reader.Feed(body.data(), body.size());
    ASSERT_EQ(reader.Games().size(), 2u);

    // The order matters: the program folder first, then the data folders found in it, then the
    // catalogue built from their courses.
    testsupport::ScratchProgramFolder program("vornfiles");
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    std::vector<std::string> matched;
    // Games form the outer loop, so the matches follow the index's order and not the catalogue's.
    // A game without a course, or with two, changes the list and fails the comparison.
    for (const VornGameEntry &game : reader.Games())
      for (int32_t i = 0; i < GetCourseCount(); ++i) {
        CourseRecord record{};
        if (GetCourseRecord(i, &record) == 0 &&
            std::memcmp(record.courseGuid, game.data() + vorn_entry::kGuidAt, vorn_entry::kGuidBytes) == 0)
          matched.emplace_back(record.folderName);
      }
    FreeCourseCatalogue();
    EXPECT_EQ(matched, (std::vector<std::string>{"HARROW", "SALTMARSH"}));
    EXPECT_STREQ(reinterpret_cast<const char *>(reader.Games()[0].data() + vorn_entry::kProNameAt), "Harlan Voss");

    // The path comes from the game's entry, so the test follows the chain a screen would: games
    // index, banner index, pictures.
    const std::string indexPath(reinterpret_cast<const char *>(reader.Games()[0].data() + vorn_entry::kBannerPathAt));
    ASSERT_EQ(get(indexPath.c_str(), body), 200);
    const BannerIndex index = ReadBannerIndex(body, indexPath, 0);
    EXPECT_EQ(index.interval, 8000u);
    ASSERT_EQ(index.banners.size(), 2u);
    for (const BannerLine &banner : index.banners) {
      ASSERT_EQ(get(banner.picture.c_str(), body), 200) << banner.picture;
      EXPECT_EQ(body.substr(0, 4), "SHPI");
    }
  }
  fs::remove_all(folder);
}

// --set-hosts points the game's four host settings at the stand-in while it
// runs, and with --game-server the game server's at its own port, and gives
// each back what it held when it ends: a value, or none; a setting the
// player changed meanwhile stays the player's.
TEST(StandinHosts, TheSettingsAreTheStandinsWhileItRunsAndAsTheyWereAfter) {
  const fs::path folder = fs::temp_directory_path() / ("qrl_standin_hosts_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string registry = (folder / "registry.txt").string();
  const std::string network = "SOFTWARE\\KV Sports\\qrl3d\\Network";
  // Selects the file afresh for each read, because another process changes it in between. A
  // missing value reads as "(none)", which keeps it apart from an empty one.
  auto value = [&](const char *name) -> std::string {
    REGSTORE_UseFile(registry);
    RegValue v;
    const bool had = REGSTORE_Get(network, name, &v);
    REGSTORE_UseFile("");
    return had ? std::string(reinterpret_cast<const char *>(v.data.data())) : "(none)";
  };
  REGSTORE_UseFile(registry);
  ASSERT_TRUE(REGSTORE_SetString(network, "AccountHost", "accounts.example.net"));
  ASSERT_TRUE(REGSTORE_SetString(network, "VornHost", "pros.example.net"));
  ASSERT_TRUE(REGSTORE_SetString(network, "GameServerHost", "games.example.net"));
  REGSTORE_UseFile("");
  const char *kept = std::getenv("QRL_CONFIG_DIR");
  // Copied, because the setenv below may invalidate the pointer getenv returned.
  const std::string keptConfig = kept ? kept : "";
  setenv("QRL_CONFIG_DIR", folder.c_str(), 1);  // the stand-in's settings are the test's
  std::string host;
  {
    StandinProcess standin(folder, "hosts", {"--set-hosts", "--game-server"});
    ASSERT_TRUE(standin.Listening());
    host = standin.Host();
    for (const char *name : {"AccountHost", "TourTrakHost", "ShotServerHost", "VornHost"})
      EXPECT_EQ(value(name), host) << name;
    ASSERT_FALSE(standin.GameServerHost().empty());
    EXPECT_NE(standin.GameServerHost(), host);
    EXPECT_EQ(value("GameServerHost"), standin.GameServerHost());
    REGSTORE_UseFile(registry);
    ASSERT_TRUE(REGSTORE_SetString(network, "VornHost", "mine.example.net"));
    REGSTORE_UseFile("");
  }
  // A variable that was not set is removed again, since an empty one is not the same as none.
  if (kept) setenv("QRL_CONFIG_DIR", keptConfig.c_str(), 1); else unsetenv("QRL_CONFIG_DIR");
  EXPECT_EQ(value("AccountHost"), "accounts.example.net");
  EXPECT_EQ(value("TourTrakHost"), "(none)");
  EXPECT_EQ(value("ShotServerHost"), "(none)");
  EXPECT_EQ(value("VornHost"), "mine.example.net");
  EXPECT_EQ(value("GameServerHost"), "games.example.net");
  fs::remove_all(folder);
}

}  // namespace
