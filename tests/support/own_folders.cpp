// A test program started by hand (build-test/tests/test_hud ...), not
// through CTest's runner (cmake/run_in_own_folder.sh), makes the folders the
// runner would have given it: a home, settings, data, runtime and temporary
// folder below a fresh folder of the system's temporary one, so nothing it
// runs reads or writes the user's own. The sample data is the build's
// program folder unless QRL_PROGRAM_DIR names another. The folder goes once
// every case passed; after a failure it stays for a look, and its place is
// said. Processes the test starts inherit the folders (QRL_TEST_FOLDER).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "qrl_build_paths.h"

namespace {

char gOwnFolder[4096];
pid_t gOwner = 0;
bool gKeep = false;

// Registered before any other end of the program, this runs after all of
// them. A forked child that exits runs it too: the folder is its parent's.
void LeaveOwnFolder() {
  if (!gOwnFolder[0] || getpid() != gOwner) return;
  if (gKeep) {
    std::fprintf(stderr, "the test's folder is kept: %s\n", gOwnFolder);
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(gOwnFolder, ignored);
}

// Before every other constructor of the program: nothing has read the
// environment yet.
__attribute__((constructor(101))) void MakeOwnFolders() {
  const char *given = getenv("QRL_TEST_FOLDER");
  if (given && *given) return;
  const char *tmp = getenv("TMPDIR");
  const int n = std::snprintf(gOwnFolder, sizeof gOwnFolder, "%s/qrl-test-XXXXXX", tmp && *tmp ? tmp : "/tmp");
  if (n <= 0 || static_cast<size_t>(n) >= sizeof gOwnFolder || !mkdtemp(gOwnFolder)) {
    std::perror("the test's own folder");
    _exit(1);
  }
  gOwner = getpid();
  std::atexit(LeaveOwnFolder);
  const std::string folder = gOwnFolder;
  for (const char *sub : {"tmp", "home", "config", "data", "cache", "state", "run"})
    if (mkdir((folder + "/" + sub).c_str(), 0700) != 0) {
      std::perror("the test's own folder");
      _exit(1);
    }
  const struct {
    const char *name, *below;
  } kFolders[] = {{"HOME", "/home"},         {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
                  {"XDG_CACHE_HOME", "/cache"}, {"XDG_STATE_HOME", "/state"},  {"XDG_RUNTIME_DIR", "/run"},
                  {"QRL_CONFIG_DIR", ""},      {"TMPDIR", "/tmp"},           {"TEST_TMPDIR", "/tmp"},
                  {"QRL_TEST_FOLDER", ""}};
  for (const auto &f : kFolders) setenv(f.name, (folder + f.below).c_str(), 1);
  setenv("QRL_PROGRAM_DIR", QrlBuildPath("QRL_HAND_PROGRAM_DIR"), 0);
  setenv("QRL_HEADLESS", "1", 0);
}

// Once every case has run: a failure keeps the folder.
class KeepAfterFailure : public ::testing::Environment {
 public:
  void TearDown() override { gKeep = !::testing::UnitTest::GetInstance()->Passed(); }
};

[[maybe_unused]] const ::testing::Environment *const gKeepAfterFailure =
    gOwnFolder[0] ? ::testing::AddGlobalTestEnvironment(new KeepAfterFailure) : nullptr;

}  // namespace
