/*
 * Splits the command line at spaces and newlines and looks each token up, ignoring case, in a
 * table of handlers that set global flags or call the program's services. A handler gets a pointer
 * to everything after its option, not a separated value, and the scan does not skip what it used.
 * In "/RES 2 /D3D" the /RES handler sees "2 /D3D" and reads 2; then "2" is looked up as a token of
 * its own, matches nothing, and /D3D follows.
 */
#include "sys/cmdline.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"

uint32_t gInternetReady = 0;
uint32_t gNoAttractDemo = 0;
uint32_t gUseD3D = 0;
int32_t gResOverride = 0;
uint32_t gShowFps = 0;
uint32_t gMoviesOff = 0;
uint32_t gNoIntro = 0;
uint32_t gSportsNetwork = 0;
uint32_t gTipsAlways = 0;
uint32_t gScreenshotsOn = 0;

namespace {

// Handlers have no parameter for the services, so ParseCommandLine leaves its copy here for them.
CmdLineServices gServices;

// Leading decimal digits; 0 when none.
uint32_t LeadingNumber(const char *s) {
  // Stopping at the first other character is what cuts a number out of the rest of the line. A
  // null pointer gives 0, and large numbers wrap at 32 bits.
  uint32_t n = 0;
  for (; s && *s >= '0' && *s <= '9'; ++s) n = n * 10 + static_cast<uint32_t>(*s - '0');
  return n;
}

int Flag(uint32_t &flag, int reset) {
  flag = reset ? 0 : 1;
  return 1;
}

int OptInetReady(int reset, const char *) { return Flag(gInternetReady, reset); }
int OptGameServer(int reset, const char *rest) {
  // In reset form rest is null; the setter is given an empty text instead.
  if (gServices.setGameServerHost) gServices.setGameServerHost(reset, rest ? rest : "");
  return 1;
}
int OptTourServer(int reset, const char *rest) {
  if (gServices.setTourTrakHost) gServices.setTourTrakHost(reset, rest ? rest : "");
  return 1;
}
int OptShotServer(int reset, const char *rest) {
  if (gServices.setShotServerHost) gServices.setShotServerHost(reset, rest ? rest : "");
  return 1;
}
int OptNoDemo(int reset, const char *) { return Flag(gNoAttractDemo, reset); }
int OptSwRender(int reset, const char *) { return Flag(gSoftwareRenderOnly, reset); }
int OptD3D(int reset, const char *) { return Flag(gUseD3D, reset); }
int OptRes(int reset, const char *rest) {
  gResOverride = reset ? 0 : static_cast<int32_t>(LeadingNumber(rest));
  return 1;
}
int OptShowFps(int reset, const char *) { return Flag(gShowFps, reset); }
int OptScreenMode(int reset, const char *rest) {
  // The reset form keeps what the registry gave.
  if (reset || !rest) return 1;
  static const char *const widths[] = {"640", "800", "1024", "1280"};
  // The whole rest of the line is compared, and the position in the table becomes the mode index:
  // "1024" gives 2. Other text leaves the index as it was.
  for (int i = 0; i < 4; ++i)
    if (std::strcmp(rest, widths[i]) == 0) gDisplayModeIndex = i;
  return 1;
}
int OptNoMovies(int reset, const char *) { return Flag(gMoviesOff, reset); }
int OptNoMenuSounds(int reset, const char *) {
  // The option switches something off, so the values are reversed: reset turns the sounds on, the
  // option turns them off.
  if (gServices.setMenuSounds) gServices.setMenuSounds(reset ? 1 : 0);
  return 1;
}
int OptNoGameSounds(int reset, const char *) {
  if (gServices.setGameSounds) gServices.setGameSounds(reset ? 1 : 0);
  return 1;
}
int OptNoIntro(int reset, const char *) { return Flag(gNoIntro, reset); }
int OptQuilNet(int reset, const char *) {
  // The /NOINTRO flag is reset by its own entry.
  if (!reset) gNoIntro = 1;
  return Flag(gSportsNetwork, reset);
}
int OptTips(int reset, const char *) { return Flag(gTipsAlways, reset); }
int OptWaitForProcess(int reset, const char *rest) {
  if (reset) return 1;
  // A missing or non-numeric value reads as 0 and means no wait. Otherwise parsing stops here,
  // polling every 200 ms, and later options are handled after the wait.
  const uint32_t pid = LeadingNumber(rest);
  if (pid == 0) return 1;
  int (*exists)(uint32_t) = gServices.processExists ? gServices.processExists : ProcessExists;
  void (*sleep)(uint32_t) = gServices.sleep ? gServices.sleep : PLAT_Sleep;
  bool (*quit)() = gServices.quitRequested ? gServices.quitRequested : PLAT_QuitSignalled;
  while (exists(pid) && !quit()) sleep(200);
  return 1;
}
int OptScreenshot(int reset, const char *) { return Flag(gScreenshotsOn, reset); }

bool SameNoCase(const std::string &a, const char *b) {
  size_t n = std::strlen(b);
  // Equal length is required, so an option followed directly by more characters does not match.
  // The casts below keep bytes above 127 in the range tolower accepts.
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// The entry count must equal kCmdLineOptionCount: with fewer, the remaining entries would have
// null handlers, which the reset pass would call.
const CmdLineOption gCmdLineOptions[kCmdLineOptionCount] = {
    {"/INETREADY", 0, OptInetReady},   {"/GS", 1, OptGameServer},
    {"/TS", 1, OptTourServer},         {"/NODEMO", 0, OptNoDemo},
    {"/SS", 1, OptShotServer},         {"/SWRENDER", 0, OptSwRender},
    {"/D3D", 0, OptD3D},               {"/RES", 1, OptRes},
    {"/SHOWFPS", 0, OptShowFps},       {"/SCREENMODE", 1, OptScreenMode},
    {"/NOMOVIES", 0, OptNoMovies},     {"/NOMENUSOUNDS", 0, OptNoMenuSounds},
    {"/NOGAMESOUNDS", 0, OptNoGameSounds}, {"/NOINTRO", 0, OptNoIntro},
    {"/QUILNET", 0, OptQuilNet},       {"/DARVOTIPS", 0, OptTips},
    {"/WAITFORPROCESS", 1, OptWaitForProcess}, {"/SCREENSHOT", 0, OptScreenshot},
};

int ProcessExists(uint32_t pid) {
  const uint64_t theirs = PLAT_ProcessStartTime(pid);
  // A start time of 0 stands for no such process.
  if (theirs == 0) return 0;
  // The process that started us began before we did; one that began later
  // took over a freed id and is not the one we wait for.
  return theirs <= PLAT_ProcessStartTime(PLAT_GetProcessId()) ? 1 : 0;
}

int ParseCommandLine(const char *line, const CmdLineServices &services) {
  // Stored before the reset pass, because the reset handlers already call these services.
  gServices = services;
  for (const CmdLineOption &o : gCmdLineOptions) o.handler(1, nullptr);
  if (!line || !*line) return 1;
  const char *p = line;
  while (*p) {
    const char *start = p;
    while (*p && *p != ' ' && *p != '\n') ++p;
    std::string token(start, static_cast<size_t>(p - start));
    if (token.size() > 255) token.resize(255);
    // One separator is skipped, so two in a row yield an empty token, which matches no option.
    if (*p) ++p;  // the rest of the line begins after the separator
    for (const CmdLineOption &o : gCmdLineOptions) {
      if (SameNoCase(token, o.text)) {
        o.handler(0, p);
        break;
      }
    }
  }
  return 1;
}
