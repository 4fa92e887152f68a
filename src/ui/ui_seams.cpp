#include "ui/ui_seams.h"

#include "platform/platform.h"
#include "sys/pending.h"


int ShowMessageBox(const char *text, int32_t buttons, int32_t, int32_t, int32_t, int32_t) {
  NotBuiltYet("ShowMessageBox");
  const int answer = PLAT_MessageBox(text, "qrl3d", buttons == 2 ? PLAT_MB_OKCANCEL : PLAT_MB_OK);
  return answer == PLAT_IDOK ? 0 : 1;
}
void TellCurrentScreen(int32_t) { NotBuiltYet("TellCurrentScreen"); }
void DeleteMenuLight() { NotBuiltYet("DeleteMenuLight"); }
