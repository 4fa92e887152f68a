/*
 * Supplies a starting English text that later code can replace by repointing the variable.
 */
#include "ui/localized_texts.h"

const char *gWindStr = "Wind";
