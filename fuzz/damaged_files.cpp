// The damaged-files loop: the data tool's saved games, saved shots and
// golfer profiles, each damaged as a disk, a copy or a hand damages a file
// (cut short, bits flipped, a word set to an extreme, bytes put in or taken
// out), run one by one through the program's loaders and screens as the
// fuzz targets run them (program_run.h). It ends with a line per kind when
// no file crashed the game, hung it or had an impossible value shown; a
// file that did stays as damaged/<kind>.last for a fuzz target to replay.
//   damaged_files [files per kind, default 500] [seed, default 1] [seconds per file, default 60]
// scripts/damaged_files.sh builds and runs it in the sanitizer tree.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

struct Kind {
  SavedFileKind kind;
  const char *name;
  std::vector<const char *> samples;  // under the program folder
};

const Kind kKinds[] = {
    {SavedFileKind::kGame, "game", {"Games/game0001.dat", "Games/game0002.dat", "Games/game0004.dat"}},
    {SavedFileKind::kShot, "shot", {"SAVESHOT/SHOT0001.DAT", "SAVESHOT/SHOT0002.DAT"}},
    {SavedFileKind::kProfile, "profile", {"Players/^ann.amt", "Players/^robin hale.amt", "Players/^pat.amt"}},
};

// The case under way, said by the watchdog when a file hangs the game.
char gCase[160];

void OnHang(int) {
  static const char kText[] = "damaged files: the game hung on ";
  (void)!write(2, kText, sizeof kText - 1);
  (void)!write(2, gCase, strnlen(gCase, sizeof gCase));
  (void)!write(2, "\n", 1);
  _exit(3);
}

std::vector<uint8_t> ReadAll(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One damage of the five ways, by the case's number; its words describe it.
std::vector<uint8_t> Damage(const std::vector<uint8_t> &good, int n, std::mt19937 &random, std::string &how) {
  std::vector<uint8_t> b = good;
  auto at = [&](size_t room) { return room == 0 ? size_t(0) : static_cast<size_t>(random() % room); };
  switch (n % 5) {
    case 0: {
      const size_t keep = at(b.size());
      how = "cut to " + std::to_string(keep) + " bytes";
      b.resize(keep);
      break;
    }
    case 1: {
      const int flips = 1 + static_cast<int>(random() % 8);
      how = std::to_string(flips) + " bits flipped at";
      for (int i = 0; i < flips; ++i) {
        const size_t bit = at(b.size() * 8);
        b[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        how += " " + std::to_string(bit);
      }
      break;
    }
    case 2: {
      static constexpr uint32_t kWords[] = {0, 1, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                            999, 1000, 1039, 16777228, 0xD0000002};
      const uint32_t word = kWords[random() % std::size(kWords)];
      const size_t where = at(b.size() >= 4 ? b.size() - 3 : 0);
      how = "word " + std::to_string(word) + " at " + std::to_string(where);
      for (size_t i = 0; i < 4 && where + i < b.size(); ++i) b[where + i] = static_cast<uint8_t>(word >> (8 * i));
      break;
    }
    case 3: {
      const size_t count = 1 + random() % 4, where = at(b.size() + 1);
      how = std::to_string(count) + " bytes put in at " + std::to_string(where);
      for (size_t i = 0; i < count; ++i) b.insert(b.begin() + static_cast<std::ptrdiff_t>(where), static_cast<uint8_t>(random()));
      break;
    }
    default: {
      const size_t count = std::min<size_t>(1 + random() % 4, b.size()), where = at(b.size() - count + 1);
      how = std::to_string(count) + " bytes taken out at " + std::to_string(where);
      b.erase(b.begin() + static_cast<std::ptrdiff_t>(where), b.begin() + static_cast<std::ptrdiff_t>(where + count));
      break;
    }
  }
  return b;
}

}  // namespace

int main(int argc, char **argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 500;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1u;
  const unsigned seconds = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 60u;
  const char *given = std::getenv("QRL_PROGRAM_DIR");
  const fs::path program = fs::absolute(given ? fs::path(given) : fs::path("../bin"));
  signal(SIGALRM, OnHang);
  StartProgramRun("damaged_files");
  fs::create_directories("damaged");
  std::mt19937 random(seed);
  for (const Kind &k : kKinds) {
    std::vector<std::vector<uint8_t>> samples;
    for (const char *s : k.samples) {
      samples.push_back(ReadAll(program / s));
      if (samples.back().empty()) {
        std::fprintf(stderr, "damaged files: no sample %s under %s\n", s, program.string().c_str());
        return 2;
      }
    }
    int taken = 0;
    for (int n = 0; n < count; ++n) {
      const size_t which = static_cast<size_t>(n) % samples.size();
      std::string how;
      const std::vector<uint8_t> bytes = Damage(samples[which], n / static_cast<int>(samples.size()), random, how);
      std::snprintf(gCase, sizeof gCase, "%s %d (%s, %s)", k.name, n, k.samples[which], how.c_str());
      // The file goes to disk first: a crash leaves it for the fuzz target.
      const fs::path last = fs::path("damaged") / (std::string(k.name) + ".last");
      std::ofstream(last, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      std::fprintf(stderr, "%s\n", gCase);
      alarm(seconds);
      taken += RunSavedFile(k.kind, bytes.data(), bytes.size()) ? 1 : 0;
      alarm(0);
    }
    // A flipped bit in a ball's flight or a golfer's statistics is no
    // damage a reader can tell: such files are taken and played.
    std::printf("damaged files: %d damaged %s files, %d taken and played on: no crash, no hang, no impossible "
                "value shown\n",
                count, k.name, taken);
    std::fflush(stdout);
  }
  return 0;
}
