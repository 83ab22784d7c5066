// Orientation repair of a polyhedron. Two faces that run along a shared edge in the same
// direction disagree; every face scores one point per disagreeing neighbour, and faces are
// flipped greedily, most disagreeing first, as long as a flip lowers their score.
#include <algorithm>
#include <cstdlib>

#include "scene/polyhedron.h"

namespace {

// Per face: the edges that reference it, and its count of disagreeing neighbours.
struct OrientationScores {
  std::vector<std::vector<int>> faceEdges;
  std::vector<int> score;
};

// Whether an edge with two references sees them run the same way.
bool SameSign(const FaceSet& refs) {
  return (*refs.begin() > 0) == (*refs.rbegin() > 0);
}

int FaceIndex(int ref) { return std::abs(ref) - 1; }

// Changes the score of a referenced face; an edge kept from an earlier build may still name faces
// that no longer exist, and those have no score.
void Bump(OrientationScores& s, int ref, int delta) {
  const int face = FaceIndex(ref);
  if (face >= 0 && face < static_cast<int>(s.score.size())) s.score[face] += delta;
}

OrientationScores ScoreFaces(const std::vector<MeshEdge>& edges, std::size_t faceCount) {
  OrientationScores s{std::vector<std::vector<int>>(faceCount), std::vector<int>(faceCount, 0)};
  for (std::size_t e = 0; e < edges.size(); ++e) {
    for (int ref : edges[e].faces) {
      const int face = FaceIndex(ref);
      if (face < 0 || face >= static_cast<int>(faceCount)) continue;
      std::vector<int>& list = s.faceEdges[face];
      if (list.empty() || list.back() != static_cast<int>(e)) list.push_back(static_cast<int>(e));
    }
    const FaceSet& refs = edges[e].faces;
    if (refs.size() == 2 && SameSign(refs)) {
      for (int ref : refs) Bump(s, ref, 1);
    }
  }
  return s;
}

void ReverseFace(MeshFace& face) {
  std::reverse(face.corners.begin(), face.corners.end());
  for (MeshPlane* plane : {&face.model, &face.world}) {
    plane->normal = {-plane->normal.x, -plane->normal.y, -plane->normal.z};
    plane->w = -plane->w;
  }
}

// Flips one face, its references on its two-face edges and the scores of both faces there.
void FlipScoredFace(std::vector<MeshFace>& faces, std::vector<MeshEdge>& edges, OrientationScores& s, int face) {
  ReverseFace(faces[face]);
  for (int e : s.faceEdges[face]) {
    FaceSet& refs = edges[e].faces;
    if (refs.size() != 2) continue;
    FaceSet flipped;
    for (int ref : refs) flipped.insert(FaceIndex(ref) == face ? -ref : ref);
    refs.swap(flipped);
    const int delta = SameSign(refs) ? 1 : -1;
    for (int ref : refs) Bump(s, ref, delta);
  }
}

// One pass over the faces at a threshold; true when at least one flip stayed.
bool FlipPass(std::vector<MeshFace>& faces, std::vector<MeshEdge>& edges, OrientationScores& s, int threshold) {
  bool stayed = false;
  for (int face = 0; face < static_cast<int>(faces.size()); ++face) {
    const int before = s.score[face];
    if (before < threshold) continue;
    FlipScoredFace(faces, edges, s, face);
    if (s.score[face] < before) {
      stayed = true;
    } else {
      FlipScoredFace(faces, edges, s, face);
    }
  }
  return stayed;
}

int CountDisagreeing(const OrientationScores& s) {
  return static_cast<int>(std::count_if(s.score.begin(), s.score.end(), [](int v) { return v > 0; }));
}

}  // namespace

void CPolyhedron::RepairOrientation() {
  build_.faceCounter = 0;
  OrientationScores scores = ScoreFaces(edges_, faces_.size());
  if (CountDisagreeing(scores) == 0) return;
  // Start with the faces that disagree with three neighbours; every flip that stays lowers the
  // total score by at least two, so the passes end.
  int threshold = 3;
  while (threshold >= 1) {
    threshold = FlipPass(faces_, edges_, scores, threshold) ? std::min(threshold + 1, 3) : threshold - 1;
  }
  build_.faceCounter = CountDisagreeing(scores);
}

void CPolyhedron::FlipAllFaces() {
  for (MeshFace& face : faces_) ReverseFace(face);
  for (MeshEdge& edge : edges_) {
    FaceSet flipped;
    for (int ref : edge.faces) flipped.insert(-ref);
    edge.faces.swap(flipped);
  }
}
