#include "app/pending_services.h"

#include "sys/pending.h"

// ---- game objects -------------------------------------------------------------------

void CreateUserBitmapList() { NotBuiltYet("ListUserBitmaps"); }
