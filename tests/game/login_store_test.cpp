// The kept login: the password never in the clear in the settings file,
// read back only under this installation's key, and a value that does not
// open read as no password.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "game/online/services/login_store.h"
#include "platform/registry_store.h"

namespace {

// Saves a login and reads it back, then seals and opens password texts directly, with the settings
// file and the key file both in a scratch folder. SetUp empties that folder and points both paths
// into it before each test body; TearDown resets the paths and removes it. StoreText returns the
// settings file as raw text, so a test can search it for a password.
class LoginStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("qrl-login-" + std::to_string(::getpid()));
    // Tests in one process share this folder name, so a key or login left behind would carry over.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    REGSTORE_UseFile((folder / "registry.txt").string());
    SetLoginKeyFilePath((folder / "login.key").string());
  }
  void TearDown() override {
    REGSTORE_UseFile("");
    SetLoginKeyFilePath("");
    std::filesystem::remove_all(folder);
  }
  std::string StoreText() {
    std::ifstream in(folder / "registry.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path folder;
};

TEST_F(LoginStoreTest, KeptLoginReadsBackAndNeverShowsThePassword) {
  const char *const passwords[] = {"secret", "mallow7", "Pass.Word!12345"};
  for (const char *pw : passwords) {
    ASSERT_TRUE(SaveLogin("ann", pw));
    char name[kLoginTextBytes], password[kLoginTextBytes];
    LoadLogin(name, password);
    EXPECT_STREQ(name, "ann");
    EXPECT_STREQ(password, pw);
    EXPECT_EQ(StoreText().find(pw), std::string::npos) << pw;
  }
  struct stat st {};
  ASSERT_EQ(::stat((folder / "login.key").c_str(), &st), 0);
  // The mask drops the file type bits; 0600 is read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EraseLogin();
  char name[kLoginTextBytes], password[kLoginTextBytes];
  LoadLogin(name, password);
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(password, "");
}

TEST_F(LoginStoreTest, AValueThatDoesNotOpenIsNoPassword) {
  const std::string good = ProtectPassword("secret");
  ASSERT_FALSE(good.empty());
  char out[kLoginTextBytes];
  ASSERT_TRUE(UnprotectPassword(good, out, sizeof out));
  EXPECT_STREQ(out, "secret");

  std::string flipped = good;
  // An 'A' becomes 'B' and anything else 'A', so the text always changes while its length stays.
  flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
  const std::string bad[] = {"", "secret", "g1:", "g1:zz", good.substr(0, good.size() - 2), flipped,
                             "g1:" + std::string(200, 'A')};
  for (const std::string &s : bad) {
    // The filler shows that the failing call itself empties the buffer.
    std::memset(out, 'q', sizeof out);
    EXPECT_FALSE(UnprotectPassword(s, out, sizeof out)) << s;
    EXPECT_STREQ(out, "") << s;
  }
  // Another installation's key opens nothing of this one.
  std::filesystem::remove(folder / "login.key");
  // Called for the new key; the returned text is not needed.
  ProtectPassword("other");
  EXPECT_FALSE(UnprotectPassword(good, out, sizeof out));
}

}  // namespace
