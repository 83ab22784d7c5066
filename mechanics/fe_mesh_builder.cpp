#include "mechanics/fe_mesh_builder.h"

#define TETLIBRARY
#include <tetgen.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "scene/poly_mesh.h"
#include "script/main_frame.h"
#include "script/messages.h"
#include "script/vector3_ops.h"

namespace {

// The library's failure code for exhausted memory.
constexpr int kOutOfMemory = 1;
// The name under which the mesh's warnings appear.
constexpr wchar_t kMeshName[] = L"triangulize";
// Tetrahedra per maxVolume of the body's volume in a fine mesh (measured 2.0 to 2.5).
constexpr double kTetrahedraPerVolumeLimit = 2.5;
// Tetrahedra per cube of the thinnest extent when the quality bound alone refines: slabs and
// rods are filled with tetrahedra about as wide as they are thin (measured 1.7 to 3.2).
constexpr double kTetrahedraPerThinCube = 3.5;

// The smallest box around the points and their largest absolute coordinate (m).
struct Bounds {
  Vector3 low{0, 0, 0};
  Vector3 high{0, 0, 0};
  double reach = 0.0;
  bool finite = true;
};

Bounds BoundsOf(const std::vector<MeshVertex>& vertices) {
  Bounds b;
  if (!vertices.empty()) b.low = b.high = vertices.front().model;
  for (const MeshVertex& v : vertices) {
    const Vector3& p = v.model;
    b.finite = b.finite && Vec3IsFinite(p);
    for (int i = 0; i < 3; ++i) {
      Vec3Component(b.low, i) = std::min(Vec3Component(b.low, i), Vec3Component(p, i));
      Vec3Component(b.high, i) = std::max(Vec3Component(b.high, i), Vec3Component(p, i));
      b.reach = std::max(b.reach, std::abs(Vec3Component(p, i)));
    }
  }
  return b;
}

double Smallest(const Vector3& v) { return std::min({v.x, v.y, v.z}); }
double Largest(const Vector3& v) { return std::max({v.x, v.y, v.z}); }

Vector3 PointOf(const tetgenio& out, int index) {
  const REAL* p = out.pointlist + 3 * static_cast<std::size_t>(index);
  return Vector3{p[0], p[1], p[2]};
}

// The corner of tetrahedron t that is not one of the face's three points; -1 when the
// tetrahedron does not hold the face.
int OppositeCorner(const tetgenio& out, int t, const int (&face)[3]) {
  if (t < 0 || t >= out.numberoftetrahedra) return -1;
  const int* corners = out.tetrahedronlist + static_cast<std::size_t>(out.numberofcorners) * t;
  int opposite = -1, shared = 0;
  for (int k = 0; k < 4; ++k) {
    const int c = corners[k] - out.firstnumber;
    if (c == face[0] || c == face[1] || c == face[2])
      ++shared;
    else
      opposite = c;
  }
  return shared == 3 ? opposite : -1;
}

// Turns the boundary face so that its normal points away from the tetrahedron behind it, which
// makes every face of the surface point outwards whatever order the library wrote it in. The
// library marks the outside of a boundary face inconsistently (-1 or 0), so each of the two
// entries is taken only when its tetrahedron holds the face.
void OrientOutward(const tetgenio& out, int f, int (&face)[3]) {
  int inner = -1;
  for (int side = 0; side < 2 && inner < 0 && out.adjtetlist; ++side)
    inner = OppositeCorner(out, out.adjtetlist[2 * f + side] - out.firstnumber, face);
  if (inner < 0) return;
  const Vector3 a = PointOf(out, face[0]);
  const Vector3 normal = Vec3Cross(PointOf(out, face[1]) - a, PointOf(out, face[2]) - a);
  if (Vec3Dot(normal, PointOf(out, inner) - a) > 0.0) std::swap(face[1], face[2]);
}

}  // namespace

void CFEMeshBuilder::RunLibrary(tetgenbehavior& switches, tetgenio& in, tetgenio& out) {
  tetrahedralize(&switches, &in, &out);
}

CFEMeshBuilder::CFEMeshBuilder(double maxVolume, std::int32_t maxSteiner, MeshingCall call)
    : maxVolume_(maxVolume), maxSteiner_(maxSteiner), call_(std::move(call)) {}

void CFEMeshBuilder::Build(CPolyMesh& model) const {
  // The library aborts the process on some input it cannot mesh and cannot be stopped while it
  // runs: what it would choke on, or take long over, is refused before it starts.
  if (const int fault = CheckInput(model)) {
    OutputMessageOf(kMsgTetrahedralMeshingFailed, kMeshName, fault);
    return;
  }
  tetgenio in;
  tetgenio out;
  tetgenbehavior switches;
  FillInput(model, in);
  SetSwitches(switches);
  // The library ends a failed run by throwing; the model keeps its surface and the run goes on.
  try {
    call_(switches, in, out);
  } catch (int code) {
    if (code == kOutOfMemory) {
      OutputMessageOf(kMsgOutOfMemory);
    } else {
      OutputMessageOf(kMsgTetrahedralMeshingFailed, kMeshName, code);
    }
    return;
  } catch (const std::bad_alloc&) {
    OutputMessageOf(kMsgOutOfMemory);
    return;
  }
  WriteModel(out, model);
}

int CFEMeshBuilder::CheckInput(const CPolyMesh& model) const {
  if (!IsClosedSurface(model)) return kInputError;
  const Bounds bounds = BoundsOf(model.Vertices());
  if (!bounds.finite) return kInputError;
  const Vector3 size = bounds.high - bounds.low;
  const double thinnest = Smallest(size);
  const double scale = std::max(Largest(size), bounds.reach);
  // A flat or vanishing body, or one too small or too large for the library's arithmetic.
  if (thinnest < kMinExtent || scale > kMaxExtent || thinnest < kMinExtentRatio * scale) return kInputError;
  return ExpectedTetrahedra(size) > kMaxTetrahedra ? kTooManyTetrahedra : 0;
}

bool CFEMeshBuilder::IsClosedSurface(const CPolyMesh& model) {
  const std::size_t count = model.Vertices().size();
  // Four faces at least, each of distinct corners among the points: a face that welding
  // collapsed leaves a surface the library may crash on.
  int closing = 0;
  for (const MeshFace& face : model.Faces()) {
    if (face.corners.size() < 3) continue;
    ++closing;
    if (face.degenerate) return false;
    for (std::size_t i = 0; i < face.corners.size(); ++i) {
      const int v = face.corners[i].vertex;
      if (v < 0 || static_cast<std::size_t>(v) >= count) return false;
      for (std::size_t j = 0; j < i; ++j)
        if (face.corners[j].vertex == v) return false;
    }
  }
  // Every edge between exactly two faces that run along it in opposite directions.
  for (const MeshEdge& edge : model.Edges())
    if (edge.faces.size() != 2 || *edge.faces.begin() > 0 || *edge.faces.rbegin() < 0) return false;
  return closing >= 4;
}

double CFEMeshBuilder::ExpectedTetrahedra(const Vector3& size) const {
  // The bounds' volume: the box's own, more than that of other shapes.
  const double volume = size.x * size.y * size.z;
  const double thinnest = Smallest(size);
  double count = kTetrahedraPerThinCube * volume / (thinnest * thinnest * thinnest);
  // A tiny limit overflows the quotient to infinity, which is refused as well.
  if (maxVolume_ > 0.0) count = std::max(count, kTetrahedraPerVolumeLimit * volume / maxVolume_);
  return count;
}

void CFEMeshBuilder::FillInput(const CPolyMesh& model, tetgenio& in) {
  const std::vector<MeshVertex>& vertices = model.Vertices();
  std::vector<Vector3> points;
  for (const MeshVertex& v : vertices) points.push_back(v.model);
  // The centre of the bounds as well, when it lies inside: from a box's eight corners alone the
  // library makes six tetrahedra about one of its long diagonals, which a square landing shears
  // to that side; about the centre it cuts every face from its middle, as symmetric as the box.
  const Bounds bounds = BoundsOf(vertices);
  const Vector3 centre = (bounds.low + bounds.high) * 0.5;
  if (!vertices.empty() && model.ClassifyPoint(centre) == 2) points.push_back(centre);
  in.firstnumber = 0;
  in.numberofpoints = static_cast<int>(points.size());
  in.pointlist = new REAL[3 * points.size()];
  for (std::size_t i = 0; i < points.size(); ++i) {
    in.pointlist[3 * i] = points[i].x;
    in.pointlist[3 * i + 1] = points[i].y;
    in.pointlist[3 * i + 2] = points[i].z;
  }
  // A face without an area of corners cannot bound anything.
  std::vector<const MeshFace*> faces;
  for (const MeshFace& face : model.Faces())
    if (face.corners.size() >= 3) faces.push_back(&face);
  in.numberoffacets = static_cast<int>(faces.size());
  in.facetlist = new tetgenio::facet[faces.size()];
  for (std::size_t f = 0; f < faces.size(); ++f) {
    tetgenio::facet& facet = in.facetlist[f];
    tetgenio::init(&facet);
    facet.numberofpolygons = 1;
    facet.polygonlist = new tetgenio::polygon[1];
    tetgenio::polygon& polygon = facet.polygonlist[0];
    tetgenio::init(&polygon);
    const std::vector<MeshCorner>& corners = faces[f]->corners;
    polygon.numberofvertices = static_cast<int>(corners.size());
    polygon.vertexlist = new int[corners.size()];
    for (std::size_t c = 0; c < corners.size(); ++c) polygon.vertexlist[c] = corners[c].vertex;
  }
}

void CFEMeshBuilder::SetSwitches(tetgenbehavior& switches) const {
  switches.plc = 1;
  switches.quality = 1;
  // Without a volume limit the default material would refine without end: 0 or less sets none.
  if (maxVolume_ > 0.0) {
    switches.fixedvolume = 1;
    switches.maxvolume = maxVolume_;
  }
  switches.steinerleft = maxSteiner_;
  switches.object = tetgenbehavior::POLY;
  // The tetrahedra's neighbours and the boundary faces' adjacent tetrahedra.
  switches.neighout = 2;
  // Progress and statistics would go to the program's standard output.
  switches.quiet = 1;
}

void CFEMeshBuilder::WriteModel(const tetgenio& out, CPolyMesh& model) {
  const int pointCount = out.numberofpoints;
  const int first = out.firstnumber;
  // The points on boundary faces come first, in the library's order, then the interior ones.
  std::vector<bool> onBoundary(static_cast<std::size_t>(pointCount), false);
  for (int i = 0; i < 3 * out.numberoftrifaces; ++i)
    onBoundary[static_cast<std::size_t>(out.trifacelist[i] - first)] = true;
  std::vector<int> vertexOf(static_cast<std::size_t>(pointCount), -1);
  model.Reset();
  model.BeginBuild();
  int next = 0;
  for (const bool boundary : {true, false}) {
    for (int p = 0; p < pointCount; ++p) {
      if (onBoundary[static_cast<std::size_t>(p)] != boundary) continue;
      vertexOf[static_cast<std::size_t>(p)] = next++;
      model.AppendVertex(PointOf(out, p), 0, 0, 0);
    }
  }
  // The boundary triangles, each seen from outside.
  for (int f = 0; f < out.numberoftrifaces; ++f) {
    int face[3];
    for (int c = 0; c < 3; ++c) face[c] = out.trifacelist[3 * f + c] - first;
    OrientOutward(out, f, face);
    model.AddTriangle(vertexOf[face[0]], vertexOf[face[1]], vertexOf[face[2]]);
  }
  model.SetSurfaceCounts(pointCount, static_cast<int>(model.Edges().size()));
  // Every tetrahedron edge is a spring: the edges of each face on the hull or shared with a later
  // tetrahedron (a shared face once); edges already made are found, not repeated.
  for (int t = 0; t < out.numberoftetrahedra; ++t) {
    const int* corners = out.tetrahedronlist + static_cast<std::size_t>(out.numberofcorners) * t;
    for (int j = 0; j < 4; ++j) {
      const int neighbour = out.neighborlist ? out.neighborlist[4 * t + j] - first : -1;
      if (neighbour >= 0 && neighbour < t) continue;
      int v[3];
      for (int k = 0; k < 3; ++k) v[k] = vertexOf[static_cast<std::size_t>(corners[(j + 1 + k) % 4] - first)];
      model.AddEdge(v[0], v[1], 0);
      model.AddEdge(v[1], v[2], 0);
      model.AddEdge(v[2], v[0], 0);
    }
  }
  model.Finish(kMeshName, false);
}
