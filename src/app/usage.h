// What "qrl3d --help" and "qrl3d --version" print: the switches the command
// line knows, one line each, and the build.
#pragma once

#include <cstdio>
#include <string_view>

// One line of help for a switch of the command line: the switch as typed
// (with its value), and what it does.
struct SwitchHelp {
  std::string_view usage;
  std::string_view effect;
};

// The help of a switch of gCmdLineOptions; null for one the table lacks.
const SwitchHelp *HelpForSwitch(std::string_view text);

// Answers --help, -h and --version on out (the first argument only, as a
// player types them). True when it answered: the program then ends.
bool AnswerHelpRequest(int argc, const char *const *argv, std::FILE *out);
