// The tetrahedral mesh of a finite-element body (material type 1): the TetGen library fills the
// closed surface model with tetrahedra, and the model is replaced by their points, the boundary
// triangles and the tetrahedron edges as springs. Boundary points come first in the vertex list,
// the surface edges first in the edge list.
#pragma once

#include <cstdint>
#include <functional>

class CPolyMesh;
class tetgenbehavior;
class tetgenio;

class CFEMeshBuilder {
public:
  // The library's meshing run; it reports failure by throwing an int (1 out of memory, 2 internal
  // error, 3 self-intersection, 4 small feature, 5 close facets, 10 input error).
  using MeshingCall = std::function<void(tetgenbehavior& switches, tetgenio& in, tetgenio& out)>;
  static void RunLibrary(tetgenbehavior& switches, tetgenio& in, tetgenio& out);

  // maxVolume (m^3) limits each tetrahedron when above 0; maxSteiner limits the added points
  // (-1: no limit). Tests replace the meshing run.
  CFEMeshBuilder(double maxVolume, std::int32_t maxSteiner, MeshingCall call = RunLibrary);

  // Replaces the model by the tetrahedral mesh of its surface. A failed run leaves the model as
  // it was and writes W200 (out of memory) or W206 with the library's code.
  void Build(CPolyMesh& model) const;

private:
  // One polygon of the model's face corners per face; the model coordinates as points.
  static void FillInput(const CPolyMesh& model, tetgenio& in);
  void SetSwitches(tetgenbehavior& switches) const;
  // The library's result, written into the model.
  static void WriteModel(const tetgenio& out, CPolyMesh& model);

  double maxVolume_;
  std::int32_t maxSteiner_;
  MeshingCall call_;
};
