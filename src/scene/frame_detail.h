// The frame-time detail controller: from the camera's frame statistics it
// steers the view distance blend and the two published detail levels that
// the renderers and the view's clip distances read.
#pragma once

#include <cstdint>

// The camera frame statistics the controller reads (the frame-rate ring's
// sum, the last heading change and the camera state): names for the fields
// of gCameraFrameStats, which the camera movers keep while they film.
extern float &gFrameTimeValue;
extern int32_t &gFrameTuningCounter;
extern uint8_t &gFrameTuningMode;
// Current values; gDetailBlend is the view distance scale of the clip
// distances.
extern float gDetailBlend, gDetailA, gDetailB;
extern int32_t gPublishedDetailA, gPublishedDetailB;
// force: non-zero jumps to full detail (the views pass their field-of-view
// mode). Returns the published second detail level.
int32_t TuneDetailForFrameTime(int32_t force);
// A still picture of the view was drawn: the camera's movement counters no
// longer describe what is on the screen, and the controller holds the
// detail where it stands until a camera films again.
void ClearRenderCounters();
