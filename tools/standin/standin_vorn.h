// The recorded professionals' service's files on the stand-in: its
// version, its message, a games index with one game on each sample course
// (by the course's GUID, against a roster professional) and the wait
// screen's banner index with two banner pictures.
#pragma once

#include <string>
#include <vector>

#include "support/standin_service.h"

namespace standin {

inline constexpr const char *kVornBannerIndexPath = "/vorn2000/banners/index.txt";

struct VornFile {
  std::string path, body;
};
std::vector<VornFile> VornFiles();
// Puts them all on the server.
void PutVornFiles(Server &server);

}  // namespace standin
