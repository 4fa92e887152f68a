// Services the program calls that are not built yet. Each stand-in does no
// work; it records its name here (in call order) and, with QRL_TRACE set,
// says once on standard error that it is not built yet. Tests read the log
// to check the order of the calls.
#pragma once

#include <string>
#include <vector>

void NotBuiltYet(const char *service);
std::vector<std::string> NotBuiltLog();
void ClearNotBuiltLog();
