/*
 * Turns a SceneLayout into the text of a script that builds the scene, and gives the same geometry
 * and joint constants as plain functions for code that builds it directly. SceneScript picks the
 * grid or the chain builder, then appends the simulator settings and EndState, which rely on the
 * n, bodies and LinkError that both builders define. Grid positions and link centres are worked
 * out twice, in script text and in GridPoint and LinkCentre, so a change to one formula must be
 * made in the other too. Nothing here keeps state between calls.
 */
#include "bench/sim_scene.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace sim_bench {

namespace {

// A number as the script reads it back exactly, in its shortest such form.
std::wstring Num(double x) {
  // Fifteen digits keep 0.1 as "0.1"; a sum such as 0.1 + 0.2 would read back as 0.3, so it falls
  // through to 17 digits, which are enough for any finite double.
  wchar_t text[40];
  std::swprintf(text, 40, L"%.15g", x);
  if (std::wcstod(text, nullptr) != x) std::swprintf(text, 40, L"%.17g", x);
  return text;
}

std::wstring Vec(const Vector3& v) { return L"{" + Num(v.x) + L", " + Num(v.y) + L", " + Num(v.z) + L"}"; }

// Rounds up, so a part-filled layer counts: 250 bodies give 349 / 100 = 3, and 0 bodies give 0.
int Layers(int count) { return (count + kPerLayer - 1) / kPerLayer; }

std::wstring BoxCall(const StaticBox& box) { return L"Box(" + Vec(box.size) + L", " + Vec(box.centre) + L")"; }

// The floor, four walls around the 10 x 10 rows and the bodies, all of one material.
std::wstring GridScript(const SceneLayout& layout) {
  const std::vector<StaticBox> fixed = StaticBoxes(layout.count);
  // The call is left open after its size argument; the loop in the script adds the position and
  // the closing bracket.
  const std::wstring body = layout.shape == Shape::kSpheres ? L"Sphere(" + Num(kRadius) + L", "
                                                          : L"Box(" + Vec({kEdge, kEdge, kEdge}) + L", ";
  // The script's floor() stands in for the integer division of GridPoint, and the scene test
  // compares the two positions for exact equality.
  return L"var m = Material(" + Num(kDensity) + L", " + Num(kSpringConstant) + L", " + Num(kDampingRatio) + L", " +
         Num(kFriction) + L");\n"
         L"var ground = " + BoxCall(fixed[0]) + L";\n"
         L"ground.static = 1;\n"
         L"ground.material = m;\n"
         L"var walls = {" + BoxCall(fixed[1]) + L", " + BoxCall(fixed[2]) + L", " + BoxCall(fixed[3]) + L", " +
         BoxCall(fixed[4]) + L"};\n"
         L"for (var w = 0; w < 4; w++) { walls[w].static = 1; walls[w].material = m; }\n"
         L"var n = " + std::to_wstring(layout.count) + L";\n"
         L"var bodies = {};\n"
         L"for (var i = 0; i < n; i++) {\n"
         L"  var b = " + body + L"{(i % 10) * " + Num(kSpacing) + L", " + Num(kFirstLayer) + L" + floor(i / " + std::to_wstring(kPerLayer) + L") * " +
         Num(kSpacing) + L", (floor(i / 10) % 10) * " + Num(kSpacing) + L"});\n"
         L"  b.material = m;\n"
         L"  bodies.append(b);\n"
         L"}\n"
         L"function LinkError() { return 0; };\n";
}

// Links along +x from the pivot; joint i holds link i's left end to link i-1's right end (to the
// fixed anchor for i = 0). Links and anchor never collide: ODE's chain has no contacts either.
std::wstring ChainScript(const SceneLayout& layout) {
  const double half = kLinkLength / 2;
  // LinkError starts with the first link's left end against the anchor's centre, so its loop over
  // neighbouring links begins at 1. It reads bodies[0] unconditionally: the chain needs at least
  // one link.
  return L"var anchor = Box({0.04, 0.04, 0.04}, {0, " + Num(kPivotHeight) + L", 0});\n"
         L"anchor.static = 1;\n"
         L"anchor.detectCollision = 0;\n"
         L"var lm = Material(" + Num(kDensity) + L");\n"
         L"var n = " + std::to_wstring(layout.count) + L";\n"
         L"var bodies = {};\n"
         L"var joints = {};\n"
         L"for (var i = 0; i < n; i++) {\n"
         L"  var link = Box(" + Vec({kLinkLength, kLinkWidth, kLinkWidth}) + L", {(i + 0.5) * " + Num(kLinkLength) +
         L", " + Num(kPivotHeight) + L", 0});\n"
         L"  link.material = lm;\n"
         L"  link.detectCollision = 0;\n"
         // Size z 0: the held point is the joint's own position.
         L"  var joint = PointJoint({0.02, 0.02, 0}, {i * " + Num(kLinkLength) + L", " + Num(kPivotHeight) + L", 0});\n"
         L"  joint.strength = {" + Num(JointStiffness(layout)) + L", " + Num(JointDamping(layout)) + L", 0};\n"
         L"  if (i == 0) joint.attach(anchor, link); else joint.attach(bodies[i - 1], link);\n"
         L"  bodies.append(link);\n"
         L"  joints.append(joint);\n"
         L"}\n"
         L"function LinkError() {\n"
         L"  var e = norm(bodies[0].LtoS({" + Num(-half) + L", 0, 0}) - anchor.position);\n"
         L"  for (var j = 1; j < n; j++)\n"
         L"    e = max(e, norm(bodies[j - 1].LtoS({" + Num(half) + L", 0, 0}) - bodies[j].LtoS({" + Num(-half) +
         L", 0, 0})));\n"
         L"  return e;\n"
         L"};\n";
}

}  // namespace

// The grid tests use these words as parameter names, where googletest accepts only letters, digits
// and underscores.
const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::kSpheres: return "spheres";
    case Shape::kBoxes: return "boxes";
    case Shape::kChain: return "chain";
  }
  return "?";
}

// Body 234 has column 4, row 23 % 10 = 3 and layer 2, which gives about {1.2, 1.1, 0.9}.
Vector3 GridPoint(int i) {
  return Vector3{(i % 10) * kSpacing, kFirstLayer + (i / kPerLayer) * kSpacing, ((i / 10) % 10) * kSpacing};
}

double HalfHeight(Shape shape) {
  switch (shape) {
    case Shape::kSpheres: return kRadius;
    case Shape::kBoxes: return kEdge / 2;
    case Shape::kChain: return kLinkWidth / 2;
  }
  return 0.0;
}

double WallHeight(int count) {
  // kEdge / 2 serves spheres as well, since kRadius has the same value. For 250 bodies the top is
  // 0.5 + 2 * 0.3 + 0.1 = 1.2 m, so the 20 m minimum applies; it gives way from 33 layers on.
  const double top = kFirstLayer + (Layers(count) - 1) * kSpacing + kEdge / 2;
  return std::max(20.0, top + 10.0);
}

std::vector<StaticBox> StaticBoxes(int count) {
  const double h = WallHeight(count);
  const double span = 9 * kSpacing;                   // m, first row to last
  const double mid = span / 2;                        // m, the grid's middle along x and z
  // 2.7 + 0.5 + 0.2 = 3.4 m, twice the offset below: each wall ends at the centre plane of its
  // neighbours, so they overlap at the corners and leave no gap.
  const double length = span + 2 * kWallGap + kWallThickness;
  const double offset = span / 2 + kWallGap + kWallThickness / 2;  // m, middle to a wall's centre
  const Vector3 alongZ{kWallThickness, h, length};
  const Vector3 alongX{length, h, kWallThickness};
  // GridScript indexes this order, floor first. The floor's centre at -0.5 puts its top at y = 0,
  // where the walls stand.
  return {{{kFloorSize, 1.0, kFloorSize}, {0.0, -0.5, 0.0}},
          {alongZ, {mid - offset, h / 2, mid}},
          {alongZ, {mid + offset, h / 2, mid}},
          {alongX, {mid, h / 2, mid - offset}},
          {alongX, {mid, h / 2, mid + offset}}};
}

double JointStiffness(const SceneLayout& layout) {
  return layout.jointStiffness > 0 ? layout.jointStiffness : kJointStiffness;
}

// Follows an overridden stiffness, so the damping ratio stays the same. With the default, a link
// of 0.04 kg gives 0.2 * sqrt(5e4 * 0.04), about 8.9 N s/m.
double JointDamping(const SceneLayout& layout) {
  const double linkMass = kDensity * kLinkLength * kLinkWidth * kLinkWidth;  // kg
  return kJointDampingRatio * 2 * std::sqrt(JointStiffness(layout) * linkMass);
}

Vector3 LinkCentre(int i) { return Vector3{(i + 0.5) * kLinkLength, kPivotHeight, 0.0}; }

std::wstring SceneScript(const SceneLayout& layout, const wchar_t* method) {
  // The method goes in unquoted, as an identifier the script must know.
  return (layout.shape == Shape::kChain ? ChainScript(layout) : GridScript(layout)) +
         L"simulator.method = " + method + L";\n"
         L"simulator.stepsize = " + Num(kStep) + L";\n"
         L"function EndState() {\n"
         L"  var mean = 0; var lowest = 1e300;\n"
         L"  for (var j = 0; j < n; j++) {\n"
         L"    var y = bodies[j].position[1];\n"
         L"    mean = mean + y / n;\n"
         L"    lowest = min(lowest, y);\n"
         L"  }\n"
         L"  return {mean, lowest, LinkError()};\n"
         L"};\n";
}

}  // namespace sim_bench
