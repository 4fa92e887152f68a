// The main road's trace: with QRL_TRACE set the program says on standard
// error that it reached a stage ("qrl3d: stage <name>"), once per name;
// scripts that drive the program read it.
#pragma once

void TraceStage(const char *stage);
// The same, told as `text` ("qrl3d: stage <text>"), once per name: the
// text may add what was seen at the stage.
void TraceStageOnce(const char *name, const char *text);
// A text the player is shown, told once as "<kind> <text>" on one line
// ("qrl3d: stage box That password is not right.").
void TraceBox(const char *kind, const char *text);
