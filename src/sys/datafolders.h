// The game's data folders: where the program folder, the game disc and the
// folders of the data tree are, and the disc lookup for courses, videos and
// golfer files.
#pragma once

#include "sys/jw/jw_file.h"

// The folder specifications every user of the data tree reads.
extern JW_FileSpec gProgramFolderSpec;
extern JW_FileSpec gDiscRootSpec;
