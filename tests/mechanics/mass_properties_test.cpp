// Mass-property records: inversion, parallel axes, rotation, and the composition of bodies
// checked against the integrals of the combined solid.
#include "mechanics/mass_properties.h"

#include <gtest/gtest.h>

#include <numbers>
#include <utility>

#include "scene/polyhedron.h"
#include "tests/scene/box_facets.h"

namespace {

// An absolute tolerance, not a relative one: it suits records whose entries are of order one.
// Tests on larger values pass their own to ExpectRecord.
constexpr double kTol = 1e-12;
constexpr double kPi = std::numbers::pi;

// Takes the computed record first and the expected one second. EXPECT_NEAR does not stop the test,
// so one run reports each entry that differs.
void ExpectRecord(const CMassProperties& r, const CMassProperties& e, double tol = kTol) {
  EXPECT_NEAR(r.mass, e.mass, tol);
  EXPECT_NEAR(r.ixx, e.ixx, tol);
  EXPECT_NEAR(r.iyy, e.iyy, tol);
  EXPECT_NEAR(r.izz, e.izz, tol);
  EXPECT_NEAR(r.ixy, e.ixy, tol);
  EXPECT_NEAR(r.ixz, e.ixz, tol);
  EXPECT_NEAR(r.iyz, e.iyz, tol);
}

Quaternion AxisAngle(double angle, const Vector3& axis) {
  Quaternion q;
  QuaternionFromAxisAngle(angle, axis, q);
  return q;
}

// The record and centre of a box built as a polyhedron (density 1).
CMassProperties BoxRecord(const std::vector<MeshFacetRecord>& facets, Vector3* centre = nullptr) {
  CPolyhedron model;
  BuildFromFacets(model, facets, nullptr);
  // The integrals must be computed after the facets are in and before GetMassProperties reads
  // them.
  model.ComputeMassProperties();
  double values[7];
  Vector3 c;
  model.GetMassProperties(values, c);
  if (centre) *centre = c;
  return CMassProperties::FromArray(values);
}

// `record` is the input to Invert and `inverse` the record it must leave in place, mass included.
struct InvertCase {
  const char* name;
  CMassProperties record;
  CMassProperties inverse;
};

std::string CaseName(const ::testing::TestParamInfo<InvertCase>& param) { return param.param.name; }
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const InvertCase& c, std::ostream* os) { *os << c.name; }

class InvertTest : public ::testing::TestWithParam<InvertCase> {};

TEST_P(InvertTest, GivesTheInverseRecord) {
  CMassProperties r = GetParam().record;
  r.Invert();
  ExpectRecord(r, GetParam().inverse);
}

// Mass and tensor invert separately: a singular tensor becomes zero while mass 2 still gives 0.5.
// Zero mass clears the whole record, even though the tensor in that case has determinant 49 and
// could be inverted.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvertTest,
    ::testing::Values(InvertCase{"Diagonal", {2, 1, 1, 1, 0, 0, 0}, {0.5, 1, 1, 1, 0, 0, 0}},
                      InvertCase{"ScaledDiagonal", {4, 2, 4, 8, 0, 0, 0}, {0.25, 0.5, 0.25, 0.125, 0, 0, 0}},
                      InvertCase{"ZeroMass", {0, 3, 4, 5, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0}},
                      InvertCase{"SingularTensor", {2, 1, 1, 0, 0, 0, 0}, {0.5, 0, 0, 0, 0, 0, 0}},
                      InvertCase{"SingularFullTensor", {1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 0}}),
    CaseName);

TEST(MassProperties, InverseTensorUndoesTheTensor) {
  const CMassProperties r{3, 4, 5, 6, 0.5, -0.25, 0.75};
  CMassProperties inverse = r;
  inverse.Invert();
  // The three unit vectors check the product of the two tensors column by column; the last vector
  // mixes them.
  for (const Vector3& v : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}, Vector3{1, -2, 3}}) {
    const Vector3 back = inverse.MultiplyVector(r.MultiplyVector(v));
    EXPECT_NEAR(back.x, v.x, kTol);
    EXPECT_NEAR(back.y, v.y, kTol);
    EXPECT_NEAR(back.z, v.z, kTol);
  }
}

TEST(MassProperties, ShiftFromAndBackToTheCentreRestoresTheRecord) {
  const CMassProperties original{2.5, 3, 4, 5, 0.1, 0.2, 0.3};
  CMassProperties r = original;
  r.ShiftFromCenter({1, -2, 3});
  // The same offset undoes the shift, not its negative.
  r.ShiftToCenter({1, -2, 3});
  ExpectRecord(r, original);
}

TEST(MassProperties, SphereMovedAlongYGainsOnlyAboutXAndZ) {
  CMassProperties sphere{1, 0.4, 0.4, 0.4, 0, 0, 0};  // solid sphere, mass 1, radius 1
  sphere.ShiftFromCenter({0, 2, 0});
  // The parallel-axis term is m d^2 = 1 * 2^2, so 0.4 becomes 4.4 about x and z; the offset lies
  // along y, so iyy stays.
  ExpectRecord(sphere, {1, 4.4, 0.4, 4.4, 0, 0, 0});
}

TEST(MassProperties, OffDiagonalShiftSubtractsTheProduct) {
  CMassProperties point{2, 0, 0, 0, 0, 0, 0};
  point.ShiftFromCenter({1, 2, 3});
  // Diagonal entries gain m times the squared distance from the axis: ixx = 2 * (4 + 9) = 26.
  // Off-diagonals are stored as tensor entries, with the minus sign: ixy = -2 * 1 * 2 = -4.
  ExpectRecord(point, {2, 26, 20, 10, -4, -6, -12});
}

TEST(MassProperties, AddInertiaLeavesTheMass) {
  CMassProperties r{1, 1, 2, 3, 4, 5, 6};
  // The argument's mass of 7 must not reach the result.
  r.AddInertia({7, 1, 1, 1, 1, 1, 1});
  ExpectRecord(r, {1, 2, 3, 4, 5, 6, 7});
}

TEST(MassProperties, RotationTurnsTheTensorWithTheBody) {
  // A thin rod along the body's x axis: no inertia about x.
  const CMassProperties rod{1, 0, 1, 1, 0, 0, 0};
  CMassProperties quarter = rod;
  quarter.Rotate(AxisAngle(kPi / 2, {0, 0, 1}));
  ExpectRecord(quarter, {1, 1, 0, 1, 0, 0, 0});  // now along y
  // Along (1, 1, 0)/sqrt 2 the tensor is E - u u^T: off-diagonal entry -1/2.
  CMassProperties diagonal = rod;
  diagonal.Rotate(AxisAngle(kPi / 4, {0, 0, 1}));
  ExpectRecord(diagonal, {1, 0.5, 0.5, 1, -0.5, 0, 0});
}

TEST(MassProperties, RotatedRecordMatchesTheIntegralsOfTheRotatedSolid) {
  const Quaternion q = AxisAngle(0.7, {1, 2, 3});
  // The sides 2, 4 and 6 give three different moments (208, 160 and 80 at mass 48), so a turn the
  // wrong way or about the wrong axis shows.
  CMassProperties turned = BoxRecord(BoxFacets({-1, -2, -3}, {1, 2, 3}));
  turned.Rotate(q);
  const CMassProperties integrated = BoxRecord(RotateFacets(BoxFacets({-1, -2, -3}, {1, 2, 3}), q));
  ExpectRecord(turned, integrated, 1e-9);
}

TEST(MassProperties, TwoCubesCombineIntoTheBoxTheyForm) {
  // Each unit cube about its own centre, moved to the common centre (1, 0.5, 0.5) and added:
  // the 2 x 1 x 1 box's tensor.
  Vector3 leftCentre, rightCentre;
  const CMassProperties left = BoxRecord(BoxFacets({0, 0, 0}, {1, 1, 1}), &leftCentre);
  const CMassProperties right = BoxRecord(BoxFacets({1, 0, 0}, {2, 1, 1}), &rightCentre);
  const Vector3 common{1, 0.5, 0.5};
  CMassProperties sum;
  for (const auto& [part, centre] : {std::pair{left, leftCentre}, std::pair{right, rightCentre}}) {
    CMassProperties moved = part;
    moved.Rotate(Quaternion{});  // both cubes share the reference axes
    // Tensors add only about a common point, so the shift comes before the sum. The offsets are
    // (-0.5, 0, 0) and (0.5, 0, 0), each raising iyy from 1/6 to 5/12; together they make the
    // box's 5/6.
    moved.ShiftFromCenter(centre - common);
    // AddInertia leaves the mass alone, so it is summed here.
    sum.mass += moved.mass;
    sum.AddInertia(moved);
  }
  Vector3 boxCentre;
  const CMassProperties whole = BoxRecord(BoxFacets({0, 0, 0}, {2, 1, 1}), &boxCentre);
  ExpectRecord(sum, whole, 1e-12);
  EXPECT_NEAR(boxCentre.x, common.x, kTol);
}

}  // namespace
