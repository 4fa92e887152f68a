// A test whose current game is a fresh one of mode `Mode`, headless, with
// message boxes answered OK and the random cursors at a fixed place; the
// game is deleted and the hooks put back after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/mode_factory.h"
#include "platform/platform.h"
#include "sys/util/rand.h"

template <class Game, uint32_t Mode>
class ModeGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_ForceHeadless(true);
    PLAT_SetMessageBoxHook([](const char *, const char *, uint32_t) { return PLAT_IDOK; });
    delete gCurrentGame;
    gCurrentGame = nullptr;
    SetCurrentPlayer(nullptr);
    ASSERT_TRUE(CreateGameForMode(Mode));
    game_ = dynamic_cast<Game *>(gCurrentGame);
    ASSERT_NE(game_, nullptr);
    gRandomIndex = 11;
    gRandomIndexB = 200;
  }
  void TearDown() override {
    SetCurrentPlayer(nullptr);
    delete gCurrentGame;
    gCurrentGame = nullptr;
    PLAT_SetMessageBoxHook(nullptr);
  }

  Game *game_ = nullptr;
};
