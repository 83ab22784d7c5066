// The cylinder and the hollow cylinder: their polyhedral models, whose side planes must stay
// perpendicular to the faces of an elliptic section, containment (with and without a bore), the
// mended mass properties of the tube, and their VRML nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "mechanics/cylinder.h"
#include "mechanics/hollow_cylinder.h"
#include "mechanics/material.h"
#include "scene/texture.h"
#include "script/context.h"
#include "script/error.h"
#include "script/root_context.h"
#include "script/vector3_ops.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/number_values.h"
#include "tests/support/vrml_syntax.h"

namespace {

class CylinderTest : public ::testing::Test {
protected:
  static value Array(std::initializer_list<double> numbers) { return NumberArray(numbers); }
  static std::unique_ptr<CCylinder> MakeCylinder(std::initializer_list<double> size) {
    return std::make_unique<CCylinder>(ValueList{Array(size)});
  }
  static std::unique_ptr<CHollowCylinder> MakeTube(std::initializer_list<double> outer,
                                                   std::initializer_list<double> inner) {
    return std::make_unique<CHollowCylinder>(ValueList{Array(outer), Array(inner)});
  }
  static void Place(CScriptObject& body, std::initializer_list<double> position) {
    value ignored;
    body.SetPosition(ignored, Array(position), false);
  }
  void GiveMaterial(CScriptObject& body, double density) {
    value ignored;
    material_.SetDensity(ignored, value(density), false);
    body.SetMaterial(ignored, value(static_cast<CScriptObject*>(&material_)), false);
  }
  static std::vector<double> RotMass(CScriptObject& body) {
    value v;
    body.GetRotMass(v);
    std::vector<double> out;
    for (const value& element : *v.Deref().ToObject()->GetArrayValues()) out.push_back(element.Deref().ToDouble());
    return out;
  }
  static std::string Vrml(CScriptObject& body) {
    std::ostringstream out;
    ObjectIdSet written;
    body.WriteVrml(out, 0, written, body.ownerScopeId);
    return out.str();
  }
  static void Texture(CScriptObject& body, CTexture& texture, int faces) {
    value ignored;
    body.useTexture(ignored, nullptr, {value(static_cast<CScriptObject*>(&texture)), value(faces)});
  }

  CMaterial material_;
  CStartedRoot started_;
};

// Every vertex lies on the planes of its faces; every edge joins two faces that run along it in
// opposite senses, each seen from outside.
void ExpectConsistentModel(const CPolyMesh& mesh) {
  for (const MeshVertex& v : mesh.Vertices())
    for (const int f : v.faces) {
      const MeshFace& face = mesh.Faces()[static_cast<std::size_t>(f - 1)];
      EXPECT_NEAR(Vec3Dot(face.model.normal, v.model) + face.model.w, 0.0, 1e-12) << "face " << f;
    }
  for (const MeshEdge& e : mesh.Edges()) {
    ASSERT_EQ(e.faces.size(), 2u);
    const int f = *e.faces.rbegin();
    const int g = -*e.faces.begin();
    ASSERT_GT(f, 0);
    ASSERT_GT(g, 0);
    for (const int face : {f, g}) {
      EXPECT_TRUE(mesh.Vertices()[static_cast<std::size_t>(e.first)].faces.count(face)) << e.first << " " << face;
      EXPECT_TRUE(mesh.Vertices()[static_cast<std::size_t>(e.second)].faces.count(face)) << e.second << " " << face;
    }
    const Vector3 nf = mesh.Faces()[static_cast<std::size_t>(f - 1)].model.normal;
    const Vector3 ng = mesh.Faces()[static_cast<std::size_t>(g - 1)].model.normal;
    // The face filed +f runs along the edge in its own turning sense: its outward normal, the
    // edge direction and the way into the face form a right-handed triple at a convex edge, and
    // a left-handed one where two faces of a bore meet in a hollow.
    const bool hollow = mesh.Faces()[static_cast<std::size_t>(f - 1)].tag == -3 &&
                        mesh.Faces()[static_cast<std::size_t>(g - 1)].tag == -3;
    const double turn = Vec3Dot(Vec3Cross(nf, e.modelDirection), -ng);
    EXPECT_GT(hollow ? -turn : turn, 0.0) << e.first << "-" << e.second;
  }
}

// --- The polyhedral models -------------------------------------------------------------------------

TEST_F(CylinderTest, TheEllipticSideFacesHavePlanesAcrossTheirChords) {
  auto cylinder = MakeCylinder({1, 3, 4});
  const CPolyMesh& mesh = cylinder->Mesh();
  ASSERT_EQ(mesh.Vertices().size(), 64u);
  ASSERT_EQ(mesh.Faces().size(), 34u);
  ASSERT_EQ(mesh.Edges().size(), 96u);
  ExpectConsistentModel(mesh);
  // The solid is convex: every rim point is on or inside every face's plane.
  for (const MeshFace& face : mesh.Faces())
    for (const MeshVertex& v : mesh.Vertices())
      EXPECT_LE(Vec3Dot(face.model.normal, v.model) + face.model.w, 1e-12) << "face " << face.number;
  // A side face's normal is perpendicular to its rim chord, and points away from the axis.
  for (int e = 1; e <= CCylinder::kSegments; ++e) {
    const MeshFace& face = mesh.Faces()[static_cast<std::size_t>(e - 1)];
    const Vector3 a = mesh.Vertices()[static_cast<std::size_t>(2 * (e - 1))].model;
    const Vector3 b = mesh.Vertices()[static_cast<std::size_t>(2 * (e % CCylinder::kSegments))].model;
    EXPECT_NEAR(Vec3Dot(face.model.normal, b - a), 0.0, 1e-12) << e;
    EXPECT_NEAR(Vec3Length(face.model.normal), 1.0, 1e-15);
    EXPECT_GT(Vec3Dot(face.model.normal, a + b), 0.0);
  }
}

TEST_F(CylinderTest, TheTubesOuterAndBoreFacesHavePlanesAcrossTheirChords) {
  // A bore as long as the tube: the end rings are flat.
  auto tube = MakeTube({2, 5, 4}, {1.5, 0.5, 4});
  const CPolyMesh& mesh = tube->Mesh();
  constexpr int n = CHollowCylinder::kSegments;
  ASSERT_EQ(mesh.Vertices().size(), 4u * n);
  ASSERT_EQ(mesh.Faces().size(), 2u * n + 2);
  ASSERT_EQ(mesh.Edges().size(), 6u * n);
  ExpectConsistentModel(mesh);
  for (int e = 1; e <= n; ++e) {
    const std::size_t first = 4 * static_cast<std::size_t>(e - 1);
    const std::size_t next = 4 * static_cast<std::size_t>(e % n);
    const MeshFace& outer = mesh.Faces()[static_cast<std::size_t>(e - 1)];
    const MeshFace& bore = mesh.Faces()[static_cast<std::size_t>(n + e - 1)];
    EXPECT_EQ(outer.tag, -2);
    EXPECT_EQ(bore.tag, -3);
    const Vector3 o = mesh.Vertices()[next].model - mesh.Vertices()[first].model;
    const Vector3 i = mesh.Vertices()[next + 2].model - mesh.Vertices()[first + 2].model;
    EXPECT_NEAR(Vec3Dot(outer.model.normal, o), 0.0, 1e-12) << e;
    EXPECT_NEAR(Vec3Dot(bore.model.normal, i), 0.0, 1e-12) << e;
    // The bore's faces look towards the axis.
    EXPECT_LT(Vec3Dot(bore.model.normal, mesh.Vertices()[first + 2].model), 0.0);
  }
}

// --- Containment -----------------------------------------------------------------------------------

TEST_F(CylinderTest, ATurnedCylinderContainsItsEllipticSectionBetweenItsCaps) {
  auto cylinder = MakeCylinder({1, 2, 4});
  Place(*cylinder, {1, 2, 3});
  cylinder->RotateEuler(0.3, 0.5, 0.7);
  const Matrix4 world = *cylinder->GetWorldMatrix();
  const auto at = [&](double x, double y, double z) { return Vec3TransformPoint(Vector3{x, y, z}, world); };
  EXPECT_TRUE(cylinder->ContainsWorldPoint(at(0, 1.9, 1.9), nullptr));
  EXPECT_FALSE(cylinder->ContainsWorldPoint(at(0.9, 1.9, 0), nullptr)) << "outside the ellipse";
  EXPECT_FALSE(cylinder->ContainsWorldPoint(at(0, 0, 2.1), nullptr)) << "above the top";
  // On a cap only the section counts, whatever the height.
  const MeshFace& top = cylinder->Mesh().Faces().back();
  EXPECT_TRUE(cylinder->ContainsWorldPoint(at(0.5, 0.5, 7), &top));
  EXPECT_FALSE(cylinder->ContainsWorldPoint(at(0.9, 1.9, 2), &top));
}

TEST_F(CylinderTest, TheTubeContainsItsWallButNotItsBore) {
  auto tube = MakeTube({2, 2, 4}, {1, 1, 4});
  EXPECT_FALSE(tube->ContainsWorldPoint(Vector3{0, 0, 0}, nullptr)) << "in the bore";
  EXPECT_TRUE(tube->ContainsWorldPoint(Vector3{1.5, 0, 1}, nullptr)) << "half way through the wall";
  EXPECT_FALSE(tube->ContainsWorldPoint(Vector3{2.5, 0, 1}, nullptr));
  EXPECT_FALSE(tube->ContainsWorldPoint(Vector3{1.5, 0, 2.5}, nullptr));
  // On a bore face: within the bore's section and height.
  const MeshFace& bore = tube->Mesh().Faces()[CHollowCylinder::kSegments];
  EXPECT_TRUE(tube->ContainsWorldPoint(Vector3{0.5, 0, 1}, &bore));
  EXPECT_FALSE(tube->ContainsWorldPoint(Vector3{1.5, 0, 1}, &bore));
}

TEST_F(CylinderTest, ATubeWithoutABoreIsSolidRightToItsAxis) {
  // Made without arguments: outer (1, 1, 1), no bore, whose section would divide by zero.
  CHollowCylinder tube(ValueList{});
  EXPECT_TRUE(tube.ContainsWorldPoint(Vector3{0, 0, 0}, nullptr));
  EXPECT_TRUE(tube.ContainsWorldPoint(Vector3{0.5, 0, 0.4}, nullptr));
  EXPECT_TRUE(tube.ContainsWorldPoint(Vector3{0, 0, 0}, &tube.Mesh().Faces()[2 * CHollowCylinder::kSegments]));
  EXPECT_FALSE(tube.ContainsWorldPoint(Vector3{0, 0, 0}, &tube.Mesh().Faces()[CHollowCylinder::kSegments]))
      << "there is no bore face to be on";
  EXPECT_FALSE(tube.ContainsWorldPoint(Vector3{0, 0, 0.6}, nullptr));
}

// --- Construction and mass -------------------------------------------------------------------------

TEST_F(CylinderTest, ATubeNeedsBothVectorsOrNeither) {
  const auto message = [](const ValueList& args) {
    try {
      CHollowCylinder tube(args);
    } catch (const CError& e) {
      // The message without the place, which only a running script has.
      const std::wstring text = e.GetMessage();
      return text.substr(std::min(text.find(L"E1"), text.size()));
    }
    return std::wstring();
  };
  EXPECT_EQ(message({Array({2, 2, 4})}), L"E112: HollowCylinder: argument 2 should be an 3 element vector");
  EXPECT_EQ(message({Array({2, 2, 4}), value(3)}), L"E112: HollowCylinder: argument 2 should be an 3 element vector");
  EXPECT_EQ(message({value(3), Array({2, 2, 4})}), L"E112: HollowCylinder: argument 1 should be an 3 element vector");
  EXPECT_EQ(message({}), L"");
}

TEST_F(CylinderTest, TheTubesInertiaIsTheOuterSolidsLessTheBores) {
  // An elliptic tube with a shorter bore: each solid's tensor with its own mass.
  auto tube = MakeTube({2, 3, 4}, {1, 0.5, 2});
  GiveMaterial(*tube, 2.0);
  const double mo = 2.0 * std::numbers::pi * 2 * 3 * 4;
  const double mi = 2.0 * std::numbers::pi * 1 * 0.5 * 2;
  value mass;
  EXPECT_NEAR(tube->GetMass(mass).ToDouble(), mo - mi, 1e-9);
  const std::vector<double> i = RotMass(*tube);
  EXPECT_NEAR(i[0], (mo * (3 * 9 + 16) - mi * (3 * 0.25 + 4)) / 12, 1e-9);
  EXPECT_NEAR(i[1], (mo * (3 * 4 + 16) - mi * (3 * 1 + 4)) / 12, 1e-9);
  EXPECT_NEAR(i[2], (mo * (4 + 9) - mi * (1 + 0.25)) / 4, 1e-9);
  // A new size is new mass properties; the bore stays.
  tube->SetSizeVector(Vector3{2, 3, 2});
  EXPECT_NEAR(tube->GetMass(mass).ToDouble(), 2.0 * std::numbers::pi * (2 * 3 * 2 - 1 * 0.5 * 2), 1e-9);
  EXPECT_EQ(tube->InnerHalfExtents().z, 1.0);
  // The bounds reach the bore's ends even where they stand out of the tube.
  auto longBore = MakeTube({2, 2, 2}, {1, 1, 6});
  EXPECT_EQ(longBore->GetLocalBounds().max.z, 3.0);
  EXPECT_EQ(longBore->GetLocalBounds().max.x, 2.0);
}

// --- VRML ------------------------------------------------------------------------------------------

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(CylinderTest, ACylinderIsOneVrmlShapeUnlessItsPartsDifferInTexture) {
  CTexture wood(L"/nonexistent/wood.bmp", L"wood.bmp");
  auto plain = MakeCylinder({1, 2, 4});
  std::string vrml = Vrml(*plain);
  EXPECT_NE(vrml.find("\t\t\t\t\tgeometry Cylinder { \n\t\t\t\t\t\theight 4\n\t\t\t\t\t\tradius 1\n\t\t\t\t\t}\n"),
            std::string::npos)
      << vrml;
  EXPECT_EQ(Count(vrml, "Shape {"), 1);
  // One texture on every part: still one shape.
  auto all = MakeCylinder({1, 2, 4});
  value ignored;
  all->useTexture(ignored, nullptr, {value(static_cast<CScriptObject*>(&wood))});
  vrml = Vrml(*all);
  EXPECT_EQ(Count(vrml, "Shape {"), 1);
  EXPECT_EQ(Count(vrml, "url \"wood.bmp\""), 1);
  EXPECT_EQ(CheckVrmlSyntax("#VRML V2.0 utf8\n" + vrml), "");
  // The side alone: three shapes, each with the other two surfaces turned off.
  auto side = MakeCylinder({1, 2, 4});
  Texture(*side, wood, 1);
  vrml = Vrml(*side);
  EXPECT_EQ(Count(vrml, "Shape {"), 3);
  EXPECT_EQ(Count(vrml, "side FALSE"), 2);
  EXPECT_EQ(Count(vrml, "top FALSE"), 2);
  EXPECT_EQ(Count(vrml, "bottom FALSE"), 2);
  EXPECT_EQ(Count(vrml, "url \"wood.bmp\""), 1);
  EXPECT_EQ(CheckVrmlSyntax("#VRML V2.0 utf8\n" + vrml), "");
  // The inner side's texture is never drawn but makes the parts differ.
  auto inner = MakeCylinder({1, 2, 4});
  Texture(*inner, wood, 2);
  EXPECT_EQ(Count(Vrml(*inner), "Shape {"), 3);
  // Invisible: nothing.
  value hidden;
  inner->SetVisible(hidden, value(0), false);
  EXPECT_EQ(Vrml(*inner), "");
}

struct FaceSet {
  std::vector<int> indexes;
  std::vector<Vector3> points;
};

std::vector<FaceSet> ParseFaceSets(const std::string& vrml) {
  std::vector<FaceSet> sets;
  const std::regex point(R"((-?[0-9.e+-]+) (-?[0-9.e+-]+) (-?[0-9.e+-]+))");
  const std::regex number(R"(-?[0-9]+)");
  std::istringstream lines(vrml);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("geometry IndexedFaceSet") != std::string::npos) sets.emplace_back();
    if (line.find("coordIndex [") != std::string::npos) {
      std::string rest = line.substr(line.find('['));
      for (std::smatch m; std::regex_search(rest, m, number); rest = m.suffix())
        if (m.str() != "-1") sets.back().indexes.push_back(std::stoi(m.str()));
    }
    const auto at = line.find("coord Coordinate { point [");
    if (at == std::string::npos) continue;
    std::string rest = line.substr(at);
    for (std::smatch m; std::regex_search(rest, m, point); rest = m.suffix())
      sets.back().points.push_back(Vector3{std::stod(m[1]), std::stod(m[2]), std::stod(m[3])});
  }
  return sets;
}

TEST_F(CylinderTest, EveryTriangleOfTheTubesFaceSetsFacesOutOfTheWall) {
  CTexture wood(L"/nonexistent/wood.bmp", L"wood.bmp");
  auto tube = MakeTube({2, 2, 4}, {1, 1, 2});
  Texture(*tube, wood, 4);
  const std::string vrml = Vrml(*tube);
  EXPECT_EQ(CheckVrmlSyntax("#VRML V2.0 utf8\n" + vrml), "");
  EXPECT_EQ(Count(vrml, "url \"wood.bmp\""), 1);
  const std::vector<FaceSet> sets = ParseFaceSets(vrml);
  ASSERT_EQ(sets.size(), 4u);
  for (int part = 0; part < 4; ++part) {
    SCOPED_TRACE(part);
    const FaceSet& set = sets[static_cast<std::size_t>(part)];
    ASSERT_EQ(set.points.size(), 2u * CHollowCylinder::kSegments + 2);
    ASSERT_EQ(set.indexes.size(), 3u * 2 * CHollowCylinder::kSegments);
    for (std::size_t t = 0; t + 2 < set.indexes.size(); t += 3) {
      const Vector3 a = set.points[static_cast<std::size_t>(set.indexes[t])];
      const Vector3 b = set.points[static_cast<std::size_t>(set.indexes[t + 1])];
      const Vector3 c = set.points[static_cast<std::size_t>(set.indexes[t + 2])];
      // Counter-clockwise seen from outside, in VRML's frame (the local z negated).
      const Vector3 normal = Vec3Cross(b - a, c - a);
      const Vector3 centre = (a + b + c) * (1.0 / 3.0);
      const Vector3 radial{centre.x, centre.y, 0.0};
      const Vector3 outward = part == 0   ? radial
                              : part == 1 ? -radial
                              : part == 2 ? Vector3{0, 0, -1}
                                          : Vector3{0, 0, 1};
      EXPECT_GT(Vec3Dot(normal, outward), 0.0) << "triangle " << t / 3;
    }
  }
}

}  // namespace
