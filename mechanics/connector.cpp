// Connectors: attachment, the applied force, and the line they draw, record and export.
#include "mechanics/connector.h"

#include <algorithm>

#include "mechanics/attached_line.h"
#include "mechanics/mechanics_body.h"
#include "mechanics/sim_collection.h"
#include "scene/state_records.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/vector3_ops.h"
#include "script/vector_builtins.h"

namespace {

// Narrows the double world coordinates to float. Apart from the position, only v differs between
// the ends: 0 at A and 1 at B.
DrawnVertex LineVertex(const Vector3& p, float v) {
  return {{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}, {0.0f, 0.0f, 1.0f}, 0.0f, v};
}

}  // namespace

CConnector::CConnector(const ValueList& args) {
  SetVertexCount(2);
  // The vectors are judged before the bodies.
  if (args.size() != 4) throw CError(kMsgArgumentsExpected, L"attach", 4);
  // Error positions count from one, so args[1] is reported as argument 2 and args[3] as argument
  // 4.
  if (!ValuesToVec3(ValueList{args[1].Deref()}, offsetA_)) throw CError(kMsgNot3ElementVector, L"attach", 2);
  if (!ValuesToVec3(ValueList{args[3].Deref()}, offsetB_)) throw CError(kMsgNot3ElementVector, L"attach", 4);
  CMechanicsBody* a = BodyOfArgument(args[0]);
  if (!a) throw CError(kMsgArgumentNotObject, L"attach", 1);
  CMechanicsBody* b = BodyOfArgument(args[2]);
  if (!b) throw CError(kMsgArgumentNotObject, L"attach", 3);
  // References are taken only once every check has passed. A throwing constructor never runs the
  // destructor, so a count taken earlier would not be given back. One body given for both ends is
  // counted twice and released twice.
  a->AddRef();
  b->AddRef();
  bodyA_ = a;
  bodyB_ = b;
}

// After an explicit Reset this finds both pointers null, so no body is released a second time.
CConnector::~CConnector() { CConnector::Reset(); }

// --- Object model ----------------------------------------------------------------------------------

void CConnector::Reset() {
  // Cleared before released: the render thread never reads a body the connector gave up.
  if (CMechanicsBody* a = bodyA_.exchange(nullptr)) a->Release();
  if (CMechanicsBody* b = bodyB_.exchange(nullptr)) b->Release();
  appliedForce_ = Vector3{0, 0, 0};
  CVB::Reset();
}

// Keyed by id, so collecting the same connector again overwrites its own entry.
void CConnector::CollectSimulationObjects(CSimCollection& collection) { collection.forceElements[id] = this; }

// Each pointer is loaded once and the local copy is both tested and used, so a Reset on another
// thread cannot turn it null between the two. On false, pA and pB are left unwritten.
bool CConnector::WorldEnds(Vector3& pA, Vector3& pB) const {
  CMechanicsBody* a = bodyA_.load();
  CMechanicsBody* b = bodyB_.load();
  if (!a || !b) return false;
  pA = BodyWorldPoint(*a, offsetA_);
  pB = BodyWorldPoint(*b, offsetB_);
  return true;
}

void CConnector::ApplyForces() {
  Vector3 pA, pB, force;
  if (!WorldEnds(pA, pB)) return;
  // This second load relies on detaching and applying forces sharing the script thread; a Reset
  // since WorldEnds would leave null here.
  CMechanicsBody& a = *bodyA_.load();
  CMechanicsBody& b = *bodyB_.load();
  if (!ComputeForce(a, b, pA, pB, force)) return;
  a.ApplyForceAtPoint(force, pA);
  b.ApplyForceAtPoint(-force, pB);
  appliedForce_ = force;
  // The base LineStiffness writes neither value, so a kind that doesn't override it keeps both at
  // zero and reports no coupling.
  double k = 0.0, c = 0.0;
  LineStiffness(k, c);
  if (k == 0.0 && c == 0.0) return;
  // Coincident ends have no line: the element then counts in any direction.
  Vector3 line = pB - pA;
  const double length = Vec3Length(line);
  // Scaled to unit length: a line of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The
  // threshold keeps the division away from zero.
  line = length > 1e-32 ? line * (1.0 / length) : Vector3{0, 0, 0};
  CMechanicsBody::AddCoupling(a, pA, b, pB, line, k, c);
}

ValueList CConnector::BindingArguments(const CMemberRef& source) {
  return BodyPairBindingArguments(source, bodyA_.load(), bodyB_.load());
}

InspectItem CConnector::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                        std::vector<CScriptObject*>& expanding, int category, bool display) {
  // Other categories add nothing and hand the parent back. Category 4 is passed to the base as 0,
  // so the visual items are listed there too.
  if (category != 0 && category != 4) return parent;
  const InspectItem item = CVB::AddInspectItems(tree, parent, name, expanding, 0, display);
  AddBodyInspectItem(tree, item, bodyA_.load(), L"A", expanding, display);
  AddBodyInspectItem(tree, item, bodyB_.load(), L"B", expanding, display);
  AddParameterItems(tree, item);
  return item;
}

void CConnector::RecordChanges(RecordedFrame& frame) {
  Vector3 pA, pB;
  if (!WorldEnds(pA, pB)) return;
  if (changeBits & kChangedMaterial)
    frame.records.push_back(std::make_unique<CMaterialRecord>(frame.time, id, MaterialCopy()));
  // The ends move with the bodies: they go into every frame, changed or not.
  frame.records.push_back(std::make_unique<CTwoPointRecord>(frame.time, id, pA, pB));
  // Clears every bit, not just the material one. While detached the early return skips this, so
  // pending changes stay marked.
  changeBits = 0;
}

void CConnector::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  WriteAttachedLinesVrml(*this, out, indent, written, scopeId);
}

// --- Render table ----------------------------------------------------------------------------------

void CConnector::BuildGeometry(DrawnVertex* vertices) {
  // World coordinates: the object's own placement, unmoved, adds nothing when it is drawn.
  Vector3 pA, pB;
  // While detached the vertices keep their old contents, so Draw has to pass on whether the
  // connector is attached.
  if (!WorldEnds(pA, pB)) return;
  vertices[0] = LineVertex(pA, 0.0f);
  vertices[1] = LineVertex(pB, 1.0f);
}

void CConnector::Draw(platform::gfx::Device* device) { DrawAttachedLines(*this, device, IsAttached()); }

void CConnector::GetBoundingBox(BoundingBox& box) {
  BoundingBoxSetEmpty(box);
  Vector3 pA, pB;
  if (!WorldEnds(pA, pB)) return;
  // Sorted per component, as neither end need be the lower one: (1, 5, 0) and (3, 2, 0) give min
  // (1, 2, 0) and max (3, 5, 0).
  box.min = Vector3{std::min(pA.x, pB.x), std::min(pA.y, pB.y), std::min(pA.z, pB.z)};
  box.max = Vector3{std::max(pA.x, pB.x), std::max(pA.y, pB.y), std::max(pA.z, pB.z)};
}

// --- Script members --------------------------------------------------------------------------------

value& CConnector::GetAppliedForce(value& result) { return SetVectorArray(result, appliedForce_); }

// Measured from the bodies' placements at the call, not stored. Zero can mean either detached or
// coincident ends.
value& CConnector::GetLength(value& result) {
  Vector3 pA, pB;
  return result = value(WorldEnds(pA, pB) ? Vec3Length(pB - pA) : 0.0);
}
