// The program's entry: answers --help and --version, refuses a switch it
// does not know, else hands the command line to WinMain.
#include <cstdio>
#include <string>

#include "app/usage.h"
#include "app/winmain.h"
#include "platform/platform.h"

int main(int argc, char **argv) {
  if (AnswerHelpRequest(argc, argv, stdout)) return 0;
  if (const std::string unknown = UnknownSwitch(argc, argv); !unknown.empty()) {
    std::fprintf(stderr, "qrl3d: unknown switch '%s'; qrl3d --help lists the switches\n", unknown.c_str());
    return 2;
  }
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  // Through the platform's exit, so what runs at exit knows the game ends.
  PLAT_ExitProcess(WinMain(nullptr, nullptr, commandLine.c_str(), 1));
}
