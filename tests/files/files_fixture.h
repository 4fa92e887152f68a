// A scratch drive table for the file tests: C: a hard disk folder, and a
// disc drive whose folder can be "inserted" and "removed".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files_fs.h"
#include "platform/platform.h"

// Each test gets a fresh folder tree, with drive letters mapped onto it. The disc drive stays
// mapped throughout; a .label file in disc_ marks the disc as inserted, so a test can fill the
// disc's folders first and insert it later. A derived fixture that overrides SetUp or TearDown
// must call the base SetUp first and the base TearDown last.
class FilesFixture : public ::testing::Test {
 public:
  static void Write(const std::filesystem::path &p, const std::string &bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string Read(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() /
            ("qrl_files_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The process id keeps parallel runs apart; this clears what an aborted run left under the
    // same name.
    std::filesystem::remove_all(base_);
    hd_ = base_ / "hd";
    disc_ = base_ / "disc";
    std::filesystem::create_directories(hd_);
    std::filesystem::create_directories(disc_ / "MORVEK");
    UseRoots('D');
    PLAT_FilesForgetAll();
    // Answers OK at once, so no box blocks a test. The hook holds this, so TearDown must unhook
    // it.
    PLAT_SetMessageBoxHook([this](const char *, const char *, uint32_t) {
      ++boxes_;
      return static_cast<int>(PLAT_IDOK);
    });
  }
  void TearDown() override {
    PLAT_SetMessageBoxHook(nullptr);
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    std::filesystem::remove_all(base_);
  }
  void UseRoots(char discLetter) {
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, hd_.string(), "QRL3D"},
                        {discLetter, PlatRootKind::Disc, disc_.string(), ""}});
  }
  void InsertDisc(const std::string &label = "GAMEDISC") { Write(disc_ / ".label", label + "\n"); }
  void RemoveDisc() { std::filesystem::remove(disc_ / ".label"); }

  std::filesystem::path base_, hd_, disc_;
  int boxes_ = 0;
};
