// The data tool's writers register themselves; the tests only call them.
#include "mkdata.h"

int MkdataRegister(const MkdataWriter &) { return 0; }
