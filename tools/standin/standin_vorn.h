// The recorded professionals' service's files on the stand-in: its
// version, its message, a games index with one game on each sample course
// (by the course's GUID, against a roster professional) and the wait
// screen's banner index with two banner pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/standin_service.h"

namespace standin {

inline constexpr const char *kVornBannerIndexPath = "/vorn2000/banners/index.txt";

struct VornFile {
  std::string path, body;
};
std::vector<VornFile> VornFiles();
// The games of the index: the sample course's folder, the event and the
// professional.
struct VornIndexGame {
  const char *course;
  uint32_t event;
  const char *pro;
};
std::vector<VornIndexGame> VornIndexGames();
// Puts them all on the server.
void PutVornFiles(Server &server);

}  // namespace standin
