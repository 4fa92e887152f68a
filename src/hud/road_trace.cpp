/*
 * Composes a stage name from the hole and a running count, adds the ball's screen position or a
 * distance, and passes the line to the trace. Turns and strokes have separate hole and count
 * pairs, so one can advance without the other, and highlight playback uses its own count and
 * leaves both alone.
 */
#include "hud/road_trace.h"

#include <cstdio>

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "scene/view.h"
#include "sys/trace_stage.h"

namespace {

// -1 is not the number of a hole in play, so the first turn always starts a new count.
int gTracedHole = -1;
int gShotOfHole = 0;
int gStrokeHole = -1;
int gStrokeOfHole = 0;
int gHighlightViewing = 0;

// Holes are numbered from 1 here; 0 means there is no game.
int CurrentHole() { return gCurrentGame ? gCurrentGame->courseSelection.currentHole + 1 : 0; }
// A saved shot played from the highlights is told by its viewing, not by
// the round's holes: "highlight 2 flight".
bool InHighlight() { return gCurrentGame && gCurrentGame->highlightPlayback; }

void Trace(const char *name, const ViewProjection *view) {
  char stage[96];
  const GolfPlayer *player = gCurrentPlayer;
  // Without a player or a view there is no position to add, and the line is told at every call,
  // not once per name.
  if (!player || !view) {
    std::snprintf(stage, sizeof stage, "%s", name);
    TraceStage(stage);
    return;
  }
  ViewPixel at{};
  // The pixel is used just when the result is positive, which here stands for a point in front of
  // the eye.
  if (view->WorldToScreen(player->record.ballAnim.ball.position, at) > 0.0f)
    std::snprintf(stage, sizeof stage, "%s at %d,%d", name, static_cast<int>(at.x), static_cast<int>(at.y));
  else
    std::snprintf(stage, sizeof stage, "%s behind the eye", name);
  // A stage is told once; the position is part of what is told, not of
  // which stage it is.
  TraceStageOnce(name, stage);
}

}  // namespace

void TraceTurnStage(const ViewProjection *view) {
  if (InHighlight()) {
    ++gHighlightViewing;
    TraceShotStage("turn", view);
    return;
  }
  const int hole = CurrentHole();
  // Turns on holes 3, 3 and 4 are numbered 1, 2 and 1.
  if (hole != gTracedHole) gTracedHole = hole, gShotOfHole = 0;
  ++gShotOfHole;
  TraceShotStage("turn", view);
}

void TraceShotStage(const char *what, const ViewProjection *view) {
  char name[64];
  if (InHighlight())
    std::snprintf(name, sizeof name, "highlight %d %s", gHighlightViewing, what ? what : "");
  else
    std::snprintf(name, sizeof name, "hole %d shot %d %s", CurrentHole(), gShotOfHole, what ? what : "");
  Trace(name, view);
}

void TraceShotDistance(float distance) {
  if (InHighlight()) {
    char name[64], text[96];
    std::snprintf(name, sizeof name, "highlight %d distance", gHighlightViewing);
    std::snprintf(text, sizeof text, "%s %.1f", name, static_cast<double>(distance));
    TraceStageOnce(name, text);
    return;
  }
  const int hole = CurrentHole();
  if (hole != gStrokeHole) gStrokeHole = hole, gStrokeOfHole = 0;
  char name[64], text[96];
  // The count moves on inside the call. The distance stays out of the name, which is the key for
  // telling a stage once.
  std::snprintf(name, sizeof name, "hole %d stroke %d distance", hole, ++gStrokeOfHole);
  std::snprintf(text, sizeof text, "%s %.1f", name, static_cast<double>(distance));
  TraceStageOnce(name, text);
}

void TraceHoleStage(const char *what, const ViewProjection *view) {
  char name[64];
  std::snprintf(name, sizeof name, "hole %d %s", CurrentHole(), what ? what : "");
  Trace(name, view);
}
