// A roster's saved form as bytes, through the file "roster.sav" of a
// folder: written by the roster's Save and read back, or written as given
// and loaded by the roster (its Load's answer).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "game/events/tournament_roster.h"
#include "sys/jw/jw_file.h"

inline std::vector<uint8_t> SaveRosterBytes(TournamentRoster &r, JW_FileSpec spec, const std::filesystem::path &folder) {
  JW_FileHandle h = kJW_NoFile;
  EXPECT_EQ(JW_OpenFile(&spec, "roster.sav", JW_OPEN_WRITE, &h), 0);
  EXPECT_EQ(r.Save(h), 0);
  JW_CloseFile(h);
  std::ifstream in(folder / "roster.sav", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline int16_t LoadRosterBytes(TournamentRoster &r, const std::vector<uint8_t> &bytes, JW_FileSpec spec,
                               const std::filesystem::path &folder) {
  std::ofstream(folder / "roster.sav", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  JW_FileHandle h = kJW_NoFile;
  EXPECT_EQ(JW_OpenFile(&spec, "roster.sav", JW_OPEN_READ, &h), 0);
  const int16_t e = r.Load(h, nullptr);
  JW_CloseFile(h);
  return e;
}
