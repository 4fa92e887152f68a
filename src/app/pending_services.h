// Start-up, main-loop and shut-down calls into parts of the game that are not
// built yet. Each one is named for what the program needs; it does no work,
// records its name in the not-built log (sys/pending.h) and answers so the
// program can go on running. Where a part exists, its real call is used
// instead and its seam is gone from this file.
#pragma once

#include <cstdint>

struct WINDOW;

// ---- localized texts --------------------------------------------------------------

// Loads the texts of a language (0 does nothing). Not built: the texts below
// keep their plain English stand-ins.
void SetLanguage(int32_t language);
void FreeAllStrings();
extern const char *gDarvoHanroStr;       // the window title
extern const char *gPentiumOrBetterStr;  // the processor requirement
extern const char *gNoDirectXStr;        // display failure
extern const char *gQRLTourErrorStr;     // caption of that box
extern const char *gFilesMissingStr;     // data folders missing
extern const char *gInsertCD;            // the course catalogue is empty
inline constexpr int kLegalParagraphs = 8;
extern const char *const gLegalText[kLegalParagraphs];  // the legal screen's paragraphs

// ---- library start-up -----------------------------------------------------------


// ---- display, drawing and cursor --------------------------------------------------

// Writes a window to an uncompressed TGA file; not built.
int32_t SCREEN_save(int32_t kind, const char *name);

// ---- game objects ------------------------------------------------------------

void CreateUserBitmapList();
