/*
 * Defines the hook, empty at start, so test it before calling.
 */
#include "scene/anims/golfer_figure.h"

bool (*gGolferFigure)(GolferFigure &out) = nullptr;
