// The record kinds: what each answers, their VRML texts, and the coordinates record's count check.
#include "scene/state_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "script/root_context.h"

namespace {

// The quaternion has length 1 and w = sqrt(1/2), so it is a quarter turn about y: 2 * acos(0.7071)
// = 1.5708. The position's three numbers all differ, so swapped coordinates would show in the
// results.
constexpr Placement kPlacement{Vector3{1, 2, 3}, Quaternion{0, std::numbers::sqrt2 / 2, 0, std::numbers::sqrt2 / 2}};

// Which reads a record answers, as a string of letters: C(oordinates), P(lacement), V(isible),
// S(ize), M(aterial), T (stream position), p(osition text), r(otation text), R(ead points),
// F(ormat points).
std::string Answers(const CStateRecord& record) {
  Placement placement;
  std::uint8_t visible = 0;
  Vector3 size;
  Vector3 a;
  Vector3 b;
  platform::gfx::Material material;
  std::int64_t stream = 0;
  std::wstring text;
  std::string answers;
  // The letters are appended in the order of these calls, so an expected string must keep that
  // order. The vertex count passed here is 0, which a coordinates record accepts only when it
  // holds no points itself.
  if (record.ApplyCoordinates(0, [](std::size_t, const Vector3&) {})) answers += 'C';
  if (record.ReadPlacement(placement)) answers += 'P';
  if (record.ReadVisible(visible)) answers += 'V';
  if (record.ReadSize(size)) answers += 'S';
  if (record.ReadMaterial(material)) answers += 'M';
  if (record.ReadStreamPosition(stream)) answers += 'T';
  if (record.FormatPosition(text)) answers += 'p';
  if (record.FormatRotation(text)) answers += 'r';
  if (record.ReadPoints(a, b)) answers += 'R';
  if (record.FormatPoints(text)) answers += 'F';
  return answers;
}

// A visibility record also carries the placement, and a size record carries both, so their answers
// build on each other: "Ppr", "PVpr", "PVSpr". The remaining kinds have no placement and answer
// none of its reads.
TEST(StateRecordsTest, EachKindAnswersTheReadsOfItsFields) {
  platform::gfx::Material material;
  material.power = 5.0f;
  EXPECT_EQ(Answers(CPlacementRecord(0, 1, kPlacement)), "Ppr");
  EXPECT_EQ(Answers(CVisibilityRecord(0, 1, kPlacement, 0)), "PVpr");
  EXPECT_EQ(Answers(CSizeRecord(0, 1, kPlacement, 1, Vector3{1, 1, 1})), "PVSpr");
  EXPECT_EQ(Answers(CMaterialRecord(0, 1, material)), "M");
  EXPECT_EQ(Answers(CVideoPositionRecord(0, 1, 12345)), "T");
  EXPECT_EQ(Answers(CTwoPointRecord(0, 1, Vector3{}, Vector3{})), "RF");
  // No points fit a mesh of none, but make no key value.
  EXPECT_EQ(Answers(CCoordinatesRecord(0, 1, {})), "C");
  // One point does not fit the mesh of 0 vertices, so 'C' is missing, but it does make a key
  // value.
  EXPECT_EQ(Answers(CCoordinatesRecord(0, 1, {Vector3{}})), "F");
}

TEST(StateRecordsTest, ReadsCopyTheRecordedValues) {
  const CSizeRecord record(0.25, 4, kPlacement, 0, Vector3{7, 8, 9});
  Placement placement;
  // Starts at 1, the opposite of the recorded 0, so the check below proves that the read wrote to
  // it.
  std::uint8_t visible = 1;
  Vector3 size;
  ASSERT_TRUE(record.ReadPlacement(placement));
  ASSERT_TRUE(record.ReadVisible(visible));
  ASSERT_TRUE(record.ReadSize(size));
  EXPECT_EQ(placement.position.z, 3.0);
  EXPECT_EQ(placement.orientation.y, kPlacement.orientation.y);
  EXPECT_EQ(visible, 0);
  EXPECT_EQ(size.y, 8.0);
  EXPECT_EQ(record.time, 0.25);
  EXPECT_EQ(record.objectId, 4);

  // The value lies beyond the 32-bit range and is negative, so a narrowed or unsigned copy on the
  // way would not compare equal.
  std::int64_t stream = 0;
  ASSERT_TRUE(CVideoPositionRecord(0, 1, -20000000000LL).ReadStreamPosition(stream));
  EXPECT_EQ(stream, -20000000000LL);
}

// Going from left-handed to right-handed axes flips z. Positions negate their z; a rotation
// negates the z of its axis and its angle, so the quarter turn about y is written with -1.5708.
TEST(StateRecordsTest, TheVrmlTextsAreRightHanded) {
  const CPlacementRecord record(0, 1, kPlacement);
  std::wstring position;
  std::wstring rotation;
  record.FormatPosition(position);
  record.FormatRotation(rotation);
  EXPECT_EQ(position, L"1 2 -3");
  EXPECT_EQ(rotation, L"0 1 -0 -1.5708");  // the negated zero keeps its sign

  // Unnormalised and unturned orientations: the axis divisor is 1 near no turn.
  std::wstring unturned;
  // A quaternion of length 3 with no vector part still means no turn. Its angle comes out as 0,
  // printed as -0, and the axis stays zero instead of becoming 0 / 0.
  CPlacementRecord(0, 1, Placement{Vector3{}, Quaternion{0, 0, 0, 3}}).FormatRotation(unturned);
  EXPECT_EQ(unturned, L"0 0 -0 -0");

  std::wstring points;
  CTwoPointRecord(0, 1, Vector3{1, 2, 3}, Vector3{0.5, -1, -2}).FormatPoints(points);
  EXPECT_EQ(points, L"1 2 -3, 0.5 -1 2");
  // The same string is passed again, and the expected text shows that formatting replaces what it
  // held. The last point shows that a tiny coordinate is written with an exponent instead of being
  // rounded to 0.
  CCoordinatesRecord(0, 1, {Vector3{1, 2, 3}, Vector3{0.5, -1, -2}, Vector3{0, 0, 1e-7}}).FormatPoints(points);
  EXPECT_EQ(points, L"1 2 -3, 0.5 -1 2, 0 0 -1e-07");
}

TEST(StateRecordsTest, CoordinatesApplyOnlyToAMeshOfTheSameVertexCount) {
  const CCoordinatesRecord record(0, 1, {Vector3{1, 0, 0}, Vector3{0, 1, 0}});
  std::vector<Vector3> mesh(3);
  const auto setPosition = [&](std::size_t i, const Vector3& p) { mesh[i] = p; };
  // The counts are compared before the first vertex is set: 2 recorded points against 3 vertices
  // leave even mesh[0], which has a recorded point, untouched.
  EXPECT_FALSE(record.ApplyCoordinates(mesh.size(), setPosition));
  EXPECT_EQ(mesh[0].x, 0.0);
  mesh.resize(2);
  EXPECT_TRUE(record.ApplyCoordinates(mesh.size(), setPosition));
  EXPECT_EQ(mesh[0].x, 1.0);
  EXPECT_EQ(mesh[1].y, 1.0);
}

// A visibility record holds the placement too, so when both bits are set it alone covers both
// changes. A second record would only repeat the placement.
TEST(StateRecordsTest, VisibilityAndPlacementInOneFrameMakeOneRecord) {
  const struct {
    std::uint8_t bits;
    const char* kind;  // empty: no record
    std::uint8_t left;
  } cases[] = {
      {0, "", 0},
      {kChangedPlacement, "placement", 0},
      {kChangedVisibility, "visibility", 0},
      {kChangedPlacement | kChangedVisibility, "visibility", 0},
      // Bits of other kinds are left for their recorders.
      {kChangedPlacement | kChangedMaterial, "placement", kChangedMaterial},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.bits));
    RecordedFrame frame;
    // The call clears the bits it has recorded, so it works on a copy and the table's row stays as
    // the input.
    std::uint8_t bits = c.bits;
    RecordPlacementChanges(frame, 3, kPlacement, 0, bits);
    EXPECT_EQ(bits, c.left);
    if (std::string(c.kind).empty()) {
      EXPECT_TRUE(frame.records.empty());
      continue;
    }
    ASSERT_EQ(frame.records.size(), 1u);
    const bool isVisibility = dynamic_cast<const CVisibilityRecord*>(frame.records[0].get()) != nullptr;
    EXPECT_EQ(isVisibility, std::string(c.kind) == "visibility");
    EXPECT_EQ(frame.records[0]->objectId, 3);
  }
}

}  // namespace
