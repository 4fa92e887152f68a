#include "app/pending_services.h"

#include "sys/pending.h"

// ---- localized texts ----------------------------------------------------------------

// Plain English stand-ins until the game's text file is read.
const char *gDarvoHanroStr = "qrl3d";
const char *gPentiumOrBetterStr = "This game needs a faster processor.";
const char *gNoDirectXStr = "The display could not be opened.";
const char *gQRLTourErrorStr = "qrl3d error";
const char *gFilesMissingStr = "Some of the game's files are missing. Please reinstall the game.";
const char *gInsertCD = "No course could be found. Please insert the game disc.";
const char *const gLegalText[kLegalParagraphs] = {
    "qrl3d is a golf game written by its own small team.",
    "Every course, golfer, picture, font and sound of this game was made for it; any likeness to real "
    "places or people is a coincidence.",
    "The game's program and data may be copied and shared under the terms of the licence that came with "
    "them.",
    "The game comes with no warranty of any kind, to the extent the law allows.",
    "Network play uses the servers you choose; nothing is sent anywhere else.",
    "Golfers' names and records are kept only on this computer.",
    "Thanks to everyone who played the early versions and told us what was wrong.",
    "Have a good round.",
};

void SetLanguage(int32_t language) {
  if (language != 0) NotBuiltYet("SetLanguage");
}
void FreeAllStrings() { NotBuiltYet("FreeAllStrings"); }

// ---- library start-up -------------------------------------------------------------


// ---- display, drawing and cursor ----------------------------------------------------

int32_t SCREEN_save(int32_t, const char *) {
  NotBuiltYet("SCREEN_save");
  return 0;
}

// ---- game objects -------------------------------------------------------------------

void CreateUserBitmapList() { NotBuiltYet("ListUserBitmaps"); }

// The start-up palette: the 16 VGA text colours, a 6 x 6 x 6 colour cube
// and a grey ramp.
namespace {
struct PaletteBuilder {
  uint8_t rgb[768] = {};
  constexpr PaletteBuilder() {
    const uint8_t vga[16][3] = {{0, 0, 0},          {0, 0, 0xA8},       {0, 0xA8, 0},
                                {0, 0xA8, 0xA8},    {0xA8, 0, 0},       {0xA8, 0, 0xA8},
                                {0xA8, 0x54, 0},    {0xA8, 0xA8, 0xA8}, {0x54, 0x54, 0x54},
                                {0x54, 0x54, 0xFC}, {0x54, 0xFC, 0x54}, {0x54, 0xFC, 0xFC},
                                {0xFC, 0x54, 0x54}, {0xFC, 0x54, 0xFC}, {0xFC, 0xFC, 0x54},
                                {0xFC, 0xFC, 0xFC}};
    int i = 0;
    for (; i < 16; ++i)
      for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = vga[i][c];
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b, ++i) {
          rgb[i * 3] = static_cast<uint8_t>(r * 51);
          rgb[i * 3 + 1] = static_cast<uint8_t>(g * 51);
          rgb[i * 3 + 2] = static_cast<uint8_t>(b * 51);
        }
    for (int k = 0; i < 256; ++i, ++k) {
      const uint8_t v = static_cast<uint8_t>(k * 255 / 23);
      rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = v;
    }
  }
};
constexpr PaletteBuilder kBuilt;
}  // namespace

const uint8_t *StartupPalette() { return kBuilt.rgb; }
