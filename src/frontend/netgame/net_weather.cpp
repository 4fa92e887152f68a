/*
 * Packs a weather choice into one word and puts it onto the current game. The word holds six 4-bit
 * row numbers into gWeatherPresets, from the low end: wind, gusts, fairways, greens, sky, fog.
 * ApplyWeather passes the word through SanitizeWeather before using it as an index.
 */
#include <cstdint>
#include <random>

#include "frontend/netgame/net_game.h"
#include "game/flow/current_game.h"
#include "platform/platform.h"
#include "scene/view.h"

const WeatherPreset gWeatherPresets[kWeatherPresets] = {
    // sky, greens, fairways, wind, gusts, fog
    {1, 2, 1, 0, 0, 3}, {5, 2, 2, 1, 1, 2}, {4, 1, 1, 1, 0, 1},
    {2, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {5, 0, 0, 2, 1, 0},
};

namespace {

std::minstd_rand &WeatherRandom() {
  // Seeded once a run from the tick, so two hosts rarely draw alike.
  static std::minstd_rand random(static_cast<uint32_t>(PLAT_GetTickCount()) | 1u);
  return random;
}

uint32_t FieldOf(uint32_t word, int field) { return (word >> (4 * field)) & 15u; }

}  // namespace

uint32_t EncodeWeather(uint32_t choice) {
  std::minstd_rand &random = WeatherRandom();
  if (choice == kWeatherRandom) {
    uint32_t word = 0;
    for (int field = 0; field < 5; ++field) word |= (static_cast<uint32_t>(random()) % kWeatherPresets) << (4 * field);
    uint32_t fog = static_cast<uint32_t>(random()) % 30u;
    // The draw is 0 to 29 and the cap is used as a row number: 27 of the 30 values end on row 3,
    // whose fog is 0, and the other three pick rows 0 to 2.
    if (fog > kMaxFogDensity) fog = kMaxFogDensity;
    return word | fog << 20;
  }
  if (choice >= kWeatherPresets) choice = 0;
  // Repeats one row in all six fields: choice 2 gives 0x222222.
  return choice * 0x111111u;
}

// A field of 6 to 15 falls back to row 0: 0x000072 becomes 0x000002.
uint32_t SanitizeWeather(uint32_t word) {
  for (int field = 0; field < 6; ++field)
    if (FieldOf(word, field) >= kWeatherPresets) word &= ~(15u << (4 * field));
  return word;
}

void ApplyWeather(uint32_t word) {
  word = SanitizeWeather(word);
  GameModeBase *game = gCurrentGame;
  if (!game) return;
  game->SetWindSetting(gWeatherPresets[FieldOf(word, 0)].wind);
  game->SetGustSetting(gWeatherPresets[FieldOf(word, 1)].gusts);
  game->SetFairwaySetting(gWeatherPresets[FieldOf(word, 2)].fairways);
  game->SetGreenSetting(gWeatherPresets[FieldOf(word, 3)].greens);
  SplitBySix(gWeatherPresets[FieldOf(word, 4)].sky);
  gFogDensity = static_cast<int32_t>(gWeatherPresets[FieldOf(word, 5)].fog);
  game->CopyOptionsToPlayers();
}
