/*
 * Checks the matrix and vertex-format helpers by plain arithmetic, without a device. The tests
 * share no state and can run in any order; the vector checks go through one comparison helper.
 * Throughout, vectors are rows multiplied from the left, so the left factor of a product acts
 * first and the translation sits in row 3.
 */
#include "platform/gfx/matrices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace platform::gfx {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The tolerance is absolute and applies to each component. It absorbs float rounding, such as the
// cosine of pi / 2 not being exactly 0.
void ExpectVecNear(const Vec3& got, const Vec3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, expected.x, tolerance);
  EXPECT_NEAR(got.y, expected.y, tolerance);
  EXPECT_NEAR(got.z, expected.z, tolerance);
}

TEST(Matrices, RotationsTurnInTheLeftHandedSense) {
  struct Case {
    Matrix m;
    Vec3 from;
    Vec3 to;
  };
  // The axis (0, 2, 0) is not of unit length and must still turn like a rotation about y. A third
  // of a turn about (1, 1, 1) carries the x axis onto the y axis.
  const Case cases[] = {
      {MatrixRotationX(kPi / 2), {0, 1, 0}, {0, 0, 1}},
      {MatrixRotationY(kPi / 2), {0, 0, 1}, {1, 0, 0}},
      {MatrixRotationZ(kPi / 2), {1, 0, 0}, {0, 1, 0}},
      {MatrixRotationAxis({0, 2, 0}, kPi / 2), {0, 0, 1}, {1, 0, 0}},
      {MatrixRotationAxis({1, 1, 1}, 2 * kPi / 3), {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) ExpectVecNear(Vec3TransformNormal(c.from, c.m), c.to);
  // A zero axis has no direction to turn about; the result is exactly the identity, not NaNs from
  // dividing by its length.
  EXPECT_EQ(MatrixRotationAxis({0, 0, 0}, 1.0f), MatrixIdentity());
}

TEST(Matrices, MultiplyAppliesTheLeftMatrixFirst) {
  // The origin tells the two orders apart: moved to (1, 0, 0) and then turned about y it ends at
  // (0, 0, -1), while turned first it stays put and then moves to (1, 0, 0).
  const Matrix moveThenTurn = MatrixMultiply(MatrixTranslation(1, 0, 0), MatrixRotationY(kPi / 2));
  const Matrix turnThenMove = MatrixMultiply(MatrixRotationY(kPi / 2), MatrixTranslation(1, 0, 0));
  ExpectVecNear(Vec3TransformCoord({0, 0, 0}, moveThenTurn), {0, 0, -1});
  ExpectVecNear(Vec3TransformCoord({0, 0, 0}, turnThenMove), {1, 0, 0});
  // Directions ignore the translation.
  ExpectVecNear(Vec3TransformNormal({0, 0, 1}, turnThenMove), {1, 0, 0});
}

TEST(Matrices, InverseUndoesAndRefusesSingularMatrices) {
  const Matrix m = MatrixMultiply(MatrixMultiply(MatrixScaling(2, 3, 0.5f), MatrixRotationAxis({1, 2, 3}, 0.7f)),
                                  MatrixTranslation(4, -5, 6));
  const std::optional<Matrix> inverse = MatrixInverse(m);
  // An empty result must stop the test here, since the next line dereferences it.
  ASSERT_TRUE(inverse);
  const Matrix product = MatrixMultiply(m, *inverse);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], MatrixIdentity().m[i], 1e-5f) << i;
  // A zero scale on y flattens space, so the determinant is 0 and no inverse exists.
  EXPECT_FALSE(MatrixInverse(MatrixScaling(1, 0, 1)));
}

TEST(Matrices, LookAtPutsTheEyeAtTheOriginLookingAlongZ) {
  const Vec3 eye{1, 2, 3};
  const Vec3 target{1, 2, 13};
  const Matrix view = MatrixLookAtLH(eye, target, {0, 1, 0});
  ExpectVecNear(Vec3TransformCoord(eye, view), {0, 0, 0});
  ExpectVecNear(Vec3TransformCoord(target, view), {0, 0, 10});
  // Left-handed: +x stays to the right when looking along +z with +y up.
  ExpectVecNear(Vec3TransformCoord({2, 2, 3}, view), {1, 0, 0});
  // Looking along +x, the world's -z lies to the right.
  const Matrix alongX = MatrixLookAtLH({0, 0, 0}, {5, 0, 0}, {0, 1, 0});
  ExpectVecNear(Vec3TransformCoord({0, 0, -1}, alongX), {1, 0, 0});
}

TEST(Matrices, PerspectiveMapsNearToZeroFarToOneAndTheFieldOfViewToTheEdge) {
  const float fov = kPi / 4;
  const Matrix p = MatrixPerspectiveFovLH(fov, 2.0f, 1.0f, 100.0f);
  // Vec3TransformCoord divides by w, so the values compared here are those after the perspective
  // division.
  EXPECT_NEAR(Vec3TransformCoord({0, 0, 1}, p).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Vec3TransformCoord({0, 0, 100}, p).z, 1.0f, 1e-6f);
  // The angle is the vertical one, so at z = 10 the top edge is at 10 x tan(22.5 degrees) = 4.14.
  // With aspect 2 the right edge is twice as far, at 8.28.
  const float edge = 10.0f * std::tan(fov / 2);
  EXPECT_NEAR(Vec3TransformCoord({0, edge, 10}, p).y, 1.0f, 1e-5f);
  EXPECT_NEAR(Vec3TransformCoord({2 * edge, 0, 10}, p).x, 1.0f, 1e-5f);  // aspect 2
}

TEST(Matrices, FromDoublesKeepsTheLayout) {
  double m[16];
  // Each element encodes its own index, so a transposed copy would swap 12.5 and 3.5. Halves are
  // exact in float, which permits the exact comparisons.
  for (int i = 0; i < 16; ++i) m[i] = i + 0.5;
  const Matrix f = MatrixFromDoubles(m);
  EXPECT_EQ(f.At(3, 0), 12.5f);  // row 3 holds the translation in both
  EXPECT_EQ(f.At(0, 3), 3.5f);
}

TEST(VertexFormats, StridesAndVertexCounts) {
  // Position takes 12 bytes, normal 12 and one texture coordinate pair 8. The pre-transformed
  // position takes 16 and a packed colour 4. A format without a position has stride 0.
  EXPECT_EQ(FvfStride(kFvfXyz | kFvfNormal | kFvfTex1), 32u);
  EXPECT_EQ(FvfStride(kFvfXyz), 12u);
  EXPECT_EQ(FvfStride(kFvfXyzRhw | kFvfDiffuse), 20u);
  EXPECT_EQ(FvfStride(kFvfNormal), 0u);
  EXPECT_EQ(VerticesForPrimitives(PrimitiveType::LineList, 19), 38u);
  EXPECT_EQ(VerticesForPrimitives(PrimitiveType::LineStrip, 4), 5u);
  EXPECT_EQ(VerticesForPrimitives(PrimitiveType::TriangleList, 2), 6u);
  EXPECT_EQ(VerticesForPrimitives(PrimitiveType::TriangleStrip, 2), 4u);
  EXPECT_EQ(VerticesForPrimitives(PrimitiveType::TriangleFan, 8), 10u);
  // Strips and fans need n + 2 vertices, but zero primitives need none rather than 2.
  EXPECT_EQ(VerticesForPrimitives(PrimitiveType::TriangleFan, 0), 0u);
}

}  // namespace
}  // namespace platform::gfx
