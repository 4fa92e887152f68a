// The file stack tests share one started file system (as the game has one)
// and a scratch folder per test; reports go to a list instead of the abort
// box.
#pragma once

#include "../support/report_hook.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"
#include "sys/cora/cora_thread.h"
#include "sys/filesys/filesys.h"

namespace filesys_test {

using testsupport::gReportLock;
using testsupport::gReports;
inline constexpr auto RecordReport = testsupport::RecordReport;

class FileSysTest : public ::testing::Test {
 public:
  static void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    THREAD_init(0);
    MEM_init(48u << 20);
    FILESYS_init(10, 10, 10);
  }

 protected:
  void SetUp() override {
    StartOnce();
    ERROR_hook = RecordReport;
    {
      std::lock_guard<std::mutex> lock(gReportLock);
      gReports.clear();
    }
    dir_ = std::filesystem::temp_directory_path() /
           ("qrl_filesys_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    installabortbox();
  }

  std::vector<std::string> Reports() {
    std::lock_guard<std::mutex> lock(gReportLock);
    return gReports;
  }
  // Writes bytes to a file of the scratch folder; returns its full path.
  std::string Write(const std::string &name, const std::string &bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) {
    return Write(name, std::string(bytes.begin(), bytes.end()));
  }
  static std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Archive(const std::string &name, const std::vector<ArchiveMember> &members,
                      ArchiveForm form = ArchiveForm::kFull) {
    std::string error;
    const auto path = dir_ / name;
    EXPECT_TRUE(WriteArchiveFile(path, form, members, error)) << error;
    return path.string();
  }
  // Bytes 0, 1, 2, ... (mod 251), so a misplaced piece shows.
  static std::string Pattern(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
  }

  std::filesystem::path dir_;
};

}  // namespace filesys_test
