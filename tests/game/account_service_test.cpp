// The account manager's requests against a service on 127.0.0.1: the
// version check's answers, the enciphered payload the service receives,
// and replies the client must not trust.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/online/account_service.h"
#include "game/online/net_records.h"
#include "game/online/service_http.h"
#include "support/vorn_service.h"
#include "sys/util/des.h"
#include "ui/game_text.h"

namespace {

constexpr const char *kVersionPath = "/isapi/acctmngr.dll?RequiredVersionNumberZQ1";

struct Shown {
  std::vector<std::string> messages;
  int waits = 0, hides = 0;
};
Shown *gShown = nullptr;

class AccountServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gShown = &shown;
    saved = gAccountServices;
    gAccountServices.showWait = [](const char *) { ++gShown->waits; };
    gAccountServices.hideWait = [] { ++gShown->hides; };
    gAccountServices.showMessage = [](const char *text, const char *) { gShown->messages.emplace_back(text); };
    SetAccountHost(0, server.Host().c_str());
  }
  void TearDown() override {
    gAccountServices = saved;
    SetAccountHost(1, nullptr);
    std::memset(gInetPassword, 0, sizeof gInetPassword);
    std::memset(gNetPlayerName, 0, sizeof gNetPlayerName);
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
    const char *message;
  };
  const Case cases[] = {
      {200, stamp, 1, nullptr},
      {200, stamp + "\r\n", 1, nullptr},
      {200, "1999010100", 1, nullptr},
      {200, std::to_string(kProgramVersionStamp + 1), 0, gNeedPatchedVersionStr},
      {200, "", 0, gTimeoutWaitingStr},
      {200, "latest", 0, gTimeoutWaitingStr},
      {200, "2000120700x", 0, gTimeoutWaitingStr},
      {200, std::string(256, '9'), 0, gTimeoutWaitingStr},
      {200, std::string(300, '1'), 0, gTimeoutWaitingStr},
      {404, stamp, 0, gTimeoutWaitingStr},
      {500, stamp, 0, gTimeoutWaitingStr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body.substr(0, 20) + " / " + std::to_string(c.status));
    server.Set(kVersionPath, c.status, c.body);
    shown = {};
    EXPECT_EQ(CheckRequiredVersion(), c.result);
    EXPECT_EQ(shown.waits, 1);
    EXPECT_EQ(shown.hides, 1);
    if (c.message) {
      ASSERT_EQ(shown.messages.size(), 1u);
      EXPECT_EQ(shown.messages[0], Text(c.message));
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
  uint8_t payload[64] = {};
  std::memcpy(payload, "ann", 3);
  std::memcpy(payload + 32, "secret", 6);
  char reply[256];
  size_t got = 99;
  EXPECT_EQ(AccountRequest("ValidatePlayer", payload, sizeof payload, reply, sizeof reply, &got), 200);
  EXPECT_EQ(std::string(reply, got), "welcome");

  const std::string body = server.Bodies().back();
  const std::string head = "UserName=ann+lee&Data=";
  ASSERT_EQ(body.substr(0, head.size()), head);
  const std::string hex = body.substr(head.size());
  ASSERT_EQ(hex.size(), 128u);
  uint8_t data[64];
  for (size_t i = 0; i < 64; ++i) data[i] = static_cast<uint8_t>(std::stoul(hex.substr(i * 2, 2), nullptr, 16));
  char key[kServiceKeyTextBytes + 1];
  MakeServiceKeyText("secret", key);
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
  EXPECT_TRUE(server.Paths().empty());
  payload.resize(kServicePayloadLimit);
  EXPECT_EQ(AccountRequest("ValidatePlayer", payload.data(), payload.size(), nullptr, 0, &got), 404);
}

TEST_F(AccountServiceTest, RepliesAreReadOnlyWhenTheirStatedLengthFits) {
  struct Case {
    std::string raw;
    int32_t status;
    std::string read;
  };
  const Case cases[] = {
      {"HTTP/1.0 401 X\r\nContent-Length: 5\r\n\r\nwrong", 401, "wrong"},
      {"HTTP/1.0 200 X\r\n\r\nno length given", 200, ""},
      {"HTTP/1.0 200 X\r\nContent-Length: 100000\r\n\r\n" + std::string(300, 'a'), 200, ""},
      {"HTTP/1.0 200 X\r\nContent-Length: 256\r\n\r\n" + std::string(256, 'b'), 200, std::string(256, 'b')},
  };
  for (const Case &c : cases) {
    server.SetRaw("/isapi/acctmngr.dll?ValidatePlayer", c.raw);
    char reply[256];
    std::memset(reply, 'z', sizeof reply);
    size_t got = 0;
    EXPECT_EQ(AccountRequest("ValidatePlayer", "x", 1, reply, sizeof reply, &got), c.status);
    EXPECT_EQ(std::string(reply, got), c.read);
    if (c.read.empty()) EXPECT_EQ(reply[0], '\0');
  }
}

}  // namespace
