/*
 * Holds the help table of the command-line switches and answers two questions from it: what to
 * print for a help or version request, and which word on the line is not known. The table is the
 * single source for both, since the text before the blank in a usage is the switch to match, and a
 * blank there means that the switch takes a value. Nothing is kept between calls.
 */
#include "app/usage.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "sys/cmdline.h"

namespace {

// In the order of the command-line table; the switches compare without
// regard to case.
constexpr SwitchHelp kHelp[] = {
    {"/INETREADY", "the Internet connection counts as ready (no other effect)"},
    {"/GS HOST", "the Internet game server to play on"},
    {"/TS HOST", "the tracking service that records Internet tournament rounds"},
    {"/NODEMO", "no attract demo when the menus are left untouched for a minute"},
    {"/SS HOST", "the shot service that receives the strokes of Internet tournament rounds"},
    {"/SWRENDER", "draw with the software renderer, whatever the settings choose"},
    {"/D3D", "ask the 3-D set-up for its Direct3D kind of renderer"},
    {"/RES N", "play in display mode N (1 800 x 600, 2 1024 x 768, 3 1280 x 1024, 4 1600 x 1200)"},
    {"/SHOWFPS", "show the frame rate"},
    {"/SCREENMODE W", "play at screen width W: 640, 800, 1024 or 1280"},
    {"/NOMOVIES", "play no movies"},
    {"/NOMENUSOUNDS", "no sounds in the menus"},
    {"/NOGAMESOUNDS", "no sounds on the course"},
    {"/NOINTRO", "straight to the main menu: no logo, intro, title or legal screen"},
    {"/QUILNET", "started from the sports network: no intro, and leaving a game goes back there"},
    {"/DARVOTIPS", "show the golf tips every time (the tips are not built yet)"},
    {"/WAITFORPROCESS ID", "wait until the process ID has ended before starting (a relaunch)"},
    {"/SCREENSHOT", "F8 saves the screen as screen0.tga, screen1.tga, ... in the data folder"},
};
// A switch added to one table but not to the other stops the build here.
static_assert(std::size(kHelp) == kCmdLineOptionCount, "every switch has its line of help");

// Folds only a to z, by hand, so the result does not depend on the locale; other bytes must match
// exactly.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
    if (x != y) return false;
  }
  return true;
}

// "/GS HOST" gives "/GS"; without a blank, find returns npos and substr keeps the whole text.
std::string_view SwitchOf(std::string_view usage) { return usage.substr(0, usage.find(' ')); }

}  // namespace

const SwitchHelp *HelpForSwitch(std::string_view text) {
  for (const SwitchHelp &h : kHelp)
    if (SameNoCase(SwitchOf(h.usage), text)) return &h;
  return nullptr;
}

namespace {

// Starts at 1 to pass over the program's name and skips null arguments. Unlike the switches, these
// words must match in case.
bool Asked(int argc, const char *const *argv, std::initializer_list<std::string_view> words) {
  for (int i = 1; i < argc; ++i)
    if (argv[i])
      for (std::string_view w : words)
        if (w == argv[i]) return true;
  return false;
}

}  // namespace

bool AnswerHelpRequest(int argc, const char *const *argv, std::FILE *out) {
  // Asked anywhere on the line: "qrl3d /NOINTRO --help" is a question too.
  if (Asked(argc, argv, {"--help", "-h"})) {
    std::fprintf(out, "usage: qrl3d [SWITCH]...\n\nA 3-D golf game. Switches (any case):\n");
    // The longest usage sets the column: "/WAITFORPROCESS ID" makes it 18 wide.
    size_t width = 0;
    for (const SwitchHelp &h : kHelp) width = std::max(width, h.usage.size());
    for (const SwitchHelp &h : kHelp)
      std::fprintf(out, "  %-*.*s  %.*s\n", static_cast<int>(width), static_cast<int>(h.usage.size()),
                   h.usage.data(), static_cast<int>(h.effect.size()), h.effect.data());
    std::fprintf(out, "  %-*s  %s\n  %-*s  %s\n", static_cast<int>(width), "--help, -h",
                 "print this and end", static_cast<int>(width), "--version", "print the build and end");
    return true;
  }
  if (Asked(argc, argv, {"--version"})) {
    std::fprintf(out, "qrl3d, built %s\n", BuildDateText().c_str());
    return true;
  }
  return false;
}

std::string UnknownSwitch(int argc, const char *const *argv) {
  // The words as the command line reads them: the arguments joined by
  // blanks, split at blanks and line ends.
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
    size_t at = 0;
    while (at < arg.size()) {
      // At the last word find_first_of returns npos; cut to the size, end + 1 then ends the loop,
      // where npos + 1 would wrap to 0 and start over.
      const size_t end = std::min(arg.find_first_of(" \n", at), arg.size());
      // Blanks in a row give end == at, so no empty word is stored.
      if (end > at) words.emplace_back(arg.substr(at, end - at));
      at = end + 1;
    }
  }
  for (size_t i = 0; i < words.size(); ++i) {
    const SwitchHelp *known = HelpForSwitch(words[i]);
    if (!known) return words[i];
    // A switch that takes a value takes the next word, unless that word is
    // a switch of its own (the value is then empty, as the line reads it).
    const bool takesValue = known->usage.find(' ') != std::string_view::npos;
    // In "/RES 3 foo" the 3 is passed over unchecked and foo is returned; in "/GS /D3D" nothing is
    // skipped and /D3D is looked up in its turn.
    if (takesValue && i + 1 < words.size() && !HelpForSwitch(words[i + 1])) ++i;
  }
  return {};
}
