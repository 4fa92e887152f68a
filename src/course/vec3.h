// Three-component float vectors of the ball and the terrain: x and y are the
// horizontal axes (the terrain's x and z), z is the height.
#pragma once

#include <cmath>

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Copies three 32-bit components.
inline void CopyVector3(Vec3 &destination, const Vec3 &source) {
  destination.x = source.x;
  destination.y = source.y;
  destination.z = source.z;
}

inline void Vec3Set(Vec3 &v, float x, float y, float z) {
  v.x = x;
  v.y = y;
  v.z = z;
}

inline Vec3 Vec3Subtract(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Vec3Add(const Vec3 &a, const Vec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Vec3Scale(const Vec3 &v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// v times 1/s, the way the ball code divides.
inline Vec3 Vec3DivScalar(const Vec3 &v, float s) {
  const float k = 1.0f / s;
  return {v.x * k, v.y * k, v.z * k};
}

inline float Vec3Dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3 Vec3Cross(const Vec3 &a, const Vec3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// 0 when the squared length is not positive (or not a number).
inline float Vec3Length(const Vec3 &v) {
  const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
  return sq > 0.0f ? std::sqrt(sq) : 0.0f;
}

inline float Vec3LengthXY(const Vec3 &v) {
  const float sq = v.x * v.x + v.y * v.y;
  return sq > 0.0f ? std::sqrt(sq) : 0.0f;
}

// Unit vector; the zero vector for a zero (or unusable) input.
inline Vec3 Vec3Normalize(const Vec3 &v) {
  const float len = Vec3Length(v);
  if (!(len > 0.0f) || !std::isfinite(len)) return {};
  return Vec3DivScalar(v, len);
}

inline bool Vec3IsFinite(const Vec3 &v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
