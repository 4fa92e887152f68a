// The account login dialog over the connection screen: its reviewed
// picture with a name typed and the password masked, and the screen as it
// was once the dialog goes.
#include <gtest/gtest.h>

#include "course_screen_fixture.h"
#include "frontend/golfer_select_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/online/account_login_dialog.h"
#include "net/comm/comm_layer.h"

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
};

TEST_F(AccountLogin, TheDialogMatchesItsReviewedPictureAndLeavesTheScreenAsItWas) {
  OpenNetConnectScreen(nullptr);
  ASSERT_NE(gCurrentScreen, nullptr);
  gCurrentScreen->DrawAll(0);
  const auto before = PageImage();
  auto *dialog = new AccountLoginDialog;
  dialog->Show(0);
  dialog->name_->SetText("ann");
  dialog->password_->SetText("Secret");
  dialog->Show(0);
  const auto match = testsupport::MatchReference(PageImage(), FRONTEND_TEST_REFERENCES "/account_login.png", 40.0,
                                                 "/tmp/qrl_account_login.png");
  EXPECT_TRUE(match.matched) << match.message;
  delete dialog;
  const auto after = PageImage();
  EXPECT_TRUE(after.rgb == before.rgb);
}

}  // namespace
