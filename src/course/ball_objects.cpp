#include "course/ball_state.h"

// Object collision is not built yet: the hit test needs the shot view's
// camera transforms and the object images, which come with the shot launch
// work. Until then no object is ever hit, and UpdatePhase's scan of the
// cells around the ball already calls here for each object cell.
int BallState::CheckObjectCollision(const Vec3 &, const Vec3 &, int32_t, int32_t) { return 0; }
