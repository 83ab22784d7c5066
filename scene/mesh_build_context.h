// What a polyhedron needs only while it is being built: the grid that welds nearby points into
// one vertex, the map from vertex pairs to edges, and the face counter. Each model owns its own,
// so two builds can never see each other's vertices.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "scene/poly_mesh.h"

class CMeshBuildContext {
public:
  // Points closer than this (squared distance, m^2) weld into one vertex.
  static constexpr double kWeldDistanceSquared = 1e-10;
  // The side of a grid cell (m): the weld distance, so any partner lies in a neighbouring cell.
  static constexpr double kWeldCellSize = 1e-5;

  // --- Vertex welding ---
  // The vertex nearest to p among those closer than the weld distance (ties: the lowest index),
  // or -1 when none is.
  int FindWeldPartner(const Vector3& p, const std::vector<MeshVertex>& vertices) const;
  // Enters a new vertex at p under its grid cell.
  void AddVertex(const Vector3& p, int index);

  // --- Edges ---
  // The edge between the two vertices in either order, or -1.
  int FindEdge(int a, int b) const;
  // Enters the edge under both orders of its vertices.
  void AddEdge(int a, int b, int index);

  // Forgets every vertex and edge entry (the counter stays).
  void ClearMaps();
  // Whether the maps hold anything (a builder may keep them across Finish).
  bool HasMaps() const { return !cells_.empty() || !edges_.empty(); }

  // Degenerate faces during a build; after the orientation repair, the faces left misoriented.
  int faceCounter = 0;

private:
  // A grid cell: floor(c / kWeldCellSize) per axis, as integers so that -0 and +0 share one.
  struct Cell {
    std::int64_t x, y, z;
    bool operator==(const Cell&) const = default;
  };
  struct CellHash {
    std::size_t operator()(const Cell& c) const;
  };
  static Cell CellOf(const Vector3& p);
  static std::uint64_t EdgeKey(int a, int b);

  std::unordered_map<Cell, std::vector<int>, CellHash> cells_;
  std::unordered_map<std::uint64_t, int> edges_;
};
