// The English texts of the numbered text arrays, beside the game text
// writer's own: keyed by variable name and index.
#pragma once

#include <map>
#include <string>
#include <utility>

using GameTextMap = std::map<std::pair<std::string, int>, std::string>;

// Adds the arrays' texts; the writer's own, set afterwards, take their place.
void AddArrayTexts(GameTextMap &texts);
// Adds the single texts (index 0) the writer does not spell out itself.
void AddScalarTexts(GameTextMap &texts);
