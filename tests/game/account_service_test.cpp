// The account manager's requests against a service on 127.0.0.1: the
// version check's answers, the enciphered payload the service receives,
// and replies the client must not trust.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/online/services/account_service.h"
#include "game/online/services/login_store.h"
#include "game/online/net_records.h"
#include "game/online/services/service_http.h"
#include "platform/registry_store.h"
#include "support/vorn_service.h"
#include "sys/golf_prefs.h"
#include "sys/util/des.h"
#include "ui/game_text.h"

namespace {

// Drives the account client against a small local HTTP server and checks both sides: what the
// caller gets back and is shown, and which requests the server recorded. The fixture swaps the
// program's wait, message and dialog hooks for ones that count and record, and puts the originals
// back afterwards. Request tests call the version check or a single account request directly.
// Login tests add scripted dialog answers and a private folder for the stored login, then run the
// whole sequence of version check, dialog or stored login, and validation. Names, password, hooks
// and host are process-wide, so each test relies on set-up and tear-down running in pairs.
constexpr const char *kVersionPath = "/isapi/acctmngr.dll?RequiredVersionNumberZQ1";

struct Shown {
  std::vector<std::string> messages;
  int waits = 0, hides = 0;
};
// The hooks are lambdas without captures, so they reach the running fixture through this pointer.
// It is valid only between SetUp and TearDown.
Shown *gShown = nullptr;

class AccountServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gShown = &shown;
    // The copy must be taken before any hook is replaced. The login fixture installs its dialog
    // hook after this SetUp has run, so restoring this one copy undoes that hook too.
    saved = gAccountServices;
    gAccountServices.showWait = [](const char *) { ++gShown->waits; };
    gAccountServices.hideWait = [] { ++gShown->hides; };
    gAccountServices.showMessage = [](const char *text, const char *) { gShown->messages.emplace_back(text); };
    SetAccountHost(0, server.Host().c_str());
  }
  void TearDown() override {
    gAccountServices = saved;
    SetAccountHost(1, nullptr);
    // Logins leave the name and password in these globals. Clearing them keeps one test's player
    // out of the next test's requests.
    std::memset(gInetPassword, 0, sizeof gInetPassword);
    std::memset(gNetPlayerName, 0, sizeof gNetPlayerName);
    std::memset(gNetGolferName, 0, sizeof gNetGolferName);
    gShown = nullptr;
  }
  static std::string Text(const char *t) { return t ? t : ""; }

  testsupport::TestHttpServer server;
  Shown shown;
  AccountServices saved;
};

TEST_F(AccountServiceTest, VersionAnswersDecideWhetherThePlayerGoesOn) {
  const std::string stamp = std::to_string(kProgramVersionStamp);
  struct Case {
    int status;
    std::string body;
    int32_t result;
    // A pointer to the program's text variable, so the text is read when the case is checked and
    // not when the table is built.
    const char *const *message;  // the text the player is told; null: none
  };
  // A required number up to the program's own stamp passes, with or without a line end after it;
  // one above it asks for a patch. Anything that is not purely a number, is empty or far too long,
  // or comes with an error status counts as no answer, even when the body holds the right stamp.
  const Case cases[] = {
      {200, stamp, 1, nullptr},
      {200, stamp + "\r\n", 1, nullptr},
      {200, "1999010100", 1, nullptr},
      {200, std::to_string(kProgramVersionStamp + 1), 0, &gNeedPatchedVersionStr},
      {200, "", 0, &gTimeoutWaitingStr},
      {200, "latest", 0, &gTimeoutWaitingStr},
      {200, "2000120700x", 0, &gTimeoutWaitingStr},
      {200, std::string(256, '9'), 0, &gTimeoutWaitingStr},
      {200, std::string(300, '1'), 0, &gTimeoutWaitingStr},
      {404, stamp, 0, &gTimeoutWaitingStr},
      {500, stamp, 0, &gTimeoutWaitingStr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body.substr(0, 20) + " / " + std::to_string(c.status));
    server.Set(kVersionPath, c.status, c.body);
    // Empties the record in place; gShown still points at the same object, so the hooks go on
    // filling it.
    shown = {};
    EXPECT_EQ(CheckRequiredVersion(), c.result);
    EXPECT_EQ(shown.waits, 1);
    // The wait notice has to come down once on every path, refusals and bad answers included.
    EXPECT_EQ(shown.hides, 1);
    if (c.message) {
      ASSERT_EQ(shown.messages.size(), 1u);
      EXPECT_EQ(shown.messages[0], Text(*c.message));
    } else {
      EXPECT_TRUE(shown.messages.empty());
    }
  }
  const auto agents = server.Agents();
  ASSERT_FALSE(agents.empty());
  EXPECT_EQ(agents.back(), "LOGIN");
  EXPECT_EQ(server.Lines().back(), std::string("POST ") + kVersionPath + " HTTP/1.0");
}

TEST_F(AccountServiceTest, NoServiceIsAFailureNotALicenceToGoOn) {
  server.Stop();
  EXPECT_EQ(CheckRequiredVersion(), 0);
  ASSERT_EQ(shown.messages.size(), 1u);
  EXPECT_EQ(shown.messages[0], Text(gTimeoutWaitingStr));
  EXPECT_EQ(shown.hides, 1);
}

TEST(ServiceKeyText, KeepsOnlyTheServiceAlphabet) {
  struct Case {
    const char *password;
    std::string key;
  };
  // Characters outside the alphabet become X one for one, and the text is padded with X or cut to
  // 32. In "Pass.Word!" the a, the dot and the exclamation mark turn to X, giving 10 characters
  // and 22 of padding. "abz" gives the same key as an empty password. The last case has 36 digits
  // and capitals before its small letters, so the cut falls after V.
  const Case cases[] = {
      {"", std::string(32, 'X')},
      {"abz", std::string(32, 'X')},
      {"Pass.Word!", "PXssXWordX" + std::string(22, 'X')},
      {"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZcdefgh", "0123456789ABCDEFGHIJKLMNOPQRSTUV"},
  };
  for (const Case &c : cases) {
    char key[kServiceKeyTextBytes + 1];
    MakeServiceKeyText(c.password, key);
    EXPECT_EQ(std::string(key), c.key) << c.password;
  }
}

TEST_F(AccountServiceTest, ThePayloadArrivesEncipheredUnderThePasswordsKey) {
  std::strncpy(gNetPlayerName, "ann lee", sizeof gNetPlayerName - 1);
  std::strncpy(gInetPassword, "secret", sizeof gInetPassword - 1);
  server.Set("/isapi/acctmngr.dll?ValidatePlayer", 200, "welcome");
  // Two 32-byte fields, name then password, zero-filled. The name here is "ann" while the global
  // is "ann lee", which shows that the UserName field comes from the global and not from the
  // payload.
  uint8_t payload[64] = {};
  std::memcpy(payload, "ann", 3);
  std::memcpy(payload + 32, "secret", 6);
  char reply[256];
  // A start value that cannot be right, so the test passes only if the call writes the length
  // itself.
  size_t got = 99;
  EXPECT_EQ(AccountRequest("ValidatePlayer", payload, sizeof payload, reply, sizeof reply, &got), 200);
  EXPECT_EQ(std::string(reply, got), "welcome");

  const std::string body = server.Bodies().back();
  const std::string head = "UserName=ann+lee&Data=";
  ASSERT_EQ(body.substr(0, head.size()), head);
  const std::string hex = body.substr(head.size());
  // Two hex digits for each of the 64 payload bytes.
  ASSERT_EQ(hex.size(), 128u);
  uint8_t data[64];
  for (size_t i = 0; i < 64; ++i) data[i] = static_cast<uint8_t>(std::stoul(hex.substr(i * 2, 2), nullptr, 16));
  char key[kServiceKeyTextBytes + 1];
  MakeServiceKeyText("secret", key);
  // Deciphers in place; 64 bytes are eight whole DES blocks.
  DesDecrypt(key, data, sizeof data);
  EXPECT_EQ(std::memcmp(data, payload, sizeof payload), 0);
  EXPECT_EQ(server.Requests().back().find("Content-Type"), std::string::npos);
  EXPECT_EQ(server.Agents().back(), "LOGIN");
}

TEST_F(AccountServiceTest, OversizedPayloadIsNeverSent) {
  std::vector<uint8_t> payload(kServicePayloadLimit + 1, 7);
  size_t got = 5;
  EXPECT_EQ(AccountRequest("ValidatePlayer", payload.data(), payload.size(), nullptr, 0, &got), 500);
  EXPECT_EQ(got, 0u);
  // The 500 alone could have come from a server, so the empty request list is what proves that
  // nothing went out.
  EXPECT_TRUE(server.Paths().empty());
  payload.resize(kServicePayloadLimit);
  // Sent, and refused: the stand-in knows no such account.
  EXPECT_EQ(AccountRequest("ValidatePlayer", payload.data(), payload.size(), nullptr, 0, &got), 401);
}

TEST_F(AccountServiceTest, RepliesAreReadOnlyWhenTheirStatedLengthFits) {
  struct Case {
    std::string raw;
    int32_t status;
    std::string read;
  };
  // The status is reported in each case, but the body is read only when a length is stated and is
  // no larger than the 256-byte buffer. A length of exactly 256 still fits and fills the buffer to
  // its last byte, which is why the text is compared by count and not as a terminated string.
  const Case cases[] = {
      {"HTTP/1.0 401 X\r\nContent-Length: 5\r\n\r\nwrong", 401, "wrong"},
      {"HTTP/1.0 200 X\r\n\r\nno length given", 200, ""},
      {"HTTP/1.0 200 X\r\nContent-Length: 100000\r\n\r\n" + std::string(300, 'a'), 200, ""},
      {"HTTP/1.0 200 X\r\nContent-Length: 256\r\n\r\n" + std::string(256, 'b'), 200, std::string(256, 'b')},
  };
  for (const Case &c : cases) {
    server.SetRaw("/isapi/acctmngr.dll?ValidatePlayer", c.raw);
    char reply[256];
    // Filled with z so that the zero expected in the first byte after an empty read must have been
    // written by the call.
    std::memset(reply, 'z', sizeof reply);
    size_t got = 0;
    EXPECT_EQ(AccountRequest("ValidatePlayer", "x", 1, reply, sizeof reply, &got), c.status);
    EXPECT_EQ(std::string(reply, got), c.read);
    if (c.read.empty()) {
      EXPECT_EQ(reply[0], '\0');
    }
  }
}

// The login against the service: what the dialog gives, what the service
// sees, what is kept and what is shown.
class AccountLoginTest : public AccountServiceTest {
 protected:
  void SetUp() override {
    AccountServiceTest::SetUp();
    // The process id keeps test programs running at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("qrl-account-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    REGSTORE_UseFile((folder / "registry.txt").string());
    SetLoginKeyFilePath((folder / "login.key").string());
    keptPref = gGolfPrefs.GetSaveLogin();
    ForgetSessionLogin();
    gLogin = this;
    gAccountServices.runLoginDialog = [](char name[16], char password[16]) -> int32_t {
      ++gLogin->dialogs;
      // With no answers left the dialog reports a cancel (1). This also ends the login's retry
      // loop, so a test cannot hang on repeated refusals.
      if (gLogin->typed.empty()) return 1;
      // Copies the pair, since the next line erases the element it came from.
      const auto [n, p] = gLogin->typed.front();
      gLogin->typed.erase(gLogin->typed.begin());
      // Scripted texts should stay under 15 characters: strncpy then pads with zeros and so ends
      // them. The sixteenth byte is left as the caller had it.
      std::strncpy(name, n.c_str(), 15);
      std::strncpy(password, p.c_str(), 15);
      return 0;
    };
    // Every login starts with the version check, so the default answer lets it through; a test
    // that wants a refusal sets another.
    server.Set(kVersionPath, 200, std::to_string(kProgramVersionStamp));
  }
  void TearDown() override {
    gGolfPrefs.SetSaveLogin(keptPref);
    ForgetSessionLogin();
    REGSTORE_UseFile("");
    SetLoginKeyFilePath("");
    std::filesystem::remove_all(folder);
    gLogin = nullptr;
    AccountServiceTest::TearDown();
  }
  // The payload the service received last, deciphered with the password.
  std::pair<std::string, std::string> LastPayload(const char *password) {
    const std::string body = server.Bodies().back();
    const std::string hex = body.substr(body.find("&Data=") + 6);
    uint8_t data[64] = {};
    // A shorter body leaves the remaining bytes zero, and the comparison in the test then fails
    // instead of the parse.
    for (size_t i = 0; i < 64 && i * 2 + 1 < hex.size(); ++i)
      data[i] = static_cast<uint8_t>(std::stoul(hex.substr(i * 2, 2), nullptr, 16));
    char key[kServiceKeyTextBytes + 1];
    MakeServiceKeyText(password, key);
    DesDecrypt(key, data, sizeof data);
    // Each field is read up to its first zero or 32 bytes, as a full field would have no
    // terminator.
    return {std::string(reinterpret_cast<char *>(data), strnlen(reinterpret_cast<char *>(data), 32)),
            std::string(reinterpret_cast<char *>(data + 32), strnlen(reinterpret_cast<char *>(data + 32), 32))};
  }
  static AccountLoginTest *gLogin;
  std::filesystem::path folder;
  std::vector<std::pair<std::string, std::string>> typed;
  int dialogs = 0;
  int keptPref = 0;
};
AccountLoginTest *AccountLoginTest::gLogin = nullptr;

constexpr const char *kValidatePath = "/isapi/acctmngr.dll?ValidatePlayer";

TEST_F(AccountLoginTest, TypedLoginIsSentLowerCasedAndKeptOnlyWhenAsked) {
  for (const int keep : {1, 0}) {
    SCOPED_TRACE(keep);
    gGolfPrefs.SetSaveLogin(keep);
    // Both the stored and the remembered login must go, or the second pass would start with what
    // the first one kept.
    EraseLogin();
    ForgetSessionLogin();
    server.Set(kValidatePath, 200, "");
    typed = {{"ann", "Secret"}};
    dialogs = 0;
    shown = {};
    EXPECT_EQ(RunAccountLogin(0), 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_STREQ(gNetPlayerName, "ann");
    EXPECT_STREQ(gNetGolferName, "ann");
    EXPECT_EQ(server.Bodies().back().substr(0, 18), "UserName=ann&Data=");
    // The dialog gave "Secret"; the payload opens only with the key made from "secret", so
    // lower-casing happens before the key is made as well as in the payload.
    EXPECT_EQ(LastPayload("secret"), std::make_pair(std::string("ann"), std::string("secret")));
    char name[kLoginTextBytes], password[kLoginTextBytes];
    LoadLogin(name, password);
    EXPECT_STREQ(name, keep ? "ann" : "");
    EXPECT_STREQ(password, keep ? "secret" : "");
    EXPECT_EQ(shown.messages, keep ? std::vector<std::string>{Text(gRememberedInetPassword)}
                                   : std::vector<std::string>{});
    // A re-login uses what is known, with no dialog.
    dialogs = 0;
    EXPECT_EQ(RunAccountLogin(1), 0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(LastPayload("secret").second, "secret");
  }
}

TEST_F(AccountLoginTest, AKeptLoginNeedsNoDialogUnlessItsPasswordIsGone) {
  gGolfPrefs.SetSaveLogin(1);
  ASSERT_TRUE(SaveLogin("bob", "putter"));
  server.Set(kValidatePath, 200, "");
  // No answers are scripted, so an unexpected dialog would cancel and fail this login as well as
  // the count.
  EXPECT_EQ(RunAccountLogin(0), 0);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(LastPayload("putter"), std::make_pair(std::string("bob"), std::string("putter")));

  // A key file from elsewhere: the stored password no longer opens.
  std::filesystem::remove(folder / "login.key");
  typed = {{"bob", "putter"}};
  // The session is not forgotten between the two logins, so the dialog here shows that a fresh
  // login (0) depends on the stored password, not on the one in memory.
  EXPECT_EQ(RunAccountLogin(0), 0);
  EXPECT_EQ(dialogs, 1);
}

TEST_F(AccountLoginTest, RefusalsShowTheServersWordsAndRestoreTheNames) {
  gGolfPrefs.SetSaveLogin(0);
  std::strncpy(gNetPlayerName, "before", sizeof gNetPlayerName - 1);
  std::strncpy(gInetPassword, "oldpass", sizeof gInetPassword - 1);
  std::strncpy(gNetGolferName, "Old Tom", sizeof gNetGolferName - 1);
  const std::string longText(256, 'w');
  server.Set(kValidatePath, 401, longText);
  // Two answers for three dialogs: both are refused with a message, and the third finds the list
  // empty and cancels without one.
  typed = {{"ann", "wrong"}, {"ann", "wrong2"}};
  EXPECT_NE(RunAccountLogin(0), 0);
  // Each 401 reopened the dialog; the cancel on the third ended it.
  EXPECT_EQ(dialogs, 3);
  ASSERT_EQ(shown.messages.size(), 2u);
  EXPECT_EQ(shown.messages[0], longText);
  EXPECT_STREQ(gNetPlayerName, "before");
  EXPECT_STREQ(gNetGolferName, "Old Tom");
  EXPECT_STREQ(gInetPassword, "oldpass");

  // Unlike a 401, a 500 ends the login after one dialog; its text is still shown and the earlier
  // name put back.
  server.Set(kValidatePath, 500, "closed for the night");
  typed = {{"ann", "x"}};
  dialogs = 0;
  shown = {};
  EXPECT_NE(RunAccountLogin(0), 0);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(shown.messages, std::vector<std::string>{"closed for the night"});
  EXPECT_STREQ(gNetPlayerName, "before");

  // A version the service no longer takes: no login is tried.
  server.Set(kVersionPath, 200, std::to_string(kProgramVersionStamp + 1));
  dialogs = 0;
  shown = {};
  const size_t before = server.Paths().size();
  EXPECT_NE(RunAccountLogin(0), 0);
  EXPECT_EQ(dialogs, 0);
  // The one added request is the version check itself; a validation request would make it two.
  EXPECT_EQ(server.Paths().size(), before + 1);
  EXPECT_EQ(shown.messages, std::vector<std::string>{Text(gNeedPatchedVersionStr)});
}

}  // namespace
