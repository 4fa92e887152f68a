// Loading renderer modules and keeping their entry points.
#include "gfx/drovak/drovak.h"

DROVAK_entries DROVAK{};

namespace {
void *gModule = nullptr;
}

bool DROVAK_loaded() { return gModule != nullptr; }
