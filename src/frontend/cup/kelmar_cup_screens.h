// The team cup's front end: a chain of stage screens, each over its own
// background. Stage 0 is the course choice in the cup's colours; then the
// side (1), its twelve members (2), the pairs of a series (3), the
// series' schedule with a play-or-simulate choice per match (4) and the
// singles (5). Tee Off starts the next match the person plays; after it the
// return to the menus opens the stage the next match needs, or the
// play-off when the cup ended level.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/zel_menu.h"

class GenericControl;
class ImageButton;
class KelmarCupMatch;
class PushButton;
class ShellAnim;
class TreeListBox;
struct TreeListItem;

inline constexpr size_t kCupCaptionBytes = 40;
inline constexpr int32_t kCupSkillLevels = 5;
// The pairs' list: five matches of two.
inline constexpr int32_t kCupPairRows = 10;
// The second team's one built-in golfer on its members list: the others
// of the built-in roster play for the first team.
inline constexpr const char *kCupSecondTeamGolfer = "Anders Moll";

// The cup's front-end state; the screens publish their lists and arrows
// here while they live.
struct KelmarCupFrontEnd {
  ZelMenu *screen = nullptr;  // the stage last opened
  uint32_t teamComplete = 0;
  uint32_t pairsComplete = 0;
  uint32_t playoffPending = 0;
  TreeListBox *availableList = nullptr;
  TreeListBox *membersList = nullptr;
  TreeListBox *pairSourceList = nullptr;
  TreeListBox *pairList = nullptr;
  ImageButton *addArrow = nullptr;
  ImageButton *removeArrow = nullptr;
  PushButton *firstTeamButton = nullptr;
  PushButton *secondTeamButton = nullptr;
  PushButton *fastPlayButton = nullptr;
  PushButton *skillButton = nullptr;
  uint32_t fastPlay = 0;
  char fastPlayText[kCupCaptionBytes] = {};
  uint32_t computerSkill = 0;
  char skillText[kCupCaptionBytes] = {};
};
extern KelmarCupFrontEnd gKelmarCup;

// The base of the stages: one key handler for them all, by a table of what
// Esc and Enter open on each stage (Esc that no control took opens what the
// stage's Back button opens, the main menu on a stage with no Back in its
// table, nothing on a stage whose Back is not shown); Hide puts the
// background back over all but the bottom 8 rows; stages 2 and 3 show their
// side's flag.
class KelmarCupScreen : public ZelMenu {
 public:
  explicit KelmarCupScreen(const char *background);
  ~KelmarCupScreen() override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t Update() override;
  void DrawAll(int32_t present) override;
  void MoveFocus(uint32_t key) override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;

  // The stage shows its Back button (Esc does what it does).
  bool offersBack_ = true;

 protected:
  // The side's flag, looping, at (x, y).
  void StartFlag(bool usTeam, int32_t x, int32_t y);
  ShellAnim *flag_ = nullptr;

 private:
  const struct KelmarCupStageKeys *keys_ = nullptr;  // null: Esc opens the main menu
};

class KelmarCupTeamScreen : public KelmarCupScreen {
 public:
  KelmarCupTeamScreen();
};

class KelmarCupMembersScreen : public KelmarCupScreen {
 public:
  KelmarCupMembersScreen();
  ~KelmarCupMembersScreen() override;
  void FillAvailableGolfers();
};

class KelmarCupPairingScreen : public KelmarCupScreen {
 public:
  KelmarCupPairingScreen();
  ~KelmarCupPairingScreen() override;
};

class KelmarCupScheduleScreen : public KelmarCupScreen {
 public:
  KelmarCupScheduleScreen();
};

class KelmarCupSinglesScreen : public KelmarCupScreen {
 public:
  KelmarCupSinglesScreen();
};

// The current game as the cup, or null.
KelmarCupMatch *CurrentCup();

// The stage openers (button actions: the control is not used).
int32_t OpenKelmarCupCourseScreen(GenericControl *unused = nullptr);
int32_t OpenKelmarCupTeamScreen(GenericControl *unused = nullptr);
int32_t OpenKelmarCupMembersScreen(GenericControl *unused = nullptr);
int32_t OpenKelmarCupPairingScreen(GenericControl *unused = nullptr);
int32_t OpenKelmarCupScheduleScreen(GenericControl *unused = nullptr);
int32_t OpenKelmarCupSinglesScreen(GenericControl *unused = nullptr);
// Replaces the current screen with the stage `make` builds, the cup's
// music started first when asked; the stage, or null when none was made.
ZelMenu *OpenKelmarCupStage(ZelMenu *(*make)(), bool music);

// A pick on one of the two lists of the members' or the pairs' stage: the
// other list lets go of its selection, the arrow that moves the pick
// lights and the other goes dark, and a double click moves the golfer at
// once (onto a list with room for him).
enum class KelmarCupPick { kAvailable, kMember, kPairSource, kPair };
int32_t OnKelmarCupListPicked(TreeListItem *item, KelmarCupPick pick);

// The stage a finished match leads to, by its background's name
// ("kc3back.dct" ... "kc5back.dct").
void OpenKelmarCupScreenFor(const char *background);

// Stage 1.
int32_t ChooseFirstTeam(GenericControl *control);
int32_t ChooseSecondTeam(GenericControl *control);
int32_t ToggleFastPlay(GenericControl *control);
void SetFastPlayText(int32_t redraw);
int32_t CycleComputerSkill(GenericControl *control);
void SetComputerSkillText(int32_t redraw);

// Stage 2. The list of golfers a side may choose from: the built-in
// professionals (all but one for the first side, that one for the second),
// then the team-cup and local profiles flagged for the side.
void FillKelmarCupAvailableGolfers(TreeListBox *list, bool secondTeam);
int32_t OnAvailableGolferPicked(TreeListItem *item);
int32_t OnTeamMemberPicked(TreeListItem *item);
int32_t AddSelectedGolferToTeam(GenericControl *control);
int32_t RemoveGolferFromTeam(GenericControl *control);
int32_t PickRandomTeam(GenericControl *control);

// Stages 3-5.
int32_t OnPairingSourcePicked(TreeListItem *item);
int32_t OnPairingPicked(TreeListItem *item);
int32_t AddSelectedGolferToPairs(GenericControl *control);
int32_t RemoveGolferFromPairs(GenericControl *control);
int32_t PickRandomPairs(GenericControl *control);
int32_t ToggleMatchPlayOrSim(GenericControl *control);
int32_t TeeOffKelmarCupMatch(GenericControl *control);
void StartKelmarCupPlayoff();

// The score line: team 0's points first, the halved matches shared as
// half points ("11.5 - 7.5").
void FormatKelmarCupScore(uint32_t won0, uint32_t won1, uint32_t halved, char *out, size_t size);
// The first match of the series the match belongs to.
inline uint16_t CupSeriesStart(uint16_t match) { return static_cast<uint16_t>(5 * (match / 5)); }

// The random numbers of Random (members and pairs): a generator of the
// screens' own, seeded from the tick at each pick.
void SeedCupPicks(uint32_t seed);
uint32_t NextCupPick(uint32_t bound);

// The add (right) or remove arrow of the members and pairs, disabled.
ImageButton *AddKelmarCupArrow(ZelMenu *screen, int32_t x, int32_t y, bool right, int32_t (*action)(GenericControl *),
                               const char *help);

// Rows of a list.
int32_t CupListRows(const TreeListBox *list);
