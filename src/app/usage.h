// What "qrl3d --help" and "qrl3d --version" print: the switches the command
// line knows, one line each, and the build.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// One line of help for a switch of the command line: the switch as typed
// (with its value), and what it does.
struct SwitchHelp {
  std::string_view usage;
  std::string_view effect;
};

// The help of a switch of gCmdLineOptions; null for one the table lacks.
const SwitchHelp *HelpForSwitch(std::string_view text);

// Answers --help, -h and --version on out, wherever they stand on the line
// (--help before --version). True when it answered: the program then ends.
bool AnswerHelpRequest(int argc, const char *const *argv, std::FILE *out);

// The first argument that is neither a switch of the command line nor the
// value of the switch before it; empty when there is none. A game started
// with a word it does not know would otherwise start as if it had not been
// given, and the player would never learn the switch was mistyped.
std::string UnknownSwitch(int argc, const char *const *argv);
