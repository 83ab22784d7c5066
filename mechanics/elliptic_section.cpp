// Angles, section points, side-face planes and edges of the cylinder shapes.
#include "mechanics/elliptic_section.h"

#include <cmath>
#include <numbers>

#include "script/vector3_ops.h"

namespace elliptic_section {

namespace {

// A whole turn as the single-precision constant the drawn vertices are made with.
constexpr float kTwoPi = 6.2831855f;
// Shorter edges keep their unnormalised direction.
constexpr double kShortestEdge = 1e-32;

}  // namespace

float Angle(int k, int n) { return static_cast<float>(k) * kTwoPi / static_cast<float>(n); }

double MiddleAngle(int e, int n) {
  // The last segment ends at the first point, angle 0, which is a whole turn on.
  const double end = e == n ? 2.0 * std::numbers::pi : static_cast<double>(Angle(e, n));
  return 0.5 * (static_cast<double>(Angle(e - 1, n)) + end);
}

Vector3 Point(double a, double b, float theta, double z) {
  const double t = theta;
  return {a * std::sin(t), b * std::cos(t), z};
}

Vector3 SideNormal(double a, double b, double thetaMiddle) {
  // The chord from angle m - d to m + d runs along (a cos m, -b sin m); (b sin m, a cos m) is
  // across it. The gradient of the ellipse, (sin m / a, cos m / b), is not, unless a = b.
  const Vector3 n{b * std::sin(thetaMiddle), a * std::cos(thetaMiddle), 0.0};
  const double length = Vec3Length(n);
  return length > 0.0 ? n * (1.0 / length) : n;
}

void AppendEdge(CPolyMesh& mesh, int first, int second, int ref1, int ref2) {
  const Vector3 start = mesh.Vertices()[static_cast<std::size_t>(first)].model;
  const Vector3 d = mesh.Vertices()[static_cast<std::size_t>(second)].model - start;
  const double length = Vec3Length(d);
  mesh.AppendEdge(length > kShortestEdge ? d * (1.0 / length) : d, start, length, first, second, ref1, ref2);
}

void SetFace(MeshFace& face, const Vector3& normal, const Vector3& through, int tag, int number) {
  face.model.normal = normal;
  face.model.w = -Vec3Dot(normal, through);
  face.world = face.model;
  face.tag = tag;
  face.number = number;
}

}  // namespace elliptic_section
