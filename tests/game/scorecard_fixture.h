// A loaded scorecard for the scoring tests: par 4 on every hole, stroke
// index hole + 1. Installed in place of the current one, which comes back
// when the object goes.
#pragma once

#include "course/course_graphics.h"
#include "sys/jw/jw_mem.h"

class ParFourScorecard {
 public:
  ParFourScorecard() : saved_(gScorecard) {
    gScorecard = JW_MemNewHandle(sizeof(ScorecardRecord), JW_MEM_CLEAR);
    auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
    for (int h = 0; h < 18; ++h) {
      card->par[h] = 4;
      card->handicap[h] = h + 1;
    }
    JW_MemUnlockHandle(gScorecard);
  }
  ~ParFourScorecard() {
    JW_MemDisposeHandle(gScorecard);
    gScorecard = saved_;
  }
  ParFourScorecard(const ParFourScorecard &) = delete;
  ParFourScorecard &operator=(const ParFourScorecard &) = delete;

 private:
  JW_Handle saved_;
};
