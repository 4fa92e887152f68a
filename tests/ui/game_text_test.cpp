// The text table: lines of the game text file as the loader reads them, the
// language switch, the escapes, damaged lines, format texts and the file the
// data tool writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "course/physics/lie_effect.h"
#include "platform/files_fs.h"
#include "ui/game_text.h"
#include "ui/game_text_internal.h"

namespace {

namespace fs = std::filesystem;

class GameText : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qrl_text_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "DATA" / "MENUS");
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, dir_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
    ResetGameTextNotices();
  }
  void TearDown() override {
    FreeAllStrings();
    gLanguageId = 0;
    SetGameTextAllocator(nullptr);
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    fs::remove_all(dir_);
  }
  void WriteFile(const std::string &bytes, const char *name = "GameText.dat") {
    std::ofstream(dir_ / "DATA" / "MENUS" / name, std::ios::binary) << bytes;
  }
  // Sets the language from scratch, as the start-up does.
  static void Load(int32_t id) {
    FreeAllStrings();
    gLanguageId = 0;
    SetLanguage(id);
  }
  static bool AllEmptyButFallbacks() {
    for (const GameTextName &n : GameTextNames())
      for (int32_t k = 0; k < n.count; ++k) {
        const char *t = n.vars[k];
        if (!t) return false;
        bool fallback = false;
        for (const GameTextFallback &f : GameTextFallbacks()) fallback |= std::strcmp(f.name, n.name) == 0;
        if (fallback ? std::strcmp(t, "") == 0 : *t != '\0') return false;
      }
    return true;
  }
  fs::path dir_;
};

TEST_F(GameText, TheTableHoldsEveryName) {
  EXPECT_EQ(GameTextNames().size(), 668u);
  size_t variables = 0;
  for (const GameTextName &n : GameTextNames()) variables += static_cast<size_t>(n.count);
  EXPECT_EQ(variables, 1515u);
  // Load order, first and last; the one array whose indices start at 2.
  EXPECT_STREQ(GameTextNames().front().name, "allPlayersLeft");
  EXPECT_STREQ(GameTextNames().back().name, "WaggleStr");
  EXPECT_EQ(FindTextVariable("gShotTypeString", 1, nullptr), nullptr);
  EXPECT_EQ(FindTextVariable("gShotTypeString", 2, nullptr), &gShotTypeString[0]);
  EXPECT_EQ(FindTextVariable("gShotTypeString", 9, nullptr), &gShotTypeString[7]);
  EXPECT_EQ(FindTextVariable("gDialogStr", 121, nullptr), &gDialogStr[120]);
  EXPECT_EQ(FindTextVariable("gOkStr", 1, nullptr), nullptr);
}

TEST_F(GameText, LinesAndEscapes) {
  struct Case {
    const char *line;
    bool parses;
    const char *text;  // after the escapes
  } cases[] = {
      {"gOkStr|0|1|Fine", true, "Fine"},
      {"gOkStr|0|1|one\\ntwo", true, "one\ntwo"},
      {"gOkStr|0|1|\\0", true, ""},
      {"gOkStr|0|1|first\\0second", true, "first"},
      {"gOkStr|0|1|a|b c\\x", true, "a|b c\\x"},  // bars and other backslashes stay
      {"gOkStr| 0| 1|blanks before numbers", true, "blanks before numbers"},
      {"gOkStr|0|1|", false, ""},  // no text
      {"|0|1|x", false, ""},       // no name
      {"", false, ""},
      {"# a comment", false, ""},
      {"gOkStr|x|1|text", false, ""},
      {"gOkStr|99999999999|1|text", false, ""},  // beyond 32 bits
  };
  for (const Case &c : cases) {
    GameTextLine line;
    ASSERT_EQ(ParseGameTextLine(c.line, line), c.parses) << c.line;
    if (c.parses) {
      EXPECT_EQ(ApplyGameTextEscapes(line.text), c.text) << c.line;
    }
  }
  GameTextLine line;
  ASSERT_TRUE(ParseGameTextLine("gShotTypeString|-3|2|t", line));
  EXPECT_EQ(line.index, -3);
  EXPECT_EQ(line.language, 2);
  // A name of 255 characters is read; one of 256 is not.
  EXPECT_TRUE(ParseGameTextLine(std::string(255, 'n') + "|0|1|t", line));
  EXPECT_FALSE(ParseGameTextLine(std::string(256, 'n') + "|0|1|t", line));
}

TEST_F(GameText, LoaderTable) {
  const std::string tail = "gOkStr|0|1|TAIL\n";
  struct Case {
    const char *what;
    std::string file;
    int32_t language;
    const char *ok, *cancel, *shot2;
  } cases[] = {
      {"in order", "gCancelStr|0|1|Cancel\ngOkStr|0|1|OK\n", 1, "OK", "Cancel", ""},
      {"reverse order", "gShotTypeString|2|1|Chip\ngOkStr|0|1|OK\ngCancelStr|0|1|Cancel\n", 1, "OK", "Cancel",
       "Chip"},
      {"CR LF", "gCancelStr|0|1|Cancel\r\ngOkStr|0|1|OK\r\n", 1, "OK", "Cancel", ""},
      {"no end on the last line", "gOkStr|0|1|OK", 1, "OK", "", ""},
      {"wrong case", "gokstr|0|1|OK\nGCancelStr|0|1|Cancel\n", 1, "", "", ""},
      {"index 1 of the shot types is never read", "gShotTypeString|1|1|One\n", 1, "", "", ""},
      {"other language", "gOkStr|0|2|D'accord\n", 1, "", "", ""},
      {"its language", "gOkStr|0|1|OK\ngOkStr|0|2|D'accord\n", 2, "D'accord", "", ""},
      {"the first of two", "gOkStr|0|1|first\ngOkStr|0|1|second\n", 1, "first", "", ""},
      {"overlong name", std::string(300, 'g') + "|0|1|x\ngOkStr|0|1|OK\n", 1, "OK", "", ""},
      // A line beyond the buffer matches nothing, and no tail of it is a line.
      {"overlong line", "gCancelStr|0|1|" + std::string(4096, 'x') + tail, 1, "", "", ""},
      {"longest line", "gCancelStr|0|1|" + std::string(4094 - 15, 'x') + "\r\n" + tail, 1, "TAIL",
       nullptr, ""},
  };
  for (const Case &c : cases) {
    WriteFile(c.file);
    Load(c.language);
    ASSERT_NE(gOkStr, nullptr) << c.what;
    EXPECT_STREQ(gOkStr, c.ok) << c.what;
    if (c.cancel) {
      EXPECT_STREQ(gCancelStr, c.cancel) << c.what;
    } else {
      EXPECT_EQ(std::strlen(gCancelStr), 4094u - 15) << c.what;
    }
    EXPECT_STREQ(gShotTypeString[0], c.shot2) << c.what;
    EXPECT_EQ(gLanguageId, c.language);
  }
}

TEST_F(GameText, LanguageSwitches) {
  WriteFile("gOkStr|0|1|OK\ngOkStr|0|2|Bien\ngOkStr|0|3|Gut\n");
  Load(1);
  EXPECT_STREQ(gOkStr, "OK");
  EXPECT_EQ(IsLanguage1(), 1);
  EXPECT_EQ(IsLocalizedLanguage(), 0);
  SetLanguage(0);  // changes nothing
  EXPECT_EQ(gLanguageId, 1);
  EXPECT_STREQ(gOkStr, "OK");
  SetLanguage(3);
  EXPECT_STREQ(gOkStr, "Gut");
  EXPECT_EQ(IsLanguageGerman() + IsLocalizedLanguage() + IsLanguageFrench(), 2);
  // The same id frees and reloads: a changed file shows.
  WriteFile("gOkStr|0|3|Sehr gut\n");
  SetLanguage(3);
  EXPECT_STREQ(gOkStr, "Sehr gut");
  struct Case {
    int32_t id;
    int localized, l4, l5, l6, french;
  } cases[] = {{2, 1, 0, 0, 0, 1}, {4, 1, 1, 0, 0, 0}, {5, 1, 0, 1, 0, 0}, {6, 1, 0, 0, 1, 0}, {7, 0, 0, 0, 0, 0}};
  for (const Case &c : cases) {
    gLanguageId = c.id;
    EXPECT_EQ(IsLocalizedLanguage(), c.localized) << c.id;
    EXPECT_EQ(IsLanguage4() + 2 * IsLanguage5() + 4 * IsLanguage6(), c.l4 + 2 * c.l5 + 4 * c.l6) << c.id;
    EXPECT_EQ(IsLanguageFrench(), c.french) << c.id;
  }
  gLanguageId = 3;
  FreeAllStrings();
  EXPECT_EQ(gOkStr, nullptr);
}

TEST_F(GameText, MissingFileLeavesEmptyTextsAndSaysWhere) {
  testing::internal::CaptureStderr();
  Load(1);
  Load(2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(AllEmptyButFallbacks());
  for (const GameTextFallback &f : GameTextFallbacks())
    EXPECT_STREQ(*FindTextVariable(f.name, 0, nullptr), f.builtIn) << f.name;
  const std::string path = (dir_ / "DATA" / "MENUS" / "GameText.dat").string();
  EXPECT_NE(err.find(path), std::string::npos) << err;
  EXPECT_EQ(err.find(path), err.rfind(path)) << "said once: " << err;
  // A file of language 2 only, read in language 1: empty too.
  WriteFile("gOkStr|0|2|Bien\ngFilesMissing|0|2|Manque\n");
  Load(1);
  EXPECT_TRUE(AllEmptyButFallbacks());
  // The file's own start-up texts win over the built-in ones.
  WriteFile("gFilesMissing|0|1|Files gone\n");
  Load(1);
  EXPECT_STREQ(gFilesMissing, "Files gone");
}

TEST_F(GameText, FormatTextsKeepTheirConversions) {
  struct Case {
    const char *text;
    bool kept;
  } cases[] = {
      {"Par %d", true},
      {"Par: %3d (100%%)", true},  // width and a percent sign are text
      {"%s", false},               // another conversion
      {"Par %ld", false},          // another length
      {"Par %d %d", false},        // one too many
      {"Par", false},
      {"Par %n%d", false},         // %n never passes
      {"Par %", false},
      {"Par %*d", false},
  };
  for (const Case &c : cases) {
    WriteFile(std::string("sParStrFmt|0|1|") + c.text + "\ngOkStr|0|1|%n\n");
    testing::internal::CaptureStderr();
    Load(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(sParStrFmt, c.kept ? c.text : "Par %d") << c.text;
    EXPECT_EQ(err.find("sParStrFmt") != std::string::npos, !c.kept) << c.text << ": " << err;
    EXPECT_STREQ(gOkStr, "%n");  // a text no one formats is left as it is
  }
  // Every built-in format passes its own check.
  for (const GameTextFormat &f : GameTextFormats()) {
    std::string conversions;
    EXPECT_TRUE(FormatConversions(f.builtIn, conversions)) << f.name;
    EXPECT_NE(FindTextVariable(f.name, f.index, nullptr), nullptr) << f.name << " " << f.index;
  }
  std::string conversions;
  ASSERT_TRUE(FormatConversions("%-5.2ld %% %*.*s %c", conversions));
  EXPECT_EQ(conversions, "ld **s c ");
}

TEST_F(GameText, ACopyThatCannotBeMadeIsTheSharedEmptyText) {
  WriteFile("gOkStr|0|1|OK\n");
  SetGameTextAllocator([](size_t) -> void * { return nullptr; });
  Load(1);
  ASSERT_NE(gOkStr, nullptr);
  EXPECT_STREQ(gOkStr, "");
  EXPECT_EQ(gOkStr, gCancelStr);  // one text for all
  FreeAllStrings();               // and it is never freed
  SetGameTextAllocator(nullptr);
  Load(1);
  EXPECT_STREQ(gOkStr, "OK");
}

TEST_F(GameText, TheDataToolsFile) {
  PLAT_FilesSetRoots({});  // the program folder with the sample data
  PLAT_FilesForgetAll();
  testing::internal::CaptureStderr();
  Load(1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.empty()) << err;
  // Empty only where nothing is to be shown: the first dialog line (filled
  // by its dialog), the end-of-hole message without a text, the place of an
  // untied entry (no prefix), and the ends of the preferences' and the
  // watch-mode choices.
  std::vector<std::string> empty;
  for (const GameTextName &n : GameTextNames())
    for (int32_t k = 0; k < n.count; ++k)
      if (*n.vars[k] == '\0') empty.push_back(std::string(n.name) + " " + std::to_string(n.firstIndex + k));
  EXPECT_EQ(empty, (std::vector<std::string>{"gCDMusicOnlyText 4", "gCommentaryText 4", "gDialogStr 1",
                                             "gDrawRanking 2", "gEndOfHoleStrings 4", "gLanConfigurationText 4",
                                             "gMenuSoundText 4", "gMusicText 5", "gRememberInetPasswordText 4",
                                             "gSoundsText 4", "gTvModeButtonStr 4"}));
  // No text of an array reads as a stand-in that ends in its own number.
  for (const GameTextName &n : GameTextNames()) {
    if (n.count < 2) continue;
    for (int32_t k = 0; k < n.count; ++k) {
      const std::string text = n.vars[k], tail = " " + std::to_string(n.firstIndex + k);
      EXPECT_FALSE(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
          << n.name << ": " << text;
    }
  }
  // The clubs are named as the swing and the shot set-up group them: the
  // wood set, the irons, the wedges and the putter.
  for (int club = 0; club < 21; ++club) {
    const std::string name = ClubNames[club];
    const char *kind = club == 20 ? "Putter" : club >= 16 ? "Wedge" : ClubOutcomeGroup(club) == 0 ? "Wood" : "Iron";
    EXPECT_TRUE(name.find(kind) != std::string::npos || (club == 0 && name == "Driver")) << club << ": " << name;
  }
  EXPECT_STREQ(gDialogStr[0], "");
  EXPECT_STREQ(gDarvoHanroStr, "qrl3d");
  EXPECT_STREQ(ClubNames[20], "Putter");
  for (const GameTextFormat &f : GameTextFormats())
    EXPECT_STREQ(*FindTextVariable(f.name, f.index, nullptr), f.builtIn) << f.name;
  SetLanguage(2);
  EXPECT_STREQ(gDarvoHanroStr, "qrl3d - version francaise");
  EXPECT_STREQ(gCancelStr, "Annuler");
  EXPECT_STREQ(ClubNames[0], "Driver");
}

}  // namespace
