// The score screen: the current game's score card in a modal dialog, between
// holes when the player asks for it and at the end of a round, with the
// switches between the nines and between strokes and putts, the statistics
// page of the golfers that people play and the standings of the event
// modes. Without art and without its loop the same dialog is the card
// preview of the saved-game browser. The card itself is the in-game
// interface's; this places it and chooses what it shows.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "hud/scorecard/scorecard.h"
#include "ui/dialog.h"

class GenericControl;
class UiScreen;

inline constexpr int kScoreButtons = 5;
inline constexpr int kScoreTitleBytes = 80;
inline constexpr uint32_t kGolfGameOverClosed = 0x715;

enum : int32_t {
  kScoreScreenBetweenHoles = 0,  // the icon bar and the settings menu
  kScoreScreenNothing = 1,       // asked by the modes at points of their own: nothing shows
  kScoreScreenPreview = 2,       // the saved-game browser's panel
  kScoreScreenRoundEnd = 3,
};

class ScoreScreen : public ZelDialog {
 public:
  // artName: "scoreback.fsh" for the modal form, null for the preview.
  // The preview's buttons join `previewOwner`'s controls.
  ScoreScreen(uint32_t frontNine, uint32_t showPutts, uint32_t statsAllowed, int32_t kind, const char *artName,
              UiScreen *previewOwner = nullptr);
  ~ScoreScreen() override;

  void DrawAll(int32_t present) override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;
  void PaintBackground(const JW_Rect *rect, int32_t present) override;
  void RestoreUnderlay(const JW_Rect *rect, int32_t present) override;
  virtual void DrawTitle();
  virtual void DrawExtra() {}

  void SetFrontNine(uint32_t on);
  void SetPuttsView(uint32_t current);
  void UpdatePuttsButton();
  void ShowStatsButton(uint32_t on);
  void ShowStandingsButton(uint32_t on);
  void ShowButton(int32_t id, uint32_t on);
  void EnableButton(int32_t id, uint32_t on);
  static int32_t OnButton(GenericControl *control);

  int32_t kind = 0;
  DialogButton *buttons[kScoreButtons] = {};
  char title[kScoreTitleBytes] = {};
  uint32_t frontNineShown = 1;
  uint32_t puttsShown = 0;
  uint32_t statsAllowed = 0;
  uint32_t standingsAllowed = 0;
};

// Whether button 1 (strokes/putts) serves the current game: no game, or a
// mode other than skins, the shoot-out, foursomes and four-ball.
bool ScorePuttsAvailable();
// Whether the current player is a person's own golfer (the statistics).
bool ScoreStatsAllowed();
// Whether the mode has standings (tournament, the Internet modes, the
// scheduled and tour events, the pro-am).
bool ScoreStandingsMode(uint16_t mode);

// Kind 1 returns at once; else the current screen is erased and the screen
// runs.
void ShowScoreScreen(int32_t kind);
// The last dialog result (4 after Close, 1 after Escape). A game over posts
// 0x715 once on the way out.
int32_t RunScoreScreen(int32_t kind);

class PlayerStatsDialog : public ZelDialog {
 public:
  PlayerStatsDialog();
  void Show(int32_t present) override;
  void ShowNextPlayer();
  static int32_t OnButton(GenericControl *control);

  DialogButton *okButton = nullptr;
  DialogButton *nextButton = nullptr;
  int32_t shownPlayer = 0;
  float scale = 1.0f;
};

// A slot in use whose golfer a person plays and is not built in.
bool IsStatsEligible(int32_t slot);
int32_t ShowPlayerStatsDialog();
