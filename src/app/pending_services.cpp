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
