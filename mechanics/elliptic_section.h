// The pieces the cylinder shapes share: the segment angles round the axis, the points of an
// elliptic section, the planes of the flat side faces between them, and edges between two model
// vertices.
#pragma once

#include "scene/poly_mesh.h"
#include "script/math3d.h"

namespace elliptic_section {

// Segments round the axis of every cylinder shape.
inline constexpr int kSegments = 32;

// The angle of point k of n round the axis, in single precision as the drawn vertices have it.
float Angle(int k, int n);
// The angle half way along segment e (1-based) of n: the mean of its two end angles, so that the
// side face's plane goes through both ends exactly.
double MiddleAngle(int e, int n);
// The point at angle theta on the ellipse of semi-axes a (along x) and b (along y), at height z.
// The angle runs from +y towards +x.
Vector3 Point(double a, double b, float theta, double z);
// The unit normal, across the axis, of the flat face joining the points of one segment, whose
// middle angle is thetaMiddle: the chord's own normal, so that it stays perpendicular to the face
// when a and b differ. (0, 0, 0) when both semi-axes are 0.
Vector3 SideNormal(double a, double b, double thetaMiddle);
// Appends the edge from vertex first to vertex second of the mesh's vertices so far, with its two
// signed face references.
void AppendEdge(CPolyMesh& mesh, int first, int second, int ref1, int ref2);
// A face of the mesh with its outward unit normal, its plane through the point, its tag and its
// number.
void SetFace(MeshFace& face, const Vector3& normal, const Vector3& through, int tag, int number);

}  // namespace elliptic_section
