#include "sys/datafolders.h"

JW_FileSpec gProgramFolderSpec{};
JW_FileSpec gDiscRootSpec{};
