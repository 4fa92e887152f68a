// Object collision: whether the ball crossed a tree, the flagstick or
// another object of the hole during its last step (footprint, depth in the
// shot view, the object's image), and how the hit changes its flight.
#include <algorithm>
#include <cmath>

#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/physics/phys_world.h"
#include "course/terrain.h"
#include "gfx/cora/gfx_math.h"
#include "scene/view_angle.h"

namespace {
// Pin codes are folded into this one value before a hit is handled, so the deflection code needs a
// single comparison.
constexpr uint8_t kFlagstick = 80;

bool IsPinFlag(uint8_t t) { return t == 80 || t == 81 || t == 82 || t == 91; }
bool IsTree(uint8_t t) { return t >= 32 && t <= 79; }

// NaN and values outside the range fail the test and give 0, because converting them to int32_t
// would be undefined behaviour.
int32_t Trunc32(float v) {
  if (!(v > -2.0e9f && v < 2.0e9f)) return 0;
  return static_cast<int32_t>(v);
}

// Sets the horizontal velocity to speed hs along the 16-bit heading theta.
void TurnTo(Vec3 &v, int32_t theta, float hs) {
  // The sine and cosine arrive in 16.16 fixed point. The direction is normalized again so that
  // rounding in them does not change the speed, and v.z is left alone.
  const float s = static_cast<float>(MATH_sin(theta)) / 65536.0f;
  const float c = static_cast<float>(MATH_cos(theta)) / 65536.0f;
  const Vec3 dir = Vec3Normalize(Vec3{-s, -c, 0.0f});
  v.x = dir.x * hs;
  v.y = dir.y * hs;
}
}  // namespace

// Maps an offset from the object's base to a pixel: columns grow to the right of originX, rows
// shrink as height grows. With a 64-pixel image 2 units wide, ox = 0.5 lands 16 columns right of
// originX. A zero size gives the origin itself.
void ObjectImagePoint(const ObjectImage &img, float ox, float oy, float w, float h, int32_t &px, int32_t &py) {
  const float x = w > 0.0f ? static_cast<float>(img.width) / w * ox : 0.0f;
  const float y = h > 0.0f ? static_cast<float>(img.height) / h * oy : 0.0f;
  px = Trunc32(x) + img.originX;
  py = img.originY - Trunc32(y);
}

// The bounds test comes first, so a negative coordinate never becomes a huge index. In 8-bit
// images 255 is the clear value; 16-bit ones test their alpha bits, or any non-zero value for
// other formats. Missing pixels count as a miss.
bool ObjectImageHit(const ObjectImage &img, int32_t px, int32_t py) {
  if (px < 0 || py < 0 || px >= img.width || py >= img.height) return false;
  const size_t i = static_cast<size_t>(py) * static_cast<size_t>(img.width) + static_cast<size_t>(px);
  if (img.bits == 8) return img.pixels8 && img.pixels8[i] < 255;
  if (!img.pixels16) return false;
  const uint16_t v = img.pixels16[i];
  switch (img.format) {
    case ObjectImage::kAlpha4: return (v & 0xF000u) != 0;
    case ObjectImage::kAlpha1: return (v & 0x8000u) != 0;
    default: return v != 0;
  }
}

int BallState::CheckObjectCollision(const Vec3 &pos, const Vec3 &prevPos, int32_t cx, int32_t cy) {
  // Contacts fill from the front, so the first -1 is both the end of the list and the slot a new
  // hit will use.
  int e = 0;
  while (e < 20 && contacts[e].objectCell != -1) ++e;
  if (e == 20) return 1;
  for (int i = 0; i < e; ++i) {
    const ContactRecord &rec = contacts[i];
    // This is an exact float comparison: it matches only when the flight is stepped with the same
    // time steps as the recorded one.
    if (rec.flightTime != flightTime) continue;
    // Already hit at this moment: back to where it was, and the hit is
    // taken again as it was recorded. A flight played again from a shot's
    // record (another machine's, a recorded round's) meets its objects
    // where the shooter's did.
    position = rec.position;
    uint8_t type = CellObjectByIndex(rec.objectCell);
    if (IsPinFlag(type)) type = kFlagstick;
    if (type == kFlagstick) hitFlagstick = 1;
    // Agrees with the test made on a fresh hit, where a 16.16 height with a whole part above 2
    // means 3.0 or more.
    if (IsTree(type) && rec.objectHeight >= 3.0f) hitBigTree = 1;
    TakeObjectHit(type, rec.hitOffset, rec.objectHeight, rec.objectWidth);
    return 1;
  }

  if (CellObjectAt(cx, cy) == 0) return 0;
  // A footprint cell leads to the cell of the object that owns it, so a hit found from different
  // cells of one object has the same objCell.
  const int32_t objCell = FollowFootprintToObject(cy * gTerrain.width + cx);
  if (objCell < 0) return 0;
  // Only the latest contact is compared: an object cannot be struck twice running, but it can be
  // struck again after another one.
  if (e > 0 && contacts[e - 1].objectCell == objCell) return 0;
  uint8_t type = CellObjectByIndex(objCell);
  if (type >= gObjectIdLimit || (type >= 16 && type <= 31) || (type >= 83 && type <= 86))
    return 0;
  BallGameLink &game = GameLink();
  if (IsPinFlag(type)) {
    // The clamp keeps the index within the four pin cells. Pins other than the hole's current one
    // are passed over.
    const int pin = std::clamp(game.PinIndex(), 0, 3);
    if (objCell != gHolePinCells[pin] || game.IsBallOnGreenOrFringe()) return 0;
    type = kFlagstick;
  }
  HoleObjectShape shape;
  if (!gObjectShapeLookup || !gObjectShapeLookup(type, shape)) return 0;
  if (IsTree(type) && (shape.height16 >> 16) > 2) hitBigTree = 1;

  ShotViewLink &viewLink = ViewLink();
  ViewTransform view;
  if (!viewLink.GetViewTransform(view)) return 0;
  Vec3 base;
  CellToWorldPoint(base, objCell % gTerrain.width, objCell / gTerrain.width);
  base.z = TerrainHeightAt(base.x, base.y);
  // The object is treated as a flat image standing at depth ob.z, and the step must carry the ball
  // through that depth. With ob.z = 50, a step from 49.2 to 50.1 counts; the next one, starting at
  // 50.1, does not.
  const Vec3 ob = view.ToView(base), bv = view.ToView(pos), pv = view.ToView(prevPos);
  if (!(ob.z > viewLink.NearDistance()) || bv.z < ob.z || pv.z >= ob.z) return 0;
  // Both shape values are 16.16 fixed point, and the ratio is width per height: height 6.0 with
  // ratio 0.5 gives width 3.0.
  const float height = static_cast<float>(shape.height16) / 65536.0f;
  const float width = height * static_cast<float>(shape.ratio16) / 65536.0f;
  const float oy = pos.z - base.z;
  const float ox = bv.x - ob.x;
  if (oy <= 0.0f || oy >= height || std::fabs(ox) >= width) return 0;

  const ObjectImage &img = shape.image;
  int32_t x0, y0, x1, y1;
  ObjectImagePoint(img, ox, oy, width, height, x0, y0);
  // A second point one ball radius higher gives the radius in pixels, d. When d is 0 the ball is
  // smaller than a pixel and its centre alone is tested.
  ObjectImagePoint(img, ox, oy + gBallAero.radius, width, height, x1, y1);
  const float ddx = static_cast<float>(x1 - x0), ddy = static_cast<float>(y1 - y0);
  const int32_t d = Trunc32(std::sqrt(ddx * ddx + ddy * ddy));
  int32_t hitX = -1;
  if (d == 0) {
    if (ObjectImageHit(img, x0, y0)) hitX = x0;
  } else {
    const int32_t px[4] = {x0, x0 - d, x0 + d, x1};
    const int32_t py[4] = {y0 - d, y0, y0, y1};
    for (int i = 0; i < 4 && hitX < 0; ++i)
      if (ObjectImageHit(img, px[i], py[i])) hitX = px[i];
  }
  if (hitX < 0 || game.ObjectHitsOff()) return 0;
  if (type == kFlagstick) {
    hitFlagstick = 1;
    // A planning flight (or one without scatter) notes the flagstick and
    // flies on.
    if (ScatterSuppressed()) return 0;
  }

  // f is the distance from the origin column as a share of that side of the image. With originX 32
  // and width 64, columns 24 and 40 both give 8 / 32 = 0.25.
  const int32_t ocx = img.originX;
  float f = 0.0f;
  if (hitX > ocx) f = img.width - ocx > 0 ? static_cast<float>(hitX - ocx) / static_cast<float>(img.width - ocx) : 0.0f;
  else f = ocx > 0 ? static_cast<float>(ocx - hitX) / static_cast<float>(ocx) : 0.0f;
  ContactRecord &rec = contacts[e];
  rec.objectCell = objCell;
  rec.position = pos;
  rec.flightTime = flightTime;
  rec.hitOffset = f;
  rec.objectHeight = height;
  rec.objectWidth = width;

  TakeObjectHit(type, f, height, width);
  return 1;
}

// Shared by fresh and recorded hits, so both set the same flags and deflect alike. A probing ball
// notes the object but keeps its velocity and spin.
void BallState::TakeObjectHit(uint8_t type, float f, float height, float width) {
  lowHit = f <= 0.1f;
  bigObject = height >= 2.0f;
  if (!probeMode) DeflectOffObject(type, f, height, width);
  lastObjectType = type;
}

// The variation comes from bits of the ball's heading, not from a generator, so the same velocity
// and hit give the same deflection.
void BallState::DeflectOffObject(uint8_t type, float f, float H, float w) {
  w = std::min(w, 10.0f);
  const int32_t h = (velocity.x != 0.0f || velocity.y != 0.0f) ? AngleFromDelta(velocity.x, velocity.y) : 0;
  // hr is the heading less half a turn (0x8000 becomes 0). TurnTo negates sine and cosine, which
  // undoes that half turn, so hr plus an offset means a turn by that offset.
  const int32_t hr = Trunc32((static_cast<float>(h) * 9.5873802e-05f - 3.1415927f) * 10430.378f);
  const uint32_t b0 = static_cast<uint32_t>(hr & 255);
  const uint32_t b1 = static_cast<uint32_t>((hr >> 4) & 255);
  const uint32_t b2 = static_cast<uint32_t>((hr >> 8) & 255);
  const float hs = Vec3LengthXY(velocity);
  float k = 1.0f;

  if (type == kFlagstick) {
    if (onGround) return;
    k = 0.4f;
    TurnTo(velocity, hr + 0x2000, k * hs);
    velocity.z *= k;
  } else if (type >= 96 && type <= 127) {
    k = 0.3f;
    // A falling ball is thrown up: vz = -10 becomes 20, then 6 after the factor 0.3 below.
    if (velocity.z < 0.0f) velocity.z = -2.0f * velocity.z;
    // The low four bits of hr choose a turn of 0 to 15 steps of 11.25 degrees.
    TurnTo(velocity, hr + (hr & 15) * 2048, k * hs);
    velocity.z *= k;
  } else if (IsTree(type) && (f <= 0.1f || onGround)) {
    k = 0.4f + static_cast<float>(b1) / 1700.0f - 0.02f * w;
    if (onGround) k *= 0.5f;
    // At f = 0 the turn is 177 to 188 degrees, nearly straight back; a larger f adds up to one
    // more full turn.
    int64_t theta = static_cast<int64_t>(Trunc32(32256.0f + 8.0f * static_cast<float>(b0) + 65535.0f * f)) + hr;
    while (theta > 65536) theta -= 65536;
    TurnTo(velocity, static_cast<int32_t>(theta), k * hs);
  } else if (IsTree(type)) {
    Vec3 p{static_cast<float>(b0) / 255.0f, static_cast<float>(b1) / 255.0f, static_cast<float>(b2) / 255.0f};
    // The floor of 0.4 keeps t at 102 or more. With f = 0.5, t is 128, so a b0 below 128 takes the
    // first branch; objects up to 2 high double t.
    const float fp = f < 0.4f ? 0.4f : f;
    uint32_t t = static_cast<uint32_t>(Trunc32(fp * 256.0f));
    if (H <= 2.0f) t *= 2;
    if (b0 < t) {
      p = Vec3Scale(p, 3.0f);
      if (speed < 10.0f) p = Vec3Scale(p, 0.1f * speed);
      velocity = Vec3Add(velocity, Vec3Scale(p, 2.0f));
      k = 0.82f + static_cast<float>(b1) / 2550.0f - 0.02f * w;
    } else if (b2 < t) {
      p = Vec3Scale(p, 0.2f * speed);
      velocity = Vec3Add(Vec3Scale(velocity, 0.8f), p);
      k = 0.75f + static_cast<float>(b1) / 2550.0f - 0.02f * w;
    } else {
      // Neither draw passed: the ball keeps only 5 to 15 percent of its velocity.
      velocity = Vec3Add(velocity, p);
      k = 0.05f + static_cast<float>(b1) / 2550.0f;
    }
    velocity = Vec3Scale(velocity, k);
    speed = Vec3Length(velocity);
  } else {
    k = w;
  }

  // Axis and rate are derived again from the scaled vector so that the three spin fields agree.
  spinVector = Vec3Scale(spinVector, k);
  spinAxis = Vec3Normalize(spinVector);
  spinRate = Vec3Length(spinVector);
}
