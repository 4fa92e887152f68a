#include "sys/jw/jw_mem_library.h"

#include "platform/platform.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"

void JW_MemLibraryPoolInit(uint32_t poolBytes) { MEM_init(poolBytes); }

void JW_MemLibraryAbort(const char *text) {
  abortbox("%s", text);
  // abortbox returns only when it is already running (a report from inside
  // its own box): the process must end all the same.
  PLAT_TerminateProcess(PLAT_EXIT_FAILURE);
}
