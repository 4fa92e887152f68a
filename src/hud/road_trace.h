// The main road's stages of a round: with QRL_TRACE set, each stage of a
// shot says on standard error which hole and which shot of the hole it is,
// and where the current player's ball lies in the picture that shows it
// ("qrl3d: stage hole 1 shot 2 turn at 402,388"). A script that plays the
// game by its own input reads them to know what the player sees.
#pragma once

struct ViewProjection;

// A turn begins: the hole's shot count moves on (a new hole starts it
// again at 1), then the stage is told as TraceShotStage does. A saved
// shot played from the highlights is told as "highlight N <stage>", N
// counting the viewings.
void TraceTurnStage(const ViewProjection *view);
// A stage of the shot of the current turn ("half flight", "rest",
// "after-shot menu"), with the ball projected through the view; a ball
// behind the eye is told "behind the eye".
void TraceShotStage(const char *what, const ViewProjection *view);
// A stage of the hole itself ("end"), with the ball as above.
void TraceHoleStage(const char *what, const ViewProjection *view);
// A stroke has come to rest `distance` feet from where it was played: the
// hole's strokes are counted by every copy of a network game alike, its
// own players' and the others' ("qrl3d: stage hole 1 stroke 2 distance
// 412.3"), where a turn is told only by the copy whose player it is.
void TraceShotDistance(float distance);
