// The recorded professionals' service's files on the stand-in: its
// version, its message, a games index with one game on each sample course
// (by the course's GUID, against a roster professional) and the wait
// screen's banners: two indexes that take turns at their interval and the
// set their linked banner leads to.
#pragma once

#include <string>
#include <vector>

#include "support/standin_service.h"

namespace standin {

inline constexpr const char *kVornBannerIndexPath = "/vorn2000/banners/index.txt";
inline constexpr const char *kVornBannerTurnPath = "/vorn2000/banners/turn.txt";
inline constexpr const char *kVornBannerClubsPath = "/vorn2000/banners/clubs.txt";
inline constexpr unsigned kVornBannerIntervalMs = 8000;
// The pictures' colours, k.fsh each: the first index's linked banner and
// the plain one both sets show, the second index's linked banner, the
// clubs' banner.
inline constexpr unsigned kVornBannerColours[] = {0xFF00308Fu, 0xFFD40139u, 0xFF1E8C3Cu, 0xFFE0A020u};

struct VornFile {
  std::string path, body;
};
std::vector<VornFile> VornFiles();
// Puts them all on the server.
void PutVornFiles(Server &server);

}  // namespace standin
