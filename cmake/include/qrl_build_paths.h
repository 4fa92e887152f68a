#pragma once
// A folder or program of the build by its name (QRL_SOURCE_DIR, the test's
// program folder, a helper program): the table qrl_build_paths writes for
// each program. An unknown name ends the program with a message.
const char *QrlBuildPath(const char *name);
