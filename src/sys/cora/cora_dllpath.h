// Where the program's own file is, for the renderer module probe.
#pragma once

// The program's own path: the program folder (QRL_PROGRAM_DIR when set, else
// the running executable's folder) and the executable's file name. The
// renderer probe takes the folder part from it. The text stays valid until
// the next call.
const char *getdllsearchpath();
