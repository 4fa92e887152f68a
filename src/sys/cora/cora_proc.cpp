#include "sys/cora/cora_proc.h"

#include <cstring>

PROCINFO_record PROCINFO = {};

uint32_t PROC_identify() {
  // Not built yet: no CPUID reading, clock measurement or environment
  // overrides. A cleared record selects the plain routines everywhere.
  std::memset(&PROCINFO, 0, sizeof PROCINFO);
  return 0;
}
