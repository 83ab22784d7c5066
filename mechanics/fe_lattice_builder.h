// The element lattice of a finite-element body (material type 2): the material's cell of
// `FEElement` nodes is repeated through the body, starting at the minimum corner of its box and
// stepping along every connection that has the lattice-step flag until it leaves the box. Spring
// connections become edges of the model; a spring that leaves the body ends at a new surface
// vertex on the face it crosses, anchored to the surface vertices it can see.
//
// One builder serves one build: the lists it keeps live only as long as the build.
#pragma once

#include <cstdint>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "scene/poly_mesh.h"
#include "script/value.h"

class CFEElement;

class CFELatticeBuilder {
public:
  // The model: a closed surface with its mass properties computed and its welding maps kept.
  explicit CFELatticeBuilder(CPolyMesh& model) : model_(model) {}

  // Fills the model with the lattice of the element list; nothing when the list is no array.
  // "User stop" when a stop is requested while the lattice spreads.
  void Build(const value& elementList);

private:
  // One lattice offset being expanded: where its walk over the cell's connections stands.
  struct Frame {
    Vector3 offset;
    std::size_t element = 0;
    std::size_t connection = 0;
  };
  using PointKey = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

  // The list's elements in order (null for entries that are no element) and each connection's
  // place of its element in the list.
  void ReadElements(const ValueList& list);
  // Expands every offset reachable from the first, each once.
  void Spread(const Vector3& first);
  // Whether the offset is new and the cell there can still touch the body.
  bool Enters(const Vector3& offset);
  // The spring of connection c of element e at the offset, clipped at the surface; h and p come
  // back as the ends the spring ended up with.
  void AddSpring(std::size_t e, std::size_t c, Vector3& h, Vector3& p);
  // A spring cut at the surface from the inside point to the outside one: the crossing's vertex.
  void CutSpring(std::size_t e, std::size_t c, Vector3& inside, Vector3& outside);
  // Edges from each cut's surface vertex to the surface vertices visible in its wedges.
  void AnchorCuts();

  CPolyMesh& model_;
  BoundingBox box_;           // the model's, m
  Vector3 cellMax_{0, 0, 0};  // the largest element coordinates of the cell, m
  std::vector<CFEElement*> elements_;
  std::set<int> surface_;  // vertices that join the surface group
  std::vector<MeshCutRecord> cuts_;
  std::set<PointKey> visited_;
  std::vector<std::pair<int, int>> pairs_;
};
