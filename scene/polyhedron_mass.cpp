// Volume, centre of mass and inertia of a polyhedron for density 1, by Mirtich's exact
// integration ("Fast and Accurate Computation of Polyhedral Mass Properties", 1996): the volume
// integrals become surface integrals over the faces (divergence theorem), and each face integral
// becomes a line integral around the face's projection onto a coordinate plane (Green's theorem).
#include <algorithm>
#include <cmath>

#include "scene/polyhedron.h"
#include "script/vector3_ops.h"

namespace {

// The integrals over the solid: T0 the volume, T1 of x, y, z, T2 of x², y², z², TP of xy, yz, zx.
struct VolumeIntegrals {
  double t0 = 0.0;
  Vector3 t1, t2, tp;
};

// Line integrals around the face's projection onto the a-b plane.
struct ProjectionIntegrals {
  double p1 = 0, pa = 0, pb = 0, paa = 0, pab = 0, pbb = 0, paaa = 0, paab = 0, pabb = 0, pbbb = 0;
};

// The projection plane of a face: c is the axis of the normal's largest component (on a tie the
// later axis), a and b follow it cyclically.
struct ProjectionAxes {
  int a, b, c;
};

ProjectionAxes ChooseAxes(const Vector3& n) {
  const double nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
  const int c = (nx > ny && nx > nz) ? 0 : (ny > nz ? 1 : 2);
  const int a = (c + 1) % 3;
  return {a, (a + 1) % 3, c};
}

ProjectionIntegrals Project(const MeshFace& face, const std::vector<MeshVertex>& vertices, const ProjectionAxes& axes) {
  ProjectionIntegrals p;
  const std::size_t count = face.corners.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Vector3& v0 = vertices[face.corners[i].vertex].model;
    const Vector3& v1 = vertices[face.corners[(i + 1) % count].vertex].model;
    const double a0 = Vec3Component(v0, axes.a), b0 = Vec3Component(v0, axes.b);
    const double a1 = Vec3Component(v1, axes.a), b1 = Vec3Component(v1, axes.b);
    const double da = a1 - a0, db = b1 - b0;
    const double a0_2 = a0 * a0, a0_3 = a0_2 * a0, a0_4 = a0_3 * a0;
    const double b0_2 = b0 * b0, b0_3 = b0_2 * b0, b0_4 = b0_3 * b0;
    const double a1_2 = a1 * a1, a1_3 = a1_2 * a1;
    const double b1_2 = b1 * b1, b1_3 = b1_2 * b1;

    const double c1 = a1 + a0;
    const double ca = a1 * c1 + a0_2, caa = a1 * ca + a0_3, caaa = a1 * caa + a0_4;
    const double cb = b1 * (b1 + b0) + b0_2, cbb = b1 * cb + b0_3, cbbb = b1 * cbb + b0_4;
    const double cab = 3 * a1_2 + 2 * a1 * a0 + a0_2, kab = a1_2 + 2 * a1 * a0 + 3 * a0_2;
    const double caab = a0 * cab + 4 * a1_3, kaab = a1 * kab + 4 * a0_3;
    const double cabb = 4 * b1_3 + 3 * b1_2 * b0 + 2 * b1 * b0_2 + b0_3;
    const double kabb = b1_3 + 2 * b1_2 * b0 + 3 * b1 * b0_2 + 4 * b0_3;

    p.p1 += db * c1;
    p.pa += db * ca;
    p.paa += db * caa;
    p.paaa += db * caaa;
    p.pb += da * cb;
    p.pbb += da * cbb;
    p.pbbb += da * cbbb;
    p.pab += db * (b1 * cab + b0 * kab);
    p.paab += db * (b1 * caab + b0 * kaab);
    p.pabb += da * (a1 * cabb + a0 * kabb);
  }
  p.p1 /= 2.0;
  p.pa /= 6.0;
  p.paa /= 12.0;
  p.paaa /= 20.0;
  p.pb /= -6.0;
  p.pbb /= -12.0;
  p.pbbb /= -20.0;
  p.pab /= 24.0;
  p.paab /= 60.0;
  p.pabb /= -60.0;
  return p;
}

// Adds one face's surface integrals, weighted by its normal, to the volume integrals.
void AddFaceIntegrals(VolumeIntegrals& t, const MeshFace& face, const std::vector<MeshVertex>& vertices) {
  const Vector3& n = face.model.normal;
  const ProjectionAxes axes = ChooseAxes(n);
  const ProjectionIntegrals p = Project(face, vertices, axes);
  const double w = face.model.w;
  const double na = Vec3Component(n, axes.a), nb = Vec3Component(n, axes.b), nc = Vec3Component(n, axes.c);
  const double k1 = 1.0 / nc, k2 = k1 * k1, k3 = k2 * k1, k4 = k3 * k1;

  const double fa = k1 * p.pa;
  const double fb = k1 * p.pb;
  const double fc = -k2 * (na * p.pa + nb * p.pb + w * p.p1);
  const double faa = k1 * p.paa;
  const double fbb = k1 * p.pbb;
  const double fcc =
      k3 * (na * na * p.paa + 2 * na * nb * p.pab + nb * nb * p.pbb + w * (2 * (na * p.pa + nb * p.pb) + w * p.p1));
  const double faaa = k1 * p.paaa;
  const double fbbb = k1 * p.pbbb;
  const double fccc =
      -k4 * (na * na * na * p.paaa + 3 * na * na * nb * p.paab + 3 * na * nb * nb * p.pabb + nb * nb * nb * p.pbbb +
             3 * w * (na * na * p.paa + 2 * na * nb * p.pab + nb * nb * p.pbb) +
             w * w * (3 * (na * p.pa + nb * p.pb) + w * p.p1));
  const double faab = k1 * p.paab;
  const double fbbc = -k2 * (na * p.pabb + nb * p.pbbb + w * p.pbb);
  const double fcca = k3 * (na * na * p.paaa + 2 * na * nb * p.paab + nb * nb * p.pabb +
                            w * (2 * (na * p.paa + nb * p.pab) + w * p.pa));

  // The volume from the x component: the face integral of x along whichever axis x is.
  t.t0 += n.x * (axes.a == 0 ? fa : (axes.b == 0 ? fb : fc));
  Vec3Component(t.t1, axes.a) += na * faa;
  Vec3Component(t.t1, axes.b) += nb * fbb;
  Vec3Component(t.t1, axes.c) += nc * fcc;
  Vec3Component(t.t2, axes.a) += na * faaa;
  Vec3Component(t.t2, axes.b) += nb * fbbb;
  Vec3Component(t.t2, axes.c) += nc * fccc;
  Vec3Component(t.tp, axes.a) += na * faab;
  Vec3Component(t.tp, axes.b) += nb * fbbc;
  Vec3Component(t.tp, axes.c) += nc * fcca;
}

VolumeIntegrals Integrate(const std::vector<MeshFace>& faces, const std::vector<MeshVertex>& vertices) {
  VolumeIntegrals t;
  for (const MeshFace& face : faces) {
    if (!face.degenerate) AddFaceIntegrals(t, face, vertices);
  }
  t.t1 = t.t1 * 0.5;
  t.t2 = t.t2 * (1.0 / 3.0);
  t.tp = t.tp * 0.5;
  return t;
}

}  // namespace

void CPolyhedron::ComputeMassProperties() {
  if (computed_) return;
  ClearMassResults();

  // An inside-out surface integrates to a negative volume: turn it outward when that helps.
  VolumeIntegrals t = Integrate(faces_, vertices_);
  if (t.t0 < 0.0) {
    FlipAllFaces();
    const VolumeIntegrals flipped = Integrate(faces_, vertices_);
    if (flipped.t0 > 0.0) {
      t = flipped;
    } else {
      FlipAllFaces();
    }
  }

  for (int i = 0; i < surfaceVertexCount_ && i < static_cast<int>(vertices_.size()); ++i) {
    BoundingBoxExtend(boundingBox_, vertices_[i].model);
  }
  if (t.t0 > 0.0) {
    centre_ = t.t1 * (1.0 / t.t0);
    if (BoundingBoxContains(centre_, boundingBox_)) {
      StoreMassResults(t.t0, t.t2, t.tp);
      return;
    }
  }
  // Open, inside-out or flat: no volume, and the box stands in for the sphere.
  centre_ = (boundingBox_.min + boundingBox_.max) * 0.5;
  radius_ = Vec3Length(boundingBox_.max - centre_);
}

void CPolyhedron::ClearMassResults() {
  computed_ = true;
  BoundingBoxSetEmpty(boundingBox_);
  std::fill(std::begin(massProperties_), std::end(massProperties_), 0.0);
  volume_ = 0.0;
  centre_ = {};
  radius_ = 0.0;
}

void CPolyhedron::StoreMassResults(double t0, const Vector3& t2, const Vector3& tp) {
  const double m = t0;
  const Vector3& c = centre_;
  volume_ = t0;
  // The tensor about the origin (products negated), then moved to the centre of mass.
  massProperties_[0] = m;
  massProperties_[1] = t2.y + t2.z - m * (c.y * c.y + c.z * c.z);
  massProperties_[2] = t2.z + t2.x - m * (c.x * c.x + c.z * c.z);
  massProperties_[3] = t2.x + t2.y - m * (c.x * c.x + c.y * c.y);
  massProperties_[4] = -tp.x + m * c.x * c.y;
  massProperties_[5] = -tp.z + m * c.x * c.z;
  massProperties_[6] = -tp.y + m * c.y * c.z;
  radius_ = 0.0;
  for (int i = 0; i < surfaceVertexCount_ && i < static_cast<int>(vertices_.size()); ++i) {
    radius_ = std::max(radius_, Vec3Length(vertices_[i].model - c));
  }
}
