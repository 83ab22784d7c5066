// Double-precision 3-vectors, rotation quaternions, 4x4 matrices and bounding boxes.
#pragma once

// A point or a direction.
struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// A rotation, stored vector part first: (axis * sin(angle / 2), cos(angle / 2)).
struct Quaternion {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 1.0;
};

// Row-major, for row vectors: p' = (p, 1) x M; rows 0-2 the images of the axes, row 3 the
// translation.
struct Matrix4 {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// An axis-aligned box; empty exactly when max.x < min.x.
struct BoundingBox {
  Vector3 min{1.0, 1.0, 1.0};
  Vector3 max{-1.0, -1.0, -1.0};
};
