#include "mechanics/fe_body_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "mechanics/material.h"
#include "mechanics/mechanics_body.h"
#include "mechanics/runge_kutta.h"
#include "scene/contact_point_set.h"
#include "scene/poly_mesh.h"
#include "script/simulation_time.h"
#include "script/vector3_ops.h"

namespace {

// Geometric tests treat anything within this of zero as zero.
constexpr double kTolerance = 1e-32;

// The weighted sum of node i over the first count rows.
Vector3 WeightedRows(const std::vector<Vector3>* rows, const double* weights, int count, std::size_t i) {
  Vector3 sum{0, 0, 0};
  for (int j = 0; j < count; ++j)
    if (weights[j] != 0.0) sum += rows[j][i] * weights[j];
  return sum;
}

// The faces of the contact that belong to this body: those whose reference times the set's sign
// is positive.
template <typename Visit>
void ForOwnFaces(const ContactPointSet& contacts, Visit visit) {
  for (const ContactFace& face : contacts.Faces())
    if (face.ref * contacts.sign > 0) visit(std::abs(face.ref), contacts.PointsOf(face));
}

// The shares divided by their sum, so that they add up to 1; none when the sum is no more than
// rounding.
void Normalise(std::vector<std::pair<int, double>>& shares, double sum) {
  if (sum < kTolerance) return shares.clear();
  for (auto& entry : shares) entry.second /= sum;
}

// Sorted, each once: the order in which a set of the nodes would be walked.
void SortUnique(std::vector<int>& nodes) {
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
}

// The thread's scratch lists of one contact's nodes and shares, reused so that a contact
// evaluation allocates nothing once they have grown.
thread_local std::vector<int> t_nodes;
thread_local std::vector<std::pair<int, double>> t_shares;
thread_local std::vector<double> t_weights;
thread_local std::vector<std::pair<double, Vector3>> t_ring;

// The area (m^2) and centroid of the convex polygon that the points bound on a plane of unit
// normal n; false when they bound no area.
bool PolygonAreaAndCentroid(const ContactPointList& points, const Vector3& n, double& area, Vector3& centroid) {
  Vector3 mean{0, 0, 0};
  for (const ContactPoint& p : points) mean += p.position;
  mean = mean * (1.0 / static_cast<double>(points.size()));
  // Axes in the plane, from the coordinate axis furthest from the normal.
  const double nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
  const Vector3 axis = nx <= ny && nx <= nz ? Vector3{1, 0, 0} : (ny <= nz ? Vector3{0, 1, 0} : Vector3{0, 0, 1});
  Vector3 u = Vec3Cross(n, axis);
  u = u * (1.0 / Vec3Length(u));
  const Vector3 v = Vec3Cross(n, u);
  // The points in turn about the mean, counter-clockwise seen against the normal.
  std::vector<std::pair<double, Vector3>>& ring = t_ring;
  ring.clear();
  for (const ContactPoint& p : points) {
    const Vector3 d = p.position - mean;
    ring.emplace_back(std::atan2(Vec3Dot(d, v), Vec3Dot(d, u)), p.position);
  }
  std::sort(ring.begin(), ring.end(), [](const auto& p, const auto& q) {
    return p.first != q.first ? p.first < q.first : PositionLess{}(p.second, q.second);
  });
  // A fan about the mean.
  area = 0.0;
  Vector3 moment{0, 0, 0};
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Vector3& p = ring[k].second;
    const Vector3& q = ring[(k + 1) % ring.size()].second;
    const double a = 0.5 * Vec3Dot(Vec3Cross(p - mean, q - mean), n);
    area += a;
    moment += (mean + p + q) * (a / 3.0);
  }
  if (!(area > kTolerance)) return false;
  centroid = moment * (1.0 / area);
  return true;
}

// The corners of the face's triangle that holds the point (a polygon is taken as a fan from its
// first corner; the triangle it lies furthest inside of, when rounding puts it just outside all)
// and the values there of their hat functions, the point's barycentric coordinates; false for a
// face without a triangle.
bool HatValues(const CPolyMesh& mesh, const MeshFace& face, const Vector3& point, int nodes[3], double hats[3]) {
  const std::vector<MeshCorner>& corners = face.corners;
  const std::vector<MeshVertex>& vertices = mesh.Vertices();
  const Vector3& n = face.world.normal;
  double best = -std::numeric_limits<double>::infinity();
  for (std::size_t t = 1; t + 1 < corners.size(); ++t) {
    const int fan[3] = {corners[0].vertex, corners[t].vertex, corners[t + 1].vertex};
    const Vector3& a = vertices[static_cast<std::size_t>(fan[0])].world;
    const Vector3& b = vertices[static_cast<std::size_t>(fan[1])].world;
    const Vector3& c = vertices[static_cast<std::size_t>(fan[2])].world;
    const double whole = Vec3Dot(Vec3Cross(b - a, c - a), n);
    if (!(std::fabs(whole) > kTolerance)) continue;
    const double ha = Vec3Dot(Vec3Cross(b - point, c - point), n) / whole;
    const double hb = Vec3Dot(Vec3Cross(c - point, a - point), n) / whole;
    const double hc = 1.0 - ha - hb;
    const double inside = std::min({ha, hb, hc});
    if (!(inside > best)) continue;
    best = inside;
    for (int k = 0; k < 3; ++k) nodes[k] = fan[k];
    hats[0] = ha;
    hats[1] = hb;
    hats[2] = hc;
    if (inside >= 0.0) break;
  }
  return best > -std::numeric_limits<double>::infinity();
}

}  // namespace

CFEBodyState::CFEBodyState(CMechanicsBody& owner, double totalMass) : owner_(owner), totalMass_(totalMass) {
  InitNodes();
}

void CFEBodyState::InitNodes() {
  owner_.BuildFEMesh();
  // The nodes take the body's velocity, which stays the mean of theirs: a body already moving
  // goes on moving.
  SizeToMesh(owner_.GetVelocity().linear);
}

void CFEBodyState::SizeToMesh(const Vector3& velocity) {
  owner_.UpdateWorldMesh();
  const CPolyMesh* mesh = owner_.GetMeshModel();
  const std::size_t n = mesh ? mesh->Vertices().size() : 0;
  for (std::vector<Vector3>* list : {&forces_, &savedPositions_, &savedVelocities_}) list->assign(n, Vector3{0, 0, 0});
  velocities_.assign(n, velocity);
  for (int k = 0; k < kRows; ++k) {
    accelerationRows_[k].assign(n, Vector3{0, 0, 0});
    velocityRows_[k].assign(n, Vector3{0, 0, 0});
  }
  restLengths_.clear();
  stiffestMode_ = 0.0;
  if (!mesh) return;
  // The rest lengths are measured as the spring forces measure the current ones.
  for (const MeshEdge& edge : mesh->Edges()) {
    const bool valid = edge.first >= 0 && edge.second >= 0;
    restLengths_.push_back(valid ? Vec3Length(mesh->Vertices()[edge.second].world - mesh->Vertices()[edge.first].world)
                                 : 0.0);
  }
  FindStiffestMode(*mesh);
}

void CFEBodyState::FindStiffestMode(const CPolyMesh& mesh) {
  // Power iteration on K x = sum over springs of u u^T (x_a - x_b) at a and the opposite at b,
  // from a start that no vibration of a symmetric mesh is orthogonal to in general.
  const std::vector<MeshVertex>& vertices = mesh.Vertices();
  const std::vector<MeshEdge>& edges = mesh.Edges();
  const std::size_t n = vertices.size();
  std::vector<Vector3> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i);
    x[i] = Vector3{1.0 + 0.31 * s, (i % 2 ? -1.0 : 1.0) + 0.17 * s, (i % 3 ? 0.5 : -1.0) - 0.07 * s};
  }
  constexpr int kIterations = 200;
  double eigenvalue = 0.0;
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    double norm = 0.0;
    for (const Vector3& v : x) norm += Vec3LengthSquared(v);
    if (!(norm > 0.0)) return;
    for (Vector3& v : x) v = v * (1.0 / std::sqrt(norm));
    for (Vector3& v : y) v = Vector3{0, 0, 0};
    for (const MeshEdge& edge : edges) {
      if (edge.first < 0 || edge.second < 0) continue;
      const auto a = static_cast<std::size_t>(edge.first);
      const auto b = static_cast<std::size_t>(edge.second);
      Vector3 u = vertices[b].world - vertices[a].world;
      const double length = Vec3Length(u);
      if (length < kTolerance) continue;
      u = u * (1.0 / length);
      const Vector3 f = u * Vec3Dot(u, x[a] - x[b]);
      y[a] += f;
      y[b] -= f;
    }
    eigenvalue = 0.0;
    for (std::size_t i = 0; i < n; ++i) eigenvalue += Vec3Dot(x[i], y[i]);
    x.swap(y);
  }
  // The iteration approaches the largest eigenvalue from below.
  stiffestMode_ = 1.05 * eigenvalue;
}

CPolyMesh* CFEBodyState::CurrentMesh() {
  CPolyMesh* mesh = owner_.GetMeshModel();
  if (!mesh || mesh->Vertices().size() != velocities_.size() || mesh->Edges().size() != restLengths_.size())
    return nullptr;
  return mesh;
}

double CFEBodyState::NodeMass() const {
  return velocities_.empty() ? 0.0 : totalMass_ / static_cast<double>(velocities_.size());
}

void CFEBodyState::RebaseModel(CPolyMesh& mesh, const Vector3& origin) {
  const Matrix4* inverse = owner_.GetInverseWorldMatrix();
  mesh.TransformVertices(inverse ? *inverse : Matrix4{}, origin);
}

// --- Forces ----------------------------------------------------------------------------------------

void CFEBodyState::AddVelocity(const Vector3& dv) {
  for (Vector3& v : velocities_) v += dv;
}

void CFEBodyState::EvaluateElementForces() {
  owner_.UpdateWorldMesh();
  CPolyMesh* mesh = CurrentMesh();
  if (!mesh || velocities_.empty()) return;
  const CMaterial* material = owner_.GetMaterialObject();
  if (!material) return;
  const double k = material->GetFeSpringConstant();  // N/m
  // feDamperConstant is the damping ratio of one node mass on one spring.
  const double c = 2.0 * material->GetFeDamperConstant() * std::sqrt(k * NodeMass());  // N s/m
  const std::vector<MeshVertex>& vertices = mesh->Vertices();
  const std::vector<MeshEdge>& edges = mesh->Edges();
  for (std::size_t j = 0; j < edges.size(); ++j) {
    const int a = edges[j].first;
    const int b = edges[j].second;
    if (a < 0 || b < 0) continue;
    const Vector3 d = vertices[b].world - vertices[a].world;
    const double length = Vec3Length(d);
    if (length < kTolerance) continue;
    const Vector3 u = d * (1.0 / length);
    // A stretched or separating spring pulls its ends together.
    const double s = c * Vec3Dot(u, velocities_[b] - velocities_[a]) + k * (length - restLengths_[j]);
    forces_[a] += u * s;
    forces_[b] -= u * s;
  }
}

void CFEBodyState::AddGravity(const Vector3& g) {
  const Vector3 share = g * NodeMass();
  for (Vector3& f : forces_) f += share;
}

void CFEBodyState::SpreadForce(const Vector3& force) {
  if (forces_.empty()) return;
  const Vector3 share = force * (1.0 / static_cast<double>(forces_.size()));
  for (Vector3& f : forces_) f += share;
}

const CFEBodyState::NodeShares& CFEBodyState::ContactShares(const Vector3& point, const ContactPointSet& contacts) {
  t_shares.clear();
  const CPolyMesh* mesh = CurrentMesh();
  if (!mesh) return t_shares;
  AreaShares(*mesh, contacts, t_shares);
  if (t_shares.empty()) CornerShares(*mesh, point, contacts, t_shares);
  return t_shares;
}

void CFEBodyState::AreaShares(const CPolyMesh& mesh, const ContactPointSet& contacts, NodeShares& shares) const {
  // The direction in which this body's faces go into the other: A's against the normal, B's
  // along it.
  const Vector3 into = contacts.normal * static_cast<double>(-contacts.sign);
  // Every entry is 0 between calls: only those touched are set, and they are put back.
  std::vector<double>& weights = t_weights;
  if (weights.size() < velocities_.size()) weights.resize(velocities_.size(), 0.0);
  std::vector<int>& touched = t_nodes;
  touched.clear();
  ForOwnFaces(contacts, [&](int number, const ContactPointList& points) {
    if (number > static_cast<int>(mesh.Faces().size()) || points.size() < 3) return;
    const MeshFace& face = mesh.Faces()[static_cast<std::size_t>(number - 1)];
    // Across the normal either way: a face is not trusted to be wound outwards.
    const double facing = std::fabs(Vec3Dot(face.world.normal, into));
    if (face.degenerate || !(facing > 0.0)) return;
    // The face's points bound the part of it inside the other body; a pressure on that part
    // gives each corner the integral of its hat function there, the area times the hat's value
    // at the part's centroid, and only the part across the normal pushes along it.
    double area = 0.0;
    Vector3 centroid;
    if (!PolygonAreaAndCentroid(points, face.world.normal, area, centroid)) return;
    int nodes[3];
    double hats[3];
    if (!HatValues(mesh, face, centroid, nodes, hats)) return;
    for (int c = 0; c < 3; ++c) {
      const auto i = static_cast<std::size_t>(nodes[c]);
      if (!(hats[c] > 0.0) || i >= weights.size()) continue;
      if (weights[i] == 0.0) touched.push_back(static_cast<int>(i));
      weights[i] += area * facing * hats[c];
    }
  });
  SortUnique(touched);
  double sum = 0.0;
  for (const int i : touched) {
    double& weight = weights[static_cast<std::size_t>(i)];
    shares.emplace_back(i, weight);
    sum += weight;
    weight = 0.0;
  }
  Normalise(shares, sum);
}

void CFEBodyState::CornerShares(const CPolyMesh& mesh, const Vector3& point, const ContactPointSet& contacts,
                                NodeShares& shares) const {
  // The corners of the contact's own faces, each once.
  std::vector<int>& corners = t_nodes;
  corners.clear();
  ForOwnFaces(contacts, [&](int face, const ContactPointList& /*points*/) {
    if (face > static_cast<int>(mesh.Faces().size())) return;
    for (const MeshCorner& corner : mesh.Faces()[face - 1].corners) corners.push_back(corner.vertex);
  });
  SortUnique(corners);
  double sum = 0.0;
  for (const int i : corners) {
    const double d = Vec3Length(point - mesh.Vertices()[i].world);
    // A corner at the point is the point.
    if (d <= kTolerance) {
      shares.assign(1, {i, 1.0});
      return;
    }
    shares.emplace_back(i, 1.0 / d);
    sum += 1.0 / d;
  }
  Normalise(shares, sum);
}

void CFEBodyState::ApplyForceAtPoint(const Vector3& point, const Vector3& force, const ContactPointSet& contacts) {
  const NodeShares& shares = ContactShares(point, contacts);
  // The force was worked out at the velocity of GetPointVelocity, the shares' mean. Its dampers
  // pull on each node at its own velocity instead: the parts that pull the nodes towards their
  // mean add up to nothing, so the force stays whole, and they only take energy out, from the
  // nodes' turning and rocking on the contact, which the mean does not see.
  Vector3 mean{0, 0, 0};
  for (const auto& [i, share] : shares) mean += velocities_[i] * share;
  const Vector3& n = contacts.normal;
  for (const auto& [i, share] : shares) {
    const Vector3 off = velocities_[i] - mean;
    const Vector3 offAlong = n * Vec3Dot(off, n);
    const Vector3 pull = offAlong * contacts.normalDamping + (off - offAlong) * contacts.friction;
    forces_[i] += (force - pull) * share;
  }
}

Vector3 CFEBodyState::GetPointVelocity(const Vector3& point, const ContactPointSet& contacts) {
  Vector3 velocity{0, 0, 0};
  for (const auto& [i, share] : ContactShares(point, contacts)) velocity += velocities_[i] * share;
  return velocity;
}

// --- Steps -----------------------------------------------------------------------------------------

void CFEBodyState::BeginStep() {
  // A mesh rebuilt under the state (a new size) starts over at rest in its new shape, moving
  // with the body.
  const CPolyMesh* model = owner_.GetMeshModel();
  if (model && !CurrentMesh()) SizeToMesh(owner_.GetVelocity().linear);
  owner_.UpdateWorldMesh();
  for (Vector3& f : forces_) f = Vector3{0, 0, 0};
  savedVelocities_ = velocities_;
  const CPolyMesh* mesh = CurrentMesh();
  if (!mesh) return;
  for (std::size_t i = 0; i < savedPositions_.size(); ++i) savedPositions_[i] = mesh->Vertices()[i].world;
}

void CFEBodyState::StoreStage(int row) {
  // A body without mass has no node accelerations: its nodes keep their velocities.
  const double inverseNodeMass = totalMass_ > 0.0 ? 1.0 / NodeMass() : 0.0;
  for (std::size_t i = 0; i < forces_.size(); ++i) {
    accelerationRows_[row][i] = forces_[i] * inverseNodeMass;
    velocityRows_[row][i] = velocities_[i];
  }
}

void CFEBodyState::EvaluateStage(const RungeKuttaMethod& method, int row) {
  CPolyMesh* mesh = CurrentMesh();
  if (!mesh) return;
  StoreStage(row);
  const double h = g_simStep;
  const double* a = method.rows[row].a;
  std::vector<MeshVertex>& vertices = mesh->Vertices();
  for (std::size_t i = 0; i < velocities_.size(); ++i) {
    const Vector3 acceleration = WeightedRows(accelerationRows_, a, row + 1, i);
    // The stage velocities already hold the in-step change of velocity, so the stage position
    // follows them alone, as for rigid bodies.
    const Vector3 velocity = WeightedRows(velocityRows_, a, row + 1, i);
    velocities_[i] = savedVelocities_[i] + acceleration * h;
    vertices[i].world = savedPositions_[i] + velocity * h;
    forces_[i] = Vector3{0, 0, 0};
  }
  RebaseModel(*mesh, Vector3{0, 0, 0});
}

void CFEBodyState::FinishStep(const RungeKuttaMethod& method) {
  const int n = method.stages;
  finishedStages_ = n;
  StoreStage(n);
  if (n == 0) return;
  const double* b = ResultWeights(method);
  for (std::size_t i = 0; i < velocities_.size(); ++i) {
    const Vector3 acceleration = WeightedRows(accelerationRows_, b, n + 1, i);
    const Vector3 velocity = WeightedRows(velocityRows_, b, n + 1, i);
    accelerationRows_[0][i] = acceleration;
    velocityRows_[0][i] = velocity;
  }
}

void CFEBodyState::CommitStep(bool rejected, Vector3& meanDisplacement, Vector3& meanVelocityChange) {
  meanDisplacement = meanVelocityChange = Vector3{0, 0, 0};
  velocities_ = savedVelocities_;
  for (Vector3& f : forces_) f = Vector3{0, 0, 0};
  CPolyMesh* mesh = CurrentMesh();
  if (!mesh) return;
  std::vector<MeshVertex>& vertices = mesh->Vertices();
  if (rejected || velocities_.empty()) {
    for (std::size_t i = 0; i < velocities_.size(); ++i) vertices[i].world = savedPositions_[i];
    RebaseModel(*mesh, Vector3{0, 0, 0});
    return;
  }
  const double h = g_simStep;
  for (std::size_t i = 0; i < velocities_.size(); ++i) {
    const Vector3 dv = accelerationRows_[0][i] * h;
    velocities_[i] += dv;
    // Euler moves by h v + (h^2/2) a; the other methods' weighted stage velocities already carry
    // the in-step change.
    Vector3 d = velocityRows_[0][i] * h;
    if (finishedStages_ == 0) d += dv * (0.5 * h);
    vertices[i].world = savedPositions_[i] + d;
    meanDisplacement += d;
    meanVelocityChange += dv;
  }
  const double share = 1.0 / static_cast<double>(velocities_.size());
  meanDisplacement = meanDisplacement * share;
  meanVelocityChange = meanVelocityChange * share;
  // The frame takes the mean motion; the model keeps the deformation.
  RebaseModel(*mesh, meanDisplacement);
}

const wchar_t* CFEBodyState::NonFiniteQuantity() {
  const auto finite = [](const std::vector<Vector3>& list) {
    for (const Vector3& v : list)
      if (!Vec3IsFinite(v)) return false;
    return true;
  };
  if (!finite(forces_) || !finite(accelerationRows_[0])) return L"force";
  if (!finite(velocities_) || !finite(velocityRows_[0])) return L"velocity";
  if (const CPolyMesh* mesh = CurrentMesh())
    for (const MeshVertex& vertex : mesh->Vertices())
      if (!Vec3IsFinite(vertex.world)) return L"position";
  return nullptr;
}
