// The main road's trace: with QRL_TRACE set the program says on standard
// error that it reached a stage ("qrl3d: stage <name>"), once per name;
// scripts that drive the program read it.
#pragma once

void TraceStage(const char *stage);
