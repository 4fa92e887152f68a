// The 3-D clipper: outcodes, the accept path, near/far cuts, colours, the
// clip modes and lines. The renderer's entries are replaced by recorders.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/drovak/clip.h"
#include "sys/cora/cora_print.h"

namespace {

// Feeds hand-made screen vertices to the clipper and checks what comes out through recorder
// functions, which count calls and keep arguments in the shared gRec. SetUp clears gRec, installs
// the recorders and sets a 640 by 480 viewport and mode 3, so each test starts from the same
// state. Tests either pass outcodes from Code along with the vertices to CLIP_tri and CLIP_line,
// or give vertices alone to CLIP_trivertices and CLIP_quadvertices. Counts add up, so a test that
// clips again and needs fresh counts assigns a new Recorded first.
struct Recorded {
  int tri = 0, quad = 0, trimesh = 0, line = 0;
  const DROVAK_vertex *triArgs[3] = {};
  int meshCount = 0;
  std::vector<uint32_t> meshIndices;
  // This is the pointer the clipper passed, not a copy, so tests read through it before they clip
  // again.
  const DROVAK_vertex *meshVertices = nullptr;
  DROVAK_vertex lineEnds[2] = {};
};
Recorded gRec;

int32_t RecTri(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c) {
  ++gRec.tri;
  gRec.triArgs[0] = a;
  gRec.triArgs[1] = b;
  gRec.triArgs[2] = c;
  return 1;
}
int32_t RecQuad(const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *) {
  ++gRec.quad;
  return 1;
}
int32_t RecTrimesh(int32_t count, const DROVAK_vertex *v, const uint32_t *idx) {
  ++gRec.trimesh;
  gRec.meshCount = count;
  gRec.meshVertices = v;
  // A mesh has three indices per triangle, so a count of 2 copies six.
  gRec.meshIndices.assign(idx, idx + 3 * count);
  return 1;
}
int32_t RecQuadmesh(int32_t, const DROVAK_vertex *, const uint32_t *) { return 1; }
int32_t RecLine(const DROVAK_vertex *a, const DROVAK_vertex *b) {
  ++gRec.line;
  // Line ends are copied by value, so a cut end stays readable whatever storage the clipper used
  // for it.
  gRec.lineEnds[0] = *a;
  gRec.lineEnds[1] = *b;
  return 1;
}

// Both planes are given as rhw, which grows toward the eye: 11 is nearer than the near plane at
// 10, and the far plane has the smaller number.
constexpr float kNear = 10.0f;
constexpr float kFar = 1.5259022e-05f;

class Clip : public ::testing::Test {
 protected:
  void SetUp() override {
    gRec = Recorded{};
    static const CLIP_outputs outputs = {RecQuad, RecQuadmesh, RecTri, RecTrimesh, RecLine};
    CLIP_setoutput(&outputs);
    CLIP_setflags(0);
    CLIP_setvertexmode(0);
    CLIP_setviewport(0, 0, 640, 480, kNear, kFar);
    CLIP_setmode(3);
  }
  void TearDown() override { CLIP_setoutput(nullptr); }
};

DROVAK_vertex V(float x, float y, float z, float rhw, uint32_t colour = 0xFFFFFFFF) {
  return DROVAK_vertex{x, y, z, rhw, colour, 0, 0, 0};
}

uint8_t Code(const DROVAK_vertex &v) {
  uint8_t o;
  CLIP_outcode(&v, &o);
  return o;
}

TEST_F(Clip, Outcodes) {
  // Behind the eye the four side bits come out inverted. x = -1 alone would set left, which turns
  // into right, above and below; a point within the rectangle sets none, which turns into all four
  // and, with near, makes 0x3D.
  struct Case {
    DROVAK_vertex v;
    uint8_t code;
  } cases[] = {
      {V(100, 100, 0.5f, 1), 0},
      {V(640, 480, 0.5f, 1), 0},  // the right and bottom edges are inside
      {V(640.5f, 100, 0.5f, 1), CLIP_RIGHT},
      {V(-1, 481, 0.5f, 1), CLIP_LEFT | CLIP_BELOW},
      {V(100, -5, 0.5f, 1), CLIP_ABOVE},
      {V(100, 100, 0.5f, 11), CLIP_NEAR},  // closer than the near plane
      {V(100, 100, 1.0f, 1), CLIP_FAR},
      // Behind the eye: near set, side bits mirrored.
      {V(-1, 100, 0.5f, -1), CLIP_NEAR | CLIP_RIGHT | CLIP_ABOVE | CLIP_BELOW},
      {V(100, 100, 0.5f, -1), 0x3D},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.v.x << "," << c.v.y << " rhw " << c.v.rhw);
    EXPECT_EQ(Code(c.v), c.code);
  }
  uint8_t o;
  // A negative z counts as near here, and x = 700 then adds no right bit; the far vertex below
  // does get both bits.
  DROVAK_vertex behind = V(700, 100, -0.5f, 1);
  CLIP_outcodez(&behind, &o);
  EXPECT_EQ(o, CLIP_NEAR);
  DROVAK_vertex far = V(700, 100, 1.5f, 1);
  CLIP_outcodez(&far, &o);
  EXPECT_EQ(o, CLIP_FAR | CLIP_RIGHT);
  CLIP_outcodenear(&behind, &o);
  EXPECT_EQ(o, CLIP_NEAR);
}

TEST_F(Clip, InsideTriangleGoesStraightThrough) {
  DROVAK_vertex a = V(10, 10, 0.5f, 1), b = V(100, 10, 0.5f, 1), c = V(10, 100, 0.5f, 1);
  EXPECT_EQ(CLIP_trivertices(&a, &b, &c), 1);
  EXPECT_EQ(gRec.tri, 1);
  EXPECT_EQ(gRec.trimesh, 0);
  // Comparing addresses shows that an accepted triangle is passed on as the caller's own vertices,
  // in the same order.
  EXPECT_EQ(gRec.triArgs[0], &a);
  EXPECT_EQ(gRec.triArgs[1], &b);
  EXPECT_EQ(gRec.triArgs[2], &c);
}

TEST_F(Clip, TriangleBehindTheEyeBecomesAQuadMesh) {
  // A behind the eye; the near pass gives C, (C-A), (A-B), B.
  DROVAK_vertex a = V(320, 100, 0.5f, -1, 0xFF000000), b = V(400, 300, 0.5f, 9), c = V(200, 300, 0.5f, 9);
  EXPECT_EQ(Code(a) & CLIP_NEAR, CLIP_NEAR);
  EXPECT_EQ(CLIP_tri(&a, &b, &c, Code(a), Code(b), Code(c)), 0);
  EXPECT_EQ(gRec.tri, 0);
  ASSERT_EQ(gRec.trimesh, 1);
  EXPECT_EQ(gRec.meshCount, 2);
  // Indices 0 to 2 are the input vertices and 3 and 4 the new ones. The outline 2, 3, 4, 1 is
  // drawn as a fan from its first corner, giving (2, 3, 4) and (2, 4, 1).
  EXPECT_EQ(gRec.meshIndices, (std::vector<uint32_t>{2, 3, 4, 2, 4, 1}));
  const DROVAK_vertex *s = gRec.meshVertices;
  for (int i : {3, 4}) {
    EXPECT_EQ(s[i].z, 0.0f);
    EXPECT_EQ(s[i].rhw, kNear);
    EXPECT_EQ(s[i].specular, 0u);
  }
}

TEST_F(Clip, FarCutAndArgbColourInterpolation) {
  // Near cut halfway (t = 0.5) from A (nearer than the near plane) to B.
  DROVAK_vertex a = V(300, 100, 0.5f, 12, 0xFF000000), b = V(400, 300, 0.5f, 8, 0x00FF0000),
                c = V(200, 300, 0.5f, 8);
  // The cut position comes from rhw: (12 - 10) / (12 - 8) = 0.5.
  ASSERT_EQ(CLIP_tri(&a, &b, &c, Code(a), Code(b), Code(c)), 0);
  const DROVAK_vertex *s = gRec.meshVertices;
  EXPECT_EQ(s[4].colour, 0x807F0000u);  // alpha 255 - trunc(127.5), red 0 - trunc(-127.5)

  gRec = Recorded{};
  // Vertex d lies beyond the far plane by both z and rhw; the two cut points must land at z = 1.
  DROVAK_vertex d = V(300, 100, 1.5f, kFar / 2, 0xFFFFFFFF), e = V(400, 300, 0.5f, 1), f = V(200, 300, 0.5f, 1);
  ASSERT_EQ(CLIP_tri(&d, &e, &f, Code(d), Code(e), Code(f)), 0);
  for (int i : {3, 4}) EXPECT_EQ(gRec.meshVertices[i].z, 1.0f);
}

TEST_F(Clip, ModeColoursOfNewVertices) {
  // The colours run from 0xFF000000 to 0x00FF00FF and are cut halfway. Mode 3 works on the four
  // channels separately, so green stays 0. Modes 2 and 6 put one level, 0x7F, into red, green and
  // blue, with alpha 0xFF in mode 2 and 0x80 in mode 6. Mode 4 gives the halfway alpha over black.
  struct Case {
    int mode;
    uint32_t expected;
  } cases[] = {
      {0, 0xFF000000}, {2, 0xFF000000 | 0x7F7F7F}, {3, 0x807F0000 | 0x7F},
      {4, 0x80000000}, {6, 0x807F7F7F},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    gRec = Recorded{};
    CLIP_setmode(c.mode);
    DROVAK_vertex a = V(300, 100, 0.5f, 12, 0xFF000000), b = V(400, 300, 0.5f, 8, 0x00FF00FF),
                  d = V(200, 300, 0.5f, 8);
    ASSERT_EQ(CLIP_tri(&a, &b, &d, Code(a), Code(b), Code(d)), 0);
    EXPECT_EQ(gRec.meshVertices[4].colour, c.expected);
  }
}

TEST_F(Clip, SideClippingKeepsTheRectangle) {
  DROVAK_vertex a = V(-100, 100, 0.25f, 1), b = V(300, 100, 0.75f, 1), c = V(300, 600, 0.75f, 1);
  ASSERT_EQ(CLIP_tri(&a, &b, &c, Code(a), Code(b), Code(c)), 0);
  ASSERT_EQ(gRec.trimesh, 1);
  // The check follows the indices, since the vertex array may also hold inputs that no triangle
  // uses, such as the one at x = -100.
  for (uint32_t i : gRec.meshIndices) {
    const DROVAK_vertex &v = gRec.meshVertices[i];
    EXPECT_GE(v.x, 0.0f);
    EXPECT_LE(v.x, 640.0f);
    EXPECT_GE(v.y, 0.0f);
    EXPECT_LE(v.y, 480.0f);
  }
  // A triangle wholly outside on one side is dropped.
  gRec = Recorded{};
  DROVAK_vertex d = V(-10, 0, 0.5f, 1), e = V(-20, 10, 0.5f, 1), f = V(-5, 30, 0.5f, 1);
  // All three x values are below 0, so the vertices share the left bit and nothing can be visible;
  // the answer is -1 without any output call.
  EXPECT_EQ(CLIP_trivertices(&d, &e, &f), -1);
  EXPECT_EQ(gRec.tri + gRec.trimesh, 0);
}

TEST_F(Clip, ModeFivePassesSideCrossingsAndModeOneRefuses) {
  CLIP_setmode(5);
  DROVAK_vertex a = V(-50, 100, 0.5f, 1), b = V(100, 100, 0.5f, 1), c = V(100, 200, 0.5f, 1);
  // The corner at x = -50 is left uncut in mode 5: the triangle goes out whole, through the plain
  // triangle entry.
  CLIP_tri(&a, &b, &c, Code(a), Code(b), Code(c));
  EXPECT_EQ(gRec.tri, 1);
  EXPECT_EQ(gRec.trimesh, 0);

  CLIP_setmode(1);
  gRec = Recorded{};
  // The complaint goes to the "3d" print channel, here on the console.
  PRINT_setchannel(PRINT_3D, 1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CLIP_tri(&a, &b, &c, Code(a), Code(b), Code(c)), -1);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // The channel is switched off again because its setting outlives this test.
  PRINT_setchannel(PRINT_3D, 0);
  EXPECT_EQ(printed, "[CORAGRAPH] unsupported clip mode selected\n");
  EXPECT_EQ(gRec.tri + gRec.trimesh, 0);
  DROVAK_vertex d = V(10, 10, 0.5f, 1);
  // Mode 1 refuses only what needs cutting; with all outcodes 0 the triangle is drawn as usual.
  CLIP_tri(&d, &b, &c, 0, 0, 0);
  EXPECT_EQ(gRec.tri, 1);
}

TEST_F(Clip, QuadsSplitIntoTwoTrianglesWhenClipped) {
  DROVAK_vertex a = V(10, 10, 0.5f, 1), b = V(100, 10, 0.5f, 1), c = V(100, 100, 0.5f, 1), d = V(10, 100, 0.5f, 1);
  CLIP_quadvertices(&a, &b, &c, &d);
  EXPECT_EQ(gRec.quad, 1);
  gRec = Recorded{};
  DROVAK_vertex e = V(700, 10, 0.5f, 1);  // b out to the right
  // The split runs from a to c, so the corner at x = 700 belongs to one half only and the other
  // half needs no cutting.
  CLIP_quadvertices(&a, &e, &c, &d);
  EXPECT_EQ(gRec.quad, 0);
  EXPECT_EQ(gRec.trimesh, 1);  // (a, e, c) clipped
  EXPECT_EQ(gRec.tri, 1);      // (a, c, d) inside
}

TEST_F(Clip, Lines) {
  DROVAK_vertex a = V(10, 10, 0.5f, 1), b = V(100, 50, 0.5f, 1);
  CLIP_line(&a, &b, Code(a), Code(b));
  EXPECT_EQ(gRec.line, 1);
  EXPECT_EQ(gRec.lineEnds[0].x, 10.0f);

  gRec = Recorded{};
  DROVAK_vertex c = V(-100, 0, 0.5f, 1), d = V(100, 100, 0.5f, 1);
  CLIP_line(&c, &d, Code(c), Code(d));
  ASSERT_EQ(gRec.line, 1);
  // The line crosses x = 0 halfway between -100 and 100, so y is halfway between 0 and 100.
  EXPECT_EQ(gRec.lineEnds[0].x, 0.0f);
  EXPECT_FLOAT_EQ(gRec.lineEnds[0].y, 50.0f);

  gRec = Recorded{};
  DROVAK_vertex e = V(320, 100, 0.5f, 20), f = V(320, 300, 0.5f, 5);  // e nearer than the near plane
  CLIP_line(&e, &f, Code(e), Code(f));
  ASSERT_EQ(gRec.line, 1);
  EXPECT_EQ(gRec.lineEnds[0].rhw, kNear);
  EXPECT_EQ(gRec.lineEnds[0].z, 0.0f);
  // The cut lies (20 - 10) / (20 - 5) = 2/3 of the way from e to f, which puts y near 233.3.
  EXPECT_FLOAT_EQ(gRec.lineEnds[0].y, 100 + 200 * (10.0f / 15.0f));
}

}  // namespace
