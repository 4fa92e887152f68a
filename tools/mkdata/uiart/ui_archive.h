// The interface archives "ui.viv" of the three art folders (DATA\UI640,
// DATA\UI800, DATA\UI1280): the HUD art every in-game panel reads, and the
// round's overlay shapes. The writer lays out its own members first, then
// hands the list of each folder to every registered contributor, which adds
// members or replaces them by name; then the archive is written.
//
// A writer elsewhere in the tool adds its art with
//   void AddMyArt(const UiArtFolder &folder, std::vector<ArchiveMember> &members) {
//     UiArchivePut(members, "myart.fsh", bytes);
//   }
//   UI_ARCHIVE_MEMBERS(AddMyArt);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/pack.h"

// One art folder: its name, the display mode it is drawn for and that
// mode's screen and HUD reference size.
struct UiArtFolder {
  const char *folder;
  int mode;                        // 0 (640 x 480), 1 (800 x 600) or 3 (1280 x 1024)
  int screenWidth, screenHeight;
  int baseWidth, baseHeight;       // the HUD's reference size of the mode
  double scale;                    // art size against the 800 x 600 art
};
const std::vector<UiArtFolder> &UiArtFolders();

using UiArchiveContributor = void (*)(const UiArtFolder &folder, std::vector<ArchiveMember> &members);
int UiArchiveRegister(UiArchiveContributor contributor);
#define UI_ARCHIVE_CAT2(a, b) a##b
#define UI_ARCHIVE_CAT(a, b) UI_ARCHIVE_CAT2(a, b)
#define UI_ARCHIVE_MEMBERS(fn) static const int UI_ARCHIVE_CAT(uiArchiveReg_, __LINE__) = UiArchiveRegister(fn)

// Adds the member, or replaces the member of that name (case ignored).
void UiArchivePut(std::vector<ArchiveMember> &members, const std::string &name, std::vector<uint8_t> data);
// The members the writer itself lays out for a folder, before the
// contributors run (the tests build archives from them).
std::vector<ArchiveMember> UiArchiveBaseMembers(const UiArtFolder &folder);
// The ball banks "swball.fsh", "swshadow.fsh", "swrough.fsh" and
// "hwballs.fsh" (sizes 1-16 and the 3-D textures at their placements).
std::vector<ArchiveMember> BallBankMembers();
// The bar art's frame size in a folder (frame 2 of "pmback98.fsh"): from the
// bar's left and top edge to the screen's bottom-right corner.
void BarArtSize(const UiArtFolder &folder, int *width, int *height);
