#include "frontend/frontend_seams.h"

#include "sys/pending.h"

void AbandonGameToMenus(int32_t) { NotBuiltYet("AbandonGameToMenus"); }
