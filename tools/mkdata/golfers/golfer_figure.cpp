#include "golfers/golfer_figure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(V3 a) { return std::sqrt(Dot(a, a)); }
V3 Unit(V3 a) {
  const double l = Length(a);
  return l > 1e-9 ? a * (1.0 / l) : V3{0, -1, 0};
}
// v turned by `degrees` about the unit axis (right-handed).
V3 Turn(V3 v, V3 axis, double degrees) {
  const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
  return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1.0 - c));
}

// ---- the golfer in three dimensions -----------------------------------------------------------
//
// Golfer space, in golfer heights: x toward the target, y up, z from the
// golfer toward the ball; the ball lies at the origin on the ground. A right-
// handed golfer stands with his toes toward +z, the target on his left.

// One key position of a stroke. The club points from the hands along `club`,
// or, with toBall, at the ball (the address and the strike).
struct Key {
  double phase;
  V3 hands;
  V3 club;
  bool toBall;
  double torso;     // shoulder turn, degrees: + away from the target
  double hips;      // hip turn, degrees
  double tilt;      // the back bent forward from upright, degrees
  double shift;     // the hips moved toward the target
  double trailKnee; // the trail knee moved toward the target
  double heel;      // the trail heel lifted
};

// A full swing: the takeaway low and back, the lead arm level, the top with
// the club across the shoulders toward the target, the wrists still cocked
// half-way down, the strike with the hands ahead, the release, the arms
// high and the finish with the club behind the neck, chest to the target.
constexpr Key kFullSwing[] = {
    {0.00, {0.03, 0.42, -0.22}, {}, true, 0, 0, 34, 0.00, 0.00, 0.00},
    {0.15, {-0.14, 0.44, -0.22}, {-0.95, 0.18, 0.06}, false, 25, 8, 34, -0.01, 0.00, 0.00},
    {0.32, {-0.30, 0.66, -0.30}, {0.10, 0.95, 0.28}, false, 62, 25, 34, -0.02, 0.00, 0.00},
    {0.50, {-0.16, 0.98, -0.50}, {0.95, -0.12, 0.25}, false, 92, 45, 33, -0.03, 0.00, 0.00},
    {0.60, {-0.27, 0.62, -0.30}, {-0.25, 0.92, 0.30}, false, 55, 12, 33, 0.01, 0.02, 0.00},
    {kImpactPhase, {0.06, 0.42, -0.22}, {}, true, 12, -35, 33, 0.03, 0.05, 0.02},
    {0.76, {0.26, 0.50, -0.24}, {0.95, 0.22, 0.05}, false, -38, -55, 30, 0.05, 0.07, 0.04},
    {0.87, {0.26, 0.86, -0.40}, {0.10, 0.95, -0.28}, false, -78, -75, 21, 0.07, 0.10, 0.06},
    {1.00, {0.06, 1.02, -0.55}, {-0.90, -0.30, -0.30}, false, -100, -85, 9, 0.08, 0.12, 0.08},
};

// A part swing round the green: hands to hip height and back up to it.
constexpr Key kPartSwing[] = {
    {0.00, {0.04, 0.40, -0.20}, {}, true, 0, 0, 36, 0.00, 0.00, 0.00},
    {0.25, {-0.13, 0.44, -0.21}, {-0.90, 0.35, 0.10}, false, 22, 6, 36, -0.01, 0.00, 0.00},
    {0.50, {-0.24, 0.60, -0.28}, {-0.15, 0.95, 0.25}, false, 48, 15, 36, -0.01, 0.00, 0.00},
    {0.60, {-0.15, 0.49, -0.23}, {-0.60, 0.75, 0.20}, false, 30, 6, 36, 0.00, 0.01, 0.00},
    {kImpactPhase, {0.06, 0.40, -0.20}, {}, true, 5, -20, 36, 0.02, 0.03, 0.00},
    {0.80, {0.22, 0.50, -0.24}, {0.70, 0.65, 0.10}, false, -35, -35, 33, 0.03, 0.05, 0.01},
    {1.00, {0.24, 0.63, -0.30}, {0.30, 0.92, -0.10}, false, -52, -45, 28, 0.04, 0.06, 0.02},
};

// A putt: bent over the ball, the shoulders rocking the putter back low
// along the line and through it, the head still.
constexpr Key kPutt[] = {
    {0.00, {0.01, 0.38, -0.14}, {}, true, 0, 0, 42, 0.00, 0.00, 0.00},
    {0.50, {-0.06, 0.39, -0.14}, {-0.16, -0.38, 0.14}, false, 9, 0, 42, 0.00, 0.00, 0.00},
    {kImpactPhase, {0.015, 0.38, -0.14}, {}, true, 0, 0, 42, 0.00, 0.00, 0.00},
    {1.00, {0.08, 0.39, -0.14}, {0.14, -0.38, 0.14}, false, -11, -2, 42, 0.00, 0.00, 0.00},
};

struct Stroke {
  const Key *keys;
  int count;
  double club;   // hands to club head
  double back;   // the golfer stands this much farther from the ball
  double stance; // half the width between the feet
};

Stroke StrokeOf(StrokeKind kind) {
  switch (kind) {
    case StrokeKind::kWood:
      return {kFullSwing, int(std::size(kFullSwing)), 0.53, 0.05, 0.13};
    case StrokeKind::kPitch:
      return {kPartSwing, int(std::size(kPartSwing)), 0.44, -0.02, 0.09};
    case StrokeKind::kPutt:
      return {kPutt, int(std::size(kPutt)), 0.40, -0.05, 0.08};
    case StrokeKind::kIron:
      break;
  }
  return {kFullSwing, int(std::size(kFullSwing)), 0.475, 0.0, 0.115};
}

// Catmull-Rom through the keys' values, for a value picked by `get`.
template <typename T, typename Get>
T Through(const Stroke &s, double phase, Get get) {
  int i = 0;
  while (i + 2 < s.count && phase > s.keys[i + 1].phase) ++i;
  const Key &k1 = s.keys[i], &k2 = s.keys[i + 1];
  const Key &k0 = s.keys[std::max(i - 1, 0)], &k3 = s.keys[std::min(i + 2, s.count - 1)];
  const double u = std::clamp((phase - k1.phase) / (k2.phase - k1.phase), 0.0, 1.0);
  const T p0 = get(k0), p1 = get(k1), p2 = get(k2), p3 = get(k3);
  const double u2 = u * u, u3 = u2 * u;
  return p1 * (1.0 - 3.0 * u2 + 2.0 * u3) + p2 * (3.0 * u2 - 2.0 * u3) +
         (p2 - p0) * (0.5 * (u - 2.0 * u2 + u3)) + (p3 - p1) * (0.5 * (u3 - u2));
}

// The joints of one pose.
struct Pose {
  V3 leadAnkle, trailAnkle, leadToe, trailToe, leadKnee, trailKnee;
  V3 leadHip, trailHip, neck, head, facing;
  V3 leadShoulder, trailShoulder, leadElbow, trailElbow, leadHand, trailHand;
  V3 clubHead, clubDir;
};

// The elbow of an arm of two equal bones of `bone` from shoulder to hand,
// bent toward `pole` when the hand is nearer than the arm is long.
V3 Elbow(V3 shoulder, V3 hand, double bone, V3 pole) {
  const V3 along = hand - shoulder;
  const double d = Length(along);
  const V3 mid = shoulder + along * 0.5;
  if (d >= 2.0 * bone || d < 1e-6) return mid;
  const V3 axis = along * (1.0 / d);
  const V3 side = Unit(pole - axis * Dot(pole, axis));
  return mid + side * std::sqrt(bone * bone - d * d / 4.0);
}

Pose PoseAt(StrokeKind kind, double phase) {
  const Stroke s = StrokeOf(kind);
  phase = std::clamp(phase, 0.0, 1.0);
  const V3 back{0, 0, -s.back};
  auto value = [&](double Key::*field) {
    struct S {
      double v;
      S operator+(S o) const { return {v + o.v}; }
      S operator-(S o) const { return {v - o.v}; }
      S operator*(double k) const { return {v * k}; }
    };
    return Through<S>(s, phase, [&](const Key &k) { return S{k.*field}; }).v;
  };
  const double torso = value(&Key::torso), hips = value(&Key::hips), tilt = value(&Key::tilt);
  const double shift = value(&Key::shift), trailKnee = value(&Key::trailKnee), heel = value(&Key::heel);
  Pose p;
  const double w = s.stance;
  p.leadAnkle = V3{w, 0.04, -0.45} + back;
  p.leadToe = V3{w + 0.03, 0.01, -0.35} + back;
  p.trailAnkle = V3{-w + trailKnee * 0.3, 0.04 + heel, -0.45 + heel * 0.5} + back;
  p.trailToe = V3{-w + 0.01 + trailKnee * 0.2, 0.01, -0.35} + back;
  const double knee = kind == StrokeKind::kPutt ? 0.06 : 0.05;
  p.leadKnee = V3{w - 0.005 + shift * 0.5, 0.27, -0.45 + knee} + back;
  p.trailKnee = V3{-w + 0.005 + trailKnee, 0.27, -0.45 + knee} + back;
  // The hips behind the heels, turning about the upright, rising a little
  // and coming forward as he stands up into the finish.
  const double upright = 34.0 - std::min(tilt, 34.0);
  const V3 pelvis = V3{shift, 0.52 + upright * 0.001, -0.50 + upright * 0.002} + back;
  const V3 hipAxis = Turn(V3{1, 0, 0}, V3{0, 1, 0}, -hips);
  p.leadHip = pelvis + hipAxis * 0.085;
  p.trailHip = pelvis - hipAxis * 0.085;
  // The back leans over the ball; the shoulders turn about it.
  const double t = tilt * kPi / 180.0;
  const V3 spine{0, std::cos(t), std::sin(t)};
  p.neck = pelvis + spine * 0.29;
  const V3 shoulderAxis = Turn(V3{1, 0, 0}, spine, -torso);
  p.leadShoulder = p.neck + shoulderAxis * 0.115 - spine * 0.025;
  p.trailShoulder = p.neck - shoulderAxis * 0.115 - spine * 0.025;
  // The hands on the grip, the club from them.
  const V3 hands = Through<V3>(s, phase, [](const Key &k) { return k.hands; }) + back;
  V3 dir = Through<V3>(s, phase, [&](const Key &k) {
    return k.toBall ? Unit(V3{0, 0, 0} - (k.hands + back)) : Unit(k.club);
  });
  dir = Unit(dir);
  p.clubDir = dir;
  p.clubHead = hands + dir * s.club;
  p.leadHand = hands - dir * 0.02;
  p.trailHand = hands + dir * 0.045;
  // The elbows bend down and in, toward the body.
  const V3 down{0, -1, 0};
  p.leadElbow = Elbow(p.leadShoulder, p.leadHand, 0.195, down + V3{0.3, 0, 0});
  p.trailElbow = Elbow(p.trailShoulder, p.trailHand, 0.195, down + V3{-0.3, 0, 0});
  // The eyes on the ball until after the strike, then down the line.
  const V3 atBall = Unit(V3{0, 0, 0} - p.neck);
  const double follow = std::clamp((phase - kImpactPhase - 0.05) / 0.25, 0.0, 1.0);
  const V3 downLine = Unit(V3{1.0, 0.05, 0.25});
  p.facing = kind == StrokeKind::kPutt ? atBall : Unit(atBall * (1.0 - follow) + downLine * follow);
  p.head = p.neck + spine * 0.04 + V3{0, 0.045, 0} + p.facing * 0.025;
  return p;
}

// ---- drawing ----------------------------------------------------------------------------------

// How a view sees golfer space: screen x along `right`, up along y, depth
// along `into`.
struct Camera {
  V3 right, into;
  double Sx(V3 p) const { return Dot(p, right); }
  double Depth(V3 p) const { return Dot(p, into); }
};
Camera CameraOf(bool front) {
  if (front) {
    // Facing him, a little toward the target side.
    const double b = 12.0 * kPi / 180.0;
    return {{std::cos(b), 0, std::sin(b)}, {std::sin(b), 0, -std::cos(b)}};
  }
  // Behind the ball looking at the target, a little round toward his back.
  const double a = 34.0 * kPi / 180.0;
  return {{-std::sin(a), 0, std::cos(a)}, {std::cos(a), 0, std::sin(a)}};
}

struct P2 {
  double x, y;
};

class Painter {
 public:
  Painter(int w, int h, double scale, double ox, double oy, const Camera &cam)
      : w_(w), h_(h), scale_(scale), ox_(ox), oy_(oy), cam_(cam), pixels_(size_t(w) * h, kInkClear) {}

  P2 At(V3 p) const { return {ox_ + cam_.Sx(p) * scale_, oy_ - p.y * scale_}; }

  // A rounded limb from a to b, `radius` golfer heights thick, lit from the
  // upper left: the side away from the light in the shade ink.
  void Limb(P2 a, P2 b, double radius, uint8_t ink, uint8_t shade, bool rim = true) {
    const double r = std::max(radius * scale_, 0.6);
    const int x0 = int(std::floor(std::min(a.x, b.x) - r - 1)), x1 = int(std::ceil(std::max(a.x, b.x) + r + 1));
    const int y0 = int(std::floor(std::min(a.y, b.y) - r - 1)), y1 = int(std::ceil(std::max(a.y, b.y) + r + 1));
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    for (int y = std::max(y0, 0); y <= std::min(y1, h_ - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, w_ - 1); ++x) {
        const double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
        const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
        const double ox = px - t * dx, oy = py - t * dy, d = std::hypot(ox, oy);
        if (d > r) continue;
        uint8_t v = ink;
        if (rim && r >= 2.0 && d > r - 1.0) v = kInkOutline;
        else if (ox * 0.6 + oy * 0.8 > 0.35 * r) v = shade;
        Put(x, y, v);
      }
  }
  // The head: a ball of skin under hair at the back and a cap on top with
  // its peak toward where he looks.
  void Head(V3 centre, double radius, V3 facing, bool front) {
    const P2 c = At(centre);
    const double r = radius * scale_;
    const V3 up{0, 1, 0};
    for (int y = std::max(int(c.y - r - 1), 0); y <= std::min(int(c.y + r + 1), h_ - 1); ++y)
      for (int x = std::max(int(c.x - r - 1), 0); x <= std::min(int(c.x + r + 1), w_ - 1); ++x) {
        const double sx = (x + 0.5 - c.x) / r, sy = (c.y - y - 0.5) / r, q = sx * sx + sy * sy;
        if (q > 1.0) continue;
        // The point of the head under the pixel, on the side toward the eye.
        const V3 n = cam_.right * sx + up * sy - cam_.into * std::sqrt(1.0 - q);
        const double toFace = Dot(n, Unit(V3{facing.x, 0, facing.z}));
        uint8_t v = kInkSkin;
        if (n.y > 0.42 - 0.25 * std::max(toFace, 0.0)) v = n.x * -0.6 + n.y * 0.8 > 0.55 ? kInkCap : kInkCapShade;
        else if (toFace < -0.25) v = kInkHair;
        else if (sx * 0.6 - sy * 0.8 > 0.45) v = kInkSkinShade;
        if (q > (1.0 - 1.4 / r) * (1.0 - 1.4 / r)) v = kInkOutline;
        Put(x, y, v);
      }
    // The cap's peak and, seen from the front, the eyes under it.
    const V3 ahead = Unit(V3{facing.x, 0, facing.z});
    const V3 brim = centre + up * (radius * 0.35) + ahead * (radius * 0.95);
    Limb(At(centre + up * (radius * 0.35) + ahead * (radius * 0.3)), At(brim), radius * 0.2, kInkCapShade, kInkCapShade,
         false);
    if (front && cam_.Depth(ahead) < -0.3) {
      const V3 side = Unit(Cross(up, ahead));
      for (double k : {-1.0, 1.0}) {
        const P2 e = At(centre + ahead * (radius * 0.9) + side * (radius * 0.38 * k) + up * (radius * 0.02));
        Limb(e, e, 0.008, kInkOutline, kInkOutline, false);
      }
    }
  }
  // The silhouette ringed in the outline ink, the thin shaft left as it is.
  void Ring() {
    std::vector<uint8_t> out = pixels_;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        if (pixels_[size_t(y) * w_ + x] != kInkClear) continue;
        bool edge = false;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_) continue;
          const uint8_t n = pixels_[size_t(ny) * w_ + nx];
          edge = edge || (n != kInkClear && n != kInkShaft && n != kInkOutline && n != kInkClubHead && n != kInkGrip);
        }
        if (edge) out[size_t(y) * w_ + x] = kInkOutline;
      }
    pixels_ = std::move(out);
  }
  std::vector<uint8_t> &Pixels() { return pixels_; }
  double Scale() const { return scale_; }

 private:
  void Put(int x, int y, uint8_t v) { pixels_[size_t(y) * w_ + x] = v; }
  int w_, h_;
  double scale_, ox_, oy_;
  Camera cam_;
  std::vector<uint8_t> pixels_;
};

// The parts of a pose, farthest first.
struct Part {
  double depth;
  int order;  // ties: the order they are listed in
  std::function<void(Painter &)> draw;
};

void DrawPose(Painter &painter, const Pose &p, StrokeKind kind, const Camera &cam, bool front) {
  std::vector<Part> parts;
  auto add = [&](double depth, std::function<void(Painter &)> draw) {
    parts.push_back({depth, int(parts.size()), std::move(draw)});
  };
  auto depthOf = [&](V3 a, V3 b) { return (cam.Depth(a) + cam.Depth(b)) / 2; };
  // Of a pair of limbs the farther is drawn in shade.
  const bool leadFar = cam.Depth(p.leadShoulder) > cam.Depth(p.trailShoulder);
  const bool leadLegFar = cam.Depth(p.leadKnee) > cam.Depth(p.trailKnee);
  auto leg = [&](V3 hip, V3 knee, V3 ankle, V3 toe, bool far) {
    const uint8_t ink = far ? kInkTrousersShade : kInkTrousers;
    add(depthOf(hip, knee), [=](Painter &q) { q.Limb(q.At(hip), q.At(knee), 0.04, ink, kInkTrousersShade); });
    add(depthOf(knee, ankle), [=](Painter &q) { q.Limb(q.At(knee), q.At(ankle), 0.031, ink, kInkTrousersShade); });
    add(depthOf(ankle, toe) - 0.01, [=](Painter &q) { q.Limb(q.At(ankle), q.At(toe), 0.024, kInkShoes, kInkShoes); });
  };
  leg(p.leadHip, p.leadKnee, p.leadAnkle, p.leadToe, leadLegFar);
  leg(p.trailHip, p.trailKnee, p.trailAnkle, p.trailToe, !leadLegFar);
  // The trunk: hips, back and shoulders, a belt between.
  const V3 pelvis = (p.leadHip + p.trailHip) * 0.5;
  const double trunk = depthOf(pelvis, p.neck);
  add(trunk + 0.005,
      [=](Painter &q) { q.Limb(q.At(p.leadHip), q.At(p.trailHip), 0.048, kInkTrousers, kInkTrousersShade); });
  add(trunk, [=](Painter &q) {
    // A round back from the waist to the chest, broadening to the shoulders.
    const V3 up = Unit(p.neck - pelvis), hipAxis = Unit(p.leadHip - p.trailHip);
    const V3 waist = pelvis + up * 0.06, chest = p.neck - up * 0.085;
    q.Limb(q.At(p.leadShoulder), q.At(waist + hipAxis * 0.045), 0.045, kInkShirt, kInkShirtShade, false);
    q.Limb(q.At(p.trailShoulder), q.At(waist - hipAxis * 0.045), 0.045, kInkShirt, kInkShirtShade, false);
    q.Limb(q.At(waist), q.At(chest), 0.07, kInkShirt, kInkShirtShade, false);
    q.Limb(q.At(p.leadShoulder), q.At(p.trailShoulder), 0.034, kInkShirt, kInkShirtShade, false);
    q.Limb(q.At(p.leadHip + up * 0.015), q.At(p.trailHip + up * 0.015), 0.011, kInkBelt, kInkBelt, false);
  });
  // The neck and head.
  const double head = cam.Depth(p.head);
  add(std::min(trunk, head) - 0.001,
      [=](Painter &q) { q.Limb(q.At(p.neck), q.At(p.head), 0.026, kInkSkin, kInkSkinShade); });
  add(head - 0.002, [=](Painter &q) { q.Head(p.head, 0.062, p.facing, front); });
  // The arms: a short sleeve, the forearm, the gloved lead hand.
  auto arm = [&](V3 shoulder, V3 elbow, V3 hand, bool lead, bool far) {
    const uint8_t shirt = far ? kInkShirtShade : kInkShirt, skin = far ? kInkSkinShade : kInkSkin;
    const V3 sleeve = shoulder + (elbow - shoulder) * 0.55;
    add(depthOf(shoulder, elbow), [=](Painter &q) {
      q.Limb(q.At(sleeve), q.At(elbow), 0.021, skin, kInkSkinShade);
      q.Limb(q.At(shoulder), q.At(sleeve), 0.027, shirt, kInkShirtShade);
    });
    add(depthOf(elbow, hand), [=](Painter &q) { q.Limb(q.At(elbow), q.At(hand), 0.02, skin, kInkSkinShade); });
    const uint8_t palm = lead ? uint8_t(kInkGlove) : skin, palmShade = lead ? uint8_t(kInkGlove) : uint8_t(kInkSkinShade);
    add(cam.Depth(hand) - 0.004, [=](Painter &q) { q.Limb(q.At(hand), q.At(hand), 0.025, palm, palmShade); });
  };
  arm(p.leadShoulder, p.leadElbow, p.leadHand, true, leadFar);
  arm(p.trailShoulder, p.trailElbow, p.trailHand, false, !leadFar);
  // The club: the grip in the hands, the shaft, and the head at its foot
  // with the toe turned away from the golfer, its middle on the ball at the
  // address and the strike.
  const V3 grip = p.leadHand - p.clubDir * 0.03;
  const V3 away{0, 0, 1};
  const V3 toe = Unit(away - p.clubDir * Dot(away, p.clubDir));
  const double blade = kind == StrokeKind::kWood ? 0.036 : kind == StrokeKind::kPutt ? 0.05 : 0.034;
  const double thick = kind == StrokeKind::kWood ? 0.02 : kind == StrokeKind::kPutt ? 0.009 : 0.011;
  const V3 heel = p.clubHead - toe * (blade / 2), tip = p.clubHead + toe * (blade / 2);
  add(depthOf(grip, p.clubHead) - 0.002, [=](Painter &q) {
    q.Limb(q.At(grip), q.At(p.leadHand + p.clubDir * 0.07), 0.011, kInkGrip, kInkGrip, false);
    q.Limb(q.At(grip), q.At(heel), 0.0045, kInkShaft, kInkShaft, false);
    q.Limb(q.At(heel), q.At(tip), thick, kInkClubHead, kInkClubHead, false);
  });
  std::stable_sort(parts.begin(), parts.end(), [](const Part &a, const Part &b) { return a.depth > b.depth; });
  for (const Part &part : parts) part.draw(painter);
  painter.Ring();
}

}  // namespace

StrokeKind StrokeKindOfPair(uint32_t pair) {
  // By the swings the pairs hold: 0 the irons, 1 the woods, 2 the short
  // game, 3 and 4 putts; the featured golfer's own: 5-10 bunker shots,
  // chips and pitches, 11, 14, 15 and 21-23 woods, 12, 13 and 16 irons,
  // 17-20 putts.
  static constexpr StrokeKind kByPair[24] = {
      StrokeKind::kIron,  StrokeKind::kWood,  StrokeKind::kPitch, StrokeKind::kPutt,  StrokeKind::kPutt,
      StrokeKind::kPitch, StrokeKind::kPitch, StrokeKind::kPitch, StrokeKind::kPitch, StrokeKind::kPitch,
      StrokeKind::kPitch, StrokeKind::kWood,  StrokeKind::kIron,  StrokeKind::kIron,  StrokeKind::kWood,
      StrokeKind::kWood,  StrokeKind::kIron,  StrokeKind::kPutt,  StrokeKind::kPutt,  StrokeKind::kPutt,
      StrokeKind::kPutt,  StrokeKind::kWood,  StrokeKind::kWood,  StrokeKind::kWood};
  return pair < 24 ? kByPair[pair] : StrokeKind::kIron;
}

std::vector<uint32_t> GolferColours(uint32_t golfer, uint32_t golferCount) {
  std::vector<uint32_t> pal(256, 0xFF000000u);
  auto rgb = [](double r, double g, double b) {
    auto c = [](double v) { return uint32_t(std::clamp(v, 0.0, 255.0)); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
  };
  auto shade = [](uint32_t c, double k) {
    return 0xFF000000u | uint32_t(((c >> 16) & 0xFF) * k) << 16 | uint32_t(((c >> 8) & 0xFF) * k) << 8 |
           uint32_t((c & 0xFF) * k);
  };
  pal[kInkClear] = 0;
  static constexpr uint32_t kSkins[4] = {0xFFE8B890u, 0xFFD8A47Au, 0xFFB98255u, 0xFF8C5A3Au};
  pal[kInkSkin] = kSkins[golfer % 4];
  pal[kInkSkinShade] = shade(pal[kInkSkin], 0.78);
  // Each golfer's shirt in a hue of his own round the colour wheel.
  const double a = golfer * 2.0 * kPi / std::max(golferCount, 1u);
  pal[kInkShirt] = rgb(128 + 110 * std::cos(a), 128 + 110 * std::cos(a + 2.094), 128 + 110 * std::cos(a + 4.189));
  pal[kInkShirtShade] = shade(pal[kInkShirt], 0.72);
  static constexpr uint32_t kTrousers[4] = {0xFF2E3648u, 0xFFC8BFA8u, 0xFF4A4E52u, 0xFFE8E6E0u};
  pal[kInkTrousers] = kTrousers[golfer % 4];
  pal[kInkTrousersShade] = shade(pal[kInkTrousers], 0.75);
  static constexpr uint32_t kHair[5] = {0xFF2A1A10u, 0xFF5A3A1Eu, 0xFF8A6A3Au, 0xFF1A1A1Au, 0xFF9A9690u};
  pal[kInkHair] = kHair[golfer % 5];
  pal[kInkShoes] = golfer % 3 == 0 ? 0xFFF0F0F0u : 0xFF2A2420u;
  pal[kInkGlove] = 0xFFF8F8F4u;
  pal[kInkShaft] = 0xFFC8CCD0u;
  pal[kInkClubHead] = 0xFF303438u;
  static constexpr uint32_t kCaps[6] = {0xFFF4F4F0u, 0xFF1E2A5Au, 0xFFB02828u, 0xFF2A2A2Au, 0xFFE8D8A0u, 0xFF2F6B3Au};
  pal[kInkCap] = kCaps[golfer % 6];
  pal[kInkCapShade] = shade(pal[kInkCap], 0.7);
  pal[kInkOutline] = 0xFF141414u;
  pal[kInkBelt] = 0xFF1C1C1Cu;
  pal[kInkGrip] = 0xFF202020u;
  return pal;
}

double SwingPhase(int frame, int frames, int impact) {
  if (frames <= 1 || frame <= 0) return 0.0;
  impact = std::clamp(impact, 1, frames - 1);
  if (frame <= impact) {
    // Two thirds of the way to the strike goes to the backswing.
    const double u = double(frame) / impact, turn = 0.68;
    if (u <= turn) {
      const double v = u / turn;
      return 0.5 * (v * v * (3.0 - 2.0 * v));
    }
    const double v = (u - turn) / (1.0 - turn);
    return 0.5 + (kImpactPhase - 0.5) * std::pow(v, 1.6);
  }
  if (frame >= frames - 1) return 1.0;
  const double v = double(frame - impact) / double(frames - 1 - impact);
  return kImpactPhase + (1.0 - kImpactPhase) * (1.0 - (1.0 - v) * (1.0 - v));
}

GolferImage DrawGolferFrame(int imageHeight, StrokeKind kind, double phase, bool front) {
  const Camera cam = CameraOf(front);
  // One frame size for the whole stroke: the reach of every pose.
  static std::map<std::tuple<StrokeKind, bool>, std::array<double, 4>> extents;
  auto it = extents.find({kind, front});
  if (it == extents.end()) {
    std::array<double, 4> e{1e9, -1e9, 1e9, -1e9};
    for (int k = 0; k <= 96; ++k) {
      const Pose p = PoseAt(kind, k / 96.0);
      const V3 reach{0.04, 0.04, 0.04};
      const V3 points[] = {p.leadToe,      p.trailToe,         p.leadAnkle, p.trailAnkle,  p.leadHand,
                           p.trailHand,    p.head,             p.head + V3{0, 0.07, 0},    p.clubHead + reach,
                           p.clubHead - reach, p.leadElbow,    p.trailElbow, p.leadShoulder, p.trailShoulder,
                           p.leadHip,      p.trailHip};
      for (const V3 &v : points) {
        e[0] = std::min(e[0], cam.Sx(v)), e[1] = std::max(e[1], cam.Sx(v));
        e[2] = std::min(e[2], v.y), e[3] = std::max(e[3], v.y);
      }
    }
    it = extents.emplace(std::tuple{kind, front}, e).first;
  }
  const auto &e = it->second;
  const double scale = imageHeight, margin = 0.08;
  GolferImage image;
  image.width = int(std::ceil((e[1] - e[0] + 2 * margin) * scale)) | 1;
  image.height = int(std::ceil((e[3] - std::min(e[2], 0.0) + 2 * margin) * scale));
  image.anchorX = int(std::lround((margin - e[0]) * scale));
  image.anchorY = int(std::lround((margin + e[3]) * scale));
  Painter painter(image.width, image.height, scale, image.anchorX + 0.5, image.anchorY + 0.5, cam);
  DrawPose(painter, PoseAt(kind, phase), kind, cam, front);
  image.pixels = std::move(painter.Pixels());
  return image;
}
