// The tetrahedral mesh of a finite-element body (material type 1): the TetGen library fills the
// closed surface model with tetrahedra, and the model is replaced by their points, the boundary
// triangles and the tetrahedron edges as springs. Boundary points come first in the vertex list,
// the surface edges first in the edge list.
//
// The library cannot be stopped once it runs (it has no progress callback, a thread cannot be
// ended safely in the middle of it, and a forked child of this many-threaded program may not
// allocate) and it aborts the process on some input it cannot mesh, so the input is checked
// first: a closed surface of finite points, extents within a range the library's arithmetic
// handles, and a count of tetrahedra small enough that every accepted run ends within seconds.
#pragma once

#include <cstdint>
#include <functional>

struct Vector3;
class CPolyMesh;
class tetgenbehavior;
class tetgenio;

class CFEMeshBuilder {
public:
  // The library's code for input it cannot mesh, which the check gives too.
  static constexpr int kInputError = 10;
  // The check's code for a run that would make more tetrahedra than kMaxTetrahedra.
  static constexpr int kTooManyTetrahedra = 11;
  // The most tetrahedra a run may be expected to make: a few seconds of meshing.
  static constexpr double kMaxTetrahedra = 1e5;
  // The accepted extents and coordinates (m), far inside what the library's predicates handle
  // (a cube of side 1e-45 m or 1e45 m meshes, one of 1e-50 m or 1e100 m aborts).
  static constexpr double kMinExtent = 1e-12;
  static constexpr double kMaxExtent = 1e12;
  // The least extent relative to the largest extent or coordinate: a body thinner than that, or
  // that far from its origin, keeps fewer than ten of a double's digits for its own shape.
  static constexpr double kMinExtentRatio = 1e-6;

  // The library's meshing run; it reports failure by throwing an int (1 out of memory, 2 internal
  // error, 3 self-intersection, 4 small feature, 5 close facets, 10 input error).
  using MeshingCall = std::function<void(tetgenbehavior& switches, tetgenio& in, tetgenio& out)>;
  static void RunLibrary(tetgenbehavior& switches, tetgenio& in, tetgenio& out);

  // maxVolume (m^3) limits each tetrahedron when above 0; maxSteiner limits the added points
  // (-1: no limit). Tests replace the meshing run.
  CFEMeshBuilder(double maxVolume, std::int32_t maxSteiner, MeshingCall call = RunLibrary);

  // Replaces the model by the tetrahedral mesh of its surface. Input the check refuses, or a
  // failed run, leaves the model as it was and writes W200 (out of memory) or W206 with the code.
  void Build(CPolyMesh& model) const;

  // The code the input check refuses the model with, or 0 when the library may mesh it.
  int CheckInput(const CPolyMesh& model) const;
  // The number of tetrahedra a run is expected to make of a body that fills bounds of this size
  // (m), from the volume limit and from the thinnest extent.
  double ExpectedTetrahedra(const Vector3& size) const;

private:
  // Faces of distinct corners that close the surface, each edge between two faces.
  static bool IsClosedSurface(const CPolyMesh& model);
  // One polygon of the model's face corners per face; the model coordinates as points.
  static void FillInput(const CPolyMesh& model, tetgenio& in);
  void SetSwitches(tetgenbehavior& switches) const;
  // The library's result, written into the model.
  static void WriteModel(const tetgenio& out, CPolyMesh& model);

  double maxVolume_;
  std::int32_t maxSteiner_;
  MeshingCall call_;
};
