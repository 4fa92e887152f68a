#include "sys/jw/jw_mem_library.h"

#include <cstdio>

#include "platform/platform.h"

// The system library's pool and abort box are not in the tree yet: the pool
// start is reported as not done, and the abort box is shown in the library's
// form (caption "Abort Message") before the process ends.
void JW_MemLibraryPoolInit(uint32_t poolBytes) {
  std::fprintf(stderr, "qrl3d: the library's main pool (%u bytes) is not built yet\n", poolBytes);
}

void JW_MemLibraryAbort(const char *text) {
  PLAT_MessageBox(text, "Abort Message", PLAT_MB_OK | PLAT_MB_ICONERROR);
  PLAT_TerminateProcess(PLAT_EXIT_FAILURE);
}
