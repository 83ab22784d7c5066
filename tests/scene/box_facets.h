// Imported-style facets of boxes for the mesh-model tests: twelve triangles with their stored
// normals, outward or inward, and helpers that build a polyhedron from them.
#pragma once

#include <utility>
#include <vector>

#include "plugins/common/meshin_api.h"
#include "scene/polyhedron.h"
#include "script/math3d.h"
#include "script/vector3_ops.h"

inline MeshFacetRecord MakeFacet(const Vector3& p, const Vector3& q, const Vector3& r, const Vector3& normal) {
  MeshFacetRecord facet{};
  const Vector3 points[3] = {p, q, r};
  for (int i = 0; i < 3; ++i) facet.vertex[i] = {points[i].x, points[i].y, points[i].z, 0.0f, 0.0f};
  facet.nx = normal.x;
  facet.ny = normal.y;
  facet.nz = normal.z;
  return facet;
}

// The box [lo, hi] as 12 triangles wound about their outward normal (inward: both reversed).
inline std::vector<MeshFacetRecord> BoxFacets(const Vector3& lo, const Vector3& hi, bool inward = false) {
  std::vector<MeshFacetRecord> facets;
  for (int k = 0; k < 3; ++k) {
    const int u = (k + 1) % 3, v = (k + 2) % 3;
    for (int side = 0; side < 2; ++side) {
      // Corners counter-clockwise about +axis k; the low side and inward boxes turn the other way.
      Vector3 corner[4];
      const double us[4] = {Vec3Component(lo, u), Vec3Component(hi, u), Vec3Component(hi, u), Vec3Component(lo, u)};
      const double vs[4] = {Vec3Component(lo, v), Vec3Component(lo, v), Vec3Component(hi, v), Vec3Component(hi, v)};
      for (int i = 0; i < 4; ++i) {
        Vec3Component(corner[i], k) = Vec3Component(side ? hi : lo, k);
        Vec3Component(corner[i], u) = us[i];
        Vec3Component(corner[i], v) = vs[i];
      }
      Vector3 normal;
      Vec3Component(normal, k) = side ? 1.0 : -1.0;
      const bool reverse = (side == 0) != inward;
      if (inward) normal = -normal;
      if (reverse) std::swap(corner[1], corner[3]);
      facets.push_back(MakeFacet(corner[0], corner[1], corner[2], normal));
      facets.push_back(MakeFacet(corner[0], corner[2], corner[3], normal));
    }
  }
  return facets;
}

// The facets turned by q about the origin (points and normals).
inline std::vector<MeshFacetRecord> RotateFacets(std::vector<MeshFacetRecord> facets, const Quaternion& q) {
  for (MeshFacetRecord& facet : facets) {
    for (MeshFacetRecord::Vertex& v : facet.vertex) {
      Vector3 p;
      QuaternionRotateVector(q, {v.x, v.y, v.z}, p);
      v.x = p.x;
      v.y = p.y;
      v.z = p.z;
    }
    Vector3 n;
    QuaternionRotateVector(q, {facet.nx, facet.ny, facet.nz}, n);
    facet.nx = n.x;
    facet.ny = n.y;
    facet.nz = n.z;
  }
  return facets;
}

// Builds the model as a mesh node does: facets at scale 1, full surface counts, Finish.
inline void BuildFromFacets(CPolyhedron& model, const std::vector<MeshFacetRecord>& facets, const wchar_t* name) {
  model.Reset();
  model.BeginBuild();
  for (const MeshFacetRecord& facet : facets) model.AddFacet(facet, {1.0, 1.0, 1.0});
  model.SetSurfaceCounts(static_cast<int>(model.Vertices().size()), static_cast<int>(model.Edges().size()));
  model.Finish(name, false);
}
