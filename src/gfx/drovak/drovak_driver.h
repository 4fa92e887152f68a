// The library side of the renderer module: loading a module and resolving
// its entry points, the eight driver slots, probing the installed module
// families, starting and stopping the renderer on the library window, the
// 3-D video mode, and the hooks that keep the current window and the error
// box in step with the renderer.
#pragma once

#include <cstdint>

#include "gfx/drovak/drovak.h"

// ---- loading and driver slots ----------------------------------------------

// Closes the loaded module, then loads `name`. A null name only closes (1).
// "!name" is used as given; any other name is replaced by DROVAK_DRIVERNAME
// when that is set. Returns 1 when a module was loaded.
int DROVAKDRIVER_set(const char *name);
// Loads a module from the program's library folder (the name as given, then
// with "z" appended) and resolves its entry points. 1/0.
int DROVAK_opendll(const char *name);
void DROVAK_closedll();
// The name the last successful DROVAK_opendll was given ("" when none).
const char *DROVAK_dllname();

// The best module name of the installed families ("" when none is usable),
// or the value of DROVAK_DRIVERNAME when that is set.
const char *DROVAKDRIVER_find();
// Score of one module family (0..100); the file name tried last goes to
// `out` (at most outSize bytes, terminated).
int DROVAKDRIVER_probe(const char *basename, char *out, int outSize);
void DROVAKDRIVER_select(int slot);
void DROVAKDRIVER_store(int slot);
int DROVAKDRIVER_current();
int DROVAKDRIVER_count();

// The folder renderer modules are loaded from: the folder of the program's
// own file (QRL_PROGRAM_DIR overrides it for tests). Ends with '/'.
const char *DROVAK_libraryfolder();

// The probe's "s" and "k" candidates follow the SSE and 3DNow! flags of the
// processor record (PROCINFO).

// ---- renderer start and 3-D mode --------------------------------------------

int DROVAK_start(int windowed);
void DROVAK_stop(int closewindow);
// 1 while the module holds the display lock.
int DROVAK_islocked();
void DROVAK_installwindowhook();
void DROVAK_removewindowhook();

// Enters a 3-D video mode; zeros take 640 x 480 x 16 with 2 pages.
int GRAPH_set3dmode(int width, int height, int depth, int pages, int depthbuffer);
void GRAPH_close3d();
int GRAPH_get3dmode();
// The DROVAK window number of the current window record.
int GRAPH_current3dwindow();

// Best mode of the module's table for the request (0 when none fits).
int findvideomode(int width, int height, int depth, int pages, int depthbuffer);

// Width, height and a third word 0.
void GRAPH_desktopsize(int32_t *record);
// Re-selects the current window after the display was rebuilt.
void WINDOW_reselect();

// ---- callbacks and counters -------------------------------------------------

// The table handed to the module with state 19 (the reset hook after it).
extern DROVAK_callbacks DROVAK_callbacktable;
// Display resets counted by DROVAK_countreset.
int DROVAK_resetcount();
void DROVAK_countreset();
// Generation count of the display object hand-over.
int DROVAK_directdrawgeneration();

// Error-report unlock hooks (ERROR_unlockhook): the returned critical
// section, if any, is left after the abort box is closed.
struct CRITSECT;
CRITSECT *GRAPH_abort3d();
CRITSECT *DROVAK_abortstop();

// The loader calls this when the module goes: the window hook forgets the
// module's window entry so it is never called again.
void DROVAK_forgetwindowhook();
