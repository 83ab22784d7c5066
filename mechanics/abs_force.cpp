/*
 * Turns a force vector set by a script into a load on one body and a line drawn from its point of
 * application. The constructor fixes the body, the point and the scale. Applying, recording and
 * drawing each start from the body's current world matrix, so the point follows the body and is
 * never stored in world axes. The force and scale are read through ForceCopy and DrawnForce, which
 * take the draw-state lock. Once Reset has swapped the body pointer out, these steps do nothing.
 */
#include "mechanics/abs_force.h"

#include "mechanics/attached_line.h"
#include "mechanics/mechanics_body.h"
#include "mechanics/sim_collection.h"
#include "scene/state_records.h"
#include "script/callable.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/vector3_ops.h"
#include "script/vector_builtins.h"

namespace {

platform::gfx::Vec3 ToFloat(const Vector3& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

}  // namespace

CAbsForce::CAbsForce(const ValueList& args, bool relative) : relative_(relative) {
  SetVertexCount(2);
  if (args.size() != 3) throw CError(kMsgArgumentsExpected, L"attach", 3);
  if (!ValuesToVec3(ValueList{args[1].Deref()}, point_)) throw CError(kMsgNot3ElementVector, L"attach", 2);
  scale_ = args[2].Deref().ToDouble();
  CMechanicsBody* body = BodyOfArgument(args[0]);
  if (!body) throw CError(kMsgArgumentNotObject, L"attach", 1);
  // The reference is taken only after every check has passed: a destructor does not run for an
  // object whose constructor threw, so a count taken earlier would never be given back.
  body->AddRef();
  body_ = body;
}

CAbsForce::~CAbsForce() { CAbsForce::Reset(); }

Vector3 CAbsForce::ForceCopy() const {
  DrawStateLock lock(DrawStateMutex());
  return force_;
}

// Both factors are read under one lock, so a Reset in between cannot pair an old force with a new
// scale. A force of (0, -20, 0) with a scale of 0.1 gives a line of 2 m along -y.
Vector3 CAbsForce::DrawnForce() const {
  DrawStateLock lock(DrawStateMutex());
  return force_ * scale_;
}

// --- Object model ----------------------------------------------------------------------------------

void CAbsForce::Reset() {
  // Cleared before released: the render thread never reads a body the force gave up.
  if (CMechanicsBody* body = body_.exchange(nullptr)) body->Release();
  {
    DrawStateLock lock(DrawStateMutex());
    force_ = Vector3{0, 0, 0};
    scale_ = 1.0;
  }
  CVB::Reset();
}

// Keyed by id, so collecting the same force again leaves a single entry.
void CAbsForce::CollectSimulationObjects(CSimCollection& collection) { collection.forceElements[id] = this; }

void CAbsForce::ApplyForces() {
  CMechanicsBody* body = body_.load();
  if (!body) return;
  const Vector3 force = ForceCopy();
  // A force this short counts as zero and skips the matrix work.
  if (Vec3Length(force) < 1e-32) return;
  const Matrix4 world = BodyWorldMatrix(*body);
  const Vector3 p = Vec3TransformPoint(point_, world);
  // The point is in world coordinates either way; only the force's axes differ. If the body is
  // turned so that its x axis lies along world y, a relative (10, 0, 0) acts as (0, 10, 0), while
  // an absolute one stays (10, 0, 0).
  body->ApplyForceAtPoint(relative_ ? Vec3TransformDirection(force, world) : force, p);
}

ValueList CAbsForce::BindingArguments(const CMemberRef& source) {
  if (source.kind != CMemberRef::kUserFunction || !source.callable || source.callable->GetParameterCount() != 1)
    return {};
  ValueList args;
  if (CMechanicsBody* body = body_.load()) args.emplace_back(static_cast<CScriptObject*>(body));
  return args;
}

InspectItem CAbsForce::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                       std::vector<CScriptObject*>& expanding, int category, bool display) {
  if (category != 0 && category != 4) return parent;
  const InspectItem item = CVB::AddInspectItems(tree, parent, name, expanding, 0, display);
  if (CMechanicsBody* body = body_.load()) body->AddInspectItems(tree, item, L"A", expanding, 0, false);
  const Vector3 f = ForceCopy();
  InsertFormattedItem(kInspectImageValue, tree, item, L"force = {%.3g, %.3g, %.3g}", {f.x, f.y, f.z});
  return item;
}

void CAbsForce::RecordChanges(RecordedFrame& frame) {
  Vector3 start, end;
  if (!WorldLine(start, end)) return;
  if (changeBits & kChangedMaterial)
    frame.records.push_back(std::make_unique<CMaterialRecord>(frame.time, id, MaterialCopy()));
  frame.records.push_back(std::make_unique<CTwoPointRecord>(frame.time, id, start, end));
  // Clears every bit, not just the material's. The line needs no bit, as its ends are recorded on
  // each call.
  changeBits = 0;
}

void CAbsForce::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  WriteAttachedLinesVrml(*this, out, indent, written, scopeId);
}

// --- Render table ----------------------------------------------------------------------------------

bool CAbsForce::WorldLine(Vector3& start, Vector3& end) const {
  CMechanicsBody* body = body_.load();
  if (!body) return false;
  const Matrix4 world = BodyWorldMatrix(*body);
  const Vector3 drawn = DrawnForce();
  start = Vec3TransformPoint(point_, world);
  // A relative force's line turns with the body; an absolute one keeps its world direction.
  end = relative_ ? Vec3TransformPoint(point_ + drawn, world) : start + drawn;
  return true;
}

// Writes exactly the two vertices announced by SetVertexCount(2). While detached it leaves the
// array untouched, so the caller must have given it usable contents.
void CAbsForce::BuildGeometry(DrawnVertex* vertices) {
  // Loaded once, so the null test and the later use see the same pointer even if Reset exchanges
  // it meanwhile.
  CMechanicsBody* body = body_.load();
  if (!body) return;
  const Matrix4 world = BodyWorldMatrix(*body);
  const Vector3 drawn = DrawnForce();
  const platform::gfx::Vec3 start = ToFloat(Vec3TransformPoint(point_, world));
  platform::gfx::Vec3 end;
  if (relative_) {
    end = ToFloat(Vec3TransformPoint(point_ + drawn, world));
  } else {
    // Summed in single precision from the drawn start, as the vertices are stored.
    const platform::gfx::Vec3 d = ToFloat(drawn);
    end = {start.x + d.x, start.y + d.y, start.z + d.z};
  }
  vertices[0] = {start, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f};
  vertices[1] = {end, {0.0f, 0.0f, 1.0f}, 0.0f, 1.0f};
}

void CAbsForce::Draw(platform::gfx::Device* device) { DrawAttachedLines(*this, device, IsAttached()); }

// --- Script members --------------------------------------------------------------------------------

value& CAbsForce::GetForce(value& result) { return SetVectorArray(result, ForceCopy()); }

value& CAbsForce::SetForce(value& result, const value& newValue, bool binding) {
  Vector3 force;  // a bound force is (0, 0, 0) until the binding is applied
  // When binding is true, BindProperty is not called and the value is read as a plain vector.
  const bool bound = !binding && BindProperty(newValue, &CScriptObject::SetForce);
  // A bound value skips the conversion, so the zero vector is stored. The lock is taken only after
  // binding and conversion are done, and covers just the assignment.
  if (bound || ValuesToVec3(ValueList{newValue.Deref()}, force)) {
    DrawStateLock lock(DrawStateMutex());
    force_ = force;
  }
  // The result is the assigned value, even when it was no vector and the force stayed as it was.
  return result = newValue.Deref();
}
