// The held archive and the whole-file forwarding entries, over a stand-in
// library file system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/archive/archive_seams.h"
#include "sys/archive/vivarchive.h"

namespace {

// The stubs below append to this log in call order, and the tests compare it whole, so an extra,
// absent or reordered call fails.
std::vector<std::string> gCalls;
// Counts down from -1, so a successful open gives a negative id, distinct from 0 for failure.
int32_t gNextId = -1;

int32_t OpenArchive(const char *name, int32_t flags, int32_t priority) {
  gCalls.push_back("open " + std::string(name) + " " + std::to_string(flags) + " " +
                   std::to_string(priority));
  // A refused name is still logged but uses up no id.
  return std::string(name).find("missing") == std::string::npos ? gNextId-- : 0;
}
void CloseArchive(int32_t id) { gCalls.push_back("close " + std::to_string(id)); }
int32_t LoadAt(const char *name, void *address, int32_t maxsize) {
  gCalls.push_back("loadat " + std::string(name) + " " + std::to_string(maxsize));
  return std::string(name) == "there" ? 10 : 0;
}

class Viv : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gNextId = -1;
    // Value-initialised, so entries not set here stay null; ForwardingEntries relies on that for
    // loadfile.
    ArchiveLibraryFiles calls{};
    calls.openArchive = OpenArchive;
    calls.closeArchive = CloseArchive;
    calls.fileOpenFlags = 0x31;
    calls.loadat = LoadAt;
    ArchiveInstallLibraryFiles(&calls);
  }
  void TearDown() override {
    // Comes before the stubs are removed, so any close it makes can still reach CloseArchive.
    OpenVivArchive(nullptr);
    ArchiveInstallLibraryFiles(nullptr);
  }
};

TEST_F(Viv, HoldsOneArchiveAtATime) {
  EXPECT_STREQ(OpenVivArchive("ui"), "ui.viv");  // ".viv" added
  EXPECT_EQ(gHeldArchiveId, -1);
  EXPECT_STREQ(OpenVivArchive("course.big"), "course.big");  // has a "."
  EXPECT_EQ(OpenVivArchive("missing"), nullptr);
  // The old archive is closed before the new open is tried, so a failed open leaves nothing held.
  EXPECT_EQ(gHeldArchiveId, 0);
  // Refused before any library call, hence no sixth log entry.
  EXPECT_EQ(OpenVivArchive(std::string(300, 'a').c_str()), nullptr);  // does not fit
  EXPECT_EQ(gCalls, (std::vector<std::string>{"open ui.viv 33 100", "close -1",
                                              "open course.big 33 100", "close -2",
                                              "open missing.viv 33 100"}));
}

TEST_F(Viv, ForwardingEntries) {
  char block[16];
  // The stub's nonzero 10 becomes the caller's own address, its 0 becomes null.
  EXPECT_EQ(loadfileat("there", block), block);
  EXPECT_EQ(loadfileat("gone", block), nullptr);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"loadat there 0", "loadat gone 0"}));
  // Calls the file system does not provide, and everything once it is gone.
  EXPECT_EQ(loadfile("there", 0), nullptr);
  ArchiveInstallLibraryFiles(nullptr);
  EXPECT_EQ(loadfileat("there", block), nullptr);
  EXPECT_EQ(existsfile("there"), 0);
  EXPECT_EQ(OpenVivArchive("ui"), nullptr);
}

}  // namespace
