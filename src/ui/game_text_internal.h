// The text table's own helpers, shared with its tests and the data tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/game_text.h"

// The variable of (name, index), null when there is none; slot receives its
// place in the load order.
const char **FindTextVariable(std::string_view name, int32_t index, size_t *slot);
// GetLocalizedString that says whether the file held the text.
bool LookUpText(const char **variable, const char *name, int32_t index, GameTextFile *file);

// Where the copies of the texts come from (malloc; null puts it back). Tests
// put in one that fails.
using GameTextAllocator = void *(*)(size_t);
void SetGameTextAllocator(GameTextAllocator allocate);
// The missing file is named once a run; tests start again.
void ResetGameTextNotices();
