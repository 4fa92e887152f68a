#include "app/wiring/pending_services.h"

#include "sys/pending.h"

// ---- game objects -------------------------------------------------------------------

