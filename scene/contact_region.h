// Contact regions: the faces of two overlapping solids that share contact points are grouped, and
// every group gives the contact force one region with a point, a normal, an area and a volume term.
#pragma once

#include <vector>

#include "scene/contact_point_set.h"
#include "script/math3d.h"

class CPolyMesh;

// One region of contact between two bodies (96 bytes).
struct ContactRegion {
  Vector3 point;             // where the contact force acts, world space
  Vector3 relativeVelocity;  // m/s; zero here, filled in by the contact force
  Vector3 normal;            // unit length for a region with area
  double volume = 0.0;       // six times the volume between the contact polygons and a reference point, m^3
  double area = 0.0;         // m^2; 0 when the faces' weighted normals cancel
  double reserved = 0.0;
};
static_assert(sizeof(ContactRegion) == 96);

// How a region's distinct contact points spread about their mean: a face contact resists turning
// across its normal in proportion to this spread, a contact at one point does not.
struct ContactSpread {
  int count = 0;    // distinct points
  Vector3 mean;     // world space
  double xx = 0.0, yy = 0.0, zz = 0.0, xy = 0.0, xz = 0.0, yz = 0.0;  // mean of r r^T about the mean, m^2
  // The world normals of each body's face with the largest contact polygon in the region; zero
  // where the body touches with no face (an edge or a corner): how far the two faces lie out of
  // true says how far the bodies have turned against each other across the contact.
  Vector3 faceA, faceB;
};

// Finishes the point set, groups its faces (once per set) and appends one region per group; face normals
// come from the world planes of body A's (positive references) and body B's (negative) models.
// Nothing is appended for a set marked degenerate or without face references. With spreads, one
// spread of the group's points is appended beside every region.
void BuildContactRegions(ContactPointSet& set, const CPolyMesh& bodyA, const CPolyMesh& bodyB,
                         std::vector<ContactRegion>& regions, std::vector<ContactSpread>* spreads = nullptr);
