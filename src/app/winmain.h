// Process entry, the queue window and the main loop.
#pragma once

int WinMain(void *instance, void *previousInstance, const char *commandLine, int showCommand);
