// The chat panel of a network round on the pages of the software renderer,
// with the fonts and texts the data tool wrote and a clock far from 0: the
// lines it keeps, the ones it lets go, and what the input line sends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "hud_test_start.h"
#include "gfx/font/fnp.h"
#include "hud/chat/chat_panel.h"
#include "hud/hud_bar.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "ui/dialog.h"
#include "ui/game_text.h"

namespace {

TEST(ChatLines, ComposedWithinTheirBuffers) {
  char line[kChatLineBytes];
  ComposeChatLine("Ann", "hello", line);
  EXPECT_STREQ(line, "Ann: hello");
  ComposeChatLine("A\x1b[2Jnn", "bell\a and\ttab", line);
  EXPECT_STREQ(line, "A[2Jnn: bell andtab");
  const std::string longName(40, 'n'), longText(200, 't');
  ComposeChatLine(longName.c_str(), longText.c_str(), line);
  EXPECT_EQ(std::strlen(line), kChatLineBytes - 1);
  EXPECT_EQ(std::string(line).substr(0, 18), std::string(16, 'n') + ": ");
  // The longest name and text a record carries lose the text's last letter.
  ComposeChatLine(std::string(15, 'n').c_str(), (std::string(78, 't') + "!").c_str(), line);
  EXPECT_EQ(std::string(line), std::string(15, 'n') + ": " + std::string(78, 't'));

  uint8_t record[kChatRecordBytes];
  BuildChatRecord(longText.c_str(), longName.c_str(), record);
  uint32_t code = 0;
  std::memcpy(&code, record, 4);
  EXPECT_EQ(code, kChatRecordCode);
  EXPECT_EQ(strnlen(reinterpret_cast<char *>(record + kChatRecordTextAt), 80), 79u);
  EXPECT_EQ(strnlen(reinterpret_cast<char *>(record + kChatRecordNameAt), 16), 15u);
}

class ChatPanelTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    LoadFontSet(&gFontsSpec);
    clock_ = {[this] { return now_; }, [this](uint32_t ms) { now_ += ms; }};
    PLAT_SetTestClock(&clock_);
    gChatLinesShown = 1;
    gDialogOpen = 0;
    sent_.clear();
    ctrl_ = false;
    gChatServices.send = [](const uint8_t *record, uint32_t size) { sent_.emplace_back(record, record + size); };
    gChatServices.localName = [] { return "Bob"; };
    gChatServices.ctrlHeld = [] { return ctrl_; };
    panel_ = static_cast<MessagePanel *>(MakeChatPanel());
    ASSERT_NE(panel_, nullptr);
    panel_->ResetLines();
  }
  void TearDown() override {
    delete panel_;
    gChatServices = {};
    gChatLinesShown = 0;
    PLAT_SetTestClock(nullptr);
    FreeHudPageMasks();
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int i = 0; i < panel_->lineCount; ++i) out.push_back(panel_->lines[i]);
    return out;
  }
  std::string SentText(size_t i) { return reinterpret_cast<const char *>(sent_.at(i).data() + kChatRecordTextAt); }
  void Type(const char *keys) {
    for (const char *k = keys; *k; ++k) panel_->OnKeyDown(static_cast<uint8_t>(*k));
  }

  static inline std::vector<std::vector<uint8_t>> sent_;
  static inline bool ctrl_ = false;
  uint32_t now_ = 0xFFFFF000u;
  PlatTestClock clock_;
  MessagePanel *panel_ = nullptr;
};

TEST_F(ChatPanelTest, KeepsFourLinesAndLetsOneGoEveryTwentySeconds) {
  for (const char *t : {"one", "two", "three", "four", "five"}) panel_->AddChatLine("Ann", t);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Ann: two", "Ann: three", "Ann: four", "Ann: five"}));

  now_ += kChatLineLifeMs - 100;
  panel_->Update();
  EXPECT_EQ(panel_->lineCount, 4);
  for (int left = 3; left >= 0; --left) {
    now_ += kChatLineLifeMs + 100;
    panel_->Update();
    EXPECT_EQ(panel_->lineCount, left);
  }
  EXPECT_EQ(panel_->backgroundSaved, 0);  // the view came back with the last

  // Lines that wrap push the old ones out until the text fits.
  const std::string wide(90, 'w');
  for (int i = 0; i < 4; ++i) panel_->AddChatLine("Ann", (wide + " " + std::to_string(i)).c_str());
  EXPECT_LT(panel_->lineCount, 4);
  EXPECT_EQ(Lines().back(), "Ann: " + wide.substr(0, 80));
}

TEST_F(ChatPanelTest, TheInputLineSendsOnlyWhatWasTyped) {
  struct Case {
    const char *what;
    bool ctrl, dialog;
    bool opens;
  } openings[] = {{"Enter", false, false, true}, {"Ctrl+Enter", true, false, false}, {"Enter under a dialog", false, true, false}};
  for (const Case &c : openings) {
    ctrl_ = c.ctrl;
    gDialogOpen = c.dialog ? 1 : 0;
    panel_->OnKeyDown(kUiKeyEnter);
    EXPECT_EQ(IsChatInputOpen(), c.opens) << c.what;
    ctrl_ = false;
    gDialogOpen = 0;
    if (IsChatInputOpen()) panel_->OnKeyDown(kUiKeyEscape);
  }
  EXPECT_TRUE(sent_.empty());

  // Escape after typing, and Enter on an empty line, close without sending.
  panel_->OnKeyDown(kUiKeyEnter);
  Type("gone");
  panel_->OnKeyDown(kUiKeyEscape);
  EXPECT_FALSE(IsChatInputOpen());
  panel_->OnKeyDown(kUiKeyEnter);
  panel_->OnKeyDown(kUiKeyEnter);
  EXPECT_FALSE(IsChatInputOpen());
  EXPECT_TRUE(sent_.empty());

  panel_->OnKeyDown(kUiKeyEnter);
  Type("nice one");
  panel_->OnKeyDown(kUiKeyEnter);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].size(), kChatRecordBytes);
  EXPECT_EQ(SentText(0), "nice one");
  EXPECT_STREQ(reinterpret_cast<const char *>(sent_[0].data() + kChatRecordNameAt), "Bob");
  EXPECT_TRUE(Lines().empty());  // the sender's own line comes back from the network

  // Ctrl with a letter sends its phrase at once.
  panel_->OnKeyDown(kUiKeyEnter);
  ctrl_ = true;
  panel_->OnKeyDown('c');
  ctrl_ = false;
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(SentText(1), gCannedMessageStr[2]);
  EXPECT_FALSE(IsChatInputOpen());
}

}  // namespace
