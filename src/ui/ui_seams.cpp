/*
 * Records TellCurrentScreen in the not-built log; the value passed is dropped.
 */
#include "ui/ui_seams.h"

#include "sys/pending.h"


void TellCurrentScreen(int32_t) { NotBuiltYet("TellCurrentScreen"); }
