// The account login dialog over the connection screen, driven by the keys
// and clicks its modal loop takes from the queue: each goes to the field
// with the focus, the password shows only as masks (its reviewed picture),
// and the screen is as it was once the dialog goes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "course_screen_fixture.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/online/account_login_dialog.h"
#include "net/comm/comm_layer.h"
#include "platform/winmsg.h"

namespace {

class AccountLogin : public coursetest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    Use(1, "HARROW");
    PreGameServices pre;
    pre.leaveNetClubhouse = [](int32_t) {};
    SetPreGameServices(&pre);
  }
  void TearDown() override {
    DestroyCommLayer();
    gExitToMainMenu = 0;
    Screens::TearDown();
  }
  static void Type(const char *keys) {
    for (const char *k = keys; *k; ++k) PLAT_PostMessage(gQueueWindow, WM_CHAR, static_cast<uint8_t>(*k), 0);
  }
  static void Click(int32_t x, int32_t y) {
    PLAT_PostMessage(gQueueWindow, WM_MOUSEMOVE, 0, PLAT_MAKELPARAM(x, y));
    PLAT_PostMessage(gQueueWindow, WM_LBUTTONDOWN, MK_LBUTTON, PLAT_MAKELPARAM(x, y));
    PLAT_PostMessage(gQueueWindow, WM_LBUTTONUP, 0, PLAT_MAKELPARAM(x, y));
  }
};

TEST_F(AccountLogin, ATypedLoginMatchesItsReviewedPictureAndLeavesTheScreenAsItWas) {
  OpenNetConnectScreen(nullptr);
  ASSERT_NE(gCurrentScreen, nullptr);
  gCurrentScreen->DrawAll(0);
  const auto before = PageImage();
  auto *dialog = new AccountLoginDialog;
  dialog->Show(0);
  Type("ann\tSecret\r");
  ASSERT_EQ(dialog->DoModal(), 0);
  EXPECT_STREQ(dialog->name_->Text(), "ann");
  EXPECT_STREQ(dialog->password_->Text(), "Secret");
  EXPECT_TRUE(boxes_.empty());
  // The password field has the focus and its caret, the name neither.
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/account_login.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_account_login.png").string());
  EXPECT_TRUE(match.matched) << match.message;
  delete dialog;
  const auto after = PageImage();
  EXPECT_TRUE(after.rgb == before.rgb);
}

TEST_F(AccountLogin, KeysGoToTheFieldWithTheFocus) {
  OpenNetConnectScreen(nullptr);
  ASSERT_NE(gCurrentScreen, nullptr);
  JW_Rect nameAt{}, passwordAt{};
  {
    AccountLoginDialog probe;
    nameAt = probe.name_->rect_;
    passwordAt = probe.password_->rect_;
  }
  auto click = [](const JW_Rect &r) {
    return [r] { Click(r.left + 4, (r.top + r.bottom) / 2); };
  };
  auto type = [](const char *keys) { return [keys] { Type(keys); }; };
  struct Case {
    const char *what;
    std::vector<std::function<void()>> play;
    const char *name, *password;
    size_t boxes;
  } cases[] = {
      // Round the dialog and back: OK, Cancel, the name again.
      {"Tab between the fields", {type("an\tSecret\t\t\tn\r")}, "ann", "Secret", 0},
      {"clicks on the fields", {click(passwordAt), type("Secret"), click(nameAt), type("ann\r")}, "ann", "Secret", 0},
      {"no password yet: asked for, then typed", {type("ann\r\tpw\r")}, "ann", "pw", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    // Queued before the loop runs: the dialog takes them in order.
    for (const auto &step : c.play) step();
    char name[16] = {}, password[16] = {};
    ASSERT_EQ(RunAccountLoginDialog(name, password), 0);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(password, c.password);
    EXPECT_EQ(boxes_.size(), c.boxes);
  }
}

}  // namespace
