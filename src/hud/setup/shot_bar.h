// The shot bar: the shot-setup corner of the HUD at the bottom right. It
// shows the club in hand with its yardage (for the putter, the putting scale
// in feet), lets a person change the club (the club icon and the club text
// open a list of the bag, two arrows step to the next longer or shorter
// club) and the shot type (a button captioned with the current type opens a
// list of ten; the last lets the computer golfer set the shot up), and after
// every change aims again and refreshes the other shot panels.
//
// All its input belongs to a local person's complete turn (IsEnabled). The
// ball code asks for the club text through UpdateClubText without linking
// the interface: the static call counts and forwards through a hook the
// built shot bar installs.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"
#include "ui/controls/control_panel.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"

class GolferRecord;
class ClubButton;
class ClubSelector;

// ---- the club and shot-type tables ----------------------------------------------------------

inline constexpr int kShotBarClubs = 21;
inline constexpr int kShotBarPutter = 20;
inline constexpr int kClubLabelBytes = 16;
inline constexpr int kClubTextBytes = 36;
inline constexpr int kShotTypeRows = 10;

// Each club's label, a blank-ended prefix of its 16-byte entry.
extern const char *const kClubLabels[kShotBarClubs];

// The groups in the order the steps walk them (shorter first): putter,
// wedges, irons, wood clubs; each group's clubs from longest to shortest.
struct ClubGroup {
  const uint8_t *clubs;
  int count;
};
inline constexpr uint8_t kPutterGroup[] = {20};
inline constexpr uint8_t kWedgeGroup[] = {16, 17, 18, 19};
inline constexpr uint8_t kIronGroup[] = {4, 5, 7, 8, 10, 12, 13, 14, 15};
inline constexpr uint8_t kWoodGroup[] = {0, 1, 2, 3, 6, 9, 11};
inline constexpr ClubGroup kClubGroups[4] = {{kPutterGroup, 1}, {kWedgeGroup, 4}, {kIronGroup, 9}, {kWoodGroup, 7}};

// The shot type each row of the shot-type list sets (row 9: the computer
// golfer's, 0).
inline constexpr uint32_t kShotTypeOfRow[kShotTypeRows] = {1, 8, 9, 4, 5, 10, 11, 6, 7, 0};
// The row that shows a shot type (types 0, 2, 3 and unknown ones row 0).
int32_t ShotTypeRow(uint32_t shotType);

// Display-mode tables: the list rows' gap, the HUD font size, the club
// frame's unscaled size.
inline constexpr int32_t kShotListRowGap[5] = {14, 17, 22, 30, 40};
inline constexpr int32_t kShotBarFontSize[5] = {1, 1, 2, 2, 3};
inline constexpr int32_t kClubFrameWidth[5] = {54, 67, 67, 97, 97};
inline constexpr int32_t kClubFrameHeight[5] = {150, 190, 190, 290, 290};

// Pixels kept between the shot type and the swing meter's ring.
inline constexpr int32_t kCaptionGap = 8;
// The text buttons' and lists' colours.
inline constexpr uint32_t kShotBarTextColour = 0xFFFFFFFF, kShotBarDisabledColour = 0xFF5B5B5B,
                          kShotBarFocusedColour = 0xFFD40139, kShotBarPressedColour = 0xFFFFFC17;

// v rounded to the nearest multiple of 5 (halves of 2.5 go by the table the
// front end shares: 2 and 7 down, 3 and 8 up).
int32_t RoundToNearest5(int32_t v);
// The putter's scale in feet for a distance in yards: the first of 4, 8,
// 20, 40, 80 not below 3 × yards, else 160.
int32_t PuttingScaleFeet(float yards);
// The yards a club reaches for the record: its distance for the shot type
// with the golfer's shaft, to the nearest 5 unless the shot type is 4, 5
// or 6. The bar and the bag list both show it.
int32_t ClubYards(int club, const GolferRecord &record);
// The yardage text of a club for the record ("%dy", or "%d'" for the
// putter from the ball to the aim point). Bounded by size; returns 1.
int32_t FormatClubYardage(int club, const GolferRecord &record, char *out, size_t size);
// "label yardage" into out; re-enables nothing (the group boxes are never
// offered). Returns 1.
int32_t FormatClubText(int club, const GolferRecord &record, char *out, size_t size);

// The club a step lands on from `club` for the bag mask: direction > 0 the
// next longer, 0 the next shorter; clubs missing from the bag are skipped;
// past either end the club itself.
int StepClubInBag(int club, uint32_t bag, int direction);
// Row 5's club: the 4-iron's neighbours a = PrevClubInBag(8), b =
// NextClubInBag(8); a when a = b or a + b < 16, else b.
int PunchRowClub(int a, int b);

// ---- the frame the club pieces are laid out from ---------------------------------------------

class NineSliceFrame {
 public:
  NineSliceFrame();
  ~NineSliceFrame();
  NineSliceFrame(const NineSliceFrame &) = delete;
  NineSliceFrame &operator=(const NineSliceFrame &) = delete;

  // Frames 1-9 of the file into the brushes; true when all nine are there.
  bool Load(const char *name);
  void Free();
  // Lays the frame out for the requested rectangle. A frame whose edges
  // cannot be measured (a brush missing or of zero size) keeps the
  // requested rectangle.
  void Layout(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  bool Measurable() const;

  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right, 4 top edge,
  // 5 right edge, 6 left edge, 7 bottom edge, 8 centre.
  Brush brushes[9]{};
  int32_t reqLeft = 0, reqTop = 0, reqRight = 0, reqBottom = 0;
  int32_t x = 0, y = 0, right = 0, bottom = 0;
  int32_t rows = 0, columns = 0;
  int32_t leftWidth = 0, rightWidth = 0, topHeight = 0, bottomHeight = 0;
  int32_t innerWidth = 0, innerHeight = 0;
};

// ---- the text buttons -------------------------------------------------------------------------

// A HUD text button: a push button in the HUD font that first erases a strip
// (stripLeft..stripRight over its height) before it draws.
class ShotBarTextButton : public PushButton {
 public:
  ShotBarTextButton(int32_t x, int32_t y, const char *caption, JW_Handle font, UiScreen *owner, uint8_t alignment);
  void Draw(int32_t present) override;
  void Erase(int32_t present) override;
  int32_t IsActive() override;
  // Drawn and active while this holds.
  virtual bool Enabled() = 0;
  int32_t stripLeft = 0, stripRight = 0;
  JW_Rect drawn{};  // what the last draw covered
};

class ClubTextButton : public ShotBarTextButton {
 public:
  using ShotBarTextButton::ShotBarTextButton;
  bool Enabled() override;
};

class ShotTypeButton : public ShotBarTextButton {
 public:
  using ShotBarTextButton::ShotBarTextButton;
  bool Enabled() override;
};

// ---- the lists ----------------------------------------------------------------------------------

class ShotTypeList : public TreeListBox {
 public:
  ShotTypeList(int32_t x, int32_t y, JW_Handle font, UiScreen *owner, int32_t rowGap);
  int32_t OnKeyDown(uint32_t key) override;
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  void Erase(int32_t present) override;
};

class ClubList : public TreeListBox {
 public:
  ClubList(int32_t x, int32_t y, int32_t rows, JW_Handle font, UiScreen *owner, int32_t rowGap);
  int32_t OnKeyDown(uint32_t key) override;
  void Erase(int32_t present) override;
};

// ---- the panel ----------------------------------------------------------------------------------

class ShotBar : public ControlPanel {
 public:
  ShotBar();
  ~ShotBar() override;

  // Creates the children; 0.
  int16_t Build();

  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnKeyDown(uint32_t key) override;
  void Draw(int32_t present) override;
  void Erase(int32_t present) override;
  int32_t HasFocus() override;
  int32_t IsActive() override;

  // The bar's input belongs to a local person's complete turn with the
  // meter up, no dialog and the HUD taking input.
  static bool IsEnabled();
  // The current player's club text into the buffer, both text buttons
  // re-fitted. The ball code and the computer golfer call it.
  static void UpdateClubText() {
    ++clubTextRefreshes;
    if (clubTextHook) clubTextHook();
  }
  static inline uint32_t clubTextRefreshes = 0;
  static inline void (*clubTextHook)() = nullptr;
  static void FormatCurrentClubText();

  void Refresh();
  void UpdateShotTypeCaption(int32_t redraw);
  void KeepCaptionsApart();
  // The shot-type list above the caption, clear of it.
  void PlaceShotTypeList();
  // New captions over a HUD the view baked into its background: the frame
  // is composed again (true); false when nothing is baked.
  bool RebakeForNewCaptions();
  void RememberCaptions();
  // The club's text, where it crosses the area, drawn again over what the
  // area now shows (the bar enabled).
  void DrawClubTextOn(const JW_Rect &area);
  void DrawClubBaseArt();
  void DrawClubBaseArtTo(JW_GraphicsWorld *page, int32_t flag);

  int32_t hudRight = 0, hudBottom = 0;
  ClubButton *clubButton = nullptr;
  ClubTextButton *clubTextButton = nullptr;
  ShotTypeButton *shotTypeButton = nullptr;
  ClubSelector *pieces[6] = {};
  NineSliceFrame frame;
  // The captions last drawn.
  char bakedClubText[kClubTextBytes] = {};
  const char *bakedShotType = nullptr;
};

// ---- globals (null or zero while absent) ----------------------------------------------------

extern ShotBar *gShotBar;
extern ShotTypeList *gShotTypeList;
extern ClubList *gClubList;
extern JW_Rect gClubFrameRect;
extern char gClubText[kClubTextBytes];
extern uint32_t gSavedShotType;  // the shot type before the player stepped onto the putter

// ---- the shot bar's operations ------------------------------------------------------------------

// AimTarget::Reset for a local person's complete turn.
void RefreshAimIfPlayerTurn();
void OpenClubList();
void CloseClubList();
// The club text button's and the club button's action: the club list
// opened or closed, the shot-type list hidden first.
void ToggleClubList(bool open);
int32_t OpenShotTypeList(GenericControl *button = nullptr);
int32_t CloseShotTypeList(GenericControl *button = nullptr);
bool ShotTypeListShown();
// Both lists closed and the HUD overlays redrawn (a swing starts).
void CloseShotBarPopups();
void SelectClubFromList(int club);
void StepClub(int direction);
// The shot-type list's action for its selected row (none: nothing).
int32_t OnShotTypeChosen(TreeListItem *item);
// Row `row` of the shot-type list chosen, as OnShotTypeChosen does.
void ChooseShotTypeRow(int32_t row);
// Makes the shot bar and adds nothing (the HUD bar adds it).
UiControl *MakeShotBar();

// What the bar asks of pieces built elsewhere; each may be null.
struct ShotSetupSeams {
  // The hole information panel's portrait of a player (variant 0 normal, 1
  // safe, 2 aggressive) and its redraw.
  void (*setPortrait)(int32_t playerIndex, int32_t variant) = nullptr;
  void (*redrawPortrait)() = nullptr;
  // The golfer figure's tip for a hint (7 draw, 8 fade).
  void (*tipHint)(int32_t hint) = nullptr;
};
extern ShotSetupSeams gShotSetupSeams;
