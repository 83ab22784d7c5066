// The scenes of the simulation benchmark, shared by the Orrikan side (which builds them from the
// .orx text below) and the ODE side (which builds the same bodies from the same constants).
//
// Grids: N spheres of radius 0.1 m or boxes of edge 0.2 m in rows of 10 x 10 per layer, 0.3 m
// apart, the lowest layer at y = 0.5 m, dropped onto a static floor inside four static walls.
// Chain: 20 box links hanging from a fixed point by point joints, released from horizontal.
#pragma once

#include <string>
#include <vector>

#include "script/math3d.h"

namespace sim_bench {

enum class Shape { kSpheres, kBoxes, kChain };

struct SceneLayout {
  Shape shape = Shape::kSpheres;
  int count = 0;  // bodies of a grid, links of the chain
  double jointStiffness = 0.0;  // N/m, of the chain's joints; 0: kJointStiffness
};

// "spheres", "boxes", "chain".
const char* ShapeName(Shape shape);

// --- Shared by every scene ---
constexpr double kStep = 1e-3;          // s, the fixed step of both simulators
constexpr double kGravity = 9.81;       // m/s^2, downwards along y
constexpr double kDensity = 1000.0;     // kg/m^3
constexpr double kSpringConstant = 2e8; // N/m^3 of the overlap volume, of each material
constexpr double kDampingRatio = 0.5;   // the contact damper, a fraction of critical damping
constexpr double kFriction = 0.5;       // static and dynamic

// --- Grids ---
constexpr double kRadius = 0.1;         // m
constexpr double kEdge = 0.2;           // m
constexpr double kSpacing = 0.3;        // m between grid points
constexpr double kFirstLayer = 0.5;     // m, the height of the lowest layer's centres
constexpr int kPerLayer = 100;
constexpr double kFloorSize = 200.0;    // m, along x and z; 1 m thick, its top at y = 0
constexpr double kWallThickness = 0.2;  // m
constexpr double kWallGap = 0.25;       // m, from the outer rows' centres to the walls' inner faces

// Grid point i: rows of 10 along x, ten rows along z, then layers upwards.
Vector3 GridPoint(int i);
// Half the body's height (m): its centre sits this far above what it rests on.
double HalfHeight(Shape shape);
// The walls reach 10 m above the top of the highest body, at least 20 m: no body leaves over them.
double WallHeight(int count);

// A static box of a grid scene.
struct StaticBox {
  Vector3 size;    // m, full edge lengths
  Vector3 centre;  // m
};
// The floor, then the four walls.
std::vector<StaticBox> StaticBoxes(int count);

// --- Chain ---
constexpr int kLinks = 20;
constexpr double kLinkLength = 0.1;     // m, between its two joint points, which are its end faces
constexpr double kLinkWidth = 0.02;     // m, the square cross-section's side
constexpr double kPivotHeight = 3.0;    // m; the pivot is at x = z = 0, the chain lies along +x
// The joints' spring (N/m): stiff enough that the links part by about as much as ODE's, which
// holds them by constraints. Their damper is a tenth of critical for one link on a fixed point.
constexpr double kJointStiffness = 5e4;
constexpr double kJointDampingRatio = 0.1;
// The spring and damper (N s/m) of the scene's joints.
double JointStiffness(const SceneLayout& layout);
double JointDamping(const SceneLayout& layout);

// The centre of link i, horizontal at the start.
Vector3 LinkCentre(int i);

// The scene as a script: materials, bodies, joints, the method (SIM_RK1 or SIM_RK4) and the step,
// and a function EndState() that returns {mean centre height m, lowest centre height m, link
// error m}: the largest distance between the two points that a joint holds together (0 for a grid).
// The scene's bodies are in the array `bodies`, the chain's joints in `joints`.
std::wstring SceneScript(const SceneLayout& layout, const wchar_t* method);

}  // namespace sim_bench
