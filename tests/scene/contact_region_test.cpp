// Grouping contact points into regions: area, normal, volume term and contact point.
#include "scene/contact_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <set>
#include <vector>

#include "scene/poly_mesh.h"
#include "script/vector3_ops.h"
#include "tests/scene/contact_points.h"
#include "tests/support/counting_new.h"

namespace {

constexpr double kTol = 1e-12;

// A body whose faces (numbered from 1) have these world normals; contact regions need no more.
class Body {
public:
  explicit Body(std::initializer_list<Vector3> normals) {
    for (const Vector3& n : normals) {
      MeshFace& face = mesh.Faces().emplace_back();
      face.number = static_cast<int>(mesh.Faces().size());
      face.world.normal = n;
      face.model.normal = n;
    }
  }
  CPolyMesh mesh;
};

// The unit square's corners in the plane z = height, shifted along x.
std::array<Vector3, 4> Square(double height = 0.0, double shift = 0.0) {
  return {{{shift, 0, height}, {shift + 1, 0, height}, {shift + 1, 1, height}, {shift, 1, height}}};
}

void AddFace(ContactPointSet& set, int face, const std::array<Vector3, 4>& corners) {
  for (const Vector3& p : corners) set.AddFacePoint(face, p);
}

// Points filed under a face of body B (negative reference), as a vertex of B inside A files them.
void AddBFace(ContactPointSet& set, int face, const std::vector<Vector3>& points) {
  for (const Vector3& p : points) set.AddVertexPoint(0, {face}, p);
}

void ExpectVector(const Vector3& v, const Vector3& e, double tol = kTol) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

const Vector3 kUp{0, 0, 1};
const Vector3 kDown{0, 0, -1};

TEST(ContactPointSet, FilesPointsUnderTheFacesOfBothBodies) {
  ContactPointSet set;
  set.AddCrossing({3, -4}, 2, {1, 2, 3});
  set.AddVertexPoint(7, {1, 5}, {4, 5, 6});
  set.AddVertexPoint(7, {1, 5}, {4, 5, 6});  // the same vertex reached twice
  set.Finish();
  EXPECT_EQ(FaceRefs(set), (std::vector<int>{-5, -4, -3, -1, 2}));
  EXPECT_EQ(PointsUnder(set, -1).size(), 1u);
  EXPECT_EQ(set.pointCount, 3);
  // Points added after the set was finished join their faces' lists when it is finished again.
  set.AddFacePoint(2, {0, 2, 3});
  set.Finish();
  EXPECT_EQ(FaceRefs(set), (std::vector<int>{-5, -4, -3, -1, 2}));
  ASSERT_EQ(PointsUnder(set, 2).size(), 2u);
  EXPECT_EQ(PointsUnder(set, 2)[0].position.x, 0.0);

  ContactPointSet swapped;
  swapped.sign = -1;
  swapped.AddCrossing({3}, 2, {1, 2, 3});
  swapped.Finish();
  EXPECT_EQ(FaceRefs(swapped), (std::vector<int>{-2, 3}));
}

// Vertex 1 at x = 5, vertex 3 at x = 0 and a crossing at x = 2: ordered by keys between vertices
// and by position otherwise they would form a cycle (1 < 3 < crossing < 1), and a face could list
// a point twice or lose the common points of two faces, depending on the filing order.
TEST(ContactPointSet, MixedVertexAndCrossingPointsAreFiledOnceInAnyOrder) {
  const ContactPoint points[] = {{1, {5, 0, 0}}, {3, {0, 0, 0}}, {0, {2, 0, 0}}};
  std::array<int, 3> order{0, 1, 2};
  do {
    ContactPointSet set;
    for (int i : order) {
      set.AddVertexPoint(points[i].key, {1}, points[i].position);
      set.AddVertexPoint(points[i].key, {1}, points[i].position);  // reached twice
      set.AddVertexPoint(points[2 - i].key, {2}, points[2 - i].position);
    }
    set.Finish();
    const std::vector<ContactPoint> face = PointsUnder(set, -1);
    const std::vector<ContactPoint> other = PointsUnder(set, -2);
    ASSERT_EQ(face.size(), 3u);
    EXPECT_TRUE(std::is_sorted(face.begin(), face.end(), ContactPointLess()));
    std::vector<ContactPoint> common;
    std::set_intersection(face.begin(), face.end(), other.begin(), other.end(), std::back_inserter(common),
                          ContactPointLess());
    EXPECT_EQ(common.size(), 3u);
  } while (std::next_permutation(order.begin(), order.end()));
}

// Two crossings at one place, one at x = 0 and one at x = -0, are one point: the face keeps the
// one filed first, whichever it is and however many other points the sort moves about it. A
// NaN position sorts after every number, once.
TEST(ContactPointSet, OfEqualPointsTheFirstFiledIsKept) {
  for (const double first : {0.0, -0.0}) {
    ContactPointSet set;
    for (int k = 40; k > 0; --k) set.AddFacePoint(1, {0.0, 0.1 * k, 1.0});
    set.AddFacePoint(1, {std::nan(""), 0.0, 0.0});
    set.AddFacePoint(1, {first, 0.5, 0.0});
    set.AddFacePoint(1, {std::nan(""), 0.0, 0.0});
    set.AddFacePoint(1, {-first, 0.5, 0.0});
    set.Finish();
    const std::vector<ContactPoint> face = PointsUnder(set, 1);
    ASSERT_EQ(face.size(), 42u);
    EXPECT_TRUE(std::is_sorted(face.begin(), face.end(), ContactPointLess()));
    const auto kept = std::find_if(face.begin(), face.end(), [](const ContactPoint& p) { return p.position.y == 0.5 && p.position.z == 0.0; });
    ASSERT_NE(kept, face.end());
    EXPECT_EQ(std::signbit(kept->position.x), std::signbit(first));
    EXPECT_TRUE(std::isnan(face.back().position.x));
  }
}

TEST(ContactRegions, UnitSquareHasAreaOneInAnyInsertionOrder) {
  std::array<int, 4> order{0, 1, 2, 3};
  do {
    ContactPointSet set;
    const std::array<Vector3, 4> square = Square();
    for (int i : order) set.AddFacePoint(1, square[i]);
    Body a{kUp}, b{};
    std::vector<ContactRegion> regions;
    BuildContactRegions(set, a.mesh, b.mesh, regions);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_NEAR(regions[0].area, 1.0, kTol);
    ExpectVector(regions[0].normal, kDown);
    ExpectVector(regions[0].point, {0.5, 0.5, 0});
    EXPECT_EQ(regions[0].volume, 0.0);  // the reference point lies in the square's plane
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ContactRegions, PointsOnTheSquaresSidesDoNotChangeItsArea) {
  ContactPointSet set;
  AddFace(set, 1, Square());
  for (Vector3 p : {Vector3{0.5, 0, 0}, Vector3{0, 0.25, 0}, Vector3{0, 0.75, 0}, Vector3{1, 0.5, 0}}) {
    set.AddFacePoint(1, p);
  }
  Body a{kUp}, b{};
  std::vector<ContactRegion> regions;
  BuildContactRegions(set, a.mesh, b.mesh, regions);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_NEAR(regions[0].area, 1.0, kTol);
}

// The area of a face's polygon in the plane z = 0, its corners walked by the definition: sorted by
// their angle (atan2) about the lowest corner (ties: the one furthest along x), nearer first on a
// ray, those on the closing ray back to it from the far end. Summed as the regions sum it, so the
// two agree to the last bit only when the walks agree.
double AreaWalkedByAngles(const std::vector<ContactPoint>& points) {
  struct Corner {
    double x, y, angle, distance;
  };
  std::vector<Corner> corners;
  for (const ContactPoint& point : points) corners.push_back({point.position.x, point.position.y, 0.0, 0.0});
  std::size_t pivot = 0;
  for (std::size_t i = 1; i < corners.size(); ++i)
    if (corners[i].y < corners[pivot].y || (corners[i].y == corners[pivot].y && corners[i].x > corners[pivot].x))
      pivot = i;
  std::swap(corners.front(), corners[pivot]);
  const Corner origin = corners.front();
  for (auto c = corners.begin() + 1; c != corners.end(); ++c) {
    c->angle = std::atan2(c->y - origin.y, c->x - origin.x);
    c->distance = std::hypot(c->x - origin.x, c->y - origin.y);
  }
  std::sort(corners.begin() + 1, corners.end(), [](const Corner& p, const Corner& q) {
    return p.angle != q.angle ? p.angle < q.angle : p.distance < q.distance;
  });
  auto first = corners.end() - 1;
  while (first - 1 != corners.begin() && (first - 1)->angle == corners.back().angle) --first;
  std::reverse(first, corners.end());
  corners.push_back(corners.front());
  double twice = 0.0;
  for (std::size_t i = 0; i + 1 < corners.size(); ++i)
    twice += corners[i].x * corners[i + 1].y - corners[i].y * corners[i + 1].x;
  return twice / 2.0;
}

// Most corners are ordered by the sign of a cross product rather than by their angles; the order
// must be the angles' own wherever they are close: points on the sides and on rays through the
// lowest corner, directions a unit in the last place apart, a height of -0 (which atan2 takes to
// minus a half-turn), points stacked along the dropped axis, and random polygons large and small.
TEST(ContactRegions, AFacesCornersAreWalkedInTheOrderOfTheirAngles) {
  const auto next = [](double v, double toward) { return std::nextafter(v, toward); };
  std::vector<std::vector<Vector3>> faces = {
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0.5, 0.5, 0}, {0.25, 0.75, 0}, {0, 0, 0}, {0, 0.5, 0}, {1, 1, 0}},
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5, next(0.5, 1), 0}, {next(0.5, 1), 0.5, 0}, {0.25, 0.25, 0}},
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5, -0.0, 0}, {0, 1, 0}, {-0.0, 0.5, 0}},
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0.25}, {0, 1, 0}, {0, 1, -0.5}},
      {{2, 0, 0}, {0, 1e-17, 0}, {1, next(0.0, 1), 0}, {1, 1, 0}, {2, 2, 0}},
  };
  std::srand(11);
  const auto random = [] { return static_cast<double>(std::rand()) / RAND_MAX; };
  for (const double size : {1e-9, 1.0, 1e3}) {
    for (int trial = 0; trial < 40; ++trial) {
      std::vector<Vector3> face;
      const int count = 3 + trial % 6;
      for (int i = 0; i < count; ++i) face.push_back(Vector3{random(), random(), 0} * size);
      // A point on the ray from the first to the second, off it by a unit in the last place.
      const Vector3 ray = face[1] + (face[1] - face[0]) * 0.5;
      face.push_back({ray.x, next(ray.y, 2 * size), 0});
      faces.push_back(face);
    }
  }
  for (std::size_t f = 0; f < faces.size(); ++f) {
    ContactPointSet set;
    for (const Vector3& p : faces[f]) set.AddFacePoint(1, p);
    Body a{kUp}, b{};
    std::vector<ContactRegion> regions;
    BuildContactRegions(set, a.mesh, b.mesh, regions);
    const double expected = AreaWalkedByAngles(PointsUnder(set, 1));
    ASSERT_EQ(regions.size(), 1u) << "face " << f;
    // A face whose points all lie on one line encloses nothing, and its region keeps no area.
    if (expected > 1e-30) {
      EXPECT_EQ(regions[0].area, expected) << "face " << f;
    }
  }
}

TEST(ContactRegions, TiltedFaceAreaIsMeasuredInItsOwnPlane) {
  // The square lifted into the plane z = x: its true area is sqrt(2).
  ContactPointSet set;
  for (Vector3 p : Square()) set.AddFacePoint(1, {p.x, p.y, p.x});
  const double s = std::sqrt(0.5);
  Body a{{-s, 0, s}}, b{};
  std::vector<ContactRegion> regions;
  BuildContactRegions(set, a.mesh, b.mesh, regions);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_NEAR(regions[0].area, std::sqrt(2.0), 1e-12);
}

TEST(ContactRegions, OneFaceOfAAgainstThreeOfBTakesTheNegatedNormalOfA) {
  ContactPointSet set;
  AddFace(set, 1, Square());
  AddBFace(set, 1, {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}});
  AddBFace(set, 2, {{1, 0, 0}, {1, 1, 0}, {1, 0, -1}});
  AddBFace(set, 3, {{0, 1, 0}, {1, 1, 0}});
  Body a{kUp}, b{{0, -1, 0}, {1, 0, 0}, {0, 1, 0}};
  std::vector<ContactRegion> regions;
  BuildContactRegions(set, a.mesh, b.mesh, regions);
  ASSERT_EQ(regions.size(), 1u);
  ExpectVector(regions[0].normal, kDown);
  EXPECT_NEAR(regions[0].area, 2.0, kTol);  // the square and two half squares
}

TEST(ContactRegions, OneFaceOfBAgainstSeveralOfATakesTheNormalOfB) {
  ContactPointSet set;
  AddBFace(set, 1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  AddFace(set, 1, Square());
  set.AddFacePoint(2, {1, 0, 0});
  set.AddFacePoint(2, {1, 1, 0});
  set.AddFacePoint(2, {1, 0.5, 1});
  // B's face normal differs from the weighted sum (which only A's square makes), so the rule shows.
  const double s = std::sqrt(0.5);
  Body a{kDown, {s, 0, s}}, b{{1, 0, 0}};
  std::vector<ContactRegion> regions;
  BuildContactRegions(set, a.mesh, b.mesh, regions);
  ASSERT_EQ(regions.size(), 1u);
  ExpectVector(regions[0].normal, {1, 0, 0});
}

TEST(ContactRegions, FaceWithTwoPointsAddsNeitherAreaNorVolume) {
  auto build = [](bool withPair) {
    ContactPointSet set;
    AddFace(set, 1, Square());
    AddBFace(set, 1, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    if (withPair) AddBFace(set, 2, {{0, 0, 1}, {5, 5, 5}});
    Body a{kUp}, b{kDown, {1, 0, 0}};
    std::vector<ContactRegion> regions;
    BuildContactRegions(set, a.mesh, b.mesh, regions);
    return regions;
  };
  const std::vector<ContactRegion> without = build(false), with = build(true);
  ASSERT_EQ(without.size(), 1u);
  ASSERT_EQ(with.size(), 1u);
  EXPECT_NEAR(with[0].area, without[0].area, kTol);
  EXPECT_NEAR(with[0].volume, without[0].volume, kTol);
}

TEST(ContactRegions, VolumeTermIsSixTimesTheVolumeUnderTheContactPolygons) {
  // B's triangle at z = 1 comes first (reference -1) and gives the reference point (0, 0, 1); the
  // unit square at z = 0 then spans two tetrahedra of volume 1/6 each with it.
  ContactPointSet set;
  AddFace(set, 1, Square());
  AddBFace(set, 1, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
  Body a{kUp}, b{kDown};
  std::vector<ContactRegion> regions;
  BuildContactRegions(set, a.mesh, b.mesh, regions);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_NEAR(regions[0].volume, 2.0, kTol);
  EXPECT_NEAR(regions[0].area, 1.5, kTol);
  ExpectVector(regions[0].normal, kDown);
  ExpectVector(regions[0].point, {0.5, 0.5, 0.5});
}

TEST(ContactRegions, EachRegionsSpreadCountsItsPointsOnceAboutTheirMean) {
  // Two clusters as above: the spread of each is that of its own square's distinct corners (a
  // corner filed under two faces counts once), mean at the centre, x^2 and y^2 of 1/4.
  ContactPointSet set;
  AddFace(set, 1, Square());
  AddFace(set, 2, Square());
  AddFace(set, 3, Square());
  AddFace(set, 4, Square(0.0, 5.0));
  AddFace(set, 5, Square(0.0, 5.0));
  Body a{kUp, kUp, kUp, kUp, kUp}, b{};
  std::vector<ContactRegion> regions;
  std::vector<ContactSpread> spreads;
  BuildContactRegions(set, a.mesh, b.mesh, regions, &spreads);
  ASSERT_EQ(regions.size(), 2u);
  ASSERT_EQ(spreads.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(spreads[k].count, 4);
    ExpectVector(spreads[k].mean, {0.5 + 5.0 * k, 0.5, 0});
    EXPECT_NEAR(spreads[k].xx, 0.25, kTol);
    EXPECT_NEAR(spreads[k].yy, 0.25, kTol);
    EXPECT_NEAR(spreads[k].zz, 0.0, kTol);
    EXPECT_NEAR(spreads[k].xy, 0.0, kTol);
  }
}

TEST(ContactRegions, ASliverOfASideSteersNoNormalButCountsItsArea) {
  // A's bottom and B's top on the unit square, with a band of the given depth on A's side at x = 1
  // and on B's at x = 0, as where equal boxes stacked true share their sides' planes: a band under
  // 5 % of the largest polygon leaves the normal on the faces, a wider one tilts it. Either way
  // the bands count in the area. The spread names each body's largest face.
  struct Row {
    double depth;
    Vector3 normal;
  };
  const std::vector<Row> rows{
      {1e-4, {0, 0, 1}}, {0.04, {0, 0, 1}}, {0.2, Vector3{-0.4, 0, 2} * (1 / std::sqrt(4.16))}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.depth);
    const double d = row.depth;
    ContactPointSet set;
    AddFace(set, 1, Square());
    AddFace(set, 2, {{{1, 0, 0}, {1, 1, 0}, {1, 1, -d}, {1, 0, -d}}});
    AddBFace(set, 1, {Square()[0], Square()[1], Square()[2], Square()[3]});
    AddBFace(set, 2, {{0, 0, 0}, {0, 1, 0}, {0, 1, -d}, {0, 0, -d}});
    Body a{kDown, {1, 0, 0}}, b{kUp, {-1, 0, 0}};
    std::vector<ContactRegion> regions;
    std::vector<ContactSpread> spreads;
    BuildContactRegions(set, a.mesh, b.mesh, regions, &spreads);
    ASSERT_EQ(regions.size(), 1u);
    ExpectVector(regions[0].normal, row.normal);
    EXPECT_NEAR(regions[0].area, 2 + 2 * d, kTol);
    ExpectVector(spreads[0].faceA, kDown);
    ExpectVector(spreads[0].faceB, kUp);
  }
}

TEST(ContactRegions, OppositeFacesOfEqualAreaCancelToAreaZero) {
  ContactPointSet set;
  AddFace(set, 1, Square());
  AddFace(set, 2, Square(0.0, 0.0));
  Body a{kUp, kDown}, b{};
  std::vector<ContactRegion> regions;
  BuildContactRegions(set, a.mesh, b.mesh, regions);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].area, 0.0);
}

TEST(ContactRegions, FourFacesFormOneRegionWithoutComparingPoints) {
  // Four faces whose points share nothing still make a single region.
  ContactPointSet set;
  AddFace(set, 1, Square(0, 0));
  AddFace(set, 2, Square(0, 10));
  AddBFace(set, 1, {{20, 0, 0}, {21, 0, 0}, {21, 1, 0}});
  AddBFace(set, 2, {{30, 0, 0}, {31, 0, 0}, {31, 1, 0}});
  Body a{kUp, kUp}, b{kDown, kDown};
  std::vector<ContactRegion> regions;
  BuildContactRegions(set, a.mesh, b.mesh, regions);
  EXPECT_EQ(regions.size(), 1u);
  EXPECT_EQ(set.faceGroups.size(), 4u);
}

TEST(ContactRegions, FiveFacesInTwoClustersFormTwoRegions) {
  ContactPointSet set;
  // Cluster one at the origin: A's face 1 against B's faces 1 and 2, all on the unit square.
  AddFace(set, 1, Square());
  AddBFace(set, 1, {Square()[0], Square()[1], Square()[2], Square()[3]});
  AddBFace(set, 2, {Square()[0], Square()[1], Square()[2], Square()[3]});
  // Cluster two at x = 10: A's face 2 against B's face 3.
  AddFace(set, 2, Square(0, 10));
  AddBFace(set, 3, {Square(0, 10)[0], Square(0, 10)[1], Square(0, 10)[2], Square(0, 10)[3]});
  Body a{kUp, kUp}, b{kDown, kDown, kDown};
  std::vector<ContactRegion> regions;
  BuildContactRegions(set, a.mesh, b.mesh, regions);
  ASSERT_EQ(regions.size(), 2u);
  // Grouping starts with the lowest reference (-3), so the second cluster comes first.
  EXPECT_NEAR(regions[0].area, 2.0, kTol);
  ExpectVector(regions[0].point, {10.5, 0.5, 0});
  ExpectVector(regions[0].normal, kDown);
  EXPECT_NEAR(regions[1].area, 3.0, kTol);
  ExpectVector(regions[1].point, {0.5, 0.5, 0});
  ExpectVector(regions[1].normal, kDown);
}

// A box resting on a floor as the contact search files it: the box's four bottom corners inside
// the floor, under their three faces each, and a ring of 96 crossings on the floor's top (the
// filed points and a face with that many make lists too long for the small blocks). Once the
// thread's scratch has served one such contact, the next ones take nothing from the heap, and
// give the same regions to the bit.
TEST(ContactScratch, AWarmedUpContactAllocatesNothing) {
  Body floor{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  Body box{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const FaceSet cornerFaces[4] = {{2, 4, 6}, {1, 4, 6}, {1, 4, 5}, {2, 4, 5}};
  const Vector3 corners[4] = {{-1, -0.01, -1}, {1, -0.01, -1}, {1, -0.01, 1}, {-1, -0.01, 1}};
  const FaceSet ringFaces{4, -5};
  std::vector<ContactRegion> regions;
  std::vector<ContactSpread> spreads;
  const auto contact = [&] {
    ContactPointSet set;
    for (int k = 0; k < 4; ++k) set.AddVertexPoint(k + 1, cornerFaces[k], corners[k]);
    for (int k = 0; k < 96; ++k) {
      const double a = k * 3.14159265358979323846 / 48;
      set.AddCrossing(ringFaces, 3, {std::cos(a), 0.0, std::sin(a)});
    }
    regions.clear();
    spreads.clear();
    BuildContactRegions(set, floor.mesh, box.mesh, regions, &spreads);
  };
  contact();
  const std::vector<ContactRegion> first = regions;
  ASSERT_FALSE(first.empty());
  std::size_t allocations = 0;
  t_allocations = &allocations;
  for (int round = 0; round < 3; ++round) contact();
  t_allocations = nullptr;
  EXPECT_EQ(allocations, 0u);
  ASSERT_EQ(regions.size(), first.size());
  EXPECT_EQ(std::memcmp(regions.data(), first.data(), first.size() * sizeof(ContactRegion)), 0);
}

TEST(ContactRegions, DegenerateOrEmptySetsGiveNoRegions) {
  Body a{kUp}, b{};
  std::vector<ContactRegion> regions;
  ContactPointSet empty;
  BuildContactRegions(empty, a.mesh, b.mesh, regions);
  ContactPointSet flat;
  AddFace(flat, 1, Square());
  flat.degenerate = 1;
  BuildContactRegions(flat, a.mesh, b.mesh, regions);
  EXPECT_TRUE(regions.empty());
}

}  // namespace
